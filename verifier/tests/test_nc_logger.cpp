/*
 * Runs the NC logger against a temporary folder and compares the files it leaves with exact texts.
 * A fixture writes the debug settings that switch the log on and choose its type, name root and
 * folder; a test then creates a logger, logs stocks, moves or tools, and reads the files back in
 * the order of their numbers. The logger remembers the last position across records and files, so
 * the order of moves in a test decides where a positioning record appears. Further tests cover
 * failures that must not reach the caller and the roll angle computed from a frame.
 */
#include "verifier/util/qvvNcLogger.h"

#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvTempFolder.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test_nc_logger
{

namespace
{

namespace fs = std::filesystem;
using Verifier::qvvNcLogger;
typedef MATH::Frame<float> Frame;
typedef MATH::Quaternion<float> Quaternion;
typedef cadcam::qvTPoint3d<float> P3f;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// Without an orientation the tool axis is +z and the roll 0, as the expected texts show.
Frame At(float x, float y, float z, const Quaternion& orientation = Quaternion())
{
    return Frame(P3f(x, y, z), orientation);
}

// A turn of -90 degrees about z: the tool's x axis points along -y.
const Quaternion kRolledBack(0.70710678f, 0.0f, 0.0f, -0.70710678f);

// The NC log switched on into a folder of its own, with the settings of each
// test written as a watched settings file.
class NcLog : public ::testing::Test
{
protected:
    // Each test starts with the log on and of type NC. A test that needs other settings calls
    // Configure or Start again, which replaces these.
    void SetUp() override { Configure(true, "NC"); }
    void TearDown() override { Stop(); }

    // An empty folder means the fixture's own temporary folder. It cannot be the default argument
    // itself, because a default argument cannot use a non-static member.
    void Configure(bool enabled, const std::string& type, const std::string& root = "RunLog",
                   const std::string& folder = std::string())
    {
        Start("[DebugEngine]\nNCLogEnabled=" + std::string(enabled ? "1" : "0") +
              "\nNCLogFileType=" + type + "\nNCLogFileNameRoot=" + root +
              "\nLogFilesLocation=" + (folder.empty() ? m_logs.Path() : folder) + "\n");
    }

    void Start(const std::string& ini)
    {
        // Ends the old settings before the new ones are created. The assignment below would
        // otherwise build the new object first and destroy the old one after it, so that the old
        // one's cleanup would run last.
        Stop();
        m_settings = std::make_unique<qvvtest::ScopedDebugSettings>(ini);
    }

    void Stop() { m_settings.reset(); }

    // The files in the log folder, ordered by their number.
    std::vector<std::string> Files(const std::string& extension) const
    {
        std::vector<std::pair<unsigned long, std::string>> numbered;
        for (const auto& entry : fs::directory_iterator(m_logs.Path()))
        {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != extension)
                continue;
            // The number follows the last underscore: in "RunLog_12.nc" it starts at index 7, and
            // stoul stops at the dot and gives 12. A name without a number in this place makes
            // stoul throw.
            const size_t digits = name.find_last_of('_') + 1;
            numbered.emplace_back(std::stoul(name.substr(digits)), name);
        }
        // Compares the numbers first, so file 9 comes before file 10; sorted as text they would be
        // the other way round.
        std::sort(numbered.begin(), numbered.end());
        std::vector<std::string> names;
        for (const auto& entry : numbered)
            names.push_back(entry.second);
        return names;
    }

    std::string OnlyLog(const std::string& extension = ".nc") const
    {
        // More or fewer files than one is reported without ending the test. With no file at all
        // the text is empty, so front() is not called on an empty list.
        const std::vector<std::string> files = Files(extension);
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : Read(files.front());
    }

    std::string Read(const std::string& name) const
    {
        // The bytes have to arrive unchanged, since the expected texts contain the CR LF line
        // ends.
        return qvtest::ReadFileBytes(m_logs.File(name));
    }

    qvtest::TempFolder m_logs;
    // Declared after the folder, so it would be destroyed before it; TearDown ends the settings
    // earlier still, while the folder they name exists.
    std::unique_ptr<qvvtest::ScopedDebugSettings> m_settings;
};

// Every number with 8 decimals, every line ended by CR LF, the blanks as the
// records have them.
TEST_F(NcLog, RecordsAreWrittenInTheirExactText)
{
    {
        // Each move up to the last one starts where the one before it ended. That is why the
        // expected text has one MOVE at the beginning and no other until the jump to (1, 2, 3).
        qvvNcLogger log;
        log.LogStockBox(0, 0, 0, 10, 20, 30.5f);
        log.LogStockCylinder(50, 12.5f, 1, 2, 3, 0, 0, 1);
        log.LogLinearMove(At(0, 0, 0), At(10, 0, -1.5f), false);
        log.LogLinearMove(At(10, 0, -1.5f), At(10, 5.25f, -1.5f), true);
        log.LogThreadMove(At(10, 5.25f, -1.5f), At(10, 5.25f, -3), 1.5f, 0.25f, false);
        // The flag true turns the record into RAPID, as for a straight move, but pitch and offset
        // are written all the same.
        log.LogThreadMove(At(10, 5.25f, -3), At(10, 5.25f, -4), 2, -0.25f, true);
        // Arc axes along, across and against the tool axis.
        log.LogCircularMove(At(10, 5.25f, -4), At(12, 7.25f, -4), false, 12, 5.25f, -4, 0, 0, 1);
        log.LogCircularMove(At(12, 7.25f, -4), At(14, 5.25f, -4), false, 12, 5.25f, -4, 1, 0, 0);
        // This arc differs from the two before it in its flag and in its axis, and it is the one
        // written as ARCCL. The axis across the tool axis gives ARCCC like the one along it.
        log.LogCircularMove(At(14, 5.25f, -4), At(12, 3.25f, -4), true, 12, 5.25f, -4, 0, 0, -1);
        // A start elsewhere is positioned first; the roll of x along -y is 270.
        log.LogLinearMove(At(1, 2, 3, kRolledBack), At(1, 2, 4, kRolledBack), false);
    }
    const std::string axis = " TX 0.00000000 TY 0.00000000 TZ 1.00000000 ROLL 0.00000000";
    // Blanks are part of the format: STOCKCYLINDER ends with two of them before the line end, and
    // two follow the word of each move.
    const std::string expected =
        "STOCK 0.00000000 0.00000000 0.00000000 10.00000000 20.00000000 30.50000000 \r\n"
        "STOCKCYLINDER 50.00000000 12.50000000 1.00000000 2.00000000 3.00000000 0.00000000 "
        "0.00000000 1.00000000  \r\n"
        "MOVE  X 0.00000000 Y 0.00000000 Z 0.00000000" +
        axis +
        " ; \r\n"
        "CUT  X 10.00000000 Y 0.00000000 Z -1.50000000" +
        axis +
        " ; \r\n"
        "RAPID  X 10.00000000 Y 5.25000000 Z -1.50000000" +
        axis +
        " ; \r\n"
        "THREAD  X 10.00000000 Y 5.25000000 Z -3.00000000" +
        axis +
        " THREADPITCH 1.50000000 THREADOFFSET 0.25000000 ; \r\n"
        "RAPID  X 10.00000000 Y 5.25000000 Z -4.00000000" +
        axis +
        " THREADPITCH 2.00000000 THREADOFFSET -0.25000000 ; \r\n"
        "ARCCC  X 12.00000000 Y 7.25000000 Z -4.00000000 CX 12.00000000 CY 5.25000000 CZ "
        "-4.00000000" +
        axis +
        " ; \r\n"
        "ARCCC  X 14.00000000 Y 5.25000000 Z -4.00000000 CX 12.00000000 CY 5.25000000 CZ "
        "-4.00000000" +
        axis +
        " ; \r\n"
        "ARCCL  X 12.00000000 Y 3.25000000 Z -4.00000000 CX 12.00000000 CY 5.25000000 CZ "
        "-4.00000000" +
        axis +
        " ; \r\n"
        // The float quaternion's w^2 + z^2 is 1 - 2^-24.
        "MOVE  X 1.00000000 Y 2.00000000 Z 3.00000000 TX 0.00000000 TY 0.00000000 TZ 0.99999994 "
        "ROLL 270.00000000 ; \r\n"
        "CUT  X 1.00000000 Y 2.00000000 Z 4.00000000 TX 0.00000000 TY 0.00000000 TZ 0.99999994 "
        "ROLL 270.00000000 ; \r\n";
    // Compares the whole file, so a record too many fails as surely as a wrong one.
    EXPECT_EQ(OnlyLog(), expected);
}

// Only "CL" selects the CL form: straight moves as GOTO records of their
// start with running block numbers; thread and arc moves add nothing of
// their own.
TEST_F(NcLog, ClFilesHoldGotoRecordsOfTheStarts)
{
    Configure(true, "CL");
    {
        // Four moves in one unbroken chain. The last one starts at (6, 7, 7), where the arc ended,
        // and needs no MOVE: thread and arc moves write nothing here but still advance the
        // remembered position.
        qvvNcLogger log;
        log.LogLinearMove(At(1, 2, 3), At(4, 5, 6), false);
        log.LogThreadMove(At(4, 5, 6), At(4, 5, 7), 1, 0, false);
        log.LogCircularMove(At(4, 5, 7), At(6, 7, 7), false, 5, 5, 7, 0, 0, 1);
        log.LogLinearMove(At(6, 7, 7), At(0, 0, 0), true);
    }
    EXPECT_TRUE(Files(".nc").empty());
    const std::string text = OnlyLog(".cl");
    const std::string move = "MOVE  X 1.00000000 Y 2.00000000 Z 3.00000000 TX 0.00000000 TY "
                             "0.00000000 TZ 1.00000000 ROLL 0.00000000 ; \r\n";
    // Ends just before the block number, which the test does not know in advance. The coordinates
    // are the start of the move, followed by the tool axis.
    const std::string goto1 = "GOTO/1.00000000,2.00000000,3.00000000,0.00000000,0.00000000,"
                              "1.00000000 $$  TP=TP_MODEL-2 Proc. CLEANUP =2  Blk. =";
    const std::string goto2 = "GOTO/6.00000000,7.00000000,7.00000000,0.00000000,0.00000000,"
                              "1.00000000 $$  TP=TP_MODEL-2 Proc. CLEANUP =2  Blk. =";
    // Has to be an ASSERT: if the text were shorter than this beginning, the substr calls below
    // would throw instead of giving a readable failure.
    ASSERT_EQ(text.compare(0, move.size() + goto1.size(), move + goto1), 0) << text;
    std::istringstream lines(text.substr(move.size() + goto1.size()));
    unsigned first = 0;
    std::string rest;
    // Takes the first block number from the file itself. What getline then finds on the line is
    // just the CR, so nothing follows the number.
    lines >> first;
    std::getline(lines, rest);
    EXPECT_EQ(rest, "\r");
    // The second record has to carry the next number, whatever the first one was. As the rest of
    // the file is compared, this also shows that the end point (0, 0, 0) is not written.
    EXPECT_EQ(text.substr(move.size() + goto1.size()),
              std::to_string(first) + "\r\n" + goto2 + std::to_string(first + 1) + "\r\n");

    // The type is compared with its case: "cl" and "Cl" give NC files, and so do an unknown type
    // and an empty one.
    for (const char* type : {"nc", "cl", "Cl", "XYZ", ""})
    {
        SCOPED_TRACE(type);
        // Empties the folder so that OnlyLog counts the file of this round alone. It has to be
        // created again before Configure, since a missing folder switches the log off.
        fs::remove_all(m_logs.Path());
        fs::create_directory(m_logs.Path());
        Configure(true, type);
        {
            qvvNcLogger log;
            log.LogLinearMove(At(0, 0, 0), At(1, 0, 0), false);
        }
        EXPECT_TRUE(Files(".cl").empty());
        EXPECT_NE(OnlyLog(".nc").find("CUT  X 1.00000000"), std::string::npos);
    }
}

// A move that starts where the last one ended is not positioned again, also
// when a new file has begun in between.
TEST_F(NcLog, OnePositioningRecordAcrossFiles)
{
    {
        qvvNcLogger log;
        log.LogLinearMove(At(0, 0, 0), At(1, 1, 1), false);
        log.BeginNewFile();
        log.LogLinearMove(At(1, 1, 1), At(2, 2, 2), false);
        // The orientation is part of the frame.
        log.LogLinearMove(At(2, 2, 2, kRolledBack), At(3, 3, 3, kRolledBack), false);
    }
    const std::vector<std::string> files = Files(".nc");
    ASSERT_EQ(files.size(), 2u);
    // Index 7 is the first character after "RunLog_". The first number is not fixed, so the test
    // asks just for the next one.
    EXPECT_EQ(std::stoul(files[1].substr(7)), std::stoul(files[0].substr(7)) + 1) << files[1];
    EXPECT_EQ(files[0].rfind("RunLog_", 0), 0u);
    const std::string first = Read(files[0]);
    const std::string second = Read(files[1]);
    EXPECT_EQ(first.find("MOVE "), 0u);
    EXPECT_NE(first.find("CUT  X 1.00000000"), std::string::npos);
    // The new file begins with the cut itself: the position reached in the first file still
    // counts.
    EXPECT_EQ(second.find("CUT  X 2.00000000"), 0u) << second;
    // The second move in this file starts at the point already reached, but with the tool rolled
    // by -90 degrees. That makes it a different frame, so a MOVE is written.
    EXPECT_NE(second.find("MOVE  X 2.00000000"), std::string::npos) << second;
    EXPECT_NE(second.find("ROLL 270.00000000"), std::string::npos) << second;
}

// Switched off, nothing is created and no number is used up.
TEST_F(NcLog, SwitchedOffTheLogWritesAndCountsNothing)
{
    {
        // A logger without any record still creates a file, which is empty, and uses up a number.
        // This file gives the number that the last one is compared with.
        qvvNcLogger log;
    }
    Configure(false, "NC");
    {
        qvvNcLogger log;
        log.BeginNewFile();
        log.LogStockBox(0, 0, 0, 1, 1, 1);
        log.LogLinearMove(At(0, 0, 0), At(1, 1, 1), false);
        // Mesh and tool are logged as well, because a mesh would create a file of its own beside
        // the log.
        misc::qvAutoPointer<cadcam::qvContainerMesh<float>> mesh(
            new cadcam::qvContainerMesh<float>(kMetric));
        log.LogStockMesh(mesh);
        log.LogTool(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvWireTool(1, 2, kMetric)));
    }
    // A refused folder switches the log off as well.
    Configure(true, "NC", "RunLog", m_logs.File("missing"));
    {
        qvvNcLogger log;
        log.LogStockBox(0, 0, 0, 1, 1, 1);
    }
    EXPECT_FALSE(fs::exists(m_logs.File("missing")));
    Configure(true, "NC");
    {
        qvvNcLogger log;
    }
    const std::vector<std::string> files = Files(".nc");
    ASSERT_EQ(files.size(), 2u);
    // The two files come from before and after the loggers that were switched off. Consecutive
    // numbers prove that none of those took one.
    EXPECT_EQ(std::stoul(files[1].substr(7)), std::stoul(files[0].substr(7)) + 1);
    // Counts whatever is in the folder, so an STL file or one with another extension would be
    // noticed too.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_logs.Path()), fs::directory_iterator()), 2);
    EXPECT_EQ(Read(files[0]), "");
}

