#pragma once

#include "foundation/geometry/qv2dGeometry.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSweepDirections.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Verifier
{
namespace SI
{

// One move of a tool with a fixed orientation: its start pose (the tool
// position, not moved along the axis) and its directions. Not owned.
struct qvvUndercutMoveParams_3Plus2
{
    qvvUndercutMoveParams_3Plus2() = default;
    qvvUndercutMoveParams_3Plus2(const qvvSolidPosition* start,
                                 const qvvSweepDirections* directions)
        : m_start(start), m_directions(directions)
    {
    }

    const qvvSolidPosition* m_start = nullptr;
    const qvvSweepDirections* m_directions = nullptr;
};

// One move P -> Q in a plane. Not owned.
struct qvvUndercutMoveParams_Polygon
{
    qvvUndercutMoveParams_Polygon() = default;
    qvvUndercutMoveParams_Polygon(const cadcam::qvTPoint2d<float>* p,
                                  const cadcam::qvTPoint2d<float>* q)
        : m_p(p), m_q(q)
    {
    }

    const cadcam::qvTPoint2d<float>* m_p = nullptr;
    const cadcam::qvTPoint2d<float>* m_q = nullptr;
};

// A cheap sufficient condition for the moves since its start to meet every
// vertical nail in one interval. The checker keeps the start fields.
template <class Params> class UndercutCriterion
{
public:
    UndercutCriterion() = default;
    virtual ~UndercutCriterion() = default;
    UndercutCriterion(const UndercutCriterion&) = delete;
    UndercutCriterion& operator=(const UndercutCriterion&) = delete;

    // Whether the move keeps the condition; `first` marks the first move of a
    // sweep. May update the criterion's running state.
    virtual bool IsFulfilled(const Params& params, bool first) = 0;
    virtual void StartGroup(const Params& params) = 0;
    virtual std::string GetName() const = 0;

    // IsFulfilled, counted; warns when the criterion was never started.
    bool CheckCounted(const Params& params, bool first);
    void LogStatistics() const;

    int32_t GetGroupStart() const { return m_groupStart; }
    void SetGroupStart(int32_t group) { m_groupStart = group; }
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started) { m_started = started; }
    int32_t GetSuccesses() const { return m_successes; }
    int32_t GetFailures() const { return m_failures; }

    // The checker's count of moves when this criterion last (re)started:
    // group numbers may repeat, this count does not.
    int64_t GetStartMove() const { return m_startMove; }
    void SetStartMove(int64_t move) { m_startMove = move; }

private:
    int32_t m_groupStart = 0;
    int32_t m_successes = 0;
    int32_t m_failures = 0;
    bool m_started = false;
    int64_t m_startMove = 0;
};

typedef UndercutCriterion<qvvUndercutMoveParams_3Plus2> qvvUndercutCriterion_3Plus2;
typedef UndercutCriterion<qvvUndercutMoveParams_Polygon> qvvUndercutCriterion_Polygon;

// A horizontal tool moving horizontally.
class XYOrientationZConstCriterion : public qvvUndercutCriterion_3Plus2
{
public:
    bool IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first) override;
    void StartGroup(const qvvUndercutMoveParams_3Plus2& params) override;
    std::string GetName() const override;
};

// Every move in the x-y direction of the group's first one.
class SameDirectionUndercutCriterion : public qvvUndercutCriterion_3Plus2
{
public:
    bool IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first) override;
    void StartGroup(const qvvUndercutMoveParams_3Plus2& params) override;
    std::string GetName() const override;

private:
    cadcam::qvTPoint2d<float> m_reference;
};

// A vertical tool whose moves all stay within a z range of the limit (the
// height of its cylindrical silhouette).
class ZOrientationCriterion : public qvvUndercutCriterion_3Plus2
{
public:
    explicit ZOrientationCriterion(float limit) : m_limit(limit) {}

    bool IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first) override;
    void StartGroup(const qvvUndercutMoveParams_3Plus2& params) override;
    std::string GetName() const override;

    float GetLimit() const { return m_limit; }

