/*
 * Checks how a tool path becomes a graphic: points, a map of colours keyed by point, a point count
 * and a bounding box. Strings of 'R' and 'F' become moves at known positions, the moves go into a
 * path, and the graphic made from it is compared with values worked out here. Further tests append
 * one graphic to another, scale it or change its units, and send single moves through the visitor
 * that turns them into five-axis moves. Points and boxes are compared exactly, so expected values
 * must be rounded to float in the same way as the graphic's own.
 */
#include "foundation/misc/qvException.h"
#include "foundation/post/qvToolPath.h"
#include "outside/veskan/model/qvToolPathGraphic.h"
#include "testing/qvExpectError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace test_tool_path_graphic
{

using cadcam::qvToolPath;
using cadcam::qvTPoint3d;
typedef veskan::qvToolPathGraphic<float> Graphic;
typedef veskan::qvToolPathGraphicColor Color;
typedef Graphic::ColorMap ColorMap;
typedef misc::qvAutoPointer<cadcam::qvCNCMove> Move;

const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;

// Blue is the lone entry of a graphic without moves, cyan stands for feed moves and yellow for
// rapid ones.
const Color kBlue(0.0f, 0.0f, 1.0f);
const Color kCyan(0.0f, 1.0f, 1.0f);
const Color kYellow(1.0f, 1.0f, 0.0f);

// The float nearest to 3e38 and its negative.
constexpr uint32_t kEmptyMinBits = 0x7F61B1E6u;
// Differs from the minimum in the sign bit alone. An empty box is thus inverted, its minimum near
// +3e38 and its maximum near -3e38.
constexpr uint32_t kEmptyMaxBits = 0xFF61B1E6u;

uint32_t Bits(float value)
{
    // memcpy reads the representation without breaking the aliasing rules, and comparing bits
    // shows any change to the value, however small.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Move i stands at (i, 2i, -i), so that points tell the moves apart.
qvTPoint3d<double> PositionOf(int i)
{
    // Small whole numbers are exact in float as well as double, so the narrowing in Positions
    // loses nothing and exact comparison is possible.
    return qvTPoint3d<double>(i, 2.0 * i, -i);
}

Move ThreeAxis(int i, bool rapid)
{
    // Apart from the position, only the rapid flag varies between these moves, so a difference in
    // colour can come from nothing else.
    return Move(new cadcam::qv3axMove(PositionOf(i), qvTPoint3d<double>(0.0, 0.0, 1.0), 100.0,
                                      rapid, 0, 0.0));
}

// 'R' a rapid move, 'F' a feed move, one per character.
void AddMoves(qvToolPath& path, const std::string& kinds, int firstIndex = 0)
{
    // A later path can carry on the numbering of an earlier one: with firstIndex 5, "RFFR" stands
    // at positions 5 to 8.
    int i = firstIndex;
    for (char kind : kinds)
        path.PushBack(ThreeAxis(i++, kind == 'R'));
}

misc::qvAutoPointer<Graphic> MakeGraphic(const std::string& kinds)
{
    // The path ends with this function, so whatever the tests read afterwards has to be held by
    // the graphic itself.
    qvToolPath path(kMetric);
    AddMoves(path, kinds);
    return misc::qvAutoPointer<Graphic>(new Graphic(path));
}

// Needs at least one part, since front() on an empty list is undefined. Tests that clear the parts
// must not call this until an append has restored one. The reference is good only while the
// graphic and its part live.
const Graphic::qvToolPathGraphicPart& FirstPart(const Graphic& graphic)
{
    return graphic.GetParts()->front();
}

std::vector<qvTPoint3d<float>> Positions(int count)
{
    std::vector<qvTPoint3d<float>> points;
    for (int i = 0; i < count; ++i)
    {
        const qvTPoint3d<double> p = PositionOf(i);
        points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y),
                            static_cast<float>(p.z));
    }
    return points;
}

void ExpectPoints(const std::vector<qvTPoint3d<float>>& expected,
                  const std::vector<qvTPoint3d<float>>& actual)
{
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(expected[i].x, actual[i].x);
        EXPECT_EQ(expected[i].y, actual[i].y);
        EXPECT_EQ(expected[i].z, actual[i].z);
    }
}

