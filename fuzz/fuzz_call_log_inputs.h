#pragma once

// Replays arbitrary bytes as a call log onto a verifier that does nothing.
// Shared by the fuzz target and by the test that replays the inputs it once
// crashed on. A step may refuse the input with an error of the system;
// anything else (a crash, a foreign exception, a large allocation, a counter
// moved by a failed step) is a fault.

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/engine/qvvBinPlayer.h"
#include "verifier/util/qvvBinStreams.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace qvfuzz
{

template <class T> struct DefaultOf
{
    static T Get() { return T(); }
};
template <> struct DefaultOf<void>
{
    static void Get() {}
};
template <class T> struct DefaultOf<T&>
{
    static T& Get()
    {
        static thread_local T value;
        value = T();
        return value;
    }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Every operation of the interface, doing nothing and answering the default
// of its type (a reference answers a value of its own).
class SilentVerifier : public qvVeskanVerifier
{
public:
#define QVF_SILENT_DESTRUCTOR(slot, callLogSlot, name, block)
#define QVF_SILENT_OPERATION(slot, callLogSlot, name, returnType, parameters, block)               \
    returnType name parameters override                                                            \
    {                                                                                              \
        return DefaultOf<returnType>::Get();                                                       \
    }
    QVV_VERIFIER_OPERATIONS(QVF_SILENT_DESTRUCTOR, QVF_SILENT_OPERATION)
#undef QVF_SILENT_DESTRUCTOR
#undef QVF_SILENT_OPERATION
};

#pragma GCC diagnostic pop

// The first byte picks the route: 0 the rest is the verifier file itself
// (read from memory), 1 the rest is the packed file written to `scratch`.
// Files the log names resolve in `folder`.
inline void ReplayCallLog(const uint8_t* data, size_t size, const std::string& scratch,
                          const std::string& folder)
{
    if (size < 1)
        return;
    const bool packed = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    SilentVerifier verifier;
    Verifier::qvvBinPlayerOptions options;
    options.m_replayFolder = folder;
    std::unique_ptr<Verifier::qvvBinPlayer> player;
    try
    {
        if (packed)
        {
            {
                std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
                file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            player.reset(new Verifier::qvvBinPlayer(scratch, &verifier, options));
        }
        else
        {
            std::unique_ptr<misc::qvBinInputStream> memory(new qvtest::MemoryInput(bytes));
            std::unique_ptr<VerifierUtil::qvvBinInputStream> in(
                new VerifierUtil::qvvBinInputStream(std::move(memory), folder + "/fuzz.csb"));
            player.reset(new Verifier::qvvBinPlayer(std::move(in), &verifier, options));
        }
    }
    catch (const misc::qvException&)
    {
        return;
    }
    for (int step = 0; step < 256; ++step)
    {
        const uint32_t before = player->GetStepCount();
        try
        {
            if (player->NextStep().empty())
                return;
            continue;
        }
        catch (const misc::qvException&)
        {
        }
        catch (const qvcadcamException::errorIDD&)
        {
            // Some tool checks throw the bare id.
        }
        if (player->GetStepCount() != before)
            __builtin_trap();
    }
}

} // namespace qvfuzz
