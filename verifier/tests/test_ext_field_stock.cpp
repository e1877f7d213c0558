/*
 * Exercises qvvExtFieldWorkpiece, a stock held as grids of nails whose elements mark where
 * material begins and ends, in one view or in three. The usual path sets the view count and
 * precision first, then SetGeometry, which lays out the grid and fills the nails; volumes,
 * heights, chunks, callbacks and memory estimates are read from the result. Expected values come
 * from closed formulas and grid arithmetic, and refusals are checked by exception text through
 * MessageOf. The stream tests write a stock to memory, read it into another workpiece, and tamper
 * with bytes at known offsets to see that a refused read leaves the reader's old stock in place.
 */
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvOffsetMesh.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvMemoryStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_ext_field_stock
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

constexpr double kPi = 3.14159265358979323846;

using qvtest::MessageOf;

qvvGeometry BoxGeometry(const P3& lo, const P3& hi)
{
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    return geometry;
}

qvvGeometry MeshGeometry(const misc::qvAutoPointer<qvvtest::FloatMesh>& mesh)
{
    qvvGeometry geometry;
    geometry.SetMesh(mesh);
    return geometry;
}

qvvGeometry CylinderGeometry(float height, float radius, const P3& base, const P3& axis)
{
    qvvGeometry geometry;
    geometry.SetCylinder(height, radius, base, axis);
    return geometry;
}

using qvvtest::CountPrivateNails;

// One stock shape with its closed-form volume and surface area.
struct Stock
{
    const char* name;
    // A function rather than a stored geometry, so each call builds a new one and no two
    // workpieces in the tests are given the same object.
    std::function<qvvGeometry()> geometry;
    double volume;
    double area;
};

std::vector<Stock> Stocks()
{
    // The lambdas below capture these dimensions by value because they run only after this
    // function has returned.
    const float r = 4.0f;
    const float cylinderR = 3.0f;
    const float cylinderH = 7.0f;
    const float shellOffset = 1.0f;
    // For radius 4 the octahedron has volume 4 * 64 / 3 = 85.33 and area 4 * sqrt(3) * 16 =
    // 110.85. The turned box keeps the volume 72 and area 108 of its 6 by 4 by 3 shape, since
    // rotation changes neither. Both cylinders share one formula because only the axis differs.
    // The box has to stay first, as another test takes it by index.
    std::vector<Stock> stocks = {
        {"box", [] { return BoxGeometry(P3(1, 2, 3), P3(11, 10, 9)); }, 480.0,
         2.0 * (80 + 60 + 48)},
        {"octahedron",
         [r] { return MeshGeometry(qvvtest::MakeOctahedron(P3(5.1f, 4.9f, 5.2f), r)); },
         4.0 * r * r * r / 3.0, 4.0 * std::sqrt(3.0) * r * r},
        {"box rotated 30 degrees",
         [] { return MeshGeometry(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(6, 4, 3), 30.0f)); }, 72.0,
         2.0 * (24 + 18 + 12)},
        {"vertical cylinder",
         [=] { return CylinderGeometry(cylinderH, cylinderR, P3(2, 3, 1), P3(0, 0, 1)); },
         kPi * cylinderR * cylinderR * cylinderH, 2.0 * kPi * cylinderR * (cylinderR + cylinderH)},
        {"horizontal cylinder",
         [=] { return CylinderGeometry(cylinderH, cylinderR, P3(2, 3, 1), P3(0, 1, 0)); },
         kPi * cylinderR * cylinderR * cylinderH, 2.0 * kPi * cylinderR * (cylinderR + cylinderH)},
        {"offset mesh of a box surface",
         [=]
         {
             // Every point within the offset of the box's faces, clipped to
             // the box: the box less its core shrunk by the offset.
             misc::qvAutoPointer<qvvOffsetMesh> solid(new qvvOffsetMesh(0.5f, 0.0f));
             // With an offset of 1 the 6 by 5 by 4 box keeps an empty core of 4 by 3 by 2, so the
             // solid holds 120 - 24 = 96. Its area counts both skins, 148 outside and 52 around
             // the core.
             const misc::qvAutoPointer<qvvtest::FloatMesh> box =
                 qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(6, 5, 4));
             for (unsigned int t = 0; t < box->GetNumberOfTriangles(); ++t)
                 solid->AddTriangle(box->GetTrianglePoint(t, 0), box->GetTrianglePoint(t, 1),
                                    box->GetTrianglePoint(t, 2), shellOffset, 1);
             qvvGeometry geometry;
             geometry.SetSolid(solid);
             return geometry;
         },
         6.0 * 5 * 4 - 4.0 * 3 * 2, 2.0 * (30 + 24 + 20) + 2.0 * (12 + 8 + 6)},
    };
    return stocks;
}

