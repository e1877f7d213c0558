/*
 * Walks a tool path through its nested containers (passes, slices, sections, fits, moves) to count
 * or scale its moves, and keeps markers for single moves in a map keyed by the move pointer. What
 * depends on the concrete type of a move or section is done by visitors: one scales moves, the
 * other records whether a section is a link.
 */
#include "foundation/post/qvToolPath.h"

#include "foundation/misc/qvcadcamException.h"

namespace cadcam
{

namespace
{

// Hands back the reference it was given, so the check can stand inside an expression such as
// CheckedPointer(pass)->GetContainers().
template <class P> const P& CheckedPointer(const P& pointer)
{
    if (pointer.IsNull())
        misc::ThrowNullPointerAccess();
    return pointer;
}

qvTPoint3d<double> Scaled(const qvTPoint3d<double>& p, double factor)
{
    return qvTPoint3d<double>(p.x * factor, p.y * factor, p.z * factor);
}

} // namespace

qvCNCMoveScaleVisitor::~qvCNCMoveScaleVisitor() = default;

void qvCNCMoveScaleVisitor::Visit(qv5axMove& move)
{
    move.SetPosition(Scaled(move.GetPosition(), m_factor));
    // The second extra vector is a direction.
    if (move.GetAuxVectorsPresent())
        move.SetAuxVector1(Scaled(move.GetAuxVector1(), m_factor));
}

void qvCNCMoveScaleVisitor::Visit(qv3axMove& move)
{
    move.SetPosition(Scaled(move.GetPosition(), m_factor));
}

void qvCNCMoveScaleVisitor::Visit(qvCNCMove& move)
{
    move.SetPosition(Scaled(move.GetPosition(), m_factor));
}

void qvToolPath::qvSectionInfoGetter::Visit(const qvTPLink& section)
{
    m_isLink = true;
    m_linkType = section.GetLinkType();
}

void qvToolPath::qvSectionInfoGetter::Visit(const qvTPContour&)
{
    m_isLink = false;
}

// A section that arrives as the plain base type is neither a link nor a contour, so no answer is
// recorded for it.
void qvToolPath::qvSectionInfoGetter::Visit(const qvTPSection&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_SECTION_TYPE);
}

qvToolPath::qvToolPath(measures::qvUnitsFactory::Units units) : measures::qvMeasurable(units) {}

qvToolPath::~qvToolPath()
{
    // The markers hold references to moves of the passes: they go first.
    m_markers.clear();
}

// Adds a pass only to an empty path; a second call changes nothing.
void qvToolPath::PrepareInsert()
{
    if (GetContainers().empty())
        GetContainers().push_back(qvTPPassPointer(new qvTPPass()));
}

uint32_t qvToolPath::GetMoveCount() const
{
    uint32_t count = 0;
    // Two fits of 3 and 4 moves give 7, wherever they sit in the tree. An empty container adds
    // nothing, but a null pointer at one of these levels throws.
    for (const qvTPPassPointer& pass : GetContainers())
        for (const qvTPSlicePointer& slice : CheckedPointer(pass)->GetContainers())
            for (const qvTPSectionPointer& section : CheckedPointer(slice)->GetContainers())
                for (const qvTPSectionFitPointer& fit : CheckedPointer(section)->GetContainers())
                    count += static_cast<uint32_t>(CheckedPointer(fit)->size());
    return count;
}

int32_t qvToolPath::GetLinkType(const const_iterator& position) const
{
    // Pass position, then slice position, whose node is the section.
    const qvTPSectionPointer& section = *position.GetInnerPosition().GetInnerPosition().GetNode();
    qvSectionInfoGetter info;
    CheckedPointer(section)->AcceptVisitor(info);
    if (!info.IsLink())
        throw qvcadcamException(qvcadcamException::MOVE_NOT_IN_LINK);
    return info.GetLinkType();
}

bool qvToolPath::HasGenericMarkers(const qvMovePointer& move) const
{
    // A null move throws here; it is not answered with false.
    CheckedPointer(move);
    return m_markers.find(move) != m_markers.end();
}

const qvMoveMarkerList& qvToolPath::GetGenericMarkers(const qvMovePointer& move) const
{
    CheckedPointer(move);
    qvMoveMarkerMap::const_iterator found = m_markers.find(move);
    // A move without markers is an error here; HasGenericMarkers asks the same question without
    // throwing.
    if (found == m_markers.end())
        throw misc::qvException(0, "No generic markers are found for the current position",
                                nullptr);
    return found->second;
}

void qvToolPath::AddGenericMarker(const const_iterator& position,
                                  const misc::qvAutoPointer<qvMoveMarker>& marker)
{
    AddMarker(m_markers, *position, marker);
}

void qvToolPath::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    // Only the factor counts, the units are not looked at. Moves are changed in place, so the
    // markers stay attached to the same move objects.
    qvCNCMoveScaleVisitor scale(factor);
    for (const_iterator it = Begin(); it != End(); ++it)
        CheckedPointer(*it)->AcceptVisitor(scale);
}

} // namespace cadcam
