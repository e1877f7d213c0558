/*
 * Checks the elements of a verifier tool and the result of a cutting move against values worked
 * out by hand. One group of tests wraps a cadcam tool in a qvvTool and asks its four elements for
 * instance ids, dimensions, profiles, meshes and display lists. The other sets three flags per
 * element in a MoveCuttingResult and follows the box of changes. EndMill supplies four stacked
 * parts, so the heights 0, 20, 40, 50 and 70 recur in the expected values. ListOwner notes which
 * lists are handed back, and CatchFrom turns a thrown error into a value to compare. Each test
 * builds its own objects, so they can run in any order.
 */
#include "verifier/simulation/qvvMoveCuttingResult.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"

#include "foundation/geometry/qv2dContour.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace test_verifier_tools
{

namespace
{

using Verifier::ElementResultFlags;
using Verifier::MoveCuttingResult;
using Verifier::qvvTool;
using Verifier::qvvToolElement;
using Verifier::ToolElementType;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// Returns the error by value so that the caller can compare its code and text. An exception of
// another type is not caught here. If nothing is thrown, the test is marked as failed but goes on,
// and the code ~0u cannot be mistaken for the 0 that the callers expect.
misc::qvException CatchFrom(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        return error;
    }
    ADD_FAILURE() << "no qvException";
    return misc::qvException(~0u, "none", nullptr);
}

// End mill of diameter 10: flutes 0..20, shank to 40, arbor 40..50 of
// diameter 16, holder 50..70 of diameter 30.
misc::qvAutoPointer<cadcam::qvTool> EndMill()
{
    // The length 40 counts from the tip and includes the 20 of flutes, so the shank is 40 - 20 =
    // 20 high. With the arbor's 10 and the holder's 20 the stack ends at 70.
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(10, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 40, 20,
                              cadcam::qvArborDefinition<double>(16, 10, kMetric), kMetric));
}

// Records the list calls a tool element makes on its owner.
class ListOwner : public Verifier::qvv3DOutput
{
public:
    // Both create calls return 0 and draw nothing; the list ids seen in the tests are set by hand
    // through SetDisplayList.
    uint32_t CreateVertexArrayList(const Verifier::qvvTriangulationResult&) override { return 0; }
    uint32_t CreateMeshList(const misc::qvAutoPointer<Verifier::qvvVertexDataMesh>&, float) override
    {
        return 0;
    }
    void DrawDisplayList(uint32_t, float) override {}
    void DeleteDisplayList(uint32_t id) override { m_deleted.push_back(id); }
    void DrawPointLabel(const Point&, const Point&, float, const std::string&) override {}
    void DrawDistanceLabel(const Point&, const Point&, const Point&, float,
                           const std::string&) override
    {
    }
    void DrawBoxLabel(const Point&, const Point&, const Point&, float, const std::string&) override
    {
    }

    // Ids in the order of deletion, duplicates kept, so a list released twice would show up as a
    // second entry.
    std::vector<uint32_t> m_deleted;
};

TEST(VerifierTool, ElementsOfAToolIndexOwnItsFortyEightIds)
{
    qvvTool tool(EndMill());
    tool.SetToolIndex(2);
    EXPECT_EQ(2, tool.GetToolIndex());
    // Tool index 2 starts at 2 * 48 = 96, and each element type takes the next 12 ids, so Arbor,
    // type 2, starts at 96 + 24 = 120.
    const int32_t bases[] = {96, 108, 120, 132};
    for (int32_t type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        const qvvToolElement& element = *tool.GetElement(type);
        EXPECT_EQ(type, element.GetType());
        EXPECT_EQ(&tool, element.GetOwnerTool());
        EXPECT_EQ(bases[type], element.GetInstanceIdBase());
        // The twelve ids of an element: the lowest and the highest.
        EXPECT_EQ(bases[type], element.GetUniqueInstanceId(false, false, 0, 0, 1, 2));
        // Both options add 6 + 3 and the offset matches the third value, which adds 2: 11 in all,
        // the last id before the next element's base.
        EXPECT_EQ(bases[type] + 11, element.GetUniqueInstanceId(true, true, 2, 0, 1, 2));
    }
    // Arbor, first option, offset equal to the second value.
    const float t = 0.25f;
    // 120 for the arbor, 6 for the first option and 1 for the second value give 127.
    EXPECT_EQ(127, tool.GetElement(Verifier::Arbor)->GetUniqueInstanceId(true, false, t, 7, t, 9));
}