// View count and precision go in before the geometry, because SetGeometry is the call that lays
// out the grid and fills it. Each call uses a workpiece of its own, so no volume carries over from
// an earlier precision.
float BuildVolume(const Stock& stock, bool threeViews, float precision)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(threeViews);
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(stock.geometry());
    return workpiece.GetVolume();
}

// The sampled volume is within half a cell times the surface area of the
// closed form, and the error shrinks as the precision halves.
TEST(ExtFieldWorkpiece, StocksFillOneAndThreeViewsWithTheirVolume)
{
    for (const Stock& stock : Stocks())
    {
        for (bool threeViews : {false, true})
        {
            SCOPED_TRACE(std::string(stock.name) + (threeViews ? ", three views" : ", one view"));
            double errors[3];
            const float precisions[3] = {1.0f, 0.5f, 0.25f};
            for (int k = 0; k < 3; ++k)
            {
                // The bound follows the precision: the box with area 376 may be off by 188 at
                // precision 1, but only by 47 at 0.25.
                const double volume = BuildVolume(stock, threeViews, precisions[k]);
                errors[k] = std::fabs(volume - stock.volume);
                EXPECT_LE(errors[k], 0.5 * precisions[k] * stock.area)
                    << "precision " << precisions[k] << " volume " << volume;
            }
            // A coarse grid can hit the exact volume by luck, which a finer one could not beat, so
            // a thousandth of the volume is allowed as slack. The fixed 6 percent below then caps
            // the finest error whatever the surface area; for the box that is 28.8, tighter than
            // the 47 of the area bound.
            EXPECT_LT(errors[2], errors[0] + 1e-3 * stock.volume);
            EXPECT_LT(errors[2], 0.06 * stock.volume);
        }
    }
}

TEST(ExtFieldWorkpiece, OneAndThreeViewsOfABoxReportTheSameVolume)
{
    const Stock box = Stocks()[0];
    const float one = BuildVolume(box, false, 0.5f);
    const float three = BuildVolume(box, true, 0.5f);
    // The views sample the box along different directions, so a spread of 5 percent, here 24 of
    // 480, is accepted instead of equality.
    EXPECT_NEAR(one, three, 0.05 * box.volume);
}

TEST(ExtFieldWorkpiece, GridHasTheMarginAndEmptyOuterNails)
{
    const float precision = 0.5f;
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(precision);
    // An octahedron with centre 3 and radius 3 spans exactly 0 to 6 on each axis, so the origin
    // and size checked below show nothing but the margin.
    workpiece.SetGeometry(MeshGeometry(qvvtest::MakeOctahedron(P3(3, 3, 3), 3.0f)));
    // The margin is a fixed fraction of the precision, 0.5 * 0.143497 = 0.0717, added on both
    // sides: the grid starts at -0.0717 and is 6.1435 long.
    const float margin = precision * 0.143497f;
    // Pins the float nearest to the decimal constant, because the origin and size are compared for
    // exact equality and a differently rounded constant would break them.
    EXPECT_EQ(0.14349700510501862, static_cast<double>(0.143497f));
    EXPECT_EQ(0.0f - margin, workpiece.GetOrigin()[0]);
    EXPECT_EQ(6.0f + 2.0f * margin, workpiece.GetSize()[2]);
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE("view " + std::to_string(v));
        const qvvListSurface& view =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        // Each view has its own pair of in-plane scalings, so the counts must be read again for
        // every view.
        const int nx = view.GetXScaling().m_count;
        const int ny = view.GetYScaling().m_count;
        EXPECT_EQ(-margin, view.GetXScaling().m_origin);
        for (int i = 0; i < nx; ++i)
        {
            for (int j = 0; j < ny; ++j)
            {
                // The margin puts the first and last row and column outside the body, so a nail
                // there that held an element would mean material beyond the stock.
                const bool outer = i == 0 || j == 0 || i == nx - 1 || j == ny - 1;
                if (outer)
                {
                    EXPECT_TRUE(view.GetNail(i, j)->empty()) << i << ", " << j;
                }
            }
        }
        // The centre nail runs through the whole octahedron.
        const qvvSurfaceElementList& centre = *view.GetNail(nx / 2, ny / 2);
        // An assertion rather than an expectation, since the two lines after it index both
        // elements. The first is the entry into the material, where the normal points down along
        // the nail, and the second is the exit, where it points up.
        ASSERT_EQ(2u, centre.size());
        EXPECT_LT(centre[0].m_data.m_normalZ, 0.0f);
        EXPECT_GT(centre[1].m_data.m_normalZ, 0.0f);
    }
}

