/*
 * Sweeps small hand-made profiles about an axis into binary STL files and checks the result
 * against counts and volumes worked out by hand. MakeProfile builds the field, SaveSTL writes it
 * to a temporary folder, and the file is then read back either as raw bytes (facet count, size,
 * corners) or through ReadStlBack for topology and volume. Two tests build a converter directly to
 * look at its angle samples, and one calls the axis clipping on single segments. The expected
 * numbers depend on the profile's grid and on kSteps, so a change to either means counting again.
 */
#include "verifier/tests/qvvStlReadBack.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"
#include "verifier/workpiece/qvvRotationalFieldSTLConverter.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include "foundation/misc/qvException.h"
#include "qvvScopedDebugSettings.h"
#include "qvvTestFields.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace test_rotational_stl
{

using namespace Verifier;

namespace
{

// Must stay a multiple of four: the extent test needs samples at exact quarter turns to reach the
// full radius, and the debug view test takes sample kSteps / 2 as its quarter turn.
constexpr int32_t kSteps = 48;
constexpr float kThreshold = 0.8f;

// A profile drawn by hand on unit grids: axial lines x = 0..4, radial lines
// r = 0..3. The axial nails 1..3 hold [rFrom, rTo], the radial nail 2 (and
// below it, for a solid, nails 0 and 1) holds [0.5, 3.5].
qvvDexelField2d MakeProfile(float rFrom, float rTo)
{
    qvvDexelField1d axial(qvvtest::MakeScaling(5, 1.0f, 0.0f), 0.0f, 0.0f, 4.0f);
    qvvDexelField1d radial(qvvtest::MakeScaling(4, 1.0f, 0.0f), 0.0f, 0.0f, 5.0f);
    // Start from empty nails, so that the intervals added below are the only material in the
    // profile.
    for (qvvDexelField1d* field : {&axial, &radial})
        for (qvvSurfaceElementList* nail : field->GetNails())
            nail->Clear();
    qvvVertexData entry, exit;
    // Normals point out of the material: towards smaller heights at the entry, larger ones at the
    // exit.
    entry.m_normalZ = -1.0f;
    exit.m_normalZ = 1.0f;
    for (int i = 1; i <= 3; ++i)
        axial.GetNail(i)->AddInterval(rFrom, rTo, entry, exit);
    // With rTo = 2.5 nail 3 stays empty. rFrom = 1.5 leaves only nail 2, while rFrom = 0 fills
    // nails 0, 1 and 2, so the solid has material on the axis itself.
    for (int j = 0; j <= 3; ++j)
        if (static_cast<float>(j) >= rFrom && static_cast<float>(j) <= rTo)
            radial.GetNail(j)->AddInterval(0.5f, 3.5f, entry, exit);
    return qvvDexelField2d(std::move(axial), std::move(radial));
}

std::vector<char> ReadBytes(const std::string& path)
{
    // Binary mode keeps newline translation from altering the data. A file that can't be opened
    // gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the count stored behind the 80-byte header. Data shorter than 84 bytes also gives 0, so a
// test that expects 0 has to check the size as well.
uint32_t FacetCount(const std::vector<char>& bytes)
{
    uint32_t count = 0;
    if (bytes.size() >= 84)
        std::memcpy(&count, bytes.data() + 80, 4);
    return count;
}

// The corners of every facet as stored.
std::vector<float> Corners(const std::vector<char>& bytes)
{
    std::vector<float> corners;
    // Each record is 50 bytes: twelve floats and a two-byte attribute. Floats 0 to 2 are the
    // normal, hence k starts at 3. A cut-off last record is ignored.
    for (size_t offset = 84; offset + 50 <= bytes.size(); offset += 50)
        for (int k = 3; k < 12; ++k)
        {
            float value = 0.0f;
            std::memcpy(&value, bytes.data() + offset + 4 * k, 4);
            corners.push_back(value);
        }
    return corners;
}

// The volume of a regular kSteps-gon prism of the radii, 3 long.
double PolygonRingVolume(double inner, double outer)
{
    const double pi = 3.141592653589793;
    // Uses the polygon's area, not the circle's. For the tube this gives about 37.59 where a round
    // ring would have 37.70, a gap wider than the 0.1 percent tolerance used below.
    return 0.5 * kSteps * std::sin(2.0 * pi / kSteps) * (outer * outer - inner * inner) * 3.0;
}

class RotationalStl : public ::testing::Test
{
protected:
    // The reader picks its format by the extension.
    std::string Path(const std::string& name) const { return m_folder.File(name + ".stl"); }
    qvtest::TempFolder m_folder;
};

// Hand counts (see MakeProfile): the tube's profile has 12 segments off the
// axis (two per corner cell, one per inner cell), 96 triangles each; the
// solid's two end segments start on the axis (48 each), the segments along
// the axis give nothing, and 8 further segments give 96.
TEST_F(RotationalStl, ProfilesGiveTheCountedClosedSurfaces)
{
    // Vertices are counted after sharing. The tube's closed outline has 12 points, each swept to
    // 48 positions, which makes 576. The solid's open outline has 11 points; the two on the axis
    // stay single, which makes 9 * 48 + 2 = 434.
    struct Case
    {
        const char* name;
        float rFrom;
        uint32_t triangles;
        size_t vertices;
        double volume;
    };
    const Case cases[] = {
        {"tube", 1.5f, 12 * 96, 12 * kSteps, PolygonRingVolume(1.5, 2.5)},
        {"solid", 0.0f, 2 * 48 + 8 * 96, 9 * kSteps + 2, PolygonRingVolume(0.0, 2.5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvDexelField2d field = MakeProfile(c.rFrom, 2.5f);
        const std::string path = Path(c.name);
        qvvRotationalFieldSTLConverter::SaveSTL(field, 0, path, kThreshold, kSteps);
        const std::vector<char> bytes = ReadBytes(path);
        // A wrong count ends the whole test, including the cases still to come.
        ASSERT_EQ(c.triangles, FacetCount(bytes));
        // Ties the stored count to the real length, so missing or trailing bytes show up: 1152
        // facets need 57684 bytes.
        EXPECT_EQ(84u + 50u * c.triangles, bytes.size());
        const qvvtest::StlFacts facts = qvvtest::ReadStlBack(path);
        EXPECT_EQ(c.triangles, facts.faces) << "every facet fits one orientation";
        EXPECT_EQ(c.vertices, facts.vertices);
        EXPECT_EQ(0u, facts.boundaryEdges) << "closed, the seam included";
        // Positive: the facets face outward.
        EXPECT_NEAR(c.volume, facts.volume, 1e-3 * c.volume);
    }
}

TEST_F(RotationalStl, TurningAxisPlacesTheProfile)
{
    qvvDexelField2d field = MakeProfile(1.5f, 2.5f);
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        const std::string path = Path("axis" + std::to_string(axis));
        qvvRotationalFieldSTLConverter::SaveSTL(field, axis, path, kThreshold, kSteps);
        const std::vector<float> corners = Corners(ReadBytes(path));
        ASSERT_FALSE(corners.empty());
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        // Corners stores x, y, z in turn, so k % 3 is the coordinate's direction.
        for (size_t k = 0; k < corners.size(); ++k)
        {
            low[k % 3] = std::min(low[k % 3], corners[k]);
            high[k % 3] = std::max(high[k % 3], corners[k]);
        }
        for (int d = 0; d < 3; ++d)
        {
            SCOPED_TRACE(d);
            if (d == axis)
            {
                // Along the turning axis the profile's own ends must appear unchanged; across it,
                // the outer radius shows on both sides.
                EXPECT_FLOAT_EQ(0.5f, low[d]);
                EXPECT_FLOAT_EQ(3.5f, high[d]);
            }
            else
            {
                EXPECT_NEAR(-2.5f, low[d], 1e-5f);
                EXPECT_NEAR(2.5f, high[d], 1e-5f);
            }
        }
    }
}

TEST_F(RotationalStl, EmptyFieldWritesTheHeaderOnly)
{
    qvvDexelField2d field = MakeProfile(1.5f, 2.5f);
    for (qvvDexelField1d* line : {&field.GetFieldX(), &field.GetFieldY()})
        for (qvvSurfaceElementList* nail : line->GetNails())
            nail->Clear();
    const std::string path = Path("empty");
    qvvRotationalFieldSTLConverter::SaveSTL(field, 2, path, kThreshold, kSteps);
    const std::vector<char> bytes = ReadBytes(path);
    EXPECT_EQ(84u, bytes.size());
    EXPECT_EQ(0u, FacetCount(bytes));
}

TEST_F(RotationalStl, UnknownAxisLeavesNoFile)
{
    qvvDexelField2d field = MakeProfile(1.5f, 2.5f);
    // The nearest values on either side of the valid range 0 to 2.
    for (int axis : {-1, 3})
    {
        SCOPED_TRACE(axis);
        const std::string path = Path("refused");
        try
        {
            qvvRotationalFieldSTLConverter::SaveSTL(field, axis, path, kThreshold, kSteps);
            // Reached only if nothing was thrown. The failure isn't fatal, so the other axis is
            // still tried.
            ADD_FAILURE() << "accepted";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ(std::string("Invalid rotary axis in qvvRotationalFieldSTLConverter::SaveSTL"),
                      e.GetErrorMessage());
        }
        // Both passes use the same path, so a file left by either one is noticed.
        EXPECT_FALSE(std::ifstream(path).good());
    }
}

TEST_F(RotationalStl, DebugViewSweepsHalfATurn)
{
    // Has to be set before the converter is built and stay in force until SaveSTL has run below.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nRotationalDebugView=1\n");
    qvvDexelField2d field = MakeProfile(1.5f, 2.5f);
    qvvSTLQuadStripWriter writer(Path("half"));
    const qvvRotationalFieldSTLConverter converter(field, writer, kThreshold, kSteps);
    const qvvRotationalFieldSTLConverter::AngleSamples& samples = converter.GetAngleSamples();
    // kSteps strips need kSteps + 1 bounding samples. The number is the same as for a full turn,
    // so each step covers 3.75 degrees here, not 7.5.
    ASSERT_EQ(static_cast<size_t>(kSteps + 1), samples.size());
    EXPECT_FLOAT_EQ(1.0f, samples.front().first);
    EXPECT_FLOAT_EQ(-1.0f, samples.back().first);
    EXPECT_NEAR(0.0f, samples.back().second, 1e-6f);
    // A quarter turn in, -sin is -1: the samples run towards negative v.
    EXPECT_NEAR(-1.0f, samples[kSteps / 2].second, 1e-6f);
    writer.Close();

    const std::string path = Path("half-tube");
    qvvRotationalFieldSTLConverter::SaveSTL(field, 0, path, kThreshold, kSteps);
    // Same facet count as the full tube, since the strips get narrower, not fewer. Only the open
    // edges tell the two apart.
    EXPECT_EQ(12u * 96u, FacetCount(ReadBytes(path)));
    EXPECT_GT(qvvtest::ReadStlBack(path).boundaryEdges, 0u) << "half a turn stays open";
}

TEST(RotationalStlPieces, FullTurnClosesOnTheFirstSample)
{
    qvtest::TempFolder folder;
    qvvDexelField2d field = MakeProfile(1.5f, 2.5f);
    qvvSTLQuadStripWriter writer(folder.File("samples.stl"));
    const qvvRotationalFieldSTLConverter converter(field, writer, kThreshold, kSteps);
    const qvvRotationalFieldSTLConverter::AngleSamples& samples = converter.GetAngleSamples();
    ASSERT_EQ(static_cast<size_t>(kSteps + 1), samples.size());
    // Compared exactly on purpose: the sine of a rounded full turn is not quite zero, and such a
    // last sample would give seam vertices that differ from the first ones.
    EXPECT_EQ(samples.front(), samples.back());
    // Leaves out the closing sample, which the comparison above covers. At k = 12 the angle is 90
    // degrees and the pair is (0, -1).
    for (size_t k = 0; k + 1 < samples.size(); ++k)
    {
        const double theta = 2.0 * 3.141592653589793 * static_cast<double>(k) / kSteps;
        EXPECT_NEAR(std::cos(theta), samples[k].first, 1e-5);
        EXPECT_NEAR(-std::sin(theta), samples[k].second, 1e-5);
    }
}

TEST(RotationalStlPieces, SegmentEndsBelowTheAxisAreClippedOntoIt)
{
    // The end (a0, r0) is the one to clip, (a1, r1) the other end; a and r are the expected
    // position of the clipped end. In the second case the radius runs from -1 to 1 and crosses
    // zero at half the length, so a becomes 0.5.
    struct Case
    {
        float a0, r0, a1, r1;
        bool kept;
        float a, r;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 5.0f, -1.0f, true, 0.0f, 1.0f},   // an end on the upper side stays
        {0.0f, -1.0f, 1.0f, 1.0f, true, 0.5f, 0.0f},   // moved half way
        {0.0f, -1.0f, 1.0f, -0.5f, false, 0.0f, 0.0f}, // wholly below: the segment goes
        {0.0f, -1.0f, 1.0f, -1.0f, false, 0.0f, 0.0f}, // parallel below the axis
        {2.0f, -2.0f, 4.0f, 0.0f, true, 4.0f, 0.0f},   // meets the axis at its other end
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a0) + ", " + std::to_string(c.r0));
        qvvCellBoundaryPoint end, other;
        end.m_x = c.a0;
        end.m_y = c.r0;
        other.m_x = c.a1;
        other.m_y = c.r1;
        // The end is changed in place and the result says whether the segment survives. For a
        // dropped segment the coordinates are not checked.
        EXPECT_EQ(c.kept, ClipSegmentEndAtAxis(end, other));
        if (c.kept)
        {
            EXPECT_FLOAT_EQ(c.a, end.m_x);
            EXPECT_FLOAT_EQ(c.r, end.m_y);
        }
    }
}

} // namespace

} // namespace test_rotational_stl
