// qvverify end to end: the built-in job against closed-form volumes, the
// outputs read back by outside readers (OpenMesh, libpng), recording and
// replay, and the refusals of the command line.
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvCompressedFileStreams.h"
#include "foundation/misc/qvException.h"
#include "foundation/tests/test_sectionio_helpers.h"
#include "foundation/tools/qvMills.h"
#include "fuzz/fuzz_kept_files.h"
#include "platform/qvMemoryStatus.h"
#include "platform/qvOffscreenGL.h"
#include "programs/qvverify/qvVerifyJob.h"
#include "programs/qvverify/qvVerifyRun.h"
#include "programs/qvverify/tests/fuzz_stl_inputs.h"
#include "testing/qvBinaryToolRecordWriters.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvVeskanVerifierColorScheme.h"
#include "verifier/host/qvVerifierHost.h"
#include "verifier/tests/qvvStlReadBack.h"
#include "verifier/util/qvvBinStreams.h"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace test_qvverify
{

namespace
{

namespace fs = std::filesystem;
typedef qvPocketDesign Design;
// Long double keeps the closed-form values well below the 1e-9 tolerance with which the design's
// own PocketVolume is compared.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Coarse enough for a few seconds per run, fine enough for a 0.5 gouge.
constexpr float kTestPrecision = 0.25f;

// Floor region, pocket surface and volume in closed form, from the design
// numbers alone.
struct PocketOracle
{
    // The floor region's area and outline length, then the ball radius, which is also the fillet
    // radius, and the pocket's full depth. The formulas below hold only for a depth of at least r.
    long double area, perimeter, r, depth;
    PocketOracle()
    {
        // A rounded rectangle: each corner loses rho * rho - pi * rho * rho / 4 of area and trades
        // 2 * rho of outline for an arc of pi * rho / 2. Four corners together give the (4 - pi)
        // and (8 - 2 * pi) terms.
        const long double rho = Design::kFloorCornerRadius;
        area = (long double)Design::kFloorLength * Design::kFloorWidth - (4 - kPi) * rho * rho;
        perimeter = 2.0L * (Design::kFloorLength + Design::kFloorWidth) - (8 - 2 * kPi) * rho;
        r = Design::kBallRadius;
        depth = Design::kDepth;
    }
    // The straight part, then a quarter torus along the floor's edge and a
    // half ball at its corners.
    long double Volume() const
    {
        // At any height the pocket's section is the floor region grown by some s, with area A + P
        // * s + pi * s * s. On the straight part s is r. Below it s follows the ball's circle, so
        // summing s over the lower r gives pi * r * r / 4 and summing pi * s * s gives the half
        // ball, 2 * pi * r * r * r / 3.
        return (depth - r) * (area + perimeter * r + kPi * r * r) + area * r +
               perimeter * kPi * r * r / 4 + 2 * kPi * r * r * r / 3;
    }
    // Floor, fillet and walls.
    long double Surface() const
    {
        // The fillet is a quarter arc, pi * r / 2 long, carried along the outline, plus a half
        // sphere shared among the corners. The walls stand on the outline grown by r, which is 2 *
        // pi * r longer than the floor's own.
        return area + perimeter * kPi * r / 2 + 2 * kPi * r * r +
               (depth - r) * (perimeter + 2 * kPi * r);
    }
};

long double StockBoxVolume()
{
    // The cast on the first factor makes the whole product long double; without it the design's
    // own type would set the precision.
    return (long double)Design::kStockX * Design::kStockY * Design::kStockZ;
}

bool HaveDisplay()
{
    return platform::gl::OffscreenContext::DisplayAvailable();
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would go on. The do-while makes it one statement that takes
// a semicolon.
#define REQUIRE_DISPLAY()                                                                          \
    do                                                                                             \
    {                                                                                              \
        if (!HaveDisplay())                                                                        \
            GTEST_SKIP() << "no EGL display";                                                      \
    } while (false)

// The common starting point for runs in this process: no tool path, target or replay is set here,
// so tests add what they need. The coarse test precision replaces the program's default.
qvVerifyOptions Options(const std::string& out, int model = 1)
{
    qvVerifyOptions options;
    options.m_model = model;
    options.m_precision = kTestPrecision;
    options.m_outDir = out;
    return options;
}

using qvtest::ListFolder;
using qvtest::ReadFileBytes;

// The RGB pixels of a PNG, top row first.
struct Picture
{
    // A width and height of zero mean that nothing was read. The rgb bytes are packed without
    // padding between rows, three to a pixel; At relies on that and checks no bounds. In a picture
    // 800 wide, At(0, 1) points at byte 2400.
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A file that is missing or is no PNG gives a picture of size zero, so callers must assert the
// width and height before they look at pixels.
Picture ReadPng(const std::string& path)
{
    Picture picture;
    png_image image;
    // libpng's simplified interface requires the structure to be zeroed and its version set before
    // the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The format is chosen before the buffer is sized, since PNG_IMAGE_SIZE works from it: three
    // bytes per pixel here, whatever the file itself stores.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows. On failure a new Picture is returned, not
    // this one, whose buffer has already been resized.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
        return Picture();
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

// The match is exact, so a stock pixel that happened to have the background's colour would count
// as background.
bool IsBackground(const uint8_t* p)
{
    return p[0] == kVerifyBackground[0] && p[1] == kVerifyBackground[1] &&
           p[2] == kVerifyBackground[2];
}

// A point in picture coordinates: x to the right, y down from the top row.
struct PicturePoint
{
    double x, y;
};

// Twice the signed area of the triangle o, a, b; zero when the three lie on one line. For o = (0,
// 0), a = (1, 0), b = (0, 1) it is 1. Hull building and the inside test both depend on this same
// sign.
double Cross(const PicturePoint& o, const PicturePoint& a, const PicturePoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The outline of a stock box seen isometrically from (+x, -y, +z): the
// convex hull of its eight corners, fitted into the picture with the
// margin of the top view.
std::vector<PicturePoint> ObliqueBoxOutline(const std::array<float, 6>& box)
{
    // Screen right is (1, 1, 0) / sqrt 2 and screen up (-1, 1, 2) / sqrt 6.
    const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0);
    // Each corner is projected by its dot product with the two screen axes. The point (0, 0, 1)
    // lands at (0, 2 / sqrt 6), about 0.816 up, and (1, 0, 0) at about (0.707, -0.408), to the
    // right and down.
    std::vector<PicturePoint> corners;
    for (double x : {box[0], box[3]})
        for (double y : {box[1], box[4]})
            for (double z : {box[2], box[5]})
                corners.push_back({(x + y) / r2, (y - x + 2 * z) / r6});
    double u0 = 1e30, u1 = -1e30, v0 = 1e30, v1 = -1e30;
    for (const PicturePoint& c : corners)
    {
        u0 = std::min(u0, c.x);
        u1 = std::max(u1, c.x);
        v0 = std::min(v0, c.y);
        v1 = std::max(v1, c.y);
    }
    // Millimetres per pixel. The larger of the two ratios is taken so that the outline fits in
    // both directions; the smaller one would push it over the margin in the other direction.
    const double perPixel = std::max((u1 - u0) / (kVerifyImageWidth - 2.0 * kVerifyImageMargin),
                                     (v1 - v0) / (kVerifyImageHeight - 2.0 * kVerifyImageMargin));
    // The middle of the outline's bounds goes to the middle of the picture. The vertical term is
    // subtracted because rows count downwards while v grows upwards.
    for (PicturePoint& c : corners)
        c = {0.5 * kVerifyImageWidth + (c.x - 0.5 * (u0 + u1)) / perPixel,
             0.5 * kVerifyImageHeight - (c.y - 0.5 * (v0 + v1)) / perPixel};
    // Andrew's monotone chain.
    std::sort(corners.begin(), corners.end(),
              [](const PicturePoint& a, const PicturePoint& b)
              { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Room for both chains, each of which can hold no more than all the corners.
    std::vector<PicturePoint> hull(2 * corners.size());
    size_t k = 0;
    // The lower chain, from left to right. Popping on zero as well as on a negative value drops
    // repeated points and points along an edge, so a box with three positive sides leaves exactly
    // its six outline corners.
    for (size_t i = 0; i < corners.size(); ++i)
    {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], corners[i]) <= 0)
            --k;
        hull[k++] = corners[i];
    }
    // The upper chain, from right to left. The loop test lowers i before the body runs, so it
    // starts at the last corner but one; the last already ends the lower chain. The bound lower
    // keeps that shared point from being popped.
    for (size_t i = corners.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], corners[i]) <= 0)
            --k;
        hull[k++] = corners[i];
    }
    // The walk back ends at the corner it began with, so the last entry repeats the first and is
    // dropped.
    hull.resize(k - 1);
    return hull;
}

// Expects the point order that ObliqueBoxOutline produces, where the inside gives a positive cross
// product on each edge. A hull listed the other way round would refuse inside points. A point
// exactly on an edge counts as inside.
bool InsideConvex(const std::vector<PicturePoint>& hull, const PicturePoint& p)
{
    for (size_t i = 0; i < hull.size(); ++i)
        if (Cross(hull[i], hull[(i + 1) % hull.size()], p) < 0)
            return false;
    return true;
}

// The colour the verifier's deviation scale gives a deviation, read
// through the interface from a fresh verifier.
std::array<float, 3> DeviationColour(float deviation)
{
    qvVerifierHost host;
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a colour.
    EXPECT_TRUE(host.Load(FindVerifierLibrary())) << host.GetLastError();
    qvVeskanVerifier* verifier = host.CreateVerifier();
    qvVeskanVerifierColorScheme* scheme = verifier->GetColorScheme(qvVeskanVerifier::WDM_DEVIATION);
    // Stays at -1 when no entry reaches the deviation, which the caller detects by asserting that
    // the first channel is not negative.
    std::array<float, 3> colour{-1, -1, -1};
    // An entry's colour holds up to its value.
    for (int i = 0; i < scheme->GetCount(); ++i)
    {
        float value, r, g, b;
        scheme->GetItemData(uint32_t(i), value, r, g, b);
        // The first entry that reaches the deviation wins, so the scale is taken to be in
        // ascending order. With entry values -0.1, 0.1 and 1, a deviation of 0 takes the colour of
        // the second.
        if (deviation <= value)
        {
            colour = {r, g, b};
            break;
        }
    }
    // The verifier came from the host and goes back through it, before the host itself is
    // destroyed at the end of the function.
    host.FreeVerifier(verifier);
    return colour;
}

// Marker, version and the two flag bytes of a record of version 380.
void WriteRecordHeader(misc::qvBinOutputStream& stream, uint32_t marker)
{
    // The order of fields must match what the readers expect: marker, version, two flag bytes. The
    // tool path test builds a header of the same shape by hand with another marker.
    misc::qvBOBasicTypes basic(stream, false);
    basic << marker;
    basic << uint32_t(380);
    const unsigned char flags[2] = {0, 0};
    uint64_t count = 2;
    stream.Write(flags, count);
}

// One mill serves both the tool record on disk and the job built in memory. Its units go to the
// holder and the arbor as well as to the mill itself, so that all three agree.
cadcam::qvEndMill SmallFlatMill()
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return cadcam::qvEndMill(6, cadcam::qvHolderDefinition<double>(30, 20, metric), 40, 20,
                             cadcam::qvArborDefinition<double>(16, 10, metric), metric);
}

