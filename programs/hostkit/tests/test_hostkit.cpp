// What the command-line hosts share: the output folder that is replaced as
// one set, the one reader of option numbers and the report numbers.
#include "foundation/misc/qvException.h"
#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/hostkit/qvHostOutputFolder.h"
#include "programs/hostkit/qvHostReportText.h"

#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace test_hostkit
{
namespace
{

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The folder's entries, hidden ones too, with the bytes of the files.
Files Contents(const std::string& folder)
{
    Files files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : qvtest::ReadFileBytes(entry.path().string());
    return files;
}

void WriteFiles(const std::string& folder, const Files& files)
{
    fs::create_directories(folder);
    for (const auto& file : files)
        qvtest::WriteFileBytes(folder + "/" + file.first, file.second);
}

std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& e)
    {
        return e.GetErrorMessage();
    }
    return std::string();
}

// A folder on another file system than the temporary folder's, removed
// with what it holds; empty when there is none.
class OtherFileSystemFolder
{
public:
    explicit OtherFileSystemFolder(const std::string& than)
    {
        struct stat here, there;
        if (::stat(than.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
            here.st_dev == there.st_dev)
            return;
        char pattern[] = "/dev/shm/qvhostkit-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~OtherFileSystemFolder()
    {
        std::error_code error;
        if (!m_path.empty())
            fs::remove_all(m_path, error);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const Files kOld = {{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}, {"notes", "mine"}};
// The run writes a and b; c is an output it did not write, notes no output.
const std::set<std::string> kOutputs = {"a.txt", "b.txt", "c.txt"};
const Files kNew = {{"a.txt", "new a"}, {"b.txt", "new b"}, {"notes", "mine"}};

using Rename = int (*)(const std::string&, const std::string&);

int SystemRename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SystemExchange(const std::string& first, const std::string& second)
{
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

int NoExchange(const std::string&, const std::string&)
{
    return ENOSYS;
}

void StageAndCommit(const std::string& output)
{
    qvHostOutputFolder staging(output, kOutputs);
    WriteHostTextFile(staging.File("a.txt"), "new a");
    WriteHostTextFile(staging.File("b.txt"), "new b");
    staging.Commit();
}

// ---------------------------------------------------------------- output folder

// Whichever rename of a commit fails, the old set stays whole and nothing
// hidden is left; the commit that meets no failure puts the new set in
// place, without the old output the run did not write. Once with the
// system's swap of two folders, once where it has none.
TEST(HostOutputFolder, ACommitThatFailsPartWayLeavesTheOldSetWhole)
{
    for (const bool canSwap : {true, false})
    {
        for (int failing = 1;; ++failing)
        {
            SCOPED_TRACE(std::string(canSwap ? "swap" : "no swap") + ", rename " +
                         std::to_string(failing) + " fails");
            qvtest::TempFolder folder;
            const std::string output = folder.File("out");
            WriteFiles(output, kOld);
            int calls = 0;
            const auto failOne = [&calls, failing](Rename system)
            {
                return [&calls, failing, system](const std::string& a, const std::string& b)
                { return ++calls == failing ? EIO : system(a, b); };
            };
            qvHostRenames renames;
            renames.m_rename = failOne(&SystemRename);
            renames.m_exchange = failOne(canSwap ? &SystemExchange : &NoExchange);
            SetHostRenames(renames);
            const std::string error = ErrorOf([&] { StageAndCommit(output); });
            SetHostRenames(qvHostRenames());
            EXPECT_EQ(std::vector<std::string>{"out"},
                      [&]
                      {
                          std::vector<std::string> names;
                          for (const auto& entry : Contents(folder.Path()))
                              names.push_back(entry.first);
                          return names;
                      }());
            if (error.empty())
            {
                EXPECT_EQ(kNew, Contents(output));
                break;
            }
            EXPECT_EQ("cannot write into " + output + ": Input/output error", error);
            EXPECT_EQ(kOld, Contents(output));
            ASSERT_LT(failing, 10);
        }
    }
}

// A link to a folder on another file system: that folder is replaced, the
// link stays; a file moved out to that file system arrives whole.
TEST(HostOutputFolder, ATargetOnAnotherFileSystemIsReplacedAndMovedOutTo)
{
    qvtest::TempFolder folder;
    const OtherFileSystemFolder other(folder.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "no second file system (/dev/shm) beside " << folder.Path();
    WriteFiles(other.Path() + "/out", kOld);
    const std::string link = folder.File("out");
    fs::create_directory_symlink(other.Path() + "/out", link);
    StageAndCommit(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kNew, Contents(link));
    EXPECT_EQ((Files{{"out", "<folder>"}}), Contents(other.Path()));

    {
        qvHostOutputFolder staging(folder.File("second"));
        WriteHostTextFile(staging.File("run.sim"), "moves");
        staging.MoveOut("run.sim", other.Path() + "/run.sim");
        staging.Commit();
    }
    EXPECT_EQ("moves", qvtest::ReadFileBytes(other.Path() + "/run.sim"));
    EXPECT_TRUE(fs::is_empty(folder.File("second")));
}

// "DIR/", "DIR/." and "sub/../DIR" name the folder DIR.
TEST(HostOutputFolder, ATrailingSeparatorNamesTheSameFolder)
{
    for (const std::string spelling : {"out/", "out//", "out/.", "sub/../out"})
    {
        SCOPED_TRACE(spelling);
        qvtest::TempFolder folder;
        fs::create_directory(folder.File("sub"));
        StageAndCommit(folder.File(spelling));
        EXPECT_EQ((Files{{"a.txt", "new a"}, {"b.txt", "new b"}}), Contents(folder.File("out")));
        StageAndCommit(folder.File(spelling));
        EXPECT_EQ((Files{{"out", "<folder>"}, {"sub", "<folder>"}}), Contents(folder.Path()));
    }
}

// The staging folders of runs that were killed are removed by the next
// run; those of live runs and of other output folders stay.
TEST(HostOutputFolder, TheStagingFolderOfADeadRunIsRemovedByTheNext)
{
    qvtest::TempFolder folder;
    qvtest::ChildProgram ended({"/bin/true"}, {});
    ASSERT_TRUE(ended.IsStarted());
    ASSERT_EQ(0, ended.Wait(60));
    const std::string dead = std::to_string(ended.GetId());
    for (const std::string& name : std::vector<std::string>{
             ".out.part-" + dead, ".out.part-" + dead + "-2", ".out.part-" + dead + ".old",
             ".out.part-1", ".other.part-" + dead})
        WriteFiles(folder.File(name), {{"moves.csv", "stale"}});
    StageAndCommit(folder.File("out"));
    EXPECT_EQ((Files{{".other.part-" + dead, "<folder>"},
                     {".out.part-1", "<folder>"},
                     {"out", "<folder>"}}),
              Contents(folder.Path()));
}

// A copy to another file system that fails part-way (here at a file size
// limit) leaves the old file under the final name and no partial one.
TEST(HostOutputFolder, MoveOutLeavesNoPartialFileUnderTheFinalName)
{
    qvtest::TempFolder folder;
    const OtherFileSystemFolder other(folder.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "no second file system (/dev/shm) beside " << folder.Path();
    const std::string target = other.Path() + "/run.sim";
    qvtest::WriteFileBytes(target, "old");
    qvHostOutputFolder staging(folder.File("out"));
    WriteHostTextFile(staging.File("run.sim"), std::string(1 << 20, 'm'));

    struct rlimit before;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit limit = before;
    limit.rlim_cur = 64 * 1024;
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
    const std::string error = ErrorOf([&] { staging.MoveOut("run.sim", target); });
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);

    // The system's own text follows (the copy's error number).
    EXPECT_EQ(0u, error.rfind("cannot write " + target + ": ", 0)) << error;
    EXPECT_EQ((Files{{"run.sim", "old"}}), Contents(other.Path()));
}

// ---------------------------------------------------------------- numbers

// printf's "%.*f" in full, for any double: the largest has 309 digits
// before the point.
TEST(HostReportText, NumbersAreWrittenInFull)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const struct
    {
        double value;
        int digits;
        size_t length;
    } cases[] = {
        {1e56, 3, 57 + 4},
        {1e308, 6, 309 + 7},
        {-1e308, 6, 1 + 309 + 7},
        {std::numeric_limits<double>::max(), 17, 309 + 18},
        {-std::numeric_limits<double>::max(), 0, 1 + 309},
        {denormal, 4, 6},
        {-denormal, 4, 7},
        {2.5e-310, 17, 19},
        {12.5, 1, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.digits));
        std::vector<char> printed(512);
        std::snprintf(printed.data(), printed.size(), "%.*f", c.digits, c.value);
        const std::string text = HostFixed(c.value, c.digits);
        EXPECT_EQ(std::string(printed.data()), text);
        EXPECT_EQ(c.length, text.size());
    }
    EXPECT_EQ("0.0000", HostFixed(denormal, 4));
    EXPECT_EQ("-0.0000", HostFixed(-denormal, 4));
    EXPECT_EQ("nan", HostFixed(std::nan(""), 3));
    EXPECT_EQ("-inf", HostFixed(-HUGE_VAL, 3));
    // JSON has no NaN.
    EXPECT_EQ("null", HostJsonNumber(std::nan(""), 3));
    EXPECT_EQ(HostFixed(1e308, 6), HostJsonNumber(1e308, 6));
}

// The fast exact form must write what printf writes: halves round to even
// (1/128 = 0.0078125 is "0.007812"), signs of zeros and of values that
// round to zero stay, and magnitudes past its range fall to to_chars.
TEST(HostReportText, FixedNumbersAreWhatPrintfWrites)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0 / 128,
                                  -3.0 / 128,
                                  2.5,
                                  0.5,
                                  1.5,
                                  -1e-9,
                                  0.1,
                                  999999.9999995,
                                  4503599627370495.5,
                                  9.0e12,
                                  9.2e18,
                                  1e300,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min()};
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> exponent(-12.0, 16.0);
    std::uniform_int_distribution<int> halves(-4000, 4000);
    for (int i = 0; i < 20000; ++i)
    {
        const double magnitude = std::pow(10.0, exponent(random));
        values.push_back(i % 2 == 0 ? magnitude : -magnitude);
        // Exact halves of the last digit at every precision up to nine.
        values.push_back(std::ldexp(double(halves(random)) * 2 + 1, -(i % 12) - 1));
    }
    std::vector<char> printed(512);
    for (int digits = 0; digits <= kHostMaxFixedDigits; ++digits)
        for (double value : values)
        {
            std::snprintf(printed.data(), printed.size(), "%.*f", digits, value);
            ASSERT_EQ(std::string(printed.data()), HostFixed(value, digits))
                << "value " << std::hexfloat << value << " with " << std::dec << digits;
        }
    char text[kHostNumberTextSize];
    EXPECT_EQ("-1.2", std::string(text, HostWriteFixed(text, -1.25, 1)));
}

// One rule for the option numbers of every host: a number, all of the
// text, finite, then within the option's range.
TEST(HostCommandLine, OptionNumbersFollowOneRangeRule)
{
    const struct
    {
        const char* text;
        double value;
        std::string error;
    } cases[] = {
        {"1e6", 1e6, ""},
        {"-1000000", -1e6, ""},
        {"-0", 0.0, ""},
        {"12.5", 12.5, ""},
        {"1000000.5", 0, "--origin must lie between -1000000 and 1000000, not 1000000.5"},
        {"1e56", 0, "--origin must lie between -1000000 and 1000000, not 1e56"},
        {"1e308", 0, "--origin must lie between -1000000 and 1000000, not 1e308"},
        {"-1e308", 0, "--origin must lie between -1000000 and 1000000, not -1e308"},
        {"1e309", 0, "--origin needs a number, not \"1e309\""},
        {"nan", 0, "--origin needs a number, not \"nan\""},
        {"inf", 0, "--origin needs a number, not \"inf\""},
        {"1x", 0, "--origin needs a number, not \"1x\""},
        {"", 0, "--origin needs a number, not \"\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        double value = -1.0;
        EXPECT_EQ(c.error, ErrorOf([&] { value = ParseHostLength("--origin", c.text); }));
        if (c.error.empty())
        {
            EXPECT_EQ(c.value, value);
        }
    }
    EXPECT_EQ("--precision must lie between 0.01 and 100, not 0.001",
              ErrorOf([] { ParseHostNumber("--precision", "0.001", 0.01, 100.0); }));
}

} // namespace
} // namespace test_hostkit