// The meshes go to numbered ASCII STL files beside the log, under the name
// root as it is written (not lower-cased); the log names them.
TEST_F(NcLog, MeshesGoToStlCompanions)
{
    // The smallest mesh that works: three points and one triangle that refers to them by index,
    // with its normal along +z.
    misc::qvAutoPointer<cadcam::qvContainerMesh<float>::PointList> points(
        new cadcam::qvContainerMesh<float>::PointList{P3f(0, 0, 0), P3f(1, 0, 0), P3f(0, 1, 0)});
    misc::qvAutoPointer<cadcam::qvContainerMesh<float>::TriangleList> triangles(
        new cadcam::qvContainerMesh<float>::TriangleList{{0, 1, 2, P3f(0, 0, 1)}});
    misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh(
        new cadcam::qvTMesh<float>(points, triangles, kMetric));
    {
        qvvNcLogger log;
        // The same mesh twice gives two files and two records; it is not recognised as already
        // written.
        log.LogStockMesh(mesh);
        log.LogStockMesh(mesh);
        log.LogTargetMesh(mesh);
    }
    const std::vector<std::string> stocks = Files(".stl");
    ASSERT_EQ(stocks.size(), 3u);
    std::vector<std::string> stockFiles;
    std::string targetFile;
    for (const std::string& name : stocks)
    {
        // Stock files are told by their prefix and anything else is taken for the target file. The
        // count of two below leaves exactly one other name, whose prefix is then checked.
        if (name.rfind("RunLog_stock_", 0) == 0)
            stockFiles.push_back(name);
        else
            targetFile = name;
        const std::string stl = Read(name);
        EXPECT_EQ(stl.rfind("solid", 0), 0u) << name;
        EXPECT_NE(stl.find("endsolid"), std::string::npos) << name;
    }
    ASSERT_EQ(stockFiles.size(), 2u);
    EXPECT_EQ(targetFile.rfind("RunLog_target_", 0), 0u) << targetFile;
    const std::string folder = m_logs.Path() + "/";
    // Files returns the names by number, so this comparison also shows that the stock files are
    // numbered in the order in which they were logged.
    EXPECT_EQ(OnlyLog(), "STOCKFILE " + folder + stockFiles[0] + " \r\nSTOCKFILE " + folder +
                             stockFiles[1] + " \r\nTARGETFILE " + folder + targetFile + " \r\n");
}