// The bytes of a valid tool file, made in memory; a test writes them wherever its --tool option
// will point.
std::string ToolRecord()
{
    qvtest::MemoryOutput bytes;
    qvtest::WriteBinaryToolRecord(bytes, SmallFlatMill());
    return bytes.Bytes();
}

// The finishing move over the middle of the floor.
size_t MiddleFinishingMove(const qvVerifyJob& job)
{
    // Starts one past the last index, which is also what comes back if no move qualifies, so the
    // caller must check the result before using it as an index.
    size_t best = job.m_moves.size();
    float distance = 1e30f;
    for (size_t i = 0; i < job.m_moves.size(); ++i)
    {
        // Only level cutting moves of the second tool, the ball, are candidates: on a sloping move
        // a constant extra depth would not show at one height. The exact comparison of floats asks
        // for ends that are truly equal.
        const qvVerifyMove& m = job.m_moves[i];
        if (m.m_toolIndex != 1 || m.m_rapid || m.m_from.z != m.m_to.z)
            continue;
        // The distance is measured from the start of the move, not from its middle. With the
        // strict comparison below, the first of several equally near moves is kept.
        const float d = std::hypot(m.m_from.x - Design::kCentreX, m.m_from.y - Design::kCentreY);
        if (d < distance)
        {
            distance = d;
            best = i;
        }
    }
    return best;
}

// Runs the program itself; returns its exit status and its stderr.
using qvtest::ScopedEnvironment;

int RunProgram(const std::vector<std::string>& arguments, std::string& errors,
               const std::string& folder)
{
    // The program's path goes first, as its argument zero. The given folder becomes the working
    // directory, so relative outputs such as out/ land inside the test's own folder.
    std::vector<std::string> all = {QVVERIFY_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return qvtest::RunProgramIn(all, folder, errors);
}

} // namespace

// ---------------------------------------------------------------------------
// The built-in part and path, before any cutting.

TEST(QvverifyBuiltInJob, TargetIsClosedOutwardAndHoldsTheBlockLessThePocket)
{
    const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = MakePocketedBlock();
    const auto& points = *mesh->GetPointList();
    const auto& triangles = *mesh->GetTriangleList();
    // Every edge is used once each way.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    long double volume = 0;
    for (const auto& t : triangles)
    {
        const uint32_t v[3] = {t.GetTriangleVertexIndex(0), t.GetTriangleVertexIndex(1),
                               t.GetTriangleVertexIndex(2)};
        // Edges are counted with their direction: a triangle 0, 1, 2 adds 0-1, 1-2 and 2-0. In a
        // closed mesh with consistent facing, the neighbour across an edge runs along it the other
        // way.
        for (int k = 0; k < 3; ++k)
            ++edges[{v[k], v[(k + 1) % 3]}];
        const auto& a = points[v[0]];
        const auto& b = points[v[1]];
        const auto& c = points[v[2]];
        // The signed volume of the tetrahedron from the origin to the facet, a . (b x c) / 6. Over
        // a closed mesh the parts outside the body cancel. The sum is positive only if the facets
        // face outward, so the comparison below also checks their direction.
        volume += ((long double)a.x * ((long double)b.y * c.z - (long double)b.z * c.y) -
                   (long double)a.y * ((long double)b.x * c.z - (long double)b.z * c.x) +
                   (long double)a.z * ((long double)b.x * c.y - (long double)b.y * c.x)) /
                  6;
    }
    int unmatched = 0;
    // An edge fails if it is used twice in the same direction, which means flipped or doubled
    // facets, or if its reverse is absent, which means a hole.
    for (const auto& edge : edges)
        if (edge.second != 1 || edges.count({edge.first.second, edge.first.first}) == 0)
            ++unmatched;
    EXPECT_EQ(0, unmatched);
    const long double expected = StockBoxVolume() - PocketOracle().Volume();
    // Chords of the curved faces lie inside the pocket: a little more block,
    // about a hundred-thousandth of it with 64 chords per quarter circle.
    EXPECT_NEAR(double(expected), double(volume), 1e-5 * double(expected));
    EXPECT_GT(volume, expected);
    // Ties the volume the design states to the one derived here independently, so that an error in
    // either shows up.
    EXPECT_NEAR(double(PocketOracle().Volume()), Design::PocketVolume(), 1e-9);
}