TEST(VerifierTool, InstanceIdsByOptionsAndMatchingOffset)
{
    // An element without a tool counts as tool index 0, so its base is just 12 times its type,
    // here 12 * 1.
    const qvvToolElement element(Verifier::NonCuttingEdge);
    ASSERT_EQ(12, element.GetInstanceIdBase());
    // The id is base + 6 for the first option + 3 for the second + the position 0, 1 or 2 of the
    // first equal offset. For {true, true, 3} that is 12 + 6 + 3 + 2 = 23. In the last row -0.0f
    // compares equal to 0.0f, so position 1 is taken and the id is 13.
    const struct
    {
        bool first;
        bool second;
        float toolOffset;
        float offsets[3];
        int32_t id;
    } cases[] = {
        {false, false, 1.5f, {1.5f, 2, 3}, 12},
        {false, true, 2, {1.5f, 2, 3}, 16},
        {true, false, 3, {1.5f, 2, 3}, 20},
        {true, true, 3, {1.5f, 2, 3}, 23},
        // Equal to two of them: the earlier wins.
        {false, false, 2, {1, 2, 2}, 13},
        {false, false, -0.0f, {1, 0.0f, 0.0f}, 13},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.id, element.GetUniqueInstanceId(c.first, c.second, c.toolOffset, c.offsets[0],
                                                    c.offsets[1], c.offsets[2]));
    }
}

TEST(VerifierTool, AnOffsetEqualToNoneIsRefused)
{
    const qvvToolElement element(Verifier::Holder);
    // The next float above 1 is the smallest possible miss: it shows that offsets are compared
    // exactly, without a tolerance. NaN equals nothing, itself included, so it has to be refused
    // as well.
    const float nearlyOne = std::nextafter(1.0f, 2.0f);
    for (const float offset : {nearlyOne, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(offset);
        const misc::qvException error =
            CatchFrom([&] { element.GetUniqueInstanceId(true, true, offset, 1, 1.0f, 0); });
        EXPECT_EQ(0u, error.GetErrorCode());
        EXPECT_EQ("Unexpected tooloffset in qvvToolElement::GetUniqueInstanceId!",
                  error.GetErrorMessage());
    }
}

TEST(VerifierTool, ConstructionRefusesTheNullToolAndStartsWithAllFlagsSet)
{
    // The braces matter: with round brackets the line would declare a function named tool, nothing
    // would be constructed and nothing thrown.
    const misc::qvException error =
        CatchFrom([] { qvvTool tool{misc::qvAutoPointer<cadcam::qvTool>()}; });
    EXPECT_EQ(0u, error.GetErrorCode());
    EXPECT_EQ("Can't create qvvTool for null-tool!", error.GetErrorMessage());

    // Held in a variable of its own so that the pointer check below can prove that the qvvTool
    // refers to this very object and not to a copy.
    const misc::qvAutoPointer<cadcam::qvTool> mill = EndMill();
    const qvvTool tool(mill);
    EXPECT_EQ(mill.GetPointer(), tool.GetTool().GetPointer());
    EXPECT_EQ(0, tool.GetToolId());
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        EXPECT_TRUE(tool.GetCuttingPartFlags()[type]);
        EXPECT_TRUE(tool.GetMoveModeFlags()[type]);
        // Construction leaves the costly parts undone: there is no display list yet, and the mesh
        // is only built once it is asked for.
        EXPECT_EQ(qvvToolElement::kNoDisplayList, tool.GetElement(type)->GetDisplayList());
        EXPECT_FALSE(tool.GetElement(type)->IsMeshReady());
    }
}

