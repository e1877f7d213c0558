// qvsim end to end: CL files posted for the test machines, their cut volumes
// against closed forms, limits, collisions and gouges placed at their CL
// blocks, the demo job of run-gui, and the refusals of the command line.
#include "foundation/misc/qvException.h"
#include "programs/qvsim/qvSimRun.h"
#include "programs/qvsim/tests/qvNcFileFigures.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_qvsim
{

namespace
{

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
// Coarse enough for a second per run, fine enough for a 0.5 gouge.
constexpr float kTestPrecision = 0.25f;

const std::string kData = QVSIM_DATA_DIR;
const std::string kPocket = kData + "/pocket3x.cl";
const std::string kMill3x = kData + "/mill3x_small.xml";
const std::string kTablePart = kData + "/table5x.cl";
const std::string kMill5x = kData + "/mill5x_table.xml";
const std::string kArcPart = kData + "/arc5x.cl";
const std::string kSlots = kData + "/slots3x.sim";
const std::array<float, 6> kPocketStock = {0, 0, 0, 60, 40, 20};
const std::string kMachines = QV_MACHINES_DIR;
const std::string kDemo = kData + "/demo5x.cl";
const std::string kDemoPart = kMachines + "/demo5x_part.stl";
// mill5x_tt's workpiece box, where the demo job's stock stands on the C table.
const std::array<float, 6> kDemoStock = {-50, -40, 0, 50, 40, 40};
constexpr float kDemoPrecision = 0.1f;

using qvtest::ListFolder;
using qvtest::ReadFileBytes;

// The text with one line, found by its start, replaced by the given lines.
std::string Replaced(const std::string& text, const std::string& start,
                     const std::string& replacement)
{
    const size_t at = text.find(start);
    if (at == std::string::npos)
        throw std::logic_error("no line starts with " + start);
    const size_t end = text.find('\n', at);
    return text.substr(0, at) + replacement + text.substr(end + 1);
}

qvSimOptions Options(const std::string& input, const std::string& machine, const std::string& out,
                     int model = 1)
{
    qvSimOptions options;
    options.m_input = input;
    options.m_machine = machine;
    options.m_outDir = out;
    options.m_model = model;
    options.m_precision = kTestPrecision;
    return options;
}

qvSimOptions PocketOptions(const std::string& input, const std::string& out, int model = 1)
{
    qvSimOptions options = Options(input, kMill3x, out, model);
    options.m_hasStock = true;
    options.m_stock = kPocketStock;
    return options;
}

// The pocket of pocket3x.cl: a flat D10 around and across the rectangle
// [15, 45] x [12, 28], 4 deep, every point of it within 5 of the path; then a
// flat D6 slot from (20, 20) to (40, 20), 2 deeper.
struct PocketOracle
{
    double w = 30, h = 16, r1 = 5, d1 = 4, slot = 20, r2 = 3, d2 = 2;
    double Area1() const { return w * h + 2 * (w + h) * r1 + kPi * r1 * r1; }
    double Perimeter1() const { return 2 * (w + h) + 2 * kPi * r1; }
    double Area2() const { return slot * 2 * r2 + kPi * r2 * r2; }
    double Perimeter2() const { return 2 * slot + 2 * kPi * r2; }
    double Volume() const { return Area1() * d1 + Area2() * d2; }
    // The cut faces: the opening, the floors and the walls of both.
    double Surface() const
    {
        return 2 * Area1() + Perimeter1() * d1 + 2 * Area2() + Perimeter2() * d2;
    }
};

// The demo job (demo5x.cl, written by make_demo.py) with a flat D8 of radius
// r = 4. From above: concentric regular 180-gons joined by radial steps, the
// outer one of radius 26, less than a diameter apart down to radius 2: the
// tool sweeps the outer polygon widened by r, 9 deep. Then the table turns
// each side up and a groove runs 3 deep along it: 50 long on the sides of
// 80, 70 on those of 100.
struct DemoOracle
{
    double r = 4, rho = 26, n = 180, pocketDepth = 9, grooveDepth = 3;
    double grooves[4] = {50, 70, 50, 70};
    double PolygonEdges() const { return n * 2 * rho * std::sin(kPi / n); }
    // The polygon, a band of r along each edge, and the sectors of r at its
    // corners: one whole circle.
    double PocketArea() const
    {
        return n / 2 * rho * rho * std::sin(2 * kPi / n) + PolygonEdges() * r + kPi * r * r;
    }
    double PocketPerimeter() const { return PolygonEdges() + 2 * kPi * r; }
    double GrooveArea(double length) const { return length * 2 * r + kPi * r * r; }
    double GroovePerimeter(double length) const { return 2 * length + 2 * kPi * r; }
    double Volume() const
    {
        double volume = PocketArea() * pocketDepth;
        for (double length : grooves)
            volume += GrooveArea(length) * grooveDepth;
        return volume;
    }
    // The openings, the floors and the walls.
    double Surface() const
    {
        double surface = 2 * PocketArea() + PocketPerimeter() * pocketDepth;
        for (double length : grooves)
            surface += 2 * GrooveArea(length) + GroovePerimeter(length) * grooveDepth;
        return surface;
    }
};

// A binary STL of the box, outward facets.
void WriteBoxStl(const std::string& path, const std::array<float, 6>& b)
{
    const float x[2] = {b[0], b[3]}, y[2] = {b[1], b[4]}, z[2] = {b[2], b[5]};
    std::vector<std::array<float, 12>> facets;
    const auto quad = [&](std::array<float, 3> n, std::array<std::array<float, 3>, 4> c)
    {
        facets.push_back({n[0], n[1], n[2], c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2],
                          c[2][0], c[2][1], c[2][2]});
        facets.push_back({n[0], n[1], n[2], c[0][0], c[0][1], c[0][2], c[2][0], c[2][1], c[2][2],
                          c[3][0], c[3][1], c[3][2]});
    };
    // Counter-clockwise seen from outside.
    quad({0, 0, -1},
         {{{x[0], y[0], z[0]}, {x[0], y[1], z[0]}, {x[1], y[1], z[0]}, {x[1], y[0], z[0]}}});
    quad({0, 0, 1},
         {{{x[0], y[0], z[1]}, {x[1], y[0], z[1]}, {x[1], y[1], z[1]}, {x[0], y[1], z[1]}}});
    quad({0, -1, 0},
         {{{x[0], y[0], z[0]}, {x[1], y[0], z[0]}, {x[1], y[0], z[1]}, {x[0], y[0], z[1]}}});
    quad({0, 1, 0},
         {{{x[0], y[1], z[0]}, {x[0], y[1], z[1]}, {x[1], y[1], z[1]}, {x[1], y[1], z[0]}}});
    quad({-1, 0, 0},
         {{{x[0], y[0], z[0]}, {x[0], y[0], z[1]}, {x[0], y[1], z[1]}, {x[0], y[1], z[0]}}});
    quad({1, 0, 0},
         {{{x[1], y[0], z[0]}, {x[1], y[1], z[0]}, {x[1], y[1], z[1]}, {x[1], y[0], z[1]}}});
    std::string bytes(80, '\0');
    const uint32_t count = static_cast<uint32_t>(facets.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : facets)
    {
        bytes.append(reinterpret_cast<const char*>(f.data()), sizeof(float) * 12);
        bytes.append(2, '\0');
    }
    qvtest::WriteFileBytes(path, bytes);
}

// The pocket's CL file in inches.
std::string InchPocketText()
{
    const std::string metric = ReadFileBytes(kPocket);
    std::string inch;
    const std::regex word("([XYZ])(-?[0-9.]+)");
    size_t last = 0;
    for (std::sregex_iterator it(metric.begin(), metric.end(), word), end; it != end; ++it)
    {
        char value[32];
        std::snprintf(value, sizeof value, "%.6f", std::stod((*it)[2].str()) / 25.4);
        inch += metric.substr(last, size_t(it->position()) - last) + (*it)[1].str() + value;
        last = size_t(it->position() + it->length());
    }
    inch += metric.substr(last);
    inch = Replaced(inch, "QV_UNITS_METRIC 1", "QV_UNITS_METRIC 0\n");
    // D, L and S of both tools and the second one's length, in inches.
    inch = Replaced(inch, "QV_TOOL_DEF_APT 10 20 30",
                    "QV_TOOL_DEF_APT 0.393701 0.787402 1.181102 0 0 0 0\n");
    inch = Replaced(inch, "QV_TOOL_DEF_APT 6 15 30",
                    "QV_TOOL_DEF_APT 0.236220 0.590551 1.181102 0 0 0 0\n");
    inch = Replaced(inch, "QV_TOOL_LEN_COMPENSATION 40", "QV_TOOL_LEN_COMPENSATION 1.574803\n");
    return inch;
}

int RunProgram(const std::vector<std::string>& arguments, std::string& errors,
               const std::string& folder)
{
    std::vector<std::string> all = {QVSIM_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return qvtest::RunProgramIn(all, folder, errors);
}

} // namespace

class QvsimRun : public ::testing::Test
{
protected:
    qvtest::TempFolder m_folder;
};

TEST_F(QvsimRun, PocketRemovesItsClosedFormWithinOneCellShell)
{
    const PocketOracle pocket;
    for (int model : {1, 3})
    {
        SCOPED_TRACE(model);
        const std::string out = m_folder.File("model" + std::to_string(model));
        const qvSimResult result = RunSim(PocketOptions(kPocket, out, model));
        EXPECT_EQ(2u, result.m_operations);
        EXPECT_EQ(13u, result.m_moves);
        EXPECT_EQ(4u, result.m_rapidMoves);
        EXPECT_EQ(9u, result.m_feedMoves);
        EXPECT_EQ(2u, result.m_tools);
        EXPECT_EQ(1u, result.m_toolChanges);
        EXPECT_TRUE(result.m_violations.empty());
        EXPECT_TRUE(result.m_collisions.empty());
        EXPECT_FALSE(result.m_verify.m_compared);
        // The second tool's length of 40 is taken back out of its axes, or
        // its slot would lie 40 above the floor and remove nothing.
        EXPECT_NEAR(pocket.Volume(), result.m_verify.m_removedVolume,
                    pocket.Surface() * kTestPrecision);
        EXPECT_EQ((std::set<std::string>{"report.json", "report.txt", "stock.stl"}),
                  ListFolder(out));
        std::vector<std::string> stages;
        for (const qvVerifyStage& stage : result.m_stages)
            stages.push_back(stage.m_name);
        EXPECT_EQ((std::vector<std::string>{"posting", "kinematics", "cut", "triangulation",
                                            "comparison"}),
                  stages);
        const std::string report = ReadFileBytes(out + "/report.txt");
        EXPECT_NE(std::string::npos, report.find("moves: 13 (rapid 4, feed 9)\n")) << report;
        EXPECT_NE(std::string::npos, report.find("operations: 2, tools: 2, tool changes: 1\n"));
        const std::string json = ReadFileBytes(out + "/report.json");
        EXPECT_NE(std::string::npos, json.find("\"tool_changes\": 1,"));
        EXPECT_NE(std::string::npos, json.find("\"violations\": [],"));
    }
}

// The same pocket in inches: posted in inches, cut in millimetres.
TEST_F(QvsimRun, AnInchPocketIsCutAsTheMetricOne)
{
    const std::string path = m_folder.File("inch.cl");
    qvtest::WriteFileBytes(path, InchPocketText());
    const PocketOracle pocket;
    const qvSimResult result = RunSim(PocketOptions(path, m_folder.File("out")));
    EXPECT_TRUE(result.m_violations.empty());
    EXPECT_NEAR(pocket.Volume(), result.m_verify.m_removedVolume,
                pocket.Surface() * kTestPrecision);
    // The default stock: the feed tips' box widened by the 5 mm radius.
    const qvSimResult sized = RunSim(Options(path, kMill3x, m_folder.File("sized")));
    const std::array<float, 6> box = {10, 7, 9, 50, 33, 35};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(box[k], sized.m_stock[k], 1e-3) << k;
}

// The table-table machine's kinematics put the four grooves on the block's
// four sides: their volume in the dexel model, and the default stock the
// box of the feed moves' tips designed in part coordinates, widened by 2.
TEST_F(QvsimRun, TablePartIsCutWhereItsKinematicsPutTheTool)
{
    // A D4 plunges 2 deep and runs 30 along each side.
    const double groove = (30 * 4 + kPi * 4) * 2;
    const double surface = 4 * (2 * (30 * 4 + kPi * 4) + (60 + 4 * kPi) * 2);
    qvSimOptions options = Options(kTablePart, kMill5x, m_folder.File("given"), 3);
    options.m_hasStock = true;
    options.m_stock = {-20, -20, 0, 20, 20, 30};
    const qvSimResult cut = RunSim(options);
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z", "C", "A"}), cut.m_axisNames);
    EXPECT_EQ(16u, cut.m_moves);
    EXPECT_TRUE(cut.m_violations.empty());
    // The table turns between the sides: the tip passes round the block.
    EXPECT_TRUE(cut.m_collisions.empty()) << cut.m_collisions.size();
    EXPECT_NEAR(4 * groove, cut.m_verify.m_removedVolume, surface * kTestPrecision);

    const qvSimResult sized = RunSim(Options(kTablePart, kMill5x, m_folder.File("sized"), 3));
    EXPECT_FALSE(sized.m_stockGiven);
    // That stock holds the grooves only: the rapids between the sides turn
    // through it, each listed once for all of its steps.
    std::set<std::pair<long, size_t>> colliding;
    for (const qvSimCollision& collision : sized.m_collisions)
        EXPECT_TRUE(colliding.insert({collision.m_at.m_operation, collision.m_at.m_move}).second)
            << collision.m_at.m_move;
    EXPECT_FALSE(colliding.empty());
    EXPECT_LE(sized.m_collisions.size(), sized.m_verify.m_collidingMoves);
    const std::array<float, 6> box = {-34, -34, 18, 34, 34, 22};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(box[k], sized.m_stock[k], 1e-3) << k;
}

// The job run-gui shows, on the machine it was written for and on the copy
// of it that carries its stock and part for the GUI: both cut the same, the
// side grooves in the models that keep undercuts. Nothing is cut deeper
// than the part.
TEST_F(QvsimRun, TheDemoJobCutsItsPocketAndFourSideGrooves)
{
    const struct
    {
        const char* name;
        std::string machine;
        int model;
    } cases[] = {
        {"dexel block", kMachines + "/mill5x_tt.xml", 3},
        {"extended field on the GUI's machine", kMachines + "/mill5x_tt_demo.xml", 2},
    };
    const DemoOracle demo;
    // Each cut face within half a cell of its place: finer than the smallest
    // groove, so that the volume misses none of them.
    const double tolerance = demo.Surface() * kDemoPrecision / 2;
    ASSERT_LT(tolerance, demo.GrooveArea(50) * demo.grooveDepth);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvSimOptions options = Options(kDemo, c.machine, m_folder.File(c.name), c.model);
        options.m_precision = kDemoPrecision;
        options.m_hasStock = true;
        options.m_stock = kDemoStock;
        options.m_target = kDemoPart;
        const qvSimResult result = RunSim(options);
        EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z", "C", "A"}), result.m_axisNames);
        EXPECT_EQ(2u, result.m_operations);
        EXPECT_EQ(2751u, result.m_moves);
        EXPECT_EQ(25u, result.m_rapidMoves);
        EXPECT_EQ(0u, result.m_toolChanges);
        EXPECT_TRUE(result.m_violations.empty()) << result.m_violations.size();
        EXPECT_TRUE(result.m_collisions.empty()) << result.m_collisions.size();
        EXPECT_NEAR(demo.Volume(), result.m_verify.m_removedVolume, tolerance);
        ASSERT_TRUE(result.m_verify.m_compared);
        EXPECT_TRUE(result.m_gouges.empty()) << result.m_gouges.size();
    }
}