TEST(QvverifyBuiltInJob, PathIsContinuousAndUsesBothToolsInOrder)
{
    const qvVerifyJob job = MakeBuiltInJob();
    // Guards the loop below, which would pass without checking anything on an empty path.
    ASSERT_GT(job.m_moves.size(), 10000u);
    ASSERT_EQ(2u, job.m_tools.size());
    EXPECT_EQ(Design::kFlatToolId, job.m_tools[0].m_toolId);
    EXPECT_EQ(Design::kBallToolId, job.m_tools[1].m_toolId);
    int toolChanges = 0;
    // The lowest end point reached by each tool, indexed by m_toolIndex; the assertion above that
    // there are exactly two tools keeps the index in range.
    float lowest[2] = {1e30f, 1e30f};
    for (size_t i = 0; i < job.m_moves.size(); ++i)
    {
        const qvVerifyMove& m = job.m_moves[i];
        SCOPED_TRACE(i);
        // Ids run without gaps from kFirstMoveId, so the third move has kFirstMoveId + 2. Findings
        // name moves by this id.
        EXPECT_EQ(kFirstMoveId + i, m.m_moveId);
        if (i > 0)
        {
            // The comparison is exact, without a tolerance: each move has to start from the very
            // same floats at which the one before it ended.
            const qvVerifyMove& p = job.m_moves[i - 1];
            ASSERT_EQ(p.m_to.x, m.m_from.x);
            ASSERT_EQ(p.m_to.y, m.m_from.y);
            ASSERT_EQ(p.m_to.z, m.m_from.z);
            // Adds one for each change of tool between neighbours. A total of one means that all
            // roughing comes before all finishing.
            toolChanges += p.m_toolIndex != m.m_toolIndex;
        }
        // Rapids stay above the stock.
        if (m.m_rapid)
        {
            // A move is a straight line, so checking its lower end covers all of it. The stock's
            // top lies at kStockZ.
            ASSERT_GT(std::min(m.m_from.z, m.m_to.z), Design::kStockZ);
        }
        lowest[m.m_toolIndex] = std::min(lowest[m.m_toolIndex], m.m_to.z);
    }
    EXPECT_EQ(1, toolChanges);
    // The flat mill stops the allowance short of the floor, and the ball then goes down to the
    // full depth.
    EXPECT_FLOAT_EQ(Design::kStockZ - Design::kDepth + Design::kFloorAllowance, lowest[0]);
    EXPECT_FLOAT_EQ(Design::kStockZ - Design::kDepth, lowest[1]);
}

// ---------------------------------------------------------------------------
// Whole runs in this process.

class QvverifyRun : public ::testing::Test
{
protected:
    // A skip in SetUp keeps GoogleTest from running the test body, so the tests of this fixture
    // need no check of their own.
    void SetUp() override { REQUIRE_DISPLAY(); }
    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    qvtest::TempFolder m_folder;
};

TEST_F(QvverifyRun, EachModelRemovesThePocketWithinOneCellShellAndGougesNothing)
{
    // The volume of a layer one cell thick over the whole pocket surface. It is the largest error
    // the removed volume may have at this precision.
    const long double shell = PocketOracle().Surface() * kTestPrecision;
    for (int model : {1, 2, 3})
    {
        SCOPED_TRACE(model);
        const std::string out = m_folder.File("model" + std::to_string(model));
        const qvVerifyResult result = RunVerify(Options(out, model));
        // Each model approximates the uncut box within a cell shell too.
        EXPECT_NEAR(double(StockBoxVolume()), result.m_initialVolume,
                    2.0 *
                        (Design::kStockX * Design::kStockY + Design::kStockX * Design::kStockZ +
                         Design::kStockY * Design::kStockZ) *
                        kTestPrecision);
        EXPECT_NEAR(double(PocketOracle().Volume()), result.m_removedVolume, double(shell));
        EXPECT_EQ(0u, result.m_collidingMoves);
        EXPECT_TRUE(result.m_compared);
        EXPECT_TRUE(result.m_gouges.empty()) << result.m_gouges.size() << " gouges";
        // Scallops of the finishing stepover and the target's chords only.
        EXPECT_GT(result.m_deviationMin, -result.m_gougeLimit);
        // Deviations are signed: negative where too much was cut away, positive where material was
        // left. Both ends are held within the limit that marks a gouge.
        EXPECT_LT(result.m_deviationMax, result.m_gougeLimit);
        std::vector<std::string> stages;
        for (const qvVerifyStage& stage : result.m_stages)
            stages.push_back(stage.m_name);
        // The names are compared in the order in which they were recorded, so a stage that is
        // added, dropped or moved changes this list.
        EXPECT_EQ((std::vector<std::string>{"cut", "triangulation", "comparison", "drawing"}),
                  stages);
        EXPECT_EQ((std::set<std::string>{"deviation.png", "report.json", "report.txt", "stock.png",
                                         "stock.stl"}),
                  ListFolder(out));
        // Nothing is left beside the outputs.
        size_t entries = 0;
        // Each model folder adds 1 and anything else adds 100. After the second model the total
        // must be 2; one stray file would make it 102.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path()))
            entries += entry.path().filename().string().rfind("model", 0) == 0 ? 1 : 100;
        EXPECT_EQ(size_t(model), entries);
    }
}

TEST_F(QvverifyRun, OneMoveTooDeepGivesOneGougeOfItsDepthWithItsMoveAndTool)
{
    qvVerifyJob job = MakeBuiltInJob();
    const size_t deep = MiddleFinishingMove(job);
    ASSERT_LT(deep, job.m_moves.size());
    constexpr float kTooDeep = 0.5f;
    // Both ends go down, so the move stays level and cuts an even 0.5 below the floor, twice the
    // test precision. The neighbouring moves keep their height, so only this one is too deep.
    job.m_moves[deep].m_from.z -= kTooDeep;
    job.m_moves[deep].m_to.z -= kTooDeep;
    // Passing the changed job makes the run cut it in place of an unchanged built-in one.
    const qvVerifyResult result = RunVerify(Options(m_folder.File("out")), &job);
    // The whole groove must come back as one finding, not as one for each point of it that lies
    // too deep.
    ASSERT_EQ(1u, result.m_gouges.size());
    const qvVerifyFinding& gouge = result.m_gouges[0];
    EXPECT_NEAR(-kTooDeep, gouge.m_deviation, 0.05f);
    EXPECT_EQ(job.m_moves[deep].m_moveId, gouge.m_moveId);
    EXPECT_EQ(Design::kBallToolId, gouge.m_toolId);
    // The single gouge must also be the overall minimum, which ties the finding to the statistics.
    EXPECT_FLOAT_EQ(gouge.m_deviation, result.m_deviationMin);
    // Where the ball's tip went.
    const qvVerifyMove& m = job.m_moves[deep];
    // The middle of the move. The sideways tolerance of 1 mm is wide because the deepest point may
    // be reported anywhere along the groove's flat bottom, while the height below is held to 0.1.
    const float tipX = 0.5f * (m.m_from.x + m.m_to.x), tipY = 0.5f * (m.m_from.y + m.m_to.y);
    EXPECT_NEAR(tipX, gouge.m_position[0], 1.0f);
    EXPECT_NEAR(tipY, gouge.m_position[1], 1.0f);
    EXPECT_NEAR(m.m_to.z, gouge.m_position[2], 0.1f);

    const std::string report = ReadFileBytes(m_folder.File("out/report.txt"));
    EXPECT_NE(std::string::npos, report.find("gouges (deeper than"));
    // The literal 2 stands for kBallToolId, which was checked against the finding above. If the
    // design's tool id changes, this text and the JSON text below must change too.
    EXPECT_NE(std::string::npos, report.find("move " + std::to_string(gouge.m_moveId) + ", tool 2"))
        << report;
    const std::string json = ReadFileBytes(m_folder.File("out/report.json"));
    EXPECT_NE(std::string::npos, json.find("\"move_id\": " + std::to_string(gouge.m_moveId)));
    EXPECT_NE(std::string::npos, json.find("\"tool_id\": 2"));
}

