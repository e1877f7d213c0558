/*
 * Checks how qvMachDefXMLReader and qvMachDefXMLWriter turn post definitions in machine XML into
 * qvGenericMachDef objects and back. Small builder functions assemble documents as strings, a
 * fixture puts them into a temporary folder, and the tests then compare the resulting object, or
 * the class, code and text of the exception raised. The reader tests need nothing but those
 * strings. The writer tests start from one sample definition and judge the output with the
 * external xmllint program, with the reader itself and by comparing file bytes before and after.
 * The exact error texts contain file names and XML line positions, so the builders' line breaks
 * are part of what is being tested.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvGenericMachDef.h"
#include "post/kernel/qvMachDefXMLReader.h"
#include "post/kernel/qvMachDefXMLWriter.h"
#include "post/library/qvPostException.h"
#include "post/machine/qvIMachineStream.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_post_definition_xml
{

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef qvGenericMachDef::AxisPointer AxisPointer;

const char* const kHead = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n";

std::string MachineData(const std::string& attributes)
{
    // The name attribute is fixed to m.xml whatever the file on disk is called. That lets a writer
    // test tell a machine_data element that was rebuilt, and so carries the real file name, from
    // one that was kept.
    return "<machine_data name=\"m.xml\" " + attributes + "/>\n";
}

// Uses 1.7, the same version the writer puts into its own files, so documents built from it are
// neither too old to read nor in need of an upgrade.
const std::string kMachineData = MachineData("version=\"1.7\" units=\"metric\"");

// Builds one axis line whose limits are always -5 and 5 and whose direction is always 1,0,0, even
// for axes called Y or Z. Tests using it therefore depend on id and order but not on a plausible
// geometry. The single newline at the end keeps one axis to one line.
std::string Translation(const std::string& id, const std::string& order,
                        const std::string& extra = "")
{
    return "<axis id=\"" + id + "\" type=\"translation\" order=\"" + order +
           "\" pos=\"head\" x=\"1\" y=\"0\" z=\"0\" minvalue=\"-5\" maxvalue=\"5\" " + extra +
           "/>\n";
}

// The smallest axis set used here that passes validation: three differently named translations
// that fill the orders first, second and third. Tests append a further axis to it to reach four or
// more, and a count of 3 against 4 then shows which section was read.
const std::string kXYZ =
    Translation("X", "first") + Translation("Y", "second") + Translation("Z", "third");

// Wraps the body in a section with a valid detection mode, so a case fails on its own body and not
// on error 5062. The opening tag and post_data take one line each, which puts the first body
// element on the third line of the section.
std::string Settings(const std::string& id, const std::string& body)
{
    return "<post_settings id=\"" + id + "\">\n<post_data detection_mode=\"manual_mode\"/>\n" +
           body + "</post_settings>\n";
}

std::string Document(const std::string& machineData, const std::string& sections)
{
    return std::string(kHead) + "<machine_definition>\n" + machineData + "<post_definition>\n" +
           sections + "</post_definition>\n</machine_definition>\n";
}

// The error a call raises: class, code and text; "none" when it passes.
struct Outcome
{
    std::string kind;
    uint32_t code;
    std::string text;
};

// Turns an exception into a value, so that a table can hold the expected result and a passing call
// is just another outcome. Exceptions of other types are not caught and reach the test framework,
// which reports the test as failed.
Outcome OutcomeOf(const std::function<void()>& action)
{
    // The handlers are tried from top to bottom, so an exception that fitted both would be
    // labelled "post". Swapping them could change the kind that the table of bad inputs expects.
    try
    {
        action();
        return {"none", 0, ""};
    }
    catch (const post::qvPostException& e)
    {
        return {"post", e.GetErrorCode(), e.GetErrorMessage()};
    }
    catch (const misc::qvException& e)
    {
        return {"misc", e.GetErrorCode(), e.GetErrorMessage()};
    }
}

// The framework builds a new fixture object for each test, so every test has its own folder member
// and may reuse file names. Writer tests extend this class.
class PostDefinitionXML : public ::testing::Test
{
protected:
    std::string Put(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder.File(name);
        qvtest::WriteFileBytes(path, bytes);
        return path;
    }

    qvtest::TempFolder folder;
};

} // namespace

TEST_F(PostDefinitionXML, BadInputRaisesItsCodeInDocumentOrderThenNamesValidationAndID)
{
    // A third rotation counts as fixed only when its limits are equal. Here they are 0 and 90,
    // which raises 5076 while reading, even with validation off. The test of axes read as written
    // holds the counterpart, with 90 and 90.
    const std::string rotationThird = "<axis id=\"C\" type=\"rotation\" order=\"third\" "
                                      "pos=\"table\" x=\"0\" y=\"0\" z=\"1\" minvalue=\"0\" "
                                      "maxvalue=\"90\" rzx=\"0\" rzy=\"0\" rzz=\"0\"/>\n";
    // Counts to seven: X, Y and Z, the rotation A, then U, V and W. All names differ, so the axis
    // count (5065) is what validation reports and not a duplicate name (5004). The rotation leaves
    // out both limits, which is allowed; giving only one of them is not.
    const std::string sevenAxes = kXYZ +
                                  "<axis id=\"A\" type=\"rotation\" order=\"first\" pos=\"table\" "
                                  "x=\"1\" y=\"0\" z=\"0\" rzx=\"0\" rzy=\"0\" rzz=\"0\"/>\n" +
                                  Translation("U", "first") + Translation("V", "second") +
                                  Translation("W", "third");
    // The table runs from errors met while reading to those found by validation or by the ID
    // lookup. Each document is meant to contain one reason to fail, apart from the cases about
    // precedence. In "translation order without name" X and Y both claim first and no axis is
    // second; as their names differ, the result is 5070 and not the duplicate error. The pair with
    // two axes named X shows that 5004 comes from validation alone, since the same file passes
    // without it.
    const struct
    {
        const char* label;
        std::string file;
        // An empty ID asks for the first section and cannot fail as missing. Only a non-empty one,
        // such as "B" in a file that holds just "A", leads to 5071.
        const char* id;
        // Switches on the checks of the finished definition: axis count, axis names and
        // duplicates. Wrong keywords and malformed numbers are refused in either setting.
        bool validate;
        // The code is compared as well as the text, because the "misc" errors share codes: 2579
        // stands for each bad number in the table, and the two files that are not XML give 0.
        Outcome expected;
    } cases[] = {
        {"empty file",
         "",
         "",
         false,
         {"misc", 0, "case.xml: Xml file not found.: not an XML file"}},
        {"not XML",
         "<machine_definition><machine_data",
         "",
         false,
         {"misc", 0, "case.xml, line 1: Xml file not found.: not an XML file"}},
        {"version not a number",
         Document(MachineData("version=\"abc\" units=\"metric\""), ""),
         "",
         false,
         {"misc", 2579,
          "case.xml, line 3: the version of <machine_data> is not a number: \"abc\""}},
        {"version missing",
         Document(MachineData("units=\"metric\""), ""),
         "",
         false,
         {"post", 5058, "Error parsing xml file: The version is missing"}},
        {"units missing",
         Document(MachineData("version=\"1.7\""), ""),
         "",
         false,
         {"post", 5060, "Error parsing xml file: No units found"}},
        {"units mm",
         Document(MachineData("version=\"1.7\" units=\"mm\""), ""),
         "",
         false,
         {"post", 5061, "Error parsing xml file: Unknown units"}},
        {"detection mode",
         Document(kMachineData, "<post_settings id=\"A\"><post_data detection_mode=\"Manual\"/>"
                                "</post_settings>"),
         "",
         false,
         {"post", 5062, "Error parsing xml file: Unknown detection mode"}},
        {"order fourth",
         Document(kMachineData, Settings("A", Translation("X", "fourth"))),
         "",
         false,
         {"post", 5063, "Error parsing xml file: Unknown axis order"}},
        {"pos middle",
         Document(kMachineData,
                  Settings("A", "<axis id=\"X\" order=\"first\" pos=\"middle\" x=\"1\" y=\"0\" "
                                "z=\"0\"/>")),
         "",
         false,
         {"post", 5064, "Error parsing xml file: Unknown axis position"}},
        {"only minvalue",
         Document(kMachineData,
                  Settings("A", "<axis id=\"X\" order=\"first\" pos=\"head\" x=\"1\" y=\"0\" "
                                "z=\"0\" minvalue=\"0\"/>")),
         "",
         false,
         {"misc", 2579, "case.xml, line 7: the maxvalue of <axis> is not a number: \"\""}},
        // Read as its leading part or as a NaN, a limit would pass moves it
        // should stop.
        {"limit with text after it",
         Document(kMachineData,
                  Settings("A", "<axis id=\"X\" order=\"first\" pos=\"head\" x=\"1\" y=\"0\" "
                                "z=\"0\" minvalue=\"0\" maxvalue=\"2.5mm\"/>")),
         "",
         false,
         {"misc", 2579, "case.xml, line 7: the maxvalue of <axis> is not a number: \"2.5mm\""}},
        {"limit not finite",
         Document(kMachineData,
                  Settings("A", "<axis id=\"X\" order=\"first\" pos=\"head\" x=\"1\" y=\"0\" "
                                "z=\"0\" minvalue=\"-inf\" maxvalue=\"5\"/>")),
         "",
         false,
         {"misc", 2579,
          "case.xml, line 7: the minvalue of <axis> is not a finite number: \"-inf\""}},
        {"dynamics not finite",
         Document(kMachineData, Settings("A", "<machine_dynamics feed_rate=\"nan\"/>\n")),
         "",
         false,
         {"misc", 2579,
          "case.xml, line 7: the feed_rate of <machine_dynamics> is not a finite number: "
          "\"nan\""}},
        {"direction missing",
         Document(kMachineData, Settings("A", "<axis id=\"X\" order=\"first\" pos=\"head\" "
                                              "x=\"1\" y=\"0\"/>")),
         "",
         false,
         {"misc", 2579, "case.xml, line 7: the z of <axis> is not a number: \"\""}},
        {"third rotation not fixed, no validation",
         Document(kMachineData, Settings("A", kXYZ + rotationThird)),
         "",
         false,
         {"post", 5076,
          "Error parsing xml file: The third axis with unknown fixed angle(fixed angle must be "
          "equal with min and max)."}},
        // The first bad element in the file decides.
        {"bad order before bad units",
         std::string(kHead) + "<machine_definition><post_definition>" +
             Settings("A", Translation("X", "fourth")) + "</post_definition>" +
             MachineData("version=\"1.7\" units=\"mm\"") + "</machine_definition>",
         "",
         false,
         {"post", 5063, "Error parsing xml file: Unknown axis order"}},
        {"translation order without name",
         Document(kMachineData,
                  Settings("A", Translation("X", "first") + Translation("Y", "first") +
                                    Translation("Z", "third"))),
         "",
         true,
         {"post", 5070, "Error parsing xml file: Invalide axis names."}},
        {"two axes of one name",
         Document(kMachineData, Settings("A", kXYZ + Translation("X", "first"))),
         "",
         true,
         {"post", 5004, "Duplicate axis name found."}},
        {"two axes of one name, no validation",
         Document(kMachineData, Settings("A", kXYZ + Translation("X", "first"))),
         "",
         false,
         {"none", 0, ""}},
        {"seven axes",
         Document(kMachineData, Settings("A", sevenAxes)),
         "",
         true,
         {"post", 5065, "qvGenericMachDef object: Invalide number of axis."}},
        {"id not found",
         Document(kMachineData, Settings("A", kXYZ)),
         "B",
         false,
         {"post", 5071, "Error parsing xml file: Post Settings ID is missing."}},
        // Nothing was read for the missing ID, so validation finds no axes first.
        {"id not found, validation",
         Document(kMachineData, Settings("A", kXYZ)),
         "B",
         true,
         {"post", 5065, "qvGenericMachDef object: Invalide number of axis."}},
        {"good", Document(kMachineData, Settings("A", kXYZ)), "A", true, {"none", 0, ""}},
    };
    for (const auto& c : cases)
    {
        // All cases share one loop and one file name, so the label is what tells a failing case
        // apart in the output. The checks below do not stop the loop, and the remaining cases
        // still run.
        SCOPED_TRACE(c.label);
        const std::string path = Put("case.xml", c.file);
        const Outcome outcome =
            OutcomeOf([&] { qvMachDefXMLReader::Read(path, c.id, c.validate); });
        EXPECT_EQ(outcome.kind, c.expected.kind);
        EXPECT_EQ(outcome.code, c.expected.code);
        EXPECT_EQ(outcome.text, c.expected.text);
    }
}

// The user is told the file, the line and that it is no XML (a file that is
// there is not called missing); TinyXML's reason and place stay in the
// history.
TEST_F(PostDefinitionXML, AParseFailureKeepsTinyXMLsPlaceInItsHistory)
{
    const std::string path = Put("broken.xml", "<machine_definition>\n  <machine_data>\n");
    try
    {
        qvMachDefXMLReader::Read(path, "", false);
        // Reached only when the call returns normally. Without it, a reader that accepted the
        // broken file would let the test pass with no check made in the handler.
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "broken.xml, line 3: Xml file not found.: not an XML file");
        // Has to be fatal, because the next two checks index element 0 of the history and would
        // read past an empty one.
        ASSERT_EQ(e.GetExceptionStack().size(), 1u);
        EXPECT_NE(e.GetExceptionStack()[0].second.find(" at row "), std::string::npos);
        EXPECT_NE(e.GetExceptionStack()[0].second.find(", column "), std::string::npos);
    }
    // This name is never written to the folder, so the message ends in "no such file" and carries
    // no line, unlike the broken file above.
    const Outcome missing =
        OutcomeOf([&] { qvMachDefXMLReader::Read(folder.File("none.xml"), "", false); });
    EXPECT_EQ(missing.text, "none.xml: Xml file not found.: no such file");
}

TEST_F(PostDefinitionXML, TheWalkNeverClimbsBack)
{
    // machine_data after the post definition is never seen: no version, no units.
    const std::string late =
        Put("late.xml", std::string(kHead) + "<machine_definition><post_definition>" +
                            Settings("A", kXYZ) + "</post_definition>" +
                            MachineData("version=\"abc\" units=\"mm\"") + "</machine_definition>");
    // The trailing machine_data has a version and units that would raise 2579 and 5061 if they
    // were read, so the normal return already shows it was skipped. The version then keeps its
    // value of 0, and the three axes show that a version of 0 does not count as too old.
    const qvGenericMachDef fromLate = qvMachDefXMLReader::Read(late, "", true);
    EXPECT_EQ(fromLate.GetVersion(), 0.0f);
    EXPECT_EQ(fromLate.GetAxis().size(), 3u);

    // Only the first section is entered when no ID is asked for.
    const std::string two =
        Put("two.xml", Document(kMachineData, Settings("A", kXYZ) +
                                                  Settings("B", kXYZ + Translation("W", "first"))));
    // Section B has four axes and A has three, so the count tells which one was entered and that
    // the two were not merged.
    EXPECT_EQ(qvMachDefXMLReader::Read(two, "", false).GetAxis().size(), 3u);

    // The kinematic tree before the post definition is not read.
    const std::string tree =
        Put("tree.xml", std::string(kHead) + "<machine_definition>" + kMachineData +
                            "<axis id=\"K\" type=\"rotation\" order=\"bad\" pos=\"bad\"/>"
                            "<use tool_name=\"kinematic\"/><post_definition>" +
                            Settings("A", kXYZ) + "</post_definition></machine_definition>");
    // The axis K carries an order and a position that would raise 5063 or 5064, and the use
    // element names a tool. A normal return, three axes and an empty tool name together show that
    // neither element reached the definition.
    const qvGenericMachDef fromTree = qvMachDefXMLReader::Read(tree, "", true);
    EXPECT_EQ(fromTree.GetAxis().size(), 3u);
    EXPECT_EQ(fromTree.GetToolName(), "");
    EXPECT_TRUE(fromTree.IsPostDefinitionPresent());
}

TEST_F(PostDefinitionXML, VersionsBelowOnePointFiveReadNoPostDefinition)
{
    const std::string old = Put(
        "old.xml", Document(MachineData("version=\"1.2\" units=\"inch\""), Settings("A", kXYZ)));
    // For 1.2 the post definition is skipped without an error, even with validation on, although
    // an empty axis list elsewhere gives 5065. The units also stay METRIC while the file says
    // inch, so nothing but the version is taken from it here.
    const qvGenericMachDef d = qvMachDefXMLReader::Read(old, "", true);
    EXPECT_FLOAT_EQ(d.GetVersion(), 1.2f);
    EXPECT_EQ(d.GetUnits(), measures::qvUnitsFactory::METRIC);
    EXPECT_TRUE(d.GetAxis().empty());
    EXPECT_EQ(d.GetDetectionMode(), qvGenericMachDef::NOT_SET);
    // Asking for a section by ID turns the silent skip into error 5059: the caller named something
    // that a file this old cannot supply. Compare the empty ID above, which returns a definition
    // without axes.
    const Outcome withID = OutcomeOf([&] { qvMachDefXMLReader::Read(old, "A", false); });
    EXPECT_EQ(withID.code, 5059u);
    EXPECT_EQ(withID.text, "Error parsing xml file: Version is to old");

    // The limit is inclusive: exactly 1.5 is read. That number has an exact binary form, so the
    // comparison at the boundary does not depend on rounding.
    const std::string exact = Put(
        "exact.xml", Document(MachineData("version=\"1.5\" units=\"inch\""), Settings("A", kXYZ)));
    const qvGenericMachDef read = qvMachDefXMLReader::Read(exact, "A", true);
    EXPECT_EQ(read.GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_EQ(read.GetAxis().size(), 3u);
    // The units are a label: nothing is scaled.
    EXPECT_EQ(read.GetAxis()[0]->GetMaxLimit(), 5.0);

    const std::string none =
        Put("none.xml", std::string(kHead) + "<machine_definition><post_definition>" +
                            Settings("A", kXYZ) + "</post_definition></machine_definition>");
    // With no machine_data at all the version is 0, numerically below 1.5, yet section A is found
    // and validated. The age check therefore has to tell "no version given" from "old version".
    EXPECT_EQ(qvMachDefXMLReader::Read(none, "A", true).GetVersion(), 0.0f);
}

TEST_F(PostDefinitionXML, SectionsAreReadByIDOrByPosition)
{
    // Gives section B a fourth axis, so that the axis count identifies the section in the checks
    // below.
    const std::string rotation = "<axis id=\"A\" type=\"rotation\" order=\"first\" pos=\"table\" "
                                 "x=\"1\" y=\"0\" z=\"0\" minvalue=\"-90\" maxvalue=\"90\" "
                                 "rzx=\"1\" rzy=\"2\" rzz=\"3\"/>\n";
    const std::string path =
        Put("ab.xml", Document(kMachineData, Settings("A", kXYZ) + Settings("B", kXYZ + rotation)));

    const qvGenericMachDef first = qvMachDefXMLReader::Read(path, "", true);
    EXPECT_EQ(first.GetAxis().size(), 3u);
    // GetID returns the ID that was asked for, here empty, while GetOriginalPostSettingsID returns
    // the one found in the file. They agree only when the caller names the section, as with B
    // below.
    EXPECT_EQ(first.GetID(), "");
    EXPECT_EQ(first.GetOriginalPostSettingsID(), "A");

    const qvGenericMachDef b = qvMachDefXMLReader::Read(path, "B", true);
    EXPECT_EQ(b.GetAxis().size(), 4u);
    EXPECT_EQ(b.GetID(), "B");
    EXPECT_EQ(b.GetOriginalPostSettingsID(), "B");
    EXPECT_EQ(b.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "A"}));

    EXPECT_EQ(qvMachDefXMLReader::GetAvailablePostDefinitionsIDs(path),
              (std::vector<std::string>{"A", "B"}));
    // Here each definition comes back with its own ID set, unlike a read with an empty ID, which
    // leaves GetID empty.
    const std::vector<qvGenericMachDef> all = qvMachDefXMLReader::ReadAllDefinitions(path);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].GetID(), "A");
    EXPECT_EQ(all[1].GetAxis().size(), 4u);

    // A section without id lists as "", and is read where it stands.
    const std::string unnamed = Put(
        "unnamed.xml",
        Document(kMachineData, Settings("A", kXYZ) +
                                   "<post_settings><post_data detection_mode=\"manual_mode\"/>" +
                                   kXYZ + rotation + "</post_settings>"));
    EXPECT_EQ(qvMachDefXMLReader::GetAvailablePostDefinitionsIDs(unnamed),
              (std::vector<std::string>{"A", ""}));
    const std::vector<qvGenericMachDef> both = qvMachDefXMLReader::ReadAllDefinitions(unnamed);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].GetAxis().size(), 3u);
    // Four axes prove the section was reached by its position. Looking up its ID "" through Read
    // would have returned the first section, which has three.
    EXPECT_EQ(both[1].GetAxis().size(), 4u);
    EXPECT_EQ(both[1].GetOriginalPostSettingsID(), "");
}

TEST_F(PostDefinitionXML, AxesSpindlesAndNamesAreReadAsWritten)
{
    // Seven axis elements go in: two spindles and five real axes. The X axis has neither type nor
    // limits, Y has the type "linear", and B is a third rotation with equal limits, which avoids
    // error 5076. The empty rapid_rate and workpiece_name test how blank attributes are treated.
    const std::string body =
        "<machine_dynamics feed_rate=\"1234.5\" rapid_rate=\"\" tool_change_time=\"7.25\"/>\n"
        "<axis id=\"side\" type=\"spindle\" x=\"0\" y=\"1\" z=\"0\"/>\n"
        "<axis id=\"cutter\" type=\"spindle\" x=\"1\" y=\"0\" z=\"0\"/>\n"
        "<axis id=\"X\" order=\"first\" pos=\"table\" x=\"1\" y=\"0\" z=\"0\"/>\n"
        "<axis id=\"Y\" type=\"linear\" order=\"second\" pos=\"head\" x=\"0\" y=\"1\" z=\"0\" "
        "minvalue=\"-1.5\" maxvalue=\"2.5\"/>\n" +
        Translation("Z", "third") +
        "<axis id=\"C\" type=\"rotation\" order=\"first\" pos=\"head\" x=\"0\" y=\"0\" z=\"1\" "
        "minvalue=\"-360\" maxvalue=\"360\" rzx=\"0.1\" rzy=\"-2\" rzz=\"3\"/>\n"
        "<axis id=\"B\" type=\"rotation\" order=\"third\" pos=\"table\" x=\"0\" y=\"1\" z=\"0\" "
        "minvalue=\"90\" maxvalue=\"90\" rzx=\"0\" rzy=\"0\" rzz=\"0\"/>\n"
        "<use tool_name=\"cutter\" workpiece_name=\"\" workpiece=\"part\"/>\n";
    const std::string path = Put("full.xml", Document(kMachineData, Settings("S", body)));
    const qvGenericMachDef d = qvMachDefXMLReader::Read(path, "S", false);

    EXPECT_EQ(d.GetDetectionMode(), qvGenericMachDef::MANUAL_MODE);
    EXPECT_TRUE(d.IsMachineDynamicsPresent());
    EXPECT_EQ(d.GetFeedRate(), 1234.5);
    // An empty rate reads as 0 and is not refused, whereas an empty axis limit raises 2579. The
    // two kinds of number follow different rules.
    EXPECT_EQ(d.GetRapidRate(), 0.0);
    EXPECT_EQ(d.GetToolChangeTime(), 7.25);
    // Spindles are kept apart from the axes, so the indexes used below are X 0, Y 1, Z 2, C 3 and
    // B 4. The check is fatal because those elements are accessed next.
    ASSERT_EQ(d.GetAxis().size(), 5u);
    const GenericAxis& x = *d.GetAxis()[0];
    EXPECT_EQ(x.GetAxisType(), GenericAxis::TRANSLATION);
    EXPECT_EQ(x.GetAxisPos(), GenericAxis::TABLE);
    // When both limits are absent they read as 0 and 0. This is not the same as giving only one of
    // them, which is an error.
    EXPECT_EQ(x.GetMinLimit(), 0.0);
    EXPECT_EQ(x.GetMaxLimit(), 0.0);
    const GenericAxis& y = *d.GetAxis()[1];
    EXPECT_EQ(y.GetAxisType(), GenericAxis::TRANSLATION);
    EXPECT_EQ(y.GetMinLimit(), -1.5);
    EXPECT_EQ(y.GetMaxLimit(), 2.5);
    // The cast is unchecked and relies on index 3 being C, the first rotation after the three
    // translations. Reordering the XML above would make it point at an object of another class.
    const RotationAxis& c = static_cast<const RotationAxis&>(*d.GetAxis()[3]);
    EXPECT_EQ(c.GetAxisType(), GenericAxis::ROTATION);
    EXPECT_EQ(c.GetAxisOrder(), GenericAxis::FIRST);
    // Base points are doubles like every other coordinate.
    EXPECT_EQ(c.GetBasePoint().x, 0.1);
    EXPECT_EQ(c.GetBasePoint().y, -2.0);
    EXPECT_EQ(d.GetAxis()[4]->GetMinLimit(), 90.0);
    // A third rotation is named without a second.
    EXPECT_EQ(d.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "C", "B"}));
    EXPECT_EQ(d.GetToolName(), "cutter");
    EXPECT_EQ(d.GetWorkpieceName(), "");
    // The generic workpiece is taken from the workpiece attribute here, where workpiece_name is
    // empty. In the second document workpiece_name is "w", and the value "ignored" is dropped.
    EXPECT_EQ(d.GetGenericWorkpiece(), "part");
    ASSERT_EQ(d.GetSpindlesDir().size(), 2u);
    // The spindle in use is the one named like the tool.
    EXPECT_EQ(d.GetSpindle().x, 1.0);
    EXPECT_EQ(d.GetSpindle().z, 0.0);

    const std::string other = Put(
        "other.xml",
        Document(kMachineData,
                 Settings("S", kXYZ + "<axis id=\"side\" type=\"spindle\" x=\"0\" y=\"1\" z=\"0\"/>"
                                      "<use tool_name=\"tool\" workpiece_name=\"w\" "
                                      "workpiece=\"ignored\"/>")));
    const qvGenericMachDef o = qvMachDefXMLReader::Read(other, "S", true);
    // The tool is called "tool" but the only spindle is "side", so no spindle matches and the
    // direction is 0 in y and 1 in z. Had "side" been picked for being the only one, y would be 1.
    EXPECT_EQ(o.GetSpindle().y, 0.0);
    EXPECT_EQ(o.GetSpindle().z, 1.0);
    EXPECT_EQ(o.GetWorkpieceName(), "w");
    EXPECT_EQ(o.GetGenericWorkpiece(), "");
}

namespace
{

// Whether xmllint finds the XPath node set non-empty in the file.
bool Finds(const std::string& path, const std::string& xpath)
{
    // An exit code of 0 means that at least one node matched. A plain boolean expression would
    // also exit with 0 when false, so conditions must be written as predicates on a node. A false
    // result can also mean that xmllint could not read the file, which is why the check for absent
    // machine_dynamics comes after successful checks on the same file.
    return qvtest::RunProgram({"xmllint", "--xpath", xpath, path}) == 0;
}

// A 5-axis head-table definition with dynamics and two spindles.
qvGenericMachDef SampleDefinition(const std::string& id)
{
    qvGenericMachDef d;
    d.SetID(id);
    d.SetDetectionMode(qvGenericMachDef::MANUAL_MODE);
    // Has one decimal more than the writer keeps for rates, so it comes out as 1500.13. The lower
    // limit of X below, -0.123456789, does the same for the eight decimals of coordinates and
    // becomes -0.12345679.
    d.SetFeedRate(1500.126);
    d.SetRapidRate(20000.0);
    d.SetToolChangeTime(4.5);
    d.SetMachineDynamicsPresent(true);
    d.AddAxis(AxisPointer(new TranslationAxis(Point(1, 0, 0), -0.123456789, 762.5, "X",
                                              GenericAxis::HEAD, GenericAxis::FIRST)));
    d.AddAxis(AxisPointer(
        new TranslationAxis(Point(0, 1, 0), 0, 406, "Y", GenericAxis::TABLE, GenericAxis::SECOND)));
    d.AddAxis(AxisPointer(
        new TranslationAxis(Point(0, 0, 1), -508, 0, "Z", GenericAxis::HEAD, GenericAxis::THIRD)));
    d.AddAxis(AxisPointer(new RotationAxis(Point(0, 0, 1), Point(367.5, 325, -650.1), -360, 360,
                                           "C", GenericAxis::TABLE, GenericAxis::FIRST)));
    d.AddAxis(AxisPointer(new RotationAxis(Point(0, 1, 0), Point(2, 0, -180), -110, 110, "B",
                                           GenericAxis::HEAD, GenericAxis::SECOND)));
    // Added as "tool" then "side", the reverse of name order. The layout test expects "side" first
    // in the file, which would not show if they were added already sorted.
    d.AddSpindleDir("tool", Point(0, 0, 1));
    d.AddSpindleDir("side", Point(1, 0, 0));
    d.SetToolName("tool");
    d.SetWorkpieceName("workpiece");
    // The text doubles as a marker: the sample also has a workpiece name, and the layout test
    // searches the file's bytes to make sure this string is absent.
    d.SetGenericWorkpiece("not written");
    return d;
}

// Adds the need for xmllint to the fixture. A skip raised in SetUp also keeps the test body from
// running, so the writer tests are reported as skipped without the program, while the reader tests
// on the base fixture still run.
class PostDefinitionWriter : public PostDefinitionXML
{
protected:
    void SetUp() override
    {
        if (qvtest::RunProgram({"xmllint", "--version"}) != 0)
            GTEST_SKIP() << "xmllint is not installed";
    }
};

// Returns the section IDs in file order, so comparing the list checks order and duplicates as well
// as presence. It goes through the reader, which means these tests rely on both classes.
std::vector<std::string> IDs(const std::string& path)
{
    return qvMachDefXMLReader::GetAvailablePostDefinitionsIDs(path);
}

} // namespace

TEST_F(PostDefinitionWriter, ANewFileHasTheLayoutAttributeOrderAndNumberFormats)
{
    // The capitals are deliberate: the name attribute is expected in lower case, new_machine.xml,
    // while the file keeps its own spelling.
    const std::string path = folder.File("New_Machine.xml");
    qvMachDefXMLWriter::Write(path, SampleDefinition("S1"), true);

    const std::string root = "/machine_definition";
    const std::string settings = root + "/post_definition/post_settings";
    // Each expression selects a node only if its predicates hold. The ten children of
    // post_settings are post_data, machine_dynamics, two spindles, five axes and use. Counting
    // axis elements alone, the spindles are 1 and 2, X is 3, Y is 4 and C is 6. A spindle has 5
    // attributes, a translation 9, and a rotation 12 because of its three base point values. Tests
    // such as name(@*[1]) pin the attribute order, which XML itself leaves without meaning.
    const std::vector<std::string> expected = {
        // Declaration, then machine_data and post_definition only.
        "/machine_definition[count(*)=2][*[1][self::machine_data]][*[2][self::post_definition]]",
        root + "/machine_data[name(@*[1])='name' and name(@*[2])='version' and "
               "name(@*[3])='units'][@name='new_machine.xml' and @version='1.7' and "
               "@units='metric']",
        root + "/post_definition[count(*)=1]/post_settings[@id='S1']",
        // post_data, dynamics, two spindles in name order, five axes, use
        // (axis[i] counts the axis elements only).
        settings + "[count(*)=10][*[1][self::post_data]][*[2][self::machine_dynamics]]"
                   "[*[3][@id='side']][*[4][@id='tool']][*[10][self::use]]",
        settings + "/post_data[@detection_mode='manual_mode']",
        settings + "/machine_dynamics[name(@*[1])='feed_rate' and name(@*[2])='rapid_rate' and "
                   "name(@*[3])='tool_change_time'][@feed_rate='1500.13' and "
                   "@rapid_rate='20000.00' and @tool_change_time='4.50']",
        settings + "/axis[1][count(@*)=5 and name(@*[1])='id' and name(@*[2])='type' and "
                   "name(@*[3])='x' and name(@*[4])='y' and name(@*[5])='z'][@type='spindle' and "
                   "@x='1.00000000' and @y='0.00000000' and @z='0.00000000']",
        settings + "/axis[3][count(@*)=9 and name(@*[1])='id' and name(@*[2])='type' and "
                   "name(@*[3])='order' and name(@*[4])='pos' and name(@*[5])='x' and "
                   "name(@*[6])='y' and name(@*[7])='z' and name(@*[8])='minvalue' and "
                   "name(@*[9])='maxvalue'][@id='X' and @type='translation' and @order='first' "
                   "and @pos='head' and @minvalue='-0.12345679' and @maxvalue='762.50000000']",
        settings + "/axis[4][@id='Y' and @order='second' and @pos='table']",
        settings + "/axis[6][count(@*)=12 and name(@*[10])='rzx' and name(@*[11])='rzy' and "
                   "name(@*[12])='rzz'][@id='C' and @type='rotation' and @pos='table' and "
                   "@rzx='367.50000000' and @rzz='-650.10000000']",
        settings + "/use[count(@*)=2 and name(@*[1])='tool_name' and "
                   "name(@*[2])='workpiece_name'][@tool_name='tool' and "
                   "@workpiece_name='workpiece']",
    };
    for (const std::string& xpath : expected)
    {
        SCOPED_TRACE(xpath);
        EXPECT_TRUE(Finds(path, xpath));
    }
    const std::string bytes = qvtest::ReadFileBytes(path);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. A byte or a blank line ahead of the declaration would fail it.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>", 0), 0u);
    EXPECT_EQ(bytes.find("not written"), std::string::npos);
    EXPECT_EQ(bytes.find("standalone"), std::string::npos);
}

TEST_F(PostDefinitionWriter, KeywordsOutsideTheirRangeAreWrittenAsUnknown)
{
    // Neither an ID, a detection mode, dynamics nor spindles are set, so the checks below also
    // show what the writer does with a definition left mostly at its defaults.
    qvGenericMachDef d;
    d.SetToolName("cutter");
    d.AddAxis(AxisPointer(new TranslationAxis(Point(1, 0, 0), 0, 1, "X",
                                              static_cast<GenericAxis::AxisPos>(4),
                                              static_cast<GenericAxis::AxisOrder>(7))));
    RotationAxis* odd =
        new RotationAxis(Point(1, 0, 0), Point(), 0, 1, "A", GenericAxis::HEAD, GenericAxis::FIRST);
    // Makes the stored type disagree with the class of the object. The writer goes by the stored
    // type: the element gets 9 attributes, without the three base point values that a rotation
    // would have.
    odd->SetAxisType(GenericAxis::NONE);
    d.AddAxis(AxisPointer(odd));
    d.SetUnits(measures::qvUnitsFactory::INCH, true);
    const std::string path = folder.File("unknown.xml");
    qvMachDefXMLWriter::Write(path, d, true);
    const std::string settings = "/machine_definition/post_definition/post_settings";
    EXPECT_TRUE(Finds(path, "/machine_definition/machine_data[@units='inch']"));
    EXPECT_TRUE(Finds(path, settings + "/post_data[@detection_mode='unknown_detection_mode']"));
    // Without spindles, one named like the tool with the spindle in use.
    EXPECT_TRUE(Finds(path, settings + "/axis[1][@id='cutter' and @type='spindle' and "
                                       "@z='1.00000000']"));
    EXPECT_TRUE(Finds(path, settings + "/axis[2][@order='unknown_order' and "
                                       "@pos='unknown_position']"));
    EXPECT_TRUE(Finds(path, settings + "/axis[3][@type='unknown_axis_type' and count(@*)=9]"));
    EXPECT_FALSE(Finds(path, settings + "/machine_dynamics"));
    // The reader does not accept the placeholder keywords. It stops at the detection mode with
    // 5062, as post_data stands before the axes with their unknown order and position, so such a
    // file can be written but not read back.
    EXPECT_EQ(OutcomeOf([&] { qvMachDefXMLReader::Read(path, "", false); }).code, 5062u);
}

TEST_F(PostDefinitionWriter, ReplaceDropsTheSectionsAndAddKeepsThem)
{
    const std::string path = folder.File("m.xml");
    // Several definitions go into one file in the order given. The last argument decides what
    // happens to sections already there: true drops them, false appends after them.
    qvMachDefXMLWriter::Write(path, {SampleDefinition("A"), SampleDefinition("B")}, true);
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"A", "B"}));
    qvMachDefXMLWriter::Write(path, SampleDefinition("C"), false);
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"A", "B", "C"}));
    qvMachDefXMLWriter::Write(path, {SampleDefinition("D"), SampleDefinition("E")}, false);
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    qvMachDefXMLWriter::Write(path, SampleDefinition("F"), true);
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"F"}));
    // Nothing to write leaves the file alone.
    const std::string before = qvtest::ReadFileBytes(path);
    // The vector type is spelled out because bare braces could just as well mean a default
    // qvGenericMachDef, which is a definition to write. Even with replace set, an empty list must
    // not clear section F.
    qvMachDefXMLWriter::Write(path, std::vector<qvGenericMachDef>(), true);
    EXPECT_EQ(qvtest::ReadFileBytes(path), before);
}

TEST_F(PostDefinitionWriter, AMachineSimulationFileKeepsItsTreeAndGetsThePostDefinitionLast)
{
    const std::string path = folder.File("mill3x.xml");
    // Works on a copy, so the machine file that other code may use stays unchanged. The checks
    // below need it to contain a nested X, Y, Z axis tree and no post_definition yet.
    std::filesystem::copy_file(std::string(QV_MACHINES_DIR) + "/mill3x.xml", path);
    EXPECT_FALSE(qvMachDefXMLWriter::IsShortXML(path));
    EXPECT_FALSE(qvMachDefXMLWriter::IsSectionPresent(path, "post_definition"));
    qvMachDefXMLWriter::Write(path, SampleDefinition("S"), true);
    EXPECT_TRUE(Finds(path, "/machine_definition/axis[@id='X']/axis[@id='Y']/axis[@id='Z']"));
    EXPECT_TRUE(Finds(path, "/machine_definition/*[last()][self::post_definition]"
                            "/post_settings[@id='S']"));
    EXPECT_TRUE(qvMachDefXMLWriter::IsSectionPresent(path, "post_definition"));
    // The file does hold a post_settings element by now, but inside post_definition. The query
    // looks at the top level and does not search deeper.
    EXPECT_FALSE(qvMachDefXMLWriter::IsSectionPresent(path, "post_settings"));
    // Replacing again does not remove the tree of a file that is not short.
    qvMachDefXMLWriter::Write(path, SampleDefinition("T"), true);
    EXPECT_TRUE(Finds(path, "/machine_definition/axis[@id='X']"));
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"T"}));
}

TEST_F(PostDefinitionWriter, AShortFileIsReplacedWholeByItsSuccessor)
{
    // Starts with units inch and the inner name m.xml. Both differ from what the sample definition
    // and the file name would give, so a machine_data element that was merely kept would be
    // noticed.
    const std::string path =
        Put("short.xml",
            Document(MachineData("version=\"1.7\" units=\"inch\""), Settings("old", kXYZ)));
    ASSERT_TRUE(qvMachDefXMLWriter::IsShortXML(path));
    qvMachDefXMLWriter::Write(path, SampleDefinition("new"), true);
    // The new file carries the definition's units and its own name.
    EXPECT_TRUE(Finds(path, "/machine_definition/machine_data[@name='short.xml' and "
                            "@units='metric']"));
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"new"}));
    // A successor that cannot be built leaves the short file whole.
    qvGenericMachDef broken = SampleDefinition("broken");
    // An empty pointer is accepted when added and raises the error only when the writer reaches
    // it, after the five good axes. The old file must therefore not be touched until the new
    // content has been built completely.
    broken.AddAxis(AxisPointer());
    const std::string before = qvtest::ReadFileBytes(path);
    EXPECT_EQ(OutcomeOf([&] { qvMachDefXMLWriter::Write(path, broken, true); }).text,
              "Accessing QV_NULL pointer");
    EXPECT_EQ(qvtest::ReadFileBytes(path), before);
    // Adding keeps the sections of a short file.
    qvMachDefXMLWriter::Write(path, SampleDefinition("more"), false);
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"new", "more"}));
}

TEST_F(PostDefinitionWriter, OlderFilesAreUpgradedAndNewerOnesRefused)
{
    // Has an axis tree at the top level and no post_definition. The upgrade must raise the version
    // to 1.7, keep the tree and create the section even though the call only adds.
    const std::string old =
        Put("old.xml", std::string(kHead) + "<machine_definition>" +
                           MachineData("version=\"1.3\" units=\"metric\"") +
                           "<axis id=\"X\" type=\"translation\" x=\"1\" y=\"0\" z=\"0\" "
                           "minvalue=\"0\" maxvalue=\"100\"/></machine_definition>");
    qvMachDefXMLWriter::Write(old, SampleDefinition("S"), false);
    EXPECT_EQ(qvMachDefXMLWriter::GetXMLVersion(old), 1.7f);
    EXPECT_TRUE(Finds(old, "/machine_definition/axis[@id='X']"));
    EXPECT_EQ(IDs(old), (std::vector<std::string>{"S"}));

    // A section already in an older file survives the upgrade when adding.
    const std::string older =
        Put("older.xml", std::string(kHead) + "<machine_definition>" +
                             MachineData("version=\"1.6\" units=\"metric\"") +
                             "<axis id=\"X\" type=\"translation\" x=\"1\" y=\"0\" z=\"0\" "
                             "minvalue=\"0\" maxvalue=\"100\"/><post_definition>" +
                             Settings("kept", kXYZ) + "</post_definition></machine_definition>");
    qvMachDefXMLWriter::Write(older, SampleDefinition("added"), false);
    EXPECT_EQ(IDs(older), (std::vector<std::string>{"kept", "added"}));
    // Reading the kept section with validation on shows that its content survived, which a list of
    // IDs alone would not.
    EXPECT_EQ(qvMachDefXMLReader::Read(older, "kept", true).GetAxis().size(), 3u);

    const std::string newer =
        Put("newer.xml",
            Document(MachineData("version=\"2.0\" units=\"metric\""), Settings("A", kXYZ)));
    const std::string before = qvtest::ReadFileBytes(newer);
    const Outcome refused =
        OutcomeOf([&] { qvMachDefXMLWriter::Write(newer, SampleDefinition("S"), false); });
    EXPECT_EQ(refused.kind, "misc");
    // The versions appear with six decimals, the usual form of a floating-point number turned to
    // text without a set precision. Changing how the message is built would break this comparison.
    EXPECT_EQ(refused.text, "Xml file version is newer than current version.\n(Current release "
                            "verion = 1.700000 XML verion = 2.000000 ).");
    // The refusal has to come before any change to the file, so a newer file keeps every byte.
    EXPECT_EQ(qvtest::ReadFileBytes(newer), before);
}

TEST_F(PostDefinitionWriter, AFailedSaveThrowsAndLeavesWhatWasThere)
{
    // A folder where the file should be.
    const std::string target = folder.File("taken.xml");
    // A folder already has the target name, so the save cannot put a file there. Neither failure
    // in this test depends on access rights, and both also occur for an account that may write
    // anywhere.
    std::filesystem::create_directory(target);
    const Outcome onFolder =
        OutcomeOf([&] { qvMachDefXMLWriter::Write(target, SampleDefinition("S"), true); });
    EXPECT_EQ(onFolder.kind, "misc");
    EXPECT_EQ(onFolder.text, "Xml file could not be saved: " + target);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(std::filesystem::is_empty(target));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);

    // A file where the folder should be.
    const std::string blocker = Put("blocker", "not a folder");
    // The parent of this path is a regular file, so the target can be neither created nor opened.
    // The text written to blocker must still be there afterwards.
    const std::string inside = blocker + "/m.xml";
    const Outcome underFile =
        OutcomeOf([&] { qvMachDefXMLWriter::Write(inside, SampleDefinition("S"), true); });
    EXPECT_EQ(underFile.text, "Xml file could not be saved: " + inside);
    EXPECT_EQ(qvtest::ReadFileBytes(blocker), "not a folder");
}

TEST_F(PostDefinitionWriter, QueriesOfVersionSectionsAndShortFiles)
{
    // An empty path gives 0 and no error, the same answer as for a file without machine_data. By
    // contrast, IsShortXML raises an error for a file that does not exist.
    EXPECT_EQ(qvMachDefXMLWriter::GetXMLVersion(""), 0.0f);
    const std::string bare =
        Put("bare.xml", std::string(kHead) + "<machine_definition><post_definition/>"
                                             "</machine_definition>");
    EXPECT_EQ(qvMachDefXMLWriter::GetXMLVersion(bare), 0.0f);
    // A machine_data without version is passed over.
    const std::string second =
        Put("second.xml", std::string(kHead) + "<machine_definition><machine_data/>" +
                              MachineData("version=\"1.6\"") + "</machine_definition>");
    // The first machine_data has no version and the search goes on to the second, giving 1.6. The
    // reader is stricter and raises 5058 for a machine_data without a version.
    EXPECT_FLOAT_EQ(qvMachDefXMLWriter::GetXMLVersion(second), 1.6f);
    // A version that is not wholly a finite number is refused, not read in part.
    const struct
    {
        const char* version;
        const char* refusal;
    } bad[] = {
        {"x", "is not a number: \"x\""},
        {"1.2.3", "is not a number: \"1.2.3\""},
        {"1.6a", "is not a number: \"1.6a\""},
        {"nan", "is not a finite number: \"nan\""},
        {"inf", "is not a finite number: \"inf\""},
        {"1e999", "is not a number: \"1e999\""},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.version);
        const std::string file =
            Put("bad.xml", Document(MachineData(std::string("version=\"") + c.version + "\""), ""));
        const auto outcome = OutcomeOf([&] { qvMachDefXMLWriter::GetXMLVersion(file); });
        EXPECT_EQ(outcome.code, 2579u);
        EXPECT_EQ(outcome.text,
                  std::string("bad.xml, line 3: the version of <machine_data> ") + c.refusal);
    }
    // A root with nothing but a post_definition counts as short. A single transform element is
    // enough to make the next file not short, just as the axis tree does for the simulation file.
    EXPECT_TRUE(qvMachDefXMLWriter::IsShortXML(bare));
    const std::string transform =
        Put("transform.xml", std::string(kHead) + "<machine_definition><transform id=\"t\"/>"
                                                  "</machine_definition>");
    EXPECT_FALSE(qvMachDefXMLWriter::IsShortXML(transform));
    EXPECT_EQ(OutcomeOf([&] { qvMachDefXMLWriter::IsShortXML(folder.File("no.xml")); }).text,
              "no.xml: Xml file not found.: no such file");
}

TEST_F(PostDefinitionWriter, TheStreamFormWritesTheFileUnderItsRealName)
{
    const std::string path = folder.File("Mixed.xml");
    qvMachDefXMLWriter::Write(path, SampleDefinition("A"), true);
    // The stream is opened on the file written just before and the call only adds, so finding both
    // A and B shows that the stream form works on the existing content.
    qvIMachineStream stream(path);
    qvMachDefXMLWriter::Write(&stream, SampleDefinition("B"), false);
    EXPECT_EQ(IDs(path), (std::vector<std::string>{"A", "B"}));
    // Lower case belongs in the name attribute alone. A second file under the lower-case name
    // would mean that the attribute's spelling had been used as the path.
    EXPECT_FALSE(std::filesystem::exists(folder.File("mixed.xml")));
    EXPECT_EQ(OutcomeOf(
                  [] {
                      // The cast selects the stream overload, since a bare nullptr could also be
                      // taken for the path string. A null stream ends in an exception, not in a
                      // crash.
                      qvMachDefXMLWriter::Write(static_cast<qvIMachineStream*>(nullptr),
                                                qvGenericMachDef(), true);
                  })
                  .text,
              "Accessing QV_NULL pointer");
}

TEST_F(PostDefinitionWriter, WrittenDefinitionsReadBackEqualButForTheDocumentedDifferences)
{
    const qvGenericMachDef written = SampleDefinition("S");
    const std::string path = folder.File("round.xml");
    qvMachDefXMLWriter::Write(path, written, true);
    const qvGenericMachDef read = qvMachDefXMLReader::Read(path, "S", true);

    EXPECT_EQ(read.GetID(), "S");
    EXPECT_EQ(read.GetUnits(), written.GetUnits());
    EXPECT_EQ(read.GetDetectionMode(), written.GetDetectionMode());
    EXPECT_EQ(read.GetToolName(), "tool");
    EXPECT_EQ(read.GetWorkpieceName(), "workpiece");
    EXPECT_EQ(read.GetRapidRate(), 20000.0);
    EXPECT_EQ(read.GetToolChangeTime(), 4.5);
    ASSERT_EQ(read.GetSpindlesDir().size(), 2u);
    EXPECT_EQ(read.GetSpindlesDir().at("side").x, 1.0);
    // Fatal, since the loop uses one index for both lists. Equal size and unchanged order are what
    // make axis i of one the counterpart of axis i of the other.
    ASSERT_EQ(read.GetAxis().size(), written.GetAxis().size());
    for (size_t i = 0; i < read.GetAxis().size(); ++i)
    {
        SCOPED_TRACE(i);
        const GenericAxis& a = *read.GetAxis()[i];
        const GenericAxis& b = *written.GetAxis()[i];
        EXPECT_EQ(a.GetAxisName(), b.GetAxisName());
        EXPECT_EQ(a.GetAxisType(), b.GetAxisType());
        EXPECT_EQ(a.GetAxisOrder(), b.GetAxisOrder());
        EXPECT_EQ(a.GetAxisPos(), b.GetAxisPos());
        // Exact comparison holds because the sample's directions are made of 0 and 1, which eight
        // decimals reproduce in full. The upper limits and base points have at most one decimal
        // and come back unchanged too.
        EXPECT_EQ(a.GetDirection().x, b.GetDirection().x);
        EXPECT_EQ(a.GetDirection().y, b.GetDirection().y);
        EXPECT_EQ(a.GetDirection().z, b.GetDirection().z);
        // Only the upper limit is compared in the loop. The lower limit of X has nine decimals and
        // does not survive unchanged, so it is checked on its own after the loop.
        EXPECT_EQ(a.GetMaxLimit(), b.GetMaxLimit());
        if (a.GetAxisType() == GenericAxis::ROTATION)
        {
            // Base points come back as doubles.
            const Point& p = static_cast<const RotationAxis&>(a).GetBasePoint();
            const Point& q = static_cast<const RotationAxis&>(b).GetBasePoint();
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.y, q.y);
            EXPECT_EQ(p.z, q.z);
        }
    }
    // The documented differences: version, eight and two decimals, the
    // generic workpiece, the post-definition flag and the axis names.
    EXPECT_EQ(read.GetVersion(), 1.7f);
    // The value is the rounded decimal text read back as a double, so it equals the literal
    // -0.12345679 exactly and no tolerance is needed.
    EXPECT_EQ(read.GetAxis()[0]->GetMinLimit(), -0.12345679);
    EXPECT_EQ(read.GetFeedRate(), 1500.13);
    EXPECT_EQ(read.GetGenericWorkpiece(), "");
    EXPECT_TRUE(read.IsPostDefinitionPresent());
    EXPECT_EQ(read.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "C", "B"}));
    EXPECT_EQ(read.GetOriginalPostSettingsID(), "S");
}

} // namespace test_post_definition_xml
