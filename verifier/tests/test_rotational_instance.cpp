/*
 * Checks how a 3D dexel workpiece is turned into a rotational field, whose axial lines hold radii
 * and whose radial lines hold axial positions. Small cylinder, tube and box stocks are built, the
 * workpiece's own rotational instance is asked for a field or renderer, and the result is compared
 * with values computed from the field's line positions. The instance keeps field, dirty flag,
 * adapters and renderer between requests, so the order of boring, marking dirty and requesting
 * decides what a test sees. Debug settings, captured messages and recorded GL calls expose which
 * path ran, and they act only while their scoped objects live.
 */
#include "verifier/render/qvvRotationalFieldRenderer.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvCylinderRasterizer.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"
#include "qvvDebugCapture.h"
#include "qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_rotational_instance
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P3;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

namespace
{

using qvtest::ExpectPlainError;

// Rasterized boundaries are exact up to single precision.
constexpr float kHeightTolerance = 1e-3f;

float Line(const Scaling& s, int32_t k)
{
    return static_cast<float>(k) * s.m_step + s.m_origin;
}

// Gives the heights as stored in the nail, lower and upper ends alternating, with no field offset
// added. An empty nail gives an empty vector, which the tests read as no material.
std::vector<float> Heights(const qvvSurfaceElementList& nail)
{
    std::vector<float> heights;
    for (const qvvSurfaceElement& e : nail)
        heights.push_back(e.m_height);
    return heights;
}

// Counts lines, not occurrences: a line that holds the text twice still adds one.
size_t CountLinesWith(const qvvtest::DebugCapture& capture, const std::string& part)
{
    size_t count = 0;
    for (const std::string& line : capture.Lines())
        if (line.find(part) != std::string::npos)
            ++count;
    return count;
}

// A stock turned about the world X axis: the cylinder of radius kOuter from
// x = -5 to 5, with a bore of radius kInner for the tube.
constexpr float kOuter = 4.0f;
// Must stay below kOuter. It also bounds how far below the axis the axial range may start in
// ExpectTurnedFields.
constexpr float kInner = 2.0f;
constexpr float kStart = -5.0f;
constexpr float kLength = 10.0f;
constexpr float kPrecision = 0.5f;

std::unique_ptr<qvvExtFieldWorkpiece> MakeCylinderStock()
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    // Three views are required for a rotational field. A workpiece left with its default single
    // view is refused, as OneViewWorkpieceAndUnsetAdaptersAreRefused shows.
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(kPrecision);
    qvvGeometry geometry;
    geometry.SetCylinder(kLength, kOuter, P3(kStart, 0, 0), P3(1, 0, 0));
    workpiece->SetGeometry(geometry);
    return workpiece;
}

// Bores every view of the cylinder stock; the bore runs past both ends.
void BoreStock(qvvExtFieldWorkpiece& workpiece)
{
    // The X axis and the bore's base in each view's (first, second, nail) order.
    const P3 axes[3] = {P3(1, 0, 0), P3(0, 0, 1), P3(0, 1, 0)};
    // The bore starts at x = -6 and is kLength + 2 = 12 long, so it ends at x = 6. It therefore
    // passes through the end faces at -5 and 5 instead of ending level with them.
    const P3 bases[3] = {P3(kStart - 1, 0, 0), P3(0, 0, kStart - 1), P3(0, kStart - 1, 0)};
    // The world X axis is the first coordinate of view 0, the nail direction of view 1 and the
    // second coordinate of view 2. Every view has to be cut, or the three would describe different
    // solids.
    for (int v = 0; v < 3; ++v)
    {
        const qvvCylinderRasterizer bore(axes[v], bases[v], kInner, kLength + 2.0f);
        qvvListSurface& surface =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        const qvvListSurfaceView view(surface);
        const Scaling& xs = view.GetXScaling();
        const Scaling& ys = view.GetYScaling();
        for (int32_t i = 0; i < xs.m_count; ++i)
            for (int32_t j = 0; j < ys.m_count; ++j)
            {
                float from = 0.0f, to = 0.0f;
                P3 entry, exit;
                // A nail that misses the bore keeps its material unchanged.
                if (!bore.IntersectNail(Line(xs, i), Line(ys, j), from, to, entry, exit))
                    continue;
                qvvSurfaceElementList* nail = view.GetNailForWrite(i, j);
                // Only a nail with exactly one interval is cut. Empty nails in the margin around
                // the stock are skipped, and so would be a nail already split by an earlier bore.
                if (nail->size() != 2)
                    continue;
                // Both ends are copied by value because Clear below empties the nail they are read
                // from.
                const qvvSurfaceElement lower = (*nail)[0];
                const qvvSurfaceElement upper = (*nail)[1];
                // The rasterizer works in the view's coordinates, while nail heights are stored
                // relative to the Z offset. Without this shift the comparisons with lower and
                // upper would mix two origins.
                from -= view.GetZOffset();
                to -= view.GetZOffset();
                nail->Clear();
                qvvVertexData holeBottom, holeTop;
                // The bore's normals are negated because the remaining material lies outside the
                // bore, so its new surface faces the hollow.
                holeBottom.m_normalX = -entry.x;
                holeBottom.m_normalY = -entry.y;
                holeBottom.m_normalZ = -entry.z;
                holeTop.m_normalX = -exit.x;
                holeTop.m_normalY = -exit.y;
                holeTop.m_normalZ = -exit.z;
                // In view 0 the nail at y = 0 spans -4 to 4 and the bore -2 to 2, which leaves
                // [-4, -2] here and [2, 4] below. In view 1 a nail inside the bore spans -5 to 5
                // against -6 to 6, so neither condition holds and the nail stays empty.
                if (from > lower.m_height)
                    nail->AddInterval(lower.m_height, from, lower.m_data, holeBottom);
                if (to < upper.m_height)
                    nail->AddInterval(to, upper.m_height, holeTop, upper.m_data);
            }
    }
}