// Inner nails of a box are all alike, so the view can point them at one shared nail instead of
// allocating one per cell. The second geometry is the same box given as a mesh, which has to reach
// the same sharing.
TEST(ExtFieldWorkpiece, BoxStockSharesOneDefaultNail)
{
    const std::vector<std::function<qvvGeometry()>> geometries = {
        [] { return BoxGeometry(P3(0, 0, 0), P3(30, 20, 10)); },
        [] { return MeshGeometry(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(30, 20, 10))); }};
    for (const auto& geometry : geometries)
    {
        qvvExtFieldWorkpiece workpiece;
        workpiece.SetThreeViews(true);
        workpiece.SetPrecision(0.1f);
        workpiece.SetGeometry(geometry());
        for (int v = 0; v < 3; ++v)
        {
            const qvvListSurface& view =
                workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
            // Even the smallest view, 10 by 20 at precision 0.1, has about 20000 cells, so a count
            // of zero private nails is a result over a large grid and not over an empty one.
            EXPECT_GT(view.size(), 10000u);
            EXPECT_EQ(0u, CountPrivateNails(view));
        }
        const qvvListSurface& xyz = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
        // Compares addresses, not contents: an inner cell must be the shared default nail itself
        // and a cell of the first column the shared empty one.
        EXPECT_EQ(&xyz.GetDefaultNail(), xyz.GetNail(50, 50));
        EXPECT_EQ(&xyz.GetEmptyNail(), xyz.GetNail(0, 50));
        P3 lo, hi;
        workpiece.GetMaterialBox(lo, hi);
        EXPECT_FLOAT_EQ(30.0f, hi.x);
        EXPECT_FLOAT_EQ(10.0f, hi.z);
        EXPECT_NEAR(0.0f, lo.y, 1e-5f);
        EXPECT_TRUE(workpiece.AreCellsDefault(0, 100, 0, 100, 0, 50));
    }
}

// The estimate is cells times 128 bytes times the number of views. An extent of 9 at precision 1
// gives 10 grid points, so 10 * 10 * 128 = 12800 for one view and 38400 for three.
TEST(ExtFieldWorkpiece, NailMemoryEstimateIsPerCellIn64Bits)
{
    for (bool threeViews : {false, true})
    {
        qvvExtFieldWorkpiece workpiece;
        workpiece.SetThreeViews(threeViews);
        const qvvFloatBox tenByTen(P3(0, 0, 0), P3(9, 9, 3));
        EXPECT_EQ(threeViews ? 38400u : 12800u, workpiece.EstimateNailMemory(1.0f, tenByTen));
        // 100001 x 100001 cells: far beyond 32 bits.
        const qvvFloatBox large(P3(0, 0, 0), P3(1000, 1000, 3));
        // The cast comes before the multiplication because 100001 squared is about 10^10, which
        // would overflow a 32-bit int.
        const uint64_t cells = uint64_t(100001) * 100001;
        EXPECT_EQ(cells * 128 * (threeViews ? 3 : 1), workpiece.EstimateNailMemory(0.01f, large));
        // The constraint box's extent replaces the box's.
        workpiece.SetConstraintBox(P3(0, 0, 0), P3(4, 9, 1));
        // The constraint box is 4 by 9, so the count drops to 5 by 10 cells even though the box
        // passed in is still 10 by 10.
        EXPECT_EQ(5u * 10 * 128 * (threeViews ? 3 : 1),
                  workpiece.EstimateNailMemory(1.0f, tenByTen));
    }
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(9, 9, 9)));
    // The field estimate is taken from the cells actually built, at 792 bytes each, so it needs a
    // geometry to be set first, unlike the nail estimate above.
    EXPECT_EQ(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).size() * 792u,
              workpiece.EstimateFieldMemory());
}

TEST(ExtFieldWorkpiece, TopHeightOfTheNearestNail)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, -2), P3(10, 10, 4)));
    // The answer is the height of the upper end of the material, 4, and not the thickness of 6
    // between -2 and 4.
    EXPECT_FLOAT_EQ(4.0f, workpiece.GetTopHeight(5.0f, 5.0f));
    EXPECT_FLOAT_EQ(4.0f, workpiece.GetTopHeight(0.3f, 9.8f));
    // An empty outer nail, and points beyond the grid.
    EXPECT_EQ(-100.0f, workpiece.GetTopHeight(-0.05f, 5.0f));
    // The value -100 stands for no material under the point. A coordinate of -3e30 or NaN has no
    // valid integer cell index, so the lookup must turn such values away as well as points that
    // lie slightly outside.
    EXPECT_EQ(-100.0f, workpiece.GetTopHeight(50.0f, 5.0f));
    EXPECT_EQ(-100.0f, workpiece.GetTopHeight(5.0f, -3e30f));
    EXPECT_EQ(-100.0f, workpiece.GetTopHeight(std::nanf(""), 5.0f));
}

