#include "foundation/misc/qvOpenMPParams.h"

#include "foundation/misc/qvWinRegParamStorage.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvProcessorInfo.h"

#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace misc
{

int32_t GetPhysicalCoreCount()
{
    // Detected once, also when the first calls come from several threads.
    static const int32_t count = platform::GetPhysicalCoreCount();
    return count;
}

} // namespace misc

namespace
{

const char* const kCompany = "Quorvin";
const char* const kProduct = "velmarix";
const char* const kSection = "OpenmpParams";
const char* const kThreadCountName = "ThreadCount";
const char* const kDebugThreadCountName = "DebugThreadCount";

// Stands for a missing value.
const uint32_t kMissing = 0xFFFFFFFF;
// Per-thread arrays elsewhere are sized by the count, so a value a user
// edited to 0 or to millions must not reach them.
const uint32_t kThreadsPerProcessorBound = 4;

struct Settings
{
    std::mutex mutex;
    bool initialised = false;
    int32_t threadCount = 1;
    int32_t debugThreadCount = 1;
    // Kept until the process ends.
    std::unique_ptr<misc::qvWinRegParamStorage> storage;
};

Settings& TheSettings()
{
    static Settings settings;
    return settings;
}

int32_t BoundThreadCount(uint32_t stored)
{
    const uint32_t logical = static_cast<uint32_t>(platform::GetLogicalProcessorCount());
    const uint32_t bound = logical * kThreadsPerProcessorBound;
    uint32_t used = stored;
    if (stored < 1)
        used = 1;
    else if (stored > bound)
        used = bound;
    if (used != stored)
        platform::OutputDebugString("qvOpenMPParams: stored " + std::string(kThreadCountName) +
                                    " " + std::to_string(stored) + " is out of range, using " +
                                    std::to_string(used));
    return static_cast<int32_t>(used);
}

// The stored value, kMissing when there is none. One of another type or
// length is no count: the store's mismatch error refuses it, rather than a
// default written over what was there.
uint32_t StoredCount(const misc::qvParamStorage& storage, const std::string& name)
{
    for (const auto& parameter : storage.ListParameters())
        if (parameter.first == name)
            return storage.Read<uint32_t>(name);
    return kMissing;
}

} // namespace

void qvOpenMPParams::initialize()
{
    Settings& settings = TheSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    if (settings.initialised)
        return;
    // Set first: a failure below is not tried again and the count stays 1.
    settings.initialised = true;

    try
    {
        settings.storage =
            std::make_unique<misc::qvWinRegParamStorage>(kCompany, kProduct, kSection);
    }
    catch (const std::bad_alloc&)
    {
        throw misc::qvException(0, "qvOpenMPParams::initialize bad pointer", nullptr);
    }
    misc::qvWinRegParamStorage& storage = *settings.storage;

    // Both read first: a refused value leaves both counts at 1.
    const uint32_t threadCount = StoredCount(storage, kThreadCountName);
    const uint32_t debugThreadCount = StoredCount(storage, kDebugThreadCountName);
    if (threadCount == kMissing)
    {
        settings.threadCount = platform::GetLogicalProcessorCount();
        storage.Write(kThreadCountName, static_cast<uint32_t>(settings.threadCount));
    }
    else
    {
        settings.threadCount = BoundThreadCount(threadCount);
    }

    if (debugThreadCount == kMissing)
    {
        settings.debugThreadCount = 1;
        storage.Write(kDebugThreadCountName, static_cast<uint32_t>(settings.debugThreadCount));
    }
    else
    {
        settings.debugThreadCount = static_cast<int32_t>(debugThreadCount);
    }
}

int32_t qvOpenMPParams::GetThreadCount()
{
    initialize();
    Settings& settings = TheSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.threadCount;
}