// The fields the simple update must give for radii [inner, outer] (inner 0:
// the cylinder), worked out from the field's own line positions.
void ExpectTurnedFields(const qvvDexelField2d& field, float inner)
{
    // The two families swap roles: an axial line sits at an x position and its heights are radii,
    // a radial line sits at a radius and its heights are x positions.
    const qvvDexelField1d& axial = field.GetFieldX();
    const qvvDexelField1d& radial = field.GetFieldY();
    // The range has to reach the axis for a solid cylinder to be filled down to it. It must not
    // reach below -kInner, or the opposite wall of the tube would enter the nail and add a second
    // interval.
    ASSERT_LE(axial.GetRangeMinimum(), 0.0f);
    ASSERT_GT(axial.GetRangeMinimum(), -kInner);
    for (int32_t i = 0; i < axial.GetCount(); ++i)
    {
        const float x = Line(axial.GetScaling(), i);
        SCOPED_TRACE("axial line at " + std::to_string(x));
        const std::vector<float> heights = Heights(*axial.GetNail(i));
        // Lines outside the stock must be empty. A line lying on an end face, within the
        // tolerance, is still expected to hold material.
        if (x < kStart - kHeightTolerance || x > kStart + kLength + kHeightTolerance)
        {
            EXPECT_TRUE(heights.empty());
            continue;
        }
        ASSERT_EQ(2u, heights.size());
        // The cylinder's nail through the axis is clipped at the range start.
        EXPECT_NEAR(inner > 0.0f ? inner : axial.GetRangeMinimum(), heights[0], kHeightTolerance);
        EXPECT_NEAR(kOuter, heights[1], kHeightTolerance);
    }
    // Counts the radial lines that really were compared, so that a field whose lines were all
    // skipped or outside the material cannot pass. With a step of 0.5 the cylinder needs at least
    // 4 / 0.5 - 1 = 7 lines and the tube 2 / 0.5 - 1 = 3.
    int32_t filled = 0;
    for (int32_t j = 0; j < radial.GetCount(); ++j)
    {
        // The radial range may start below the axis, and a line at -r meets the same profile as
        // one at r.
        const float r = std::fabs(Line(radial.GetScaling(), j));
        SCOPED_TRACE("radial line at " + std::to_string(r));
        // A line lying on a boundary radius may come out filled or empty through rounding, so it
        // is not judged. For the cylinder, where inner is 0, this also leaves out the line on the
        // axis itself.
        if (std::fabs(r - kOuter) < kHeightTolerance || std::fabs(r - inner) < kHeightTolerance)
            continue;
        const std::vector<float> heights = Heights(*radial.GetNail(j));
        if (r > kOuter || r < inner)
        {
            EXPECT_TRUE(heights.empty());
            continue;
        }
        ++filled;
        ASSERT_EQ(2u, heights.size());
        EXPECT_NEAR(kStart, heights[0], kHeightTolerance);
        EXPECT_NEAR(kStart + kLength, heights[1], kHeightTolerance);
    }
    // About (outer - inner) / step lines hold material.
    EXPECT_GE(filled, static_cast<int32_t>((kOuter - inner) / radial.GetScaling().m_step) - 1);
}