TEST(ExtFieldWorkpiece, FieldScalingsAndPrecision)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    qvVeskanVerifier::FieldCoordinateScaling x, y, z;
    // The grid exists only after SetGeometry; choosing three views beforehand is not enough to
    // make the scalings available.
    EXPECT_EQ("Can't return field-scaling for non-initialized workpiece!",
              MessageOf([&] { workpiece.GetFieldScaling(x, y, z); }));
    workpiece.SetPrecision(1.0f);
    // Only 1 high: half the extent is the cell size along z.
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(10, 8, 1)));
    workpiece.GetFieldScaling(x, y, z);
    EXPECT_EQ(11, x.m_count);
    EXPECT_EQ(9, y.m_count);
    const float sizeZ = 1.0f + 2.0f * 0.143497f;
    // The z extent with margins is 1.287. At half the extent of the body, 0.5, floor(1.287 / 0.5)
    // + 1 gives 3 points, and spreading them over the full length makes the step 1.287 / 2 =
    // 0.6435. GetPrecision reports this smallest step, not the 1.0 that was requested.
    EXPECT_EQ(static_cast<int>(std::floor(sizeZ / 0.5f)) + 1, z.m_count);
    EXPECT_FLOAT_EQ(sizeZ / (z.m_count - 1), z.m_step);
    EXPECT_FLOAT_EQ(z.m_step, workpiece.GetPrecision());

    qvvExtFieldWorkpiece oneView;
    oneView.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(10, 8, 1)));
    oneView.GetFieldScaling(x, y, z);
    // One view has no grid along z, so z is returned as an empty scaling with a step of 1, and the
    // reported precision comes from x and y alone.
    EXPECT_EQ(0, z.m_count);
    EXPECT_EQ(1.0f, z.m_step);
    EXPECT_FLOAT_EQ(std::min(x.m_step, y.m_step), oneView.GetPrecision());
}

TEST(ExtFieldWorkpiece, CuttingResultCallbacksOfOneViewAreXYZOnly)
{
    qvvExtFieldWorkpiece::CuttingResults xyz, zxy, yzx;
    // The flags are looked up by the index given to Select: with only the first one set, Select(0)
    // yields the callback and Select(1) yields null.
    const uint8_t cuttingEdge[4] = {1, 0, 0, 0};
    qvvExtFieldWorkpiece one;
    EXPECT_EQ(
        "Can't set cutting-result-callback for non-initialized workpiece!",
        MessageOf([&] { one.SetCuttingResultCallback(cuttingEdge, &xyz, nullptr, nullptr); }));
    one.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 4, 4)));
    EXPECT_EQ("Cutting-result callback for ZXY- or YZX-coordinate-system can't be set for a "
              "one-view-dexel-field. Only XYZ possible.",
              MessageOf([&] { one.SetCuttingResultCallback(cuttingEdge, &xyz, &zxy, nullptr); }));
    // The refused call must not have stored the XYZ callback it was given along with the ZXY one.
    EXPECT_FALSE(one.HasCuttingResultCallback());
    one.SetCuttingResultCallback(cuttingEdge, &xyz, nullptr, nullptr);
    EXPECT_TRUE(one.HasCuttingResultCallback());
    EXPECT_EQ(&xyz, one.GetCuttingResultCallbacks(qvvExtFieldWorkpiece::VIEW_XYZ).Select(0));
    EXPECT_EQ(nullptr, one.GetCuttingResultCallbacks(qvvExtFieldWorkpiece::VIEW_XYZ).Select(1));

    qvvExtFieldWorkpiece three;
    three.SetThreeViews(true);
    three.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 4, 4)));
    const uint8_t all[4] = {1, 1, 1, 1};
    three.SetCuttingResultCallback(all, &xyz, &zxy, &yzx);
    EXPECT_EQ(&yzx, three.GetCuttingResultCallbacks(qvvExtFieldWorkpiece::VIEW_YZX).Select(3));
    EXPECT_EQ(&zxy, three.GetCuttingResultCallbacks(qvvExtFieldWorkpiece::VIEW_ZXY).Select(2));
    // The flags are all set here, so it is the null callbacks alone that must make the workpiece
    // report no callback.
    const uint8_t none[4] = {1, 1, 1, 1};
    three.SetCuttingResultCallback(none, nullptr, nullptr, nullptr);
    EXPECT_FALSE(three.HasCuttingResultCallback());
}

