/*
 * Holds the non-template steps of the posting loop: comparing and aligning moves, and following
 * the arc ranges. For each move the arc cursor expects BeforeInterpolation (from the second move
 * on), then StartsArc, then ForMove, with the index rising by one.
 */
#include "post/kernel/qvPostingSteps.h"

#include "post/library/qvCNCMoveGrabber.h"

#include <cmath>

namespace
{

using Point = cadcam::qvTPoint3d<double>;

// w = 1 turns and moves a point, w = 0 only turns a direction.
Point Homogeneous(const cadcam::qvMatrix<double, 4, 4>& m, const Point& p, double w)
{
    // The bottom row is not read and nothing is divided by w. A shift of 10 along x takes point
    // (1, 2, 3) to (11, 2, 3) but leaves a direction unchanged.
    return Point(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3) * w,
                 m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3) * w,
                 m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3) * w);
}

} // namespace

bool IsSameMachinePosition(const post::qvPostedMove& a, const post::qvPostedMove& b)
{
    const Point& p = a.GetMachinePosition();
    const Point& q = b.GetMachinePosition();
    return std::fabs(p.x - q.x) <= kDuplicateMoveTolerance &&
           std::fabs(p.y - q.y) <= kDuplicateMoveTolerance &&
           std::fabs(p.z - q.z) <= kDuplicateMoveTolerance;
}

bool IsFirstPassEmpty(const cadcam::qvToolPath& toolPath)
{
    const cadcam::qvTPPassList& passes = toolPath.GetContainers();
    if (passes.empty())
        return true;
    const cadcam::qvTPPassPointer& first = passes.front();
    if (first.IsNull())
        misc::ThrowNullPointerAccess();
    return first->Begin() == first->End();
}

misc::qvAutoPointer<cadcam::qvCNCMove>
AlignedMoveCopy(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                const cadcam::qvMatrix<double, 4, 4>& align)
{
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    cadcam::qv5axMove* copy = new cadcam::qv5axMove();
    // Owns the copy before the visitor runs, so an exception cannot leak it.
    misc::qvAutoPointer<cadcam::qvCNCMove> result(copy);
    post::qvCNCMoveGrabber grabber(*copy);
    move->AcceptVisitor(grabber);
    copy->SetPosition(Homogeneous(align, copy->GetPosition(), 1.0));
    copy->SetOrientation(Homogeneous(align, copy->GetOrientation(), 0.0));
    return result;
}

qvArcCursor::qvArcCursor(const qvPostedTPCreator::qvArcListPointer& arcs) : m_arcs(arcs)
{
    Restart();
}

void qvArcCursor::Restart()
{
    // Without a list the cursor stays unset, which is why AtArc tests the list first.
    if (!m_arcs.IsNull())
        m_cursor = m_arcs->begin();
    m_arc = ArcPointer();
}

void qvArcCursor::Seek(uint64_t i)
{
    // Replayed from the start: the cursor only ever moves forward.
    Restart();
    if (m_arcs.IsNull())
        return;
    // Stops before move i, whose own calls are still to come. For an arc over 3 to 6, Seek(5) ends
    // with its record at place 1.
    for (uint64_t j = 0; j < i; ++j)
    {
        if (j > 0)
            BeforeInterpolation(j);
        StartsArc(j);
        ForMove(j);
    }
}

bool qvArcCursor::AtArc() const
{
    return !m_arcs.IsNull() && m_cursor != m_arcs->end();
}

const qvArcCursor::ArcPointer& qvArcCursor::BeforeInterpolation(uint64_t i)
{
    if (AtArc())
    {
        // For an arc over 3 to 6, moves 4 and 5 set place 1, 6 changes nothing, and 7 drops the
        // record and steps on. One call passes at most one arc, so no index may be skipped.
        if (m_cursor->m_first < i && i < m_cursor->m_last)
        {
            if (!m_arc.IsNull())
                m_arc->m_place = 1;
        }
        else if (i > m_cursor->m_last)
        {
            m_arc = ArcPointer();
            ++m_cursor;
        }
    }
    return m_arc;
}

bool qvArcCursor::StartsArc(uint64_t i)
{
    if (!AtArc() || i != m_cursor->m_first)
        return false;
    m_arc = m_cursor->m_arc;
    if (m_arc.IsNull())
        misc::ThrowNullPointerAccess();
    return true;
}

const qvArcCursor::ArcPointer& qvArcCursor::ForMove(uint64_t i)
{
    if (AtArc() && !m_arc.IsNull())
    {
        // The first test wins when an arc has a single move, giving place 0.
        if (i == m_cursor->m_first)
            m_arc->m_place = 0;
        else if (i == m_cursor->m_last)
            m_arc->m_place = 2;
    }
    return m_arc;
}

void MarkInsertedFrom(post::qvPostedMove& move, const post::qvPostedMove& source)
{
    move.SetHasInput(true);
    // A source without input gives index 0.
    move.SetInputMoveIndex(source.HasNoInput() ? 0 : source.GetInputMoveIndex());
    move.SetInputInserted(true);
}