// Boring comes before the first request, so the field is built from the views as cut. The cylinder
// is passed on as inner radius 0.
TEST(RotationalInstance, TurnedCylinderAndTubeGiveTheirProfiles)
{
    for (bool tube : {false, true})
    {
        SCOPED_TRACE(tube ? "tube" : "cylinder");
        std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeCylinderStock();
        if (tube)
            BoreStock(*workpiece);
        qvvUpdatedRenderable_RotationalFieldInstance& instance =
            workpiece->GetRotationalFieldInstance();
        EXPECT_TRUE(qvvConvert3dToRotational::IsRotational(*workpiece, 0));
        const qvvDexelField2d& field = instance.GetUpdatedRotationalFieldInstance(0, true);
        EXPECT_FALSE(instance.IsDirty());
        EXPECT_TRUE(workpiece->IsRotational());
        EXPECT_EQ(0, workpiece->GetTurningAxis());
        // The axial lines are the main view's X lines.
        EXPECT_EQ(workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetXScaling().m_count,
                  field.GetFieldX().GetCount());
        ExpectTurnedFields(field, tube ? kInner : 0.0f);
    }
}

// The dirty flag alone decides whether a request recomputes. The number of logged update messages
// shows when work was done, and the field's contents show which state of the views was read.
TEST(RotationalInstance, SecondRequestWithoutACutDoesNoWork)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeCylinderStock();
    qvvUpdatedRenderable_RotationalFieldInstance& instance =
        workpiece->GetRotationalFieldInstance();
    // The capture has to be alive during the requests, and the message setting above has to be on,
    // for the counts below to mean anything.
    qvvtest::DebugCapture capture;
    qvvDexelField2d* first = &instance.GetUpdatedRotationalFieldInstance(0, true);
    EXPECT_EQ(1u, CountLinesWith(capture, "Rot-update (simple) needed "));
    // A changed view is not read until the field is marked dirty.
    BoreStock(*workpiece);
    qvvDexelField2d* second = &instance.GetUpdatedRotationalFieldInstance(0, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1u, CountLinesWith(capture, "Rot-update (simple) needed "));
    ExpectTurnedFields(*second, 0.0f);

    // Cutting a view directly does not set the flag, so code that edits nails must do this itself.
    // The next request then refills the same field object, now with the bore at radius 2.
    instance.SetDirty(true);
    qvvDexelField2d* third = &instance.GetUpdatedRotationalFieldInstance(0, true);
    EXPECT_EQ(first, third) << "the same field, refilled";
    EXPECT_EQ(2u, CountLinesWith(capture, "Rot-update (simple) needed "));
    ExpectTurnedFields(*third, kInner);
}

// Field, adapters and renderer belong to one turning axis. A request for another axis replaces
// them together, and the workpiece's axis and rotational flag follow.
TEST(RotationalInstance, AnotherAxisRebuildsTheFieldAndDropsTheRenderer)
{
    // Forces the simple update also where the stock is not rotational about the requested axis, as
    // happens with axis 2 below.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nFullRotationalConversion=0\n");
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeCylinderStock();
    qvvUpdatedRenderable_RotationalFieldInstance& instance =
        workpiece->GetRotationalFieldInstance();
    // Asking for the renderer also brings the field up to date, which is why the workpiece already
    // counts as rotational below.
    instance.GetRenderer(0, misc::qvAutoPointer<qvvEngineColorSchemes>(), 0.5f);
    ASSERT_TRUE(instance.HasRenderer());
    ASSERT_TRUE(workpiece->IsRotational());

    const qvvDexelField2d& field = instance.GetUpdatedRotationalFieldInstance(2, true);
    EXPECT_FALSE(instance.HasRenderer());
    EXPECT_EQ(2, instance.GetTurningAxis());
    EXPECT_EQ(2, workpiece->GetTurningAxis());
    // About Z the cylinder is not rotational; its axial lines are z lines now.
    EXPECT_FALSE(workpiece->IsRotational());
    // The main view is the one whose first coordinate runs along the turning axis: XYZ for axis 0,
    // ZXY for axis 2. The parallel view has its nails along that axis, which for axis 2 is XYZ.
    EXPECT_EQ(workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling().m_count,
              field.GetFieldX().GetCount());
    EXPECT_EQ(&workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY),
              instance.GetMainAdapter()->GetSurface());
    EXPECT_EQ(&workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ),
              instance.GetParallelAdapter()->GetSurface());
    EXPECT_TRUE(instance.GetParallelSwapped()->IsSwapped());

    // Valid axes end at 2. The refused request also gives up the field for axis 2, so a caller
    // that catches the error must not go on using the earlier reference.
    ExpectPlainError([&] { instance.GetField(3); }, "Unknown turning-axis!");
    EXPECT_FALSE(instance.HasField());
}