void ExpectColors(const ColorMap& expected, const ColorMap& actual)
{
    // Equal sizes together with every expected key being found rule out surplus keys in the actual
    // map. The colours themselves are compared by the tolerant operator==, not bit by bit.
    ASSERT_EQ(expected.size(), actual.size());
    for (const ColorMap::value_type& entry : expected)
    {
        SCOPED_TRACE("key " + std::to_string(entry.first));
        ASSERT_EQ(1u, actual.count(entry.first));
        EXPECT_TRUE(entry.second == actual.at(entry.first));
    }
}

void ExpectEmptyBox(const Graphic& graphic)
{
    const cadcam::qv3dBoundingBox<float>& box = *graphic.GetBox();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(kEmptyMinBits, Bits(box.m_min[axis]));
        EXPECT_EQ(kEmptyMaxBits, Bits(box.m_max[axis]));
    }
}

// The box of the points, computed here.
void ExpectBoxOf(const std::vector<qvTPoint3d<float>>& points, const Graphic& graphic)
{
    ASSERT_FALSE(points.empty());
    // Seeding from the first point avoids any artificial start value. For Positions(3) the low
    // corner becomes (0, 0, -2) and the high one (2, 4, 0): z falls as the index rises, so its
    // extremes come from the opposite ends of the list.
    qvTPoint3d<float> low = points.front();
    qvTPoint3d<float> high = points.front();
    for (const qvTPoint3d<float>& p : points)
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    const cadcam::qv3dBoundingBox<float>& box = *graphic.GetBox();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(low[axis], box.m_min[axis]);
        EXPECT_EQ(high[axis], box.m_max[axis]);
    }
}

// The colour in force at a point: the entry of the greatest key not above it.
Color ColorAt(const ColorMap& colors, int point)
{
    // upper_bound finds the first key above the point, and one step back gives the entry in force.
    // With keys 0, 3, 5 and 7, point 4 finds 5 and steps back to 3. The map must hold a key not
    // above the point, or there is nothing to step back to.
    ColorMap::const_iterator it = colors.upper_bound(point);
    EXPECT_NE(colors.begin(), it);
    --it;
    return it->second;
}