TEST(ExtFieldWorkpiece, MarkersDeviationsAndChunks)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(8, 8, 6)));
    // Both start at 1 so that the zeros expected from an unmarked stock have to be written by the
    // call.
    float low = 1.0f;
    float high = 1.0f;
    workpiece.GetDeviationExtent(low, high);
    EXPECT_EQ(0.0f, low);
    EXPECT_EQ(0.0f, high);
    workpiece.SetAllNailValues(2.5f);
    workpiece.GetDeviationExtent(low, high);
    EXPECT_EQ(2.5f, low);
    EXPECT_EQ(2.5f, high);
    // Markers not below the z size are no deviations.
    workpiece.SetAllNailValues(7.0f);
    workpiece.GetDeviationExtent(low, high);
    EXPECT_EQ(0.0f, high);

    workpiece.SetAllNailValues(3.0f);
    // Clears the change marks first, so the ones found at the end can only have been set by the
    // deletion.
    for (qvvOpenGLRenderSubVolume& block : *workpiece.GetSubVolumeList())
        block.m_changed = 0;
    // All elements carry the marker 3, so deleting chunk 3 must empty each nail in all three
    // views.
    workpiece.DeleteOrKeepChunkElements(3, false);
    for (int v = 0; v < 3; ++v)
        for (const qvvSurfaceElementList* nail :
             workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v)))
            EXPECT_TRUE(nail->empty());
    for (const qvvOpenGLRenderSubVolume& block : *workpiece.GetSubVolumeList())
        EXPECT_EQ(1, block.m_changed);
}

TEST(ExtFieldWorkpiece, TwoSeparateSolidsAreTwoChunks)
{
    // The bodies span 0.5 to 5.5 and 7.5 to 12.5 in x. The gap of 2 is about four cells at
    // precision 0.5, wide enough that no neighbouring nails join them.
    const misc::qvAutoPointer<qvvtest::FloatMesh> a = qvvtest::MakeOctahedron(P3(3, 3, 3), 2.5f);
    const misc::qvAutoPointer<qvvtest::FloatMesh> b = qvvtest::MakeOctahedron(P3(10, 3, 3), 2.5f);
    std::vector<P3> points(a->GetPointList()->begin(), a->GetPointList()->end());
    points.insert(points.end(), b->GetPointList()->begin(), b->GetPointList()->end());
    std::vector<std::vector<uint32_t>> faces;
    // Both octahedra come from the same maker and so share one face list; the second copy shifts
    // its indices by 6, the number of vertices of the first, to reach the points appended after
    // it.
    for (int m = 0; m < 2; ++m)
        for (const auto& t : *a->GetTriangleList())
            faces.push_back({t.m_vertexIndex[0] + 6u * m, t.m_vertexIndex[1] + 6u * m,
                             t.m_vertexIndex[2] + 6u * m});
    for (bool threeViews : {false, true})
    {
        qvvExtFieldWorkpiece workpiece;
        workpiece.SetThreeViews(threeViews);
        workpiece.SetPrecision(0.5f);
        workpiece.SetGeometry(MeshGeometry(qvvtest::MakeMesh(points, faces)));
        EXPECT_EQ(2, workpiece.LabelChunks()) << threeViews;
    }
}

class ExtFieldDebugLines : public ::testing::Test
{
protected:
    // Matches any part of a line, so callers can give a fragment and leave out text or numbers
    // that vary.
    bool HasLine(const std::string& text) const
    {
        for (const std::string& line : m_capture.Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Declared before the capture, so the setting that turns debug messages on is in place first
    // and is withdrawn last.
    qvvtest::ScopedDebugSettings m_settings{"[DebugEngine]\nShowDebugMessages=1\n"};
    qvvtest::DebugCapture m_capture;
};

TEST_F(ExtFieldDebugLines, ComputeVolumeWithoutCutsAnswersTheInitialVolume)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetGeometry(MeshGeometry(qvvtest::MakeOctahedron(P3(3, 3, 3), 3.0f)));
    const float initial = workpiece.GetVolume();
    m_capture.Clear();
    // Exact equality holds because nothing is summed: without a changed box the stored volume is
    // returned. Once a box is marked the sum runs again and may round differently, hence the
    // looser float comparison further down.
    EXPECT_EQ(initial, workpiece.ComputeVolume());
    EXPECT_TRUE(HasLine("ComputeVolume: There is no bounding box containing the subvolume where "
                        "changes were made."));
    // A marked box is summed again: the same material, the same volume.
    workpiece.MarkChangedBox(qvvFloatBox(P3(1, 1, 1), P3(4, 4, 4)), true);
    m_capture.Clear();
    EXPECT_FLOAT_EQ(initial, workpiece.ComputeVolume());
    EXPECT_FALSE(HasLine("ComputeVolume:"));
}

TEST_F(ExtFieldDebugLines, BoxShapedMeshIsFilledAsABox)
{
    qvvExtFieldWorkpiece workpiece;
    m_capture.Clear();
    workpiece.SetGeometry(MeshGeometry(qvvtest::MakeBoxMesh(P3(1, 1, 1), P3(5, 6, 7))));
    // The debug line is the visible sign that a mesh with the shape of an axis-parallel box was
    // recognised and filled by the box path.
    EXPECT_TRUE(HasLine("Box assumed !!"));
    EXPECT_TRUE(HasLine("After init     "));
    EXPECT_TRUE(HasLine("Process Memory 0 Mbytes"));
}

TEST_F(ExtFieldDebugLines, ThreeViewTargetIsNotRasterizedInTheComparisonMode)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetTarget(true);
    m_capture.Clear();
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(5, 5, 5)));
    EXPECT_TRUE(HasLine(" 3+2 Workpieces with DisttoolComparer don't need a rasterized target."));
    // SetGeometry ends without an exception yet builds no grid, so callers must ask IsInitialized
    // and cannot rely on the views having cells.
    EXPECT_FALSE(workpiece.IsInitialized());
    EXPECT_EQ(0u, workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).size());
    // A one-view target is rasterized.
    qvvExtFieldWorkpiece one;
    one.SetTarget(true);
    one.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(5, 5, 5)));
    EXPECT_TRUE(one.IsInitialized());
}

