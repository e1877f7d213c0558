/*
 * Checks the machine definitions of three to six axes, the helpers that cast them and the builder
 * that keeps one. The Make functions fix the limits, units and angle ranges and leave the
 * directions and the validate flag to each test, so a case shows just what it varies. Most tests
 * walk a table of cases under SCOPED_TRACE, and expected errors go through two helpers that fail
 * when nothing is thrown or when the code or text differs. Definitions are reached both as objects
 * and through reference-counted pointers, so several tests compare addresses and counts besides
 * values.
 */
#include "foundation/misc/qvcadcamException.h"
#include "post/library/qvMachDefBuilder.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_machine_definitions
{

namespace
{

using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using DefPointer = misc::qvAutoPointer<post::qvMachDef>;

const P kSpindle(0.0, 0.0, 1.0);
// The three limits differ in size, so a scaled or stored limit that lands in the wrong coordinate
// shows up in ExpectPoint.
const P kMin(-500.0, -400.0, -300.0);
const P kMax(500.0, 400.0, 300.0);
const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);

// Passes only if the action throws a qvPostException with this code. A normal return is recorded
// as a failure inside the try block, and an exception of an unrelated type is not caught here, so
// it leaves the helper and fails the test.
void ExpectPostError(const std::function<void()>& action, uint32_t code)
{
    try
    {
        action();
        ADD_FAILURE() << "no post error " << code;
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
    }
}

// Catches the general foundation exception, so the message text, not the type, tells a null access
// from another error.
void ExpectNullAccess(const std::function<void()>& action)
{
    try
    {
        action();
        ADD_FAILURE() << "no null-pointer error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

// Each call allocates a new matrix. Two calls with the same numbers therefore give equal values at
// different addresses, which the equality test relies on.
MatrixPointer Translation(double x, double y, double z)
{
    // The identity has to be set before the offsets, as it writes the whole matrix; the offsets
    // then go into the last column, rows 0 to 2.
    MatrixPointer m(new Matrix);
    m->SetIdentity();
    (*m)(0, 3) = x;
    (*m)(1, 3) = y;
    (*m)(2, 3) = z;
    return m;
}

// With validate false, a definition with a zero spindle can be built and checked later by
// Validate. Dependent translation axes are refused by the constructor either way.
post::qv3axMachDef Make3ax(const P& spindle, const P& x, const P& y, const P& z, bool validate,
                           const MatrixPointer& workpiece = MatrixPointer(),
                           const MatrixPointer& holder = MatrixPointer())
{
    return post::qv3axMachDef(qvUnitsFactory::METRIC, spindle, kMin, kMax, x, y, z, workpiece,
                              holder, validate);
}

// Fixes the rotary table and the range of -120 to 120 degrees; a test that needs the other
// configuration or another angle calls the constructor itself.
post::qv4axMachDef Make4ax(const P& rotary, const P& point, bool validate)
{
    return post::qv4axMachDef(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, kSpindle,
                              rotary, point, -120.0, 120.0, kMin, kMax, kX, kY, kZ, MatrixPointer(),
                              MatrixPointer(), validate);
}

// The second rotary point is off the origin, so that scaling has something to change. Both lower
// angles come before both upper ones: the second axis runs from -180 to 180.
post::qv5axMachDef Make5ax(const P& spindle, const P& first, const P& second, int32_t configuration,
                           bool validate)
{
    return post::qv5axMachDef(configuration, qvUnitsFactory::METRIC, spindle, first, second, P(),
                              P(10.0, 0.0, 0.0), -90.0, -180.0, 90.0, 180.0, kMin, kMax, kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), validate);
}

// The first two sides stay 0 and 1, so a side error in a case can come only from thirdSide.
post::qv6axMachDef Make6ax(const P& first, const P& second, const P& third, int32_t thirdSide,
                           bool validate)
{
    return post::qv6axMachDef(0, 1, thirdSide, qvUnitsFactory::METRIC, kSpindle, first, second,
                              third, P(), P(), P(), -90.0, -180.0, 90.0, 180.0, 0.0, kMin, kMax, kX,
                              kY, kZ, MatrixPointer(), MatrixPointer(), validate);
}

// Compares without a tolerance, so the expected numbers must be exactly what the arithmetic gives,
// as 10 * 25.4 gives 254.
void ExpectPoint(const P& actual, const P& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Turns the result of a cast back into a base reference, so that both operands of == have the base
// type whatever kind was cast.
const post::qvMachDef& Base(const post::qvMachDef& d)
{
    return d;
}

// A definition of no kind: it keeps the base Accept.
class PlainMachDef : public post::qvMachDef
{
public:
    void Scale(qvUnitsFactory::Units, const double&) override {}
    // Copies through the class's own type, so the clone is again a PlainMachDef and not a slice of
    // it.
    void Clone(DefPointer& target) const override { target = DefPointer(new PlainMachDef(*this)); }
};

TEST(MachDef, DefaultsOfEveryKindValidate)
{
    post::qv3axMachDef d3;
    post::qv4axMachDef d4;
    post::qv5axMachDef d5;
    post::qv6axMachDef d6;
    // The position in this array doubles as the axis kind: index 0 is the three-axis definition
    // and index 3 the six-axis one.
    const post::qvMachDef* all[] = {&d3, &d4, &d5, &d6};
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        const post::qvMachDef& d = *all[kind];
        // GetNumberOfAxes gives an enumeration value counted from 0, while GetMachAxisCount gives
        // the real number: for kind 3 they are 3 and 6.
        EXPECT_EQ(d.GetNumberOfAxes(), kind);
        EXPECT_EQ(post::qvMachDefUtils::GetMachAxisCount(d), kind + 3);
        EXPECT_EQ(d.GetUnits(), qvUnitsFactory::METRIC);
        ExpectPoint(d.GetSpindleDirection(), kSpindle);
        ExpectPoint(d.GetMinimum(), P(-100000.0, -100000.0, -100000.0));
        ExpectPoint(d.GetMaximum(), P(100000.0, 100000.0, 100000.0));
        EXPECT_TRUE(d.AreAxesIdentity());
        EXPECT_TRUE(d.GetWorkpieceTransform().IsNull());
        EXPECT_TRUE(d.GetHolderTransform().IsNull());
        EXPECT_TRUE(d.GetInverseHolderTransform().IsNull());
        EXPECT_TRUE(d.IsValidated());
    }
    // Validate is called here through non-const pointers, which the array above does not hold. The
    // casts give the braced list one common element type, without which the loop would not
    // compile.
    for (post::qvMachDef* d :
         {static_cast<post::qvMachDef*>(&d3), static_cast<post::qvMachDef*>(&d4),
          static_cast<post::qvMachDef*>(&d5), static_cast<post::qvMachDef*>(&d6)})
        EXPECT_NO_THROW(d->Validate());

    EXPECT_EQ(d4.GetConfiguration(), post::qv4axMachDef::ROTARY_HEAD);
    ExpectPoint(d4.GetRotaryAxisDirection(), P(0.0, 0.0, -1.0));
    EXPECT_EQ(d4.GetMinAngle(), -100000.0);
    EXPECT_EQ(d4.GetMaxAngle(), 100000.0);

    // The default directions pass the checks: the two rotary axes are perpendicular and the second
    // is not along the spindle. The first one is, which is allowed.
    EXPECT_EQ(d5.GetConfiguration(), 2);
    ExpectPoint(d5.GetFirstRotaryDirection(), P(0.0, 0.0, -1.0));
    ExpectPoint(d5.GetSecondRotaryDirection(), P(0.0, -1.0, 0.0));
    EXPECT_EQ(d5.GetFirstMinAngle(), -100000.0);
    EXPECT_EQ(d5.GetSecondMinAngle(), -100000.0);
    EXPECT_EQ(d5.GetFirstMaxAngle(), 100000.0);
    EXPECT_EQ(d5.GetSecondMaxAngle(), 100000.0);

    ExpectPoint(d6.GetFirstRotaryDirection(), P(0.0, 0.0, -1.0));
    ExpectPoint(d6.GetSecondRotaryDirection(), P(0.0, -1.0, 0.0));
    ExpectPoint(d6.GetThirdRotaryDirection(), P(-1.0, 0.0, 0.0));
    EXPECT_EQ(d6.GetFirstSide(), 0);
    EXPECT_EQ(d6.GetSecondSide(), 1);
    EXPECT_EQ(d6.GetThirdSide(), 1);
    EXPECT_EQ(d6.GetThirdAngle(), 0.0);
}

// One set of translation axes with its expected outcome. The identity flag is not read for a
// singular set, since the loop moves on after the error.
struct AxesCase
{
    const char* name;
    P x;
    P y;
    P z;
    bool singular;
    bool identity;
};

TEST(MachDef, TranslationAxesGiveTheirInverseOrFailWhenSingular)
{
    // The two z cases enclose the identity tolerance: a deviation of 1e-6 still counts as identity
    // and one of 1e-4 does not. Swapped axes are invertible without being the identity.
    const AxesCase cases[] = {
        {"y equal to x", kX, kX, kZ, true, false},
        {"z scaled x", kX, kY, P(3.0, 0.0, 0.0), true, false},
        {"zero z", kX, kY, P(), true, false},
        {"unit axes", kX, kY, kZ, false, true},
        {"z within the identity tolerance", kX, kY, P(0.0, 0.0, 1.000001), false, true},
        {"z beyond it", kX, kY, P(0.0, 0.0, 1.0001), false, false},
        {"swapped x and y", kY, kX, kZ, false, false},
    };
    for (const AxesCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Validation is off here, so the error must come from the constructor's work on the axes
        // and not from Validate.
        if (c.singular)
        {
            ExpectPostError([&] { Make3ax(kSpindle, c.x, c.y, c.z, false); }, 5080);
            continue;
        }
        const post::qv3axMachDef d = Make3ax(kSpindle, c.x, c.y, c.z, true);
        EXPECT_EQ(d.AreAxesIdentity(), c.identity);
        // The inverse turns each axis direction back into its unit vector.
        const Matrix& inverse = *d.GetInverseAxesMatrix();
        // The axes are the columns of the matrix that was inverted. For swapped x and y, column 0
        // is (0, 1, 0), so the product gives 1 in row 0 only if inverse(0, 1) is 1.
        const P* axes[3] = {&c.x, &c.y, &c.z};
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
            {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k)
                    sum += inverse(row, k) * (*axes[column])[k];
                // A small tolerance is needed because an axis such as 1.0001 has an inverse that
                // is rounded.
                EXPECT_NEAR(sum, row == column ? 1.0 : 0.0, 1e-12);
            }
    }
}

TEST(MachDef, CopiesShareTransformsAndGetTheirOwnAxesInverse)
{
    const post::qv3axMachDef source =
        Make3ax(kSpindle, kX, kY, kZ, true, Translation(1.0, 2.0, 3.0), Translation(4.0, 5.0, 6.0));
    // The holder is moved by (4, 5, 6), so its inverse must move by (-4, -5, -6).
    const Matrix& holderInverse = *source.GetInverseHolderTransform();
    EXPECT_EQ(holderInverse(0, 3), -4.0);
    EXPECT_EQ(holderInverse(1, 3), -5.0);
    EXPECT_EQ(holderInverse(2, 3), -6.0);

    // Built with defaults first, so that the assignment has to replace the state of an existing
    // object, unlike the copy constructor below.
    post::qv3axMachDef assigned;
    assigned = source;
    const post::qv3axMachDef copied(source);
    const post::qv3axMachDef* copies[] = {&assigned, &copied};
    for (const post::qv3axMachDef* d : copies)
    {
        EXPECT_EQ(d->GetWorkpieceTransform().GetPointer(),
                  source.GetWorkpieceTransform().GetPointer());
        EXPECT_EQ(d->GetHolderTransform().GetPointer(), source.GetHolderTransform().GetPointer());
        EXPECT_EQ(d->GetInverseHolderTransform().GetPointer(),
                  source.GetInverseHolderTransform().GetPointer());
        // The axes inverse must be a separate matrix in each copy. The definitions still compare
        // equal, so equality does not depend on its address.
        EXPECT_NE(d->GetInverseAxesMatrix().GetPointer(),
                  source.GetInverseAxesMatrix().GetPointer());
        EXPECT_TRUE(*d == source);
    }
    // The three owners are the source and its two copies. The temporary pointer passed to Make3ax
    // is gone by now, so any other count means a copied matrix or a reference left over.
    EXPECT_EQ(source.GetWorkpieceTransform().GetCount(), 3);
}

TEST(MachDef, EqualityComparesTransformsElementByElement)
{
    const MatrixPointer none;
    const MatrixPointer a = Translation(1.0, 2.0, 3.0);
    const MatrixPointer sameValues = Translation(1.0, 2.0, 3.0);
    // An offset of 1e-7 must already make the transforms unequal, far less than the identity
    // tolerance of the axes forgives.
    const MatrixPointer oneElementOff = Translation(1.0, 2.0, 3.0000001);
    struct Case
    {
        const char* name;
        MatrixPointer left;
        MatrixPointer right;
        bool equal;
    };
    const Case cases[] = {
        {"both without", none, none, true},
        {"equal values in separate matrices", a, sameValues, true},
        {"one element differs", a, oneElementOff, false},
        {"only one side has one", a, none, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pair is used first as workpiece transforms and then, with no workpiece transform on
        // either side, as holder transforms, so each is shown to count by itself.
        EXPECT_EQ(Make3ax(kSpindle, kX, kY, kZ, true, c.left) ==
                      Make3ax(kSpindle, kX, kY, kZ, true, c.right),
                  c.equal);
        EXPECT_EQ(Make3ax(kSpindle, kX, kY, kZ, true, none, c.left) ==
                      Make3ax(kSpindle, kX, kY, kZ, true, none, c.right),
                  c.equal);
    }
    // The validated flag counts, the units too.
    EXPECT_FALSE(Make3ax(kSpindle, kX, kY, kZ, true) == Make3ax(kSpindle, kX, kY, kZ, false));
    // Same values as the definition it is compared with until SetUnits changes the units, so the
    // units must cause the inequality.
    post::qv3axMachDef inch = Make3ax(kSpindle, kX, kY, kZ, true);
    inch.SetUnits(qvUnitsFactory::INCH, true);
    EXPECT_FALSE(inch == Make3ax(kSpindle, kX, kY, kZ, true));
}

TEST(MachDef, RotaryVectorsCompareWithinTheirToleranceAnglesExactly)
{
    // The base for the comparisons below. A deviation of 5e-13 in a direction or point is accepted
    // and one of 2e-12 is not, so the tolerance lies between the two.
    const post::qv4axMachDef base = Make4ax(P(0.0, 0.0, -1.0), P(10.0, 0.0, 0.0), true);
    EXPECT_TRUE(Make4ax(P(0.0, 0.0, -1.0 + 5e-13), P(10.0, 5e-13, 0.0), true) == base);
    EXPECT_FALSE(Make4ax(P(0.0, 0.0, -1.0 + 2e-12), P(10.0, 0.0, 0.0), true) == base);
    EXPECT_FALSE(Make4ax(P(0.0, 0.0, -1.0), P(10.0, 2e-12, 0.0), true) == base);
    // Make4ax always builds a table with fixed angles, so this definition and the next one are
    // spelled out in full, each differing from the base in one argument.
    const post::qv4axMachDef head(post::qv4axMachDef::ROTARY_HEAD, qvUnitsFactory::METRIC, kSpindle,
                                  P(0.0, 0.0, -1.0), P(10.0, 0.0, 0.0), -120.0, 120.0, kMin, kMax,
                                  kX, kY, kZ, MatrixPointer(), MatrixPointer(), true);
    EXPECT_FALSE(head == base);
    const post::qv4axMachDef widerAngle(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC,
                                        kSpindle, P(0.0, 0.0, -1.0), P(10.0, 0.0, 0.0), -120.0,
                                        120.0000001, kMin, kMax, kX, kY, kZ, MatrixPointer(),
                                        MatrixPointer(), true);
    // The upper angle is off by only 1e-7 and must still make the definitions unequal, as angles
    // have no tolerance.
    EXPECT_FALSE(widerAngle == base);

    const post::qv5axMachDef five =
        Make5ax(kSpindle, P(0.0, 0.0, -1.0), P(0.0, -1.0, 0.0), 2, true);
    EXPECT_TRUE(Make5ax(kSpindle, P(0.0, 0.0, -1.0), P(5e-13, -1.0, 0.0), 2, true) == five);
    EXPECT_FALSE(Make5ax(kSpindle, P(0.0, 0.0, -1.0), P(2e-12, -1.0, 0.0), 2, true) == five);
    // Only the configuration differs, 3 against 2, with directions that are exactly equal.
    EXPECT_FALSE(Make5ax(kSpindle, P(0.0, 0.0, -1.0), P(0.0, -1.0, 0.0), 3, true) == five);
}

TEST(MachDef, ScaleChangesLengthsOnly)
{
    // The rotary direction has length 2 on purpose: it would show if Scale multiplied directions
    // or made them unit vectors.
    post::qv4axMachDef d = Make4ax(P(0.0, 0.0, -2.0), P(10.0, -20.0, 30.0), true);
    d.Scale(qvUnitsFactory::METRIC, 25.4);
    // Points and limits are multiplied coordinate by coordinate: -20 * 25.4 = -508, and the
    // minimum x becomes -500 * 25.4 = -12700.
    ExpectPoint(d.GetRotaryAxisPoint(), P(254.0, -508.0, 762.0));
    ExpectPoint(d.GetMinimum(), P(-12700.0, -10160.0, -7620.0));
    ExpectPoint(d.GetMaximum(), P(12700.0, 10160.0, 7620.0));
    ExpectPoint(d.GetRotaryAxisDirection(), P(0.0, 0.0, -2.0));
    ExpectPoint(d.GetSpindleDirection(), kSpindle);
    EXPECT_EQ(d.GetMinAngle(), -120.0);
    EXPECT_EQ(d.GetMaxAngle(), 120.0);

    post::qv5axMachDef five = Make5ax(kSpindle, P(0.0, 0.0, -1.0), P(0.0, -1.0, 0.0), 2, true);
    five.Scale(qvUnitsFactory::METRIC, 2.0);
    // The second point starts at x = 10 and doubles to 20, while its upper angle keeps 180.
    ExpectPoint(five.GetSecondRotaryPoint(), P(20.0, 0.0, 0.0));
    EXPECT_EQ(five.GetSecondMaxAngle(), 180.0);
}

TEST(MachDef, NormalizeMakesUnitDirectionsAndRefusesZeroOnes)
{
    // Built with validation on, so directions of length 4, 2 and 3 are valid; Normalize divides
    // them by their lengths and keeps their signs.
    post::qv5axMachDef d = Make5ax(P(0.0, 0.0, 4.0), P(0.0, 0.0, -2.0), P(0.0, -3.0, 0.0), 2, true);
    d.Normalize();
    ExpectPoint(d.GetSpindleDirection(), kSpindle);
    ExpectPoint(d.GetFirstRotaryDirection(), P(0.0, 0.0, -1.0));
    ExpectPoint(d.GetSecondRotaryDirection(), P(0.0, -1.0, 0.0));

    // A zero first axis stops before the second is touched.
    post::qv5axMachDef zeroFirst = Make5ax(kSpindle, P(), P(0.0, -3.0, 0.0), 2, false);
    // The definition was built without validation, since the constructor would otherwise refuse
    // the zero axis with 5026 before Normalize could be tried.
    try
    {
        zeroFirst.Normalize();
        ADD_FAILURE() << "no error for a zero direction";
    }
    catch (const qvcadcamException& e)
    {
        // The error of the vector arithmetic comes through with its own code and is not turned
        // into a post error.
        EXPECT_EQ(e.GetErrorCode(), 2189u);
    }
    // Still of length 3: the first axis is handled before the second, and the error leaves the
    // definition as it was from there on.
    ExpectPoint(zeroFirst.GetSecondRotaryDirection(), P(0.0, -3.0, 0.0));
}

// The function both builds a definition and calls Validate on it. The flag decides which of the
// two steps raises the expected code.
struct ValidateCase
{
    const char* name;
    std::function<void(bool validate)> build;
    uint32_t code;
};

// Each case fails in the constructor when it validates, and builds when it
// does not; Validate then gives the same code.
TEST(MachDef, ValidationGivesTheFirstFaultOfEachKind)
{
    // Three mutually perpendicular axes, with the first along the spindle. The lambdas below hold
    // them by reference, so they must live as long as the table.
    const P a(0.0, 0.0, -1.0);
    const P b(0.0, -1.0, 0.0);
    const P c(-1.0, 0.0, 0.0);
    // Many cases carry a second, later fault to pin the order of the checks. With five axes it is
    // spindle, first axis, second axis, parallel axes, second axis along the spindle,
    // configuration. So a zero spindle with a zero first axis and configuration 9 gives 5024, not
    // 5026 or 5031.
    const ValidateCase cases[] = {
        {"zero spindle", [](bool v) { Make3ax(P(), kX, kY, kZ, v).Validate(); }, 5024},
        {"zero rotary axis", [](bool v) { Make4ax(P(), P(), v).Validate(); }, 5025},
        {"5 axes: zero spindle first", [&](bool v) { Make5ax(P(), P(), b, 9, v).Validate(); },
         5024},
        {"5 axes: zero first", [&](bool v) { Make5ax(kSpindle, P(), P(), 9, v).Validate(); }, 5026},
        {"5 axes: zero second", [&](bool v) { Make5ax(kSpindle, a, P(), 9, v).Validate(); }, 5027},
        {"5 axes: equal", [&](bool v) { Make5ax(kSpindle, a, a, 9, v).Validate(); }, 5002},
        {"5 axes: opposite",
         [&](bool v) { Make5ax(kSpindle, a, P(0.0, 0.0, 1.0), 2, v).Validate(); }, 5002},
        {"5 axes: scaled",
         [&](bool v) { Make5ax(kSpindle, P(1.0, 1.0, 0.0), P(3.0, 3.0, 0.0), 2, v).Validate(); },
         5002},
        {"5 axes: second along the spindle",
         [&](bool v) { Make5ax(P(0.0, 0.0, 2.0), c, P(0.0, 0.0, -3.0), 9, v).Validate(); }, 5045},
        {"5 axes: unknown configuration", [&](bool v) { Make5ax(kSpindle, a, b, 4, v).Validate(); },
         5031},
        {"6 axes: zero first", [&](bool v) { Make6ax(P(), P(), P(), 5, v).Validate(); }, 5026},
        {"6 axes: zero second", [&](bool v) { Make6ax(a, P(), P(), 5, v).Validate(); }, 5027},
        {"6 axes: zero third", [&](bool v) { Make6ax(a, b, P(), 5, v).Validate(); }, 5028},
        {"6 axes: first and second", [&](bool v) { Make6ax(a, a, c, 5, v).Validate(); }, 5002},
        {"6 axes: first and third opposite",
         [&](bool v) { Make6ax(a, b, P(0.0, 0.0, 2.0), 5, v).Validate(); }, 5002},
        {"6 axes: second and third scaled",
         [&](bool v) { Make6ax(a, b, P(0.0, -0.5, 0.0), 5, v).Validate(); }, 5002},
        {"6 axes: side flag", [&](bool v) { Make6ax(a, b, c, 2, v).Validate(); }, 5031},
    };
    for (const ValidateCase& vc : cases)
    {
        SCOPED_TRACE(vc.name);
        ExpectPostError([&] { vc.build(true); }, vc.code);
        ExpectPostError([&] { vc.build(false); }, vc.code);
    }

    // Nearly parallel axes are still two axes; a table side flag is fine.
    EXPECT_NO_THROW(Make5ax(kSpindle, a, P(0.0, 1e-6, -1.0), 2, true));
    EXPECT_NO_THROW(Make6ax(a, b, c, 1, true));
    // Configurations 0 to 3 are the valid ones; the table above shows 4 refused with 5031.
    for (int32_t configuration = 0; configuration <= 3; ++configuration)
        EXPECT_NO_THROW(Make5ax(kSpindle, a, b, configuration, true));
}

TEST(MachDefUtils, CastsAcceptOnlyTheWantedKind)
{
    const post::qv3axMachDef d3;
    const post::qv4axMachDef d4;
    const post::qv5axMachDef d5;
    const post::qv6axMachDef d6;
    const post::qvMachDef* all[] = {&d3, &d4, &d5, &d6};
    using U = post::qvMachDefUtils;
    // Indexed by the wanted kind, in the order of the array above. The comparison in each lambda
    // runs only if the cast returns, and it checks that the result equals what went in.
    const std::function<void(const post::qvMachDef&)> casts[] = {
        [](const post::qvMachDef& d) { EXPECT_TRUE(Base(U::Cast3axMachDef(d)) == d); },
        [](const post::qvMachDef& d) { EXPECT_TRUE(Base(U::Cast4axMachDef(d)) == d); },
        [](const post::qvMachDef& d) { EXPECT_TRUE(Base(U::Cast5axMachDef(d)) == d); },
        [](const post::qvMachDef& d) { EXPECT_TRUE(Base(U::Cast6axMachDef(d)) == d); },
    };
    // All sixteen pairs are tried: the four with equal kinds must cast, and the other twelve must
    // give 5043.
    for (int kind = 0; kind < 4; ++kind)
        for (int wanted = 0; wanted < 4; ++wanted)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " wanted " << wanted);
            if (kind == wanted)
                casts[wanted](*all[kind]);
            else
                ExpectPostError([&] { casts[wanted](*all[kind]); }, 5043);
        }
    const PlainMachDef plain;
    // A class without an Accept of its own gives 2503, which keeps an unknown kind apart from a
    // known but unwanted one.
    ExpectPostError([&] { U::Cast5axMachDef(plain); }, 2503);
}

