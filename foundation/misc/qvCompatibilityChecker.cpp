/*
 * Compares two sets of build settings, those this source was compiled with and those of a calling
 * module, and turns the differences into a text report. Check builds the report block by block and
 * either throws it at once or shows it in a message box and throws only on Cancel.
 * CheckModuleCompatibility wraps Check so that it runs once per library, and keeps its outcome in
 * the file-level variables under a mutex. After a Cancel the stored report is thrown again on
 * every later call, while after an OK later calls return quietly.
 */
#include "foundation/misc/qvCompatibilityChecker.h"

#include "platform/qvMessageBox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace misc
{

namespace
{

constexpr size_t kReportSize = 4096;
// Holds a full report of 4095 characters plus the 49 of the OK/Cancel line and the terminator,
// 4145 in all, so that line is not cut off. Raise it along with kReportSize.
constexpr size_t kBoxTextSize = 4608;
constexpr const char* kMismatch = "Mismatch!";
constexpr int kAnswerCancel = 2;

// Per library: each library links its own copy of this file.
bool g_errorBoxShown = false;
bool g_moduleChecked = false;
// Empty means that nobody has cancelled. This works because the closing advice makes each report
// from Check non-empty.
std::string g_cancelledReport;
std::mutex g_moduleMutex;

// Appends one formatted block, within the report's size as the buffer had it.
void Append(std::string& report, const char* format, ...)
{
    // The text is limited twice: vsnprintf cuts one block to 4095 characters, and the resize below
    // cuts the sum to the same length. What is lost is the end of the report, so blocks appended
    // early survive.
    char block[kReportSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(block, sizeof(block), format, args);
    va_end(args);
    report += block;
    if (report.size() > kReportSize - 1)
        report.resize(kReportSize - 1);
}

const char* ConfigurationName(int32_t debug)
{
    return debug == 1 ? "DEBUG" : "RELEASE";
}

const char* CharacterSetName(int32_t unicode)
{
    return unicode != 0 ? "Unicode" : "ANSI";
}

} // namespace

// The settings are evaluated here, at this file's compilation, while the default argument of Check
// is evaluated where the call is written. That gives the comparison its two different sides.
qvCompatibilityChecker::qvCompatibilityChecker()
    : m_settings(qvModuleBuildSettings()), m_showOnce(false)
{
}

qvCompatibilityChecker::qvCompatibilityChecker(int32_t buildNumber)
    : m_settings(qvModuleBuildSettings()), m_showOnce(false)
{
    m_settings.revision = buildNumber;
}

qvCompatibilityChecker::~qvCompatibilityChecker() = default;

const char* qvCompatibilityChecker::GetCompilerName(int32_t version)
{
    switch (version)
    {
    case 1200:
        return "C++ Compiler 6.0";
    case 1300:
        return "C++ Compiler 7.0";
    case 1310:
        return "C++ Compiler 7.1";
    case 1400:
        return "C++ Compiler 8.0 (C++ 2005)";
    case 1500:
        return "C++ Compiler 9.0 (C++ 2008)";
    case 1600:
        return "C++ Compiler 10.0 (C++ 2010)";
    default:
        break;
    }
    // The numbers of this build's compiler (GCC releases are x.1 and later,
    // so they never meet the numbers above).
    const int32_t major = version / 100;
    // For example, 1302 gives major 13 and minor 2, hence "GNU C++ 13.2". The 0 recorded for a
    // compiler other than GCC gives major 0 and ends as the unknown version.
    const int32_t minor = version % 100;
    if (major < 4 || major > 99 || minor < 0)
        return QV_UNKNOWN_VERSION;
    static std::mutex namesMutex;
    static std::map<int32_t, std::string> names; // keeps the texts alive
    std::lock_guard<std::mutex> lock(namesMutex);
    // A new key starts with an empty string, which is filled once and not changed again. Map nodes
    // stay put when others are inserted, so the returned pointer remains valid after the lock is
    // released.
    std::string& name = names[version];
    if (name.empty())
        name = "GNU C++ " + std::to_string(major) + "." + std::to_string(minor);
    return name.c_str();
}

bool qvCompatibilityChecker::HasKnownRuntimeVersion(const qvBuildSettings& module) const
{
    // Compares contents, not pointers, because the same literal may have a different address in
    // each library. One unknown side is enough for false.
    return std::strcmp(module.runtimeVersion, QV_UNKNOWN_VERSION) != 0 &&
           std::strcmp(m_settings.runtimeVersion, QV_UNKNOWN_VERSION) != 0;
}

void qvCompatibilityChecker::Check(bool showMessage, const qvBuildSettings& module)
{
    const qvBuildSettings& recorded = m_settings;
    // The run-time version texts are not compared, only their being known;
    // the revision is not critical.
    if (module.secureIterators == recorded.secureIterators && module.debug == recorded.debug &&
        module.compilerVersion == recorded.compilerVersion &&
        module.iteratorDebugging == recorded.iteratorDebugging &&
        module.unicode == recorded.unicode && module.stringSize == recorded.stringSize &&
        module.charSize == recorded.charSize && module.vectorSize == recorded.vectorSize &&
        module.iteratorSize == recorded.iteratorSize && HasKnownRuntimeVersion(module))
        return;

    std::string report;
    if (!HasKnownRuntimeVersion(module))
        Append(report,
               "Version of the C++ Standard Library (libstdc++) %s\nYour version: %s, Quorvin "
               "compiled with: %s\n\n",
               kMismatch, module.runtimeVersion, recorded.runtimeVersion);
    if (module.compilerVersion != recorded.compilerVersion)
        Append(report, "Compiler Version %s\nYour compiler: %s, Quorvin compiled with: %s\n\n",
               kMismatch, GetCompilerName(module.compilerVersion),
               GetCompilerName(recorded.compilerVersion));
    if (module.debug != recorded.debug)
        Append(report, "DEBUG / RELEASE %s\nYour configuration is: %s, Quorvin compiled as: %s\n\n",
               kMismatch, ConfigurationName(module.debug), ConfigurationName(recorded.debug));
    if (module.secureIterators != recorded.secureIterators)
        Append(report, "_SECURE_SCL %s\nYour setting: %d, Quorvin compiled value: %d\n\n",
               kMismatch, module.secureIterators, recorded.secureIterators);
    if (module.iteratorDebugging != recorded.iteratorDebugging)
        Append(report,
               "_HAS_ITERATOR_DEBUGGING %s\nYour setting: %d, Quorvin compiled value: %d\n\n",
               kMismatch, module.iteratorDebugging, recorded.iteratorDebugging);
    if (module.unicode != recorded.unicode)
        Append(report, "Unicode / ANSI %s\nYour setting: %s, Quorvin compiled value: %s\n\n",
               kMismatch, CharacterSetName(module.unicode), CharacterSetName(recorded.unicode));
    if (module.stringSize != recorded.stringSize)
        Append(report, "Size of string %s\nYour setting: %d, Quorvin compiled value: %d\n\n",
               kMismatch, module.stringSize, recorded.stringSize);
    if (module.charSize != recorded.charSize)
        Append(report, "Size of _TCHAR %s\nYour setting: %d, Quorvin compiled value: %d\n\n",
               kMismatch, module.charSize, recorded.charSize);
    if (module.vectorSize != recorded.vectorSize)
        Append(report,
               "Size of vector<double> %s\nYour setting: %d, Quorvin compiled value: %d\n\n",
               kMismatch, module.vectorSize, recorded.vectorSize);
    if (module.iteratorSize != recorded.iteratorSize)
        Append(report,
               "Size of vector<double>::iterator %s\nYour setting: %d, Quorvin compiled value: "
               "%d\n\n",
               kMismatch, module.iteratorSize, recorded.iteratorSize);
    // Reached only when something else differs too: a revision of 0 against 1 alone leaves through
    // the early return above.
    if (module.revision != recorded.revision)
        Append(report,
               "Revision of Quorvin-Library %s (Not critical)\nExpected: %d, Quorvin compiled "
               "with: %d\n\n",
               kMismatch, module.revision, recorded.revision);
    Append(report, "%s",
           "Make sure you are not mixing debug and release DLLs or Assemblies.\nPlease contact "
           "Quorvin Support if you need advice on how to resolve the incompatibilities, thank "
           "you!");

    // The standard exception carrying a text.
    if (!showMessage)
        throw std::runtime_error(report);
    // Only Cancel throws. OK goes on, and so does the 0 that stands for a box not shown again.
    if (ShowMessageBox(report.c_str(), true) == kAnswerCancel)
        throw std::runtime_error(report);
}

int qvCompatibilityChecker::ShowMessageBox(const char* text, bool isError)
{
    if (!isError)
        return platform::ShowMessageBox("Compilation Settings", text,
                                        platform::MessageBoxOk |
                                            platform::MessageBoxIconInformation);
    // Both conditions are needed: a checker used directly has m_showOnce false and shows its box
    // each time, yet that box also silences the later once-only check of the library.
    if (g_errorBoxShown && m_showOnce)
        return 0;
    char boxText[kBoxTextSize];
    std::snprintf(boxText, sizeof(boxText), "%s\n\nPress OK to ignore the error or Cancel to quit!",
                  text);
    g_errorBoxShown = true;
    return platform::ShowMessageBox("Incompatible Quorvin-Version!", boxText,
                                    platform::MessageBoxOkCancel | platform::MessageBoxIconError);
}

void qvCompatibilityChecker::CheckModuleCompatibility(const qvBuildSettings& module)
{
    // Entry points may be called from several threads at once.
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    // Must come before the test of g_moduleChecked, which is also true after a Cancel and would
    // let the call pass.
    if (!g_cancelledReport.empty())
        throw std::runtime_error(g_cancelledReport);
    if (g_moduleChecked)
        return;
    // Set before the check runs, so a check that throws is not repeated either. The lock is held
    // while the box is open, so other threads wait for the answer and then follow it.
    g_moduleChecked = true;
    qvCompatibilityChecker checker;
    checker.m_showOnce = true;
    try
    {
        checker.Check(true, module);
    }
    catch (const std::exception& e)
    {
        // A library the user stopped stays stopped.
        g_cancelledReport = e.what();
        // Passes on the original exception, while later calls throw a new runtime_error with the
        // same text.
        throw;
    }
}

} // namespace misc
