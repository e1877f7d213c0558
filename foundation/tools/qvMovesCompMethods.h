#pragma once

#include "foundation/tools/qvCNCMove.h"

namespace cadcam
{
namespace qvMovesCompMethods
{

// True when the positions lie strictly within the tolerance of each other and
// the cosine of the angle between the orientations is strictly above the
// threshold; no square roots, so orientations of any length work.
bool MovesMatch(const qvCNCMove& a, const qvCNCMove& b, double positionTolerance,
                double cosineThreshold);

// True when both moves are of the same class and match.
bool CompareMovesExactly(const qvCNCMove& a, const qvCNCMove& b, double positionTolerance,
                         double cosineThreshold);

// Accepted by the first move; lets the second move accept the typed compare
// visitor of the first move's class.
class qvMoveExactCompare : public qvCNCMoveVisitor
{
public:
    qvMoveExactCompare(qvCNCMove* second, double positionTolerance, double cosineThreshold);
    ~qvMoveExactCompare() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    bool GetResult() const { return m_result; }

private:
    qvCNCMove* m_second;
    bool m_result;
    double m_positionTolerance;
    double m_cosineThreshold;
};

// Matches only a plain move against its first move.
class qvCNCMoveExactCompare : public qvCNCMoveVisitor
{
public:
    qvCNCMoveExactCompare(const qvCNCMove* first, double positionTolerance, double cosineThreshold);
    ~qvCNCMoveExactCompare() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    bool GetResult() const { return m_result; }

private:
    const qvCNCMove* m_first;
    double m_positionTolerance;
    double m_cosineThreshold;
    bool m_result;
};

// Matches only a three-axis move against its first move.
class qv3axMoveExactCompare : public qvCNCMoveVisitor
{
public:
    qv3axMoveExactCompare(const qv3axMove* first, double positionTolerance, double cosineThreshold);
    ~qv3axMoveExactCompare() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    bool GetResult() const { return m_result; }

private:
    const qv3axMove* m_first;
    double m_positionTolerance;
    double m_cosineThreshold;
    bool m_result;
};

// Matches only a five-axis move against its first move.
class qv5axMoveExactCompare : public qvCNCMoveVisitor
{
public:
    qv5axMoveExactCompare(const qv5axMove* first, double positionTolerance, double cosineThreshold);
    ~qv5axMoveExactCompare() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    bool GetResult() const { return m_result; }

private:
    const qv5axMove* m_first;
    double m_positionTolerance;
    double m_cosineThreshold;
    bool m_result;
};

} // namespace qvMovesCompMethods
} // namespace cadcam