// ------------------------------------------------------------ tools

cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder(double diameter, double length)
{
    return cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, length, kMetric);
}

cadcam::qvArborDefinition<double> Arbor()
{
    // The second coordinate is the height, from 0 to 10. GenericToolPartsStandOnEachOther counts
    // on these 10.
    const cadcam::qvTPoint2d<double> points[] = {{3, 0}, {4, 10}};
    return cadcam::qvArborDefinition<double>(points, 2, kMetric);
}

// A revolved tool of no specific type.
class PlainRevolvedTool : public cadcam::qvRevolvedTool
{
public:
    PlainRevolvedTool()
        : cadcam::qvRevolvedTool(cadcam::qvHolderDefinition<double>(30.0, 40.0, kMetric),
                                 cadcam::qvArborDefinition<double>(12.0, 10.0, kMetric), kMetric)
    {
    }
    // The base class asks for these four functions, but their values play no part: the logger
    // fails on this tool with "not registered" before a record is written.
    double GetShoulderLength() const override { return 0; }
    double GetShoulderAndArborHeight() const override { return 0; }
    double GetFluteLength() const override { return 0; }
    double GetDiameter() const override { return 0; }
};

// Builds a lathe tool with or without an extruded insert; the second kind has a cutting part with
// no solid in it. The profile has three points and is left open, so the log writes two lines for
// it, from (0, 0) to (4, 0) and on to (4, 2.5).
cadcam::qvLatheTool LatheTool(bool extruded)
{
    cadcam::qv2dPolyLine<double> profile;
    profile.AddPoint(cadcam::qv2dPoint<double>(0, 0));
    profile.AddPoint(cadcam::qv2dPoint<double>(4, 0));
    profile.AddPoint(cadcam::qv2dPoint<double>(4, 2.5));
    if (!extruded)
        return cadcam::qvLatheTool(cadcam::qvCuttingPartDefinition<double>(kMetric),
                                   cadcam::qvHolderDefinition<double>(kMetric), kMetric);
    cadcam::qvExtrudedSolidDefinition<double> solid(kMetric);
    cadcam::qvExtrudedContourSet<double> set;
    set.m_contours.push_back(profile);
    solid.SetContourSet(set);
    return cadcam::qvLatheTool(cadcam::qvCuttingPartDefinition<double>(solid),
                               cadcam::qvHolderDefinition<double>(kMetric), kMetric);
}

