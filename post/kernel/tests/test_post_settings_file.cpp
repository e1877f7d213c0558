/*
 * Checks the machine settings file by writing it with qvMPSOutput and reading it back with
 * qvMPSInput, on disk and in memory. The helpers build a definition, wrap it with axis names and a
 * factory value in a builder, and return the written bytes, which the tests compare, patch or cut
 * short. Other tests assemble an older file version by hand. The failure tests separate a file
 * that is absent, which leaves a reader that is not good, from bad content or a failed write,
 * which throws.
 */
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvMPSFile.h"
#include "post/kernel/tests/machine_definition_checks.h"
#include "post/library/qvMachDefUtils.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_post_settings_file
{

namespace
{

typedef std::vector<std::string> Names;
typedef post::qvMachDef::Point Point;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;

const post::qvMachDef::MatrixPointer kNoMatrix;

post::qvMachDefBuilder Builder(const Definition& definition, const Names& names,
                               post::qvMachDefBuilder::MachDefFactory factory)
{
    post::qvMachDefBuilder builder;
    builder.SetMachDef(definition);
    builder.SetAxisNames(names);
    builder.SetFactory(factory);
    return builder;
}

// An inch machine with one matrix absent and the other set. The set one is the identity with -150
// in row 2, column 3, a pure shift along Z, so a round trip has to keep both a null and a real
// matrix.
Definition FiveAxis()
{
    post::qvMachDef::MatrixPointer holder(new post::qvMachDef::Matrix());
    holder->SetIdentity();
    (*holder)(2, 3) = -150.0;
    return Definition(new post::qv5axMachDef(
        2, measures::qvUnitsFactory::INCH, Point(0, 0, 1), Point(0, 0, 1), Point(0, 1, 0),
        Point(1, 2, 3), Point(4, 5, 6), -360, -110, 360, 110, Point(0, 0, -20), Point(30, 20, 0),
        Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), kNoMatrix, holder, true));
}

using machine_definition_checks::ExpectCode;
using machine_definition_checks::SameDefinition;

std::string Written(const post::qvMachDefBuilder& builder, const post::qvMachDynamics& dynamics)
{
    qvtest::MemoryOutput output;
    qvMPSOutput(output, builder, dynamics);
    return output.Bytes();
}

} // namespace

