/*
 * Reads whole machine files and checks where the post machine definition came from: the file's own
 * post definition, a settings file beside it or the kinematic tree. Helpers edit the text of the
 * test machines into a fresh folder, and reading happens in the constructor unless a test asks for
 * a deferred reader. A failed read is caught as one given exception type and compared by code and
 * text. The last part spoils a small machine file in one place per case and compares the complete
 * message.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvMPSFile.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_machine_definition_reader
{

namespace
{

typedef post::qvMachDef::Point Point;
typedef std::vector<std::string> Names;

const std::string kMachineFolder = std::string(QV_MACHINES_DIR) + "/";
const std::string kPostFolder = kMachineFolder + "post/";
const char* const kMachines[] = {"mill3x.xml", "mill4x.xml", "mill5x_hh.xml", "mill5x_tt.xml",
                                 "mill5x_ht.xml"};

// Changes the first match and leaves later ones alone. ASSERT_NE needs a function that returns
// void and leaves just this one, so after a miss the test is marked as failed but the caller goes
// on with the text unchanged.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The post_definition section of a machine's short post file, in the given
// detection mode and with the given tool and workpiece names.
std::string PostDefinition(const std::string& machine, const std::string& mode,
                           const std::string& tool = "tool",
                           const std::string& workpiece = "workpiece")
{
    const std::string text = qvtest::ReadFileBytes(kPostFolder + machine);
    const std::size_t begin = text.find("<post_definition>");
    const std::string endTag = "</post_definition>";
    const std::size_t end = text.find(endTag);
    // The section includes its closing tag of 18 characters. With begin at 100 and end at 400 the
    // length is 400 + 18 - 100 = 318.
    std::string section = text.substr(begin, end + endTag.size() - begin);
    // These run even when the new value equals the old one. They then change nothing but still
    // check that the post file has the attribute in the expected form.
    Replace(section, "detection_mode=\"manual_mode\"", "detection_mode=\"" + mode + "\"");
    Replace(section, "tool_name=\"tool\"", "tool_name=\"" + tool + "\"");
    Replace(section, "workpiece_name=\"workpiece\"", "workpiece_name=\"" + workpiece + "\"");
    return section;
}

// A copy of a test machine under a new name, of another version and with a
// post definition added when one is given.
std::string CopyMachine(const qvtest::TempFolder& folder, const std::string& machine,
                        const std::string& name, const std::string& version = "1.7",
                        const std::string& postDefinition = "")
{
    // Just the XML text is copied, not the geometry files that lie beside the machine. The section
    // goes in right before the closing tag, and without a section the second replacement leaves
    // the text as it was.
    std::string text = qvtest::ReadFileBytes(kMachineFolder + machine);
    Replace(text, "version=\"1.7\"", "version=\"" + version + "\"");
    Replace(text, "</machine_definition>", postDefinition + "</machine_definition>");
    const std::string path = folder.File(name);
    qvtest::WriteFileBytes(path, text);
    return path;
}

// The post machine definition of mill3x.
misc::qvAutoPointer<post::qvMachDef> Mill3x(const Point& spindle)
{
    const post::qvMachDef::MatrixPointer none;
    // The lower ends of the translations come before the upper ends, so X runs from 0 to 762, Y
    // from 0 to 406 and Z from -508 to 0.
    return misc::qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef(
        measures::qvUnitsFactory::METRIC, spindle, Point(0, 0, -508), Point(762, 406, 0),
        Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), none, none, true));
}

// Writes a settings file for mill3x. The factory stored in it later decides whether the reader
// also walks the model, and the spindle can be set apart from the default so that a test can tell
// where a direction came from.
void WriteSettings(const std::string& path, post::qvMachDefBuilder::MachDefFactory factory,
                   const Point& spindle = Point(0, 0, 1))
{
    post::qvMachDefBuilder builder;
    builder.SetFactory(factory);
    builder.SetAxisNames({"X", "Y", "Z"});
    builder.SetMachDef(Mill3x(spindle));
    // The constructor does the writing, so the builder has to be filled before this statement. The
    // rates and the tool change time are unusual numbers that the tests look for after reading.
    qvMPSOutput(path, builder,
                post::qvMachDynamics(measures::qvUnitsFactory::METRIC, 1234.0, 4321.0, 7.0));
}

// The reader takes ignoreVersion before simulationOnly, the reverse of the order here, and both
// are bool, so a mix-up would compile. The false after the reparentings makes the constructor read
// at once, which means that errors of the reading are thrown out of this function.
qvMachDefReader Read(const std::string& path, bool simulationOnly = false,
                     bool ignoreVersion = false, bool skipShortFileCheck = false)
{
    return qvMachDefReader(path, "", ignoreVersion, simulationOnly,
                           qvMachDefReader::ReparentingsPointer(), false, true, skipShortFileCheck);
}

// Holds copies of the code and text, because the caught exception is gone once its handler ends.
struct Error
{
    uint32_t code = 0;
    std::string text;
    uint32_t GetErrorCode() const { return code; }
    const std::string& GetErrorMessage() const { return text; }
};

// Code and text of the error of that type the action throws.
template <class Exception> Error ErrorOf(const std::function<void()>& action)
{
    // The handler also takes classes derived from the requested one. An exception of any other
    // type passes through and is reported by the test framework as a failure.
    try
    {
        action();
    }
    catch (const Exception& e)
    {
        return {e.GetErrorCode(), e.GetErrorMessage()};
    }
    // Reached when the action returns without throwing. The default Error has code 0, which some
    // tests expect, so the failure has to be recorded here as well.
    ADD_FAILURE() << "no error";
    return {};
}

void ExpectNear(const Point& actual, const Point& expected, const char* what)
{
    SCOPED_TRACE(what);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "coordinate " << i;
}

} // namespace

// One row of the table below: how to make the file, how to read it and what the reader should then
// report. The rows are filled by position, so the order of the fields matters.
struct ModeCase
{
    const char* name;
    // Makes the file in the folder and gives its path.
    std::function<std::string(const qvtest::TempFolder&)> make;
    bool simulationOnly;
    bool ignoreVersion;
    qvMachDefReader::ReadingMode mode;
    post::qvMachDefBuilder::MachDefFactory factory;
    int axes;
    // The model was walked; its placements were kept; they went into the
    // post definition (the model places them from version 1.7 on).
    bool walked;
    bool transforms;
    bool placed;
};

TEST(MachineDefinitionReader, TheReadingModeFollowsVersionDetectionAndSettingsFile)
{
    using post::qvMachDefBuilder;
    typedef qvMachDefReader R;
    // Returns the function that makes the file later, when the case runs in its own folder. The
    // values are captured by copy, since these parameters are gone by then.
    const auto machine = [](const char* version, const char* mode)
    {
        return [=](const qvtest::TempFolder& f)
        {
            return CopyMachine(f, "mill3x.xml", "m.xml", version,
                               mode == nullptr ? "" : PostDefinition("mill3x.xml", mode));
        };
    };
    const auto old = [](qvMachDefBuilder::MachDefFactory factory, const char* mode)
    {
        return [=](const qvtest::TempFolder& f)
        {
            // The settings file has the machine file's name with another extension and lies in the
            // same folder, which is how the reader finds it.
            WriteSettings(f.File("m.mps"), factory);
            return CopyMachine(f, "mill3x.xml", "m.xml", "1.4",
                               mode == nullptr ? "" : PostDefinition("mill3x.xml", mode));
        };
    };
    // The short file is read where it lies, so the folder is not used.
    const auto shortFile = [](const qvtest::TempFolder&) { return kPostFolder + "mill5x_hh.xml"; };
    // From version 1.5 on, the file's own post definition governs unless the simulation model
    // alone is asked for. For the 1.4 files the factory in the settings file decides: a manual one
    // is used alone, a semi-automatic one together with the model, and a fully automatic one
    // leaves everything to the model. When the version is ignored, the settings file is passed
    // over too, and the model is all that is left.
    const std::vector<ModeCase> cases = {
        {"short manual file", shortFile, false, false, R::PostDefinition, qvMachDefBuilder::MANUAL,
         5, false, false, false},
        {"manual post definition", machine("1.7", "manual_mode"), false, false, R::PostDefinition,
         qvMachDefBuilder::MANUAL, 3, true, true, true},
        {"semi-automatic post definition", machine("1.7", "autodetect_semiautomatic"), false, false,
         R::PostDefinition, qvMachDefBuilder::SEMI_AUTOMATIC, 3, true, true, true},
        {"fully automatic post definition", machine("1.7", "autodetect_full"), false, false,
         R::PostDefinition, qvMachDefBuilder::FULL_AUTOMATIC, 3, true, true, true},
        {"no post definition", machine("1.7", nullptr), false, false, R::SimulationModelOnly,
         qvMachDefBuilder::FULL_AUTOMATIC, 3, true, true, true},
        {"simulation only over a manual post definition", machine("1.7", "manual_mode"), true,
         false, R::SimulationModelOnly, qvMachDefBuilder::FULL_AUTOMATIC, 3, true, true, true},
        {"1.5 reads its own post definition", machine("1.5", "manual_mode"), false, false,
         R::PostDefinition, qvMachDefBuilder::MANUAL, 3, true, true, true},
        {"1.4 with a manual settings file", old(qvMachDefBuilder::MANUAL, nullptr), false, false,
         R::SettingsFileOnly, qvMachDefBuilder::MANUAL, 3, false, false, false},
        {"1.4 with a semi-automatic settings file", old(qvMachDefBuilder::SEMI_AUTOMATIC, nullptr),
         false, false, R::SettingsFileAndModel, qvMachDefBuilder::SEMI_AUTOMATIC, 3, true, true,
         false},
        {"1.4 with a fully automatic settings file", old(qvMachDefBuilder::FULL_AUTOMATIC, nullptr),
         false, false, R::SimulationModelOnly, qvMachDefBuilder::FULL_AUTOMATIC, 3, true, true,
         false},
        {"1.4 without settings file", machine("1.4", nullptr), false, false, R::SimulationModelOnly,
         qvMachDefBuilder::FULL_AUTOMATIC, 3, true, true, false},
        // The XML reader takes no post definition from a file before 1.5.
        {"1.4 with both, the version ignored", old(qvMachDefBuilder::SEMI_AUTOMATIC, "manual_mode"),
         false, true, R::SimulationModelOnly, qvMachDefBuilder::FULL_AUTOMATIC, 3, true, true,
         false},
        {"1.4 with both", old(qvMachDefBuilder::MANUAL, "manual_mode"), false, false,
         R::SettingsFileOnly, qvMachDefBuilder::MANUAL, 3, false, false, false},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::TempFolder folder;
        // The reader is made in the same statement that makes the file, and the file has to exist
        // before the constructor runs.
        const qvMachDefReader reader = Read(c.make(folder), c.simulationOnly, c.ignoreVersion);
        EXPECT_EQ(reader.GetReadingMode(), c.mode);
        const post::qvMachDefBuilder& builder = reader.GetMachDefBuilder();
        EXPECT_EQ(builder.GetFactory(), c.factory);
        // An assertion, because the checks below go through this pointer.
        ASSERT_FALSE(builder.GetMachDef().IsNull());
        EXPECT_EQ(post::qvMachDefUtils::GetMachDefAxisCount(builder.GetMachDef()), c.axes);
        EXPECT_EQ(reader.GetToolName(), "tool");
        EXPECT_EQ(reader.GetWorkpieceName(), "workpiece");
        // Transforms kept by the reader and transforms put into the definition are separate
        // results. The 1.4 cases that walk the model have the first without the second.
        EXPECT_EQ(!builder.GetMachDef()->GetWorkpieceTransform().IsNull(), c.placed);
        EXPECT_EQ(!builder.GetMachDef()->GetHolderTransform().IsNull(), c.placed);
        // The spindle directions are keyed by tool name. There is one entry in each of these
        // cases, even when no model was walked.
        EXPECT_EQ(reader.GetSpindlesDir().size(), 1u);
        EXPECT_EQ(reader.GetSpindlesDir().count("tool"), 1u);
        // The names found come from the walk, so they stay empty when the definition was taken
        // from a file alone.
        EXPECT_EQ(reader.GetTranAxisFound(), c.walked ? Names({"X", "Y", "Z"}) : Names());
        EXPECT_EQ(!reader.GetTransfMatrix().IsNull(), c.transforms);
    }
}

TEST(MachineDefinitionReader, ASettingsFileOfAManualMachineGivesTheDefaultNames)
{
    qvtest::TempFolder folder;
    // The spindle differs from the default of WriteSettings, so the direction checked below can be
    // traced to this settings file.
    WriteSettings(folder.File("m.mps"), post::qvMachDefBuilder::MANUAL, Point(1, 0, 0));
    const qvMachDefReader reader = Read(CopyMachine(folder, "mill3x.xml", "m.xml", "1.4"));
    EXPECT_EQ(reader.GetReadingMode(), qvMachDefReader::SettingsFileOnly);
    EXPECT_EQ(reader.GetToolName(), "tool");
    EXPECT_EQ(reader.GetWorkpieceName(), "workpiece");
    ASSERT_EQ(reader.GetSpindlesDir().size(), 1u);
    ExpectNear(reader.GetSpindlesDir().at("tool"), Point(1, 0, 0), "spindle");
    EXPECT_EQ(reader.GetMachDefBuilder().GetAxisNames(), Names({"X", "Y", "Z"}));
    EXPECT_EQ(reader.GetMachDynamics().GetFeedRate(), 1234.0);
    EXPECT_EQ(reader.GetMachDynamics().GetRapidRate(), 4321.0);
    EXPECT_EQ(reader.GetMachDynamics().GetToolChangeTime(), 7.0);
    // The model is not walked in this mode, so no names are collected.
    EXPECT_TRUE(reader.GetRotAxisFound().empty());
}

TEST(MachineDefinitionReader, TheSettingsFileSpindleGuidesTheModelOfASemiAutomaticMachine)
{
    qvtest::TempFolder folder;
    WriteSettings(folder.File("m.mps"), post::qvMachDefBuilder::SEMI_AUTOMATIC, Point(0, 1, 0));
    // The mode combines both sources. The spindle (0, 1, 0) is handed to the interpretation of the
    // model and comes out in its definition, while the feed rate of 1234 is taken over from the
    // settings file.
    const qvMachDefReader reader = Read(CopyMachine(folder, "mill3x.xml", "m.xml", "1.4"));
    EXPECT_EQ(reader.GetReadingMode(), qvMachDefReader::SettingsFileAndModel);
    ExpectNear(reader.GetMachDefBuilder().GetMachDef()->GetSpindleDirection(), Point(0, 1, 0),
               "spindle");
    EXPECT_EQ(reader.GetMachDynamics().GetFeedRate(), 1234.0);
}

TEST(MachineDefinitionReader, OldFilesNeedAnXmlExtensionInAnyCase)
{
    // The settings file is looked for in the case of the machine file's
    // extension, then in either plain case.
    const char* const extensions[][2] = {{"xml", "mps"}, {"XML", "MPS"}, {"Xml", "Mps"},
                                         {"xmL", "mpS"}, {"Xml", "mps"}, {"xml", "MPS"}};
    // The first four rows follow the machine file letter by letter, so xmL looks for mpS. For Xml
    // with mps and for xml with MPS that search fails and the plain lower or upper case is found.
    // The rows say this much just where file names are case sensitive.
    for (const auto& names : extensions)
    {
        SCOPED_TRACE(std::string(names[0]) + " " + names[1]);
        qvtest::TempFolder folder;
        WriteSettings(folder.File(std::string("m.") + names[1]), post::qvMachDefBuilder::MANUAL);
        const std::string path =
            CopyMachine(folder, "mill3x.xml", std::string("m.") + names[0], "1.4");
        EXPECT_EQ(Read(path).GetReadingMode(), qvMachDefReader::SettingsFileOnly);
    }
    // What counts is the last extension, so m.xml.bak is refused although it contains .xml. The
    // text starts with the file's name without its folder.
    for (const char* name : {"m.txt", "m", "m.xml.bak"})
    {
        SCOPED_TRACE(name);
        qvtest::TempFolder folder;
        const std::string path = CopyMachine(folder, "mill3x.xml", name, "1.4");
        const Error e = ErrorOf<qvLintrexException>([&] { Read(path); });
        EXPECT_EQ(e.GetErrorCode(), 5300u);
        EXPECT_EQ(e.GetErrorMessage(),
                  std::string(name) +
                      ": Wrong xml file passed to function qvMachDefReader::Read().");
    }
}

TEST(MachineDefinitionReader, ASettingsFileThatExistsButDoesNotOpenIsAnError)
{
    // A socket is there, yet no stream opens it, even for root.
    qvtest::TempFolder folder;
    const std::string settings = folder.File("m.mps");
    // Binding leaves the socket's entry in the folder after the program has ended. The system
    // limits the length of such a path to about a hundred characters, so a long temporary folder
    // also leads to the skip.
    if (qvtest::RunProgram({"python3", "-c",
                            "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])",
                            settings}) != 0)
        GTEST_SKIP() << "no socket could be made";
    const std::string path = CopyMachine(folder, "mill3x.xml", "m.xml", "1.4");
    const Error e = ErrorOf<misc::qvException>([&] { Read(path); });
    EXPECT_EQ(e.GetErrorCode(), 0u);
    // The machine's file is named before the settings file that failed.
    EXPECT_EQ(e.GetErrorMessage(), "m.xml: File open failed.\nFile: '" + settings + "'");
}

TEST(MachineDefinitionReader, AShortFileMustBeManual)
{
    qvtest::TempFolder folder;
    std::string text = qvtest::ReadFileBytes(kPostFolder + "mill3x.xml");
    // The mode is the one thing changed, so the file is still a short one. That is what the
    // IsShortXML check at the end confirms: the mode plays no part in its answer.
    Replace(text, "manual_mode", "autodetect_semiautomatic");
    const std::string path = folder.File("short.xml");
    qvtest::WriteFileBytes(path, text);
    const Error e = ErrorOf<post::qvPostException>([&] { Read(path); });
    EXPECT_EQ(e.GetErrorCode(), 5077u);
    EXPECT_EQ(e.GetErrorMessage(),
              "short.xml: Error parsing xml file: Only manual_mode is possible in short-xml file.");
    EXPECT_TRUE(qvMachDefReader::IsShortXML(path));
    EXPECT_FALSE(qvMachDefReader::IsShortXML(kMachineFolder + "mill3x.xml"));
}

TEST(MachineDefinitionReader, AShortManualFileReadsAlsoWithoutTheShortFileCheck)
{
    // The operation builder's flags: the model is tried, finds nothing and
    // the post definition governs.
    const qvMachDefReader reader = Read(kPostFolder + "mill4x.xml", false, false, true);
    EXPECT_EQ(reader.GetReadingMode(), qvMachDefReader::PostDefinition);
    EXPECT_EQ(post::qvMachDefUtils::GetMachDefAxisCount(reader.GetMachDefBuilder().GetMachDef()),
              4);
    // No placements were kept, which shows that the model contributed nothing to this definition.
    EXPECT_TRUE(reader.GetTransfMatrix().IsNull());
}

TEST(MachineDefinitionReader, TheWorkpieceIsCheckedBeforeTheTool)
{
    // Names that should be refused, with the error that is reported. In the first two rows both
    // names are wrong and the workpiece's error, 5075, is the one that comes out.
    struct Case
    {
        const char* mode;
        const char* tool;
        const char* workpiece;
        uint32_t code;
        const char* text;
    };
    // An empty name is treated like an unknown one. A name that exists but belongs to something
    // else is refused as well: spindle is a transform of this machine, not a tool.
    const Case cases[] = {
        {"manual_mode", "nosuch", "nosuch", 5075,
         "Error parsing xml file: Workpiece does not exist."},
        {"manual_mode", "", "", 5075, "Error parsing xml file: Workpiece does not exist."},
        {"manual_mode", "nosuch", "workpiece", 5074,
         "Error parsing xml file: Tool does not exist."},
        {"manual_mode", "", "workpiece", 5074, "Error parsing xml file: Tool does not exist."},
        {"autodetect_semiautomatic", "tool2x", "stock", 5075,
         "Error parsing xml file: Workpiece does not exist."},
        {"autodetect_semiautomatic", "spindle", "workpiece", 5074,
         "Error parsing xml file: Tool does not exist."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + " " + c.tool + " " + c.workpiece);
        qvtest::TempFolder folder;
        const std::string path =
            CopyMachine(folder, "mill3x.xml", "m.xml", "1.7",
                        PostDefinition("mill3x.xml", c.mode, c.tool, c.workpiece));
        const Error e = ErrorOf<post::qvPostException>([&] { Read(path); });
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), std::string("m.xml: ") + c.text);
    }
}

TEST(MachineDefinitionReader, TheToolAndWorkpieceTransformsAreTheModelPlacements)
{
    for (const char* mode : {"manual_mode", "autodetect_semiautomatic"})
        for (const bool generic : {false, true})
        {
            SCOPED_TRACE(std::string(mode) + (generic ? " generic workpiece" : ""));
            qvtest::TempFolder folder;
            std::string section = PostDefinition("mill3x.xml", mode);
            // Without a workpiece name the model finds the workpiece of the object named.
            if (generic)
                Replace(section, "workpiece_name=\"workpiece\"", "workpiece=\"workpiece\"");
            const std::string path = CopyMachine(folder, "mill3x.xml", "m.xml", "1.7", section);
            const qvMachDefReader reader = Read(path);
            EXPECT_EQ(reader.GetWorkpieceName(), "workpiece");
            // These references point into the reader's definition, so the reader has to stay in
            // scope for the checks.
            const post::qvMachDef& definition = *reader.GetMachDefBuilder().GetMachDef();
            const post::qvMachDef::Matrix& workpiece = *definition.GetWorkpieceTransform();
            const post::qvMachDef::Matrix& holder = *definition.GetHolderTransform();
            const post::qvMachDef::Matrix& inverse = *definition.GetInverseHolderTransform();
            // README: workpiece_transform (381, 203, -650), spindle (0, 0, -150).
            const double workpieceShift[3] = {381, 203, -650};
            const double holderShift[3] = {0, 0, -150};
            for (int row = 0; row < 3; ++row)
            {
                // Column 3 holds the shift and the first three columns the rotation, which is the
                // identity for both. The inverse of a pure shift is the shift with its sign
                // turned, so the holder's -150 in row 2 becomes 150. The zeros turn into -0.0,
                // which compares equal to 0.
                EXPECT_EQ(workpiece(row, 3), workpieceShift[row]);
                EXPECT_EQ(holder(row, 3), holderShift[row]);
                EXPECT_EQ(inverse(row, 3), -holderShift[row]);
                for (int column = 0; column < 3; ++column)
                {
                    EXPECT_EQ(workpiece(row, column), row == column ? 1.0 : 0.0);
                    EXPECT_EQ(holder(row, column), row == column ? 1.0 : 0.0);
                }
            }
            // The placements of the model stay in their set.
            post::qvMachDef::Matrix found;
            EXPECT_TRUE(reader.GetTransfMatrix()->FindToolMatrix("tool", found));
        }
}

TEST(MachineDefinitionReader, AFailingModelKeepsTheNamesFound)
{
    // Semi-automatic with names the model lacks: the post error passes, the
    // names met stay readable through a deferred reader.
    qvtest::TempFolder folder;
    std::string section = PostDefinition("mill3x.xml", "autodetect_semiautomatic");
    // The post definition now asks for an axis U while the model still has X, so the two cannot be
    // matched.
    Replace(section, "id=\"X\"", "id=\"U\"");
    const std::string path = CopyMachine(folder, "mill3x.xml", "m.xml", "1.7", section);
    // The first true after the reparentings defers the reading to Read. Had the constructor
    // thrown, there would be no object left to ask for the names found.
    qvMachDefReader reader(path, "", false, false, qvMachDefReader::ReparentingsPointer(), true,
                           true, false);
    EXPECT_NE(ErrorOf<post::qvPostException>([&] { reader.Read(); }).GetErrorCode(), 0u);
    EXPECT_FALSE(reader.GetTranAxisFound().empty());
    // A manual definition governs over the same failure.
    const std::string manual = CopyMachine(folder, "mill3x.xml", "n.xml", "1.7",
                                           [&]
                                           {
                                               std::string s =
                                                   PostDefinition("mill3x.xml", "manual_mode");
                                               Replace(s, "id=\"X\"", "id=\"U\"");
                                               return s;
                                           }());
    const qvMachDefReader governed = Read(manual);
    EXPECT_EQ(governed.GetReadingMode(), qvMachDefReader::PostDefinition);
    // The failure of the model is not passed on here, but its results are dropped: no placements,
    // no holder transform. The axis names, with U, come from the post definition.
    EXPECT_TRUE(governed.GetTransfMatrix().IsNull());
    EXPECT_TRUE(governed.GetMachDefBuilder().GetMachDef()->GetHolderTransform().IsNull());
    EXPECT_EQ(governed.GetMachDefBuilder().GetAxisNames(), Names({"U", "Y", "Z"}));
}

TEST(MachineDefinitionReader, ACopyHasItsOwnDefinition)
{
    const qvMachDefReader reader = Read(kPostFolder + "mill5x_ht.xml");
    const qvMachDefReader copy(reader);
    // The pointers differ, so the copy made a definition of its own. Sharing one would let a
    // change through one reader show up in the other.
    EXPECT_NE(copy.GetMachDefBuilder().GetMachDef().GetPointer(),
              reader.GetMachDefBuilder().GetMachDef().GetPointer());
    EXPECT_EQ(copy.GetMachDefBuilder().GetAxisNames(), reader.GetMachDefBuilder().GetAxisNames());
    EXPECT_EQ(copy.GetReadingMode(), reader.GetReadingMode());
    // A deferred reader holds no definition yet and still copies.
    const qvMachDefReader deferred(kPostFolder + "mill5x_ht.xml", true, true);
    const qvMachDefReader deferredCopy(deferred);
    EXPECT_TRUE(deferredCopy.GetMachDefBuilder().GetMachDef().IsNull());
}

TEST(MachineDefinitionReader, TheProbesOfAFile)
{
    qvtest::TempFolder folder;
    // Version 1.6 differs from the 1.7 of the original, so the version check shows that the number
    // comes from the file.
    const std::string withPost = CopyMachine(folder, "mill5x_ht.xml", "p.xml", "1.6",
                                             PostDefinition("mill5x_ht.xml", "manual_mode"));
    EXPECT_TRUE(qvMachDefReader::IsPostDefinitionPresent(withPost));
    EXPECT_FALSE(qvMachDefReader::IsPostDefinitionPresent(kMachineFolder + "mill5x_ht.xml"));
    EXPECT_FLOAT_EQ(qvMachDefReader::GetXMLVersion(withPost), 1.6f);
    EXPECT_FLOAT_EQ(qvMachDefReader::GetXMLVersion(kMachineFolder + "mill5x_ht.xml"), 1.7f);
    // The probes are static and take a path, so no reader is built for them.
    EXPECT_EQ(qvMachDefReader::GetParent(withPost, "workpiece"), "workpiece_transform");
    EXPECT_EQ(qvMachDefReader::GetParentTransform(withPost, "tool",
                                                  qvMachDefReader::ReparentingsPointer()),
              "spindle");
}

// The kinematic tree of each test machine and its short post file give the
// same post definition.
TEST(MachineDefinitionReader, TheModelAndTheShortPostFileAgree)
{
    for (const char* machine : kMachines)
    {
        SCOPED_TRACE(machine);
        const qvMachDefReader model = Read(kMachineFolder + machine);
        const qvMachDefReader post = Read(kPostFolder + machine);
        EXPECT_EQ(model.GetReadingMode(), qvMachDefReader::SimulationModelOnly);
        // The first three axis names are the translations. A 5-axis machine has 5 - 3 = 2
        // rotations and mill3x has none.
        EXPECT_EQ(model.GetRotAxisFound().size(),
                  post.GetMachDefBuilder().GetAxisNames().size() - 3);
        EXPECT_EQ(post.GetReadingMode(), qvMachDefReader::PostDefinition);
        const post::qvMachDef& a = *model.GetMachDefBuilder().GetMachDef();
        const post::qvMachDef& b = *post.GetMachDefBuilder().GetMachDef();
        // Stops the test at the first machine whose counts differ, because the casts further down
        // go by the count of the model's definition and are applied to both.
        ASSERT_EQ(a.GetNumberOfAxes(), b.GetNumberOfAxes());
        EXPECT_EQ(model.GetMachDefBuilder().GetAxisNames(),
                  post.GetMachDefBuilder().GetAxisNames());
        ExpectNear(a.GetSpindleDirection(), b.GetSpindleDirection(), "spindle");
        ExpectNear(a.GetMinimum(), b.GetMinimum(), "minimum");
        ExpectNear(a.GetMaximum(), b.GetMaximum(), "maximum");
        ExpectNear(a.GetXAxisDirection(), b.GetXAxisDirection(), "x");
        ExpectNear(a.GetYAxisDirection(), b.GetYAxisDirection(), "y");
        ExpectNear(a.GetZAxisDirection(), b.GetZAxisDirection(), "z");
        EXPECT_EQ(model.GetFirstTrAxis(), post.GetFirstTrAxis());
        EXPECT_EQ(model.GetSecondTrAxis(), post.GetSecondTrAxis());
        EXPECT_EQ(model.GetThirdTrAxis(), post.GetThirdTrAxis());
        // For a 3-axis machine neither of the two branches runs and the comparison above is
        // complete. For 4 and 5 axes the rotations are compared as well, including the
        // configuration.
        if (a.GetNumberOfAxes() == post::qvMachDef::AXES_4)
        {
            const post::qv4axMachDef x = post::qvMachDefUtils::Cast4axMachDef(a);
            const post::qv4axMachDef y = post::qvMachDefUtils::Cast4axMachDef(b);
            EXPECT_EQ(x.GetConfiguration(), y.GetConfiguration());
            ExpectNear(x.GetRotaryAxisDirection(), y.GetRotaryAxisDirection(), "rotary");
            ExpectNear(x.GetRotaryAxisPoint(), y.GetRotaryAxisPoint(), "rotary point");
            EXPECT_NEAR(x.GetMinAngle(), y.GetMinAngle(), 1e-4);
            EXPECT_NEAR(x.GetMaxAngle(), y.GetMaxAngle(), 1e-4);
        }
        if (a.GetNumberOfAxes() == post::qvMachDef::AXES_5)
        {
            const post::qv5axMachDef x = post::qvMachDefUtils::Cast5axMachDef(a);
            const post::qv5axMachDef y = post::qvMachDefUtils::Cast5axMachDef(b);
            EXPECT_EQ(x.GetConfiguration(), y.GetConfiguration());
            ExpectNear(x.GetFirstRotaryDirection(), y.GetFirstRotaryDirection(), "first");
            ExpectNear(x.GetSecondRotaryDirection(), y.GetSecondRotaryDirection(), "second");
            ExpectNear(x.GetFirstRotaryPoint(), y.GetFirstRotaryPoint(), "first point");
            ExpectNear(x.GetSecondRotaryPoint(), y.GetSecondRotaryPoint(), "second point");
            EXPECT_NEAR(x.GetFirstMinAngle(), y.GetFirstMinAngle(), 1e-4);
            EXPECT_NEAR(x.GetFirstMaxAngle(), y.GetFirstMaxAngle(), 1e-4);
            EXPECT_NEAR(x.GetSecondMinAngle(), y.GetSecondMinAngle(), 1e-4);
            EXPECT_NEAR(x.GetSecondMaxAngle(), y.GetSecondMaxAngle(), 1e-4);
        }
    }
}

} // namespace test_machine_definition_reader

namespace test_machine_definition_reader
{

// A small machine without geometry files; each case spoils one thing of it.
const std::string kSmallMachine = std::string(QV_MACHINES_DIR) + "/../qvsim/mill3x_small.xml";

// One way to spoil the small machine file and the error that should follow. The message is
// compared in full, with the line number where the text gives one.
struct BadMachineFile
{
    const char* name;
    // The text put in place of `from` (the whole file when `from` is empty).
    std::string from;
    std::string to;
    uint32_t code;
    std::string message;
};

// The test framework finds this through the namespace of its argument, so it has to stay next to
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadMachineFile& c, std::ostream* os)
{
    *os << c.name;
}

// Needs no state of its own; it exists to hand the row to the test.
class BadMachineFileIsRefused : public ::testing::TestWithParam<BadMachineFile>
{
};

// The user gets one line that names the file, the line where there is one,
// the element and what is wrong with it; "Xml file not found." is never told
// of a file that is there.
TEST_P(BadMachineFileIsRefused, NamingFileLineAndElement)
{
    const BadMachineFile& c = GetParam();
    std::string text = qvtest::ReadFileBytes(kSmallMachine);
    // An empty search text would be found at position 0 and the new text would be put in front of
    // the machine, so replacing the whole file needs its own branch.
    if (c.from.empty())
        text = c.to;
    else
    {
        const size_t at = text.find(c.from);
        // Guards against a changed machine file: a text that is no longer there would leave the
        // file intact and the test would wait for an error in vain.
        ASSERT_NE(std::string::npos, at) << c.from;
        text.replace(at, c.from.size(), c.to);
    }
    qvtest::TempFolder folder;
    const std::string path = folder.File("mill.xml");
    qvtest::WriteFileBytes(path, text);
    // Asks for the simulation model alone, so neither a post definition nor a settings file has a
    // part in the error.
    const Error e = ErrorOf<misc::qvException>([&] { Read(path, true); });
    EXPECT_EQ(c.code, e.GetErrorCode());
    EXPECT_EQ(c.message, e.GetErrorMessage());
}

const BadMachineFile kBadMachineFiles[] = {
    {"Empty", "", "", 0, "mill.xml: Xml file not found.: not an XML file"},
    {"NotXml", "", "X = 10\nY = 20\n", 0, "mill.xml: Xml file not found.: not an XML file"},
    {"Truncated", "</machine_definition>", "", 0,
     "mill.xml, line 20: Xml file not found.: not an XML file"},
    {"NoTool", "<geometry name=\"tool\" objtype=\"tool\" alpha=\"0.0\" reflectivity=\"0.1\" />", "",
     5037,
     "mill.xml: A translation axis missing in xml.: fewer than three translation axes carry the "
     "tool or the workpiece (geometry of objtype tool or workpiece)"},
    // A rotary axis needs its base point: the attribute that is not there.
    {"RotaryWithoutItsBasePoint", "id=\"Z\" type=\"translation\"", "id=\"Z\" type=\"rotation\"", 70,
     "mill.xml: Error in the machine file: <axis>, ID - \" Z \" : line 7: the rzz of <axis> is "
     "not a number: \"\"( Conversion from string to value failed. )"},
    {"LimitNotANumber", "maxvalue=\"500.0\"", "maxvalue=\"5OO\"", 70,
     "mill.xml: Error in the machine file: <axis>, ID - \" X \" : line 5: the maxvalue of <axis> "
     "is not a number: \"5OO\"( Conversion from string to value failed. )"},
    {"DirectionNotFinite", "x=\"1.0\" y=\"0.0\" z=\"0.0\" minvalue",
     "x=\"nan\" y=\"0.0\" z=\"0.0\" minvalue", 70,
     "mill.xml: Error in the machine file: <axis>, ID - \" X \" : line 5: the x of <axis> is not "
     "a finite number: \"nan\"( Conversion from string to value failed. )"},
};

// The generated names become part of the test names, so they have to be unique and may hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadMachineFileIsRefused, ::testing::ValuesIn(kBadMachineFiles),
                         [](const ::testing::TestParamInfo<BadMachineFile>& info)
                         { return std::string(info.param.name); });

TEST(BadMachineFileIsRefused, AMissingFileIsToldSo)
{
    // No file is written, so this case cannot go through the table, which creates one each time.
    // The table's cases run under the prefix Cases/, which keeps the two suites of this name
    // apart.
    qvtest::TempFolder folder;
    const Error e = ErrorOf<misc::qvException>([&] { Read(folder.File("mill.xml"), true); });
    EXPECT_EQ(0u, e.GetErrorCode());
    EXPECT_EQ("mill.xml: Xml file not found.: no such file", e.GetErrorMessage());
}

} // namespace test_machine_definition_reader