TEST_F(QvsimRun, AMoveBeyondXGivesOneViolationAtItsBlock)
{
    const std::string path = m_folder.File("beyond.cl");
    // X 510 on a machine whose X ends at 500.
    qvtest::WriteFileBytes(path,
                           Replaced(ReadFileBytes(kPocket), "QV_MACHMOVE RAPID X245.000 Y170.000",
                                    "QV_MACHMOVE RAPID X245.000 Y170.000 Z-220.000 BLK9\n"
                                    "QV_MACHMOVE RAPID X510.000 Y170.000 Z-220.000 BLK99\n"));
    const qvSimResult result = RunSim(PocketOptions(path, m_folder.File("out")));
    ASSERT_EQ(1u, result.m_violations.size());
    const qvSimViolation& v = result.m_violations[0];
    EXPECT_EQ(1, v.m_at.m_operation);
    EXPECT_EQ(10u, v.m_at.m_move);
    EXPECT_EQ("99", v.m_at.m_label);
    EXPECT_EQ("X", v.m_axis);
    EXPECT_NEAR(510.0, v.m_value, 1e-3);
    EXPECT_EQ(500.0, v.m_limit);
    EXPECT_TRUE(result.m_collisions.empty());
    const std::string report = ReadFileBytes(m_folder.File("out/report.txt"));
    EXPECT_NE(std::string::npos,
              report.find("axis-limit violations: 1\n  operation 1, move 10 (99): X 510.0000 "
                          "beyond 500.0000\n"))
        << report;
    const std::string json = ReadFileBytes(m_folder.File("out/report.json"));
    EXPECT_NE(std::string::npos,
              json.find("{\"operation\": 1, \"move\": 10, \"label\": \"99\", \"axis\": \"X\", "
                        "\"value\": 510.000000, \"limit\": 500.000000}"))
        << json;
}