TEST(VerifierTool, DimensionsComeFromEachPartsOwnProfile)
{
    struct Expected
    {
        float diameter;
        float height;
        float distanceToTip;
    };
    // The distance to the tip is measured to the lower end of a part, which is the sum of the
    // heights below it: the holder starts at 20 + 20 + 10 = 50.
    const qvvTool mill(EndMill());
    // The parts as the end mill above stacks them.
    const Expected parts[] = {{10, 20, 0}, {10, 20, 20}, {16, 10, 40}, {30, 20, 50}};
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        const qvvToolElement& element = *mill.GetElement(type);
        EXPECT_NEAR(parts[type].diameter, element.GetDiameter(), 1e-5);
        EXPECT_NEAR(parts[type].height, element.GetHeight(), 1e-5);
        EXPECT_NEAR(parts[type].distanceToTip, element.GetDistanceToTip(), 1e-5);
    }

    // A wire: its two values, no distance; every element the same.
    const qvvTool wire(
        misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvWireTool(0.3f, 42, kMetric)));
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        // Exact comparison is right here, since the wire's two values come back unchanged; the end
        // mill's are compared with a tolerance.
        EXPECT_EQ(0.3f, wire.GetElement(type)->GetDiameter());
        EXPECT_EQ(42.0f, wire.GetElement(type)->GetHeight());
        EXPECT_EQ(0.0f, wire.GetElement(type)->GetDistanceToTip());
    }

    // A lathe tool has no revolved profile: everything 0.
    const qvvTool lathe(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool()));
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(0.0f, lathe.GetElement(type)->GetDiameter());
        EXPECT_EQ(0.0f, lathe.GetElement(type)->GetHeight());
        EXPECT_EQ(0.0f, lathe.GetElement(type)->GetDistanceToTip());
    }
}

// The y range (axial) a profile covers; (1, -1) when empty.
std::pair<double, double> AxialRange(const cadcam::qv2dContour<double>& contour)
{
    // A minimum above the maximum can't come from a real profile, so an empty contour is never
    // confused with one of zero height.
    if (contour.IsEmpty())
        return {1, -1};
    return {contour.GetBoundingBox().m_min.y, contour.GetBoundingBox().m_max.y};
}

TEST(VerifierTool, ProfilesBelowAndAboveEachPart)
{
    const qvvTool mill(EndMill());
    // Lower spans from the tip to the start of the part, upper from its end to the top at 70. The
    // cutting edge has nothing below it and the holder nothing above, hence the empty pair (1, -1)
    // in the first and last rows.
    const struct
    {
        std::pair<double, double> own, lower, upper;
    } cases[] = {
        {{0, 20}, {1, -1}, {20, 70}},
        {{20, 40}, {0, 20}, {40, 70}},
        {{40, 50}, {0, 40}, {50, 70}},
        {{50, 70}, {0, 50}, {1, -1}},
    };
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        cadcam::qv2dContour<double> own, lower, upper;
        // The own profile is always passed, while lower and upper are pointers and may be null
        // when the caller has no use for them, as further down.
        mill.GetElement(type)->GetProfileContours(own, &lower, &upper);
        const std::pair<double, double> ranges[] = {AxialRange(own), AxialRange(lower),
                                                    AxialRange(upper)};
        const std::pair<double, double> expected[] = {cases[type].own, cases[type].lower,
                                                      cases[type].upper};
        for (int k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_NEAR(expected[k].first, ranges[k].first, 1e-9);
            EXPECT_NEAR(expected[k].second, ranges[k].second, 1e-9);
        }
    }

    // Earlier contents go even when nothing is extracted.
    const qvvTool lathe(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool()));
    cadcam::qv2dContour<double> own, upper;
    // Fills the contours from the mill first, so that the call on the lathe tool has old contents
    // to remove.
    mill.GetElement(Verifier::CuttingEdge)->GetProfileContours(own, nullptr, &upper);
    // Without this the emptiness checked below would prove nothing.
    ASSERT_FALSE(own.IsEmpty());
    lathe.GetElement(Verifier::CuttingEdge)->GetProfileContours(own, nullptr, &upper);
    EXPECT_TRUE(own.IsEmpty());
    EXPECT_TRUE(upper.IsEmpty());

    // An element of no tool.
    const qvvToolElement loose(Verifier::Arbor);
    EXPECT_EQ(
        "Accessing QV_NULL pointer",
        CatchFrom([&] { loose.GetProfileContours(own, nullptr, nullptr); }).GetErrorMessage());
}

