/*
 * Feeds small tool outlines, given as (x, y) lists, to the four part validators and to the profile
 * walker, and pins down which outlines pass, which error refuses the others and which pieces a
 * walk reports. Here x is the distance from the tool axis and y the height along it. MakeProfile
 * builds the polyline, and ExpectOutcome compares one Validate call with an expected code and
 * message. The table test sends one profile through the four validators, so each row shows where
 * their rules agree or differ. The walker test compares recorded callbacks with a path worked out
 * by hand.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvProfileToShapeIf.h"
#include "foundation/tools/qvProfileValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_validation
{

using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;

namespace
{

struct XY
{
    double x, y;
};
typedef std::vector<XY> Points;

// AppendPoint keeps exact duplicates, which the crossing check must skip.
qv2dPolyLine<double> MakeProfile(const Points& points)
{
    qv2dPolyLine<double> profile;
    // Each point is allocated on its own and handed over in a qvAutoPointer, so nothing here
    // deletes it. An empty list gives a profile without points, which the "empty" row relies on.
    for (const auto& p : points)
        profile.AppendPoint(
            misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p.x, p.y)));
    return profile;
}

// ExpectOutcome compares these texts in full, so their wording, odd grammar included, is part of
// what is tested.
const char* const kHolderNegativeX = "Holder profile must have only positive X values";
const char* const kArborNegativeX = "Arbor profile must have only positive X values";
const char* const kCuttingNegativeX = "Cutting part profile must have only positive X values";
// The compiler joins adjacent literals with nothing between them, so the space at the end of each
// piece must stay.
const char* const kCrossing =
    "If the contour is not closed, and if first Y value it is not equal to 0 and the last Y value "
    "it is not equal to 0, than the contour should not intersect itself.";
const char* const kCuttingCrossing =
    "If the contour (the cutting part definition) is not closed, and if first Y value it is not "
    "equal to 0 and the last Y value it is not equal to 0, than the contour should not intersect "
    "itself.";
const char* const kNonCuttingCrossing =
    "If the contour (the non-cutting part definition) is not closed, and if first Y value it is "
    "not equal to 0 and the last Y value it is not equal to 0, than the contour should not "
    "intersect itself.";

// 0 means accepted.
struct Expected
{
    int code;
    const char* text;
};

// Rows fill this struct by position. The four outcomes share one type, so swapping two of them in
// a row still compiles and merely tests the wrong validator.
struct ValidationCase
{
    const char* name;
    Points profile;
    Expected holder, arbor, nonCutting, cutting;
};

// The text is not compared, because ExpectOutcome returns early on code 0.
const Expected kOk{0, ""};

// Code 0 demands that Validate throws nothing. With another code, returning normally is a failure,
// and the caught exception must match in both number and text. An exception that is not a
// qvcadcamException escapes to GoogleTest, which fails the test.
void ExpectOutcome(cadcam::qvProfileValidation& validation, const qv2dPolyLine<double>& profile,
                   const Expected& expected, const std::string& label)
{
    SCOPED_TRACE(label);
    if (expected.code == 0)
    {
        EXPECT_NO_THROW(validation.Validate(profile));
        return;
    }
    try
    {
        validation.Validate(profile);
        ADD_FAILURE() << "accepted, expected " << expected.code;
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(static_cast<int>(e.GetErrorCode()), expected.code);
        EXPECT_EQ(e.GetErrorMessage(), expected.text);
    }
}

// An open profile is thought of as joined to the axis by a horizontal closing line from each end.
// In (4,5), (4,10), (1,10), (1,0) the line from the start to (0,5) meets the last segment at
// (1,5), so each validator refuses it with its own crossing code. Negative x is refused by three
// of them, while the non-cutting part accepts it.
TEST(ToolPartProfileValidation, EachPartKindAcceptsOrRefusesWithItsOwnError)
{
    const Expected holderX{2209, kHolderNegativeX};
    const Expected arborX{2208, kArborNegativeX};
    const Expected cuttingX{2206, kCuttingNegativeX};
    const Expected cross{2243, kCrossing};
    const Expected cuttingCross{2244, kCuttingCrossing};
    const Expected nonCuttingCross{2245, kNonCuttingCrossing};
    // The x check has a tolerance: -1e-7 passes and -0.5 does not. A segment lying on its closing
    // line counts as a crossing, as (5,0) to (2,0) does on the line from (5,0) to (0,0). The same
    // two points alone pass, since the crossing check needs a longer profile.
    const std::vector<ValidationCase> cases = {
        {"empty", {}, kOk, kOk, kOk, kOk},
        {"closed to the axis at both ends",
         {{0, 0}, {10, 0}, {10, 50}, {0, 50}},
         kOk,
         kOk,
         kOk,
         kOk},
        {"dips left of the axis", {{0, 0}, {-0.5, 5}, {0, 10}}, holderX, arborX, kOk, cuttingX},
        {"left of the axis within tolerance", {{0, 0}, {-1e-7, 5}, {0, 10}}, kOk, kOk, kOk, kOk},
        {"open step outward", {{5, 0}, {5, 20}, {2, 20}}, kOk, kOk, kOk, kOk},
        {"closing line crosses a later segment",
         {{4, 5}, {4, 10}, {1, 10}, {1, 0}},
         cross,
         cross,
         nonCuttingCross,
         cuttingCross},
        {"first segment runs along its closing line",
         {{5, 0}, {2, 0}, {2, 10}, {6, 20}},
         cross,
         cross,
         nonCuttingCross,
         cuttingCross},
        {"last segment runs along its closing line",
         {{6, 0}, {2, 10}, {2, 20}, {5, 20}},
         cross,
         cross,
         nonCuttingCross,
         cuttingCross},
        {"last closing line crosses an earlier segment",
         {{1, 0}, {1, 10}, {4, 10}, {4, 5}},
         cross,
         cross,
         nonCuttingCross,
         cuttingCross},
        {"open and closed on itself", {{5, 0}, {5, 20}, {2, 20}, {5, 0}}, kOk, kOk, kOk, kOk},
        {"exact duplicates are skipped",
         {{5, 0}, {5, 0}, {5, 20}, {5, 20}, {2, 20}},
         kOk,
         kOk,
         kOk,
         kOk},
        {"cutting profile from the axis", {{0, 0}, {5, 0}, {5, 20}, {2, 20}}, kOk, kOk, kOk, kOk},
        {"two points are only checked for negative x",
         {{5, 0}, {-1, 10}},
         holderX,
         arborX,
         kOk,
         cuttingX},
        {"two points running toward the axis", {{5, 0}, {2, 0}}, kOk, kOk, kOk, kOk},
        {"not starting at height zero", {{5, 3}, {5, 20}, {2, 20}}, kOk, kOk, kOk, kOk},
        {"falling height", {{5, 0}, {5, 20}, {3, 10}}, kOk, kOk, kOk, kOk},
    };
    for (const auto& c : cases)
    {
        const qv2dPolyLine<double> profile = MakeProfile(c.profile);
        // Fresh validators for each row keep a refused profile from influencing the next one.
        cadcam::qvHolderValidation holder;
        cadcam::qvArborValidation arbor;
        cadcam::qvNonCuttingPartValidation nonCutting;
        cadcam::qvCuttingPartValidation cutting;
        ExpectOutcome(holder, profile, c.holder, std::string(c.name) + " / holder");
        ExpectOutcome(arbor, profile, c.arbor, std::string(c.name) + " / arbor");
        ExpectOutcome(nonCutting, profile, c.nonCutting, std::string(c.name) + " / non-cutting");
        ExpectOutcome(cutting, profile, c.cutting, std::string(c.name) + " / cutting");
    }
}

// A cutting profile starting on the axis is also checked with its start moved
// out to the second point's radius, where a closing line can cross the profile.
TEST(ToolPartProfileValidation, CuttingPartChecksTheStartMovedOffTheAxis)
{
    // In the first profile the start moves from (0,0) to (3,0). Its closing line stays at height
    // 0, below the other points at 10 and 20. In the second the moved start lands exactly on the
    // next point, (5,0), and that duplicate must not be taken for a crossing.
    const std::vector<Points> accepted = {
        {{0, 0}, {3, 10}, {5, 10}, {1, 20}},
        {{0, 0}, {5, 0}, {5, 20}, {2, 20}},
    };
    for (const auto& points : accepted)
    {
        cadcam::qvCuttingPartValidation cutting;
        EXPECT_NO_THROW(cutting.Validate(MakeProfile(points)));
    }

    // Moved to (4, 5), the start's closing line crosses (1, 12)-(1, 2); from
    // the axis it is a single point and crosses nothing.
    const qv2dPolyLine<double> dipping = MakeProfile({{0, 5}, {4, 10}, {4, 12}, {1, 12}, {1, 2}});
    cadcam::qvCuttingPartValidation cutting;
    ExpectOutcome(cutting, dipping, {2244, kCuttingCrossing}, "cutting");
    // The other part kinds take the start where it is, on the axis, so the profile refused above
    // passes here.
    cadcam::qvNonCuttingPartValidation nonCutting;
    ExpectOutcome(nonCutting, dipping, kOk, "non-cutting");
    cadcam::qvHolderValidation holder;
    ExpectOutcome(holder, dipping, kOk, "holder");
}

// WalkProfile in the base class calls these two overrides piece by piece, and m_pieces keeps the
// calls in the order they came.
class RecordingWalker : public cadcam::qvProfileToShapeIf<double>
{
public:
    void OnCylinder(double radius, double heightChange, double baseHeight) override
    {
        // The radius is stored twice so that cylinders and cones fit the same record.
        m_pieces.push_back({0, radius, radius, heightChange, baseHeight});
    }
    void OnCone(double radius1, double radius2, double heightChange, double baseHeight) override
    {
        m_pieces.push_back({1, radius1, radius2, heightChange, baseHeight});
    }
    struct Piece
    {
        // 0 for a cylinder, 1 for a cone.
        int kind;
        // Start radius, end radius, signed height change and the height where the piece starts.
        // The change is negative when the profile runs downward.
        double r1, r2, dh, base;
    };
    std::vector<Piece> m_pieces;
};

TEST(ProfileWalker, ReportsCylindersAndConesAndSkipsFlatPieces)
{
    // (0,0)->(5,0) flat, ->(5,10) cylinder, ->(5+5e-7,20) cylinder within
    // tolerance, ->(2,20) flat, ->(1,25) cone, ->(1,25+5e-7) skipped,
    // ->(3,15) falling cone, measured from the skipped point.
    const qv2dPolyLine<double> profile = MakeProfile(
        {{0, 0}, {5, 0}, {5, 10}, {5 + 5e-7, 20}, {2, 20}, {1, 25}, {1, 25 + 5e-7}, {3, 15}});
    RecordingWalker walker;
    walker.WalkProfile(profile);
    // This must stop the test on a wrong count, because the loop below indexes m_pieces by the
    // expected size.
    ASSERT_EQ(walker.m_pieces.size(), 4u);
    // The second cylinder reports its start radius 5, not 5 + 5e-7. The last cone falls from 25 +
    // 5e-7 to 15, which gives -10 - 5e-7.
    const std::vector<RecordingWalker::Piece> expected = {
        {0, 5, 5, 10, 0}, {0, 5, 5, 10, 10}, {1, 2, 1, 5, 20}, {1, 1, 3, -10 - 5e-7, 25 + 5e-7}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(walker.m_pieces[i].kind, expected[i].kind);
        EXPECT_DOUBLE_EQ(walker.m_pieces[i].r1, expected[i].r1);
        EXPECT_DOUBLE_EQ(walker.m_pieces[i].r2, expected[i].r2);
        // The tolerance is far below 5e-7, so a cone measured from height 25 instead of the
        // skipped point would fail here.
        EXPECT_NEAR(walker.m_pieces[i].dh, expected[i].dh, 1e-12);
        EXPECT_NEAR(walker.m_pieces[i].base, expected[i].base, 1e-12);
    }
}

} // namespace

} // namespace test_tools_validation