TEST_F(NcLog, ToolsAreWrittenByClass)
{
    typedef misc::qvAutoPointer<cadcam::qvTool> Tool;
    const cadcam::qvHolderDefinition<double> holder(20.0, 30.0, kMetric);
    {
        // A mill's record holds diameter, corner radius and flute length. The ball mill of
        // diameter 10 gives the radius 5, the bull mill its own 1.5, and the end mill a plain
        // "0.0" instead of eight decimals. The 40 passed to each mill does not appear.
        qvvNcLogger log;
        log.LogTool(Tool(new cadcam::qvWireTool(0.25f, 3.0f, kMetric)));
        log.LogTool(
            Tool(new cadcam::qvSpherMill(10, holder, 40, 25, Arbor(), Shoulder(10, 25), kMetric)));
        log.LogTool(
            Tool(new cadcam::qvEndMill(8, holder, 40, 20, Arbor(), Shoulder(8, 20), kMetric)));
        log.LogTool(Tool(
            new cadcam::qvBullMill(12, holder, 40, 30, Arbor(), 1.5, Shoulder(12, 30), kMetric)));
        log.LogTool(Tool(new cadcam::qvLatheTool(LatheTool(true))));
        // A null tool is accepted and adds no record, so the expected text ends with the lathe
        // tool.
        log.LogTool(Tool());
    }
    EXPECT_EQ(OnlyLog(), "WTOOL 0.25000000 3.00000000\r\n"
                         "TOOL 10.00000000 5.00000000 25.00000000 ; \r\n"
                         "TOOL 8.00000000 0.0 20.00000000 ; \r\n"
                         "TOOL 12.00000000 1.50000000 30.00000000 ; \r\n"
                         "LATHETOOL GENERIC \r\n"
                         "Line ps 0.00000000 0.00000000 pe 4.00000000  0.00000000 \r\n"
                         "Line ps 4.00000000 0.00000000 pe 4.00000000  2.50000000 \r\n"
                         ";\r\n");
}

