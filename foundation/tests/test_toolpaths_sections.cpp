/*
 * Checks how moves are added to passes, slices and sections, and how visitors tell the kinds of
 * section and fit apart. An insertion at a high level goes down through slice and section to a
 * fit, and the tests look at which levels are created on the way and which are reused. Moves are
 * compared by address, so a copied or swapped move is noticed even if its coordinates match. Other
 * tests cover the refusal of null and unknown fits and the data held by links and contours.
 */
#include "test_toolpaths_helpers.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSection.h"
#include "foundation/tools/qvTPSlice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_toolpaths_sections
{

using cadcam::qvTPAttributes;
using cadcam::qvTPContour;
using cadcam::qvTPHelixFit;
using cadcam::qvTPLink;
using cadcam::qvTPPass;
using cadcam::qvTPPolyLineFit;
using cadcam::qvTPSection;
using cadcam::qvTPSectionFit;
using cadcam::qvTPSectionFitPointer;
using cadcam::qvTPSlice;
using toolpaths_test::ExpectError;
using toolpaths_test::ExpectNullAccess;
using toolpaths_test::MakeMove;
using toolpaths_test::Move;
using toolpaths_test::Walk;

namespace
{

typedef std::vector<const cadcam::qvCNCMove*> Visits;

// The fit reports its kind to the visitor, which then answers the question; no cast of the fit is
// needed.
bool IsPolyLine(const qvTPSectionFitPointer& fit)
{
    qvTPSection::qvSectionFitInfoGetter kind;
    fit->AcceptVisitor(kind);
    return kind.IsPolyLine();
}

// A helix fit of two moves on the unit circle about z (a half turn).
qvTPSectionFitPointer MakeHelixFit()
{
    // These moves lie at 90 and 180 degrees. The start move at (1, 0, 0) goes to the constructor
    // separately and is not counted, so size() is 2.
    cadcam::qvMoveList moves;
    moves.push_back(MakeMove(0.0, 1.0, 0.0));
    moves.push_back(MakeMove(-1.0, 0.0, 0.0));
    return qvTPSectionFitPointer(new qvTPHelixFit(MakeMove(1.0),
                                                  cadcam::qvTPoint3d<double>(0, 0, 1), 1.0, 0.1,
                                                  1.0, moves.begin(), moves.end()));
}

// One call on an empty pass must create a slice, a contour without attributes and a polyline fit,
// and place the move in that fit.
TEST(ToolpathPassAccessor, PushBackOnAnEmptyPassBuildsTheWholeChain)
{
    qvTPPass pass;
    const Move move = MakeMove(1);
    pass.PushBack(move);
    // The sizes are asserted before front() is called, because front() on an empty container is
    // undefined.
    ASSERT_EQ(1u, pass.GetContainers().size());
    const qvTPSlice& slice = *pass.GetContainers().front();
    ASSERT_EQ(1u, slice.GetContainers().size());
    const qvTPSection& section = *slice.GetContainers().front();
    EXPECT_NE(nullptr, dynamic_cast<const qvTPContour*>(&section));
    EXPECT_TRUE(section.GetAttributes().empty());
    ASSERT_EQ(1u, section.GetContainers().size());
    const qvTPSectionFitPointer& fit = section.GetContainers().front();
    EXPECT_TRUE(IsPolyLine(fit));
    ASSERT_EQ(1u, fit->size());
    // Equal addresses show that the pass keeps the given move itself and not a copy.
    EXPECT_EQ(move.GetPointer(), fit->front().GetPointer());
}

TEST(ToolpathPassAccessor, PushFrontAndInsertAlsoBuildTheChainAndKeepTheOrder)
{
    qvTPPass pass;
    const Move second = MakeMove(2);
    const Move first = MakeMove(1);
    const Move last = MakeMove(3);
    // The moves arrive as 2, 1, 3: the first call builds the chain, the second puts 1 before 2,
    // and the insertion at the end adds 3, so the walk gives 1, 2, 3.
    pass.PushFront(second);
    pass.PushFront(first);
    pass.Insert(pass.End(), last);
    EXPECT_EQ(Visits({first.GetPointer(), second.GetPointer(), last.GetPointer()}), Walk(pass));
    // Later insertions must reuse the slice and section made by the first one, so both counts stay
    // at 1.
    EXPECT_EQ(1u, pass.GetContainers().size());
    EXPECT_EQ(1u, pass.GetContainers().front()->GetContainers().size());
}

// A single move cannot simply join a helix, so the section opens a polyline fit behind it and
// leaves the two helix moves alone.
TEST(ToolpathSectionAccessor, PushBackAfterAHelixFitStartsAPolyLineFit)
{
    qvTPContour contour{qvTPAttributes()};
    contour.GetContainers().push_back(MakeHelixFit());
    const Move move = MakeMove(5);
    contour.PushBack(move);
    ASSERT_EQ(2u, contour.GetContainers().size());
    EXPECT_FALSE(IsPolyLine(contour.GetContainers().front()));
    EXPECT_EQ(2u, contour.GetContainers().front()->size());
    const qvTPSectionFitPointer& added = contour.GetContainers().back();
    EXPECT_TRUE(IsPolyLine(added));
    ASSERT_EQ(1u, added->size());
    EXPECT_EQ(move.GetPointer(), added->front().GetPointer());
}

// A polyline fit at the end can take more moves, so both moves land in it and the number of fits
// stays at 1.
TEST(ToolpathSectionAccessor, PushBackTwiceOnAPolyLineFitAddsNoFit)
{
    qvTPContour contour{qvTPAttributes()};
    contour.GetContainers().push_back(qvTPSectionFitPointer(new qvTPPolyLineFit()));
    contour.PushBack(MakeMove(1));
    contour.PushBack(MakeMove(2));
    ASSERT_EQ(1u, contour.GetContainers().size());
    EXPECT_EQ(2u, contour.GetContainers().front()->size());
}

// The check on the last fit runs wherever the insertion takes place. Here the move goes to the
// very front, yet the helix at the end still gets a polyline fit behind it, which stays empty.
TEST(ToolpathSectionAccessor, AnyInsertionFirstClosesAHelixFitWithAnEmptyPolyLineFit)
{
    qvTPContour contour{qvTPAttributes()};
    qvTPSectionFitPointer leading(new qvTPPolyLineFit());
    const Move existing = MakeMove(1);
    leading->PushBack(existing);
    contour.GetContainers().push_back(leading);
    contour.GetContainers().push_back(MakeHelixFit());

    const Move added = MakeMove(0);
    contour.Insert(contour.Begin(), added);
    ASSERT_EQ(3u, contour.GetContainers().size());
    // The leading fit grows from one move to two, with the new move first, because the insertion
    // position lay at its start.
    EXPECT_EQ(2u, leading->size());
    EXPECT_EQ(added.GetPointer(), leading->front().GetPointer());
    EXPECT_TRUE(IsPolyLine(contour.GetContainers().back()));
    EXPECT_TRUE(contour.GetContainers().back()->empty());
}

// The kind of the last fit decides whether a new fit is needed, so a null pointer there must fail
// before the section changes.
TEST(ToolpathSectionAccessor, ANullLastFitIsReportedAndNothingIsAppended)
{
    qvTPContour contour{qvTPAttributes()};
    contour.GetContainers().push_back(qvTPSectionFitPointer());
    ExpectNullAccess([&] { contour.PushBack(MakeMove(1)); });
    EXPECT_EQ(1u, contour.GetContainers().size());
}

// A fit of a kind the section does not know.
class OtherFit : public qvTPSectionFit
{
public:
    void AcceptVisitor(cadcam::qvTPSFitVisitor& visitor) const override
    {
        // The cast picks the overload for the base fit type, so the visitor sees neither a helix
        // nor a polyline.
        visitor.Visit(static_cast<const qvTPSectionFit&>(*this));
    }
};

TEST(ToolpathSectionAccessor, AFitOfAnUnknownKindIsRefusedWith2639)
{
    qvTPContour contour{qvTPAttributes()};
    contour.GetContainers().push_back(qvTPSectionFitPointer(new OtherFit()));
    ExpectError<qvcadcamException>([&] { contour.PushBack(MakeMove(1)); }, 2639,
                                   "Unknown toolpath section type.");
    // The section must be unchanged after the refusal: no second fit was added and the unknown one
    // received no move.
    EXPECT_EQ(1u, contour.GetContainers().size());
    EXPECT_TRUE(contour.GetContainers().front()->empty());
}

TEST(ToolpathSliceAccessor, PushBackAppendsToAnExistingLink)
{
    qvTPSlice slice;
    // The slice takes over the link, so this plain pointer may be used only while the slice still
    // holds it.
    qvTPLink* link = new qvTPLink(7);
    slice.GetContainers().push_back(cadcam::qvTPSectionPointer(link));
    const Move move = MakeMove(1);
    slice.PushBack(move);
    // The last section is reused although it is a link, so no contour is created for the new move.
    ASSERT_EQ(1u, slice.GetContainers().size());
    EXPECT_EQ(Visits({move.GetPointer()}), Walk(*link));
}

TEST(ToolpathSections, ANewLinkHasItsTypeNoAttributesAndNoMoves)
{
    qvTPLink link(2);
    EXPECT_EQ(2, link.GetLinkType());
    link.SetLinkType(5);
    EXPECT_EQ(5, link.GetLinkType());
    EXPECT_TRUE(link.GetAttributes().empty());
    EXPECT_TRUE(link.Begin() == link.End());
}

TEST(ToolpathSections, AContourCopiesTheGivenAttributes)
{
    qvTPAttributes attributes;
    attributes.SetAttribute3(true);
    qvTPContour contour(attributes);
    // Set after the contour was built, this attribute must not appear in it, which shows that the
    // contour does not share the caller's object.
    attributes.SetAttribute4(true);
    // Starts as false, so the true checked below can only come from the call.
    bool value = false;
    EXPECT_TRUE(contour.GetBoolAttribute(3, value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(contour.HasAttribute(4));
}

// Records which visit a section reaches.
class KindRecorder : public cadcam::qvTPSVisitor
{
public:
    void Visit(const qvTPLink&) override { kind = "link"; }
    void Visit(const qvTPContour&) override { kind = "contour"; }
    void Visit(const qvTPSection&) override { kind = "other"; }
    std::string kind;
};

// Does the same for fits. Each visit overwrites kind, so it names the latest one.
class FitKindRecorder : public cadcam::qvTPSFitVisitor
{
public:
    void Visit(const qvTPHelixFit&) override { kind = "helix"; }
    void Visit(const qvTPPolyLineFit&) override { kind = "polyline"; }
    void Visit(const qvTPSectionFit&) override { kind = "other"; }
    std::string kind;
};

TEST(ToolpathVisitors, EachKindReachesItsOwnVisit)
{
    // One recorder serves several objects. As each expected name differs from the one before, a
    // visit that never happens leaves the old name and fails the test.
    KindRecorder sections;
    qvTPLink(1).AcceptVisitor(sections);
    EXPECT_EQ("link", sections.kind);
    qvTPContour(qvTPAttributes()).AcceptVisitor(sections);
    EXPECT_EQ("contour", sections.kind);

    FitKindRecorder fits;
    MakeHelixFit()->AcceptVisitor(fits);
    EXPECT_EQ("helix", fits.kind);
    qvTPPolyLineFit().AcceptVisitor(fits);
    EXPECT_EQ("polyline", fits.kind);
    OtherFit().AcceptVisitor(fits);
    EXPECT_EQ("other", fits.kind);
}

} // namespace

} // namespace test_toolpaths_sections