TEST_F(QvverifyRun, StockMeshReadBackIsClosedWithTheReportedVolume)
{
    const std::string out = m_folder.File("out");
    const qvVerifyResult result = RunVerify(Options(out));
    const qvvtest::StlFacts facts = qvvtest::ReadStlBack(out + "/stock.stl");
    ASSERT_TRUE(facts.read);
    EXPECT_EQ(result.m_stlTriangles, facts.faces);
    // An edge with a facet on only one side is a boundary edge. Without any, the volume computed
    // from the facets is meaningful.
    EXPECT_EQ(0u, facts.boundaryEdges);
    // The mesh runs through the nail ends; the volume counts whole nails.
    // They differ by less than a tenth of a cell over the stock's surface.
    const double surface =
        2.0 * (Design::kStockX * Design::kStockY + Design::kStockX * Design::kStockZ +
               Design::kStockY * Design::kStockZ) +
        double(PocketOracle().Surface());
    // Two measures of the same cut stock, hence the tight tolerance. The check after it compares
    // with the exact shape, where the cut itself may be off by a full cell. The surface counts the
    // top without the pocket's opening taken out, so both limits are slightly generous.
    EXPECT_NEAR(result.m_stockVolume, facts.volume, 0.1 * kTestPrecision * surface);
    EXPECT_NEAR(double(StockBoxVolume() - PocketOracle().Volume()), facts.volume,
                kTestPrecision * surface);

    const std::string json = ReadFileBytes(out + "/report.json");
    char expected[64];
    // The number is formatted just as the report writes it, with four decimals, so the search
    // finds the text itself and not merely a close value.
    std::snprintf(expected, sizeof expected, "\"stock_volume\": %.4f", result.m_stockVolume);
    EXPECT_NE(std::string::npos, json.find(expected)) << json;
}

TEST_F(QvverifyRun, PictureShowsTheWholeStockInTheColourOfNoDeviation)
{
    const std::string out = m_folder.File("out");
    const qvVerifyResult result = RunVerify(Options(out));
    const Picture picture = ReadPng(out + "/deviation.png");
    ASSERT_EQ(kVerifyImageWidth, picture.width);
    ASSERT_EQ(kVerifyImageHeight, picture.height);

    // The stock seen from above fills the picture up to the margin, with
    // its own proportions, centred.
    const double perPixel =
        std::max(Design::kStockX / (kVerifyImageWidth - 2.0 * kVerifyImageMargin),
                 Design::kStockY / (kVerifyImageHeight - 2.0 * kVerifyImageMargin));
    // Half the stock's size in pixels. Since the larger ratio set the scale, one of the two
    // reaches its margin exactly and the other stays inside.
    const double halfW = 0.5 * Design::kStockX / perPixel, halfH = 0.5 * Design::kStockY / perPixel;
    const double cx = 0.5 * kVerifyImageWidth, cy = 0.5 * kVerifyImageHeight;
    const std::array<float, 3> green = DeviationColour(0.0f);
    ASSERT_GE(green[0], 0.0f);
    size_t inside = 0, stockInside = 0, outsideStock = 0, offColour = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            // The pixel is sampled at its centre, hence the halves added to x and y below.
            const uint8_t* p = picture.At(x, y);
            const bool background = p[0] == kVerifyBackground[0] && p[1] == kVerifyBackground[1] &&
                                    p[2] == kVerifyBackground[2];
            const double dx = std::fabs(x + 0.5 - cx), dy = std::fabs(y + 0.5 - cy);
            // One pixel of rasterisation either way at the outline.
            if (dx < halfW - 1 && dy < halfH - 1)
            {
                // Pixels within one of the outline are counted neither here nor as outside. A
                // background pixel in here adds to inside but not to stockInside, so a single hole
                // breaks the equality checked after the loop.
                ++inside;
                if (background)
                    continue;
                ++stockInside;
                // Lit, the colour keeps its hue: channels the scale leaves
                // dark stay dark, the others keep their ratio.
                const float lit = std::max({float(p[0]), float(p[1]), float(p[2])});
                // Dividing each side by its own brightest channel takes out the brightness of the
                // light: a scale colour (0, 1, 0) drawn as (0, 128, 0) still compares as (0, 1,
                // 0).
                const float top = std::max({green[0], green[1], green[2]});
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(p[c] / lit - green[c] / top) > 0.15f)
                    {
                        ++offColour;
                        break;
                    }
            }
            else if ((dx > halfW + 1 || dy > halfH + 1) && !background)
                ++outsideStock;
        }
    EXPECT_EQ(inside, stockInside);
    EXPECT_EQ(0u, outsideStock);
    EXPECT_LT(offColour, inside / 100) << offColour << " of " << inside;
    // At least, not equal: the program's own count also takes in the stock pixels on the band
    // along the outline that the loop leaves out.
    EXPECT_GE(result.m_imageStockPixels, stockInside);
}