// Each part of a generic tool is written relative to the top of the part
// before it; without a holder the arbor's lines are the last.
TEST_F(NcLog, GenericToolPartsStandOnEachOther)
{
    // The holder definition is left empty, so no HOLDER part may appear after the arbor.
    const cadcam::qvReamer reamer(12, cadcam::qvHolderDefinition<double>(kMetric), 40, 30, Arbor(),
                                  Shoulder(12, 30), kMetric);
    {
        qvvNcLogger log;
        log.LogTool(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvReamer(reamer)));
    }
    const std::string text = OnlyLog();
    std::istringstream lines(text);
    std::vector<std::string> labels;
    std::string line;
    double top = 0.0;      // the highest y of the last part, as written
    double previous = 0.0; // the top of the part before, in tool heights
    bool firstOfPart = false;
    while (std::getline(lines, line))
    {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << line;
        line.pop_back();
        if (line.rfind("line ps ", 0) == 0)
        {
            // Skips the eight characters of "line ps " and reads the start point, the word "pe"
            // and the end point.
            std::istringstream fields(line.substr(8));
            double sx = 0, sy = 0, ex = 0, ey = 0;
            std::string pe;
            fields >> sx >> sy >> pe >> ex >> ey;
            EXPECT_EQ(pe, "pe");
            // Each part above the cutting part starts on the top of the one below.
            if (firstOfPart && labels.back() != "CUTTING ")
            {
                EXPECT_NEAR(sy, 0.0, 1e-9) << "gap below " << labels.back();
            }
            firstOfPart = false;
            // Heights in the file count from the foot of the part, so the foot's own height is
            // added to compare parts with each other.
            top = std::max(top, std::max(sy, ey) + previous);
            continue;
        }
        // Arcs do not contribute to the top; the lines alone determine it.
        if (line.rfind("arc pc ", 0) == 0)
            continue;
        labels.push_back(line);
        if (line != "GENERICTOOL " && line != ";")
        {
            // The top reached so far becomes the foot of the new part. With parts ending at 30, 40
            // and 50, the foot is 0 for the cutting part, 30 for the next and 40 for the arbor.
            // The opening and closing lines of the tool are no parts and leave it alone.
            previous = top;
            firstOfPart = true;
        }
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"GENERICTOOL ", "CUTTING ", "NONCUTTING ", "ARBOR ", ";"}));
    // Flute length 30 and shoulder length 40 under an arbor of height 10.
    EXPECT_NEAR(top, 50.0, 1e-9);
}