TEST_F(QvsimRun, ARapidIntoTheStockGivesOneCollisionAtItsMove)
{
    const std::string path = m_folder.File("rapid.cl");
    // The plunge of the first tool at rapid.
    qvtest::WriteFileBytes(path, Replaced(ReadFileBytes(kPocket),
                                          "QV_MACHMOVE FEED X215.000 Y162.000 Z-234.000 F600 BLK2",
                                          "QV_MACHMOVE RAPID X215.000 Y162.000 Z-234.000 BLK2\n"));
    const qvSimResult result = RunSim(PocketOptions(path, m_folder.File("out")));
    EXPECT_EQ(1u, result.m_verify.m_collidingMoves);
    ASSERT_EQ(1u, result.m_collisions.size());
    EXPECT_EQ(1, result.m_collisions[0].m_at.m_operation);
    EXPECT_EQ(2u, result.m_collisions[0].m_at.m_move);
    EXPECT_EQ("2", result.m_collisions[0].m_at.m_label);
    EXPECT_TRUE(result.m_collisions[0].m_rapid);
    EXPECT_TRUE(result.m_violations.empty());
    EXPECT_NE(std::string::npos, ReadFileBytes(m_folder.File("out/report.txt"))
                                     .find("collisions: 1\n  operation 1, move 2 (2), rapid\n"));
}

