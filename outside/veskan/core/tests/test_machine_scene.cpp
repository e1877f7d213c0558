// The machine's picture: its parts where the axes put them, in the looks the
// machine definition gives, the tool where the kinematics put it, the
// background, and the stock as the verifier cuts it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/core/tests/view_fixtures.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "platform/qvWindowSurface.h"
#include "testing/qvTempFolder.h"

namespace test_machine_scene
{

using namespace core_fixtures;
using platform::gl::OffscreenContext;

HWND const kWindow = reinterpret_cast<HWND>(0x7b);
const std::string kMachine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
constexpr int kWidth = 200;
constexpr int kHeight = 160;
// The spindle's length: the tool tip is this far below the Z frame.
constexpr double kSpindle = 160.0;
constexpr double kPi = 3.14159265358979323846;

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << " " << c.g << " " << c.b << ")";
}

// Colours of k/255 come back exactly.
mmedia::qvColor ColorOf(const Rgb& c)
{
    return mmedia::qvColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
}

uint32_t ColorRefOf(const Rgb& c)
{
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b) << 16;
}

const Rgb kBackground = {51, 102, 153};

struct Image
{
    std::vector<uint8_t> m_rgba;
    Rgb At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return {-1, -1, -1};
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {m_rgba[i], m_rgba[i + 1], m_rgba[i + 2]};
    }
};

typedef std::array<double, 3> P3;

// R(d, c, a): a degrees right-handed about the line through c along the unit d.
P3 Rotate(const P3& p, const P3& d, const P3& c, double degrees)
{
    const double a = degrees * kPi / 180.0;
    const P3 v = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double dot = d[0] * v[0] + d[1] * v[1] + d[2] * v[2];
    const P3 cross = {d[1] * v[2] - d[2] * v[1], d[2] * v[0] - d[0] * v[2],
                      d[0] * v[1] - d[1] * v[0]};
    P3 r;
    for (int i = 0; i < 3; ++i)
        r[i] =
            c[i] + v[i] * std::cos(a) + cross[i] * std::sin(a) + d[i] * dot * (1.0 - std::cos(a));
    return r;
}

// The machine's axes: the table-table machine of the test data.
struct Axes
{
    double x, y, z, a, c;
};

// Where a point fixed to the table (given with the rotary axes at 0) stands:
// the C table turns on the A trunnion.
P3 OnTable(const P3& p, const Axes& axes)
{
    return Rotate(Rotate(p, {0, 0, 1}, {402, 398, -750}, axes.c), {1, 0, 0}, {150, 400, -700},
                  axes.a);
}

class MachineScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OffscreenContext::DisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        m_offscreen = std::make_unique<view_fixtures::OffscreenWindow>(kWindow, kWidth, kHeight);
        Create("");
    }
    // A facade with the verification library at the path, or none.
    void Create(const std::string& verifier)
    {
        qvVeskanFacade::Destroy();
        {
            const qvtest::ScopedEnvironment library("QV_VERIFIER_LIBRARY", verifier);
            m_facade = qvVeskanFacade::Create(kWindow, nullptr, qvVeskanStartUpParams(""), nullptr);
            // Ticks play a share of a move.
            m_facade->SetSimulationMetrics(1);
        }
        View().SetBgGradientEnabled(false);
        View().SetBGColor(ColorOf(kBackground));
        View().ShowRuler(false);
        View().ShowCompass(false);
        View().ShowMachineCenterPoint(false);
        // From +x: the screen's right is +y, its up +z; A turns in the picture.
        View().SetCurrentView(qvVeskanView().CreateRight());
        m_facade->LoadMachineDefinition(kMachine, nullptr);
    }
    void TearDown() override
    {
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
        m_offscreen.reset();
    }

    qvVeskanViewService& View()
    {
        return static_cast<qvVeskanViewService&>(*m_facade->GetViewService());
    }
    Image Render()
    {
        View().RenderScene();
        return Image{m_offscreen->m_context.ReadPixelsRGBA()};
    }
    // The pixel a machine point falls in, by the camera's own matrices.
    std::array<int, 2> Pixel(const P3& p) const
    {
        const qvVeskanViewService::Camera camera =
            static_cast<const qvVeskanViewService&>(*m_facade->GetViewService())
                .GetCamera(kWidth, kHeight);
        double eye[4], clip[4];
        const double point[4] = {p[0], p[1], p[2], 1.0};
        for (int r = 0; r < 4; ++r)
        {
            eye[r] = 0.0;
            for (int k = 0; k < 4; ++k)
                eye[r] += camera.m_modelview[k * 4 + r] * point[k];
        }
        for (int r = 0; r < 4; ++r)
        {
            clip[r] = 0.0;
            for (int k = 0; k < 4; ++k)
                clip[r] += camera.m_projection[k * 4 + r] * eye[k];
        }
        const double x = (clip[0] / clip[3] + 1.0) / 2.0 * kWidth;
        const double y = (clip[1] / clip[3] + 1.0) / 2.0 * kHeight;
        return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }
    Rgb At(const Image& image, const P3& p) const
    {
        const std::array<int, 2> pixel = Pixel(p);
        return image.At(pixel[0], pixel[1]);
    }
    // One move of the machine's five axes, so that the position is these.
    void StandAt(const Axes& axes)
    {
        OperationList list;
        const std::vector<float> values = {float(axes.x), float(axes.y), float(axes.z),
                                           float(axes.a), float(axes.c)};
        list.push_back(Operation(1, "", {{values, false, 1.0f, ""}}, {EndMill(1, 20.0, "")},
                                 {"X", "Y", "Z", "A", "C"}));
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }
    qvVeskanMDefNode Node(int kind, const std::string& id)
    {
        qvVeskanMDefNode* node = qvVeskanMDefNode::Alloc();
        node->m_kind = kind;
        node->m_id = id;
        m_facade->GetMDef()->GetNodeData(*node);
        qvVeskanMDefNode copy(*node);
        qvVeskanMDefNode::Free(node);
        return copy;
    }
    void SetColor(int kind, const std::string& id, const Rgb& color, float transparency = 0.0f)
    {
        qvVeskanMDefNode node = Node(kind, id);
        node.m_color = ColorRefOf(color);
        node.m_transparency = transparency;
        m_facade->GetMDef()->SetNodeData(node);
    }
    // Every body hidden but the one.
    void ShowOnly(const std::string& id)
    {
        qvVeskanMDef& mdef = *m_facade->GetMDef();
        for (const qvVeskanMDef::SceneNode& node : mdef.GetSceneNodes())
        {
            qvVeskanMDefNode record = node.m_record;
            mdef.SetVisibility(record, record.m_id == id);
        }
    }

    std::unique_ptr<view_fixtures::OffscreenWindow> m_offscreen;
    qvVeskanFacade* m_facade = nullptr;
};

// A body of the test machine: its bulk's centre where every axis stands at
// 0 and whether it rides on the table or on the head.
struct Body
{
    const char* id;
    int kind;
    P3 centre;
    bool onTable;
    Rgb color;
};

const Body kBodies[] = {
    // The spindle head's box, in the Z frame.
    {"head", qvVeskanMDefNode::kGeometry, {0, 0, 230}, false, {200, 40, 40}},
    {"cradle", qvVeskanMDefNode::kGeometry, {400, 400, -775}, true, {40, 200, 40}},
    {"c_table", qvVeskanMDefNode::kGeometry, {402, 398, -740}, true, {40, 40, 200}},
    {"bed", qvVeskanMDefNode::kGeometry, {400, 400, -925}, false, {120, 0, 120}},
};

P3 Placed(const Body& body, const Axes& axes)
{
    if (body.onTable)
        return OnTable(body.centre, axes);
    if (std::string(body.id) == "bed")
        return body.centre;
    return {body.centre[0] + axes.x, body.centre[1] + axes.y, body.centre[2] + axes.z};
}

TEST_F(MachineScene, EachPartShowsItsColourWhereTheAxesPutIt)
{
    for (const Body& body : kBodies)
        SetColor(body.kind, body.id, body.color);
    const Axes rest = {0, 0, 0, 0, 0};
    const Axes moved = {100, 200, -100, 90, 45};
    for (const Body& body : kBodies)
    {
        SCOPED_TRACE(body.id);
        ShowOnly(body.id);
        StandAt(rest);
        const Image before = Render();
        const P3 was = Placed(body, rest);
        EXPECT_EQ(body.color, At(before, was));
        StandAt(moved);
        const Image after = Render();
        const P3 is = Placed(body, moved);
        EXPECT_EQ(body.color, At(after, is));
        // What moved has left its old place.
        if (std::string(body.id) != "bed")
        {
            EXPECT_EQ(kBackground, At(after, was));
        }
        else
        {
            EXPECT_EQ(body.color, At(after, was));
        }
    }
}