void ExpectSame(const qvTPoint3d<double>& expected, const qvTPoint3d<double>& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

struct BuildCase
{
    const char* name;
    const char* kinds;
    ColorMap colors;
};

// GoogleTest finds this by argument-dependent lookup and shows the move string for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const BuildCase& c, std::ostream* out)
{
    *out << '"' << c.kinds << '"';
}

std::string BuildCaseName(const testing::TestParamInfo<BuildCase>& info)
{
    // Becomes part of the test's name, so each case needs a unique name of letters, digits or
    // underscores, without spaces.
    return info.param.name;
}

class GraphicConstruction : public testing::TestWithParam<BuildCase>
{
};

TEST_P(GraphicConstruction, PointsColoursCountAndBox)
{
    const BuildCase& c = GetParam();
    const misc::qvAutoPointer<Graphic> graphic = MakeGraphic(c.kinds);
    const int count = static_cast<int>(std::strlen(c.kinds));

    // Even a path without moves gives one part, which FirstPart relies on.
    ASSERT_EQ(1u, graphic->GetParts()->size());
    const Graphic::qvToolPathGraphicPart& part = FirstPart(*graphic);
    ExpectPoints(Positions(count), *part.m_points);
    // Traced for "RFFR": move 0 puts yellow at key 0, move 1 is a feed and writes cyan over it,
    // move 2 changes nothing, and move 3 puts yellow at key 2.
    ExpectColors(c.colors, *part.m_colorMap);
    EXPECT_EQ(count, graphic->GetPointCount());
    // Without points there is no corner to compute, so the box must still hold its start values.
    if (count == 0)
        ExpectEmptyBox(*graphic);
    else
        ExpectBoxOf(Positions(count), *graphic);
}

// A change of colour is keyed at the previous point, and the second move's
// colour overwrites the first one's.
INSTANTIATE_TEST_SUITE_P(
    ToolPathGraphic, GraphicConstruction,
    testing::Values(BuildCase{"FeedOnly", "FFF", {{0, kCyan}}},
                    BuildCase{"RapidFeedFeedRapid", "RFFR", {{0, kCyan}, {2, kYellow}}},
                    BuildCase{"NoMoves", "", {{0, kBlue}}},
                    BuildCase{"OneRapid", "R", {{0, kYellow}}},
                    BuildCase{"FeedThenRapid", "FR", {{0, kYellow}}},
                    BuildCase{"RapidRapidFeed", "RRF", {{0, kYellow}, {1, kCyan}}},
                    BuildCase{"Alternating", "FRFR", {{0, kYellow}, {1, kCyan}, {2, kYellow}}}),
    BuildCaseName);

// The operation builder hands its own kind of tool path.
class DerivedToolPath : public qvToolPath
{
public:
    // Inches, where MakeGraphic uses metric, so a graphic that ignored the unit of its path would
    // be noticed.
    DerivedToolPath() : qvToolPath(kInch) {}
};

TEST(ToolPathGraphic, StartValuesOfTheGraphicAndItsPart)
{
    DerivedToolPath path;
    const Graphic graphic(path);
    EXPECT_EQ(kInch, graphic.GetUnits());
    EXPECT_FALSE(graphic.GetFlag());
    const Graphic::qvToolPathGraphicPart& part = FirstPart(graphic);
    EXPECT_EQ(1, part.m_firstInt);
    EXPECT_EQ(1, part.m_secondInt);
    // The triple starts at the same large negative value as the maximum of an empty box.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(kEmptyMaxBits, Bits(part.m_floatTriple[axis]));
    EXPECT_EQ(1.0f, part.m_floatValue);
    EXPECT_EQ(1, part.m_thirdInt);
    EXPECT_EQ(0, part.m_fourthInt);
    EXPECT_FALSE(part.m_flag);
    for (const std::vector<qvTPoint3d<float>>& list : part.m_furtherPoints)
        EXPECT_TRUE(list.empty());
}

TEST(ToolPathGraphic, PointsFollowPassesSlicesAndSectionsInOrder)
{
    // Two passes; the first of two slices, one with a contour and a link,
    // the second of an empty slice and a slice of two polyline fits.
    int next = 0;
    // Numbers moves in the order of the calls. The nested calls below sit in braced lists, which
    // C++ evaluates from left to right, so the indices follow the order of the tree. Ordinary
    // function arguments would give no such guarantee.
    auto fit = [&next](const std::string& kinds)
    {
        cadcam::qvTPSectionFitPointer f(new cadcam::qvTPPolyLineFit());
        for (char kind : kinds)
            f->push_back(ThreeAxis(next++, kind == 'R'));
        return f;
    };
    // Takes a raw section because contours and links differ in type and constructor; the caller
    // must pass a newly created one each time.
    auto section = [](cadcam::qvTPSection* s, std::vector<cadcam::qvTPSectionFitPointer> fits)
    {
        cadcam::qvTPSectionPointer pointer(s);
        for (const cadcam::qvTPSectionFitPointer& f : fits)
            pointer->GetContainers().push_back(f);
        return pointer;
    };
    auto slice = [](std::vector<cadcam::qvTPSectionPointer> sections)
    {
        cadcam::qvTPSlicePointer pointer(new cadcam::qvTPSlice());
        for (const cadcam::qvTPSectionPointer& s : sections)
            pointer->GetContainers().push_back(s);
        return pointer;
    };
    auto pass = [](std::vector<cadcam::qvTPSlicePointer> slices)
    {
        cadcam::qvTPPassPointer pointer(new cadcam::qvTPPass());
        for (const cadcam::qvTPSlicePointer& s : slices)
            pointer->GetContainers().push_back(s);
        return pointer;
    };

    qvToolPath path(kMetric);
    path.GetContainers().push_back(
        pass({slice({section(new cadcam::qvTPContour(cadcam::qvTPAttributes()), {fit("FF")}),
                     section(new cadcam::qvTPLink(2), {fit("R")})}),
              slice({section(new cadcam::qvTPContour(cadcam::qvTPAttributes()), {fit("F")})})}));
    path.GetContainers().push_back(
        pass({slice({}), slice({section(new cadcam::qvTPContour(cadcam::qvTPAttributes()),
                                        {fit("RF"), fit("F")})})}));
    // The first pass used indices 0 to 3 and the second 4 to 6. A wrong count here would mean the
    // tree was built wrongly, and the checks below would say nothing about the graphic.
    ASSERT_EQ(7, next);

    // Colour changes must carry across slices and passes. The rapid move at point 4 opens the
    // second pass, yet its yellow is keyed at point 3, the last of the first pass.
    const Graphic graphic(path);
    ExpectPoints(Positions(7), *FirstPart(graphic).m_points);
    // F F R F | R F F
    ExpectColors({{0, kCyan}, {1, kYellow}, {2, kCyan}, {3, kYellow}, {4, kCyan}},
                 *FirstPart(graphic).m_colorMap);
    EXPECT_EQ(7, graphic.GetPointCount());
}

// AcceptVisitor hands the move to the grabber, and GetMove then gives it in five-axis form
// whichever kind went in. A three-axis move comes out with its shared values kept and no auxiliary
// vectors.
TEST(ToolPathGraphic, MoveGrabberGivesFiveAxisMoves)
{
    Graphic::qvMoveGrabber grabber;

    // The values differ from one another, so two swapped fields would show up in the checks.
    cadcam::qv3axMove three(qvTPoint3d<double>(1.0, 2.0, 3.0), qvTPoint3d<double>(0.0, 0.6, 0.8),
                            250.0, true, 7, 4.5);
    // The tag is no constructor argument, so the conversion has to carry it over separately.
    three.SetIntegerTag(9);
    three.AcceptVisitor(grabber);
    const cadcam::qv5axMove& fromThree = grabber.GetMove();
    ExpectSame(qvTPoint3d<double>(1.0, 2.0, 3.0), fromThree.GetPosition());
    ExpectSame(qvTPoint3d<double>(0.0, 0.6, 0.8), fromThree.GetOrientation());
    EXPECT_EQ(250.0, fromThree.GetValue2());
    EXPECT_TRUE(fromThree.GetFlag());
    EXPECT_EQ(7, fromThree.GetIntValue());
    EXPECT_EQ(4.5, fromThree.GetValue1());
    EXPECT_EQ(9, fromThree.GetIntegerTag());
    EXPECT_FALSE(fromThree.GetAuxVectorsPresent());

    // The two auxiliary vectors, their integer and the flag for their presence come before the
    // value, flag and numbers that a three-axis move also takes.
    cadcam::qv5axMove five(qvTPoint3d<double>(4.0, 5.0, 6.0), qvTPoint3d<double>(1.0, 0.0, 0.0),
                           qvTPoint3d<double>(0.5, 0.5, 0.0), qvTPoint3d<double>(0.0, 0.0, 2.0), 3,
                           true, 80.0, false, 1, 2.0);
    // The grabber is used again on purpose: the second visit must replace what the first left,
    // such as the flag that was true and the missing auxiliary vectors.
    five.AcceptVisitor(grabber);
    const cadcam::qv5axMove& fromFive = grabber.GetMove();
    ExpectSame(qvTPoint3d<double>(4.0, 5.0, 6.0), fromFive.GetPosition());
    ExpectSame(qvTPoint3d<double>(0.5, 0.5, 0.0), fromFive.GetAuxVector1());
    ExpectSame(qvTPoint3d<double>(0.0, 0.0, 2.0), fromFive.GetAuxVector2());
    EXPECT_EQ(3, fromFive.GetAuxInteger());
    EXPECT_TRUE(fromFive.GetAuxVectorsPresent());
    EXPECT_EQ(80.0, fromFive.GetValue2());
    EXPECT_FALSE(fromFive.GetFlag());
}

TEST(ToolPathGraphic, APlainMoveIsRefused)
{
    const uint32_t code = 2503;
    const std::string text = "Use of a member function of an abstract class.";
    Graphic::qvMoveGrabber grabber;
    cadcam::qvCNCMove plain;
    qvtest::ExpectError<misc::qvException>([&] { plain.AcceptVisitor(grabber); }, code, text);

    // The error leaves the construction of a graphic whose path holds one.
    qvToolPath path(kMetric);
    // A valid move goes first, so the error arises when the construction has already dealt with
    // one move.
    AddMoves(path, "F");
    path.PushBack(Move(new cadcam::qvCNCMove()));
    qvtest::ExpectError<misc::qvException>([&] { Graphic graphic(path); }, code, text);
}

TEST(ToolPathGraphic, ColoursAreEqualWithinTheTolerance)
{
    struct Case
    {
        const char* name;
        Color other;
        bool equal;
    };
    // The tolerance lies between 1e-7 and 1e-5, tried on each component alone. Floats just below 1
    // are about 6e-8 apart, so 1.0f - 1e-7f really differs from 1 and those cases don't pass by
    // being identical.
    const std::vector<Case> cases = {
        {"red 1e-7 above", Color(1e-7f, 1.0f, 1.0f), true},
        {"green 1e-7 below", Color(0.0f, 1.0f - 1e-7f, 1.0f), true},
        {"blue 1e-7 below", Color(0.0f, 1.0f, 1.0f - 1e-7f), true},
        {"red 1e-5 above", Color(1e-5f, 1.0f, 1.0f), false},
        {"green 1e-5 below", Color(0.0f, 1.0f - 1e-5f, 1.0f), false},
        {"blue 1e-5 below", Color(0.0f, 1.0f, 1.0f - 1e-5f), false},
        {"yellow", kYellow, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.equal, kCyan == c.other);
        EXPECT_EQ(!c.equal, kCyan != c.other);
    }
    // The flag is no part of the colour.
    Color flagged = kCyan;
    flagged.m_flag = true;
    EXPECT_TRUE(kCyan == flagged);
}

TEST(ToolPathGraphic, AppendShiftsTheOtherColourKeysByThePointsHere)
{
    // Five points whose last segment is rapid, then R F F R.
    misc::qvAutoPointer<Graphic> graphic = MakeGraphic("FFFFR");
    ExpectColors({{0, kCyan}, {3, kYellow}}, *FirstPart(*graphic).m_colorMap);
    qvToolPath other(kMetric);
    // Starting at index 5 makes the joined points run on without a gap, so they can be compared
    // with Positions(9).
    AddMoves(other, "RFFR", 5);
    const Graphic appended(other);
    ExpectColors({{0, kCyan}, {2, kYellow}}, *FirstPart(appended).m_colorMap);

    graphic->Append(appended);

    ASSERT_EQ(1u, graphic->GetParts()->size());
    const ColorMap& colors = *FirstPart(*graphic).m_colorMap;
    // The other graphic's keys 0 and 2 move up by the five points already here and become 5 and 7,
    // while the keys 0 and 3 stay.
    ExpectColors({{0, kCyan}, {3, kYellow}, {5, kCyan}, {7, kYellow}}, colors);
    // The segment from point 4 to point 5 keeps the colour in force at point 4.
    EXPECT_TRUE(kYellow == ColorAt(colors, 4));
    ExpectPoints(Positions(9), *FirstPart(*graphic).m_points);
    EXPECT_EQ(9, graphic->GetPointCount());
    ExpectBoxOf(Positions(9), *graphic);
    // The other graphic is left as it was.
    EXPECT_EQ(4u, FirstPart(appended).m_points->size());
}

TEST(ToolPathGraphic, AppendCases)
{
    struct Case
    {
        const char* name;
        const char* target;
        // Null stands for the target itself.
        const char* other;
        // Run on the target before the append.
        std::function<void(Graphic&)> prepare;
        ColorMap colors;
        int count;
    };
    // Shifting keys without looking at the points would go wrong in the first case: the blue start
    // entry of the empty graphic would turn up at key 2. Both paths are numbered from 0 here, so
    // only colours and counts are checked, not positions.
    const std::vector<Case> cases = {
        // An other graphic without points changes nothing.
        {"other without points", "FF", "", [](Graphic&) {}, {{0, kCyan}}, 2},
        // The first move's colour replaces the blue start entry.
        {"to a graphic without points", "", "RF", [](Graphic&) {}, {{0, kCyan}}, 2},
        {"to a graphic without parts",
         "FF",
         "RF",
         [](Graphic& g) { g.GetParts()->clear(); },
         {{0, kCyan}},
         2},
        {"to itself",
         "RFFR",
         nullptr,
         [](Graphic&) {},
         {{0, kCyan}, {2, kYellow}, {4, kCyan}, {6, kYellow}},
         8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        misc::qvAutoPointer<Graphic> target = MakeGraphic(c.target);
        c.prepare(*target);
        // For a null name both pointers lead to the same graphic, so Append reads the lists it is
        // adding to. Four points must become eight, with keys 0 and 2 repeated at 4 and 6, and no
        // more.
        const misc::qvAutoPointer<Graphic> other =
            c.other == nullptr ? target : MakeGraphic(c.other);
        target->Append(*other);
        ASSERT_EQ(1u, target->GetParts()->size());
        ExpectColors(c.colors, *FirstPart(*target).m_colorMap);
        EXPECT_EQ(static_cast<size_t>(c.count), FirstPart(*target).m_points->size());
    }
}

TEST(ToolPathGraphic, AppendWithoutPartsOnEitherSide)
{
    misc::qvAutoPointer<Graphic> target = MakeGraphic("F");
    const misc::qvAutoPointer<Graphic> other = MakeGraphic("FF");
    // The other graphic was built from two moves, so a count that still included them would give 3
    // instead of 1.
    other->GetParts()->clear();
    target->Append(*other);
    EXPECT_EQ(1, target->GetPointCount());
    EXPECT_EQ(1u, FirstPart(*target).m_points->size());
}

TEST(ToolPathGraphic, ScaleMultipliesPointsListsAndBox)
{
    const double factor = 25.4;
    misc::qvAutoPointer<Graphic> graphic = MakeGraphic("RFF");
    // These lists start out empty, so one needs a point for the scaling to have something to act
    // on.
    graphic->GetParts()->front().m_furtherPoints[1].push_back(qvTPoint3d<float>(1.0f, 2.0f, 3.0f));

    graphic->Scale(kMetric, factor);

    // The factor is narrowed to float before the product, as the exact comparison requires;
    // multiplying in double and rounding afterwards could differ in the last bit.
    std::vector<qvTPoint3d<float>> expected = Positions(3);
    for (qvTPoint3d<float>& p : expected)
        p = p * static_cast<float>(factor);
    ExpectPoints(expected, *FirstPart(*graphic).m_points);
    // A positive factor keeps the order of the coordinates, so the box of the scaled points equals
    // the scaled box.
    ExpectBoxOf(expected, *graphic);
    const float f = static_cast<float>(factor);
    ExpectPoints({qvTPoint3d<float>(f * 1.0f, f * 2.0f, f * 3.0f)},
                 FirstPart(*graphic).m_furtherPoints[1]);
    EXPECT_EQ(3, graphic->GetPointCount());
}

TEST(ToolPathGraphic, UnitChangeScalesThroughTheMeasurable)
{
    qvToolPath path(kInch);
    AddMoves(path, "FR");
    Graphic graphic(path);
    // Scaling is reached through the change of unit here, not by calling Scale. An inch is 25.4
    // mm, so point 1 goes from (1, 2, -1) to about (25.4, 50.8, -25.4).
    graphic.SetUnits(kMetric);
    EXPECT_EQ(kMetric, graphic.GetUnits());
    std::vector<qvTPoint3d<float>> expected = Positions(2);
    for (qvTPoint3d<float>& p : expected)
        p = p * static_cast<float>(25.4);
    ExpectPoints(expected, *FirstPart(graphic).m_points);
}

TEST(ToolPathGraphic, AnEmptyBoxStaysEmptyWhenScaled)
{
    // 3e38 times 25.4 is beyond the floats: the box would turn infinite and
    // pass for a set one.
    for (double factor : {25.4, 1.0 / 25.4})
    {
        SCOPED_TRACE(factor);
        misc::qvAutoPointer<Graphic> graphic = MakeGraphic("");
        graphic->Scale(kMetric, factor);
        // The smaller factor would leave about 1.2e37, which is finite but no longer the start
        // value, and the comparison of bits catches that too.
        ExpectEmptyBox(*graphic);
        EXPECT_FALSE(graphic->GetBox()->IsBox3dSet());
    }
}

} // namespace test_tool_path_graphic