// A tool the log cannot write costs its record only: nothing reaches the
// engine, the file is closed, and the next record is written.
TEST_F(NcLog, FailuresStayInsideTheLog)
{
    Configure(true, "NC", "RunLog");
    qvvtest::DebugCapture capture;
    qvvNcLogger log;
    // Both calls fail inside the logger, one on a tool type it does not know and one on a null
    // mesh. The stock box after them proves that the log is still usable.
    EXPECT_NO_THROW(log.LogTool(misc::qvAutoPointer<cadcam::qvTool>(new PlainRevolvedTool())));
    EXPECT_NO_THROW(log.LogStockMesh(misc::qvAutoPointer<cadcam::qvContainerMesh<float>>()));
    log.LogStockBox(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(OnlyLog(), "STOCK 0.00000000 0.00000000 0.00000000 1.00000000 1.00000000 "
                         "1.00000000 \r\n");
    EXPECT_TRUE(Files(".stl").empty());
    const std::vector<std::string> lines = capture.Lines();
    // One line for each failure and none for the record that worked. Configure writes no
    // ShowDebugMessages entry, yet these lines arrive.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("qvvNcLogger::LogTool failed: Tool not registered in the visitor "
                            "pattern!"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("qvvNcLogger::LogStockMesh failed: Accessing QV_NULL pointer"),
              std::string::npos)
        << lines[1];

    // A folder that goes away loses the records meanwhile, not the later ones.
    const std::string file = m_logs.File(Files(".nc").front());
    // The file's name was taken before this point, as Files cannot search a folder that is gone.
    fs::remove_all(m_logs.Path());
    // Drops the two lines from above, so that the count below concerns the missing folder alone.
    capture.Clear();
    EXPECT_NO_THROW(log.LogStockBox(2, 2, 2, 3, 3, 3));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("qvvNcLogger: cannot open " + file), std::string::npos);
    fs::create_directory(m_logs.Path());
    log.LogStockBox(4, 4, 4, 5, 5, 5);
    // The logger returns to the same file name. The first box went with the old folder and the
    // second could not be written, so the third stands alone.
    EXPECT_EQ(qvtest::ReadFileBytes(file), "STOCK 4.00000000 4.00000000 4.00000000 5.00000000 "
                                           "5.00000000 5.00000000 \r\n");
}