// Volume of a closed mesh by the divergence theorem.
double MeshVolume(const cadcam::qvTMesh<float>& mesh)
{
    // Each triangle adds the signed volume a . (b x c) / 6 of the tetrahedron it forms with the
    // origin; over a closed surface the parts outside the body cancel out. The triangle (1,0,0),
    // (0,1,0), (0,0,1) gives 1/6. The sign follows the winding of the triangles, so the caller
    // takes the absolute value. Products are formed in double to keep float rounding out of the
    // sum.
    double volume = 0;
    for (unsigned t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        const cadcam::qvTPoint3d<float>& a = mesh.GetTrianglePoint(t, 0);
        const cadcam::qvTPoint3d<float>& b = mesh.GetTrianglePoint(t, 1);
        const cadcam::qvTPoint3d<float>& c = mesh.GetTrianglePoint(t, 2);
        volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                  6.0;
    }
    return volume;
}

TEST(VerifierTool, MeshOfEachPartIsBuiltOnceWithTheChordOfTwoAndAHalfDegrees)
{
    const double pi = std::acos(-1.0);
    qvvTool mill(EndMill());
    // Radii are half the diameters given in EndMill, and z0 and z1 are the ends of each part along
    // the axis, counted from the tip at 0.
    const struct
    {
        double radius;
        double z0;
        double z1;
    } parts[] = {{5, 0, 20}, {5, 20, 40}, {8, 40, 50}, {15, 50, 70}};
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        qvvToolElement& element = *mill.GetElement(type);
        const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = element.GetMesh();
        // Fatal on failure, because the mesh is dereferenced below.
        ASSERT_FALSE(mesh.IsNull());
        EXPECT_TRUE(element.IsMeshReady());
        // Built once: the second call hands out the same mesh.
        EXPECT_EQ(mesh.GetPointer(), element.GetMesh().GetPointer());
        // An explicit InitMesh on a finished mesh must keep it too, or holders of the earlier
        // pointer would be left with a different mesh from the element's.
        element.InitMesh();
        EXPECT_EQ(mesh.GetPointer(), element.GetMesh().GetPointer());

        // Only this part: every point within its cylinder.
        const auto& r = parts[type];
        // The slack of 1e-4 absorbs float rounding of the points. Had the neighbouring parts been
        // meshed as well, their points would lie far outside these limits.
        for (const cadcam::qvTPoint3d<float>& p : *mesh->GetPointList())
        {
            EXPECT_LE(std::hypot(p.x, p.y), r.radius + 1e-4);
            EXPECT_GE(p.z, r.z0 - 1e-4);
            EXPECT_LE(p.z, r.z1 + 1e-4);
        }
        // A sagitta of r (1 - cos 2.5 deg) is a polygon of 72 sides or more:
        // its prism has at least 72 / 2 sin(2 pi / 72) of the cylinder's
        // volume; 36 sides (a chord four times as coarse) would have less.
        const double cylinder = pi * r.radius * r.radius * (r.z1 - r.z0);
        // About 0.9987 for 72 sides. With 36 sides the share would be about 0.9949, so the
        // relative slack of 1e-5 below is far too small to blur the two.
        const double fine = 36.0 * std::sin(2 * pi / 72) / pi;
        const double volume = std::fabs(MeshVolume(*mesh));
        EXPECT_GE(volume, cylinder * fine * (1 - 1e-5));
        // A polygon inscribed in the circle can't exceed the cylinder; a larger volume would mean
        // points off the surface or faces counted twice.
        EXPECT_LE(volume, cylinder * (1 + 1e-5));
    }

    const qvvToolElement loose(Verifier::Holder);
    EXPECT_EQ("Accessing QV_NULL pointer",
              CatchFrom([&] { const_cast<qvvToolElement&>(loose).InitMesh(); }).GetErrorMessage());
    // The failed call leaves the element as it was, so it does not claim a mesh it never got.
    EXPECT_FALSE(loose.IsMeshReady());
}

