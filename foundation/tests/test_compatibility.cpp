/*
 * Checks how a module's build settings are compared with those recorded in a checker, and what
 * follows from a difference. A new checker records this build; the tests alter the record and call
 * Check, which throws the report directly when given false and asks through a message box first
 * when given true. The message box handler and the memory that a box was shown belong to the
 * process, not to a checker, so a scoped object swaps the handler and puts it back. The check that
 * runs once per module is tested in child processes, since its outcome stays for the life of a
 * process.
 */
#include "foundation/misc/qvCompatibilityChecker.h"
#include "platform/qvMessageBox.h"

#include "test_compatibility_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace test_compatibility
{

namespace
{

// Ends a report once, after all mismatch blocks. The box adds its question behind it.
const char* const kClosing =
    "Make sure you are not mixing debug and release DLLs or Assemblies.\nPlease contact Quorvin "
    "Support if you need advice on how to resolve the incompatibilities, thank you!";

// A checker whose recorded settings a test may change.
class RecordedChecker : public misc::qvCompatibilityChecker
{
public:
    RecordedChecker() = default;
    // The build number ends up as the recorded revision; the default constructor leaves that at 0.
    explicit RecordedChecker(int32_t buildNumber) : misc::qvCompatibilityChecker(buildNumber) {}
    // Hands out the checker's own record and not a copy, so a change made here is what the next
    // Check compares against.
    misc::qvBuildSettings& Recorded() { return m_settings; }
    void SetShowOnce(bool showOnce) { m_showOnce = showOnce; }
};

struct Box
{
    std::string caption;
    std::string text;
    uint32_t style;
};

// Replaces the message box for one test and answers as told.
class ScriptedBox
{
public:
    explicit ScriptedBox(int answer)
    {
        // The handler keeps a pointer to this object, so the object must not be copied or moved
        // while it is installed.
        m_previous = platform::SetMessageBoxHandler(
            [this, answer](const std::string& caption, const std::string& text, uint32_t style)
            {
                boxes.push_back(Box{caption, text, style});
                return answer;
            });
    }
    // Puts the earlier handler back before the recorded boxes go away; a later box would otherwise
    // call into a destroyed object.
    ~ScriptedBox() { platform::SetMessageBoxHandler(m_previous); }

    std::vector<Box> boxes;

private:
    platform::MessageBoxHandler m_previous;
};

// The report Check(false) throws; empty when it does not throw.
std::string ReportOf(const std::function<void()>& check)
{
    try
    {
        check();
    }
    catch (const std::exception& e)
    {
        // An exception with an empty text would look the same as no exception, so callers compare
        // against the full report.
        return e.what();
    }
    return std::string();
}

std::string Num(int32_t value)
{
    return std::to_string(value);
}

TEST(CompatibilityChecker, RecordsThisBuild)
{
    RecordedChecker checker;
    const misc::qvBuildSettings own = misc::qvModuleBuildSettings();
    const misc::qvBuildSettings& recorded = checker.Recorded();
    EXPECT_EQ(recorded.debug, own.debug);
    // Major times 100 plus minor, so GCC 12.2 is recorded as 1202.
    EXPECT_EQ(recorded.compilerVersion, __GNUC__ * 100 + __GNUC_MINOR__);
    EXPECT_EQ(recorded.stringSize, static_cast<int32_t>(sizeof(std::string)));
    EXPECT_EQ(recorded.vectorSize, static_cast<int32_t>(sizeof(std::vector<double>)));
    EXPECT_EQ(recorded.iteratorSize, static_cast<int32_t>(sizeof(std::vector<double>::iterator)));
    EXPECT_EQ(recorded.charSize, 1);
    EXPECT_EQ(recorded.unicode, 0);
    EXPECT_EQ(recorded.revision, 0);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test that leaves the rest of the version open.
    EXPECT_EQ(std::string(recorded.runtimeVersion).rfind("libstdc++ ", 0), 0u);
    EXPECT_TRUE(checker.HasKnownRuntimeVersion());
}

TEST(CompatibilityChecker, AgreeingModuleShowsNothingAndGoesOn)
{
    // Cancel is the stricter answer here: a box shown by mistake would be recorded and would also
    // make Check(true) throw.
    ScriptedBox box(platform::MessageBoxAnswerCancel);
    RecordedChecker checker;
    EXPECT_NO_THROW(checker.Check(false));
    EXPECT_NO_THROW(checker.Check(true));
    EXPECT_TRUE(box.boxes.empty());
}

// One deliberate difference and the text it must produce. The expected block is computed from the
// module's settings because sizes, versions and the debug state depend on how the tests are built.
struct MismatchCase
{
    const char* name;
    std::function<void(misc::qvBuildSettings& recorded)> change;
    std::function<std::string(const misc::qvBuildSettings& module)> block;
};

TEST(CompatibilityChecker, EachMismatchGetsItsBlockBeforeTheClosingText)
{
    const misc::qvBuildSettings module = misc::qvModuleBuildSettings();
    // In the report, "your" side is the calling module and the other side is the record. The debug
    // cases flip the record, so the two names always differ.
    const char* const moduleConfig = module.debug ? "DEBUG" : "RELEASE";
    const char* const otherConfig = module.debug ? "RELEASE" : "DEBUG";
    const std::string moduleCompiler =
        misc::qvCompatibilityChecker::GetCompilerName(module.compilerVersion);

    // An altered value has to differ from this build's own, or there is nothing to report. An
    // iterator size of 4, for instance, differs where pointers take 8 bytes.
    const MismatchCase cases[] = {
        {"debug", [](misc::qvBuildSettings& r) { r.debug = r.debug ? 0 : 1; },
         [&](const misc::qvBuildSettings&)
         {
             return std::string("DEBUG / RELEASE Mismatch!\nYour configuration is: ") +
                    moduleConfig + ", Quorvin compiled as: " + otherConfig + "\n\n";
         }},
        {"compiler", [](misc::qvBuildSettings& r) { r.compilerVersion = 1400; },
         [&](const misc::qvBuildSettings&)
         {
             return "Compiler Version Mismatch!\nYour compiler: " + moduleCompiler +
                    ", Quorvin compiled with: C++ Compiler 8.0 (C++ 2005)\n\n";
         }},
        {"unknown runtime", [](misc::qvBuildSettings& r) { r.runtimeVersion = "Unknown Version"; },
         [](const misc::qvBuildSettings& m)
         {
             // Runtime versions are not compared with each other. This block appears because the
             // recorded one is the text for an unknown version.
             return std::string("Version of the C++ Standard Library (libstdc++) Mismatch!\nYour "
                                "version: ") +
                    m.runtimeVersion + ", Quorvin compiled with: Unknown Version\n\n";
         }},
        {"secure iterators", [](misc::qvBuildSettings& r) { r.secureIterators = 7; },
         [](const misc::qvBuildSettings& m)
         {
             return "_SECURE_SCL Mismatch!\nYour setting: " + Num(m.secureIterators) +
                    ", Quorvin compiled value: 7\n\n";
         }},
        {"iterator debugging", [](misc::qvBuildSettings& r) { r.iteratorDebugging = 7; },
         [](const misc::qvBuildSettings& m)
         {
             return "_HAS_ITERATOR_DEBUGGING Mismatch!\nYour setting: " + Num(m.iteratorDebugging) +
                    ", Quorvin compiled value: 7\n\n";
         }},
        {"unicode", [](misc::qvBuildSettings& r) { r.unicode = 1; },
         [](const misc::qvBuildSettings&)
         {
             return std::string("Unicode / ANSI Mismatch!\nYour setting: ANSI, Quorvin compiled "
                                "value: Unicode\n\n");
         }},
        {"string", [](misc::qvBuildSettings& r) { r.stringSize = 28; },
         [](const misc::qvBuildSettings& m)
         {
             return "Size of string Mismatch!\nYour setting: " + Num(m.stringSize) +
                    ", Quorvin compiled value: 28\n\n";
         }},
        {"char", [](misc::qvBuildSettings& r) { r.charSize = 2; },
         [](const misc::qvBuildSettings& m)
         {
             return "Size of _TCHAR Mismatch!\nYour setting: " + Num(m.charSize) +
                    ", Quorvin compiled value: 2\n\n";
         }},
        {"vector", [](misc::qvBuildSettings& r) { r.vectorSize = 16; },
         [](const misc::qvBuildSettings& m)
         {
             return "Size of vector<double> Mismatch!\nYour setting: " + Num(m.vectorSize) +
                    ", Quorvin compiled value: 16\n\n";
         }},
        {"iterator", [](misc::qvBuildSettings& r) { r.iteratorSize = 4; },
         [](const misc::qvBuildSettings& m)
         {
             return "Size of vector<double>::iterator Mismatch!\nYour setting: " +
                    Num(m.iteratorSize) + ", Quorvin compiled value: 4\n\n";
         }},
        // Blocks come in a fixed order, and the revision is reported last.
        {"several",
         [](misc::qvBuildSettings& r)
         {
             // Set in the reverse of the expected order, so the report's order must come from the
             // checker and not from the order of the changes.
             r.revision = 3;
             r.vectorSize = 16;
             r.debug = r.debug ? 0 : 1;
         },
         [&](const misc::qvBuildSettings& m)
         {
             return std::string("DEBUG / RELEASE Mismatch!\nYour configuration is: ") +
                    moduleConfig + ", Quorvin compiled as: " + otherConfig +
                    "\n\nSize of vector<double> Mismatch!\nYour setting: " + Num(m.vectorSize) +
                    ", Quorvin compiled value: 16\n\nRevision of Quorvin-Library Mismatch! (Not "
                    "critical)\nExpected: 0, Quorvin compiled with: 3\n\n";
         }},
    };
    for (const MismatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new checker for each case starts from this build's settings, so changes do not add up.
        RecordedChecker checker;
        c.change(checker.Recorded());
        EXPECT_EQ(ReportOf([&] { checker.Check(false); }), c.block(module) + kClosing);
    }
}

TEST(CompatibilityChecker, RevisionAloneIsNotAMismatch)
{
    RecordedChecker checker;
    // A differing revision is reported only next to another mismatch and does not raise one by
    // itself.
    checker.Recorded().revision = 12;
    EXPECT_NO_THROW(checker.Check(false));
}

TEST(CompatibilityChecker, PostLibraryRecordDiffersOnlyInItsBuildNumber)
{
    RecordedChecker foundation;
    RecordedChecker post(misc::QV_POST_LIBRARY_BUILD);
    // Gathers the fields so that one comparison covers the record. The runtime version is turned
    // into a string to compare its text.
    const auto fields = [](const misc::qvBuildSettings& s)
    {
        return std::make_tuple(s.secureIterators, s.debug, s.compilerVersion, s.iteratorDebugging,
                               s.unicode, s.stringSize, s.charSize, s.vectorSize, s.iteratorSize,
                               std::string(s.runtimeVersion), s.revision);
    };
    misc::qvBuildSettings expected = foundation.Recorded();
    expected.revision = misc::QV_POST_LIBRARY_BUILD;
    // With a build number of 0 both records would be equal anyway, and the comparison below would
    // show nothing.
    EXPECT_NE(misc::QV_POST_LIBRARY_BUILD, 0);
    EXPECT_EQ(fields(expected), fields(post.Recorded()));
    // A module of this build goes on; any other mismatch also shows the
    // build number, as not critical.
    EXPECT_NO_THROW(post.Check(false));
    // One real mismatch is needed to bring out the revision line; the check just before passed
    // although the revisions already differed.
    post.Recorded().charSize = 2;
    EXPECT_EQ(ReportOf([&] { post.Check(false); }),
              "Size of _TCHAR Mismatch!\nYour setting: 1, Quorvin compiled value: 2\n\nRevision "
              "of Quorvin-Library Mismatch! (Not critical)\nExpected: 0, Quorvin compiled with: " +
                  Num(misc::QV_POST_LIBRARY_BUILD) + "\n\n" + kClosing);
}

TEST(CompatibilityChecker, UnknownRuntimeOnEitherSideCounts)
{
    RecordedChecker checker;
    misc::qvBuildSettings module = misc::qvModuleBuildSettings();
    EXPECT_TRUE(checker.HasKnownRuntimeVersion(module));
    // Changes only the local copy. The record is still known, so the false result must come from
    // the module's side.
    module.runtimeVersion = "Unknown Version";
    EXPECT_FALSE(checker.HasKnownRuntimeVersion(module));
    // Now the unknown text is on the recorded side, and the altered local copy no longer takes
    // part.
    checker.Recorded().runtimeVersion = "Unknown Version";
    EXPECT_FALSE(checker.HasKnownRuntimeVersion());
    // Known but different texts are not compared.
    checker.Recorded().runtimeVersion = "libstdc++ 1 (19990101)";
    EXPECT_TRUE(checker.HasKnownRuntimeVersion());
    EXPECT_NO_THROW(checker.Check(false));
}

TEST(CompatibilityChecker, BoxAsksAndCancelThrowsTheReport)
{
    // Both answers must lead to the same box; they differ only in whether the report is thrown
    // afterwards.
    for (const int answer : {platform::MessageBoxAnswerOk, platform::MessageBoxAnswerCancel})
    {
        SCOPED_TRACE(answer);
        ScriptedBox box(answer);
        RecordedChecker checker;
        checker.Recorded().stringSize = 28;
        const std::string report = ReportOf([&] { checker.Check(true); });

        // Stops the test here if there is no box, since the lines below index the first one.
        ASSERT_EQ(box.boxes.size(), 1u);
        EXPECT_EQ(box.boxes[0].caption, "Incompatible Quorvin-Version!");
        EXPECT_EQ(box.boxes[0].style, platform::MessageBoxOkCancel | platform::MessageBoxIconError);
        const std::string expected =
            "Size of string Mismatch!\nYour setting: " + Num(sizeof(std::string)) +
            ", Quorvin compiled value: 28\n\n" + kClosing;
        // The question about OK and Cancel belongs to the box alone, and the thrown report ends
        // with the closing text.
        EXPECT_EQ(box.boxes[0].text,
                  expected + "\n\nPress OK to ignore the error or Cancel to quit!");
        EXPECT_EQ(report, answer == platform::MessageBoxAnswerCancel ? expected : "");
    }
}

TEST(CompatibilityChecker, ShowOnceSkipsTheBoxAfterTheFirstErrorBox)
{
    ScriptedBox box(platform::MessageBoxAnswerCancel);
    RecordedChecker first;
    first.Recorded().debug = first.Recorded().debug ? 0 : 1;
    EXPECT_FALSE(ReportOf([&] { first.Check(true); }).empty()); // a box is always shown
    ASSERT_EQ(box.boxes.size(), 1u);

    RecordedChecker again;
    // This is a different checker, yet it knows that a box was shown, so that memory is not kept
    // per object. Skipping the box also skips the Cancel that would have thrown, and the call
    // returns as if OK had been pressed.
    again.SetShowOnce(true);
    again.Recorded().debug = first.Recorded().debug;
    EXPECT_EQ(ReportOf([&] { again.Check(true); }), ""); // no box, no Cancel
    EXPECT_EQ(box.boxes.size(), 1u);

    // Without the setting an earlier box does not matter: the count goes to 2 and Cancel throws
    // again.
    RecordedChecker notOnce;
    notOnce.Recorded().debug = first.Recorded().debug;
    EXPECT_FALSE(ReportOf([&] { notOnce.Check(true); }).empty());
    EXPECT_EQ(box.boxes.size(), 2u);
}

TEST(CompatibilityChecker, CompilerNames)
{
    struct Case
    {
        int32_t version;
        const char* name;
    };
    // The listed numbers win over the GNU pattern: 1200 is C++ Compiler 6.0, while 1202 splits
    // into 1202 / 100 = 12 and a rest of 2 and reads GNU C++ 12.2. Negative, too small and too
    // large numbers give the unknown text.
    const Case cases[] = {
        {1200, "C++ Compiler 6.0"},
        {1300, "C++ Compiler 7.0"},
        {1310, "C++ Compiler 7.1"},
        {1400, "C++ Compiler 8.0 (C++ 2005)"},
        {1500, "C++ Compiler 9.0 (C++ 2008)"},
        {1600, "C++ Compiler 10.0 (C++ 2010)"},
        {1202, "GNU C++ 12.2"},
        {1301, "GNU C++ 13.1"},
        {0, "Unknown Version"},
        {-1400, "Unknown Version"},
        {399, "Unknown Version"},
        {123456, "Unknown Version"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(misc::qvCompatibilityChecker::GetCompilerName(c.version), c.name) << c.version;
    // The text stays valid after other look-ups.
    const char* name = misc::qvCompatibilityChecker::GetCompilerName(1103);
    // If look-ups shared one buffer, it would now hold GNU C++ 11.4 and the comparison below would
    // fail.
    misc::qvCompatibilityChecker::GetCompilerName(1104);
    EXPECT_STREQ(name, "GNU C++ 11.3");
}

// ------------------------------------------ a module built another way

TEST(CompatibilityModule, CheckSeesTheSettingsOfTheCallingModule)
{
    const misc::qvBuildSettings own = misc::qvModuleBuildSettings();
    const misc::qvBuildSettings other = qvtest::OtherModuleSettings();
    // The whole expected report rests on the two modules having opposite debug settings. With
    // equal ones there would be no such block.
    ASSERT_NE(other.debug, own.debug);
    const std::string expected = std::string("DEBUG / RELEASE Mismatch!\nYour configuration is: ") +
                                 (other.debug ? "DEBUG" : "RELEASE") +
                                 ", Quorvin compiled as: " + (own.debug ? "DEBUG" : "RELEASE") +
                                 "\n\n" + kClosing;
    // The record is left unaltered here; the difference comes from the caller. The check must
    // therefore take the settings of the module it is called from, not those of the module that
    // holds its code.
    EXPECT_EQ(ReportOf([] { qvtest::CheckAsOtherModule(false); }), expected);
}

class ModuleCheck : public ::testing::Test
{
protected:
    // Each case needs a module whose check has not run yet.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In a child: the module check with the given answer, called three times.
void CheckModuleThreeTimes(int answer)
{
    ScriptedBox box(answer);
    int thrown = 0;
    std::string report;
    // Three calls separate asking from failing: the box count shows how often the user was asked,
    // the throw count how often an entry was refused.
    for (int i = 0; i < 3; ++i)
    {
        try
        {
            qvtest::CheckModuleCompatibilityAsOtherModule();
        }
        catch (const std::exception& e)
        {
            // Caught inside the loop so that the later calls still run after a refusal.
            ++thrown;
            report = e.what();
        }
    }
    // Standard error is what the parent matches. The text is cut to 15 characters, exactly the
    // length of "DEBUG / RELEASE", so the pattern can name the whole shortened report.
    std::fprintf(stderr, "boxes %zu, thrown %d, report starts \"%.15s\"\n", box.boxes.size(),
                 thrown, report.c_str());
    // The child has to exit by itself, because a statement that simply returns counts as a failed
    // death test.
    std::exit(0);
}

TEST_F(ModuleCheck, RunsOnceAndOkLetsTheModuleGoOn)
{
    // The first call asks, OK is remembered, and the other two calls pass without a box, so the
    // report stays empty.
    EXPECT_EXIT(CheckModuleThreeTimes(platform::MessageBoxAnswerOk), ::testing::ExitedWithCode(0),
                "boxes 1, thrown 0, report starts \"\"");
}

TEST_F(ModuleCheck, CancelFailsThisAndEveryLaterEntry)
{
    // The refusal is remembered as well: one box, but all three calls throw.
    EXPECT_EXIT(CheckModuleThreeTimes(platform::MessageBoxAnswerCancel),
                ::testing::ExitedWithCode(0),
                "boxes 1, thrown 3, report starts \"DEBUG / RELEASE\"");
}

void CheckAgreeingModule()
{
    // Cancel turns a wrongly found mismatch into an exception, which would keep the child from
    // exiting with code 0.
    ScriptedBox box(platform::MessageBoxAnswerCancel);
    misc::qvCompatibilityChecker::CheckModuleCompatibility();
    misc::qvCompatibilityChecker::CheckModuleCompatibility();
    std::fprintf(stderr, "boxes %zu\n", box.boxes.size());
    std::exit(0);
}

TEST_F(ModuleCheck, AgreeingModuleIsSilent)
{
    EXPECT_EXIT(CheckAgreeingModule(), ::testing::ExitedWithCode(0), "boxes 0");
}

// Without a UI the report goes to stderr and the box answers OK.
void CheckWithoutUi()
{
    // An answer set in the surrounding environment could replace the default. Removing it here
    // affects the child process only.
    unsetenv("QV_MESSAGEBOX_ANSWER");
    qvtest::CheckModuleCompatibilityAsOtherModule();
    std::fprintf(stderr, "went on\n");
    std::exit(0);
}

TEST_F(ModuleCheck, WithoutUiTheReportIsPrintedAndTheModuleGoesOn)
{
    // The dot-star has to run across line breaks to skip the middle of the report. The final words
    // are printed after the call, so matching them proves that it returned and did not throw.
    EXPECT_EXIT(CheckWithoutUi(), ::testing::ExitedWithCode(0),
                "Incompatible Quorvin-Version!\nDEBUG / RELEASE Mismatch!.*Press OK to ignore the "
                "error or Cancel to quit!\nwent on");
}

} // namespace

} // namespace test_compatibility
