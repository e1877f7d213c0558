/*
 * Exercises the export of post-processor machine definitions to machine simulation XML through
 * qvMachDef2XML::Write. The Make helpers build definitions with three to six axes, Export writes
 * one into the fixture's folder and returns the path of the file, and Finds puts XPath questions
 * to that file by running xmllint. ErrorOf turns a thrown exception into text for the refusal
 * cases. Two tests also load the result with qvMachDefXMLReader and veskan::qvV2XMLReader.
 * Expected values depend on constants inside the Make helpers, so a change there has to be carried
 * into the XPath strings and numeric checks.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvMachDef2XML.h"
#include "post/kernel/qvMachDefXMLReader.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_machine_simulation_export
{

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef misc::qvAutoPointer<post::qvMachDef> MachDefPointer;
typedef post::qvMachDef::MatrixPointer MatrixPointer;

// The order assigns the names: three linear axes first, then the first, second and third rotation.
// A five-axis machine therefore uses C and B and leaves A unused; surplus names are accepted, too
// few are refused with 5084.
const std::vector<std::string> kNames = {"X", "Y", "Z", "C", "B", "A"};
// The limits differ per axis, so a mix-up shows: -100 can only come from X and -300 only from Z.
const Point kMinimum(-100, -200, -300);
const Point kMaximum(100, 200, 300);

MachDefPointer Make3(const Point& spindle, const MatrixPointer& holder = MatrixPointer())
{
    // Of the two matrix pointers the first, always null here, is the workpiece transform and the
    // second is the holder transform.
    return MachDefPointer(new post::qv3axMachDef(measures::qvUnitsFactory::METRIC, spindle,
                                                 kMinimum, kMaximum, Point(1, 0, 0), Point(0, 1, 0),
                                                 Point(0, 0, 1), MatrixPointer(), holder, false));
}

MachDefPointer Make4(int32_t configuration)
{
    return MachDefPointer(new post::qv4axMachDef(
        configuration, measures::qvUnitsFactory::INCH, Point(0, 0, 1), Point(1, 0, 0),
        Point(1, 2, 3), -90, 90, kMinimum, kMaximum, Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1),
        MatrixPointer(), MatrixPointer(), false));
}

// The first rotation turns about z through (1, 2, 3) within -360 to 360, the second about y
// through (4, 5, 6) within -110 to 110. The reader test relies on these values for C and B.
MachDefPointer Make5(int32_t configuration)
{
    return MachDefPointer(new post::qv5axMachDef(
        configuration, measures::qvUnitsFactory::METRIC, Point(0, 0, 1), Point(0, 0, 1),
        Point(0, 1, 0), Point(1, 2, 3), Point(4, 5, 6), -360, -110, 360, 110, kMinimum, kMaximum,
        Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), MatrixPointer(), MatrixPointer(), false));
}

// The first three arguments place each rotation: 0 puts it on the head, 1 on the table. The third
// rotation has no range, only the fixed angle, which is exported as both its minimum and its
// maximum.
MachDefPointer Make6(int32_t first, int32_t second, int32_t third, double angle)
{
    return MachDefPointer(new post::qv6axMachDef(
        first, second, third, measures::qvUnitsFactory::METRIC, Point(0, 0, 1), Point(0, 0, 1),
        Point(0, 1, 0), Point(1, 0, 0), Point(1, 1, 1), Point(2, 2, 2), Point(3, 3, 3), -360, -120,
        360, 120, angle, kMinimum, kMaximum, Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1),
        MatrixPointer(), MatrixPointer(), false));
}

// The machine name serves as both folder and file name, so "Mill" gives <folder>/Mill/Mill.xml.
// Exports within one test need different names to keep their files apart.
std::string Export(const qvtest::TempFolder& folder, const std::string& name,
                   const MachDefPointer& definition, const std::string& tool = "tool",
                   const std::string& workpiece = "workpiece",
                   const std::vector<std::string>& names = kNames)
{
    qvMachDef2XML::Write(folder.Path(), name, definition, names, post::qvMachDynamics(), tool,
                         workpiece);
    return folder.Path() + "/" + name + "/" + name + ".xml";
}

// With --xpath, xmllint exits with 0 when the expression selects at least one node and with an
// error when the node set is empty. A bare boolean such as count(...)=3 would exit with 0 even
// when false, so conditions must stand as predicates on a node.
bool Finds(const std::string& path, const std::string& xpath)
{
    return qvtest::RunProgram({"xmllint", "--xpath", xpath, path}) == 0;
}

// Gives a post exception as its numeric code, another qvException as its message, and "none" if
// nothing was thrown, so one string comparison covers all outcomes. Other exception types pass
// through and fail the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
        return "none";
    }
    catch (const post::qvPostException& e)
    {
        // Handlers are tried in order, so this one must stay first for the code to be reported
        // even when the exception also matches misc::qvException.
        return std::to_string(e.GetErrorCode());
    }
    catch (const misc::qvException& e)
    {
        return e.GetErrorMessage();
    }
}

class MachineSimulationExport : public ::testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without xmllint
    // reports skipped tests instead of failed XPath checks.
    void SetUp() override
    {
        if (qvtest::RunProgram({"xmllint", "--version"}) != 0)
            GTEST_SKIP() << "xmllint is not installed";
    }

    // GoogleTest builds a new fixture object for each test, so files from one test are not seen by
    // another. The folder count in BadArgumentsAreRefused depends on that.
    qvtest::TempFolder folder;
};

// The linear axes nest in this order on each machine tested here; head rotations continue the
// chain below Z.
const std::string kXYZ = "/machine_definition/axis[@id='X']/axis[@id='Y']/axis[@id='Z']";

} // namespace

// On the head the first rotation is outermost, as in C/B, while on the table the order is
// reversed, as in B/C, so the first rotation sits next to the workpiece. Configuration 0 of a
// five-axis machine gives the same chains as 3.
TEST_F(MachineSimulationExport, EachKindBuildsItsHeadAndTableChains)
{
    const struct
    {
        const char* label;
        MachDefPointer definition;
        std::string head;  // below Z, down to the holder transform
        std::string table; // below the root, down to the workpiece transform
    } cases[] = {
        {"3 axes", Make3(Point(0, 0, 1)), "", ""},
        {"4 axes, head", Make4(post::qv4axMachDef::ROTARY_HEAD), "/axis[@id='C']", ""},
        {"4 axes, table", Make4(post::qv4axMachDef::ROTARY_TABLE), "", "/axis[@id='C']"},
        {"5 axes, head head", Make5(1), "/axis[@id='C']/axis[@id='B']", ""},
        {"5 axes, head table", Make5(2), "/axis[@id='B']", "/axis[@id='C']"},
        {"5 axes, table table", Make5(3), "", "/axis[@id='B']/axis[@id='C']"},
        {"5 axes, configuration 0", Make5(0), "", "/axis[@id='B']/axis[@id='C']"},
        {"6 axes, first and third on the head", Make6(0, 1, 0, 0), "/axis[@id='C']/axis[@id='A']",
         "/axis[@id='B']"},
        {"6 axes, all on the table", Make6(1, 1, 1, 0), "",
         "/axis[@id='A']/axis[@id='B']/axis[@id='C']"},
        {"6 axes, a side of neither kind", Make6(0, 2, 1, 0), "/axis[@id='C']", "/axis[@id='A']"},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The running index gives each case its own folder, m0, m1 and so on.
        const std::string path = Export(folder, "m" + std::to_string(index++), c.definition);
        // machine_data, X, then the table chain: nothing else at the top.
        EXPECT_TRUE(Finds(path, "/machine_definition[count(*)=3][*[1][self::machine_data]]"
                                "[*[2][self::axis and @id='X']]"));
        // The predicate after the head chain applies to its last axis, or to Z if the chain is
        // empty: its single child must be the holder transform, which in turn holds only the tool
        // geometry.
        EXPECT_TRUE(Finds(path, kXYZ + c.head +
                                    "[count(*)=1]/transform[@id='holder_transform'][count(*)=1]"
                                    "/geometry[@name='tool' and @objtype='tool']"));
        EXPECT_TRUE(
            Finds(path, "/machine_definition" + c.table +
                            "/transform[@id='workpiece_transform'][count(*)=2]"
                            "[geometry[1][@name='workpiece']][geometry[2][@name='stock']]"));
        // Every rotation is written once.
        const int rotations = post::qvMachDefUtils::GetMachDefAxisCount(c.definition) - 3;
        // A rotation whose side is neither 0 nor 1 lands in no chain. Make6(0, 2, 1, 0) has 6 - 3
        // = 3 rotations, but B is left out and 2 are written. Wrapping the text in std::string
        // compares contents, not pointers.
        const int written =
            c.label == std::string("6 axes, a side of neither kind") ? 2 : rotations;
        EXPECT_TRUE(Finds(path, "/machine_definition[count(//axis[@type='rotation'])=" +
                                    std::to_string(written) + "]"));
        // Only the spindle along z and a third angle of 0: no post definition.
        EXPECT_FALSE(Finds(path, "//post_definition"));
    }
}

TEST_F(MachineSimulationExport, ElementsCarryTheirAttributesInOrder)
{
    // C and A go on the head and B on the table, so both chains carry a rotation whose attributes
    // can be checked.
    const std::string path = Export(folder, "Mill", Make6(0, 1, 0, 0));
    // rfind with position 0 can match only at the start, which makes this a prefix test: nothing,
    // not even white space, may precede the declaration.
    EXPECT_EQ(
        qvtest::ReadFileBytes(path).rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>", 0),
        0u);
    // The name attribute is in lower case, mill.xml, though the machine was exported as Mill.
    // XPath itself promises no attribute order; the @*[n] checks work because libxml2 returns
    // attributes as they stand in the file.
    EXPECT_TRUE(Finds(path, "/machine_definition/machine_data[count(@*)=3 and "
                            "name(@*[1])='name' and name(@*[2])='version' and "
                            "name(@*[3])='units'][@name='mill.xml' and @version='1.7' and "
                            "@units='metric']"));
    // Quoted values are compared as text, so the eight decimals are part of the expectation: '100'
    // would not match '100.00000000'.
    EXPECT_TRUE(Finds(path, "/machine_definition/axis[@id='X'][count(@*)=8 and "
                            "name(@*[1])='id' and name(@*[2])='type' and name(@*[3])='x' and "
                            "name(@*[6])='minvalue' and name(@*[7])='maxvalue' and "
                            "name(@*[8])='valuetype'][@type='translation' and "
                            "@x='1.00000000' and @minvalue='-100.00000000' and "
                            "@maxvalue='100.00000000' and @valuetype='cont']"));
    EXPECT_TRUE(Finds(path, kXYZ + "[@minvalue='-300.00000000']"));
    // The third rotation is its fixed angle.
    EXPECT_TRUE(Finds(path, kXYZ + "/axis[@id='C']/axis[@id='A'][count(@*)=11 and "
                                   "name(@*[9])='rzx' and name(@*[10])='rzy' and "
                                   "name(@*[11])='rzz'][@type='rotation' and "
                                   "@minvalue='0.00000000' and @maxvalue='0.00000000' and "
                                   "@x='1.00000000' and @rzx='3.00000000']"));
    // B is the second rotation, hence the minimum -120 and the base point (2, 2, 2) from Make6.
    EXPECT_TRUE(Finds(path, "/machine_definition/axis[@id='B'][@minvalue='-120.00000000' and "
                            "@rzy='2.00000000']"));
    const std::vector<std::string> tool = {
        "name",     "geo",      "alpha",  "reflectivity", "reflectivityBitmapFileName",
        "objtype",  "cuttr",    "cuttg",  "cuttb",        "noncuttr",
        "noncuttg", "noncuttb", "arborr", "arborg",       "arborb",
        "holderr",  "holderg",  "holderb"};
    // Builds one condition per attribute, joined by "and": name(@*[1])='name' and
    // name(@*[2])='geo', up to the eighteenth. XPath positions start at 1, hence i + 1. The
    // literal count(@*)=18 below has to follow the length of the list.
    std::string order;
    for (size_t i = 0; i < tool.size(); ++i)
        order +=
            (i ? " and name(@*[" : "name(@*[") + std::to_string(i + 1) + "])='" + tool[i] + "'";
    EXPECT_TRUE(Finds(path, "//transform[@id='holder_transform']/geometry[count(@*)=18 and " +
                                order +
                                "][@geo='tool.stl' and @cuttg='0.50196081' and "
                                "@noncuttb='0.75294119' and @arborr='0.39215687' and "
                                "@holderb='1.00000000' and @reflectivity='0.1']"));
    EXPECT_TRUE(Finds(path, "//transform[@id='workpiece_transform']/geometry[1][count(@*)=9 and "
                            "name(@*[1])='name' and name(@*[2])='geo' and name(@*[3])='clrr' and "
                            "name(@*[9])='objtype'][@geo='werkstueck.stl' and "
                            "@clrb='0.75294107' and @reflectivity='0.0']"));
    EXPECT_TRUE(Finds(path, "//transform[@id='workpiece_transform']/geometry[2][count(@*)=9]"
                            "[@name='stock' and @geo='stock.stl' and @clrr='0.25000000' and "
                            "@clrg='1.00000000' and @clrb='0.50000000' and "
                            "@reflectivityBitmapFileName='' and @objtype='stock']"));
}

TEST_F(MachineSimulationExport, TransformsAreSixteenNumbersRowByRow)
{
    // The two values off the diagonal tell row order from column order. Row by row, (0, 1) is the
    // 2nd number and (2, 3) the 2 * 4 + 3 + 1 = 12th; column by column they would be the 5th and
    // 15th.
    MatrixPointer holder(new post::qvMachDef::Matrix());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            (*holder)(r, c) = r == c ? 1.0 : 0.0;
    (*holder)(2, 3) = -150.0;
    (*holder)(0, 1) = 0.5;
    const std::string path = Export(folder, "m", Make3(Point(0, 0, 1), holder));
    EXPECT_TRUE(Finds(
        path, "//transform[@id='holder_transform'][@initialvalue='"
              "1.00000000,0.50000000,0.00000000,0.00000000,0.00000000,1.00000000,0.00000000,"
              "0.00000000,0.00000000,0.00000000,1.00000000,-150.00000000,0.00000000,0.00000000,"
              "0.00000000,1.00000000']"));
    // Without a workpiece transform, the identity.
    EXPECT_TRUE(
        Finds(path, "//transform[@id='workpiece_transform'][@initialvalue='"
                    "1.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,0.00000000,"
                    "0.00000000,0.00000000,0.00000000,1.00000000,0.00000000,0.00000000,0.00000000,"
                    "0.00000000,1.00000000']"));
}

// The expected ids fit a rule that drops leading characters found in the default name, not the
// default name as a whole word. "tool2" leaves "2", and "part" loses its p, a letter of
// "workpiece", leaving "art". "loot" and "piece" consist entirely of such letters and are kept
// whole.
TEST_F(MachineSimulationExport, TransformNamesTakeWhatSetsTheObjectNamesApart)
{
    const struct
    {
        const char* tool;
        const char* workpiece;
        const char* holderID;
        const char* workpieceID;
    } cases[] = {
        {"tool", "workpiece", "holder_transform", "workpiece_transform"},
        {"tool2", "workpiece1", "holder_transform2", "workpiece_transform1"},
        {"drill", "part", "holder_transformdrill", "workpiece_transformart"},
        {"loot", "piece", "holder_transformloot", "workpiece_transformpiece"},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tool);
        const std::string path = Export(folder, "n" + std::to_string(index++),
                                        Make3(Point(0, 0, 1)), c.tool, c.workpiece);
        EXPECT_TRUE(Finds(path, std::string("//transform[@id='") + c.holderID +
                                    "']/geometry[@name='" + c.tool + "']"));
        EXPECT_TRUE(Finds(path, std::string("//transform[@id='") + c.workpieceID +
                                    "']/geometry[@name='" + c.workpiece + "']"));
    }
}

TEST_F(MachineSimulationExport, APostDefinitionIsAddedOnlyWhenTheChainDoesNotTellTheMachine)
{
    // A spindle along x instead of z is enough to bring in the post definition.
    const std::string side = Export(folder, "side", Make3(Point(1, 0, 0)));
    // preceding-sibling counts backwards, so *[1] is the nearest sibling before: the post
    // definition must come last and directly after the workpiece transform.
    EXPECT_TRUE(Finds(side,
                      "/machine_definition/*[last()][self::post_definition]"
                      "[preceding-sibling::*[1][self::transform and @id='workpiece_transform']]"
                      "/post_settings[@id='']/post_data[@detection_mode='manual_mode']"));
    // Reading the file back shows that the spindle direction, which the axis chain does not
    // express, survives the export.
    const qvGenericMachDef read = qvMachDefXMLReader::Read(side, "", true);
    EXPECT_EQ(read.GetSpindle().x, 1.0);
    EXPECT_EQ(read.GetAxis().size(), 3u);

    // This machine and the one named zero differ only in the third angle, so the fixed 90 degrees
    // alone accounts for the post definition.
    const std::string fixed = Export(folder, "fixed", Make6(0, 1, 0, 90));
    EXPECT_TRUE(Finds(fixed, "//post_definition/post_settings/axis[@id='A' and "
                             "@order='third' and @minvalue='90.00000000' and "
                             "@maxvalue='90.00000000']"));
    const std::string zero = Export(folder, "zero", Make6(0, 1, 0, 0));
    EXPECT_FALSE(Finds(zero, "//post_definition"));
}

TEST_F(MachineSimulationExport, BadArgumentsAreRefused)
{
    // Each row spoils one argument and keeps the others valid, so the expected error can come from
    // that argument only. The names also serve as folder names and must stay distinct for the
    // count after the loop.
    const struct
    {
        const char* label;
        std::string name;
        MachDefPointer definition;
        std::vector<std::string> names;
        std::string error;
    } cases[] = {
        {"empty name", "", Make3(Point(0, 0, 1)), kNames, "Invalid machine name: "},
        {"slash", "a/b", Make3(Point(0, 0, 1)), kNames, "Invalid machine name: a/b"},
        {"backslash", "a\\b", Make3(Point(0, 0, 1)), kNames, "Invalid machine name: a\\b"},
        {"parent", "..", Make3(Point(0, 0, 1)), kNames, "Invalid machine name: .."},
        {"null definition", "null", MachDefPointer(), kNames, "Accessing QV_NULL pointer"},
        {"two names", "two", Make3(Point(0, 0, 1)), {"X", "Y"}, "5084"},
        {"four names for five axes", "four", Make5(1), {"X", "Y", "Z", "C"}, "5084"},
        {"configuration 7", "seven", Make5(7), kNames, "5083"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ErrorOf(
                      [&]
                      {
                          qvMachDef2XML::Write(folder.Path(), c.name, c.definition, c.names,
                                               post::qvMachDynamics(), "tool", "workpiece");
                      }),
                  c.error);
        // No file is written; a refused name makes no folder either.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/" + c.name + "/" + c.name + ".xml"));
    }
    // Four of the eight cases have a refused name and leave nothing behind. The other four, null,
    // two, four and seven, fail only after their folder exists, so a new row with a valid name
    // raises this number. The count must come before the file "blocked" is written, which would
    // add a fifth entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              4);

    // A file where the machine's folder should be: the save fails and says so.
    qvtest::WriteFileBytes(folder.File("blocked"), "file");
    EXPECT_EQ(ErrorOf(
                  [&]
                  {
                      qvMachDef2XML::Write(folder.Path(), "blocked", Make3(Point(0, 0, 1)), kNames,
                                           post::qvMachDynamics(), "tool", "workpiece");
                  }),
              "Xml file could not be saved: " + folder.Path() + "/blocked/blocked.xml");
    // The failed save must leave the file in the way untouched.
    EXPECT_EQ(qvtest::ReadFileBytes(folder.File("blocked")), "file");
}

// Configuration 2 puts B on the head and C on the table, so the reader has to follow a rotation on
// both sides.
TEST_F(MachineSimulationExport, TheMachineSimulationReaderReadsTheExport)
{
    const std::string path = Export(folder, "ht", Make5(2));
    // The reader is given the address of this stream, so the stream is declared first and is
    // destroyed after it.
    qvIMachineStream stream(path);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const misc::qvAutoPointer<measures::qvUnitsFactory::Units> units(
        new measures::qvUnitsFactory::Units(measures::qvUnitsFactory::METRIC));
    const veskan::qvV2XMLReader::MachinePointer machine = reader.Read(units, false, false);
    EXPECT_FLOAT_EQ(machine->GetVersion(), 1.7f);
    for (const char* name : {"X", "Y", "Z", "C", "B", "holder_transform", "workpiece_transform",
                             "tool", "workpiece", "stock"})
        EXPECT_TRUE(machine->ContainsObject(name, "")) << name;
    // A cast to a reference throws std::bad_cast if the object has another type, so a wrongly read
    // axis fails the test here instead of giving a null pointer.
    const veskan::mkdAxis& c = dynamic_cast<const veskan::mkdAxis&>(*machine->GetObject("C"));
    EXPECT_EQ(c.GetMinValue(), -360.0);
    EXPECT_EQ(c.GetMaxValue(), 360.0);
    EXPECT_EQ(c.GetDirection().z, 1.0f);
    const veskan::mkdRotationalAxis& b =
        dynamic_cast<const veskan::mkdRotationalAxis&>(*machine->GetObject("B"));
    // B is the second rotation, whose base point in Make5 is (4, 5, 6); a 3 here would mean it had
    // taken the base point of C.
    EXPECT_EQ(b.GetBasePoint().z, 6.0f);
    EXPECT_EQ(b.GetDirection().y, 1.0f);
    const veskan::mkdAxis& z = dynamic_cast<const veskan::mkdAxis&>(*machine->GetObject("Z"));
    EXPECT_EQ(z.GetMinValue(), -300.0);
}

} // namespace test_machine_simulation_export
