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
    return "<machine_data name=\"m.xml\" " + attributes + "/>\n";
}

const std::string kMachineData = MachineData("version=\"1.7\" units=\"metric\"");

std::string Translation(const std::string& id, const std::string& order,
                        const std::string& extra = "")
{
    return "<axis id=\"" + id + "\" type=\"translation\" order=\"" + order +
           "\" pos=\"head\" x=\"1\" y=\"0\" z=\"0\" minvalue=\"-5\" maxvalue=\"5\" " + extra +
           "/>\n";
}

const std::string kXYZ =
    Translation("X", "first") + Translation("Y", "second") + Translation("Z", "third");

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

Outcome OutcomeOf(const std::function<void()>& action)
{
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

const char* const kConversion = "Conversion from string to value failed.";

} // namespace

TEST_F(PostDefinitionXML, BadInputRaisesItsCodeInDocumentOrderThenNamesValidationAndID)
{
    const std::string rotationThird = "<axis id=\"C\" type=\"rotation\" order=\"third\" "
                                      "pos=\"table\" x=\"0\" y=\"0\" z=\"1\" minvalue=\"0\" "
                                      "maxvalue=\"90\" rzx=\"0\" rzy=\"0\" rzz=\"0\"/>\n";
    const std::string sevenAxes = kXYZ +
                                  "<axis id=\"A\" type=\"rotation\" order=\"first\" pos=\"table\" "
                                  "x=\"1\" y=\"0\" z=\"0\" rzx=\"0\" rzy=\"0\" rzz=\"0\"/>\n" +
                                  Translation("U", "first") + Translation("V", "second") +
                                  Translation("W", "third");
    const struct
    {
        const char* label;
        std::string file;
        const char* id;
        bool validate;
        Outcome expected;
    } cases[] = {
        {"empty file", "", "", false, {"misc", 0, "Xml file not found."}},
        {"not XML",
         "<machine_definition><machine_data",
         "",
         false,
         {"misc", 0, "Xml file not found."}},
        {"version not a number",
         Document(MachineData("version=\"abc\" units=\"metric\""), ""),
         "",
         false,
         {"misc", 2579, kConversion}},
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
         {"misc", 2579, kConversion}},
        {"direction missing",
         Document(kMachineData, Settings("A", "<axis id=\"X\" order=\"first\" pos=\"head\" "
                                              "x=\"1\" y=\"0\"/>")),
         "",
         false,
         {"misc", 2579, kConversion}},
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
        SCOPED_TRACE(c.label);
        const std::string path = Put("case.xml", c.file);
        const Outcome outcome =
            OutcomeOf([&] { qvMachDefXMLReader::Read(path, c.id, c.validate); });
        EXPECT_EQ(outcome.kind, c.expected.kind);
        EXPECT_EQ(outcome.code, c.expected.code);
        EXPECT_EQ(outcome.text, c.expected.text);
    }
}

TEST_F(PostDefinitionXML, AParseFailureKeepsTinyXMLsPlaceInItsHistory)
{
    const std::string path = Put("broken.xml", "<machine_definition>\n  <machine_data>\n");
    try
    {
        qvMachDefXMLReader::Read(path, "", false);
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Xml file not found.");
        ASSERT_EQ(e.GetExceptionStack().size(), 1u);
        EXPECT_NE(e.GetExceptionStack()[0].second.find(" at row "), std::string::npos);
        EXPECT_NE(e.GetExceptionStack()[0].second.find(", column "), std::string::npos);
    }
    // A missing file has no history.
    const Outcome missing =
        OutcomeOf([&] { qvMachDefXMLReader::Read(folder.File("none.xml"), "", false); });
    EXPECT_EQ(missing.text, "Xml file not found.");
}

TEST_F(PostDefinitionXML, TheWalkNeverClimbsBack)
{
    // machine_data after the post definition is never seen: no version, no units.
    const std::string late =
        Put("late.xml", std::string(kHead) + "<machine_definition><post_definition>" +
                            Settings("A", kXYZ) + "</post_definition>" +
                            MachineData("version=\"abc\" units=\"mm\"") + "</machine_definition>");
    const qvGenericMachDef fromLate = qvMachDefXMLReader::Read(late, "", true);
    EXPECT_EQ(fromLate.GetVersion(), 0.0f);
    EXPECT_EQ(fromLate.GetAxis().size(), 3u);

    // Only the first section is entered when no ID is asked for.
    const std::string two =
        Put("two.xml", Document(kMachineData, Settings("A", kXYZ) +
                                                  Settings("B", kXYZ + Translation("W", "first"))));
    EXPECT_EQ(qvMachDefXMLReader::Read(two, "", false).GetAxis().size(), 3u);

    // The kinematic tree before the post definition is not read.
    const std::string tree =
        Put("tree.xml", std::string(kHead) + "<machine_definition>" + kMachineData +
                            "<axis id=\"K\" type=\"rotation\" order=\"bad\" pos=\"bad\"/>"
                            "<use tool_name=\"kinematic\"/><post_definition>" +
                            Settings("A", kXYZ) + "</post_definition></machine_definition>");
    const qvGenericMachDef fromTree = qvMachDefXMLReader::Read(tree, "", true);
    EXPECT_EQ(fromTree.GetAxis().size(), 3u);
    EXPECT_EQ(fromTree.GetToolName(), "");
    EXPECT_TRUE(fromTree.IsPostDefinitionPresent());
}