TEST(VerifierTool, ReleasedListsGoBackToTheirOwnerOnce)
{
    // Both owners are created outside the inner block, so they outlive the tool and their records
    // can be read after its elements are gone.
    misc::qvAutoPointer<ListOwner> first(new ListOwner);
    misc::qvAutoPointer<ListOwner> second(new ListOwner);
    {
        qvvTool mill(EndMill());
        qvvToolElement& element = *mill.GetElement(Verifier::CuttingEdge);
        // Does two things at once: it makes the mesh ready, and it makes first the owner to which
        // list 7 is returned below.
        element.SetMeshVisualizer(misc::qvAutoPointer<Verifier::qvv3DOutput>(first));
        EXPECT_TRUE(element.IsMeshReady());
        element.SetDisplayList(7);

        // A new owner: the old one gets its list back, and the id is
        // forgotten, so that the next draw builds a list for the new one.
        element.SetDisplayListOwner(misc::qvAutoPointer<Verifier::qvv3DOutput>(second));
        EXPECT_EQ(std::vector<uint32_t>{7}, first->m_deleted);
        EXPECT_EQ(qvvToolElement::kNoDisplayList, element.GetDisplayList());
        // With no list held, a release must not reach the new owner; otherwise it would be told to
        // delete an id it never created.
        element.ReleaseDisplayList();
        EXPECT_TRUE(second->m_deleted.empty());

        element.SetDisplayList(9);
        // Here the id is set before any owner exists. Giving the element its first owner keeps the
        // id, unlike the change from one owner to another above, so 11 still goes to second at the
        // end.
        mill.GetElement(Verifier::Holder)->SetDisplayList(11);
        mill.GetElement(Verifier::Holder)
            ->SetDisplayListOwner(misc::qvAutoPointer<Verifier::qvv3DOutput>(second));
    }
    // The tool's end releases what its elements hold.
    std::vector<uint32_t> released = second->m_deleted;
    // Sorted because the order in which the elements let go of their lists is not part of what is
    // checked.
    std::sort(released.begin(), released.end());
    EXPECT_EQ((std::vector<uint32_t>{9, 11}), released);
    EXPECT_EQ(std::vector<uint32_t>{7}, first->m_deleted);
}