// A box beside the axis: y in [1, 3], z in [-1, 1]; no nail line of the main
// view passes through the axis.
std::unique_ptr<qvvExtFieldWorkpiece> MakeOffAxisStock()
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(kPrecision);
    qvvGeometry geometry;
    geometry.SetBox(P3(-5, 1, -1), P3(5, 3, 1));
    workpiece->SetGeometry(geometry);
    return workpiece;
}

// The simple update reads the nail lines through the axis and has to fail when the main view has
// none. The full update gathers radii from other nails and can handle the same stock.
TEST(RotationalInstance, MissingCentralNailLine)
{
    {
        SCOPED_TRACE("simple update forced");
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nFullRotationalConversion=0\n");
        std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeOffAxisStock();
        qvvUpdatedRenderable_RotationalFieldInstance& instance =
            workpiece->GetRotationalFieldInstance();
        // The second attempt proves that a failed update leaves the flag set. Were it cleared, the
        // next request would hand out a field that was never properly filled, without any error.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            ExpectPlainError([&] { instance.GetUpdatedRotationalFieldInstance(0, true); },
                             "Cannot convert without central nail-line!");
            EXPECT_TRUE(instance.IsDirty()) << "the next request tries again";
        }
    }
    {
        SCOPED_TRACE("full update");
        // With no setting in force, the full update is chosen for this stock because it is not
        // rotational about X.
        std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeOffAxisStock();
        qvvUpdatedRenderable_RotationalFieldInstance& instance =
            workpiece->GetRotationalFieldInstance();
        const qvvDexelField2d& field = instance.GetUpdatedRotationalFieldInstance(0, true);
        EXPECT_FALSE(instance.IsDirty());
        EXPECT_FALSE(workpiece->IsRotational());
        // Every cross section inside the box reaches from radius 1 to
        // hypot(3, 1); allow a cell of the grid.
        const qvvDexelField1d& axial = field.GetFieldX();
        const float cell = axial.GetScaling().m_step;
        for (int32_t i = 0; i < axial.GetCount(); ++i)
        {
            const float x = Line(axial.GetScaling(), i);
            // Lines within 0.5 of the end faces at -5 and 5 are left out, since the expected radii
            // hold for cross sections well inside the box.
            if (x < -4.5f || x > 4.5f)
                continue;
            SCOPED_TRACE("axial line at " + std::to_string(x));
            const std::vector<float> heights = Heights(*axial.GetNail(i));
            ASSERT_EQ(2u, heights.size());
            EXPECT_NEAR(1.0f, heights[0], cell);
            EXPECT_NEAR(std::sqrt(10.0f), heights[1], cell);
        }
    }
}

// Both entry points must refuse a one-view workpiece with the same text and leave no field behind,
// so the adapters are still unset when UpdateField is called directly.
TEST(RotationalInstance, OneViewWorkpieceAndUnsetAdaptersAreRefused)
{
    qvvExtFieldWorkpiece workpiece;
    qvvUpdatedRenderable_RotationalFieldInstance& instance = workpiece.GetRotationalFieldInstance();
    const char* const legacy = "Cannot create rotational field for 5x-legacy model in "
                               "qvvUpdatedRenderable_RotationalFieldInstance::CreateField!";
    ExpectPlainError([&] { instance.GetField(0); }, legacy);
    ExpectPlainError([&] { instance.GetUpdatedRotationalFieldInstance(0, true); }, legacy);
    EXPECT_FALSE(instance.HasField());

    // A field made by hand from empty scalings gets past field creation, so that the call reaches
    // the adapter check.
    qvvDexelField1d axial(Scaling(), 0.0f, 0.0f, 1.0f), radial(Scaling(), 0.0f, 0.0f, 1.0f);
    qvvDexelField2d loose(std::move(axial), std::move(radial));
    ExpectPlainError([&] { instance.UpdateField(loose, false); },
                     "Field-adapter not initialized in "
                     "qvvUpdatedRenderable_RotationalFieldInstance::UpdateField!");
}