// Drawn in the stock's grey, the pictures show its shape: lit faces, walls
// darker than floors, the whole box. With a target only the top view takes
// the deviation colours.
TEST_F(QvverifyRun, StockPicturesAreShadedAndTheObliqueOneShowsTheWholeBox)
{
    struct Case
    {
        // The name is only for the failure message. Without target the job's target is removed
        // before the run, and the top view is then drawn in grey too.
        const char* name;
        int model;
        bool target;
    };
    const Case cases[] = {{"height field", 1, false},
                          {"extended field", 2, false},
                          {"dexel block", 3, false},
                          {"height field with a target", 1, true}};
    // Top view: the pocket's middle, and where the fillet along the
    // straight sides is steeper than 60 degrees (short of the wall).
    const double perPixel =
        std::max(Design::kStockX / (kVerifyImageWidth - 2.0 * kVerifyImageMargin),
                 Design::kStockY / (kVerifyImageHeight - 2.0 * kVerifyImageMargin));
    // Half sizes of the flat floor. The fillet begins where the floor ends and runs kBallRadius
    // further outwards.
    const double halfLength = 0.5 * Design::kFloorLength, halfWidth = 0.5 * Design::kFloorWidth;
    // At a distance s from the floor's edge the fillet's slope is asin(s / r): 0.88 gives about 62
    // degrees and 0.98 about 79. Stopping at 0.98 leaves out the pixels where the fillet turns
    // into the vertical wall.
    const double steepFrom = 0.88 * Design::kBallRadius, steepTo = 0.98 * Design::kBallRadius;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVerifyJob job = MakeBuiltInJob();
        // A null target turns the comparison off, which the run reports through m_compared.
        if (!c.target)
            job.m_target = misc::qvAutoPointer<cadcam::qvTMesh<float>>();
        // The position in the table names the folder, out-0 to out-3. The subtraction works only
        // because c is a reference into cases; a copy would have an unrelated address.
        const std::string out = m_folder.File("out-" + std::to_string(&c - cases));
        const qvVerifyResult result = RunVerify(Options(out, c.model), &job);
        ASSERT_EQ(c.target, result.m_compared);
        const Picture top = ReadPng(out + "/deviation.png");
        const Picture oblique = ReadPng(out + "/stock.png");
        ASSERT_EQ(kVerifyImageWidth, oblique.width);
        ASSERT_EQ(kVerifyImageHeight, oblique.height);
        ASSERT_EQ(kVerifyImageWidth, top.width);
        ASSERT_EQ(kVerifyImageHeight, top.height);

        std::vector<const Picture*> solid = {&oblique};
        // With a target the top view carries the deviation colours, so only the oblique view is
        // held to the check for grey shading.
        if (!c.target)
            solid.push_back(&top);
        for (const Picture* picture : solid)
        {
            size_t black = 0;
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x)
                {
                    const uint8_t* p = picture->At(x, y);
                    // Pure black would mean a face without any light. The whole picture is
                    // counted, so the background must not be black either.
                    black += p[0] == 0 && p[1] == 0 && p[2] == 0;
                }
            EXPECT_EQ(0u, black) << (picture == &top ? "deviation.png" : "stock.png");
        }

        if (!c.target)
        {
            // Start values outside the range of a byte, so the first pixel of each kind replaces
            // them.
            int floorDarkest = 256, wallBrightest = -1;
            size_t floorPixels = 0, wallPixels = 0, floorMissing = 0;
            for (int py = 0; py < top.height; ++py)
                for (int px = 0; px < top.width; ++px)
                {
                    // From a pixel's centre back to stock coordinates, with y turned round because
                    // the rows count downwards. This takes the pocket's centre to lie in the
                    // middle of the picture.
                    const double x = Design::kCentreX + (px + 0.5 - 0.5 * top.width) * perPixel;
                    const double y = Design::kCentreY - (py + 0.5 - 0.5 * top.height) * perPixel;
                    const double ax = std::fabs(x - Design::kCentreX);
                    const double ay = std::fabs(y - Design::kCentreY);
                    // How far the point lies beyond the floor's straight edges; negative over the
                    // floor and between 0 and the ball radius over the fillet.
                    const double sx = ax - halfLength, sy = ay - halfWidth;
                    const uint8_t* p = top.At(px, py);
                    const int grey = std::max({p[0], p[1], p[2]});
                    // A disc half as wide as the floor, well clear of the fillet, stands for the
                    // flat floor.
                    if (std::hypot(ax, ay) < 0.5 * halfWidth)
                    {
                        ++floorPixels;
                        floorMissing += IsBackground(p);
                        floorDarkest = std::min(floorDarkest, grey);
                    }
                    else if ((sx >= steepFrom && sx <= steepTo &&
                              ay <= halfWidth - Design::kFloorCornerRadius) ||
                             (sy >= steepFrom && sy <= steepTo &&
                              ax <= halfLength - Design::kFloorCornerRadius))
                    {
                        // Reached only beside the straight sides. Near the rounded corners the
                        // distance to the floor's edge is no longer sx or sy, so the slope
                        // estimate would not hold there.
                        ++wallPixels;
                        wallBrightest = std::max(wallBrightest, grey);
                    }
                }
            // Enough samples of both kinds must exist; otherwise the extremes could still hold
            // their start values and the comparison would say nothing.
            ASSERT_GT(floorPixels, 1000u);
            ASSERT_GT(wallPixels, 1000u);
            EXPECT_EQ(0u, floorMissing);
            // Even the brightest steep pixel must be darker than the darkest floor pixel, so the
            // two shades may not overlap at all.
            EXPECT_LT(wallBrightest, floorDarkest);
        }

        // The oblique view: shades of grey over exactly the box's outline.
        const std::vector<PicturePoint> outline = ObliqueBoxOutline(job.m_stock);
        // A box seen from this direction shows a hexagon: the nearest and the farthest corner fall
        // inside it.
        ASSERT_EQ(6u, outline.size());
        size_t inside = 0, stockInside = 0, stockOutside = 0;
        std::set<int> greys;
        for (int y = 0; y < oblique.height; ++y)
            for (int x = 0; x < oblique.width; ++x)
            {
                const uint8_t* p = oblique.At(x, y);
                const bool stock = !IsBackground(p);
                if (stock && p[0] == p[1] && p[1] == p[2])
                    greys.insert(p[0]);
                if (InsideConvex(outline, {x + 0.5, y + 0.5}))
                {
                    ++inside;
                    stockInside += stock;
                }
                else
                    stockOutside += stock;
            }
        // A stock painted in one flat colour would give a single grey; at least eight mean that
        // the shade follows the slope of the surface.
        EXPECT_GE(greys.size(), 8u);
        // Unlike the top view, no band along the outline is left out here, so two per cent either
        // way allows for its edge pixels.
        EXPECT_GE(double(stockInside), 0.98 * double(inside)) << stockInside << " of " << inside;
        EXPECT_LE(double(stockOutside), 0.02 * double(inside)) << stockOutside << " outside";

        // Every pixel that is not background counts for the program, whether inside the computed
        // outline or not, so the sum must match exactly.
        EXPECT_EQ(stockInside + stockOutside, result.m_obliqueImageStockPixels);
        // The 800 and 600 here repeat kVerifyImageWidth and kVerifyImageHeight as text and must be
        // changed along with them.
        const std::string picture = "picture: stock.png, 800 x 600, " +
                                    std::to_string(result.m_obliqueImageStockPixels) +
                                    " stock pixels\n";
        EXPECT_NE(std::string::npos, ReadFileBytes(out + "/report.txt").find(picture));
        const std::string json = "\"oblique_picture\": {\"file\": \"stock.png\", \"width\": 800, "
                                 "\"height\": 600, \"stock_pixels\": " +
                                 std::to_string(result.m_obliqueImageStockPixels) + "}";
        EXPECT_NE(std::string::npos, ReadFileBytes(out + "/report.json").find(json));
    }
}

TEST_F(QvverifyRun, RecordedRunReplaysToTheSameVolumeAndStlBytes)
{
    qvVerifyOptions first = Options(m_folder.File("first"));
    first.m_record = m_folder.File("calls.csb");
    const qvVerifyResult recorded = RunVerify(first);
    ASSERT_TRUE(fs::exists(first.m_record));

    qvVerifyOptions second = Options(m_folder.File("second"));
    // Only the log is named: stock, tools and moves come from the recorded calls, not from a job
    // passed in.
    second.m_replay = first.m_record;
    const qvVerifyResult replayed = RunVerify(second);
    // Exact equality of floating values, since the same calls must give the same result to the
    // last bit.
    EXPECT_EQ(recorded.m_stockVolume, replayed.m_stockVolume);
    EXPECT_EQ(recorded.m_initialVolume, replayed.m_initialVolume);
    EXPECT_EQ(recorded.m_removedVolume, replayed.m_removedVolume);
    const std::string a = ReadFileBytes(m_folder.File("first/stock.stl"));
    const std::string b = ReadFileBytes(m_folder.File("second/stock.stl"));
    EXPECT_FALSE(a.empty());
    // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both binary
    // files.
    EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes";
    EXPECT_EQ(recorded.m_gouges.size(), replayed.m_gouges.size());
    EXPECT_TRUE(fs::exists(m_folder.File("second/deviation.png")));
}

TEST_F(QvverifyRun, ToolPathAndToolRecordsAreCut)
{
    // A slot along x, 2 deep, with a flat mill of diameter 6.
    sectionio_test::Record path(380);
    path.Int(1).Count(1).Count(1).Count(1).Int(0).Count(1).Int(0).Count(3);
    // Three positions make the two moves expected below. The path runs at z = 18 under a top of
    // 20, so 2 deep, and starts and ends 10 outside the box, more than the tool's radius of 3, so
    // the slot goes right through.
    path.Move3(-10, 10, 18).Move3(20, 10, 18).Move3(50, 10, 18).Size(0).Size(0);
    const std::string header = binary_test::Bytes().I32(0x5461532D).U32(380).U8(0).U8(0);
    qvtest::WriteFileBytes(m_folder.File("tool.bin"), ToolRecord());
    qvtest::WriteFileBytes(m_folder.File("path.bin"), header + path.Str());

    qvVerifyOptions options = Options(m_folder.File("out"));
    options.m_tool = m_folder.File("tool.bin");
    options.m_toolPath = m_folder.File("path.bin");
    options.m_hasStock = true;
    options.m_stock = {0, 0, 0, 40, 30, 20};
    const qvVerifyResult result = RunVerify(options);
    EXPECT_EQ(2u, result.m_moves);
    EXPECT_FALSE(result.m_compared);
    // The slot through the box less its round ends, within a cell shell.
    const double slot = 40.0 * 6.0 * 2.0;
    // The slot holds 40 * 6 * 2 = 480. Its two walls and its floor measure 160 + 240 = 400, and a
    // quarter-millimetre layer over them is 100, so the result may lie between 380 and 580.
    EXPECT_NEAR(slot, result.m_removedVolume, (40.0 * 2 * 2 + 40.0 * 6) * kTestPrecision);
}