// The target is the stock down to the pocket's floor: the floor is on it,
// one pass 0.5 below it is a gouge.
TEST_F(QvsimRun, AMoveTooDeepGivesOneGougeOfItsDepth)
{
    std::string text = ReadFileBytes(kPocket);
    text = text.substr(0, text.find("QV_OP_END") + std::strlen("QV_OP_END\n"));
    text = Replaced(text, "QV_MACHMOVE FEED X245.000 Y170.000 Z-234.000",
                    "QV_MACHMOVE FEED X215.000 Y170.000 Z-234.500 F600 #deep\n"
                    "QV_MACHMOVE FEED X245.000 Y170.000 Z-234.500 F600 #deep\n"
                    "QV_MACHMOVE FEED X245.000 Y170.000 Z-234.000 F600 #deep\n");
    const std::string path = m_folder.File("deep.cl");
    qvtest::WriteFileBytes(path, text);
    const std::string target = m_folder.File("target.stl");
    WriteBoxStl(target, {0, 0, 0, 60, 40, 16});
    qvSimOptions options = PocketOptions(path, m_folder.File("out"));
    options.m_target = target;
    const qvSimResult result = RunSim(options);
    ASSERT_TRUE(result.m_verify.m_compared);
    ASSERT_EQ(1u, result.m_gouges.size());
    EXPECT_NEAR(-0.5, result.m_gouges[0].m_finding.m_deviation, 0.05);
    EXPECT_EQ("deep", result.m_gouges[0].m_at.m_label);
    EXPECT_EQ(1, result.m_gouges[0].m_finding.m_toolId);
    EXPECT_NE(std::string::npos,
              ReadFileBytes(m_folder.File("out/report.txt")).find("gouges (deeper than"));
}

