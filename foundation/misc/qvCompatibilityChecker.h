#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Code that must run in each module's own copy: hidden, so that the dynamic
// linker does not bind one library's calls to another library's copy.
#if defined(__GNUC__)
#define QV_MODULE_LOCAL __attribute__((visibility("hidden")))
#else
#define QV_MODULE_LOCAL
#endif

#define QV_BUILD_STRINGIFY2(x) #x
#define QV_BUILD_STRINGIFY(x) QV_BUILD_STRINGIFY2(x)

namespace misc
{

// The build settings on which the exchange of foundation types across
// library boundaries depends.
struct qvBuildSettings
{
    int32_t secureIterators;   // _GLIBCXX_ASSERTIONS
    int32_t debug;             // 0 release, 1 debug (NDEBUG not defined)
    int32_t compilerVersion;   // major * 100 + minor
    int32_t iteratorDebugging; // _GLIBCXX_DEBUG
    int32_t unicode;           // 0 = ANSI
    int32_t stringSize;
    int32_t charSize;
    int32_t vectorSize;
    int32_t iteratorSize;
    const char* runtimeVersion; // "Unknown Version" when not known
    int32_t revision;
};

constexpr const char* QV_UNKNOWN_VERSION = "Unknown Version";
constexpr int32_t QV_LIBRARY_REVISION = 0;
// The post-processor library's own build number, which its record carries in
// the revision field that the foundation's record leaves at 0.
constexpr int32_t QV_POST_LIBRARY_BUILD = 1;

// The settings of the translation unit that evaluates it. Internal linkage
// and a default argument make it the caller's, not the foundation's.
static inline qvBuildSettings qvModuleBuildSettings()
{
    qvBuildSettings settings;
#if defined(_GLIBCXX_ASSERTIONS)
    settings.secureIterators = 1;
#else
    settings.secureIterators = 0;
#endif
#if defined(NDEBUG)
    settings.debug = 0;
#else
    settings.debug = 1;
#endif
#if defined(__GNUC__)
    settings.compilerVersion = __GNUC__ * 100 + __GNUC_MINOR__;
#else
    settings.compilerVersion = 0;
#endif
#if defined(_GLIBCXX_DEBUG)
    settings.iteratorDebugging = 1;
#else
    settings.iteratorDebugging = 0;
#endif
#if defined(_UNICODE)
    settings.unicode = 1;
#else
    settings.unicode = 0;
#endif
    settings.stringSize = static_cast<int32_t>(sizeof(std::string));
    settings.charSize = static_cast<int32_t>(sizeof(char));
    settings.vectorSize = static_cast<int32_t>(sizeof(std::vector<double>));
    settings.iteratorSize = static_cast<int32_t>(sizeof(std::vector<double>::iterator));
#if defined(_GLIBCXX_RELEASE) && defined(__GLIBCXX__)
    settings.runtimeVersion =
        "libstdc++ " QV_BUILD_STRINGIFY(_GLIBCXX_RELEASE) " (" QV_BUILD_STRINGIFY(__GLIBCXX__) ")";
#else
    settings.runtimeVersion = QV_UNKNOWN_VERSION;
#endif
    settings.revision = QV_LIBRARY_REVISION;
    return settings;
}

// Compares the foundation's build settings with a module's and reports every
// difference in a message box, from which the user may go on or stop.
class qvCompatibilityChecker
{
public:
    // Records the foundation's own settings.
    qvCompatibilityChecker();
    // The foundation's settings with a library's build number as the revision.
    explicit qvCompatibilityChecker(int32_t buildNumber);
    virtual ~qvCompatibilityChecker();

    // Returns silently when the settings agree. Otherwise, without a box,
    // throws a std::exception carrying the report; with a box, throws it
    // when the user answers Cancel and returns on OK.
    QV_MODULE_LOCAL void Check(bool showMessage,
                               const qvBuildSettings& module = qvModuleBuildSettings());

    // The name of the compiler release a version number stands for.
    static const char* GetCompilerName(int32_t version);

    bool HasKnownRuntimeVersion(const qvBuildSettings& module = qvModuleBuildSettings()) const;

    // Runs the check once per library. Call it from the library's exported
    // entry points, never from static initialisation: a throw there would end
    // the process that loads the library. After a Cancel every later call
    // throws the report again.
    QV_MODULE_LOCAL static void
    CheckModuleCompatibility(const qvBuildSettings& module = qvModuleBuildSettings());

protected:
    qvBuildSettings m_settings;
    bool m_showOnce;

private:
    QV_MODULE_LOCAL int ShowMessageBox(const char* text, bool isError);
};

} // namespace misc