// The library estimates the stock before it builds it; when the requested
// precision does not fit it falls back to 1 mm. The report gives the
// precision in use and says that it fell back, for a job and for the replay
// of its call log.
TEST_F(QvverifyRun, AStockTooFineForTheMemoryIsReportedAtThePrecisionInUse)
{
    // At 0.01 mm a 1000 mm square takes (1e5 + 1)^2 nodes of 32 bytes.
    platform::MemoryStatus memory;
    platform::GetMemoryStatus(memory);
    // That is 1e10 nodes of 32 bytes, or 320 GB. A machine with that much memory would build the
    // fine stock and never fall back.
    if (double(memory.m_totalPhys) >= 1e10 * 32)
        GTEST_SKIP() << "this machine holds the fine stock";
    // No moves are added, so the block stays uncut and the results depend on the precision alone.
    qvVerifyJob job;
    job.m_stock = {0, 0, 0, 1000, 1000, 100};
    job.m_tools.push_back({cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(
                               new cadcam::qvEndMill(SmallFlatMill()))),
                           1, "flat"});

    // Oracle: the same job asked at the precision the verifier falls back to.
    qvVerifyOptions coarse = Options(m_folder.File("coarse"));
    coarse.m_precision = 1.0f;
    const qvVerifyResult direct = RunVerify(coarse, &job);
    EXPECT_EQ(1.0f, direct.m_precision);
    const std::string coarseText = ReadFileBytes(m_folder.File("coarse/report.txt"));
    EXPECT_NE(std::string::npos, coarseText.find("precision: 1.0000 mm")) << coarseText;
    // The run that asked for 1 mm and got it must not warn; the warning belongs to the fallback
    // and not to the coarse precision.
    EXPECT_EQ(std::string::npos, coarseText.find("warning")) << coarseText;
    EXPECT_NE(std::string::npos,
              ReadFileBytes(m_folder.File("coarse/report.json")).find("\"warnings\": [],"));

    qvVerifyOptions fine = Options(m_folder.File("fine"));
    fine.m_precision = 0.01f;
    fine.m_record = m_folder.File("fine.csb");
    qvVerifyOptions replay = Options(m_folder.File("replay"));
    // The log's own precision is the one asked for.
    replay.m_precision = 0.5f;
    replay.m_replay = fine.m_record;
    // The order matters: the first run writes the log that the second one replays.
    const std::pair<const char*, const qvVerifyOptions*> runs[] = {{"fine", &fine},
                                                                   {"replay", &replay}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.first);
        testing::internal::CaptureStdout();
        qvVerifyResult result;
        try
        {
            // The replay gets no job, since its stock and tool come from the log.
            result = RunVerify(*run.second, run.second == &fine ? &job : nullptr);
        }
        catch (...)
        {
            // The capture has to be ended before the exception goes on: GoogleTest allows only one
            // at a time, and the next test that starts one would abort.
            testing::internal::GetCapturedStdout();
            throw;
        }
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, output.find("WARNING: Not enough memory! Try old Precision\n"))
            << output;
        EXPECT_EQ(1.0f, result.m_precision);
        // Holds for the replay as well, although its options ask for 0.5: the precision stored in
        // the log wins.
        EXPECT_EQ(0.01f, result.m_requestedPrecision);
        // The fallback must be the same as asking for 1 mm directly, down to the number of
        // triangles and bytes, with the gouge limit taken from the precision in use.
        EXPECT_EQ(direct.m_stlTriangles, result.m_stlTriangles);
        EXPECT_EQ(direct.m_stlBytes, result.m_stlBytes);
        EXPECT_EQ(direct.m_stockVolume, result.m_stockVolume);
        EXPECT_EQ(direct.m_gougeLimit, result.m_gougeLimit);

        const std::string folder = m_folder.File(run.first);
        const std::string text = ReadFileBytes(folder + "/report.txt");
        EXPECT_NE(std::string::npos, text.find("precision: 1.0000 mm, threads:")) << text;
        EXPECT_NE(std::string::npos,
                  text.find("\nwarning: not enough memory for the stock at precision 0.0100 mm; "
                            "the verifier uses 1.0000 mm\n"))
            << text;
        const std::string json = ReadFileBytes(folder + "/report.json");
        EXPECT_NE(std::string::npos, json.find("\"precision\": 1.000000,\n")) << json;
        EXPECT_NE(std::string::npos, json.find("\"requested_precision\": 0.010000,\n")) << json;
        EXPECT_NE(std::string::npos,
                  json.find("\"warnings\": [\"not enough memory for the stock at precision "
                            "0.0100 mm; the verifier uses 1.0000 mm\"],\n"))
            << json;
    }
}

// ---------------------------------------------------------------------------
// The command line.

TEST(QvverifyCommandLine, HelpAndSuccessExitWithZero)
{
    REQUIRE_DISPLAY();
    qvtest::TempFolder folder;
    std::string errors;
    EXPECT_EQ(0, RunProgram({"--help"}, errors, folder.Path()));
    // Asking for help must not create even the default output folder.
    EXPECT_TRUE(ListFolder(folder.Path()).empty());
    EXPECT_EQ(0, RunProgram({"--precision", "0.5", "--threads", "2"}, errors, folder.Path()))
        << errors;
    // With no --out the results go to qvverify-out under the working directory. The listing is
    // compared as a whole, so an extra file fails it.
    EXPECT_EQ((std::set<std::string>{"qvverify-out", "qvverify-out/deviation.png",
                                     "qvverify-out/report.json", "qvverify-out/report.txt",
                                     "qvverify-out/stock.png", "qvverify-out/stock.stl"}),
              ListFolder(folder.Path()));
    const std::string report = ReadFileBytes(folder.File("qvverify-out/report.txt"));
    EXPECT_NE(std::string::npos, report.find("threads: 2")) << report;
}

// The README's own spelling: --out DIR/.
TEST(QvverifyCommandLine, AnOutputFolderWithATrailingSlashIsThatFolder)
{
    REQUIRE_DISPLAY();
    qvtest::TempFolder folder;
    std::string errors;
    ASSERT_EQ(0, RunProgram({"--precision", "1", "--out", "out/"}, errors, folder.Path()))
        << errors;
    // The listed names carry no doubled slash and no second folder, so the trailing slash has left
    // no trace.
    EXPECT_EQ((std::set<std::string>{"out", "out/deviation.png", "out/report.json",
                                     "out/report.txt", "out/stock.png", "out/stock.stl"}),
              ListFolder(folder.Path()));
}