TEST_F(PostDefinitionXML, VersionsBelowOnePointFiveReadNoPostDefinition)
{
    const std::string old = Put(
        "old.xml", Document(MachineData("version=\"1.2\" units=\"inch\""), Settings("A", kXYZ)));
    const qvGenericMachDef d = qvMachDefXMLReader::Read(old, "", true);
    EXPECT_FLOAT_EQ(d.GetVersion(), 1.2f);
    EXPECT_EQ(d.GetUnits(), measures::qvUnitsFactory::METRIC);
    EXPECT_TRUE(d.GetAxis().empty());
    EXPECT_EQ(d.GetDetectionMode(), qvGenericMachDef::NOT_SET);
    const Outcome withID = OutcomeOf([&] { qvMachDefXMLReader::Read(old, "A", false); });
    EXPECT_EQ(withID.code, 5059u);
    EXPECT_EQ(withID.text, "Error parsing xml file: Version is to old");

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
    EXPECT_EQ(qvMachDefXMLReader::Read(none, "A", true).GetVersion(), 0.0f);
}

TEST_F(PostDefinitionXML, SectionsAreReadByIDOrByPosition)
{
    const std::string rotation = "<axis id=\"A\" type=\"rotation\" order=\"first\" pos=\"table\" "
                                 "x=\"1\" y=\"0\" z=\"0\" minvalue=\"-90\" maxvalue=\"90\" "
                                 "rzx=\"1\" rzy=\"2\" rzz=\"3\"/>\n";
    const std::string path =
        Put("ab.xml", Document(kMachineData, Settings("A", kXYZ) + Settings("B", kXYZ + rotation)));

    const qvGenericMachDef first = qvMachDefXMLReader::Read(path, "", true);
    EXPECT_EQ(first.GetAxis().size(), 3u);
    EXPECT_EQ(first.GetID(), "");
    EXPECT_EQ(first.GetOriginalPostSettingsID(), "A");

    const qvGenericMachDef b = qvMachDefXMLReader::Read(path, "B", true);
    EXPECT_EQ(b.GetAxis().size(), 4u);
    EXPECT_EQ(b.GetID(), "B");
    EXPECT_EQ(b.GetOriginalPostSettingsID(), "B");
    EXPECT_EQ(b.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "A"}));

    EXPECT_EQ(qvMachDefXMLReader::GetAvailablePostDefinitionsIDs(path),
              (std::vector<std::string>{"A", "B"}));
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
    EXPECT_EQ(both[1].GetAxis().size(), 4u);
    EXPECT_EQ(both[1].GetOriginalPostSettingsID(), "");
}

TEST_F(PostDefinitionXML, AxesSpindlesAndNamesAreReadAsWritten)
{
    const std::string body =
        "<machine_dynamics feed_rate=\"1234.5\" rapid_rate=\"\" tool_change_time=\"7.25x\"/>\n"
        "<axis id=\"side\" type=\"spindle\" x=\"0\" y=\"1\" z=\"0\"/>\n"
        "<axis id=\"cutter\" type=\"spindle\" x=\"1\" y=\"0\" z=\"0\"/>\n"
        "<axis id=\"X\" order=\"first\" pos=\"table\" x=\"1\" y=\"0\" z=\"0\"/>\n"
        "<axis id=\"Y\" type=\"linear\" order=\"second\" pos=\"head\" x=\"0\" y=\"1\" z=\"0\" "
        "minvalue=\"-1.5\" maxvalue=\"2.5mm\"/>\n" +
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
    EXPECT_EQ(d.GetRapidRate(), 0.0);
    EXPECT_EQ(d.GetToolChangeTime(), 7.25);
    ASSERT_EQ(d.GetAxis().size(), 5u);
    const GenericAxis& x = *d.GetAxis()[0];
    EXPECT_EQ(x.GetAxisType(), GenericAxis::TRANSLATION);
    EXPECT_EQ(x.GetAxisPos(), GenericAxis::TABLE);
    EXPECT_EQ(x.GetMinLimit(), 0.0);
    EXPECT_EQ(x.GetMaxLimit(), 0.0);
    const GenericAxis& y = *d.GetAxis()[1];
    EXPECT_EQ(y.GetAxisType(), GenericAxis::TRANSLATION);
    EXPECT_EQ(y.GetMinLimit(), -1.5);
    EXPECT_EQ(y.GetMaxLimit(), 2.5);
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
    EXPECT_EQ(o.GetSpindle().y, 0.0);
    EXPECT_EQ(o.GetSpindle().z, 1.0);
    EXPECT_EQ(o.GetWorkpieceName(), "w");
    EXPECT_EQ(o.GetGenericWorkpiece(), "");
}

} // namespace test_post_definition_xml
