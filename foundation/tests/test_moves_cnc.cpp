/*
 * Checks the three CNC move classes: their defaults, copying, visitor dispatch, blending and
 * comparison. The plain move carries the common fields, and the five-axis one adds two auxiliary
 * vectors, an integer and a presence flag. Visitors recover the class of a move held through its
 * base, and the pair tests rely on that: a pair blends only moves of one class and returns a move
 * of that class. Tests reuse helpers that fill moves with non-default values and compare the
 * common fields, so a field lost on the way shows up as a difference.
 */
#include "foundation/tests/test_moves_helpers.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvMovePair.h"
#include "foundation/tools/qvMoveTypeVisitor.h"
#include "foundation/tools/qvMovesCompMethods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_moves_cnc
{

using cadcam::qv3axMove;
using cadcam::qv5axMove;
using cadcam::qvCNCMove;
using cadcam::qvTPoint3d;
using movestest::ExpectError;
using movestest::ExpectPlainError;
using movestest::ExpectPoint;

typedef qvTPoint3d<double> P3;

namespace
{

// A move with every common field away from its default.
void FillMove(qvCNCMove& move, double seed)
{
    // With seed 3 this gives Value1 3.5, position (3, 4, 5), Value2 30 and IntValue 43. The
    // orientation has length 2 on purpose: a copy that normalised it would no longer match.
    move.SetValue1(seed + 0.5);
    move.SetPosition(P3(seed, seed + 1.0, seed + 2.0));
    move.SetOrientation(P3(0.0, 0.0, 2.0));
    move.SetValue2(seed * 10.0);
    move.SetIntegerTag(7);
    move.SetFlag(true);
    move.SetIntValue(static_cast<int32_t>(seed) + 40);
}

// Reads through the base class, so the two moves may be of different classes. The five-axis extras
// are not covered; tests that care about them must check them separately.
void ExpectSameCommonFields(const qvCNCMove& actual, const qvCNCMove& expected)
{
    EXPECT_EQ(actual.GetValue1(), expected.GetValue1());
    ExpectPoint(actual.GetPosition(), expected.GetPosition());
    ExpectPoint(actual.GetOrientation(), expected.GetOrientation());
    EXPECT_EQ(actual.GetValue2(), expected.GetValue2());
    EXPECT_EQ(actual.GetIntegerTag(), expected.GetIntegerTag());
    EXPECT_EQ(actual.GetFlag(), expected.GetFlag());
    EXPECT_EQ(actual.GetIntValue(), expected.GetIntValue());
}

// Records which of its operations was called, in slot order 5ax, 3ax, plain.
class RecordingVisitor : public cadcam::qvCNCMoveVisitor
{
public:
    void Visit(qv5axMove&) override { m_calls += "5"; }
    void Visit(qv3axMove&) override { m_calls += "3"; }
    void Visit(qvCNCMove&) override { m_calls += "C"; }
    // Calls are appended, not assigned, so a move that visited twice would leave "55" and fail the
    // comparison. It also means that each check needs a fresh visitor.
    std::string m_calls;
};

// A move class that never calls its visitor: type visitors stay at 0.
class SilentMove : public qvCNCMove
{
public:
    // Both overloads are silenced, so it does not matter which one the blending code calls to find
    // the class.
    void AcceptVisitor(cadcam::qvCNCMoveVisitor&) override {}
    void AcceptVisitor(cadcam::qvCNCMoveVisitor*) override {}
};

// The returned pointer owns the move. Callers must pass a newly allocated object and not the
// address of a local, which is why the tests write new qvCNCMove(a) instead of &a.
misc::qvAutoPointer<qvCNCMove> Shared(qvCNCMove* move)
{
    return misc::qvAutoPointer<qvCNCMove>(move);
}

} // namespace

TEST(MovesDefaults, PlainAndThreeAxisMovesStartAtTheOriginPointingUp)
{
    const qvCNCMove plain;
    const qv3axMove three;
    // The casts give the list a single element type; from two different pointer types the loop
    // could not deduce one.
    for (const qvCNCMove* move :
         {static_cast<const qvCNCMove*>(&plain), static_cast<const qvCNCMove*>(&three)})
    {
        EXPECT_EQ(move->GetValue1(), 0.0);
        ExpectPoint(move->GetPosition(), P3(0, 0, 0));
        ExpectPoint(move->GetOrientation(), P3(0, 0, 1));
        EXPECT_EQ(move->GetValue2(), 0.0);
        EXPECT_EQ(move->GetIntegerTag(), 1);
        EXPECT_FALSE(move->GetFlag());
        EXPECT_EQ(move->GetIntValue(), 0);
    }
}

TEST(MovesDefaults, FiveAxisExtrasStartEmptyWithBothVectorsZero)
{
    const qv5axMove move;
    ExpectPoint(move.GetAuxVector1(), P3(0, 0, 0));
    ExpectPoint(move.GetAuxVector2(), P3(0, 0, 0));
    EXPECT_EQ(move.GetAuxInteger(), 0);
    EXPECT_FALSE(move.GetAuxVectorsPresent());
    EXPECT_EQ(move.GetIntegerTag(), 1);
}

TEST(MovesValues, OrientationIsStoredAsGivenWithoutNormalising)
{
    qvCNCMove move;
    move.SetOrientation(P3(0.0, 3.0, 4.0));
    ExpectPoint(move.GetOrientation(), P3(0.0, 3.0, 4.0));
    // A zero orientation is accepted here without complaint. It becomes an error only when a blend
    // has to normalise such a vector.
    move.SetOrientation(P3(0.0, 0.0, 0.0));
    ExpectPoint(move.GetOrientation(), P3(0.0, 0.0, 0.0));
}

TEST(MovesValues, ConstructorsAndAssignmentCopyAllFieldsWhateverTheSourceClass)
{
    qv5axMove fiveSource;
    FillMove(fiveSource, 3.0);
    fiveSource.SetAuxVector1(P3(1, 2, 3));
    fiveSource.SetAuxVector2(P3(4, 5, 6));
    fiveSource.SetAuxInteger(9);

    // A three-axis move built from a five-axis one takes the common part only. The next
    // construction goes the other way and has to be given the extras as arguments, since its
    // source has none.
    const qv3axMove fromFive(fiveSource);
    ExpectSameCommonFields(fromFive, fiveSource);

    const int extra = 11;
    const qv5axMove fromPlain(fromFive, P3(7, 8, 9), P3(0, 1, 0), extra, true);
    ExpectSameCommonFields(fromPlain, fiveSource);
    ExpectPoint(fromPlain.GetAuxVector1(), P3(7, 8, 9));
    ExpectPoint(fromPlain.GetAuxVector2(), P3(0, 1, 0));
    EXPECT_EQ(fromPlain.GetAuxInteger(), 11);
    EXPECT_TRUE(fromPlain.GetAuxVectorsPresent());

    qv5axMove assigned;
    assigned = fiveSource;
    ExpectSameCommonFields(assigned, fiveSource);
    ExpectPoint(assigned.GetAuxVector1(), P3(1, 2, 3));
    ExpectPoint(assigned.GetAuxVector2(), P3(4, 5, 6));
    EXPECT_EQ(assigned.GetAuxInteger(), 9);
    // The presence flag was never set directly on fiveSource; SetAuxVector1 raised it. This line
    // checks that assignment carries the flag along with the vectors.
    EXPECT_TRUE(assigned.GetAuxVectorsPresent());
}

TEST(MovesValues, OnlyTheFirstAuxVectorMarksTheExtrasPresent)
{
    qv5axMove move;
    move.SetAuxVector2(P3(0, 0, 1));
    EXPECT_FALSE(move.GetAuxVectorsPresent());
    move.SetAuxVector1(P3(1, 0, 0));
    EXPECT_TRUE(move.GetAuxVectorsPresent());
    // Clearing the flag by hand and then setting the second vector again shows that SetAuxVector2
    // leaves the flag alone even after the first vector has been given.
    move.SetAuxVectorsPresent(false);
    move.SetAuxVector2(P3(0, 1, 0));
    EXPECT_FALSE(move.GetAuxVectorsPresent());
}

TEST(MovesValues, PoseConstructorsSetEveryValueAndTagOne)
{
    // Every value away from its default.
    const qvCNCMove plain(P3(1, 2, 3), P3(0, 1, 0), 250.0, true, 5, 0.25);
    const qv3axMove three(P3(1, 2, 3), P3(0, 1, 0), 250.0, true, 5, 0.25);
    // The extras come between the orientation and the common values, and Value1 is the last
    // argument, although FillMove sets it first. No constructor here takes the integer tag, so it
    // stays at 1 for all three classes.
    const qv5axMove five(P3(1, 2, 3), P3(0, 1, 0), P3(4, 5, 6), P3(7, 8, 9), 12, true, 250.0, true,
                         5, 0.25);
    for (const qvCNCMove* move :
         {&plain, static_cast<const qvCNCMove*>(&three), static_cast<const qvCNCMove*>(&five)})
    {
        SCOPED_TRACE(typeid(*move).name());
        ExpectPoint(move->GetPosition(), P3(1, 2, 3));
        ExpectPoint(move->GetOrientation(), P3(0, 1, 0));
        EXPECT_EQ(move->GetValue2(), 250.0);
        EXPECT_TRUE(move->GetFlag());
        EXPECT_EQ(move->GetIntValue(), 5);
        EXPECT_EQ(move->GetValue1(), 0.25);
        EXPECT_EQ(move->GetIntegerTag(), 1);
    }
    ExpectPoint(five.GetAuxVector1(), P3(4, 5, 6));
    ExpectPoint(five.GetAuxVector2(), P3(7, 8, 9));
    EXPECT_EQ(five.GetAuxInteger(), 12);
    EXPECT_TRUE(five.GetAuxVectorsPresent());
    // Built without contact data, the extras are kept all the same.
    const qv5axMove bare(P3(1, 2, 3), P3(0, 1, 0), P3(4, 5, 6), P3(7, 8, 9), 12, false, 250.0, true,
                         5, 0.25);
    EXPECT_FALSE(bare.GetAuxVectorsPresent());
    ExpectPoint(bare.GetAuxVector1(), P3(4, 5, 6));
    EXPECT_EQ(bare.GetAuxInteger(), 12);
}

TEST(MovesVisitors, EachClassReachesItsOwnVisitThroughBothOverloadsAndTheBase)
{
    struct Case
    {
        // Held through the base class, so reaching the right visit depends on AcceptVisitor being
        // virtual and overridden in each derived class.
        std::shared_ptr<qvCNCMove> move;
        std::string expectedCall;
        int32_t expectedType;
    };
    const std::vector<Case> cases = {{std::make_shared<qvCNCMove>(), "C", 1},
                                     {std::make_shared<qv3axMove>(), "3", 2},
                                     {std::make_shared<qv5axMove>(), "5", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedCall);
        RecordingVisitor byReference;
        c.move->AcceptVisitor(byReference);
        EXPECT_EQ(byReference.m_calls, c.expectedCall);

        RecordingVisitor byPointer;
        c.move->AcceptVisitor(&byPointer);
        EXPECT_EQ(byPointer.m_calls, c.expectedCall);

        cadcam::qvMoveTypeVisitor type;
        // Type 0 means that nothing has been visited yet. A move that never calls its visitor
        // leaves it there, which the pair test further down expects to be reported as an undefined
        // type.
        EXPECT_EQ(type.GetMoveType(), 0);
        c.move->AcceptVisitor(type);
        EXPECT_EQ(type.GetMoveType(), c.expectedType);
    }
}

TEST(MovesVisitors, NullVisitorPointerIsRefused)
{
    qv3axMove move;
    // The typed null selects the pointer overload. The text is the same one that the pair test
    // expects for an empty shared pointer.
    ExpectPlainError([&] { move.AcceptVisitor(static_cast<cadcam::qvCNCMoveVisitor*>(nullptr)); },
                     "Accessing QV_NULL pointer");
}

TEST(MovesVisitors, TypeAndDataVisitorGivesOnlyTheRecordedClass)
{
    qvCNCMove plain;
    FillMove(plain, 1.0);
    qv3axMove three(plain);
    // Makes Value1 differ between the three moves: 1.5 for plain, 77 here and 2.5 for five. A
    // getter handing back another move's data would be noticed.
    three.SetValue1(77.0);
    qv5axMove five;
    FillMove(five, 2.0);
    five.SetAuxVector1(P3(1, 1, 1));

    struct Case
    {
        qvCNCMove* move;
        int32_t type;
    };
    const std::vector<Case> cases = {{&plain, 1}, {&three, 2}, {&five, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        cadcam::qvMoveTypeAndDataVisitor visitor;
        // Before any visit even the getter for the plain class must refuse, so a caller has to let
        // a move accept the visitor first.
        ExpectPlainError([&] { visitor.GetCNCMove(); }, "Invalid Move Type");
        c.move->AcceptVisitor(visitor);
        EXPECT_EQ(visitor.GetMoveType(), c.type);
        // The getter for type g sits at index g - 1. The return types are spelled out because a
        // lambda without one would return a copy, and the reference handed on by std::function
        // would then dangle.
        const std::vector<std::function<const qvCNCMove&()>> getters = {
            [&]() -> const qvCNCMove& { return visitor.GetCNCMove(); },
            [&]() -> const qvCNCMove& { return visitor.Get3axMove(); },
            [&]() -> const qvCNCMove& { return visitor.Get5axMove(); }};
        for (int32_t g = 1; g <= 3; ++g)
        {
            // One getter per move succeeds and the other two throw. A five-axis move is therefore
            // not offered as a plain one, although it derives from that class.
            if (g == c.type)
                ExpectSameCommonFields(getters[g - 1](), *c.move);
            else
                ExpectPlainError([&] { getters[g - 1](); }, "Invalid Move Type");
        }
    }
    // The loop compared common fields only, so the extras recorded for a five-axis move are
    // checked here.
    cadcam::qvMoveTypeAndDataVisitor visitor;
    five.AcceptVisitor(visitor);
    EXPECT_TRUE(visitor.Get5axMove().GetAuxVectorsPresent());
    ExpectPoint(visitor.Get5axMove().GetAuxVector1(), P3(1, 1, 1));
}

// ---------------------------------------------------------------- blending

TEST(MovesBlend, CommonPartIsBlendedNormalisedAndTakesTheSecondEnumeratedValue)
{
    qvCNCMove a;
    a.SetPosition(P3(0, 0, 0));
    a.SetOrientation(P3(0, 0, 2));
    a.SetValue1(10.0);
    a.SetValue2(100.0);
    a.SetIntValue(3);
    a.SetIntegerTag(5);
    qvCNCMove b;
    b.SetPosition(P3(4, 8, -2));
    b.SetOrientation(P3(0, 2, 0));
    b.SetValue1(20.0);
    b.SetValue2(300.0);
    b.SetIntValue(4);
    b.SetIntegerTag(6);

    // Every number is the weighted sum: X is 0.75 * 0 + 0.25 * 4 = 1, Value1 is 7.5 + 5 = 12.5 and
    // Value2 is 75 + 75 = 150. IntValue cannot be blended and comes from b, whatever its weight.
    // The tag is neither 5 nor 6 but the default 1.
    const qvCNCMove r = cadcam::InterpolateCNCMove(0.75, a, 0.25, b);
    ExpectPoint(r.GetPosition(), P3(1, 2, -0.5), 1e-15);
    // (0, 0.5, 1.5) normalised
    const double n = std::sqrt(0.25 + 2.25);
    ExpectPoint(r.GetOrientation(), P3(0, 0.5 / n, 1.5 / n), 1e-15);
    EXPECT_DOUBLE_EQ(r.GetValue1(), 12.5);
    EXPECT_DOUBLE_EQ(r.GetValue2(), 150.0);
    EXPECT_EQ(r.GetIntValue(), 4);
    EXPECT_EQ(r.GetIntegerTag(), 1);
    EXPECT_FALSE(r.GetFlag());
}

TEST(MovesBlend, WeightsAreNeitherCheckedNorNormalised)
{
    qvCNCMove a;
    a.SetPosition(P3(1, 1, 1));
    a.SetValue2(10.0);
    qvCNCMove b;
    b.SetPosition(P3(3, 3, 3));
    b.SetValue2(20.0);
    // The weights add up to 4 and are used as they are: the position is 2 * 1 + 2 * 3 = 8 and
    // Value2 is 20 + 40 = 60. Only the orientation hides this, as (0, 0, 4) is normalised back to
    // (0, 0, 1).
    const qvCNCMove r = cadcam::InterpolateCNCMove(2.0, a, 2.0, b);
    ExpectPoint(r.GetPosition(), P3(8, 8, 8));
    ExpectPoint(r.GetOrientation(), P3(0, 0, 1));
    EXPECT_EQ(r.GetValue2(), 60.0);
}

TEST(MovesBlend, RapidAndFeedMovesBlendTheFeedOnlyWhenTheFlagsAgree)
{
    struct Case
    {
        const char* name;
        bool rapidA;
        bool rapidB;
        double expectedFeed;
        bool expectedRapid;
    };
    // feeds 100 and 300, weights 0.25 and 0.75
    const std::vector<Case> cases = {
        {"both feed", false, false, 250.0, false},
        {"both rapid", true, true, 250.0, true},
        {"first rapid", true, false, 300.0, false},
        {"second rapid", false, true, 100.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvCNCMove a;
        a.SetValue2(100.0);
        a.SetFlag(c.rapidA);
        qvCNCMove b;
        b.SetValue2(300.0);
        b.SetFlag(c.rapidB);
        // With equal flags the feed is 0.25 * 100 + 0.75 * 300 = 250 and the flag is kept. With
        // different flags the result is a feed move that takes the feed of the non-rapid move
        // unweighted: 300 if a is rapid, 100 if b is.
        const qvCNCMove r = cadcam::InterpolateCNCMove(0.25, a, 0.75, b);
        EXPECT_DOUBLE_EQ(r.GetValue2(), c.expectedFeed);
        EXPECT_EQ(r.GetFlag(), c.expectedRapid);
    }
}

TEST(MovesBlend, OppositeOrientationsCannotBeBlendedForAnyClass)
{
    qvCNCMove up;
    qvCNCMove down;
    down.SetOrientation(P3(0, 0, -1));
    // The five-axis moves carry no extras, so in all three pairs the failure can only come from
    // blending the common part.
    const std::vector<cadcam::qvMovePair> pairs = {
        cadcam::qvMovePair(Shared(new qvCNCMove(up)), Shared(new qvCNCMove(down))),
        cadcam::qvMovePair(Shared(new qv3axMove(up)), Shared(new qv3axMove(down))),
        cadcam::qvMovePair(Shared(new qv5axMove(up, P3(), P3(), 0, false)),
                           Shared(new qv5axMove(down, P3(), P3(), 0, false)))};
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Equal weights cancel the directions: 0.5 * (0, 0, 1) + 0.5 * (0, 0, -1) is the zero
        // vector, which has no direction to normalise to. Callers that blend opposite orientations
        // must expect this error.
        ExpectError([&] { pairs[i].InterpolateMoves(0.5, 0.5); }, true, 2189,
                    "Can't normalize null vector.");
    }
    // Unequal weights give a direction again.
    const misc::qvAutoPointer<qvCNCMove> r = pairs[0].InterpolateMoves(0.75, 0.25);
    // The sum is (0, 0, 0.75 - 0.25) = (0, 0, 0.5), short but not zero, so it normalises to the
    // direction of the heavier move.
    ExpectPoint(r->GetOrientation(), P3(0, 0, 1));
}

TEST(MovesBlend, PairBuildsAMoveOfItsCommonClassAndLeavesItsMovesAlone)
{
    qvCNCMove a;
    FillMove(a, 1.0);
    qvCNCMove b;
    FillMove(b, 3.0);
    const std::vector<std::pair<cadcam::qvMovePair, int32_t>> cases = {
        {cadcam::qvMovePair(Shared(new qvCNCMove(a)), Shared(new qvCNCMove(b))), 1},
        {cadcam::qvMovePair(Shared(new qv3axMove(a)), Shared(new qv3axMove(b))), 2},
        {cadcam::qvMovePair(Shared(new qv5axMove(a, P3(), P3(), 0, false)),
                            Shared(new qv5axMove(b, P3(), P3(), 0, false))),
         3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        // The positions (1, 2, 3) and (3, 4, 5) meet at (2, 3, 4). Both sources have tag 7, yet
        // the result is expected to have tag 1, so the tag is not inherited even when both moves
        // agree on it.
        const misc::qvAutoPointer<qvCNCMove> r = c.first.InterpolateMoves(0.5, 0.5);
        cadcam::qvMoveTypeVisitor type;
        r->AcceptVisitor(type);
        EXPECT_EQ(type.GetMoveType(), c.second);
        ExpectPoint(r->GetPosition(), P3(2, 3, 4));
        EXPECT_EQ(r->GetIntegerTag(), 1);
        // The pair holds copies of a and b, which makes the locals an independent record of the
        // values before the blend.
        ExpectSameCommonFields(*c.first.first, a);
        ExpectSameCommonFields(*c.first.second, b);
    }
}

TEST(MovesBlend, PairFailuresAreReportedWithTheirTexts)
{
    const misc::qvAutoPointer<qvCNCMove> empty;
    const misc::qvAutoPointer<qvCNCMove> plain = Shared(new qvCNCMove);
    const misc::qvAutoPointer<qvCNCMove> three = Shared(new qv3axMove);
    const misc::qvAutoPointer<qvCNCMove> five = Shared(new qv5axMove);
    const misc::qvAutoPointer<qvCNCMove> silent = Shared(new SilentMove);
    struct Case
    {
        const char* name;
        cadcam::qvMovePair pair;
        std::string text;
    };
    // An empty pointer on either side is refused before any class is compared. The last case holds
    // one silent object twice: both halves have the same unknown type, and that must be reported
    // as undefined rather than mixed.
    const std::vector<Case> cases = {
        {"empty first", cadcam::qvMovePair(empty, three), "Accessing QV_NULL pointer"},
        {"empty second", cadcam::qvMovePair(three, empty), "Accessing QV_NULL pointer"},
        {"plain and 3ax", cadcam::qvMovePair(plain, three), "Mixed move type defined"},
        {"3ax and 5ax", cadcam::qvMovePair(three, five), "Mixed move type defined"},
        {"5ax and plain", cadcam::qvMovePair(five, plain), "Mixed move type defined"},
        {"never visits", cadcam::qvMovePair(silent, silent), "Undefined move type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectPlainError([&] { c.pair.InterpolateMoves(0.5, 0.5); }, c.text);
    }
}

TEST(MovesBlend, PairCopiesShareTheirMoves)
{
    const cadcam::qvMovePair pair(Shared(new qv3axMove), Shared(new qv3axMove));
    const cadcam::qvMovePair copy(pair);
    EXPECT_EQ(copy.first.GetPointer(), pair.first.GetPointer());
    EXPECT_EQ(copy.second.GetPointer(), pair.second.GetPointer());
    // The temporaries made by Shared are gone by now, so the count of 2 is one reference from pair
    // and one from copy. Changing a move through one pair would thus be visible through the other.
    EXPECT_EQ(pair.first.GetCount(), 2);
    EXPECT_EQ(pair.second.GetCount(), 2);
}

TEST(MovesBlend, RatioZeroGivesTheFirstPoseButTheSecondEnumeratedValue)
{
    struct Case
    {
        const char* name;
        bool rapidA;
        bool rapidB;
        double expectedFeed;
        bool expectedRapid;
    };
    const std::vector<Case> cases = {
        {"same flags", false, false, 100.0, false},
        {"both rapid", true, true, 100.0, true},
        {"only first rapid", true, false, 300.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv3axMove a;
        a.SetPosition(P3(1, 2, 3));
        a.SetOrientation(P3(0, 3, 4));
        a.SetValue1(5.0);
        a.SetValue2(100.0);
        a.SetFlag(c.rapidA);
        a.SetIntValue(1);
        a.SetIntegerTag(9);
        qv3axMove b;
        b.SetPosition(P3(10, 20, 30));
        b.SetOrientation(P3(1, 0, 0));
        b.SetValue1(50.0);
        b.SetValue2(300.0);
        b.SetFlag(c.rapidB);
        b.SetIntValue(2);
        const cadcam::qvMovePair pair(Shared(new qv3axMove(a)), Shared(new qv3axMove(b)));
        // The first argument is the part and the second the whole: 0 of 4 gives weights 1 and 0.
        // The blend still runs in full, so the orientation (0, 3, 4) comes back normalised as (0,
        // 0.6, 0.8) and not as stored.
        const misc::qvAutoPointer<qvCNCMove> r = cadcam::InterpolateMovesByRatio(0.0, 4.0, pair);
        ExpectPoint(r->GetPosition(), P3(1, 2, 3));
        ExpectPoint(r->GetOrientation(), P3(0, 0.6, 0.8), 1e-15);
        EXPECT_EQ(r->GetValue1(), 5.0);
        // The flag rule overrides the weights: if only the first move is rapid, the feed is the
        // second move's 300 even though that move weighs nothing. A caller cannot take ratio 0 as
        // an exact copy of the first move.
        EXPECT_EQ(r->GetValue2(), c.expectedFeed);
        EXPECT_EQ(r->GetFlag(), c.expectedRapid);
        EXPECT_EQ(r->GetIntValue(), 2);
        EXPECT_EQ(r->GetIntegerTag(), 1);
    }
}

TEST(MovesBlend, RatioWeightsTheSecondMoveByTheRatio)
{
    qvCNCMove a;
    qvCNCMove b;
    b.SetPosition(P3(8, 0, 0));
    const cadcam::qvMovePair pair(Shared(new qvCNCMove(a)), Shared(new qvCNCMove(b)));
    // 1 of 4 gives the second move weight 0.25 and the first 0.75, so X is 0.25 * 8 = 2. Swapped
    // weights would give 6.
    const misc::qvAutoPointer<qvCNCMove> r = cadcam::InterpolateMovesByRatio(1.0, 4.0, pair);
    ExpectPoint(r->GetPosition(), P3(2, 0, 0));
}

TEST(MovesBlend, FiveAxisExtrasBlendOnlyWhenBothMovesCarryThem)
{
    struct Case
    {
        const char* name;
        bool presentA;
        bool presentB;
        int extraA;
        int extraB;
        P3 vector1;
        P3 vector2;
        int32_t extra;
        bool present;
    };
    // A: v1 (2, 0, 0), v2 (0, 2, 0); B: v1 (0, 4, 0), v2 (0, 0, 4); weights 0.5, 0.25
    const std::vector<Case> cases = {
        {"both, equal integers", true, true, 6, 6, P3(1, 1, 0), P3(0, 1, 1), 6, true},
        {"both, different integers", true, true, 6, 7, P3(1, 1, 0), P3(0, 1, 1), 0, true},
        {"only first", true, false, 6, 6, P3(0, 0, 0), P3(0, 0, 1), 0, false},
        {"only second", false, true, 6, 6, P3(0, 0, 0), P3(0, 0, 1), 0, false},
        {"neither", false, false, 6, 6, P3(0, 0, 0), P3(0, 0, 1), 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv5axMove a(qvCNCMove(), P3(2, 0, 0), P3(0, 2, 0), c.extraA, c.presentA);
        const qv5axMove b(qvCNCMove(), P3(0, 4, 0), P3(0, 0, 4), c.extraB, c.presentB);
        // With both present, the first vector is 0.5 * (2, 0, 0) + 0.25 * (0, 4, 0) = (1, 1, 0),
        // left unnormalised. The integer survives only if both moves agree on it, else it is 0. If
        // either move lacks the extras, the result has none, and its second vector is (0, 0, 1),
        // unlike the zero vector of a default qv5axMove.
        const qv5axMove r = cadcam::InterpolateMoves5ax(0.5, a, 0.25, b);
        ExpectPoint(r.GetAuxVector1(), c.vector1);
        ExpectPoint(r.GetAuxVector2(), c.vector2);
        EXPECT_EQ(r.GetAuxInteger(), c.extra);
        EXPECT_EQ(r.GetAuxVectorsPresent(), c.present);
    }
}

// --------------------------------------------------------------- comparing

TEST(MovesCompare, MatchesStrictlyWithinPositionToleranceAndAngleThreshold)
{
    struct Case
    {
        const char* name;
        P3 offset;
        P3 orientationA;
        P3 orientationB;
        // The distance must be strictly less than this. The offset (0, 3, 4) has length 5 and
        // fails against 5, and with tolerance 0 not even identical moves match.
        double tolerance;
        // The cosine of the angle between the orientations must be strictly greater than this, so
        // -1 accepts everything except exactly opposite directions. The lengths have to be divided
        // out: for (0, 0, 2) and (0, 3, 3) the bare dot product is 6, which would pass the 0.75
        // that the true cosine 0.7071 fails.
        double cosine;
        bool expected;
    };
    const P3 up(0, 0, 1);
    const std::vector<Case> cases = {
        {"identical, tolerance 0", P3(0, 0, 0), up, up, 0.0, -1.0, false},
        {"identical, tolerance 1e-9", P3(0, 0, 0), up, up, 1e-9, -1.0, true},
        {"on the tolerance sphere", P3(0, 3, 4), up, up, 5.0, -1.0, false},
        {"inside the tolerance sphere", P3(0, 3, 4), up, up, 5.0 + 1e-9, -1.0, true},
        {"right angle, threshold 0", P3(), P3(1, 0, 0), P3(0, 1, 0), 1.0, 0.0, false},
        {"below right angle, threshold 0", P3(), P3(1, 0, 0), P3(1e-3, 1, 0), 1.0, 0.0, true},
        {"right angle, negative threshold", P3(), P3(1, 0, 0), P3(0, 1, 0), 1.0, -0.1, true},
        {"opposite, threshold -1", P3(), up, P3(0, 0, -1), 1.0, -1.0, false},
        {"nearly opposite, threshold -1", P3(), up, P3(1e-3, 0, -1), 1.0, -1.0, true},
        // cos = 1/sqrt(2) ~ 0.7071 for orientations of lengths 2 and 3 sqrt(2)
        {"45 degrees against 0.7", P3(), P3(0, 0, 2), P3(0, 3, 3), 1.0, 0.7, true},
        {"45 degrees against 0.75", P3(), P3(0, 0, 2), P3(0, 3, 3), 1.0, 0.75, false},
        // cos = -1/sqrt(5) ~ -0.447
        {"obtuse against -0.5", P3(), P3(1, 0, 0), P3(-1, 2, 0), 1.0, -0.5, true},
        {"obtuse against -0.4", P3(), P3(1, 0, 0), P3(-1, 2, 0), 1.0, -0.4, false},
        {"obtuse against positive", P3(), P3(1, 0, 0), P3(-1, 2, 0), 1.0, 0.1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv3axMove a;
        a.SetPosition(P3(1, 1, 1));
        a.SetOrientation(c.orientationA);
        qv3axMove b;
        b.SetPosition(P3(1, 1, 1) + c.offset);
        b.SetOrientation(c.orientationB);
        // Signs matter as well as sizes. In the last case the cosine is about -0.447 against 0.1;
        // comparing squares alone, 0.2 against 0.01, would report a match.
        EXPECT_EQ(cadcam::qvMovesCompMethods::CompareMovesExactly(a, b, c.tolerance, c.cosine),
                  c.expected);
        // Swapping the moves must not change the answer.
        EXPECT_EQ(cadcam::qvMovesCompMethods::CompareMovesExactly(b, a, c.tolerance, c.cosine),
                  c.expected);
    }
}

TEST(MovesCompare, OnlyMovesOfTheSameClassMatch)
{
    // All three moves are built from one base, so position and orientation agree exactly and only
    // the class can tell them apart. The double loop tries each pairing in both orders.
    qvCNCMove base;
    FillMove(base, 2.0);
    const qvCNCMove plain(base);
    const qv3axMove three(base);
    const qv5axMove five(base, P3(), P3(), 0, false);
    const std::vector<const qvCNCMove*> moves = {&plain, &three, &five};
    for (size_t i = 0; i < moves.size(); ++i)
        for (size_t j = 0; j < moves.size(); ++j)
        {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_EQ(
                cadcam::qvMovesCompMethods::CompareMovesExactly(*moves[i], *moves[j], 1e-6, 0.99),
                i == j);
        }
}

TEST(MovesCompare, FeedFlagsValuesAndExtrasAreNotCompared)
{
    // Everything but position and orientation differs: both auxiliary vectors, their integer and
    // flag, the feed, the rapid flag, IntValue, Value1 and, below, the tag. The moves still match,
    // so code that needs any of these to agree has to compare them itself.
    qv5axMove a(P3(1, 2, 3), P3(0, 0, 1), P3(1, 1, 1), P3(0, 1, 0), 3, true, 100.0, false, 1, 0.5);
    qv5axMove b(P3(1, 2, 3), P3(0, 0, 1), P3(9, 9, 9), P3(1, 0, 0), 4, false, 900.0, true, 2, 7.5);
    b.SetIntegerTag(3);
    EXPECT_TRUE(cadcam::qvMovesCompMethods::CompareMovesExactly(a, b, 1e-6, 0.99));
}

} // namespace test_moves_cnc
