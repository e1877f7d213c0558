#pragma once

// Feeds arbitrary bytes to the files the verifier reads through its
// interface: as a move-list file and as a stock file, plain and packed, and
// as the ini of a saved simulation whose companions are sound. Shared by the
// fuzz target and by the test that replays the inputs it once crashed on. A
// reader may refuse the input with an error of the system; anything else (a
// crash, a foreign exception, a large allocation) is a fault.

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "fuzz/fuzz_small_machine.h"
#include "verifier/api/qvVerifierExports.h"
#include "verifier/api/qvVeskanVerifier.h"

#include <boost/archive/archive_exception.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace qvfuzz
{

typedef std::unique_ptr<qvVeskanVerifier, void (*)(qvVeskanVerifier*)> EngineVerifier;

// A verifier as the host has it before it loads: a 10 x 8 x 6 stock at 1.
inline EngineVerifier NewEngineVerifier()
{
    EngineVerifier verifier(CreateVerifier(), &FreeVerifier);
    verifier->SetPrecision(1.0f);
    verifier->SetStockCube(0, 0, 0, 10, 8, 6);
    return verifier;
}

// One step on a fresh verifier; the system's own errors are refusals.
inline void RefusedOrRead(const std::function<void(qvVeskanVerifier&)>& step)
{
    try
    {
        EngineVerifier verifier = NewEngineVerifier();
        step(*verifier);
    }
    catch (const misc::qvException&)
    {
    }
    catch (const boost::archive::archive_exception&)
    {
    }
    catch (const qvcadcamException::errorIDD&)
    {
        // Some tool checks throw the bare id.
    }
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// `folder` is the process's own: the input's files and, made once, the
// companions of the saved simulation.
inline void ReadEngineFiles(const uint8_t* data, size_t size, const std::string& folder)
{
    const SmallMachine smallMachine;

    const std::filesystem::path root(folder);
    const std::string input = (root / "input.bin").string();
    WriteBytes(input, data, size);
    for (bool compressed : {false, true})
    {
        RefusedOrRead([&](qvVeskanVerifier& v)
                      { v.DeserializeSimulatedMoveList(input, compressed); });
        RefusedOrRead([&](qvVeskanVerifier& v) { v.DeserializeCurrentStock(input, compressed); });
    }

    // The input as the ini of a simulation whose stock and moves were saved.
    const std::string ini = (root / "sim.ini").string();
    if (!std::filesystem::exists(root / "sim.wp"))
        RefusedOrRead([&](qvVeskanVerifier& v) { v.SaveSimulation(ini); });
    WriteBytes(ini, data, size);
    RefusedOrRead([&](qvVeskanVerifier& v) { v.LoadSimulation(ini); });
}

} // namespace qvfuzz
