/*
 * Builds one text row for a posted move. A row starts with the move number and three position
 * columns, each closed by the separator, and ends with the rotary columns, which have separators
 * only between them. The two MoveTextWithTip overloads print a tip they are given, while
 * MoveTextWithToolLength first works the tip back from the machine axes through TipOf. The axis
 * count of the move selects both the inverse kinematics and the cast that reads the angles.
 */
#include "opbuilder/qvMoveTexts.h"

#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostConstants.h"
#include "post/library/qvPostException.h"

namespace
{
const char* const kColumnEnd = "<EOC>";
const int kNumberWidth = 4;
const int kPositionWidth = 8;
const int kRotaryWidth = 8;
// RotaryColumns and the vector overload of MoveTextWithTip both choose this width for three
// values, so the two have to stay in step.
const int kSixAxisRotaryWidth = 7;
const int kMovePrecision = 5;
// post::qvPostException "DISPLAY_ABSOLUTE_WITH_TLC used with null machine definition."
const uint32_t kNullMachine = 5085;
// The side flag of a rotary that turns the tool; any other turns the part.
const int32_t kHeadSide = 0;

using Point = post::qvMachDef::Point;

// The point p with F(p) = m for the affine map F of the 3-axis machine
// position, solved by Cramer's rule from the images of the unit points: the
// axis frame need not be orthogonal.
Point Solve3axPartPoint(const post::qv3axMachDef& definition, double toolLength,
                        const Point& machine)
{
    const Point zero;
    const post::qv3axMovePoster poster(definition, post::qvLTXParam(definition.GetUnits()), zero,
                                       toolLength);
    const auto image = [&](const Point& p)
    { return post::Compute3axMachinePosition(poster, zero, toolLength, p); };
    // The image of the origin is the shift of F; taking it off the other images leaves the columns
    // of the linear part. If F adds (0, 0, 100), the machine point (5, 6, 107) becomes r = (5, 6,
    // 7).
    const Point o = image(zero);
    const Point a = image(Point(1, 0, 0)) - o;
    const Point b = image(Point(0, 1, 0)) - o;
    const Point c = image(Point(0, 0, 1)) - o;
    const Point r = machine - o;
    // Determinant of the matrix with the columns u, v and w, expanded along its x row.
    const auto det = [](const Point& u, const Point& v, const Point& w)
    {
        return u.x * (v.y * w.z - v.z * w.y) - v.x * (u.y * w.z - u.z * w.y) +
               w.x * (u.y * v.z - u.z * v.y);
    };
    // The three axis directions must be linearly independent, since d is zero otherwise and every
    // coordinate is divided by it.
    const double d = det(a, b, c);
    // Each coordinate puts r in place of its own column. With a = (2, 0, 0), b and c unit vectors
    // and r = (6, 0, 0), d is 2, the first determinant is 6 and x is 3.
    return Point(det(r, b, c) / d, det(a, r, c) / d, det(a, b, r) / d);
}

// The definition goes through a checked cast, but the move is cast statically, so its class has to
// agree with the axis count reported for it. Any count other than 3, 4 or 5 is treated as 6 axes.
Point TipOf(const post::qvPostedMove& move, const misc::qvAutoPointer<post::qvMachDef>& definition,
            double toolLength)
{
    const Point& machine = move.GetMachinePosition();
    const Point zero;
    switch (GetPostedMoveAxisCount(move))
    {
    case 3:
        return Solve3axPartPoint(*post::qvMachDefUtils::SafeCast3axMachDef(definition), toolLength,
                                 machine);
    case 4:
        return post::Compute4axPartPoint(
            *post::qvMachDefUtils::SafeCast4axMachDef(definition), zero, toolLength, machine,
            static_cast<const post::qvPosted4axMove&>(move).GetAngle());
    case 5:
    {
        const auto& five = static_cast<const post::qvPosted5axMove&>(move);
        return post::Compute5axPartPoint(*post::qvMachDefUtils::SafeCast5axMachDef(definition),
                                         zero, toolLength, machine, five.GetAngle(0),
                                         five.GetAngle(1));
    }
    default:
    {
        // The 6-axis creator posts on its 5-axis equivalent; a fixed third
        // table axis turns the part, which is turned back here.
        const auto& six = static_cast<const post::qvPosted6axMove&>(move);
        const misc::qvAutoPointer<post::qv6axMachDef> d =
            post::qvMachDefUtils::SafeCast6axMachDef(definition);
        Point tip =
            post::Compute5axPartPoint(qvPosted6axTPCreator::Get5axMachDef(*d), zero, toolLength,
                                      machine, six.GetAngle(0), six.GetAngle(1));
        // The first two angles are already undone here, so the third is taken back last, by its
        // negative in radians: 90 degrees turns the tip by minus pi/2. A third axis on the head
        // side leaves the tip as it is.
        if (d->GetThirdSide() != kHeadSide && six.GetAngle(2) != 0.0)
            tip = post::RotatePointAroundAxis(tip, d->GetThirdRotaryDirection(),
                                              d->GetThirdRotaryPoint(),
                                              -six.GetAngle(2) * post::kDegToRad);
        return tip;
    }
    }
}

std::string Columns(const double* values, int count, int width, int precision)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        // No separator goes before the first value, so two values give one separator and a count
        // of 0 gives an empty text without reading values.
        if (i != 0)
            text += kColumnEnd;
        text += FormatMoveColumn(values[i], width, precision);
    }
    return text;
}
} // namespace