private:
    float m_limit;
    // 1 and -1: no range yet.
    float m_zMin = 1.0f;
    float m_zMax = -1.0f;
};

// A tilted tool whose moves turn one way only relative to its x-y direction
// and stay on one side of it.
class MonotoneCurvatureCriterion : public qvvUndercutCriterion_3Plus2
{
public:
    bool IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first) override;
    void StartGroup(const qvvUndercutMoveParams_3Plus2& params) override;
    std::string GetName() const override;

protected:
    bool IsTurning(const qvvSweepDirections& directions);
    bool IsSameSide(const qvvSweepDirections& directions);

    // x-y direction of the tool orientation.
    cadcam::qvTPoint2d<float> m_axis;
    float m_cosine = 0.0f;
    // (o.y, -o.x).
    cadcam::qvTPoint2d<float> m_normal;
    float m_side = 0.0f;
};

// As the monotone one, but a turn of the move direction is accepted while its
// cosine to the previous move stays at least "WeakUCDetectionValue".
class TolerantCurvatureCriterion : public MonotoneCurvatureCriterion
{
public:
    bool IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first) override;
    void StartGroup(const qvvUndercutMoveParams_3Plus2& params) override;
    std::string GetName() const override;

private:
    bool IsTolerantTurning(const qvvSweepDirections& directions);

    cadcam::qvTPoint2d<float> m_previous;
};

// Plane moves that never reverse along x or along y.
class ThreadCutFromSideCriterion : public qvvUndercutCriterion_Polygon
{
public:
    bool IsFulfilled(const qvvUndercutMoveParams_Polygon& params, bool first) override;
    void StartGroup(const qvvUndercutMoveParams_Polygon& params) override;
    std::string GetName() const override;

private:
    float m_stepX = 0.0f;
    float m_stepY = 0.0f;
};

} // namespace SI

// Combines criteria: a move may join the current group while at least one
// criterion has held for every move of the group.
template <class Params> class qvvSIUndercutChecker
{
public:
    typedef SI::UndercutCriterion<Params> Criterion;

    qvvSIUndercutChecker() = default;
    qvvSIUndercutChecker(const qvvSIUndercutChecker&) = delete;
    qvvSIUndercutChecker& operator=(const qvvSIUndercutChecker&) = delete;

    // Takes ownership; a null criterion is ignored.
    void AddCriterion(Criterion* criterion);
    // The next Check opens a fresh group.
    void Reset() { m_needsStart = true; }
    void StartGroup(int32_t group, const Params& params);
    // True when the group must be committed and a new one begin with this
    // move (the caller then calls StartGroup with the same arguments).
    bool Check(int32_t group, const Params& params, bool first);
    void LogStatistics() const;

    size_t GetCriterionCount() const { return m_criteria.size(); }
    const Criterion& GetCriterion(size_t index) const { return *m_criteria[index]; }
    int32_t GetGroupStart() const { return m_groupStart; }
    bool NeedsStart() const { return m_needsStart; }

private:
    std::vector<std::unique_ptr<Criterion>> m_criteria;
    int32_t m_groupStart = 0;
    bool m_needsStart = true;
    // Moves seen, and the count at the group's start: a criterion that
    // restarted after it has not held for the whole group, whatever the
    // group numbers say.
    int64_t m_moves = 0;
    int64_t m_groupStartMove = 0;
};

typedef qvvSIUndercutChecker<SI::qvvUndercutMoveParams_3Plus2> qvvSIUndercutChecker_3Plus2;
typedef qvvSIUndercutChecker<SI::qvvUndercutMoveParams_Polygon> qvvSIUndercutChecker_Polygon;

// Height of a tool-part contour's silhouette at its largest radius (x =
// radius, y = height): the shortest run of the merged height intervals there,
// 0 without any. Intervals that overlap or touch form one run.
float GetSilhouetteHeight(const cadcam::qv2dGeometry<double>& contour);
// The same from the (low, high) intervals at the largest radius.
float GetSilhouetteHeight(const std::vector<std::pair<double, double>>& intervals);

} // namespace Verifier