// --threads reaches the batch cut through a copy of the verifier's settings
// file: the user's other settings stay in force and the file stays as it was.
TEST(QvverifyCommandLine, ThreadsReachEveryStageTheCutIncluded)
{
    REQUIRE_DISPLAY();
    qvtest::TempFolder folder;
    const std::string user = folder.File("user");
    fs::create_directories(user);
    const std::string settings = "[DebugEngine]\nShowDebugMessages=1\nParallelSolidThreadCount=2\n";
    qvtest::WriteFileBytes(user + "/DoduzuvoVozovo.ini", settings);
    const std::string debug = folder.File("debug.txt");
    // Set before the program starts, so that the child process inherits both variables.
    const ScopedEnvironment engineFolder("QV_ENGINE_SETTINGS_FOLDER", user);
    const ScopedEnvironment debugOutput("QV_DEBUG_OUTPUT", debug);

    const struct
    {
        std::vector<std::string> threads;
        int cut;
        std::string openMP;
    } cases[] = {{{"--threads", "3"}, 3, "3"}, {{}, 2, ""}};
    // With --threads 3 the option overrides the 2 in the user's file; without it that 2 applies to
    // the cut. In the second case the triangulation's count is left unchecked, as no option fixes
    // it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.threads.empty() ? "own settings" : "--threads 3");
        // Removes the log of the case before, whose message could otherwise satisfy the search
        // below. Removing a file that does not exist is no error here.
        fs::remove(debug);
        std::vector<std::string> arguments = {"--precision", "0.5", "--out", "out"};
        arguments.insert(arguments.end(), c.threads.begin(), c.threads.end());
        std::string errors;
        ASSERT_EQ(0, RunProgram(arguments, errors, folder.Path())) << errors;
        const std::string log = ReadFileBytes(debug);
        EXPECT_NE(std::string::npos, log.find("Starting parallel-simulator with " +
                                              std::to_string(c.cut) + " main threads."))
            << log;
        const std::string report = ReadFileBytes(folder.File("out/report.txt"));
        const std::string json = ReadFileBytes(folder.File("out/report.json"));
        const std::string cutLine = "cut: [0-9.]+ on " + std::to_string(c.cut) + " threads\n";
        EXPECT_TRUE(std::regex_search(report, std::regex(cutLine))) << report;
        EXPECT_TRUE(std::regex_search(report, std::regex("drawing: [0-9.]+ on 1 thread\n")))
            << report;
        EXPECT_NE(std::string::npos,
                  json.find("\"stage_threads\": {\"cut\": " + std::to_string(c.cut) + ", "))
            << json;
        if (!c.openMP.empty())
        {
            EXPECT_TRUE(std::regex_search(
                report, std::regex("triangulation: [0-9.]+ on " + c.openMP + " threads\n")))
                << report;
        }
        // Compared byte for byte; the check after it sees that the private copy of the settings
        // does not stay behind in the output folder.
        EXPECT_EQ(settings, ReadFileBytes(user + "/DoduzuvoVozovo.ini"));
        EXPECT_FALSE(fs::exists(folder.File("out/settings")));
    }
}

// The cut's thread count in the verifier's settings file reads wholly or the
// run is refused naming the file, the line and the value; never taken as
// automatic or as its leading digits.
TEST(QvverifyCommandLine, ACutThreadCountThatDoesNotReadIsRefused)
{
    REQUIRE_DISPLAY();
    const struct
    {
        // The table separates two refusals: nan and inf are read but are not finite, while 1e999
        // overflows and counts as not a number, like text that is only partly numeric.
        const char* value;
        const char* refusal;
    } cases[] = {
        {"2x", "is not a number: 2x"},
        {"1.2.3", "is not a number: 1.2.3"},
        {"abc", "is not a number: abc"},
        {"nan", "is not a finite number: nan"},
        {"inf", "is not a finite number: inf"},
        {"1e999", "is not a number: 1e999"},
        {"", "is not a number: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.value + "'");
        qvtest::TempFolder folder;
        const std::string user = folder.File("user");
        fs::create_directories(user);
        qvtest::WriteFileBytes(user + "/DoduzuvoVozovo.ini",
                               std::string("[DebugEngine]\n\nParallelSolidThreadCount=") + c.value +
                                   "\n");
        const ScopedEnvironment engineFolder("QV_ENGINE_SETTINGS_FOLDER", user);
        std::string errors;
        EXPECT_EQ(1, RunProgram({"--precision", "1", "--out", "out"}, errors, folder.Path()));
        EXPECT_EQ(std::string("qvverify: DoduzuvoVozovo.ini, line 3: ParallelSolidThreadCount ") +
                      c.refusal + "\n",
                  errors);
        // The setting is refused before any output is made, so not even the folder exists.
        EXPECT_FALSE(fs::exists(folder.File("out")));
    }
}

// The OpenMP run time reads its waiting policy before main: the program's
// own default must reach it, and a user's choice must stay. The run time
// comes in with the verifier, which a whole run loads.
TEST(QvverifyCommandLine, TheOpenMPThreadsWaitAsleepUnlessTheUserChoosesOtherwise)
{
    // A null policy leaves the variable unset. Unset and passive expect the same count, so the
    // active row is the one that shows a user's choice is not overwritten.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "0"}, {"passive", "0"}, {"active", "30000000000"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first != nullptr ? c.first : "(not set)");
        EXPECT_EQ(c.second,
                  qvtest::LastOpenMPSpinCount({QVVERIFY_PATH, "--precision", "1"}, c.first));
    }
}

