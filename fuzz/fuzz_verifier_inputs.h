#pragma once

// Feeds arbitrary bytes to the verifier's binary file reader and the records
// read through it. Shared by the fuzz target and by the test that replays the
// inputs it once crashed on. A reader may refuse the input with an error of
// the system; anything else (a crash, a foreign exception, a large
// allocation) is a fault.

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "fuzz/fuzz_small_machine.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace qvfuzz
{

// Records chosen by one selector byte each, until the data or the budget ends.
inline void ReadVerifierRecords(VerifierUtil::qvvBinInputStream& in)
{
    static const float kExtent[3] = {3.0f, 2.0f, 10.0f};
    static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    for (int record = 0; record < 32; ++record)
    {
        unsigned char selector = 0;
        in.GetBasicReader() >> selector;
        switch (selector % 7)
        {
        case 0:
        {
            misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh;
            Verifier::ReadMesh(in, mesh);
            break;
        }
        case 1:
        {
            std::string text;
            in.GetBasicReader() >> text;
            break;
        }
        case 2:
        {
            Verifier::qvvListSurface surface(2);
            surface.Initialize(kExtent, kOrigin, 1.0f, 1.0f);
            static_cast<VerifierUtil::qvvSerializable&>(surface).Deserialize(in);
            break;
        }
        case 3:
        {
            misc::qvAutoPointer<cadcam::qvTool> tool;
            in.GetCadcamReader().ReadTool(tool, 1);
            break;
        }
        case 4:
        {
            misc::qvAutoPointer<cadcam::qvCNCMove> move;
            in.GetCadcamReader().ReadMove(move);
            break;
        }
        case 5:
        {
            float value = 0;
            for (int i = 0; i < 6; ++i)
                in.GetBasicReader() >> value;
            break;
        }
        default:
        {
            Verifier::qvvExtFieldWorkpiece workpiece;
            workpiece.Deserialize(in);
            break;
        }
        }
    }
}

// The first byte picks the route: 0 an in-memory stream, 1 a plain file,
// 2 a zlib-packed file (the rest of the input is then the packed file
// itself). File routes also try the workpiece box. `scratch` is the file the
// file routes write.
inline void ReadVerifierFile(const uint8_t* data, size_t size, const std::string& scratch)
{
    if (size < 1)
        return;
    const unsigned route = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const SmallMachine smallMachine;
    try
    {
        std::unique_ptr<VerifierUtil::qvvBinInputStream> in;
        if (route == 0)
        {
            std::unique_ptr<misc::qvBinInputStream> memory(new qvtest::MemoryInput(bytes));
            in.reset(new VerifierUtil::qvvBinInputStream(std::move(memory), "fuzz"));
        }
        else
        {
            {
                std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
                file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            try
            {
                Verifier::BinIO::ReadWorkpieceBox(scratch, route == 2);
            }
            catch (const misc::qvException&)
            {
            }
            in.reset(new VerifierUtil::qvvBinInputStream(scratch, route == 2));
        }
        ReadVerifierRecords(*in);
    }
    catch (const misc::qvException&)
    {
    }
    catch (const qvcadcamException::errorIDD&)
    {
        // Some tool checks throw the bare id.
    }
}

} // namespace qvfuzz