TEST(ExtFieldWorkpiece, RasterizingAgainReplacesTheMaterial)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(8, 8, 8)));
    // The box and the octahedron set next both span 0 to 8, so the grid fits both shapes and only
    // the nail contents have to change.
    const float box = workpiece.GetVolume();
    // Another shape in the same grid: no shared nail is set up twice.
    workpiece.SetGeometryAndRasterize(MeshGeometry(qvvtest::MakeOctahedron(P3(4, 4, 4), 4.0f)));
    // Rasterizing does not touch the cached volume; it keeps the box's value until ComputeVolume
    // sums the new material.
    EXPECT_EQ(box, workpiece.GetCachedVolume());
    const float octahedron = workpiece.ComputeVolume();
    // The tolerance is half a cell times the surface area, 0.25 * 110.85 = 27.7, around the exact
    // volume of 85.33.
    EXPECT_NEAR(4.0 * 64 / 3, octahedron, 0.5 * 0.5 * 4 * std::sqrt(3.0) * 16);
    workpiece.RasterizeGeometry();
    EXPECT_FLOAT_EQ(octahedron, workpiece.ComputeVolume());
}

TEST(ExtFieldWorkpiece, TargetMeshIsRasterizedIntoTheViews)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(0.5f);
    // The grid only: an empty geometry with a box.
    qvvGeometry frame;
    // Only the bounding box is given, which is enough to lay out the grid but adds no material, so
    // the target mesh is later drawn into empty nails.
    frame.SetBoundingBox(qvvFloatBox(P3(0, 0, 0), P3(8, 8, 8)));
    workpiece.SetGeometry(frame);
    EXPECT_EQ(0.0f, workpiece.GetVolume());
    const misc::qvAutoPointer<qvvVertexDataMesh> target =
        ConvertToVertexDataMesh(*qvvtest::MakeOctahedron(P3(4, 4, 4), 3.5f));
    EXPECT_TRUE(workpiece.RasterizeTargetInLocal(target));
    for (int v = 0; v < 3; ++v)
    {
        const qvvListSurface& view =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        const qvvSurfaceElementList& centre =
            *view.GetNail(view.GetXScaling().m_count / 2, view.GetYScaling().m_count / 2);
        ASSERT_EQ(2u, centre.size()) << v;
        // A nail through the middle crosses the full diameter of 7; the allowance of 0.6 is
        // slightly more than one cell.
        EXPECT_NEAR(3.5f * 2, centre[1].m_height - centre[0].m_height, 0.6f);
    }
}

TEST(ExtFieldWorkpiece, HealingAConsistentBlockChangesNothing)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(6, 5, 4)));
    const float volume = workpiece.GetVolume();
    EXPECT_TRUE(workpiece.HealAllFirstPass());
    workpiece.HealAll();
    // Compared exactly, so healing may not shift even one height of a stock whose views already
    // agree.
    EXPECT_EQ(volume, workpiece.ComputeVolume());
    qvvExtFieldWorkpiece one;
    one.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(6, 5, 4)));
    EXPECT_TRUE(one.HealAllFirstPass());
}

// The stock written and read back through a verifier binary stream.
std::string WriteStock(qvvExtFieldWorkpiece& workpiece)
{
    // The stream lives in an inner block so that it is destroyed before the bytes are taken, and
    // anything it writes on closing is part of the result.
    qvtest::MemoryOutput output;
    {
        VerifierUtil::qvvBinOutputStream stream(output);
        workpiece.Serialize(stream);
    }
    return output.Bytes();
}

void ReadStock(qvvExtFieldWorkpiece& workpiece, const std::string& bytes)
{
    // The stream takes ownership of the input. Errors raised while reading pass through to the
    // caller, which is what the refusal tests catch.
    VerifierUtil::qvvBinInputStream stream(std::make_unique<qvtest::MemoryInput>(bytes), "stock");
    workpiece.Deserialize(stream);
}