// A CL run written as simulation text and run again: the same operations,
// moves, tools and cut, within the text's five decimals.
TEST_F(QvsimRun, ASimulationTextOfACLRunCutsTheSameAgain)
{
    const std::string inch = m_folder.File("inch.cl");
    qvtest::WriteFileBytes(inch, InchPocketText());
    // A move to X 510 beyond the machine's 500: its place and label carry over.
    const std::string beyond = m_folder.File("beyond.cl");
    qvtest::WriteFileBytes(beyond,
                           Replaced(ReadFileBytes(kPocket), "QV_MACHMOVE RAPID X245.000 Y170.000",
                                    "QV_MACHMOVE RAPID X245.000 Y170.000 Z-220.000 BLK9\n"
                                    "QV_MACHMOVE RAPID X510.000 Y170.000 Z-220.000 BLK99\n"));
    const struct
    {
        const char* name;
        std::string input;
        std::string machine;
        std::array<float, 6> stock;
        size_t violations;
    } cases[] = {
        {"pocket", kPocket, kMill3x, kPocketStock, 0},
        // The text is in millimetres: tools, axes and the tool length alike.
        {"inch pocket", inch, kMill3x, kPocketStock, 0},
        {"pocket beyond X", beyond, kMill3x, kPocketStock, 1},
        {"table part", kTablePart, kMill5x, {-20, -20, 0, 20, 20, 30}, 0},
        {"arc part", kArcPart, kMill5x, {-25, -25, -10, 25, 25, 0}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = m_folder.File(c.name);
        fs::create_directories(folder);
        qvSimOptions options = Options(c.input, c.machine, folder + "/cl");
        options.m_hasStock = true;
        options.m_stock = c.stock;
        options.m_simOut = folder + "/ops.sim";
        const qvSimResult cl = RunSim(options);
        ASSERT_TRUE(fs::is_regular_file(options.m_simOut));
        options.m_input = options.m_simOut;
        options.m_simOut.clear();
        options.m_outDir = folder + "/sim";
        const qvSimResult sim = RunSim(options);
        EXPECT_EQ(cl.m_operations, sim.m_operations);
        EXPECT_EQ(cl.m_moves, sim.m_moves);
        EXPECT_EQ(cl.m_rapidMoves, sim.m_rapidMoves);
        EXPECT_EQ(cl.m_feedMoves, sim.m_feedMoves);
        EXPECT_EQ(cl.m_tools, sim.m_tools);
        EXPECT_EQ(cl.m_toolChanges, sim.m_toolChanges);
        EXPECT_EQ(cl.m_axisNames, sim.m_axisNames);
        EXPECT_EQ(c.violations, cl.m_violations.size());
        ASSERT_EQ(c.violations, sim.m_violations.size());
        for (size_t i = 0; i < c.violations; ++i)
        {
            const qvSimViolation &a = cl.m_violations[i], &b = sim.m_violations[i];
            EXPECT_EQ(a.m_at.m_operation, b.m_at.m_operation);
            EXPECT_EQ(a.m_at.m_move, b.m_at.m_move);
            EXPECT_EQ(a.m_at.m_label, b.m_at.m_label);
            EXPECT_EQ(a.m_axis, b.m_axis);
            EXPECT_NEAR(a.m_value, b.m_value, 1e-5);
        }
        EXPECT_EQ(cl.m_collisions.size(), sim.m_collisions.size());
        EXPECT_GT(cl.m_verify.m_removedVolume, 100.0);
        // Positions move by at most 5e-6: far below one cell of the model.
        EXPECT_NEAR(cl.m_verify.m_removedVolume, sim.m_verify.m_removedVolume,
                    1e-4 * cl.m_verify.m_removedVolume);
        EXPECT_EQ("reading", sim.m_stages.front().m_name);
    }
}

// slots3x.sim by hand: a typed end mill D10 cuts a slot 3 deep, a generic
// D14 with a 2 x 45 degree chamfer (its moves name Z, X, Y in that order)
// one 4 deep, both
// 40 long along x; the operation's lathe tool does not cut on a mill. The
// same text with the chamfer replaced by a quarter arc of radius 2 about
// (5, 2) cuts the rounded slot.
TEST_F(QvsimRun, AHandWrittenSimulationTextCutsItsTwoSlots)
{
    struct Case
    {
        const char* name;
        // The cutting profile's line that replaces its point (7, 2); none
        // keeps the chamfer.
        const char* profile;
        // The generic tool's radius at height z over its tip, below z = 2.
        double (*corner)(double z);
    };
    const Case cases[] = {
        {"chamfer", nullptr, [](double z) { return 5 + z; }},
        {"corner-arc", "#POINT X=5 Y=0\n#ARC X=6.41421 Y=0.58579\n#POINT X=7 Y=2\n#POINT X=7 Y=2\n",
         [](double z) { return 5 + std::sqrt(4 - (2 - z) * (2 - z)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string input = kSlots;
        if (c.profile != nullptr)
        {
            input = m_folder.File(std::string(c.name) + ".sim");
            qvtest::WriteFileBytes(input,
                                   Replaced(ReadFileBytes(kSlots), "#POINT X=7 Y=2", c.profile));
        }
        qvSimOptions options = PocketOptions(input, m_folder.File(std::string(c.name) + "-out"));
        const qvSimResult result = RunSim(options);
        EXPECT_EQ(2u, result.m_operations);
        EXPECT_EQ(8u, result.m_moves);
        EXPECT_EQ(4u, result.m_rapidMoves);
        EXPECT_EQ(4u, result.m_feedMoves);
        EXPECT_EQ(2u, result.m_tools);
        EXPECT_EQ(1u, result.m_toolChanges);
        EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z"}), result.m_axisNames);
        EXPECT_TRUE(result.m_violations.empty());
        EXPECT_TRUE(result.m_collisions.empty());

        // The D10 slot: its plan area times its depth.
        const double length = 40, d1 = 3, d2 = 4;
        const double slot1 = (length * 10 + kPi * 25) * d1;
        // The generic tool: the slot is the length times its silhouette plus
        // the tool's own volume below the top, both summed in fine slices.
        double silhouette = 0, solid = 0;
        const int slices = 200000;
        for (int i = 0; i < slices; ++i)
        {
            const double z = (i + 0.5) * d2 / slices, r = z < 2 ? c.corner(z) : 7.0;
            silhouette += 2 * r * d2 / slices;
            solid += kPi * r * r * d2 / slices;
        }
        const double slot2 = length * silhouette + solid;
        const double surface = 2 * (length * 10 + kPi * 25) + (2 * length + 10 * kPi) * d1 +
                               2 * (length * 14 + kPi * 49) + (2 * length + 14 * kPi) * d2;
        EXPECT_NEAR(slot1 + slot2, result.m_verify.m_removedVolume, surface * kTestPrecision);

        const std::string report =
            ReadFileBytes(m_folder.File(std::string(c.name) + "-out/report.txt"));
        EXPECT_NE(std::string::npos, report.find("moves: 8 (rapid 4, feed 4)\n")) << report;
        EXPECT_NE(std::string::npos, report.find("operations: 2, tools: 2, tool changes: 1\n"));
    }
}

// The tilted ball runs its half circle 1.4 deep, its ball centre 1.6 above
// the top: the disc segment below the top turned through pi at radius 15
// (Pappus), and the ball's cap at both ends, one whole cap.
TEST_F(QvsimRun, TheTiltedBallOfTheArcPartCutsItsHalfTorus)
{
    qvSimOptions options = Options(kArcPart, kMill5x, m_folder.File("out"), 3);
    options.m_hasStock = true;
    options.m_stock = {-25, -25, -10, 25, 25, 0};
    const qvSimResult result = RunSim(options);
    EXPECT_TRUE(result.m_violations.empty());
    EXPECT_TRUE(result.m_collisions.empty());
    EXPECT_EQ(1u, result.m_operations);
    // The arcs are posted as many short moves.
    EXPECT_GT(result.m_moves, 20u);
    const double R = 3, d = 1.6, h = R - d, rho = 15;
    const double segment = R * R * std::acos(d / R) - d * std::sqrt(R * R - d * d);
    const double cap = kPi * h * h * (3 * R - h) / 3;
    const double volume = kPi * rho * segment + cap;
    const double half = std::sqrt(R * R - d * d);
    const double surface =
        kPi * rho * (2 * half + 2 * R * std::acos(d / R)) + kPi * half * half + 2 * kPi * R * h;
    EXPECT_NEAR(volume, result.m_verify.m_removedVolume, surface * kTestPrecision);
}

// The 40 x 40 square under "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0"
// (ccsquare*.cl): the D10 runs 5 inside the outline, 5 deep into a stock
// that is the square itself, and cuts the ring between the outline (its
// corners rounded by the tool) and the 20 x 20 square in the middle. On the
// 5-axis machine the table is turned by C 30 under a turned work-piece frame.
TEST_F(QvsimRun, ACompensatedSquareCutsItsOffsetRing)
{
    const double side = 30, radius = 5, inner = 20, depth = 5;
    const double outer = side * side + 4 * side * radius + kPi * radius * radius;
    const double ring = outer - inner * inner;
    const double volume = ring * depth;
    const double walls = (4 * side + 2 * kPi * radius + 4 * inner) * depth;
    const double surface = 2 * ring + walls;
    const struct
    {
        const char* input;
        std::string machine;
        int model;
    } cases[] = {
        {"ccsquare3x.cl", kMill3x, 1},
        {"ccsquare5x.cl", std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        qvSimOptions options = Options(kData + "/" + c.input, c.machine,
                                       m_folder.File(std::string("out-") + c.input), c.model);
        options.m_hasStock = true;
        options.m_stock = {0, 0, 0, 40, 40, 20};
        const qvSimResult result = RunSim(options);
        EXPECT_TRUE(result.m_violations.empty());
        EXPECT_TRUE(result.m_collisions.empty());
        EXPECT_NEAR(volume, result.m_verify.m_removedVolume, surface * kTestPrecision);
    }
}

// The number after a key of the JSON report; NaN without the key.
double JsonNumber(const std::string& json, const std::string& key)
{
    const std::string marker = "\"" + key + "\": ";
    const size_t at = json.find(marker);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(json.c_str() + at + marker.size(), nullptr);
}

// Within 1 % of what the NC text gives.
void ExpectWithinOnePercent(double expected, double actual, const char* what)
{
    EXPECT_NEAR(expected, actual, 0.01 * std::fabs(expected) + 1e-6) << what;
}

TEST_F(QvsimRun, EveryNcFileReportsTheTimeAndTravelsItsTextGives)
{
    std::vector<qvtest::NcFileFigures> table = qvtest::NcFileTable();
    // The line walker agrees with the hand figures where both apply.
    for (const qvtest::NcFileFigures& hand : table)
        if (std::string(hand.file) == "pocket3x.cl" || std::string(hand.file) == "table5x.cl")
        {
            SCOPED_TRACE(hand.file);
            const qvtest::NcFileFigures walked =
                qvtest::MachineMoveFigures(kData + "/" + hand.file);
            EXPECT_NEAR(hand.feedDistance, walked.feedDistance, 1e-9);
            EXPECT_NEAR(hand.rapidDistance, walked.rapidDistance, 1e-9);
            EXPECT_NEAR(hand.feedTime, walked.feedTime, 1e-9);
            EXPECT_NEAR(hand.rapidTime, walked.rapidTime, 1e-9);
        }
    qvtest::NcFileFigures demo = qvtest::MachineMoveFigures(kDemo);
    demo.file = "demo5x.cl";
    demo.machine = "mill5x_table.xml";
    table.push_back(demo);

    for (const qvtest::NcFileFigures& expected : table)
    {
        SCOPED_TRACE(expected.file);
        const std::string out = m_folder.File(std::string(expected.file) + ".out");
        qvSimOptions options =
            Options(kData + "/" + expected.file, kData + "/" + expected.machine, out);
        options.m_precision = 1.0f;
        const qvSimResult result = RunSim(options);
        const std::string json = ReadFileBytes(out + "/report.json");
        ExpectWithinOnePercent(expected.feedTime + expected.rapidTime,
                               JsonNumber(json, "machining_time"), "time");
        ExpectWithinOnePercent(expected.feedDistance, JsonNumber(json, "feed_distance"), "feed");
        ExpectWithinOnePercent(expected.rapidDistance, JsonNumber(json, "rapid_distance"), "rapid");
        // The operations add up to the whole, and the text report says the same.
        double time = 0.0;
        for (const qvSimOperationMeasure& operation : result.m_operationMeasures)
            time += operation.m_measure.m_time;
        EXPECT_NEAR(result.m_measure.m_time, time, 1e-9);
        char line[128];
        std::snprintf(line, sizeof line, "machining time: %.3f s, feed distance %.3f mm",
                      result.m_measure.m_time, result.m_measure.m_feedDistance);
        EXPECT_NE(std::string::npos, ReadFileBytes(out + "/report.txt").find(line));
    }
}

TEST(QvsimCommandLine, HelpAndARunExitWithZero)
{
    qvtest::TempFolder folder;
    std::string errors;
    EXPECT_EQ(0, RunProgram({"--help"}, errors, folder.Path()));
    EXPECT_EQ("", errors);
    EXPECT_TRUE(ListFolder(folder.Path()).empty());
    EXPECT_EQ(0, RunProgram({kPocket, "--machine", kMill3x, "--precision", "0.5", "--threads", "2"},
                            errors, folder.Path()))
        << errors;
    EXPECT_EQ((std::set<std::string>{"qvsim-out", "qvsim-out/report.json", "qvsim-out/report.txt",
                                     "qvsim-out/stock.stl"}),
              ListFolder(folder.Path()));
}

// The README's own spelling: --out DIR/.
TEST(QvsimCommandLine, AnOutputFolderWithATrailingSlashIsThatFolder)
{
    qvtest::TempFolder folder;
    std::string errors;
    ASSERT_EQ(0, RunProgram({kPocket, "--machine", kMill3x, "--precision", "1", "--out", "out/"},
                            errors, folder.Path()))
        << errors;
    EXPECT_EQ((std::set<std::string>{"out", "out/report.json", "out/report.txt", "out/stock.stl"}),
              ListFolder(folder.Path()));
}

// The OpenMP run time reads its waiting policy before main: the program's
// own default must reach it, and a user's choice must stay.
TEST(QvsimCommandLine, TheOpenMPThreadsWaitAsleepUnlessTheUserChoosesOtherwise)
{
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "0"}, {"passive", "0"}, {"active", "30000000000"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first != nullptr ? c.first : "(not set)");
        EXPECT_EQ(c.second, qvtest::LastOpenMPSpinCount({QVSIM_PATH, "--help"}, c.first));
    }
}

TEST(QvsimCommandLine, BadInputIsRefusedWithOneLineAndNothingWritten)
{
    qvtest::TempFolder inputs;
    const std::string pocket = ReadFileBytes(kPocket);
    const auto write = [&inputs](const std::string& name, const std::string& text)
    {
        qvtest::WriteFileBytes(inputs.File(name), text);
        return inputs.File(name);
    };
    // Cut inside the keyword of a move.
    const std::string truncatedCL = write(
        "truncated.cl", pocket.substr(0, pocket.find("BLK10\n") + std::strlen("BLK10\nQV_M")));
    const std::string lowerCase =
        write("lower.cl", Replaced(pocket, "QV_OP_NUMBER 2", "qv_op_number 2\n"));
    const std::string noKind =
        write("kind.cl",
              Replaced(pocket, "QV_MACHMOVE FEED X245.000 Y162.000", "QV_MACHMOVE X245 Y162\n"));
    // Cut after a whole line, inside the second operation.
    const std::string cutOff =
        write("cut.cl", pocket.substr(0, pocket.find("BLK10\n") + std::strlen("BLK10\n")));
    // Cut after a whole line, inside the second operation before its first move.
    const std::string cutBefore =
        write("before.cl", pocket.substr(0, pocket.find("QV_TOOL_LEN_COMPENSATION 40\n") +
                                                std::strlen("QV_TOOL_LEN_COMPENSATION 40\n")));
    // The machine has no axis B: the value would be dropped on its way to it.
    const std::string axisB =
        write("b30.cl", Replaced(pocket, "Z-234.000 F600 BLK3", "Z-234.000 B30 F600 BLK3\n"));
    const std::string badFeed = write("feed.cl", Replaced(pocket, "F600 BLK3", "F6OO BLK3\n"));
    const std::string nanTool =
        write("tool.cl", Replaced(pocket, "QV_TOOL_DEF_APT 10 20 30 0 0 0 0",
                                  "QV_TOOL_DEF_APT 10 20 30 nan 0 0 0\n"));
    const std::string noMoves = write("empty.cl", "QV_UNITS_METRIC 1\n");
    const std::string text = write("pocket.txt", pocket);
    const std::string machine = ReadFileBytes(kMill3x);
    const std::string emptyMachine = write("empty.xml", "");
    const std::string truncatedMachine =
        write("truncated.xml", machine.substr(0, machine.size() / 2));
    const std::string missing = inputs.File("missing.cl");
    const std::string slots = ReadFileBytes(kSlots);
    // Cut inside the value of a move.
    const std::string truncatedSim =
        write("truncated.sim", slots.substr(0, slots.find("#M Z=-233") + std::strlen("#M Z")));
    const std::string malformedSim =
        write("malformed.sim", Replaced(slots, "#M X=250 #N70", "#M X=abc #N70\n"));
    const std::string missingSim = inputs.File("missing.sim");
    const std::string nanPoint =
        write("point.sim", Replaced(slots, "#POINT X=7 Y=2", "#POINT X=nan Y=2\n"));
    const std::string noZ = write("noz.sim", "#AXISNAME\n#TOOLCHANGE T 10 0 10 0 0 0 25 40\n"
                                             "#TOOLPARAMS 0 0 1 4 0\n#M X=210 Y=160\n#M X=250\n");

    const std::string kEndsInside =
        "Not all data entered: the file ends inside an operation (no QV_OP_END after it)";
    const std::string kConversion = "( Conversion from string to value failed. )";
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"NoInput", {"--machine", kMill3x}, "no input file (FILE.cl or FILE.sim; see --help)"},
        {"TwoInputs",
         {kPocket, kPocket, "--machine", kMill3x},
         "one input file, not \"" + kPocket + "\" and \"" + kPocket + "\""},
        {"NoMachine", {kPocket}, "--machine is needed"},
        {"UnknownOption",
         {kPocket, "--machine", kMill3x, "--bogus"},
         "unknown option \"--bogus\" (see --help)"},
        {"OptionWithoutValue", {kPocket, "--machine"}, "--machine needs a value"},
        {"BadStock",
         {kPocket, "--machine", kMill3x, "--stock", "1,2,3"},
         "--stock needs six numbers x0,y0,z0,x1,y1,z1"},
        {"StockOutOfRange",
         {kPocket, "--machine", kMill3x, "--stock", "0,0,0,1e308,10,10"},
         "--stock must lie between -1000000 and 1000000, not 1e308"},
        {"FlatStock",
         {kPocket, "--machine", kMill3x, "--stock", "0,0,0,10,10,0"},
         "--stock needs x0 < x1, y0 < y1 and z0 < z1"},
        {"BadModel",
         {kPocket, "--machine", kMill3x, "--model", "4"},
         "--model must be 1, 2 or 3, not 4"},
        {"MissingInput",
         {missing, "--machine", kMill3x},
         "cannot read input " + missing + ": no such file"},
        {"MissingMachine",
         {kPocket, "--machine", inputs.File("none.xml")},
         "cannot read machine " + inputs.File("none.xml") + ": no such file"},
        {"MissingTarget",
         {kPocket, "--machine", kMill3x, "--target", inputs.File("none.stl")},
         "cannot read target " + inputs.File("none.stl") + ": no such file"},
        {"EmptyMachine",
         {kPocket, "--machine", emptyMachine},
         "cannot read machine " + emptyMachine +
             ": empty.xml: Xml file not found.: not an XML file( Error "
             "document empty. at row 0, column 0 )"},
        // Cut inside an element: the reader names where.
        {"TruncatedMachine", {kPocket, "--machine", truncatedMachine}, ""},
        {"NeitherCLNorSimulationText",
         {text, "--machine", kMill3x},
         "cannot read " + text + ": neither a CL file (.cl) nor a simulation text (.sim)"},
        {"OperationCutOffAtALine",
         {cutOff, "--machine", kMill3x},
         "cannot read " + cutOff + ": cut.cl, line 28: " + kEndsInside},
        {"OperationCutOffBeforeItsFirstMove",
         {cutBefore, "--machine", kMill3x},
         "cannot read " + cutBefore + ": before.cl, line 27: " + kEndsInside},
        {"FiveAxisMachineMovesOnAThreeAxisMachine",
         {kTablePart, "--machine", kMill3x},
         "cannot read " + kTablePart +
             ": table5x.cl, line 10: Unknown definition of MachMove: the machine has no axis C "
             "(its axes: X Y Z): C0.0000"},
        {"AnAxisTheMachineLacks",
         {axisB, "--machine", kMill3x},
         "cannot read " + axisB +
             ": b30.cl, line 12: Unknown definition of MachMove: the machine has no axis B (its "
             "axes: X Y Z): B30"},
        {"AFeedThatIsNoNumber",
         {badFeed, "--machine", kMill3x},
         "cannot read " + badFeed + ": feed.cl, line 12: the feed is not a number: F6OO" +
             kConversion},
        {"AToolValueThatIsNotFinite",
         {nanTool, "--machine", kMill3x},
         "cannot read " + nanTool + ": tool.cl, line 7: the corner radius is not a finite " +
             "number: nan" + kConversion},
        {"AProfilePointThatIsNotFinite",
         {nanPoint, "--machine", kMill3x},
         "cannot read " + nanPoint +
             ": point.sim, line 20: ProfilePoint (625013): the value of X is not a finite "
             "number: X=nan"},
        {"TruncatedCLKeyword",
         {truncatedCL, "--machine", kMill3x},
         "cannot read " + truncatedCL + ": truncated.cl, line 29: UNKNOWN KEYWORD: QV_M"},
        {"LowerCaseKeywordText",
         {lowerCase, "--machine", kMill3x},
         "cannot read " + lowerCase + ": lower.cl, line 21: UNKNOWN KEYWORD: qv_op_number"},
        {"MoveOfNoKind",
         {noKind, "--machine", kMill3x},
         "cannot read " + noKind +
             ": kind.cl, line 12: Unknown definition for QV_MACHMOVE: QV_MACHMOVE X245 Y162"},
        {"NoMoves",
         {noMoves, "--machine", kMill3x},
         "the input " + noMoves + " holds no move to cut"},
        {"TruncatedSimulationText",
         {truncatedSim, "--machine", kMill3x},
         "cannot read " + truncatedSim +
             ": truncated.sim, line 8: Move (625010): the value of Z is missing: Z"},
        {"MalformedSimulationLine",
         {malformedSim, "--machine", kMill3x},
         "cannot read " + malformedSim +
             ": malformed.sim, line 43: Move (625010): the value of X is not a number: abc"},
        {"MissingSimulationText",
         {missingSim, "--machine", kMill3x},
         "cannot read input " + missingSim + ": no such file"},
        {"SimulationTextWithoutAMachineAxis",
         {noZ, "--machine", kMill3x},
         "cannot cut operation 4: its moves have no axis Z of the machine"},
        {"SimulationTextIntoAMissingFolder",
         {kPocket, "--machine", kMill3x, "--sim-out", inputs.File("none/ops.sim")},
         "cannot write " + inputs.File("none/ops.sim") + ": no folder " + inputs.File("none")},
        {"OutputIsAFile",
         {kPocket, "--machine", kMill3x, "--out", text},
         "the output " + text + " exists and is not a folder"},
    };
    const std::set<std::string> before = ListFolder(inputs.Path());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvtest::TempFolder work;
        std::vector<std::string> arguments = {"--out", work.Path() + "/out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string errors;
        EXPECT_EQ(1, RunProgram(arguments, errors, work.Path()));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ('\n', errors.back());
        EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
        EXPECT_EQ(0u, errors.rfind("qvsim: ", 0)) << errors;
        if (!c.text.empty())
            EXPECT_EQ("qvsim: " + c.text + "\n", errors);
        else
            EXPECT_EQ(0u, errors.rfind("qvsim: cannot read ", 0)) << errors;
        EXPECT_TRUE(ListFolder(work.Path()).empty())
            << "written: " << *ListFolder(work.Path()).begin();
        EXPECT_EQ(before, ListFolder(inputs.Path()));
    }
}

} // namespace test_qvsim