TEST(QvverifyCommandLine, BadInputIsRefusedWithOneLineAndNothingWritten)
{
    REQUIRE_DISPLAY();
    qvtest::TempFolder folder;
    // A recorded log to damage.
    const std::string logs = folder.File("logs");
    fs::create_directories(logs);
    std::string errors;
    ASSERT_EQ(0, RunProgram({"--precision", "1", "--record", logs + "/good.csb", "--out",
                             logs + "/recorded"},
                            errors, folder.Path()))
        << errors;
    const std::string good = ReadFileBytes(logs + "/good.csb");
    // Makes sure that the half kept below is a real piece of a log and not an almost empty file.
    ASSERT_GT(good.size(), 100u);
    qvtest::WriteFileBytes(logs + "/truncated.csb", good.substr(0, good.size() / 2));
    qvtest::WriteFileBytes(logs + "/zeros.bin", std::string(4096, '\0'));
    // A folder the replay must not write to; it is checked to be still empty after each case.
    const qvtest::TempFolder elsewhere;
    {
        // A log whose only call names a file outside its folder.
        pack::qvCompressedOutputFileStream out(logs + "/escape.csb", false);
        WriteRecordHeader(out, VerifierUtil::kBinFileMarker);
        misc::qvBOBasicTypes basic(out, false);
        // The block of SaveSimulation.
        basic << uint32_t(84);
        basic << std::string(elsewhere.Path() + "/run.ini");
        // The file is closed explicitly so that the log is complete before the program opens it.
        out.Close();
    }
    // Logs that set a stock and then fail at their second block.
    const auto writeFailingLog =
        [&logs](const std::string& name, const std::function<void(misc::qvBOBasicTypes&)>& block)
    {
        pack::qvCompressedOutputFileStream out(logs + "/" + name, false);
        WriteRecordHeader(out, VerifierUtil::kBinFileMarker);
        misc::qvBOBasicTypes basic(out, false);
        // The block of SetStockCube.
        basic << uint32_t(61);
        for (float value : {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f})
            basic << value;
        // The caller's block comes second, after a valid stock, which is why the refusals of these
        // logs name step 2 while the escaping log, with its single call, names step 1.
        block(basic);
        out.Close();
    };
    // An id no block has.
    writeFailingLog("unknown.csb", [](misc::qvBOBasicTypes& basic) { basic << uint32_t(9); });
    // A linear cut of tool axes whose end axis is zero.
    writeFailingLog("zero-axis.csb",
                    [](misc::qvBOBasicTypes& basic)
                    {
                        basic << uint32_t(7);
                        for (double value : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.0, 0.0, 1.0})
                            basic << value;
                        // The last three of twelve numbers are zero, so normalising them as an
                        // axis is what fails; the data itself is complete.
                        for (int i = 0; i < 3; ++i)
                            basic << 0.0;
                    });
    // A SetFeed whose value is cut after two bytes.
    writeFailingLog("short.csb",
                    [](misc::qvBOBasicTypes& basic)
                    {
                        // A valid block id followed by only two bytes, so the value runs past the
                        // end of the stream.
                        basic << uint32_t(15);
                        basic << uint16_t(0);
                    });
    // A valid tool for the zero tool path.
    qvtest::WriteFileBytes(logs + "/tool.bin", ToolRecord());

    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        // The whole message without the program's prefix and the final newline, which the loop
        // adds.
        std::string text;
    };
    const std::string stock = "0,0,0,40,30,20";
    // The order of the checks shows here: p and t name no files, yet the stock is what gets
    // refused, so options are checked before files are opened. ZeroTool gives zeros for both files
    // and the tool is named, so the tool is read before the path.
    const std::vector<Case> cases = {
        {"UnknownOption", {"--bogus"}, "unknown option \"--bogus\" (see --help)"},
        {"OptionWithoutValue", {"--precision"}, "--precision needs a value"},
        {"BadModel", {"--model", "4"}, "--model must be 1, 2 or 3, not 4"},
        {"BadStock",
         {"--toolpath", "p", "--tool", "t", "--stock", "1,2,3"},
         "--stock needs six numbers x0,y0,z0,x1,y1,z1"},
        {"StockOutOfRange",
         {"--toolpath", "p", "--tool", "t", "--stock", "0,0,0,1e308,1,1"},
         "--stock must lie between -1000000 and 1000000, not 1e308"},
        {"ToolPathWithoutTool",
         {"--toolpath", logs + "/zeros.bin"},
         "--toolpath, --tool and --stock go together (--target is optional)"},
        {"MissingCallLog",
         {"--replay", logs + "/missing.csb"},
         "cannot read call log " + logs + "/missing.csb: no such file"},
        {"MissingToolPath",
         {"--toolpath", logs + "/missing.bin", "--tool", logs + "/tool.bin", "--stock", stock},
         "cannot read tool path " + logs + "/missing.bin: no such file"},
        {"TruncatedCallLog",
         {"--replay", logs + "/truncated.csb"},
         "cannot replay " + logs + "/truncated.csb: Failed to decompress data"},
        {"NotACallLog",
         {"--replay", logs + "/zeros.bin"},
         "cannot replay " + logs + "/zeros.bin: Unknown file format!"},
        {"ZeroToolPath",
         {"--toolpath", logs + "/zeros.bin", "--tool", logs + "/tool.bin", "--stock", stock},
         "cannot read tool path " + logs +
             "/zeros.bin: QVGL binary marker not found. Cannot process this file"},
        {"ZeroTool",
         {"--toolpath", logs + "/zeros.bin", "--tool", logs + "/zeros.bin", "--stock", stock},
         "cannot read tool " + logs +
             "/zeros.bin: QVGL binary marker not found. Cannot process this file"},
        {"PathOutsideTheSandbox",
         {"--replay", logs + "/escape.csb"},
         "cannot replay " + logs + "/escape.csb: step 1: SaveSimulation(" + elsewhere.Path() +
             "/run.ini) refused: the file name leaves the replay folder"},
        {"UnknownBlockInCallLog",
         {"--replay", logs + "/unknown.csb"},
         "cannot replay " + logs +
             "/unknown.csb: step 2: Unknown function Block-Id read in qvvBinPlayer::Deserialize"},
        {"ZeroToolAxisInCallLog",
         {"--replay", logs + "/zero-axis.csb"},
         "cannot replay " + logs + "/zero-axis.csb: step 2: Can't normalize null vector."},
        {"CallLogEndsInsideABlock",
         {"--replay", logs + "/short.csb"},
         "cannot replay " + logs + "/short.csb: step 2: Not enough data in stream left"},
        {"OutputIsAFile",
         {"--out", logs + "/good.csb"},
         "the output " + logs + "/good.csb exists and is not a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvtest::TempFolder work;
        // Taken before the run, since the logs folder holds the inputs and must look the same
        // afterwards.
        const std::set<std::string> before = ListFolder(logs);
        // A case's own --out comes later and wins.
        std::vector<std::string> arguments = {"--out", work.Path() + "/out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string errors;
        EXPECT_EQ(1, RunProgram(arguments, errors, work.Path()));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ('\n', errors.back());
        EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(0u, errors.rfind("qvverify: ", 0)) << errors;
        if (!c.text.empty())
        {
            EXPECT_EQ("qvverify: " + c.text + "\n", errors);
        }
        // The streamed message is evaluated only when the check fails, so begin() is never read
        // from an empty set.
        EXPECT_TRUE(ListFolder(work.Path()).empty())
            << "written: " << *ListFolder(work.Path()).begin();
        EXPECT_EQ(before, ListFolder(logs));
        EXPECT_TRUE(ListFolder(elsewhere.Path()).empty());
    }
}

// A text STL's coordinates read wholly, one finite number each, or the file
// is refused naming the line and the word.
TEST(QvverifyStlInputs, TextCoordinatesReadWhollyOrAreRefused)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("target.stl");
    // The vertex under test is the fourth line of the text, after solid, facet and outer loop; the
    // refusals below rely on that number.
    const auto facet = [](const std::string& firstVertex)
    {
        return "solid t\nfacet normal 0 0 1\nouter loop\n" + firstVertex +
               "\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";
    };
    // An exponent, a minus and an explicit plus sign are all accepted spellings, and the values
    // chosen are exact in a float.
    qvtest::WriteFileBytes(path, facet("vertex 0.5e1 -2 +0.25"));
    const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = ReadStlMesh(path);
    ASSERT_EQ(1u, mesh->GetNumberOfTriangles());
    const auto& first = (*mesh->GetPointList())[0];
    EXPECT_EQ(5.0f, first.x);
    EXPECT_EQ(-2.0f, first.y);
    EXPECT_EQ(0.25f, first.z);

    const struct
    {
        // The limit is that of a float: 1e39 lies above its largest value, about 3.4e38, and is
        // refused just like 1e999, although a double could hold it.
        const char* vertex;
        const char* refusal;
    } cases[] = {
        {"vertex 1.2.3 4 5", "the x of a vertex is not a number: 1.2.3"},
        {"vertex abc 0 0", "the x of a vertex is not a number: abc"},
        {"vertex 0 nan 0", "the y of a vertex is not a finite number: nan"},
        {"vertex 0 0 -inf", "the z of a vertex is not a finite number: -inf"},
        {"vertex 0 1e999 0", "the y of a vertex is not a number: 1e999"},
        {"vertex 0 0 1e39", "the z of a vertex is not a number: 1e39"},
        {"vertex 0 0 3mm", "the z of a vertex is not a number: 3mm"},
        {"vertex 0 0 0 7", "a vertex has more than three coordinates: 7"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertex);
        qvtest::WriteFileBytes(path, facet(c.vertex));
        try
        {
            ReadStlMesh(path);
            // Reached only if the bad file was accepted; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "read";
        }
        catch (const misc::qvException& e)
        {
            // Only the reader's own exception is caught, and its full text is compared; any other
            // type leaves the test and fails it.
            EXPECT_EQ("cannot read target " + path + ": line 4: " + c.refusal, e.GetErrorMessage());
        }
    }
}

// The inputs the STL fuzz target keeps are read into a sound mesh or refused
// with the reader's own error.
TEST(QvverifyStlInputs, FuzzInputsAreReadOrRefused)
{
    qvtest::TempFolder folder;
    const auto files = qvfuzz::KeptFiles(QV_FUZZ_DIR, "fuzz_stl");
    // Without this an empty or wrong folder would let the loop pass with nothing read.
    EXPECT_GE(files.size(), 4u) << "no inputs under " << QV_FUZZ_DIR;
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.first);
        // A refusal by the reader returns normally from ReadStlBytes, while an unsound mesh is
        // thrown as a logic_error, so the absence of exceptions covers both allowed outcomes. Each
        // input overwrites the one before it.
        EXPECT_NO_THROW(qvfuzz::ReadStlBytes(reinterpret_cast<const uint8_t*>(file.second.data()),
                                             file.second.size(), folder.File("input.stl")));
    }
}

} // namespace test_qvverify
#undef REQUIRE_DISPLAY
