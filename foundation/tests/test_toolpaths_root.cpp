/*
 * Checks how a tool path counts its moves, finds the link type of a move, keeps generic markers
 * and changes units. Small builders make fits and put them into sections, and AddPass wraps those
 * into slices and one pass, so a test can state a whole path as nested lists. The table-driven
 * tests build a new path for each row, so no row sees the moves of another. Refused input is
 * checked by the type, code and text of the exception.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tests/test_toolpaths_helpers.h"
#include "foundation/tools/qvTPHelixFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_toolpaths_root
{

using cadcam::qvMoveMarker;
using cadcam::qvToolPath;
using cadcam::qvTPoint3d;
using toolpaths_test::ExpectError;
using toolpaths_test::ExpectNullAccess;
using toolpaths_test::MakeMove;
using toolpaths_test::Move;

const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;

typedef misc::qvAutoPointer<qvMoveMarker> Marker;

// Builds a fit with moves at x = 0, 1, 2 and so on. Zero is allowed and gives a fit without moves,
// which the count test uses.
cadcam::qvTPSectionFitPointer PolyLine(size_t moves)
{
    cadcam::qvTPSectionFitPointer fit(new cadcam::qvTPPolyLineFit());
    for (size_t i = 0; i < moves; ++i)
        fit->push_back(MakeMove(static_cast<double>(i)));
    return fit;
}

// A half turn about z through the given inner angles and 180 degrees; the
// start move is the reference, not a move of the fit.
cadcam::qvTPSectionFitPointer Helix(const std::vector<double>& innerDegrees)
{
    cadcam::qvMoveList moves;
    for (double d : innerDegrees)
    {
        // std::cos and std::sin take radians; 90 degrees becomes pi/2 and gives the point (0, 1,
        // 0), up to rounding.
        const double a = d * M_PI / 180.0;
        moves.push_back(MakeMove(std::cos(a), std::sin(a), 0.0));
    }
    // The closing move at 180 degrees is added here, so the fit holds one move more than the
    // angles passed in.
    moves.push_back(MakeMove(-1.0, 0.0, 0.0));
    return cadcam::qvTPSectionFitPointer(
        new cadcam::qvTPHelixFit(MakeMove(1.0, 0.0, 0.0), qvTPoint3d<double>(0.0, 0.0, 1.0), 1.0,
                                 1e-6, 1.0, moves.begin(), moves.end()));
}

// The raw section goes straight into a smart pointer, so pass a newly allocated one and do not
// delete it. The fits keep their given order, which is also the order in which a walk meets their
// moves.
cadcam::qvTPSectionPointer Section(cadcam::qvTPSection* section,
                                   const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    cadcam::qvTPSectionPointer pointer(section);
    for (const cadcam::qvTPSectionFitPointer& fit : fits)
        pointer->GetContainers().push_back(fit);
    return pointer;
}

cadcam::qvTPSectionPointer Contour(const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    return Section(new cadcam::qvTPContour(cadcam::qvTPAttributes()), fits);
}

// The type given here is what GetLinkType must later return for a move in one of these fits.
cadcam::qvTPSectionPointer Link(int32_t type,
                                const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    return Section(new cadcam::qvTPLink(type), fits);
}

// A section of a kind the tool path does not know.
class OtherSection : public cadcam::qvTPSection
{
public:
    void AcceptVisitor(cadcam::qvTPSVisitor& visitor) const override
    {
        // The cast picks the overload for the base section type, so a visitor is told of neither a
        // link nor a contour.
        visitor.Visit(static_cast<const cadcam::qvTPSection&>(*this));
    }
};

// Appends one pass of the given slices, each a list of sections.
void AddPass(qvToolPath& path, const std::vector<std::vector<cadcam::qvTPSectionPointer>>& slices)
{
    cadcam::qvTPPassPointer pass(new cadcam::qvTPPass());
    for (const std::vector<cadcam::qvTPSectionPointer>& sections : slices)
    {
        // An empty inner list still appends a slice, so {{}} gives one pass that holds one empty
        // slice.
        cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
        for (const cadcam::qvTPSectionPointer& section : sections)
            slice->GetContainers().push_back(section);
        pass->GetContainers().push_back(slice);
    }
    path.GetContainers().push_back(pass);
}

// One row of the count test: build fills a new path, and count is the number of moves it must then
// report.
struct CountCase
{
    const char* name;
    std::function<void(qvToolPath&)> build;
    uint32_t count;
};

TEST(ToolPathRoot, MoveCountSumsTheMovesOfAllFits)
{
    const std::vector<CountCase> cases = {
        {"new path", [](qvToolPath&) {}, 0u},
        {"empty pass and slice", [](qvToolPath& p) { AddPass(p, {{}}); }, 0u},
        // The start move of the helix is not counted.
        {"helix of three moves",
         [](qvToolPath& p) {
             AddPass(p, {{Contour({Helix({60, 120})})}});
         },
         3u},
        {"all levels",
         [](qvToolPath& p)
         {
             // This pass gives 2 + 2 + 1 moves, as Helix({90}) holds the moves at 90 and 180
             // degrees. The second pass adds 0 + 3, which makes 8.
             AddPass(p, {{Contour({PolyLine(2), Helix({90})})}, {Link(4, {PolyLine(1)})}});
             AddPass(p, {{}, {Contour({PolyLine(0), PolyLine(3)})}});
         },
         8u},
    };
    for (const CountCase& c : cases)
    {
        // Names the row in a failure message, as all rows share the same assertion.
        SCOPED_TRACE(c.name);
        qvToolPath path(kMetric);
        c.build(path);
        EXPECT_EQ(c.count, path.GetMoveCount());
    }
}

// A null section inside a slice must raise the null access error; the count may not pass over it
// as if it were empty.
TEST(ToolPathRoot, AnEmptyLevelPointerIsRefused)
{
    qvToolPath path(kMetric);
    AddPass(path, {{cadcam::qvTPSectionPointer()}});
    ExpectNullAccess([&] { path.GetMoveCount(); });
}

// One row of the link type test. A null text marks the row that succeeds, where type is compared;
// in the others code and text describe the exception and type is not read.
struct LinkCase
{
    const char* name;
    std::function<cadcam::qvTPSectionPointer()> section;
    int32_t type;
    uint32_t code;
    const char* text;
};

TEST(ToolPathRoot, LinkTypeOfTheSectionThatHoldsTheMove)
{
    const std::vector<LinkCase> cases = {
        {"link", [] { return Link(7, {PolyLine(2)}); }, 7, 0u, nullptr},
        {"contour", [] { return Contour({PolyLine(2)}); }, 0, 2640u,
         "Passed move is not part of a link."},
        {"unknown kind", [] { return Section(new OtherSection(), {PolyLine(2)}); }, 0, 2639u,
         "Unknown toolpath section type."},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvToolPath path(kMetric);
        // The move asked for is the last one, behind a link of another type.
        AddPass(path, {{Link(3, {PolyLine(1)})}, {c.section()}});
        // Two steps from the start reach the third move. The first move lies in the link of type 3
        // and the next two in the section under test.
        qvToolPath::const_iterator last = path.Begin();
        ++last;
        ++last;
        ASSERT_EQ(3u, path.GetMoveCount());
        // The first move must still answer 3 whatever section follows, so the lookup has to depend
        // on the position of the iterator.
        EXPECT_EQ(3, path.GetLinkType(path.Begin()));
        if (c.text == nullptr)
            EXPECT_EQ(c.type, path.GetLinkType(last));
        else
            ExpectError<cadcam::qvcadcamException>([&] { path.GetLinkType(last); }, c.code, c.text);
    }
}

TEST(ToolPathRoot, MarkersBelongToTheMoveObject)
{
    qvToolPath path(kMetric);
    // Both moves have the same coordinates, so only their identity can tell them apart.
    path.PushBack(MakeMove(1.0));
    path.PushBack(MakeMove(1.0));
    const Move first = *path.Begin();
    qvToolPath::const_iterator second = path.Begin();
    ++second;
    EXPECT_FALSE(path.HasGenericMarkers(first));

    path.AddGenericMarker(path.Begin(), Marker(new qvMoveMarker(5)));
    path.AddGenericMarker(path.Begin(), Marker(new qvMoveMarker(6)));
    // An equal move elsewhere is another key; a second pointer to the same move is the same.
    EXPECT_FALSE(path.HasGenericMarkers(*second));
    EXPECT_FALSE(path.HasGenericMarkers(MakeMove(1.0)));
    const Move again = first;
    ASSERT_TRUE(path.HasGenericMarkers(again));
    std::vector<int32_t> numbers;
    for (const Marker& m : path.GetGenericMarkers(again))
        numbers.push_back(m->GetNumber());
    EXPECT_EQ((std::vector<int32_t>{5, 6}), numbers);
    // This counts marked moves, not markers: two markers on one move make a single entry.
    EXPECT_EQ(1u, path.GetMarkers().size());

    // An unmarked move causes an exception here, not an empty list, so ask HasGenericMarkers
    // first.
    ExpectError<misc::qvException>([&] { path.GetGenericMarkers(*second); }, 0,
                                   "No generic markers are found for the current position");
    ExpectNullAccess([&] { path.HasGenericMarkers(Move()); });
    ExpectNullAccess([&] { path.GetGenericMarkers(Move()); });
    // The end position has no move to serve as the key, so adding a marker there fails like a null
    // move.
    ExpectNullAccess([&] { path.AddGenericMarker(path.End(), Marker(new qvMoveMarker(1))); });
}

// One row of the scaling test. aux1 is the first auxiliary vector expected afterwards; it differs
// from the input only where contact is set.
struct ScaleCase
{
    const char* name;
    bool fiveAxis;
    bool contact;
    qvTPoint3d<double> aux1;
};

TEST(ToolPathRoot, ScalingMovesPositionsAndContactPointsOnly)
{
    const qvTPoint3d<double> aux(1.0, 2.0, 3.0);
    const std::vector<ScaleCase> cases = {
        {"three axes", false, false, aux},
        {"five axes without contact", true, false, aux},
        {"five axes with contact", true, true, qvTPoint3d<double>(25.4, 50.8, 76.2)},
    };
    for (const ScaleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Move move;
        // A plain pointer to the object that move holds, kept to reach the five-axis setters and
        // getters. It stays null for a three-axis row.
        cadcam::qv5axMove* five = nullptr;
        if (c.fiveAxis)
        {
            five = new cadcam::qv5axMove();
            move = Move(five);
            five->SetAuxVector1(aux);
            five->SetAuxVector2(qvTPoint3d<double>(0.0, 1.0, 0.0));
            five->SetAuxVectorsPresent(c.contact);
        }
        else
            move = Move(new cadcam::qv3axMove());
        move->SetPosition(qvTPoint3d<double>(1.0, -2.0, 0.5));
        move->SetOrientation(qvTPoint3d<double>(0.0, 0.6, 0.8));
        move->SetValue2(100.0);

        qvToolPath path(kInch);
        // The path works on this same move object, so the scaled values can be read back through
        // move and five.
        path.PushBack(move);
        // Going from inches to metric multiplies lengths by 25.4, so (1, -2, 0.5) becomes (25.4,
        // -50.8, 12.7).
        path.SetUnits(kMetric);
        EXPECT_NEAR(25.4, move->GetPosition().x, 1e-12);
        EXPECT_NEAR(-50.8, move->GetPosition().y, 1e-12);
        EXPECT_NEAR(12.7, move->GetPosition().z, 1e-12);
        // The direction is compared exactly, because it must not be scaled at all: (0, 0.6, 0.8)
        // has length 1 and has to keep it.
        EXPECT_EQ(0.6, move->GetOrientation().y);
        EXPECT_EQ(0.8, move->GetOrientation().z);
        EXPECT_EQ(100.0, move->GetValue2());
        if (five != nullptr)
        {
            EXPECT_NEAR(c.aux1.x, five->GetAuxVector1().x, 1e-12);
            EXPECT_NEAR(c.aux1.y, five->GetAuxVector1().y, 1e-12);
            EXPECT_NEAR(c.aux1.z, five->GetAuxVector1().z, 1e-12);
            // The second auxiliary vector stays as it was even when the first one is scaled.
            EXPECT_EQ(1.0, five->GetAuxVector2().y);
            EXPECT_EQ(c.contact, five->GetAuxVectorsPresent());
        }
    }
}

} // namespace test_toolpaths_root
