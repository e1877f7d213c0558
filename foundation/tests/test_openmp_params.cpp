/*
 * Checks how the OpenMP thread counts are read from the settings store and how physical cores are
 * counted. The store is read once per process, so each settings case runs in a child process that
 * sets QV_SETTINGS_HOME and prepares the store before its first GetThreadCount call, then checks
 * the result, the store and a later call. Failures travel as text, and the child's exit code tells
 * the parent whether there were any. The core counts need no child; they are compared with the
 * machine's own data and run on made-up topology folders and CPUID tables.
 */
#include "foundation/misc/qvOpenMPParams.h"

#include "foundation/misc/qvParamStorageException.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvProcessorInfo.h"
#include "platform/qvSettingsStore.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_openmp_params
{

namespace
{

namespace fs = std::filesystem;

const char* const kKey = "Quorvin\\velmarix\\OpenmpParams";
const char* const kAbsent = "<absent>";

// Builds the bytes lowest first by shifting, whatever the byte order of the machine: 3 gives 03 00
// 00 00, and 0xFFFFFFFE gives FE FF FF FF.
std::string U32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    std::ostringstream out;
    // Taking each byte as unsigned keeps 0xFF at two digits; a negative char would be widened and
    // formatted as FFFFFFFF, too long for the 4 characters of text.
    for (unsigned char byte : bytes)
    {
        char text[4];
        std::snprintf(text, sizeof text, "%02X ", byte);
        out << text;
    }
    return out.str();
}

// A binary value's bytes, kAbsent when it is missing or of another type.
std::string Stored(const platform::SettingsKey& key, const std::string& name)
{
    uint32_t type = 0;
    uint32_t size = 0;
    if (key.QueryValue(name, &type, nullptr, &size) != platform::kSettingsSuccess ||
        type != platform::kSettingsTypeBinary)
        return kAbsent;
    std::string bytes(size, '\0');
    key.QueryValue(name, &type, &bytes[0], &size);
    return bytes;
}

// The thread settings are read once per process, so each case runs in a
// child process of its own.
struct ThreadCase
{
    const char* name;
    // Puts the values in place before the first call.
    std::function<void(platform::SettingsKey&, uint32_t logical)> prepare;
    // The expectations take the logical processor count, since the default and the upper bound
    // depend on the machine that runs the test.
    std::function<uint32_t(uint32_t logical)> expectedCount;
    // The stored ThreadCount after the call.
    std::function<std::string(uint32_t logical)> expectedStored;
    std::string expectedDebugStored;
    // The out-of-range value that must be reported, if any.
    std::function<std::string(uint32_t logical)> reported;
};

void Put(platform::SettingsKey& key, const std::string& name, const std::string& bytes,
         uint32_t type = platform::kSettingsTypeBinary)
{
    key.SetValue(name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Returns the failures found, one line each.
std::string RunThreadCase(const ThreadCase& c)
{
    std::ostringstream failures;
    qvtest::TempFolder root;
    ::setenv("QV_SETTINGS_HOME", root.Path().c_str(), 1);
    std::vector<std::string> lines;
    platform::SetDebugSink([&lines](const std::string& text) { lines.push_back(text); });

    const uint32_t logical = static_cast<uint32_t>(platform::GetLogicalProcessorCount());
    platform::SettingsKey key;
    if (key.Create(kKey) != platform::kSettingsSuccess)
        return "cannot create the key\n";
    if (c.prepare)
        c.prepare(key, logical);

    // The first call in this process does the one read; folder, sink and stored values have to be
    // in place by now.
    const int32_t count = qvOpenMPParams::GetThreadCount();
    if (count != static_cast<int32_t>(c.expectedCount(logical)))
        failures << "thread count " << count << ", expected " << c.expectedCount(logical) << "\n";
    // The stored value is checked apart from the count because an out-of-range one is not
    // corrected in the store: a stored 0 stays 0 while 1 is used.
    const std::string stored = Stored(key, "ThreadCount");
    if (stored != c.expectedStored(logical))
        failures << "stored ThreadCount " << Hex(stored) << ", expected "
                 << Hex(c.expectedStored(logical)) << "\n";
    const std::string debug = Stored(key, "DebugThreadCount");
    if (debug != c.expectedDebugStored)
        failures << "stored DebugThreadCount " << Hex(debug) << ", expected "
                 << Hex(c.expectedDebugStored) << "\n";

    // Exactly one line is expected for an out-of-range value and none otherwise. With 8 logical
    // processors a stored 33 is reported as out of range, using 32.
    std::vector<std::string> expectedLines;
    if (c.reported)
        expectedLines.push_back("qvOpenMPParams: stored ThreadCount " + c.reported(logical) +
                                " is out of range, using " +
                                std::to_string(c.expectedCount(logical)));
    if (lines != expectedLines)
        failures << "debug lines: " << lines.size() << (lines.empty() ? "" : " " + lines[0])
                 << "\n";

    // Read once: later calls see neither a changed value nor a second read.
    Put(key, "ThreadCount", U32(count == 2 ? 3 : 2));
    // The value just stored differs from the count in use, 3 if that is 2 and otherwise 2, so a
    // second read would change the result. Calling initialize directly must not cause one either.
    qvOpenMPParams::initialize();
    if (qvOpenMPParams::GetThreadCount() != count)
        failures << "the settings were read again\n";
    // The sink refers to the local vector, so it is taken out before that goes.
    platform::SetDebugSink(platform::DebugSink());
    return failures.str();
}

// The function runs in the child and returns its failures as text, because assertions failing
// there would not be counted in the parent. The text goes to stderr, which the test framework
// shows when the exit code is not 0.
void ExpectInChild(const std::function<std::string()>& run)
{
    // In this style the framework starts the test program anew for the child instead of going on
    // from a fork of the running one, so no settings read earlier in the parent are inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failures = run();
            std::fputs(failures.c_str(), stderr);
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::vector<ThreadCase> ThreadCases()
{
    const auto logicalCount = [](uint32_t logical) { return logical; };
    const auto logicalBytes = [](uint32_t logical) { return U32(logical); };
    const auto bound = [](uint32_t logical) { return 4 * logical; };
    const auto keeps = [](uint32_t value) { return [value](uint32_t) { return U32(value); }; };
    // The order is name, prepare, expectedCount, expectedStored, expectedDebugStored, reported.
    // 0xFFFFFFFF counts as missing and is replaced by the default without a report, while
    // 0xFFFFFFFE is an ordinary number far too high and is bounded and reported. The bound is 4
    // times the logical count: with 8 processors 32 is kept and 33 gives 32.
    return {
        {"EmptyKeyGetsTheDefaults", nullptr, logicalCount, logicalBytes, U32(1), nullptr},
        {"StoredValuesAreKept",
         [](platform::SettingsKey& key, uint32_t)
         {
             Put(key, "ThreadCount", U32(3));
             Put(key, "DebugThreadCount", U32(5));
         },
         [](uint32_t) { return 3u; }, keeps(3), U32(5), nullptr},
        {"MissingMarkerIsOverwritten",
         [](platform::SettingsKey& key, uint32_t) { Put(key, "ThreadCount", U32(0xFFFFFFFF)); },
         logicalCount, logicalBytes, U32(1), nullptr},
        {"ZeroIsUsedAsOne",
         [](platform::SettingsKey& key, uint32_t) { Put(key, "ThreadCount", U32(0)); },
         [](uint32_t) { return 1u; }, keeps(0), U32(1), [](uint32_t) { return "0"; }},
        {"BoundIsKept",
         [](platform::SettingsKey& key, uint32_t logical)
         { Put(key, "ThreadCount", U32(4 * logical)); },
         bound, [](uint32_t logical) { return U32(4 * logical); }, U32(1), nullptr},
        {"AboveTheBoundIsBounded",
         [](platform::SettingsKey& key, uint32_t logical)
         { Put(key, "ThreadCount", U32(4 * logical + 1)); },
         bound, [](uint32_t logical) { return U32(4 * logical + 1); }, U32(1),
         [](uint32_t logical) { return std::to_string(4 * logical + 1); }},
        {"HugeIsBounded",
         [](platform::SettingsKey& key, uint32_t) { Put(key, "ThreadCount", U32(0xFFFFFFFE)); },
         bound, keeps(0xFFFFFFFE), U32(1), [](uint32_t) { return "4294967294"; }},
    };
}

// The framework finds PrintTo through the parameter's namespace, so it must stay beside
// ThreadCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const ThreadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ThreadSettings : public ::testing::TestWithParam<ThreadCase>
{
};

TEST_P(ThreadSettings, ReadOnceWithDefaultsAndBounds)
{
    const ThreadCase c = GetParam();
    ExpectInChild([c] { return RunThreadCase(c); });
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadSettings, ::testing::ValuesIn(ThreadCases()),
                         [](const ::testing::TestParamInfo<ThreadCase>& info)
                         { return std::string(info.param.name); });

TEST(ThreadSettingsFailure, KeyThatCannotBeOpenedIsNotTriedAgain)
{
    ExpectInChild(
        []
        {
            std::ostringstream failures;
            qvtest::TempFolder root;
            const std::string file = root.File("plain-file");
            // A plain file where the store expects its folder makes opening the key fail.
            qvtest::WriteFileBytes(file, "x");
            ::setenv("QV_SETTINGS_HOME", file.c_str(), 1);
            try
            {
                qvOpenMPParams::GetThreadCount();
                failures << "no exception\n";
            }
            catch (const misc::qvParamStorageException& e)
            {
                if (e.GetKind() != misc::qvParamStorageException::OPEN_ERROR)
                    failures << "kind " << e.GetKind() << "\n";
            }
            // Even with a usable store now, the count stays 1 and nothing is written.
            ::setenv("QV_SETTINGS_HOME", root.Path().c_str(), 1);
            // The failed first read counts as the one read: this call neither throws nor tries
            // again, but gives 1.
            const int32_t count = qvOpenMPParams::GetThreadCount();
            if (count != 1)
                failures << "thread count " << count << "\n";
            if (fs::exists(root.Path() + "/Quorvin"))
                failures << "the key was created\n";
            return failures.str();
        });
}

// A stored count of another type or length is refused with the store's
// mismatch error naming it, not taken as missing: nothing is written over
// it and the count stays 1.
struct MalformedCase
{
    const char* name;
    const char* value;
    std::string bytes;
    uint32_t type;
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

class MalformedThreadSettings : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedThreadSettings, AreRefusedAndKept)
{
    const MalformedCase c = GetParam();
    ExpectInChild(
        [c]
        {
            std::ostringstream failures;
            qvtest::TempFolder root;
            ::setenv("QV_SETTINGS_HOME", root.Path().c_str(), 1);
            platform::SettingsKey key;
            if (key.Create(kKey) != platform::kSettingsSuccess)
                return std::string("cannot create the key\n");
            // A usable ThreadCount of 2 comes first, so the error can only be about the debug
            // count. The count must still end as 1, which shows that the good value is not taken
            // when the other is refused.
            if (std::string(c.value) == "DebugThreadCount")
                Put(key, "ThreadCount", U32(2));
            Put(key, c.value, c.bytes, c.type);
            try
            {
                qvOpenMPParams::GetThreadCount();
                failures << "no exception\n";
            }
            catch (const misc::qvParamStorageException& e)
            {
                if (e.GetKind() != misc::qvParamStorageException::READ_ERROR)
                    failures << "kind " << e.GetKind() << "\n";
                const std::string detail = std::string("Parameter type/length mismatch: ") +
                                           c.value + " [The operation succeeded.].";
                if (e.GetDetail() != detail)
                    failures << "detail " << e.GetDetail() << "\n";
            }
            uint32_t type = 0;
            uint32_t size = 0;
            std::string stored;
            // Stored cannot be used here because it reports a value of another type as absent, and
            // the type itself has to be compared too. An empty value has no bytes to fetch, so
            // null is passed for it.
            if (key.QueryValue(c.value, &type, nullptr, &size) == platform::kSettingsSuccess)
            {
                stored.resize(size);
                key.QueryValue(c.value, &type, size > 0 ? &stored[0] : nullptr, &size);
            }
            if (stored != c.bytes || type != c.type)
                failures << "the value was changed to " << Hex(stored) << "\n";
            const int32_t count = qvOpenMPParams::GetThreadCount();
            if (count != 1)
                failures << "thread count " << count << "\n";
            return failures.str();
        });
}

// ShortCount gives its length explicitly because the literal holds a zero byte. CountOfAnotherType
// has 4 bytes and a usable 3, so its type alone is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedThreadSettings,
    ::testing::Values(
        MalformedCase{"ShortCount", "ThreadCount", std::string("\x05\x00", 2),
                      platform::kSettingsTypeBinary},
        MalformedCase{"LongCount", "ThreadCount", std::string(8, '\x01'),
                      platform::kSettingsTypeBinary},
        MalformedCase{"EmptyCount", "ThreadCount", std::string(), platform::kSettingsTypeBinary},
        MalformedCase{"CountOfAnotherType", "ThreadCount", U32(3), platform::kSettingsTypeDword},
        MalformedCase{"ShortDebugCount", "DebugThreadCount", std::string("\x05", 1),
                      platform::kSettingsTypeBinary}),
    [](const ::testing::TestParamInfo<MalformedCase>& info)
    { return std::string(info.param.name); });

// The (package, core) pairs of the machine, read independently of the code under test.
int32_t CoresFromSysfs()
{
    // Threads of one core share the same pair and fall together in the set. The package belongs to
    // the pair because core ids can repeat from one package to the next. Text is enough, as the
    // pairs are only tested for being equal.
    std::set<std::pair<std::string, std::string>> cores;
    // Errors go into this code instead of being thrown; without the folder the loop does not run
    // and the count is 0, on which the test skips.
    std::error_code error;
    for (fs::directory_iterator it("/sys/devices/system/cpu", error), end; !error && it != end;
         it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // Only cpu followed by digits counts: cpu12 passes, cpufreq stops at the f, and a bare cpu
        // is caught by the length.
        if (name.rfind("cpu", 0) != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos || name.size() == 3)
            continue;
        std::ifstream package(it->path() / "topology/physical_package_id");
        std::ifstream core(it->path() / "topology/core_id");
        std::string p;
        std::string c;
        if (package >> p && core >> c)
            cores.emplace(p, c);
    }
    return static_cast<int32_t>(cores.size());
}

TEST(PhysicalCores, MatchTheKernelTopology)
{
    const int32_t expected = CoresFromSysfs();
    if (expected == 0)
        GTEST_SKIP() << "no CPU topology in /sys";
    EXPECT_EQ(expected, misc::GetPhysicalCoreCount());
    EXPECT_LE(misc::GetPhysicalCoreCount(), platform::GetLogicalProcessorCount());
}

TEST(PhysicalCores, LogicalCountIsTheProcessorsOnline)
{
    const unsigned hardware = std::thread::hardware_concurrency();
    if (hardware == 0)
        GTEST_SKIP() << "the library does not know the processor count";
    EXPECT_EQ(static_cast<int32_t>(hardware), platform::GetLogicalProcessorCount());
}

void WriteTopology(const fs::path& cpu, const std::string& package, const std::string& core)
{
    fs::create_directories(cpu / "topology");
    qvtest::WriteFileBytes((cpu / "topology/physical_package_id").string(), package + "\n");
    qvtest::WriteFileBytes((cpu / "topology/core_id").string(), core + "\n");
}

TEST(PhysicalCores, TopologyCountsDistinctCores)
{
    // Cores are told apart by package and core id: in the first case cpu4 to cpu7 repeat the pairs
    // of cpu0 to cpu3, so 8 folders give 4. The folders cpufreq and cpu3x carry core ids of their
    // own, 7 and 8, so counting either by mistake would raise the expected 2.
    const struct
    {
        const char* what;
        // Folder name, package and core; an empty package leaves out the topology.
        std::vector<std::vector<std::string>> cpus;
        int32_t expected;
    } cases[] = {
        {"4 cores with 2 threads each",
         {{"cpu0", "0", "0"},
          {"cpu1", "0", "1"},
          {"cpu2", "0", "2"},
          {"cpu3", "0", "3"},
          {"cpu4", "0", "0"},
          {"cpu5", "0", "1"},
          {"cpu6", "0", "2"},
          {"cpu7", "0", "3"}},
         4},
        {"two packages with the same core ids",
         {{"cpu0", "0", "0"}, {"cpu1", "0", "1"}, {"cpu2", "1", "0"}, {"cpu3", "1", "1"}},
         4},
        {"offline processors and other folders",
         {{"cpu0", "0", "0"},
          {"cpu1", "0", "1"},
          {"cpu2", "", ""},
          {"cpufreq", "0", "7"},
          {"cpu3x", "0", "8"}},
         2},
        {"unreadable numbers", {{"cpu0", "zero", "0"}, {"cpu1", "0", ""}}, 0},
        {"no processors", {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qvtest::TempFolder folder;
        for (const auto& cpu : c.cpus)
        {
            if (cpu[1].empty())
                fs::create_directories(fs::path(folder.Path()) / cpu[0]);
            else
                WriteTopology(fs::path(folder.Path()) / cpu[0], cpu[1], cpu[2]);
        }
        EXPECT_EQ(c.expected, platform::CountCoresFromTopology(folder.Path()));
    }
    EXPECT_EQ(0, platform::CountCoresFromTopology("/nonexistent/cpu"));
}

TEST(PhysicalCores, CpuidLeaves)
{
    typedef std::map<std::pair<uint32_t, uint32_t>, platform::CpuidRegisters> Leaves;
    const auto regs = [](uint32_t eax, uint32_t ebx, uint32_t ecx)
    {
        platform::CpuidRegisters r;
        r.eax = eax;
        r.ebx = ebx;
        r.ecx = ecx;
        return r;
    };
    // Leaf 11 levels: ECX bits 8 to 15 give the type, 1 threads and 2 cores.
    const uint32_t smt = 1 << 8;
    const uint32_t core = 2 << 8;
    // Leaf 0 gives the highest leaf in EAX. On leaf 11 the low 16 bits of EBX count logical
    // processors, and the last core level is divided by the thread level: 16 / 2 = 8, or 12 / 2 =
    // 6 when a later core level says 12. On leaf 4, EAX bits 26 to 31 hold the core count less
    // one, so 5 gives 6, while a cache type of zero in the low bits gives 1.
    const struct
    {
        const char* what;
        Leaves leaves;
        int32_t expected;
    } cases[] = {
        {"no leaf beyond 0", {{{0, 0}, regs(0, 0, 0)}}, 0},
        {"topology leaf with 2 threads per core",
         {{{0, 0}, regs(11, 0, 0)}, {{11, 0}, regs(0, 2, smt)}, {{11, 1}, regs(0, 16, core | 1)}},
         8},
        {"topology leaf without a thread level",
         {{{0, 0}, regs(13, 0, 0)}, {{11, 0}, regs(0, 6, core)}},
         6},
        {"the last core level counts",
         {{{0, 0}, regs(11, 0, 0)},
          {{11, 0}, regs(0, 2, smt)},
          {{11, 1}, regs(0, 8, core | 1)},
          {{11, 2}, regs(0, 12, core | 2)}},
         6},
        {"count bits above 16 are ignored",
         {{{0, 0}, regs(11, 0, 0)},
          {{11, 0}, regs(0, 0xFF000002, smt)},
          {{11, 1}, regs(0, 0x00F00010, core | 1)}},
         8},
        {"empty topology leaf falls back to the cache leaf",
         {{{0, 0}, regs(11, 0, 0)}, {{4, 0}, regs((3u << 26) | 1, 0, 0)}},
         4},
        {"cache leaf", {{{0, 0}, regs(4, 0, 0)}, {{4, 0}, regs((5u << 26) | 2, 0, 0)}}, 6},
        {"cache leaf without caches", {{{0, 0}, regs(4, 0, 0)}, {{4, 0}, regs(5u << 26, 0, 0)}}, 1},
        {"below the cache leaf", {{{0, 0}, regs(2, 0, 0)}, {{4, 0}, regs(5u << 26 | 1, 0, 0)}}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Leaves& leaves = c.leaves;
        const auto cpuid = [&leaves](uint32_t leaf, uint32_t subLeaf)
        {
            // A leaf missing from the table answers with default registers; the empty topology
            // leaf is made that way, by leaving leaf 11 out although leaf 0 announces it.
            const auto it = leaves.find({leaf, subLeaf});
            return it == leaves.end() ? platform::CpuidRegisters() : it->second;
        };
        EXPECT_EQ(c.expected, platform::CountCoresFromCpuid(cpuid));
    }
}

} // namespace

} // namespace test_openmp_params