// Surplus names are cut to the axis count and short lists are not padded: four names on a 3-axis
// machine come back as three, while two names stay two. The 6-axis machine keeps all eight names,
// so the cut does not apply there.
TEST(PostSettingsFile, NamesAreTrimmedToTheMachineKind)
{
    const struct
    {
        const char* name;
        Definition definition;
        Names written;
        Names read;
    } cases[] = {
        {"3 axes", Definition(new post::qv3axMachDef()), {"X", "Y", "Z", "A"}, {"X", "Y", "Z"}},
        {"3 axes, two names", Definition(new post::qv3axMachDef()), {"X", "Y"}, {"X", "Y"}},
        {"4 axes",
         Definition(new post::qv4axMachDef()),
         {"X", "Y", "Z", "A", "B"},
         {"X", "Y", "Z", "A"}},
        {"5 axes", FiveAxis(), {"X", "Y", "Z", "A", "B", "C"}, {"X", "Y", "Z", "A", "B"}},
        {"6 axes",
         Definition(new post::qv6axMachDef()),
         {"X", "Y", "Z", "A", "B", "C", "D", "E"},
         {"X", "Y", "Z", "A", "B", "C", "D", "E"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::TempFolder folder;
        const std::string path = folder.File("Machine.MPS");
        const post::qvMachDynamics dynamics(measures::qvUnitsFactory::INCH, 100.0, 400.0, 2.5);
        const post::qvMachDefBuilder builder =
            Builder(c.definition, c.written, post::qvMachDefBuilder::SEMI_AUTOMATIC);
        qvMPSOutput(path, builder, dynamics);

        const qvMPSInput input(path);
        ASSERT_TRUE(input.good());
        EXPECT_EQ(input.rdstate(), 0);
        EXPECT_EQ(input.GetMachDefBld().GetAxisNames(), c.read);
        EXPECT_EQ(input.GetMachDefBld().GetFactory(), post::qvMachDefBuilder::SEMI_AUTOMATIC);
        ASSERT_FALSE(input.GetMachDefBld().GetMachDef().IsNull());
        // The reader builds its own definition object, so the comparison is by content and not by
        // pointer.
        EXPECT_TRUE(SameDefinition(*input.GetMachDefBld().GetMachDef(), *c.definition));
        EXPECT_EQ(input.GetMachDynamics().GetUnits(), measures::qvUnitsFactory::INCH);
        EXPECT_EQ(input.GetMachDynamics().GetFeedRate(), 100.0);
        EXPECT_EQ(input.GetMachDynamics().GetRapidRate(), 400.0);
        EXPECT_EQ(input.GetMachDynamics().GetToolChangeTime(), 2.5);
        EXPECT_TRUE(input.GetLostData().empty());
    }
}

TEST(PostSettingsFile, TheHeadIsMarkerVersionAndTwoFlags)
{
    const std::string bytes =
        Written(Builder(FiveAxis(), {"X", "Y", "Z", "A", "B"}, post::qvMachDefBuilder::MANUAL),
                post::qvMachDynamics());
    ASSERT_GE(bytes.size(), 10u);
    // Four marker bytes, four version bytes and two flags make ten. The version is little-endian:
    // 7C 01 00 00 is 0x17C, or 380. The explicit length is needed because the literal contains
    // zero bytes, at which a plain string constructor would stop.
    EXPECT_EQ(bytes.substr(0, 10), std::string("MPS \x7C\x01\x00\x00\x00\x00", 10));
    // The factory value closes the builder, the dynamics follow: units and three doubles.
    const std::string tail = bytes.substr(bytes.size() - 32);
    // The last 32 bytes are 4 for the factory, 4 for the units and 3 * 8 for the doubles. The
    // first eight of them therefore show the factory value 2 followed by the units value 1.
    EXPECT_EQ(tail.substr(0, 8), std::string("\x02\x00\x00\x00\x01\x00\x00\x00", 8));

    // Read back from a stream.
    qvtest::MemoryInput in(bytes);
    const qvMPSInput input(in);
    EXPECT_TRUE(input.good());
    EXPECT_EQ(input.GetMachDefBld().GetFactory(), post::qvMachDefBuilder::MANUAL);
    EXPECT_EQ(in.Left(), 0u);
}

// Builds the old layout field by field, so it stays covered although the writer produces version
// 380. What that version does not store must come back as defaults: a manual factory and metric
// dynamics of 5000, 10000 and 5.
TEST(PostSettingsFile, AVersion143FileHasNoFactoryAndNoDynamics)
{
    qvtest::MemoryOutput output;
    misc::qvBOBasicTypes basic(output, false);
    // Stored in little-endian order this number is the bytes 4D 50 53 20, the text "MPS " that
    // opens the current files too.
    basic << uint32_t(0x2053504D);
    basic << uint32_t(143);
    basic << false;
    basic << false;
    // A 3-axis definition of that version: units, kind, spindle, limits.
    basic << int32_t(1);
    basic << int32_t(0);
    // Three triples in a row: spindle (0, 0, 1), minimum (-1, -2, -3) and maximum (4, 5, 6). The
    // checks below pick minimum z = -3 and maximum x = 4, which would be wrong if the triples were
    // swapped or shifted.
    for (double value : {0.0, 0.0, 1.0, -1.0, -2.0, -3.0, 4.0, 5.0, 6.0})
        basic << value;
    // The name count precedes the names. Four are stored for a 3-axis machine and three are
    // expected back, so the reader trims as well.
    basic << uint32_t(4);
    for (const char* name : {"X", "Y", "Z", "Q"})
        basic << std::string(name);

    qvtest::MemoryInput in(output.Bytes());
    const qvMPSInput input(in);
    // Nothing may be left over, which shows that the reader does not look for a factory or
    // dynamics after the names of this version.
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(input.GetMachDefBld().GetFactory(), post::qvMachDefBuilder::MANUAL);
    EXPECT_EQ(input.GetMachDefBld().GetAxisNames(), (Names{"X", "Y", "Z"}));
    const post::qvMachDef& definition = *input.GetMachDefBld().GetMachDef();
    EXPECT_EQ(definition.GetNumberOfAxes(), post::qvMachDef::AXES_3);
    EXPECT_EQ(definition.GetMinimum().z, -3.0);
    EXPECT_EQ(definition.GetMaximum().x, 4.0);
    EXPECT_EQ(input.GetMachDynamics().GetUnits(), measures::qvUnitsFactory::METRIC);
    EXPECT_EQ(input.GetMachDynamics().GetFeedRate(), 5000.0);
    EXPECT_EQ(input.GetMachDynamics().GetRapidRate(), 10000.0);
    EXPECT_EQ(input.GetMachDynamics().GetToolChangeTime(), 5.0);
}

// The constructor does not throw for an absent path; callers have to ask good(). The definition is
// then null and must not be dereferenced, while the dynamics hold their defaults.
TEST(PostSettingsFile, AMissingFileIsNotGoodAndNoError)
{
    qvtest::TempFolder folder;
    const qvMPSInput input(folder.File("none.mps"));
    EXPECT_FALSE(input.good());
    EXPECT_NE(input.rdstate(), 0);
    EXPECT_TRUE(input.GetMachDefBld().GetMachDef().IsNull());
    EXPECT_TRUE(input.GetMachDefBld().GetAxisNames().empty());
    EXPECT_EQ(input.GetMachDynamics().GetFeedRate(), 5000.0);
    EXPECT_EQ(input.GetMachDynamics().GetRapidRate(), 10000.0);
    EXPECT_EQ(input.GetMachDynamics().GetToolChangeTime(), 5.0);

    // Such a reader copies like any other.
    qvMPSInput copy(input);
    EXPECT_FALSE(copy.good());
    EXPECT_TRUE(copy.GetMachDefBld().GetMachDef().IsNull());
    qvtest::MemoryInput in(Written(Builder(FiveAxis(), {"X"}, post::qvMachDefBuilder::MANUAL),
                                   post::qvMachDynamics()));
    qvMPSInput read(in);
    // Assigning the failed reader over a successful one must drop the definition that was read,
    // not keep it beside a state that is not good.
    read = input;
    EXPECT_FALSE(read.good());
    EXPECT_TRUE(read.GetMachDefBld().GetMachDef().IsNull());
    copy = read;
    EXPECT_FALSE(copy.good());
}

TEST(PostSettingsFile, RefusedFiles)
{
    const std::string good =
        Written(Builder(FiveAxis(), {"X", "Y", "Z", "A", "B"}, post::qvMachDefBuilder::MANUAL),
                post::qvMachDynamics());
    // Overwrites as many bytes as it is given, so the length and the later fields stay where they
    // are. Offset 0 is the marker and offset 4 the version.
    const auto patched = [&](size_t at, const std::string& bytes)
    {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The versions are little-endian: 7D 01 is 381, one above the 380 that is written, and E7 03
    // is 999. Both are refused with the same code, so a newer file is not read on trust.
    const struct
    {
        const char* name;
        std::string bytes;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"marker", patched(0, "LTX "), 2019,
         "QVGL binary marker not found. Cannot process this file"},
        {"version 381", patched(4, std::string("\x7D\x01\x00\x00", 4)), 2027,
         "QVGL binary log file version doesn't match logger version. Cannot process this file"},
        {"version 999", patched(4, std::string("\xE7\x03\x00\x00", 4)), 2027,
         "QVGL binary log file version doesn't match logger version. Cannot process this file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryInput in(c.bytes);
        ExpectCode([&] { qvMPSInput input(in); }, c.code, c.text);
    }
    // A truncated record is the stream's error, not a quiet success.
    qvtest::MemoryInput truncated(good.substr(0, good.size() - 4));
    // The file ends with the three doubles of the dynamics, so cutting four bytes leaves half of
    // the last one.
    EXPECT_THROW(qvMPSInput input(truncated), misc::qvException);
}

// The empty output shows that the missing definition is noticed before the first byte goes out, so
// not even a marker is written.
TEST(PostSettingsFile, ABuilderWithoutDefinitionIsNotWritten)
{
    qvtest::MemoryOutput output;
    ExpectCode([&] { qvMPSOutput(output, post::qvMachDefBuilder(), post::qvMachDynamics()); }, 0,
               "Accessing QV_NULL pointer");
    EXPECT_TRUE(output.Bytes().empty());
}

// The parent folder does not exist and the writer does not create it. Reading the same path
// afterwards confirms that no file came into being.
TEST(PostSettingsFile, AFileThatCannotBeWrittenIsAnError)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("missing/machine.mps");
    EXPECT_THROW(
        qvMPSOutput(path,
                    Builder(FiveAxis(), {"X", "Y", "Z", "A", "B"}, post::qvMachDefBuilder::MANUAL),
                    post::qvMachDynamics()),
        misc::qvException);
    EXPECT_FALSE(qvMPSInput(path).good());
}

// The second write fails for want of a definition after a valid file already exists. The old bytes
// must survive unchanged, and the folder must hold that single entry, so a temporary file left
// behind would fail the test too.
TEST(PostSettingsFile, AFailedWriteLeavesThePreviousFile)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("machine.mps");
    const post::qvMachDefBuilder builder =
        Builder(FiveAxis(), {"X", "Y", "Z", "A", "B"}, post::qvMachDefBuilder::SEMI_AUTOMATIC);
    qvMPSOutput(path, builder, post::qvMachDynamics());
    const std::string written = qvtest::ReadFileBytes(path);
    ExpectCode([&] { qvMPSOutput(path, post::qvMachDefBuilder(), post::qvMachDynamics()); }, 0,
               "Accessing QV_NULL pointer");
    EXPECT_EQ(qvtest::ReadFileBytes(path), written);
    EXPECT_TRUE(qvMPSInput(path).good());
    // Nothing else is left beside it.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        EXPECT_EQ(entry.path().filename().string(), "machine.mps");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

} // namespace test_post_settings_file