TEST(MachDefUtils, SafeCastsShareTheObjectAndLeaveTheSourceOnFailure)
{
    using U = post::qvMachDefUtils;
    const DefPointer four(new post::qv4axMachDef);
    ExpectPostError([&] { U::SafeCast5axMachDef(four); }, 5043);
    ExpectPostError([&] { U::Get5axConfiguration(four); }, 5043);
    // The failed casts must not keep a reference or change the object: the count is back at one
    // and it is still a four-axis definition.
    EXPECT_EQ(four.GetCount(), 1);
    EXPECT_EQ(four->GetNumberOfAxes(), post::qvMachDef::AXES_4);
    {
        // The cast pointer owns the same object, so the count is two inside this block and returns
        // to one when the block ends.
        const misc::qvAutoPointer<post::qv4axMachDef> cast = U::SafeCast4axMachDef(four);
        // The cast back to the base class makes the two addresses comparable as pointers of one
        // type.
        EXPECT_EQ(static_cast<post::qvMachDef*>(cast.GetPointer()), four.GetPointer());
        EXPECT_EQ(four.GetCount(), 2);
    }
    EXPECT_EQ(four.GetCount(), 1);
    EXPECT_EQ(U::Get4axConfiguration(four), post::qv4axMachDef::ROTARY_HEAD);
    EXPECT_EQ(U::Get5axConfiguration(DefPointer(new post::qv5axMachDef)), 2);
    EXPECT_EQ(U::GetMachDefAxisCount(DefPointer(new post::qv6axMachDef)), 6);

    // An empty pointer has no object to ask for its kind, so the helpers raise the null access
    // error and not 5043.
    const DefPointer empty;
    ExpectNullAccess([&] { U::SafeCast3axMachDef(empty); });
    ExpectNullAccess([&] { U::Get4axConfiguration(empty); });
    ExpectNullAccess([&] { U::GetMachDefAxisCount(empty); });
}

