#include "foundation/tools/qvGenericRevolvedApproximation.h"

#include "test_approximation_helpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace test_approximation_generic
{

using namespace cadcam;
using namespace approximation_test;

namespace
{

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
typedef misc::qvAutoPointer<qvToolPartDefinition<double>> PartPointer;
typedef std::vector<qvTPoint2d<double>> Points;

template <class Part> PartPointer MakePart(const Points& points)
{
    return PartPointer(new Part(
        CreateProfileSolid<double>(points.data(), static_cast<int>(points.size()), kMetric)));
}

// A cutting part of radius 5 and height 20 under a non-cutting part of
// radius 4 and height 15; both profiles are open (they end off the axis).
qvGenericRevolvedTool TwoPartTool()
{
    qvToolShaft::PartList parts;
    parts.push_back(MakePart<qvCuttingPartDefinition<double>>({{0, 0}, {5, 0}, {5, 20}}));
    parts.push_back(MakePart<qvNonCuttingPartDefinition<double>>({{0, 0}, {4, 0}, {4, 15}}));
    return qvGenericRevolvedTool(TestHolder(), TestArbor(), parts, kMetric);
}

struct GenericCase
{
    const char* name;
    double tolerance;
    qvProfilePartFlags parts;
    std::vector<Element> expected;
};

TEST(GenericRevolvedApproximation, PartsAreOffsetPlacedAndJoinedAlongTheAxis)
{
    const std::vector<GenericCase> cases = {
        {"cutting exact",
         0.0,
         qvProfilePartFlags(true, false, false, false),
         {L(0, 0, 5, 0), L(5, 0, 5, 20)}},
        // The non-cutting part stands at its own start height.
        {"non-cutting exact",
         0.0,
         qvProfilePartFlags(false, true, false, false),
         {L(0, 20, 4, 20), L(4, 20, 4, 35)}},
        // Open pieces: the first returns to the axis before the second leaves it.
        {"stacked exact",
         0.0,
         qvProfilePartFlags(true, true, false, false),
         {L(0, 0, 5, 0), L(5, 0, 5, 20), L(5, 20, 0, 20), L(0, 20, 4, 20), L(4, 20, 4, 35)}},
        // Offset pieces are regions bounded by the axis.
        {"stacked offset",
         0.5,
         qvProfilePartFlags(true, true, false, false),
         {L(0, 0.5, 4.5, 0.5), L(4.5, 0.5, 4.5, 19.5), L(4.5, 19.5, 0, 19.5), L(0, 20.5, 3.5, 20.5),
          L(3.5, 20.5, 3.5, 34.5), L(3.5, 34.5, 0, 34.5)}},
        // The arbor (3,0)-(4,10) stands on the shoulder length, 35.
        {"cutting and arbor",
         0.0,
         qvProfilePartFlags(true, false, true, false),
         {L(0, 0, 5, 0), L(5, 0, 5, 20), L(5, 20, 0, 20), L(0, 35, 3, 35), L(3, 35, 4, 45)}},
        {"nothing", 0.5, qvProfilePartFlags(false, false, false, false), {}},
    };
    const qvGenericRevolvedTool tool = TwoPartTool();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvGenericRevolvedApproximation<double> approximation(tool, 0.1, c.tolerance);
        ExpectElements(c.expected, approximation.GetProfileContour(c.parts));
    }
}

qv2dContour<double> Piece(const Points& points)
{
    qv2dContour<double> piece;
    for (size_t i = 1; i < points.size(); ++i)
        piece.PushBack(misc::qvAutoPointer<qv2dGeometry<double>>(
            new qv2dLine<double>(qv2dPoint<double>(points[i - 1].x, points[i - 1].y),
                                 qv2dPoint<double>(points[i].x, points[i].y))));
    return piece;
}

struct JoinCase
{
    const char* name;
    double tolerance;
    Points dest;
    Points piece;
    std::vector<Element> expected;
};

TEST(GenericRevolvedApproximation, AppendProfilePieceJoinsOnlyWhereNeeded)
{
    const std::vector<JoinCase> cases = {
        // Both ends on the axis: nothing to add.
        {"open piece on the axis",
         0.0,
         {},
         {{0, 0}, {3, 5}, {0, 10}},
         {L(0, 0, 3, 5), L(3, 5, 0, 10)}},
        // A closed piece is appended as it is.
        {"closed piece",
         0.0,
         {{0, 0}, {4, 10}},
         {{1, 10}, {2, 12}, {1, 10}},
         {L(0, 0, 4, 10), L(1, 10, 2, 12), L(2, 12, 1, 10)}},
        // With a tolerance every piece is closed against the axis.
        {"offset piece",
         0.5,
         {{0, 0}, {4, 10}},
         {{2, 10}, {2, 14}},
         {L(0, 0, 4, 10), L(4, 10, 0, 10), L(0, 10, 2, 10), L(2, 10, 2, 14)}},
        {"empty piece", 0.5, {{0, 0}, {4, 10}}, {}, {L(0, 0, 4, 10)}},
    };
    const qvGenericRevolvedTool tool = TwoPartTool();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvGenericRevolvedApproximation<double> approximation(tool, 0.1, c.tolerance);
        qv2dContour<double> dest = Piece(c.dest);
        approximation.AppendProfilePiece(dest, Piece(c.piece));
        ExpectElements(c.expected, dest);
    }
}

TEST(GenericRevolvedApproximation, APartThatFallsApartIsNamedByItsPosition)
{
    // The second cutting part has a neck of radius 0.3, which an inset of
    // 0.5 cuts through.
    qvToolShaft::PartList parts;
    parts.push_back(MakePart<qvCuttingPartDefinition<double>>({{0, 0}, {5, 0}, {5, 10}}));
    parts.push_back(MakePart<qvCuttingPartDefinition<double>>(
        {{0, 0}, {5, 0}, {5, 5}, {0.3, 5}, {0.3, 10}, {5, 10}, {5, 15}}));
    const qvGenericRevolvedTool tool(TestHolder(), TestArbor(), parts, kMetric);
    EXPECT_NO_THROW(qvGenericRevolvedApproximation<double>(tool, 0.1, 0.0));
    const misc::qvException error =
        CatchFrom([&]() { qvGenericRevolvedApproximation<double>(tool, 0.1, 0.5); });
    EXPECT_EQ(0u, error.GetErrorCode());
    EXPECT_EQ("Could not connect passed contours ( CUTTINGPART: 2 ) ", error.GetErrorMessage());
}

} // namespace

} // namespace test_approximation_generic
