#include "platform/qvDebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace platform
{
namespace
{

void WriteLine(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', file);
    std::fflush(file);
}

// The sink chosen by QV_DEBUG_OUTPUT: "stderr", a file appended to, or none.
DebugSink MakeEnvironmentSink()
{
    const char* setting = std::getenv("QV_DEBUG_OUTPUT");
    if (setting == nullptr || *setting == '\0')
        return DebugSink();
    const std::string target(setting);
    if (target == "stderr")
        return [](const std::string& text) { WriteLine(stderr, text); };
    std::shared_ptr<std::FILE> file(std::fopen(target.c_str(), "a"),
                                    [](std::FILE* f)
                                    {
                                        if (f != nullptr)
                                            std::fclose(f);
                                    });
    if (!file)
        return DebugSink();
    return [file](const std::string& text) { WriteLine(file.get(), text); };
}

struct DebugState
{
    // Recursive, so that a sink may itself write debug output.
    std::recursive_mutex mutex;
    bool initialised = false;
    DebugSink sink;
};

// Never destroyed: static destructors of other modules may still write.
DebugState& State()
{
    static DebugState* state = new DebugState();
    return *state;
}

void InitialiseLocked(DebugState& state)
{
    if (state.initialised)
        return;
    state.initialised = true;
    state.sink = MakeEnvironmentSink();
}

} // namespace

void OutputDebugString(const std::string& text)
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    InitialiseLocked(state);
    if (!state.sink)
        return;
    // A copy, so that a sink replacing itself is not destroyed while it runs.
    const DebugSink sink = state.sink;
    sink(text);
}

DebugSink SetDebugSink(DebugSink sink)
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    InitialiseLocked(state);
    std::swap(state.sink, sink);
    return sink;
}

} // namespace platform