TEST(VerifierTool, ReleaseLinesWithDebugMessagesOn)
{
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    misc::qvAutoPointer<ListOwner> owner(new ListOwner);
    qvvToolElement element(Verifier::Arbor);
    element.SetDisplayList(5);
    element.ReleaseDisplayList();
    // Nothing to release it to: the id stays.
    EXPECT_EQ(5, element.GetDisplayList());
    // Released to the owner it had (none), then kept for the new one.
    element.SetDisplayListOwner(misc::qvAutoPointer<Verifier::qvv3DOutput>(owner));
    // The id 5 was carried over to the new owner and not deleted by the handover; only the
    // explicit release that follows returns it.
    EXPECT_TRUE(owner->m_deleted.empty());
    element.ReleaseDisplayList();
    EXPECT_EQ(std::vector<uint32_t>{5}, owner->m_deleted);

    // Each line is compared only from just after its first ":\t " mark, three characters long, so
    // whatever precedes the message doesn't matter.
    std::vector<std::string> texts;
    for (const std::string& line : capture.Lines())
        texts.push_back(line.substr(line.find(":\t ") + 3));
    // The first message comes from the release without an owner, the second from
    // SetDisplayListOwner trying to release to the owner it had, and the third from the release
    // that succeeds.
    EXPECT_EQ((std::vector<std::string>{
                  " Could not release tooldisplaylists please erase tool list before engine "
                  "deletion!\n",
                  " Could not release tooldisplaylists please erase tool list before engine "
                  "deletion!\n",
                  "Release tooldisplaylist 5\n"}),
              texts);
}

TEST(VerifierTool, DimensionLineWithDebugMessagesOn)
{
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    const qvvTool wire(
        misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvWireTool(2.5f, 40, kMetric)));
    const std::vector<std::string> lines = capture.Lines();
    // One line per element, written while the tool is constructed. The check is fatal because
    // lines[0] is read next.
    ASSERT_EQ(4u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find(
                  "Tool-element has diameter 2.500000, height 40.000000, distToTip 0.000000\n"));
}

TEST(MoveCuttingResult, BitBasesAndTheUnknownElement)
{
    // Three flags per element give the bases 0, 3, 6 and 9, and 12 bits in total.
    for (int32_t type = 0; type < 4; ++type)
        EXPECT_EQ(3 * type, MoveCuttingResult::GetBitNumberBase(type));
    // The nearest values on either side of the valid range 0 to 3.
    for (const int32_t type : {-1, 4})
    {
        SCOPED_TRACE(type);
        const misc::qvException error =
            CatchFrom([&] { MoveCuttingResult::GetBitNumberBase(type); });
        EXPECT_EQ(0u, error.GetErrorCode());
        EXPECT_EQ("Unknown tool-element in GetBitNumberBase()", error.GetErrorMessage());
    }
}

MoveCuttingResult::Box MakeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return MoveCuttingResult::Box(cadcam::qvTPoint3d<float>(x0, y0, z0),
                                  cadcam::qvTPoint3d<float>(x1, y1, z1));
}

// Compares exactly: widening a box only picks the smaller or larger of given coordinates, so no
// rounding can creep in.
void ExpectBox(const MoveCuttingResult::Box& expected, const MoveCuttingResult::Box& actual)
{
    EXPECT_EQ(expected.m_min.x, actual.m_min.x);
    EXPECT_EQ(expected.m_min.y, actual.m_min.y);
    EXPECT_EQ(expected.m_min.z, actual.m_min.z);
    EXPECT_EQ(expected.m_max.x, actual.m_max.x);
    EXPECT_EQ(expected.m_max.y, actual.m_max.y);
    EXPECT_EQ(expected.m_max.z, actual.m_max.z);
}

