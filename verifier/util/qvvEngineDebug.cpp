#include "verifier/util/qvvEngineDebug.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvDelayedDirectoryChangeHandler.h"
#include "foundation/misc/qvDirectoryChangeWatcher.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvIniFileService.h"
#include "foundation/misc/qvSyncObjects.h"
#include "platform/qvDirectoryNotify.h"
#include "platform/qvFiles.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvDirectoryChangeHandler.h"
#include "verifier/util/qvvEngineParamsListener.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <vector>

const char* const qvvEngineDebug::kFileName = "DoduzuvoVozovo.ini";
const char* const qvvEngineDebug::kSettingsFolderVariable = "QV_ENGINE_SETTINGS_FOLDER";
const char* const qvvEngineDebug::kDebugEngineSection = "DebugEngine";
const char* const qvvEngineDebug::kTurningSection = "Turning";

namespace
{

// The buffer of the private-profile query, terminator included.
constexpr unsigned kIniBufferSize = 2001;
// Doubles from here up round to infinity as floats (FLT_MAX + half an ulp).
const double kFloatOverflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);

const char* const kIntError = "Error parsing ini file, incorrect syntax for 'int'";
const char* const kDoubleError = "Error parsing ini file, incorrect syntax for 'double'";

std::string WithSeparator(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder;
    return folder + '/';
}

// The folder of the host program, case kept, ending with '/'.
std::string HostFolder()
{
    const std::string executable = platform::GetExecutablePath();
    if (executable.empty())
        return WithSeparator(platform::GetCurrentFolder());
    return misc::qvFileName(executable, false).GetFileDirectory();
}

// The folder of the watched settings when no folder was set: the one the
// environment names, so that a host can give one run settings of its own,
// else the host program's folder.
std::string DefaultSettingsFolder()
{
    const char* named = std::getenv(qvvEngineDebug::kSettingsFolderVariable);
    if (named != nullptr && *named != '\0')
        return WithSeparator(named);
    return HostFolder();
}

std::string Lowered(std::string text)
{
    misc::ToLower(text);
    return text;
}

// The settings file's real name in the folder: the exact name when present,
// else the first entry that matches it without regard to case, else the name
// as written.
std::string FindSettingsFileName(const std::string& folder)
{
    const std::string wanted = Lowered(qvvEngineDebug::kFileName);
    std::vector<std::string> matches;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (Lowered(name) == wanted)
            matches.push_back(name);
    }
    if (matches.empty() ||
        std::find(matches.begin(), matches.end(), qvvEngineDebug::kFileName) != matches.end())
        return qvvEngineDebug::kFileName;
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

float ToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > qvvEngineDebug::kFloatMax)
    {
        const float limit = std::fabs(value) >= kFloatOverflow
                                ? std::numeric_limits<float>::infinity()
                                : qvvEngineDebug::kFloatMax;
        return value < 0.0 ? -limit : limit;
    }
    return static_cast<float>(value);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Wholly an optional sign, an optional "0x" and hexadecimal digits of at
// most 32 bits; a negative value wraps as an unsigned reading does.
bool ReadHexadecimal(const std::string& text, int32_t& value)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++at;
    if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        at += 2;
    if (at == text.size())
        return false;
    uint64_t read = 0;
    for (; at < text.size(); ++at)
    {
        const int digit = HexDigit(text[at]);
        if (digit < 0)
            return false;
        read = read * 16 + static_cast<uint64_t>(digit);
        if (read > std::numeric_limits<uint32_t>::max())
            return false;
    }
    const uint32_t bits = static_cast<uint32_t>(read);
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

// The conversion of a value read from the line; a refusal gets the file's
// name and the line in front.
template <class Convert>
auto AtLine(const std::string& path, size_t line, Convert convert) -> decltype(convert())
{
    try
    {
        return convert();
    }
    catch (const misc::qvException& e)
    {
        misc::ThrowAtPlace(e, misc::LinePlace(path, line));
    }
}

// ---------------------------------------------------------------------------

class SettingsWatch;

// What the engines share: the published record, the watch and its listeners.
struct SharedState
{
    SharedState() : builtIn(std::make_shared<const qvvEngineDebug>()), current(builtIn) {}