TEST(ExtFieldWorkpieceStream, RoundTripReproducesBoxAndEveryElement)
{
    for (bool threeViews : {false, true})
    {
        SCOPED_TRACE(threeViews ? "three views" : "one view");
        qvvExtFieldWorkpiece source;
        source.SetThreeViews(threeViews);
        source.SetPrecision(0.5f);
        source.SetGeometry(MeshGeometry(qvvtest::MakeOctahedron(P3(3, 2, 4), 3.0f)));
        source.SetAllNailValues(5.0f);
        // GetNailForWrite gives a nail that may be changed on its own. Giving its two elements a
        // value and a flag unlike the rest shows that these fields are stored per element and not
        // once for the stock.
        qvvSurfaceElementList* some =
            source.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(6, 4);
        ASSERT_EQ(2u, some->size());
        (*some)[0].m_data.m_value = 17.0f;
        (*some)[1].m_data.m_flag = 1;
        const std::string bytes = WriteStock(source);

        // The record after the file header: the header text's length, the
        // text, then the first float.
        const std::string record = bytes.substr(VerifierUtil::kBinFileHeaderSize);
        // The length 29 is hex 1d, stored in four bytes with the lowest first. The string is built
        // with an explicit size because it contains zero bytes.
        EXPECT_EQ(std::string("\x1d\0\0\0", 4), record.substr(0, 4));
        EXPECT_EQ("Verifier ext-field-workpiece ", record.substr(4, 29));
        float origin = 0.0f;
        // Offset 33 is the 4 length bytes plus the 29 characters. Six floats take the next 24
        // bytes, which puts the three-view flag at 57.
        std::memcpy(&origin, record.data() + 33, 4);
        EXPECT_EQ(source.GetOrigin()[0], origin);
        EXPECT_EQ(threeViews ? 1 : 0, record[33 + 24]);

        qvvExtFieldWorkpiece copy;
        ReadStock(copy, bytes);
        EXPECT_EQ(threeViews, copy.HasThreeViews());
        EXPECT_EQ(0.5f, copy.GetRequestedPrecision());
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(source.GetOrigin()[axis], copy.GetOrigin()[axis]);
            EXPECT_EQ(source.GetSize()[axis], copy.GetSize()[axis]);
        }
        for (int v = 0; v < source.GetViewCount(); ++v)
        {
            const qvvListSurface& a =
                source.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
            const qvvListSurface& b = copy.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
            // Sizes are asserted before indexing, here and for each nail, so a mismatch ends the
            // test instead of reading past the end of the copy.
            ASSERT_EQ(a.size(), b.size());
            for (size_t c = 0; c < a.size(); ++c)
            {
                ASSERT_EQ(a[c]->size(), b[c]->size()) << "view " << v << " cell " << c;
                for (size_t e = 0; e < a[c]->size(); ++e)
                {
                    const qvvSurfaceElement& x = (*a[c])[e];
                    const qvvSurfaceElement& y = (*b[c])[e];
                    EXPECT_EQ(x.m_height, y.m_height);
                    EXPECT_EQ(x.m_data.m_normalX, y.m_data.m_normalX);
                    EXPECT_EQ(x.m_data.m_normalZ, y.m_data.m_normalZ);
                    EXPECT_EQ(x.m_data.m_value, y.m_data.m_value);
                    EXPECT_EQ(x.m_data.m_flag, y.m_data.m_flag);
                    EXPECT_EQ(x.m_data.m_marker, y.m_data.m_marker);
                }
            }
        }
        // The volume is that of the loaded stock.
        EXPECT_NEAR(source.GetVolume(), copy.GetVolume(), 1e-3f);
        // The exact volume is 4 * 27 / 3 = 36, so this rules out two volumes that agree only
        // because both are zero.
        EXPECT_GT(copy.GetVolume(), 30.0f);
        for (const qvvOpenGLRenderSubVolume& block : *copy.GetSubVolumeList())
            EXPECT_EQ(1, block.m_changed);
    }
}