TEST(MoveCuttingResult, FlagsSitInTheirElementsBitsAndOnlyChangesWidenTheBox)
{
    // An empty box is inverted, with its minimum at the largest float and its maximum at the
    // negative one, so the first real box replaces both corners by plain min and max.
    const float largest = std::numeric_limits<float>::max();
    MoveCuttingResult result;
    EXPECT_TRUE(result.GetChangedBox().IsEmpty());
    ExpectBox(MakeBox(largest, largest, largest, -largest, -largest, -largest),
              result.GetChangedBox());

    // Cut without change: flags set, box untouched.
    result.SetElementFlags(Verifier::Arbor, ElementResultFlags(true, false, false),
                           MakeBox(0, 0, 0, 1, 1, 1));
    // The string shows the highest bit first. The arbor's base is 6 and its first flag is set, so
    // bit 6, the seventh character from the right, is 1.
    EXPECT_EQ(std::bitset<12>("000001000000"), result.GetFlags());
    EXPECT_TRUE(result.GetChangedBox().IsEmpty());

    result.SetElementFlags(Verifier::Holder, ElementResultFlags(false, true, true),
                           MakeBox(-1, 2, 3, 4, 5, 6));
    result.SetElementFlags(Verifier::CuttingEdge, ElementResultFlags(false, false, true),
                           MakeBox(0, -2, 4, 1, 8, 5));
    // The holder's second and third flags are bits 9 + 1 and 9 + 2, and the cutting edge's third
    // is bit 2; the arbor's bit 6 stays.
    EXPECT_EQ(std::bitset<12>("110001000100"), result.GetFlags());
    // The union of the holder's and the cutting edge's boxes. The minimum z is 3, whereas the
    // arbor's box would have pulled it down to 0: only the third flag widens the box.
    ExpectBox(MakeBox(-1, -2, 3, 4, 8, 6), result.GetChangedBox());

    EXPECT_EQ(ElementResultFlags(false, true, true), result.GetElementFlags(Verifier::Holder));
    EXPECT_EQ(ElementResultFlags(), result.GetElementFlags(Verifier::NonCuttingEdge));
    // Combined by OR over the elements: the first flag comes from the arbor, the other two from
    // the holder.
    EXPECT_EQ(ElementResultFlags(true, true, true), result.GetCombinedFlags());

    // Writing an element again replaces its three bits.
    result.SetElementFlags(Verifier::Holder, ElementResultFlags(), MakeBox(0, 0, 0, 0, 0, 0));
    // Bits 9 to 11 are cleared, while those of the other elements are left alone.
    EXPECT_EQ(std::bitset<12>("000001000100"), result.GetFlags());

    result.Reset();
    EXPECT_TRUE(result.GetFlags().none());
    EXPECT_TRUE(result.GetChangedBox().IsEmpty());
}

TEST(MoveCuttingResult, MergeOrsTheFlagsAndAlwaysWidensTheBox)
{
    MoveCuttingResult result;
    result.SetElementFlags(Verifier::NonCuttingEdge, ElementResultFlags(true, false, true),
                           MakeBox(0, 0, 0, 1, 1, 1));

    // No flag at all, yet a box: merged all the same.
    MoveCuttingResult quiet;
    MoveCuttingResult withBox;
    // There is no direct way used here to set a box alone, so it is set along with the third flag,
    // which the next call clears again. Clearing the flags does not shrink the box.
    withBox.SetElementFlags(Verifier::Arbor, ElementResultFlags(false, false, true),
                            MakeBox(5, -3, 0, 6, 0, 2));
    withBox.SetElementFlags(Verifier::Arbor, ElementResultFlags(), MakeBox(0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(withBox.GetFlags().none());
    // The box of quiet is still empty and inverted, so min and max against it change nothing.
    result.Merge(quiet);
    result.Merge(withBox);
    // Taken per axis: x from 0 to 6, y from -3 to 1, z from 0 to 2.
    ExpectBox(MakeBox(0, -3, 0, 6, 1, 2), result.GetChangedBox());

    MoveCuttingResult other;
    other.SetElementFlags(Verifier::CuttingEdge, ElementResultFlags(false, true, false),
                          MakeBox(0, 0, 0, 0, 0, 0));
    result.Merge(other);
    // Bits 3 and 5 come from the non-cutting edge with base 3, and bit 1 from the cutting edge in
    // other.
    EXPECT_EQ(std::bitset<12>("000000101010"), result.GetFlags());

    ElementResultFlags a(true, false, false);
    a |= ElementResultFlags(false, false, true);
    EXPECT_EQ(ElementResultFlags(true, false, true), a);
    EXPECT_EQ(ElementResultFlags(true, true, true), a | ElementResultFlags(false, true, false));
    a.Clear();
    EXPECT_EQ(ElementResultFlags(), a);
}

} // namespace

} // namespace test_verifier_tools