std::string FormatMoveColumn(double value, int width, int precision)
{
    return qvCLFile::FormatRightAligned(value, width, precision);
}

std::string RotaryColumns(const post::qvPostedMove& move, int precision)
{
    switch (GetPostedMoveAxisCount(move))
    {
    case 4:
    {
        const double value = static_cast<const post::qvPosted4axMove&>(move).GetAngle();
        return Columns(&value, 1, kRotaryWidth, precision);
    }
    case 5:
    {
        const auto& five = static_cast<const post::qvPosted5axMove&>(move);
        const double values[2] = {five.GetAngle(0), five.GetAngle(1)};
        return Columns(values, 2, kRotaryWidth, precision);
    }
    case 6:
    {
        const auto& six = static_cast<const post::qvPosted6axMove&>(move);
        const double values[3] = {six.GetAngle(0), six.GetAngle(1), six.GetAngle(2)};
        return Columns(values, 3, kSixAxisRotaryWidth, precision);
    }
    // Three-axis moves end up here, so their row finishes with the separator after Z.
    default:
        return std::string();
    }
}

// Prints the part position stored in the move, so no machine definition is needed.
std::string MoveTextWithTip(int moveNumber, const post::qvPostedMove& move)
{
    const post::qvPostedPoint& tip = move.GetPartPosition();
    std::string text = FormatMoveColumn(moveNumber, kNumberWidth, 0) + kColumnEnd;
    const double position[3] = {tip.x, tip.y, tip.z};
    for (const double value : position)
        text += FormatMoveColumn(value, kPositionWidth, kMovePrecision) + kColumnEnd;
    return text + RotaryColumns(move, kMovePrecision);
}

std::string MoveTextWithTip(int moveNumber, const post::qvPostedPoint& tip,
                            const std::vector<double>& rotaryValues)
{
    std::string text = FormatMoveColumn(moveNumber, kNumberWidth, 0) + kColumnEnd;
    const double position[3] = {tip.x, tip.y, tip.z};
    for (const double value : position)
        text += FormatMoveColumn(value, kPositionWidth, kMovePrecision) + kColumnEnd;
    // The vector's size alone decides the layout: 3 values take the narrower columns, other counts
    // the wider ones, and an empty vector adds nothing.
    const int count = static_cast<int>(rotaryValues.size());
    return text + Columns(rotaryValues.data(), count,
                          count == 3 ? kSixAxisRotaryWidth : kRotaryWidth, kMovePrecision);
}

std::string MoveTextWithToolLength(int moveNumber, const post::qvPostedMove& move,
                                   const misc::qvAutoPointer<post::qvMachDef>& definition,
                                   double toolLength)
{
    // Tested before TipOf, which dereferences the cast definition in each of its branches.
    if (definition.IsNull())
        throw post::qvPostException(kNullMachine);
    const Point tip = TipOf(move, definition, toolLength);
    std::string text = FormatMoveColumn(moveNumber, kNumberWidth, 0) + kColumnEnd;
    const double position[3] = {tip.x, tip.y, tip.z};
    for (const double value : position)
        text += FormatMoveColumn(value, kPositionWidth, kMovePrecision) + kColumnEnd;
    return text + RotaryColumns(move, kMovePrecision);
}