TEST_F(NcLog, LatheToolWithoutAnExtrudedInsertIsSkipped)
{
    // Calls Start directly because Configure has no ShowDebugMessages entry, and this test looks
    // for a warning among the debug messages.
    Start("[DebugEngine]\nShowDebugMessages=1\nNCLogEnabled=1\n"
          "NCLogFileNameRoot=RunLog\nLogFilesLocation=" +
          m_logs.Path() + "\n");
    qvvNcLogger log;
    qvvtest::DebugCapture capture;
    log.LogTool(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool(LatheTool(false))));
    // The file exists but holds nothing: the tool is left out as a whole, without even its
    // LATHETOOL line.
    EXPECT_EQ(OnlyLog(), "");
    bool warned = false;
    for (const std::string& line : capture.Lines())
        warned = warned ||
                 line.find("Warning: non-revolved tool not serialized yet!") != std::string::npos;
    EXPECT_TRUE(warned);
}

// ------------------------------------------------------------ roll

// The roll put into an orientation comes back out, for tool axes in all
// directions: exactly on the axes (0 to 360), in atan2's range elsewhere.
TEST(NcLogRoll, RollOfAnOrientationIsRecovered)
{
    // The axes have length 1, for example 0.6 * 0.6 + 0.8 * 0.8 = 1, so the rotated z axis can be
    // compared with them directly.
    const P3f axes[] = {P3f(0, 0, 1), P3f(1, 0, 0), P3f(0, 0.6f, 0.8f), P3f(-0.48f, 0.6f, 0.64f),
                        P3f(0, -0.8f, -0.6f)};
    // Apart from 0 there is no multiple of 90 among these, and all lie between -180 and 180. They
    // are expected back with their sign: -45 stays -45 and does not become 315.
    const float rolls[] = {0, 30, 120, -45, 179, -170};
    for (const P3f& axis : axes)
        for (const float roll : rolls)
        {
            SCOPED_TRACE(testing::Message()
                         << axis.x << " " << axis.y << " " << axis.z << " roll " << roll);
            const Frame frame(P3f(0, 0, 0), Quaternion::FromDirection(axis, roll));
            // The frame's tool axis is the one asked for.
            const P3f toolAxis = frame.m_orientation.Rotate(P3f(0, 0, 1));
            EXPECT_NEAR(toolAxis.x, axis.x, 1e-5);
            EXPECT_NEAR(toolAxis.y, axis.y, 1e-5);
            EXPECT_NEAR(toolAxis.z, axis.z, 1e-5);
            // Allows a small error, since the angle passes through a float quaternion and back.
            EXPECT_NEAR(qvvNcLogger::GetToolRollAngle(frame), roll, 1e-3);
        }
    // On the axes the special values, not atan2's.
    const struct
    {
        float roll;
        float expected;
    } exact[] = {{0, 0}, {90, 90}, {180, 180}, {-90, 270}, {270, 270}};
    for (const auto& c : exact)
    {
        SCOPED_TRACE(c.roll);
        const Frame frame(P3f(0, 0, 0), Quaternion::FromAngleAxis(c.roll, P3f(0, 0, 1)));
        // Compared exactly and without tolerance, because multiples of 90 degrees are to come out
        // as whole values. Here -90 becomes 270, unlike the negative rolls above, which keep their
        // sign.
        EXPECT_EQ(qvvNcLogger::GetToolRollAngle(frame), c.expected);
    }
}

} // namespace

} // namespace test_nc_logger