TEST(ExtFieldWorkpieceStream, RefusedStreamsLeaveTheStockAsItWas)
{
    qvvExtFieldWorkpiece source;
    source.SetThreeViews(true);
    source.SetPrecision(0.5f);
    source.SetGeometry(MeshGeometry(qvvtest::MakeOctahedron(P3(3, 3, 3), 3.0f)));
    const std::string bytes = WriteStock(source);

    qvvExtFieldWorkpiece reader;
    reader.SetPrecision(0.25f);
    reader.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 5, 6)));
    const float volume = reader.GetVolume();
    const size_t cells = reader.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).size();

    // Without the header's trailing blank.
    std::string wrong = bytes;
    // The length is lowered to 28 and the 29th character removed, so the record stays well formed
    // and only the comparison of the header text can fail.
    wrong[VerifierUtil::kBinFileHeaderSize] = 28;
    wrong.erase(VerifierUtil::kBinFileHeaderSize + 4 + 28, 1);
    EXPECT_EQ("qvvExtFieldWorkpiece::Deserialize found wrong static header",
              MessageOf([&] { ReadStock(reader, wrong); }));
    // The reader's constraint box makes another grid than the stored one.
    EXPECT_EQ("Cannot deserialize ListSurface: Different nailcount.",
              MessageOf([&] { ReadStock(reader, bytes); }));
    // A reader whose grid fits, given a stream cut short in the last view.
    qvvExtFieldWorkpiece fitting;
    // This box spans 0 to 6 like the stored octahedron, so the grid check passes and the read gets
    // as far as the nails before the data runs out.
    fitting.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(6, 6, 6)));
    const float boxVolume = fitting.GetVolume();
    // Only the fact of an exception is checked, because its text depends on which field the cut
    // falls in.
    EXPECT_NE("(no exception)",
              MessageOf([&] { ReadStock(fitting, bytes.substr(0, bytes.size() - 10)); }));
    // The failure comes after earlier views have been read, so an unchanged volume and view count
    // show that nothing is taken over until the whole stream has been read. The complete stream
    // then loads into the same workpiece.
    EXPECT_EQ(boxVolume, fitting.GetVolume());
    EXPECT_FALSE(fitting.HasThreeViews());
    ReadStock(fitting, bytes);
    EXPECT_TRUE(fitting.HasThreeViews());
    EXPECT_NEAR(source.GetVolume(), fitting.GetVolume(), 1e-3f);
    // The first reader has been through two refusals by now and must still have its own view
    // count, precision, cell count and volume.
    EXPECT_FALSE(reader.HasThreeViews());
    EXPECT_EQ(0.25f, reader.GetRequestedPrecision());
    EXPECT_EQ(cells, reader.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).size());
    EXPECT_EQ(volume, reader.GetVolume());
    EXPECT_EQ(3, reader.GetGeometry().GetKind());
}

// A stored grid that is no grid, or that the machine cannot hold, is refused
// before the grid is allocated, and the stock stays as it was.
TEST(ExtFieldWorkpieceStream, StoredGridsThatCannotBeBuiltAreRefusedBeforeAllocating)
{
    qvvExtFieldWorkpiece source;
    source.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 3, 2)));
    const std::string bytes = WriteStock(source);
    // Header string (length and 29 characters), the six dropped floats and
    // the three-view flag come before the precision.
    const size_t precisionAt = VerifierUtil::kBinFileHeaderSize + 4 + 29 + 24 + 1;
    float stored = 0.0f;
    std::memcpy(&stored, bytes.data() + precisionAt, sizeof stored);
    // Confirms the computed offset before any tampering; if the layout moved, the cases below
    // would damage some other field and prove nothing.
    ASSERT_EQ(source.GetRequestedPrecision(), stored);

    const auto withPrecision = [&](float precision)
    {
        std::string changed = bytes;
        std::memcpy(&changed[precisionAt], &precision, sizeof precision);
        return changed;
    };
    qvvExtFieldWorkpiece reader;
    reader.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 3, 2)));
    const float volume = reader.GetVolume();
    // NaN fails every ordered comparison, and infinity passes a plain test for being positive, so
    // each needs its own case beside zero and a negative number.
    for (const float precision : {0.0f, -1.0f, std::nanf(""), INFINITY})
    {
        SCOPED_TRACE(precision);
        EXPECT_EQ("qvvExtFieldWorkpiece::Deserialize found an invalid precision",
                  MessageOf([&] { ReadStock(reader, withPrecision(precision)); }));
    }
    // A machine of 64 MB cannot hold a 4 x 3 grid at 1e-3 (12 million cells).
    const Verifier::qvvMemoryStatusSource previous = Verifier::SetMemoryStatusSource(
        []
        {
            platform::MemoryStatus status;
            status.m_totalPhys = 64u << 20;
            status.m_availPhys = 48u << 20;
            return status;
        });
    EXPECT_EQ("qvvExtFieldWorkpiece::Deserialize: not enough memory for the stored grid",
              MessageOf([&] { ReadStock(reader, withPrecision(1e-3f)); }));
    // A stock 2e-9 thick gets cells of 1e-9 across its whole margin.
    std::string thin = bytes;
    const float thinMaxY = 2e-9f;
    // The offset skips the precision and four floats of the stored box to reach its fifth, the
    // upper y bound. The precision stays valid, so the refusal has to come from the size of the
    // grid.
    std::memcpy(&thin[precisionAt + 4 + 4 * sizeof(float)], &thinMaxY, sizeof thinMaxY);
    EXPECT_EQ("qvvExtFieldWorkpiece::Deserialize: not enough memory for the stored grid",
              MessageOf([&] { ReadStock(reader, thin); }));
    // Read while the small machine is still in force, showing that the memory check lets an
    // ordinary grid through. The previous source is put back afterwards so that later tests do not
    // see the invented figures.
    ReadStock(reader, bytes);
    Verifier::SetMemoryStatusSource(previous);
    EXPECT_EQ(volume, reader.GetVolume());
}

} // namespace

} // namespace test_ext_field_stock