// Mode 1 uses the rotational field even with both flags off, and mode 2 needs at least one of
// them. Modes 0, 3 and -1 refuse it even with both flags on.
TEST(RotationalInstance, UseRotationalFieldByModeAndFlags)
{
    struct Case
    {
        int32_t mode;
        bool turningCut, rotational, expected;
    };
    const Case cases[] = {
        {0, true, true, false},  {1, false, false, true}, {2, false, false, false},
        {2, true, false, true},  {2, false, true, true},  {3, true, true, false},
        {-1, true, true, false},
    };
    // One workpiece serves all cases, so each case has to set both flags or it would inherit those
    // of the case before.
    qvvExtFieldWorkpiece workpiece;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.turningCut) + " " +
                     std::to_string(c.rotational));
        qvvTurningSpindleState state;
        state.m_mode = c.mode;
        workpiece.SetTurningCut(c.turningCut);
        workpiece.SetRotational(c.rotational);
        EXPECT_EQ(c.expected, UseRotationalField(state, workpiece));
    }
}

// A box along the X axis at unit precision, 4.2 long (5 axial lines with the
// margins), with the cross section [-halfY, halfY] x [-halfZ, halfZ].
std::unique_ptr<qvvExtFieldWorkpiece> MakeBoxStock(float halfY, float halfZ)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(1.0f);
    qvvGeometry geometry;
    geometry.SetBox(P3(0, -halfY, -halfZ), P3(4.2f, halfY, halfZ));
    workpiece->SetGeometry(geometry);
    return workpiece;
}

// The axial count stays at 5 in both cases, so the change in block size comes from the radial
// count alone.
TEST(RotationalInstance, RendererBlocksFollowTheLongerFamily)
{
    // The boxes are not rotational, so the simple update has to be forced. It works because they
    // are centred on the axis and have nail lines through it.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nFullRotationalConversion=0\n");
    struct Case
    {
        float halfY, halfZ;
        int32_t radialCount, blockSize, blocksAlongRadius;
    };
    // 5 / 10 is 0: the block size is 1 or the radial count / 10.
    const Case cases[] = {{1.0f, 1.6f, 5, 1, 5}, {18.6f, 18.6f, 30, 3, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radialCount);
        std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeBoxStock(c.halfY, c.halfZ);
        qvvUpdatedRenderable_RotationalFieldInstance& instance =
            workpiece->GetRotationalFieldInstance();
        qvvRotationalFieldRenderer& renderer =
            instance.GetRenderer(0, misc::qvAutoPointer<qvvEngineColorSchemes>(), 0.25f);
        const qvvDexelField2d& field = instance.GetField(0);
        // The line counts are the premise of the block numbers below. If the grid comes out
        // differently, the test stops here instead of reporting wrong blocks.
        ASSERT_EQ(5, field.GetFieldX().GetCount());
        ASSERT_EQ(c.radialCount, field.GetFieldY().GetCount());
        EXPECT_EQ(c.blockSize, renderer.GetBlockSize());
        // Rounded up so that a partly filled last block counts: 5 lines in blocks of 3 give (5 + 3
        // - 1) / 3 = 2, the second holding two lines. The 30 radial lines give exactly 10.
        EXPECT_EQ((5 + c.blockSize - 1) / c.blockSize,
                  renderer.GetBlocks().GetAxisX().m_blockCount);
        EXPECT_EQ(c.blocksAlongRadius, renderer.GetBlocks().GetAxisY().m_blockCount);
        EXPECT_EQ(48, renderer.GetAngleSteps());
        EXPECT_EQ(0, renderer.GetRotaryAxis());
        EXPECT_TRUE(renderer.IsAnyDirty());
    }
}