TEST_F(MachineScene, TheToolTipIsWhereTheKinematicsPutIt)
{
    const Rgb cutting = {255, 128, 0};
    // Any turn of the table leaves the tip below the spindle.
    const Axes cases[] = {{300, 400, 0, 0, 0}, {250, 350, -50, 30, 60}, {350, 450, 0, -45, 200}};
    for (const Axes& axes : cases)
    {
        SCOPED_TRACE(axes.a);
        StandAt(axes);
        const Image image = Render();
        const float length = View().GetScene().m_toolLength;
        ASSERT_GT(length, 0.0f);
        // Tip and axis straight from the axes, not from the facade.
        const P3 tip = {axes.x, axes.y, axes.z - kSpindle};
        const P3 middle = {tip[0], tip[1], tip[2] + length / 2};
        EXPECT_EQ(cutting, At(image, middle));
        // Just under the tip: not the tool.
        const std::array<int, 2> below = Pixel(tip);
        EXPECT_FALSE(cutting == image.At(below[0], below[1] - 2));
        EXPECT_TRUE(cutting == image.At(below[0], below[1] + 1) ||
                    cutting == image.At(below[0], below[1]));
    }
}

TEST_F(MachineScene, HiddenAndTransparentPartsLetTheBackgroundThrough)
{
    const Body& head = kBodies[0];
    SetColor(head.kind, head.id, head.color);
    StandAt({0, 0, 0, 0, 0});
    const P3 centre = Placed(head, {0, 0, 0, 0, 0});
    const auto blend = [](const Rgb& c, double clear)
    {
        return Rgb{int(std::lround(c.r * (1 - clear) + kBackground.r * clear)),
                   int(std::lround(c.g * (1 - clear) + kBackground.g * clear)),
                   int(std::lround(c.b * (1 - clear) + kBackground.b * clear))};
    };
    struct Case
    {
        const char* name;
        bool visible;
        float transparency;
        bool housingTransparent;
        bool housingShown;
        double clear;
    };
    const Case cases[] = {
        {"opaque", true, 0.0f, false, true, 0.0},
        {"hidden node", false, 0.0f, false, true, 1.0},
        {"node 25 percent clear", true, 25.0f, false, true, 0.25},
        {"housing transparent", true, 0.0f, true, true, 0.5},
        {"housing hidden", true, 0.0f, false, false, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetColor(head.kind, head.id, head.color, c.transparency);
        qvVeskanMDefNode node = Node(head.kind, head.id);
        m_facade->GetMDef()->SetVisibility(node, c.visible);
        View().EnableMachineHousing(c.housingShown, c.housingTransparent);
        const Image image = Render();
        // The head stands in front of nothing at its centre.
        const Rgb seen = At(image, centre);
        const Rgb wanted = blend(head.color, c.clear);
        EXPECT_NEAR(wanted.r, seen.r, 2) << seen;
        EXPECT_NEAR(wanted.g, seen.g, 2) << seen;
        EXPECT_NEAR(wanted.b, seen.b, 2) << seen;
    }
}

TEST_F(MachineScene, TheGradientsCornersAreItsColoursExactly)
{
    const Rgb start = {255, 0, 0};
    const Rgb end = {0, 0, 255};
    View().SetBgGradientEnabled(true);
    const int right = kWidth - 1;
    const int top = kHeight - 1;
    struct Case
    {
        int kind;
        // The corners with the start colour, then those with the end colour.
        std::vector<std::array<int, 2>> starts, ends;
    };
    const Case cases[] = {
        {mmedia::qvColorGradient::Horizontal, {{0, 0}, {0, top}}, {{right, 0}, {right, top}}},
        {mmedia::qvColorGradient::Vertical, {{0, top}, {right, top}}, {{0, 0}, {right, 0}}},
        {mmedia::qvColorGradient::DiagonalFalling, {{0, top}}, {{right, 0}}},
        {mmedia::qvColorGradient::DiagonalAscending, {{0, 0}}, {{right, top}}},
    };
    // A machine far off the corners.
    View().SetZoom(4.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        View().SetBgGradientColor(mmedia::qvColorGradient(c.kind, ColorOf(start), ColorOf(end)));
        const Image image = Render();
        for (const auto& p : c.starts)
            EXPECT_EQ(start, image.At(p[0], p[1])) << p[0] << "," << p[1];
        for (const auto& p : c.ends)
            EXPECT_EQ(end, image.At(p[0], p[1])) << p[0] << "," << p[1];
    }
}

// Keeps the gouge reports told.
class GougeRecorder : public qvVeskanPluginNotificationHandler
{
public:
    void OnGougeReport(qvVeskanGougeReport& report) override { m_reports.push_back(report); }
    std::vector<qvVeskanGougeReport> m_reports;
};

// Part (tool-path) coordinates on the machine with the table at rest.
P3 FromPart(const P3& p)
{
    return {402 - p[1], 398 + p[0], p[2] - 720};
}

// Step by step through a job that turns the table both ways, the tool's tip
// and the tool path meet where the machine's own kinematics put the tip:
// parts, tool and path are drawn in one frame.
TEST_F(MachineScene, AtEveryMoveTheToolTipIsOnTheDrawnToolPath)
{
    const Rgb cutting = {255, 128, 0};
    const Rgb path = {0, 115, 255};
    constexpr int kMoves = 20;
    constexpr int kReach = 2;
    std::vector<Axes> axes;
    std::vector<Move> moves;
    for (int k = 0; k < kMoves; ++k)
    {
        const double t = double(k) / (kMoves - 1);
        axes.push_back(
            {250 + 150 * t, 300 + 200 * t * t, -40 - 60 * t, -40 + 70 * t, 200 * t - 60});
        const Axes& a = axes.back();
        moves.push_back(
            {{float(a.x), float(a.y), float(a.z), float(a.a), float(a.c)}, false, 1.0f, ""});
    }
    OperationList list;
    list.push_back(Operation(1, "", moves, {EndMill(1, 20.0, "")}, {"X", "Y", "Z", "A", "C"}));
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    ShowOnly("");
    View().EnableMachineHousing(false, false);
    View().SetCurrentView(qvVeskanView(cadcam::qvTPoint3d<float>(-0.4f, -0.7f, -0.6f),
                                       cadcam::qvTPoint3d<float>(0.0f, 0.0f, 1.0f)));
    // Whether a pixel of the colour lies within the reach of the point's.
    const auto near = [this](const Image& image, const P3& p, const Rgb& colour)
    {
        const std::array<int, 2> at = Pixel(p);
        for (int dy = -kReach; dy <= kReach; ++dy)
            for (int dx = -kReach; dx <= kReach; ++dx)
                if (image.At(at[0] + dx, at[1] + dy) == colour)
                    return true;
        return false;
    };
    for (int k = 0; k < kMoves; ++k)
    {
        SCOPED_TRACE(k);
        // The first step completes the first move, which does not travel.
        m_facade->GoNStepsFw(1);
        // The tip straight from the axes: the spindle's tool point.
        const P3 tip = {axes[k].x, axes[k].y, axes[k].z - kSpindle};
        const std::array<int, 2> pixel = Pixel(tip);
        ASSERT_TRUE(pixel[0] >= 0 && pixel[1] >= 0 && pixel[0] < kWidth && pixel[1] < kHeight);
        View().EnableTools(false, false);
        View().EnableToolpath(true, false);
        EXPECT_TRUE(near(Render(), tip, path));
        View().EnableTools(true, false);
        View().EnableToolpath(false, false);
        EXPECT_TRUE(near(Render(), tip, cutting));
    }
}

TEST_F(MachineScene, InMaterialModeAMoveThroughTheStockCutsWhereTheToolPassed)
{
    Create(QV_VERIFIER_PATH);
    ASSERT_TRUE(m_facade->IsVerifierAvailable());
    // The stock part of the test data (104 x 84 x 42) on the workpiece's frame.
    qvVeskanMDefNode parent = Node(qvVeskanMDefNode::kTransformation, "workpiece_transform");
    qvVeskanMDefNode* stock = qvVeskanMDefNode::Alloc();
    stock->m_kind = qvVeskanMDefNode::kStock;
    stock->m_id = "stock";
    stock->m_geometryFile = std::string(QV_MACHINES_DIR) + "/stock.stl";
    stock->m_color = ColorRefOf({200, 160, 60});
    m_facade->GetMDef()->AddNode(parent, *stock);
    qvVeskanMDefNode::Free(stock);

    // Above the stock, down beside it, then across it 7 deep.
    std::vector<Move> moves;
    const P3 path[] = {{-70, 0, 60}, {-70, 0, 35}, {70, 0, 35}};
    for (const P3& p : path)
    {
        const P3 w = FromPart(p);
        moves.push_back(
            {{float(w[0]), float(w[1]), float(w[2] + kSpindle), 0.0f, 0.0f}, false, 1.0f, ""});
    }
    OperationList list;
    list.push_back(Operation(1, "", moves, {EndMill(1, 10.0, "")}, {"X", "Y", "Z", "A", "C"}));
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    m_facade->EnableVerification(true, true);
    // The stock alone, from above at a slant so that the cut's walls show.
    View().EnableStock(true, false);
    View().EnableMachineHousing(false, false);
    View().EnableWorkpiece(false, false);
    View().EnableTools(false, false);
    View().EnableToolpath(false, false);
    View().SetCurrentView(qvVeskanView(cadcam::qvTPoint3d<float>(-0.3f, -0.5f, -1.0f),
                                       cadcam::qvTPoint3d<float>(0.0f, 0.0f, 1.0f)));
    View().SetZoom(6.0f);

    // Slowly, so that the moves are entered one by one.
    m_facade->SetSimulationSpeed(qvVeskanFacade::kMinSimulationSpeed);
    m_facade->RunSimulation();
    const auto playInto = [&](unsigned nci)
    {
        double completion = 0.0;
        for (int tick = 0; tick < 1000 && m_facade->GetCurrentMove(completion).GetNciNr() < nci;
             ++tick)
            m_facade->Advance(1);
        m_facade->Advance(1);
        ASSERT_EQ(nci, m_facade->GetCurrentMove(completion).GetNciNr());
    };
    playInto(1);
    const Image before = Render();
    playInto(2);
    const Image after = Render();
    m_facade->StopSimulation(false);
    // The stock is there before the cut, top and away from the path alike:
    // 2 above the workpiece's top (40), in the colour of excess material.
    for (const P3& p : {P3{0, 30, 42}, P3{0, -30, 42}, P3{0, 0, 42}, P3{40, 0, 42}})
    {
        const Rgb seen = At(before, FromPart(p));
        EXPECT_TRUE(seen.b > seen.g && seen.g > seen.r) << seen;
    }
    // Where the tool passed the picture changed; far from it, it did not.
    // The floor lies 3 below the workpiece's top: a gouge, in its colour.
    int changed = 0;
    int gouged = 0;
    for (int t = -40; t <= 40; t += 5)
    {
        const P3 floor = FromPart({double(t), 0, 37});
        changed += At(before, floor) == At(after, floor) ? 0 : 1;
        const Rgb seen = At(after, floor);
        gouged += seen.r > 2 * seen.g && seen.r > 2 * seen.b ? 1 : 0;
    }
    EXPECT_GE(changed, 12);
    EXPECT_GE(gouged, 12);
    for (const P3& p : {P3{0, 30, 42}, P3{0, -30, 42}, P3{-30, 25, 42}, P3{30, -25, 42}})
        EXPECT_EQ(At(before, FromPart(p)), At(after, FromPart(p)));

    // The cut went 5 below the workpiece's top (40): the gouges lie along
    // it, found by the move that made them.
    misc::qvAutoPointer<GougeRecorder> gouges(new GougeRecorder);
    m_facade->RegisterNotificationHandler(gouges);
    const int requests = m_facade->GetGougeReportRequests();
    m_facade->MakeGougeReport();
    EXPECT_EQ(requests + 1, m_facade->GetGougeReportRequests());
    ASSERT_EQ(1u, gouges->m_reports.size());
    const auto& entries = gouges->m_reports.front().GetEntries();
    ASSERT_FALSE(entries.empty());
    for (const qvVeskanGougeReport::Entry& entry : entries)
    {
        EXPECT_EQ(2u, entry.block);
        EXPECT_LE(std::fabs(entry.y), 5.5f);
        EXPECT_GE(entry.z, 34.5f);
        EXPECT_LE(entry.z, 40.5f);
        EXPECT_LE(std::fabs(entry.x), 50.5f);
    }
    m_facade->RegisterNotificationHandler(misc::qvAutoPointer<qvVeskanPluginNotificationHandler>());
}

TEST_F(MachineScene, TheToolpathTakesTheColoursOfItsDrawMode)
{
    // A rapid 30 long, then a feed 60 long, on the table at rest.
    std::vector<Move> moves;
    const P3 path[] = {{0, 0, 10}, {30, 0, 10}, {30, 60, 10}};
    for (size_t i = 0; i < 3; ++i)
    {
        const P3 w = FromPart(path[i]);
        moves.push_back(
            {{float(w[0]), float(w[1]), float(w[2] + kSpindle), 0.0f, 0.0f}, i == 1, 1.0f, ""});
    }
    OperationList list;
    list.push_back(Operation(1, "", moves, {EndMill(1, 10.0, "")}, {"X", "Y", "Z", "A", "C"}));
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    View().EnableMachineHousing(false, false);
    View().EnableWorkpiece(false, false);
    View().EnableTools(false, false);
    View().SetCurrentView(qvVeskanView().CreateTop());
    View().SetZoom(4.0f);
    tpgraphic::qvToolpathGraphicIniParams& settings =
        m_facade->GetToolpathManager()->GetGraphicIniParams();
    typedef tpgraphic::qvToolpathColorScheme Scheme;
    // Lengths from 20 up to 50 in green; 50 and more in the open end's colour.
    Scheme lengths(Scheme::kSegmentLength);
    lengths.AddRGB("0.00000", 1.0f, 1.0f, 0.0f);
    lengths.AddRGB("20.00000", 0.0f, 1.0f, 0.0f);
    lengths.AddRGB("50.00000", 1.0f, 0.0f, 1.0f);
    settings.GetColorSchemeList().SetToolpathColorScheme(lengths);
    // The operation's record names the scheme's second entry.
    Scheme operations(Scheme::kByOperation);
    operations.AddRGB("0", 1.0f, 1.0f, 1.0f);
    operations.AddRGB("1", 1.0f, 0.0f, 1.0f);
    Scheme::OpInfoStruct info;
    info.m_operationIndex = 0;
    info.m_toolIndex = 1;
    operations.SetOpInfoList({info});
    m_facade->SetOperationColorScheme(operations);
    struct Case
    {
        int mode;
        Rgb rapid, feed;
    };
    const Case cases[] = {
        {Scheme::kPlain, {0, 115, 255}, {0, 115, 255}},
        {Scheme::kMoveKind, {255, 0, 0}, {0, 0, 255}},
        {Scheme::kSegmentLength, {0, 255, 0}, {0, 51, 206}},
        {Scheme::kByOperation, {255, 0, 255}, {255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        settings.SetDrawMode(c.mode);
        const Image image = Render();
        const auto near = [](const Rgb& a, const Rgb& b) {
            return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
        };
        // Somewhere on the line through the middle of each segment.
        const auto seen = [&](const P3& a, const P3& b, const Rgb& wanted)
        {
            const std::array<int, 2> p =
                Pixel(FromPart({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}));
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (near(wanted, image.At(p[0] + i, p[1] + j)))
                        return true;
            return false;
        };
        EXPECT_TRUE(seen(path[0], path[1], c.rapid));
        EXPECT_TRUE(seen(path[1], path[2], c.feed));
    }

    // The modes that measure the rotary axes, the ways of travel and the
    // kinds of the moves, on a path of machine values X, Y, Z, A, C: each
    // move's colour is the one its value, worked out here, picks.
    struct Step
    {
        Axes axes;
        bool rapid;
        int32_t kind;
    };
    const Step steps[] = {
        {{0, 0, 0, 0, 0}, true, 1},       // a link
        {{10, 0, 0, 10, 0}, false, 2},    // the entry
        {{20, 5, 0, 30, 40}, false, 7},   // contour
        {{15, 5, 0, 20, 40}, false, 7},   // X and A turn back; C stands
        {{15, 5, -3, 20, 10}, false, 5},  // the exit: Z first moves, C turns back
        {{15, 5, -3, -45, 10}, false, 0}, // A goes on the way it went; no kind
        {{15, 0, -3, -45, 10}, true, 0},  // Y turns back after standing
    };
    const size_t count = sizeof(steps) / sizeof(steps[0]);
    std::vector<Move> axisMoves;
    for (const Step& step : steps)
        axisMoves.push_back({{float(step.axes.x), float(step.axes.y), float(step.axes.z),
                              float(step.axes.a), float(step.axes.c)},
                             step.rapid,
                             1.0f,
                             "",
                             step.kind});
    OperationList axisList;
    axisList.push_back(
        Operation(1, "", axisMoves, {EndMill(1, 10.0, "")}, {"X", "Y", "Z", "A", "C"}));
    m_facade->LoadOperations(axisList, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    const auto values = [&](size_t m)
    {
        const Axes& a = steps[m].axes;
        return std::array<double, 5>{a.x, a.y, a.z, a.a, a.c};
    };
    // The tool axis on the table: the direction the table's turns bring to +z.
    const auto toolAxis = [&](size_t m)
    {
        return Rotate(Rotate({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, -steps[m].axes.a), {0, 0, 1},
                      {0, 0, 0}, -steps[m].axes.c);
    };
    const auto degreesBetween = [](const P3& u, const P3& v)
    {
        const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
        return std::acos(std::max(-1.0, std::min(1.0, dot))) * 180.0 / kPi;
    };
    // Whether one of the axes goes against the way it last went.
    const auto reverses = [&](size_t m, std::vector<size_t> axes)
    {
        for (size_t k : axes)
        {
            double last = 0.0;
            for (size_t i = 1; i < m; ++i)
                if (values(i)[k] != values(i - 1)[k])
                    last = values(i)[k] - values(i - 1)[k];
            const double now = m > 0 ? values(m)[k] - values(m - 1)[k] : 0.0;
            if (now * last < 0.0)
                return true;
        }
        return false;
    };
    const auto leadLink = [&](size_t m) -> std::string
    {
        if (steps[m].kind == 2 || steps[m].kind == 5)
            return "lead";
        return steps[m].rapid || (steps[m].kind != 0 && steps[m].kind != 7) ? "link" : "cut";
    };
    // Thresholds far apart; none reaches the last, so no open colour shows.
    Scheme thresholds;
    thresholds.AddRGB("-100.00000", 1.0f, 1.0f, 0.0f);
    thresholds.AddRGB("5.00000", 0.0f, 1.0f, 0.0f);
    thresholds.AddRGB("15.00000", 0.0f, 1.0f, 1.0f);
    thresholds.AddRGB("35.00000", 1.0f, 0.0f, 1.0f);
    thresholds.AddRGB("1000.00000", 1.0f, 1.0f, 1.0f);
    struct AxisCase
    {
        int mode;
        // A number picks among the thresholds; a key is looked up in the
        // mode's default scheme.
        std::function<double(size_t)> value;
        std::function<std::string(size_t)> key;
    };
    // The definition gives C as the first rotary axis, A as the second.
    const std::vector<qvVeskanAxis>& machineAxes = m_facade->GetAvailableAxes();
    ASSERT_EQ(5u, machineAxes.size());
    ASSERT_EQ("C", machineAxes[3].GetAxisName());
    ASSERT_EQ("A", machineAxes[4].GetAxisName());
    const AxisCase axisCases[] = {
        {Scheme::kAngleScaleAxis1, [&](size_t m) { return steps[m].axes.c; }, nullptr},
        {Scheme::kAngleScaleAxis2, [&](size_t m) { return steps[m].axes.a; }, nullptr},
        // C turns about the table's z: the tool axis meets it where A is 0.
        {Scheme::kAxisPole,
         [&](size_t m)
         {
             const double toC = degreesBetween(toolAxis(m), {0, 0, 1});
             return std::min(toC, 180.0 - toC);
         },
         nullptr},
        {Scheme::kToolAxisChange,
         [&](size_t m) { return m == 0 ? 0.0 : degreesBetween(toolAxis(m - 1), toolAxis(m)); },
         nullptr},
        {Scheme::kRotaryReversalAxis1, nullptr,
         [&](size_t m) { return reverses(m, {4}) ? "reversal" : "no reversal"; }},
        {Scheme::kRotaryReversalAxis2, nullptr,
         [&](size_t m) { return reverses(m, {3}) ? "reversal" : "no reversal"; }},
        {Scheme::kLinearReversal, nullptr,
         [&](size_t m) {
             return reverses(m, {0, 1, 2}) ? "reversal" : "no reversal";
         }},
        {Scheme::kLeadLink, nullptr, leadLink},
        {Scheme::kCutting, nullptr,
         [&](size_t m) { return leadLink(m) == "cut" ? "cutting" : "not cutting"; }},
    };
    for (const AxisCase& c : axisCases)
    {
        SCOPED_TRACE(c.mode);
        Scheme scheme = tpgraphic::qvToolpathGraphicIniParams::GetDefaultColorScheme(c.mode);
        if (c.value)
        {
            scheme = thresholds;
            scheme.SetDrawMode(c.mode);
            settings.GetColorSchemeList().SetToolpathColorScheme(scheme);
        }
        settings.SetDrawMode(c.mode);
        Render();
        const auto colors = View().GetScene().m_toolpathColors;
        ASSERT_TRUE(colors);
        ASSERT_EQ(count, colors->size());
        std::set<std::string> picked;
        for (size_t m = 0; m < count; ++m)
        {
            SCOPED_TRACE(m);
            std::string wanted;
            if (c.value)
            {
                const double value = c.value(m);
                for (auto entry = scheme.GetListBegin(); entry != scheme.GetListEnd(); ++entry)
                    if (std::stod(entry->first) <= value)
                        wanted = entry->first;
            }
            else
                wanted = c.key(m);
            picked.insert(wanted);
            float r = -1, g = -1, b = -1;
            std::string key;
            for (int i = 0; scheme.GetRGB(i, key, r, g, b) && key != wanted; ++i)
            {
            }
            ASSERT_EQ(wanted, key);
            EXPECT_NEAR(r, (*colors)[m][0], 1e-6f);
            EXPECT_NEAR(g, (*colors)[m][1], 1e-6f);
            EXPECT_NEAR(b, (*colors)[m][2], 1e-6f);
        }
        // The path tells the values of the mode apart.
        EXPECT_GE(picked.size(), 2u);
    }
}

TEST_F(MachineScene, DecorationsStandWhereTheyAreShown)
{
    View().EnableMachineHousing(false, false);
    View().EnableWorkpiece(false, false);
    const std::array<int, 2> origin = Pixel({0, 0, 0});
    const auto within = [](int x, int y, int x0, int y0, int x1, int y1)
    { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    const Rgb black = {0, 0, 0};
    // The y axis, the screen's right seen from +x.
    const Rgb green = {0, 179, 0};
    struct Case
    {
        const char* name;
        std::function<void(qvVeskanViewService&)> show;
        // Where the decoration may draw, and a colour it draws in.
        std::array<int, 4> box;
        Rgb color;
    };
    const Case cases[] = {
        {"compass bottom left",
         [](qvVeskanViewService& v)
         {
             v.ShowCompass(true);
             v.SetCoordinateSystemPosition(0);
         },
         {0, 0, kWidth / 2, kHeight * 2 / 3},
         green},
        {"ruler bottom right",
         [](qvVeskanViewService& v)
         {
             v.ShowRuler(true);
             v.SetRulerPosition(1);
         },
         {kWidth / 2, 0, kWidth - 1, kHeight / 4},
         black},
        {"ruler top left",
         [](qvVeskanViewService& v)
         {
             v.ShowRuler(true);
             v.SetRulerPosition(3);
         },
         {0, kHeight * 3 / 4, kWidth / 2, kHeight - 1},
         black},
        {"centre point",
         [](qvVeskanViewService& v) { v.ShowCenterPoint(true); },
         {kWidth / 2 - 12, kHeight / 2 - 12, kWidth / 2 + 12, kHeight / 2 + 12},
         black},
        {"machine centre point",
         [](qvVeskanViewService& v) { v.ShowMachineCenterPoint(true); },
         {origin[0] - 12, origin[1] - 12, origin[0] + 12, origin[1] + 12},
         green},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View().ShowCompass(false);
        View().ShowRuler(false);
        View().ShowCenterPoint(false);
        View().ShowMachineCenterPoint(false);
        c.show(View());
        const Image image = Render();
        int inside = 0, outside = 0, colored = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const Rgb p = image.At(x, y);
                if (p == kBackground)
                    continue;
                (within(x, y, c.box[0], c.box[1], c.box[2], c.box[3]) ? inside : outside)++;
                colored += std::abs(p.r - c.color.r) <= 1 && std::abs(p.g - c.color.g) <= 1 &&
                                   std::abs(p.b - c.color.b) <= 1
                               ? 1
                               : 0;
            }
        EXPECT_GT(inside, 5);
        EXPECT_EQ(0, outside);
        EXPECT_GT(colored, 3);
    }
}

} // namespace test_machine_scene