TEST(MachDefBuilder, HoldsItsOwnCloneOfTheDefinition)
{
    post::qvMachDefBuilder builder;
    EXPECT_EQ(builder.GetFactory(), post::qvMachDefBuilder::FULL_AUTOMATIC);
    EXPECT_TRUE(builder.GetAxisNames().empty());
    EXPECT_TRUE(builder.GetMachDef().IsNull());
    // A builder starts without a definition. Copying it has nothing to clone and throws, and so
    // does setting an empty pointer.
    ExpectNullAccess([&] { post::qvMachDefBuilder copy(builder); });
    ExpectNullAccess([&] { builder.SetMachDef(DefPointer()); });

    // Configuration 3 is not the default of 2, so reading 3 back shows that the clone carries the
    // values of the source.
    const DefPointer source(
        new post::qv5axMachDef(Make5ax(kSpindle, P(0.0, 0.0, -1.0), P(0.0, -1.0, 0.0), 3, true)));
    builder.SetMachDef(source);
    builder.SetAxisNames({"X", "Y", "Z", "A", "C"});
    builder.SetFactory(post::qvMachDefBuilder::MANUAL);
    // The builder must hold an object other than the one it was given, with the same contents.
    EXPECT_NE(builder.GetMachDef().GetPointer(), source.GetPointer());
    EXPECT_EQ(post::qvMachDefUtils::Get5axConfiguration(builder.GetMachDef()), 3);

    post::qvMachDefBuilder copied(builder);
    // Assignment goes into a builder that has no definition yet, which must work although copying
    // from such a builder throws.
    post::qvMachDefBuilder assigned;
    assigned = builder;
    for (const post::qvMachDefBuilder* b : {&copied, &assigned})
    {
        EXPECT_EQ(b->GetFactory(), post::qvMachDefBuilder::MANUAL);
        EXPECT_EQ(b->GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "A", "C"}));
        // Each copy needs a clone of its own; a shared pointer would pass the value checks and
        // fail here.
        EXPECT_NE(b->GetMachDef().GetPointer(), builder.GetMachDef().GetPointer());
        EXPECT_TRUE(post::qvMachDefUtils::Cast5axMachDef(*b->GetMachDef()) ==
                    post::qvMachDefUtils::Cast5axMachDef(*source));
    }
}

} // namespace

} // namespace test_machine_definitions