// The renderer is kept while the render parameter stays the same within a small tolerance: a
// change of 5e-7 reuses it, one of 2e-6 does not. New colour schemes are put into the existing
// renderer.
TEST(RotationalInstance, RendererLivesWhileTheRenderParameterStays)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeCylinderStock();
    qvvUpdatedRenderable_RotationalFieldInstance& instance =
        workpiece->GetRotationalFieldInstance();
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
    qvvRotationalFieldRenderer* first =
        &instance.GetRenderer(0, misc::qvAutoPointer<qvvEngineColorSchemes>(), 0.5f);
    // An empty set: a default set of its own, not the renderer's built-in one.
    const qvvEngineColorSchemes* defaultSet = &first->GetActiveColorSchemes();
    EXPECT_EQ(first, &instance.GetRenderer(0, schemes, 0.5f + 5e-7f));
    EXPECT_EQ(schemes.GetPointer(), &first->GetActiveColorSchemes());
    EXPECT_NE(defaultSet, &first->GetActiveColorSchemes());

    // A field update marks every block again.
    for (qvvOpenGLRenderSubVolume& block : first->GetBlocks().GetSubVolumes())
        block.m_changed = 0;
    EXPECT_FALSE(first->IsAnyDirty());
    // Without this the request below would find the field up to date and leave the cleared block
    // marks as they are.
    instance.SetDirty(true);
    instance.GetUpdatedRotationalFieldInstance(0, true);
    EXPECT_TRUE(first->IsAnyDirty());
    for (const qvvOpenGLRenderSubVolume& block : first->GetBlocks().GetSubVolumes())
        EXPECT_EQ(1, block.m_changed);

    // The difference is now beyond the tolerance, so a renderer with the new parameter takes over.
    // The pointer in first must not be used from here on.
    qvvRotationalFieldRenderer& second = instance.GetRenderer(0, schemes, 0.5f + 2e-6f);
    EXPECT_FLOAT_EQ(0.5f + 2e-6f, second.GetRenderParameter());
    // The result tells whether there was a renderer to mark: true here, false once it has been
    // dropped.
    EXPECT_TRUE(instance.MarkRendererDirty());
    instance.DropRenderer();
    EXPECT_FALSE(instance.MarkRendererDirty());
}

TEST(RotationalInstance, ConversionViewDrawsOnlyWhenAsked)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeCylinderStock();
    qvvUpdatedRenderable_RotationalFieldInstance& instance =
        workpiece->GetRotationalFieldInstance();
    // Declared before the scoped API, so the recorder outlives the redirection that uses its
    // table.
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    instance.GetRenderer(0, misc::qvAutoPointer<qvvEngineColorSchemes>(), 0.5f);
    EXPECT_TRUE(recorder.Calls().empty()) << "no GL without the debug settings";

    {
        // The inner block ends this setting before the debug view is switched on, so the two views
        // are recorded separately.
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nRotationalConversionView=1\n");
        instance.GetRenderer(0, misc::qvAutoPointer<qvvEngineColorSchemes>(), 0.5f);
        const std::vector<std::string>& calls = recorder.Calls();
        // The checks below read the first two and the last two calls, which needs at least four.
        // The attribute push is nested inside the matrix push, so the pops must come in reverse
        // order.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ("PushMatrix()", calls.front());
        EXPECT_EQ("PushAttrib(70)", calls[1]) << "axis X turns nothing";
        EXPECT_EQ("PopAttrib()", calls[calls.size() - 2]);
        EXPECT_EQ("PopMatrix()", calls.back());
        EXPECT_EQ(recorder.Count("Begin"), recorder.Count("End"));
        // No debug points after a simple update: the dark green lines of the
        // parallel view's nails inside the circle, one pair of vertices each.
        const qvvListSurfaceView parallel(workpiece->GetView(qvvExtFieldWorkpiece::VIEW_YZX));
        // Nails of the YZX view run along X, so their two line positions are y and z and the
        // hypotenuse is the distance from the turning axis. Lines at exactly kOuter are not
        // counted.
        size_t inside = 0;
        for (int32_t i = 0; i < parallel.GetXScaling().m_count; ++i)
            for (int32_t j = 0; j < parallel.GetYScaling().m_count; ++j)
                if (std::hypot(Line(parallel.GetXScaling(), i), Line(parallel.GetYScaling(), j)) <
                    kOuter)
                    ++inside;
        // Two vertices for each nail line inside the circle, with the colour set once for the
        // whole batch.
        EXPECT_EQ(2 * inside, recorder.Count("Vertex3f"));
        EXPECT_EQ(1u, recorder.Count("Color3f(0, 0.5, 0)"));
    }
    // Drops the calls recorded so far; the conversion view's vertices and its green would
    // otherwise spoil both counts below.
    recorder.Clear();
    qvvtest::ScopedDebugSettings debugView("[DebugEngine]\nRotationalDebugView=1\n");
    instance.GetRenderer(0, misc::qvAutoPointer<qvvEngineColorSchemes>(), 0.5f);
    EXPECT_GT(recorder.Count("Vertex3f"), 0u) << "the debug view of both families";
    EXPECT_EQ(0u, recorder.Count("Color3f(0, 0.5, 0)")) << "no conversion view";
}

} // namespace

} // namespace test_rotational_instance
