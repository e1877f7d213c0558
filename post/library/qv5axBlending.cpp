/*
 * Smooths the rotary angle that the tool orientation leaves open while a 5-axis path stands at the
 * pole. BlendPostedList picks the linear or cubic form, and FindBlendRuns scans the list for pole
 * moves with a neighbour on either side. BlendRun spreads the angle change between these
 * neighbours over the path length, first rewriting the run's own moves, then inserting new ones
 * where a step is still too large. The list is changed in place, and rewritten and inserted moves
 * get a machine position computed from their new angles.
 */
#include "post/library/qv5axBlending.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "post/library/qv5axKinematics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace post
{

namespace
{

using Point = qvMachDef::Point;
using Iterator = qvPosted5axList::iterator;

// An angle this close to 0 marks a move at the pole.
constexpr double kPoleAngleZero = 1e-12;
constexpr double kLengthZero = 1e-12;
constexpr double kStepZero = 1e-12;
// Unit directions this close to +-1 in their dot product are parallel.
constexpr double kParallelTolerance = 1e-12;

enum class BlendKind
{
    LINEAR,
    CUBIC
};

Point Normalized(const Point& p)
{
    if (p.x == 0.0 && p.y == 0.0 && p.z == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return p * (1.0 / p.Length());
}

double Distance(const qvPosted5axMove& a, const qvPosted5axMove& b)
{
    return (b.GetPartPosition() - a.GetPartPosition()).Length();
}

// Earlier minus later along the jump AngleJump measures.
double SignedChange(double earlier, double later)
{
    int32_t direction = 1;
    // AngleJump gives size and sign apart; from 10 to 30 degrees the product is -20.
    return AngleJump(earlier, later, direction) * direction;
}

// The angles of a move of a run: b blended, the other one 0.
void AnglesOf(int16_t b, double angle, double& first, double& second)
{
    first = b == 0 ? angle : 0.0;
    second = b == 1 ? angle : 0.0;
}

// The posting context of one blending pass.
struct Blender
{
    // Held by reference, so a Blender must not outlive the arguments it was built from.
    qvPosted5axList& list;
    const qvLTXParam& parameters;
    const qv5axMachDef& definition;
    const Point& partOrigin;
    double toolLength;

    void SetBlendedAngle(qvPosted5axMove& move, int16_t b, double angle) const
    {
        double first = 0.0, second = 0.0;
        AnglesOf(b, angle, first, second);
        move.SetAngle(first, 0);
        move.SetAngle(second, 1);
        move.SetMachinePosition(Compute5axMachinePosition(definition, partOrigin, toolLength,
                                                          move.GetPartPosition(), first, second));
    }

    // The move at fraction u from earlier to later, or false when its
    // orientation is not at the run's pole.
    bool BlendedMove(const qvPosted5axMove& beforeRun, const qvPosted5axMove& earlier,
                     const qvPosted5axMove& later, double u, int16_t i, double angle,
                     qvPosted5axMove& result) const
    {
        // The weighted sum is shorter than a unit vector when the two differ; exactly opposite
        // orientations cancel at u = 0.5 and throw.
        const Point orientation =
            Normalized(later.GetToolOrientation() * u + earlier.GetToolOrientation() * (1.0 - u));
        const Point part = earlier.GetPartPosition() * (1.0 - u) + later.GetPartPosition() * u;
        const qvPosted5axTPCreator::qv5axSolutions solutions =
            Compute5axSolutions(definition, orientation, parameters.GetPoleAngleTolerance(),
                                parameters.GetToolPathTolerance(), false);
        // With i = 1 the second angle is zero and the first is free, which the solver reports as
        // 1; i = 0 expects 2. Between F and the first pole move the tool may still be tilted too
        // far, and no blended move may go there.
        if (solutions.singular != (i == 1 ? 1 : 2))
            return false;
        const int16_t b = static_cast<int16_t>(1 - i);
        double first = 0.0, second = 0.0;
        AnglesOf(b, angle, first, second);
        const Point machine =
            Compute5axMachinePosition(definition, partOrigin, toolLength, part, first, second);
        // F decides for the whole run: without input there, new moves are built without a source
        // index or extra data.
        if (beforeRun.HasNoInput())
        {
            result = qvPosted5axMove(machine, part, orientation, first, second, 0,
                                     later.GetFeedRate(), later.IsRapid(), earlier.GetType());
            return true;
        }
        // A move without a record has nothing to contribute to the new one's.
        const bool earlierInput = !earlier.HasNoInput();
        const bool laterInput = !later.HasNoInput();
        int32_t sourceIndex = 0;
        if (earlierInput && laterInput)
            sourceIndex = std::min(earlier.GetInputMoveIndex(), later.GetInputMoveIndex());
        else if (earlierInput || laterInput)
            sourceIndex = earlierInput ? earlier.GetInputMoveIndex() : later.GetInputMoveIndex();
        int32_t extraValue = 0;
        Point extraPoint(0.0, 0.0, 0.0), extraVector(0.0, 0.0, 1.0);
        if (earlierInput && laterInput)
        {
            // Only a value shared by both neighbours is passed on: 4 and 4 give 4, while 4 and 5
            // leave 0.
            if (earlier.GetExtraValue() == later.GetExtraValue())
                extraValue = later.GetExtraValue();
            if (earlier.HasExtraData() && later.HasExtraData())
            {
                extraPoint = earlier.GetExtraPoint() * (1.0 - u) + later.GetExtraPoint() * u;
                extraVector = earlier.GetExtraVector() * (1.0 - u) + later.GetExtraVector() * u;
            }
        }
        result = qvPosted5axMove(machine, part, orientation, first, second, 0, later.GetFeedRate(),
                                 later.IsRapid(), earlier.GetType(), extraPoint, extraVector,
                                 extraValue, false, sourceIndex, true);
        return true;
    }

    // The secant slopes of the motion just beyond the run, each over at most
    // half the run's length, in the units of the blend (the change of angle
    // b times dir).
    void EndSlopes(Iterator first, Iterator last, int16_t b, int32_t dir, double length,
                   double& before, double& after) const
    {
        double v = 0.0, w = 0.0;
        // The last step counts in full, so the path covered can exceed the half: with a run of 10
        // and moves 3 apart, v ends at 6.
        for (Iterator it = last; v < 0.5 * length;)
        {
            Iterator next = it;
            ++next;
            if (next == list.end())
                break;
            v += Distance(*it, *next);
            w += dir * SignedChange(it->GetAngle(b), next->GetAngle(b));
            it = next;
        }
        double u = 0.0, z = 0.0;
        // Walks backwards, but still takes the change from the earlier to the later move, so both
        // slopes share one sign.
        for (Iterator it = first; u < 0.5 * length;)
        {
            if (it == list.begin())
                break;
            Iterator previous = it;
            --previous;
            u += Distance(*previous, *it);
            z += dir * SignedChange(previous->GetAngle(b), it->GetAngle(b));
            it = previous;
        }
        // Without any path beyond the run, as at an end of the list, the slope is 0 and the cubic
        // starts or ends flat.
        after = v > 0.0 ? w / v : 0.0;
        before = u > 0.0 ? z / u : 0.0;
    }

    // F (first) is the move before the run and L (last) the one after it; both keep their angles.
    // k counts the pole moves between them, i is the angle that is zero there, and b is the other
    // one, which is blended.
    void BlendRun(BlendKind kind, Iterator first, Iterator last, int k, int16_t i) const
    {
        const int16_t b = static_cast<int16_t>(1 - i);
        const double step = parameters.GetAngleStep();
        const double a0 = first->GetAngle(b);
        int32_t dir = 1;
        const double jump = AngleJump(a0, last->GetAngle(b), dir);
        if (step > jump)
            return;
        // A jump above the limit is spread only if at least two pole moves lie between F and L.
        if (jump > parameters.GetLargeAngleJumpLimit() && k < 2)
            return;

        // F, the run and L as they stand before any insertion, with their
        // path lengths from F.
        std::vector<Iterator> nodes;
        std::vector<double> lengths;
        nodes.reserve(static_cast<size_t>(k) + 2);
        lengths.reserve(static_cast<size_t>(k) + 2);
        double s = 0.0;
        for (Iterator it = first;; ++it)
        {
            if (!nodes.empty())
                s += Distance(*nodes.back(), *it);
            nodes.push_back(it);
            lengths.push_back(s);
            if (it == last)
                break;
        }
        const double length = lengths.back();
        // Moves on one spot offer no path to spread the angle over, and length is a divisor below.
        if (length <= kLengthZero)
            return;

        mathdef::qvPolynomial<double> cubic(3);
        double h = 0.0;
        if (kind == BlendKind::CUBIC)
        {
            double before = 0.0, after = 0.0;
            EndSlopes(first, last, b, dir, length, before, after);
            // The cubic describes the change made so far, from 0 at F to jump at L; angleAt adds
            // the start angle and the sign.
            cubic = HermiteCubic(0.0, 0.0, before, length, jump, after);
            h = CubicStep(step, cubic, length);
            if (std::fabs(h) <= kStepZero)
                return;
        }
        else
            h = length * step / jump;
        // From 10 to 50 degrees, jump is 40 and dir -1, so halfway the linear form gives 30; with
        // length 20 and step 5, h is 2.5. Results may pass a full turn: from 370 to 20 the blend
        // climbs towards 380, which AngleJump treats as equal to 20.
        const auto angleAt = [&](double at)
        {
            return kind == BlendKind::CUBIC ? a0 - cubic.Evaluate(at) * dir
                                            : a0 - (at / length) * dir * jump;
        };

        // The inner moves are rewritten first because the check below reads their new angles.
        for (size_t n = 1; n + 1 < nodes.size(); ++n)
            SetBlendedAngle(*nodes[n], b, angleAt(lengths[n]));

        // Each step between neighbours, L included, already within the angle
        // step needs nothing more.
        bool needsMoves = false;
        for (size_t n = 0; n + 1 < nodes.size() && !needsMoves; ++n)
        {
            int32_t unused = 1;
            needsMoves = AngleJump(nodes[n]->GetAngle(b), nodes[n + 1]->GetAngle(b), unused) > step;
        }
        // With h = 0 the loop below would never reach the end. The negated comparison also catches
        // NaN, and isfinite catches the infinite step of a flat cubic.
        if (!needsMoves || !(h > kStepZero) || !std::isfinite(h))
            return;

        // The path lengths only grow, so the pair that holds one is at or
        // after the pair that held the one before.
        size_t pair = 0;
        for (long count = 1;; ++count)
        {
            // Multiplying instead of adding h up keeps rounding errors from growing with the
            // count.
            const double at = static_cast<double>(count) * h;
            if (!(at < length))
                break;
            // A point exactly on a node stays in the earlier pair, where u becomes 1 and the
            // comparison with Q drops it.
            while (pair + 1 < nodes.size() && at > lengths[pair + 1])
                ++pair;
            if (pair + 1 >= nodes.size())
                break;
            const qvPosted5axMove& p = *nodes[pair];
            const qvPosted5axMove& q = *nodes[pair + 1];
            const double gap = Distance(p, q);
            if (gap <= 0.0)
                continue;
            // Rounding of the summed lengths may carry u a hair beyond 1.
            const double u = std::min(1.0, std::max(0.0, (at - lengths[pair]) / gap));
            qvPosted5axMove move;
            if (!BlendedMove(*first, p, q, u, i, angleAt(at), move))
                continue;
            // Q itself already stands there with this angle.
            if ((move.GetPartPosition() - q.GetPartPosition()).Length() <= kLengthZero)
                continue;
            // The stored iterators are used again after this, so Insert must leave them valid.
            list.Insert(nodes[pair + 1], move);
        }
    }

    void FindBlendRuns(BlendKind kind) const
    {
        if (list.IsEmpty())
            return;
        const Point spindle = Normalized(definition.GetSpindleDirection());
        // i = 0 tests the second axis, i = 1 the first.
        const bool parallel[2] = {
            std::fabs(spindle.Dot(Normalized(definition.GetSecondRotaryDirection()))) >=
                1.0 - kParallelTolerance,
            std::fabs(spindle.Dot(Normalized(definition.GetFirstRotaryDirection()))) >=
                1.0 - kParallelTolerance};
        if (!parallel[0] && !parallel[1])
            return;
        Iterator node = list.begin();
        while (node != list.end())
        {
            Iterator resume = list.end();
            for (int16_t i = 0; i < 2 && resume == list.end(); ++i)
            {
                // F itself must be off the pole, so pole moves at the start of the list have no
                // start angle and are left alone.
                if (!parallel[i] || std::fabs(node->GetAngle(i)) <= kPoleAngleZero)
                    continue;
                Iterator last = node;
                ++last;
                int k = 0;
                while (last != list.end() && std::fabs(last->GetAngle(i)) <= kPoleAngleZero)
                {
                    ++k;
                    ++last;
                }
                // A run that reaches the end of the list has no L to blend towards.
                if (last == list.end() || k < 1)
                    continue;
                BlendRun(kind, node, last, k, i);
                // Set even when BlendRun changed nothing. It ends the loop over i, so a move
                // starts at most one run, and inserted moves are not scanned again.
                resume = last;
            }
            // L may well start the next run, so the scan goes on from L itself.
            if (resume != list.end())
                node = resume;
            else
                ++node;
        }
    }
};

} // namespace

void BlendPostedList(const misc::qvAutoPointer<qvPosted5axList>& list, const qvLTXParam& parameters,
                     const qv5axMachDef& definition, const qvMachDef::Point& partOrigin,
                     double toolLength)
{
    // Dereferenced before the type is looked at, so a null list throws even when no blending is
    // asked for.
    qvPosted5axList& moves = *list;
    const int32_t type = parameters.GetInterpolationType();
    if (type != 2 && type != 3)
        return;
    const Blender blender{moves, parameters, definition, partOrigin, toolLength};
    blender.FindBlendRuns(type == 3 ? BlendKind::CUBIC : BlendKind::LINEAR);
}

// The short way across 0 is not sought for a reduced pair: 350 to 10 gives 340 with direction +1.
// From -10 to 10 the plain pair is smaller, giving 20 with direction -1.
double AngleJump(double a, double b, int32_t& direction)
{
    double ra = a, rb = b;
    NormalizeAngle360(ra);
    NormalizeAngle360(rb);
    const double plain = std::fabs(a - b);
    const double reduced = std::fabs(ra - rb);
    const bool useReduced = reduced <= plain;
    const double first = useReduced ? ra : a;
    const double second = useReduced ? rb : b;
    direction = first < second ? -1 : 1;
    return useReduced ? reduced : plain;
}

mathdef::qvPolynomial<double> HermiteCubic(double x0, double y0, double s0, double x1, double y1,
                                           double s1)
{
    // Rows: value at x0, slope at x0, value at x1, slope at x1.
    double m[4][5] = {};
    const double xs[4] = {x0, x0, x1, x1};
    const int orders[4] = {0, 1, 0, 1};
    const double rhs[4] = {y0, s0, y1, s1};
    for (int r = 0; r < 4; ++r)
    {
        for (int j = 0; j < 4; ++j)
        {
            // The entry stays 0; computing it would raise x = 0 to a negative power and yield NaN.
            if (j < orders[r])
                continue;
            // j! / (j - order)! x^(j - order)
            const double factor = orders[r] == 0 ? 1.0 : static_cast<double>(j);
            // Columns run in ascending powers: at x = 2 the slope row is 0, 1, 4, 12.
            m[r][j] = factor * std::pow(xs[r], j - orders[r]);
        }
        m[r][4] = rhs[r];
    }
    mathdef::qvPolynomial<double> result(3);
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        // Equal x0 and x1 make rows repeat, so a column runs out of pivots and the cubic goes back
        // unfilled.
        if (m[pivot][c] == 0.0)
            return result;
        if (pivot != c)
            for (int j = 0; j < 5; ++j)
                std::swap(m[c][j], m[pivot][j]);
        for (int r = c + 1; r < 4; ++r)
        {
            const double f = m[r][c] / m[c][c];
            for (int j = c; j < 5; ++j)
                m[r][j] -= f * m[c][j];
        }
    }
    double x[4] = {};
    // Solved from the last row up, since each row needs the unknowns after its own.
    for (int r = 3; r >= 0; --r)
    {
        double sum = m[r][4];
        for (int j = r + 1; j < 4; ++j)
            sum -= m[r][j] * x[j];
        x[r] = sum / m[r][r];
    }
    for (unsigned j = 0; j < 4; ++j)
        result.GetCoefficient(j) = x[j];
    return result;
}

// Rising from 0 to 30 over a length of 10, flat at both ends, the cubic is 0.9x^2 - 0.06x^3. Its
// slope peaks at x = 5 with 4.5, so an angle step of 3 gives a path step of 0.667, where the
// linear blend would take 1.
double CubicStep(double angleStep, const mathdef::qvPolynomial<double>& cubic, double length)
{
    const mathdef::qvPolynomial<double> slope = mathdef::Derivative(cubic);
    // A quadratic's largest magnitude on an interval is at an end or at its
    // vertex; a linear or constant one's at an end.
    double steepest = std::max(std::fabs(slope.Evaluate(0.0)), std::fabs(slope.Evaluate(length)));
    if (slope.GetDegree() >= 2)
    {
        const double a = slope.GetCoefficient(2);
        const double b = slope.GetCoefficient(1);
        if (a != 0.0)
        {
            const double vertex = -b / (2.0 * a);
            if (vertex > 0.0 && vertex < length)
                steepest = std::max(steepest, std::fabs(slope.Evaluate(vertex)));
        }
    }
    if (steepest == 0.0)
        return std::numeric_limits<double>::infinity();
    return angleStep / steepest;
}

} // namespace post