    misc::qvCriticalSectionEx lock;
    const std::shared_ptr<const qvvEngineDebug> builtIn;
    // Read and written only through std::atomic_load and std::atomic_store.
    std::shared_ptr<const qvvEngineDebug> current;
    // Advanced after every store of `current`. Readers keep a copy per thread
    // and go to `current` only when this moved: its atomic access takes a
    // lock, which the simulation threads would fight over on every move.
    std::atomic<uint64_t> generation{0};
    std::unique_ptr<SettingsWatch> watch;
    std::vector<Verifier::qvvEngineParamsListener*> listeners;
    int32_t useCount = 0;
    std::string settingsFolder;
};

// Never destroyed: static destructors elsewhere may still read the settings.
SharedState& State()
{
    static SharedState* state = new SharedState();
    return *state;
}

void StoreCurrent(SharedState& state, const std::shared_ptr<const qvvEngineDebug>& record)
{
    std::atomic_store(&state.current, record);
    state.generation.fetch_add(1, std::memory_order_release);
}

// Publishes a reloaded record of the current watch and tells its listeners;
// a record of a watch that has been replaced is dropped. The first failure of
// a listener is thrown once all have been told.
void PublishReload(const SettingsWatch* watch, const std::shared_ptr<const qvvEngineDebug>& record)
{
    SharedState& state = State();
    std::exception_ptr failure;
    {
        misc::qvSyncLock lock(&state.lock, true);
        if (state.watch.get() != watch)
            return;
        StoreCurrent(state, record);
        const std::vector<Verifier::qvvEngineParamsListener*> listeners = state.listeners;
        for (Verifier::qvvEngineParamsListener* listener : listeners)
        {
            // One that went during an earlier notification is not told.
            if (std::find(state.listeners.begin(), state.listeners.end(), listener) ==
                state.listeners.end())
                continue;
            try
            {
                listener->OnParametersChanged();
            }
            catch (...)
            {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The watched settings file in one folder.
class SettingsWatch
{
public:
    explicit SettingsWatch(const std::string& folder)
        : m_folder(WithSeparator(folder)), m_watcher(false, misc::kFilterFileNameOnly),
          m_handler(new Verifier::qvvDirectoryChangeHandler(
              [this](const std::string& path) { Reload(path); }, qvvEngineDebug::kFileName))
    {
    }

    ~SettingsWatch()
    {
        // Every change already queued is delivered before the watch closes;
        // the handler then reloads no more.
        m_watcher.UnwatchAll();
        m_handler->Detach();
        m_handler->Release();
    }

    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    // Starts watching and reads the file once; a bad value throws.
    std::shared_ptr<const qvvEngineDebug> Start()
    {
        const uint32_t watchResult =
            m_watcher.Watch(m_folder, platform::kNotifyChangeLastWrite, m_handler, false);
        const std::string path = m_folder + FindSettingsFileName(m_folder);
        QVV_DEBUG_LOG_ALWAYS(" qvvEngineDebug: Monitoring " + path);
        std::shared_ptr<qvvEngineDebug> record = std::make_shared<qvvEngineDebug>(m_folder);
        record->ReadIniFile(path);
        if (watchResult != 0 && record->ShowDebugMessages)
            QVV_DEBUG_LOG_ALWAYS(" qvvEngineDebug: the folder cannot be watched, error " +
                                 std::to_string(watchResult));
        return record;
    }

private:
    void Reload(const std::string& path)
    {
        std::shared_ptr<qvvEngineDebug> record = std::make_shared<qvvEngineDebug>(m_folder);
        record->ReadIniFile(path);
        PublishReload(this, record);
    }

    const std::string m_folder;
    misc::CDirectoryChangeWatcher m_watcher;
    // Created with the one reference this object holds.
    Verifier::qvvDirectoryChangeHandler* m_handler;
};

} // namespace

// ---------------------------------------------------------------------------

qvvEngineDebug::qvvEngineDebug() : qvvEngineDebug(HostFolder()) {}

qvvEngineDebug::qvvEngineDebug(const std::string& folder)
    : m_sectionName(kDebugEngineSection), m_defaultLogFilesLocation(WithSeparator(folder))
{
    LogFilesLocation = m_defaultLogFilesLocation;
}

// Per kind: the reader and its arguments.
#define QVV_READ_Bool(record, member, key, value) record.ReadBool(record.member, key, value)
#define QVV_READ_Int(record, member, key, value) record.ReadInt(record.member, key, value, false)
#define QVV_READ_Hex(record, member, key, value) record.ReadInt(record.member, key, value, true)
#define QVV_READ_Float(record, member, key, value) record.ReadFloat(record.member, key, value)
#define QVV_READ_Double(record, member, key, value) record.ReadDouble(record.member, key, value)
#define QVV_READ_String(record, member, key, value) record.ReadString(record.member, key, value)
#define QVV_READ_SETTING(section, kind, member, key, value)                                        \
    record.m_sectionName = k##section##Section;                                                    \
    QVV_READ_##kind(record, member, key, defaults.member);

void qvvEngineDebug::ReadIniFile(const std::string& path)
{
    // Read into a fresh record so that a bad value changes nothing.
    qvvEngineDebug record(m_defaultLogFilesLocation);
    const qvvEngineDebug defaults(record);
    record.m_filePath = path;
    QVV_ENGINE_DEBUG_SETTINGS(QVV_READ_SETTING)
    record.CheckOutputPaths();
    *this = std::move(record);
}

#undef QVV_READ_SETTING
#undef QVV_READ_String
#undef QVV_READ_Double
#undef QVV_READ_Float
#undef QVV_READ_Hex
#undef QVV_READ_Int
#undef QVV_READ_Bool

std::string qvvEngineDebug::Query(const char* key, const std::string& defaultText) const
{
    return misc::qvIniFileService::GetIniString(m_sectionName, key, defaultText, m_filePath,
                                                kIniBufferSize);
}

bool qvvEngineDebug::Find(const char* key, std::string& text, size_t& line) const
{
    return misc::qvIniFileService::FindIniValue(m_sectionName, key, m_filePath, text, line);
}

void qvvEngineDebug::ReadBool(bool& setting, const char* key, bool defaultValue)
{
    setting = GetBool(Query(key, defaultValue ? "true" : "false"));
    if (ShowDebugMessages)
        QVV_DEBUG_LOG_ALWAYS(std::string(key) + (setting ? " is on" : " is off"));
}

void qvvEngineDebug::ReadInt(int32_t& setting, const char* key, int32_t defaultValue,
                             bool hexadecimal)
{
    std::string text;
    size_t line = 0;
    setting = Find(key, text, line)
                  ? AtLine(m_filePath, line, [&] { return GetInt(text, hexadecimal); })
                  : defaultValue;
    if (ShowDebugMessages)
        QVV_DEBUG_LOG_ALWAYS(std::string(key) + " = " + std::to_string(setting));
}

void qvvEngineDebug::ReadFloat(float& setting, const char* key, float defaultValue)
{
    std::string text;
    size_t line = 0;
    setting = Find(key, text, line) ? AtLine(m_filePath, line, [&] { return GetFloat(text); })
                                    : defaultValue;
    if (ShowDebugMessages)
        QVV_DEBUG_LOG_ALWAYS(std::string(key) + " = " + FormatFixed(setting, 3));
}

void qvvEngineDebug::ReadDouble(double& setting, const char* key, double defaultValue)
{
    std::string text;
    size_t line = 0;
    setting = Find(key, text, line) ? AtLine(m_filePath, line, [&] { return GetDouble(text); })
                                    : defaultValue;
    if (ShowDebugMessages)
        QVV_DEBUG_LOG_ALWAYS(std::string(key) + " = " + FormatFixed(setting, 5));
}

void qvvEngineDebug::ReadString(std::string& setting, const char* key,
                                const std::string& defaultValue)
{
    setting = Query(key, defaultValue);
}

void qvvEngineDebug::CheckOutputPaths()
{
    struct Output
    {
        std::string& value;
        const char* key;
        bool folder;
        std::initializer_list<bool*> switches;
        const char* names;
    };
    const Output outputs[] = {
        {LogFilesLocation,
         "LogFilesLocation",
         true,
         {&CsbLogEnabled, &NCLogEnabled},
         "the call log and the NC log are"},
        {LogMeshLocation,
         "LogMeshLocation",
         true,
         {&LogMeshWorkpiece, &LogMeshTarget, &LogMeshSweeps},
         "the mesh logs are"},
        {CsbLogFileNameRoot, "CsbLogFileNameRoot", false, {&CsbLogEnabled}, "the call log is"},
        {NCLogFileNameRoot, "NCLogFileNameRoot", false, {&NCLogEnabled}, "the NC log is"},
    };
    for (const Output& output : outputs)
    {
        std::string reason;
        if (output.folder)
        {
            std::replace(output.value.begin(), output.value.end(), '\\', '/');
            if (!misc::qvFileSystem::DirectoryExists(output.value))
                reason = "is no existing folder";
        }
        else if (output.value.find_first_of("/\\") != std::string::npos ||
                 output.value.find("..") != std::string::npos)
            reason = "may hold neither a separator nor \"..\"";
        if (reason.empty())
            continue;
        QVV_DEBUG_LOG_ALWAYS(std::string(output.key) + " refused: \"" + output.value + "\" " +
                             reason + "; " + output.names + " off");
        output.value.clear();
        for (bool* on : output.switches)
            *on = false;
    }
}

// ---------------------------------------------------------------------------

bool qvvEngineDebug::GetBool(const std::string& text)
{
    const std::string lowered = Lowered(text);
    return lowered == "true" || lowered == "1";
}

int32_t qvvEngineDebug::GetInt(const std::string& text, bool hexadecimal)
{
    int32_t value = 0;
    if (!(hexadecimal ? ReadHexadecimal(text, value) : misc::ReadNumber(text, value)))
        throw misc::qvException(0, std::string(kIntError) + ": " + text, nullptr);
    return value;
}

double qvvEngineDebug::GetDouble(const std::string& text)
{
    // The number rule reads in the C locale: the host's decimal point does
    // not count.
    double value = 0.0;
    if (!misc::ReadNumber(text, value))
        throw misc::qvException(0, std::string(kDoubleError) + ": " + text, nullptr);
    return value;
}

float qvvEngineDebug::GetFloat(const std::string& text)
{
    // A value beyond the float range would be stored as infinity.
    const float value = ToFloat(GetDouble(text));
    if (!std::isfinite(value))
        throw misc::qvException(0, std::string(kDoubleError) + ": " + text, nullptr);
    return value;
}

// ---------------------------------------------------------------------------

namespace
{

const std::shared_ptr<const qvvEngineDebug>& ThreadRecord()
{
    struct Cached
    {
        uint64_t generation = std::numeric_limits<uint64_t>::max();
        std::shared_ptr<const qvvEngineDebug> record;
    };
    thread_local Cached cached;
    SharedState& state = State();
    const uint64_t generation = state.generation.load(std::memory_order_acquire);
    if (cached.generation != generation || !cached.record)
    {
        cached.record = std::atomic_load(&state.current);
        cached.generation = generation;
    }
    return cached.record;
}

} // namespace

std::shared_ptr<const qvvEngineDebug> qvvEngineDebug::GetInstance()
{
    return ThreadRecord();
}

const qvvEngineDebug& qvvEngineDebug::Current()
{
    return *ThreadRecord();
}

void qvvEngineDebug::Acquire(Verifier::qvvEngineParamsListener* listener, bool)
{
    SharedState& state = State();
    // A watch that failed to start goes after the lock: stopping it waits
    // for the notification thread, which may be waiting for the lock.
    std::unique_ptr<SettingsWatch> failed;
    misc::qvSyncLock lock(&state.lock, true);
    if (state.useCount == 0)
    {
        const std::string folder =
            state.settingsFolder.empty() ? DefaultSettingsFolder() : state.settingsFolder;
        std::unique_ptr<SettingsWatch> watch(new SettingsWatch(folder));
        std::shared_ptr<const qvvEngineDebug> record;
        try
        {
            record = watch->Start();
        }
        catch (...)
        {
            failed = std::move(watch);
            throw;
        }
        state.watch = std::move(watch);
        StoreCurrent(state, record);
    }
    if (listener != nullptr)
        state.listeners.push_back(listener);
    ++state.useCount;
}

void qvvEngineDebug::Release(Verifier::qvvEngineParamsListener* listener)
{
    SharedState& state = State();
    // Stopped after the lock, as in Acquire.
    std::unique_ptr<SettingsWatch> stopped;
    misc::qvSyncLock lock(&state.lock, true);
    const auto found = std::find(state.listeners.begin(), state.listeners.end(), listener);
    if (found != state.listeners.end())
        state.listeners.erase(found);
    if (state.useCount <= 0 || --state.useCount > 0)
        return;
    stopped = std::move(state.watch);
    StoreCurrent(state, state.builtIn);
}

void qvvEngineDebug::SetSettingsFolder(const std::string& folder)
{
    SharedState& state = State();
    misc::qvSyncLock lock(&state.lock, true);
    state.settingsFolder = folder;
}
