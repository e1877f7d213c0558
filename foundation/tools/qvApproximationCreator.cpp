/*
 * Turns a tool into the approximation that belongs to its class. The Visit overload for that class
 * names the approximation type and passes the tool to Create, which builds the object with the two
 * stored tolerances and keeps it in m_approximation. GetApproximation hands it out, so the visit
 * has to come first.
 */
#include "foundation/tools/qvApproximationCreator.h"

#include "foundation/tools/qvBarrelApproximations.h"
#include "foundation/tools/qvGenericRevolvedApproximation.h"
#include "foundation/tools/qvHoleToolApproximations.h"
#include "foundation/tools/qvMillApproximations.h"
#include "foundation/tools/qvWireTool.h"

namespace cadcam
{

// Both tolerances stay fixed for the creator's lifetime and apply to each tool it visits.
template <class T>
qvRevolvedToolApproximationCreator<T>::qvRevolvedToolApproximationCreator(T chordTolerance,
                                                                          T profileTolerance)
    : m_chordTolerance(chordTolerance), m_profileTolerance(profileTolerance)
{
}

// A appears in no parameter, so the caller must name it, while Tool is deduced. A needs a
// constructor that takes the tool, the chord tolerance and the profile tolerance, in that order.
template <class T>
template <class A, class Tool>
void qvRevolvedToolApproximationCreator<T>::Create(const Tool& tool)
{
    // Built first, so a failed construction keeps the previous approximation.
    misc::qvAutoPointer<qvRevolvedToolApproximation<T>> created(
        new A(tool, m_chordTolerance, m_profileTolerance));
    m_approximation = created;
}

// A creator that visited a drill and then a wire tool still returns the drill's approximation.
template <class T> void qvRevolvedToolApproximationCreator<T>::Visit(const qvWireTool&) {}
template <class T> void qvRevolvedToolApproximationCreator<T>::Visit(const qvLatheTool&) {}
template <class T> void qvRevolvedToolApproximationCreator<T>::Visit(const qvRevolvedTool&) {}

// Approximation is passed as a bare template name; the macro adds <T>.
#define QV_CREATOR_VISIT(Tool, Approximation)                                                      \
    template <class T> void qvRevolvedToolApproximationCreator<T>::Visit(const Tool& tool)         \
    {                                                                                              \
        Create<Approximation<T>>(tool);                                                            \
    }

// The explicit instantiation for double has to stay after this list, because it only emits members
// already defined at that point.
QV_CREATOR_VISIT(qvGenericRevolvedTool, qvGenericRevolvedApproximation)
QV_CREATOR_VISIT(qvConvexTipMill, qvConvexTipMillApproximation)
QV_CREATOR_VISIT(qvBarrelMill, qvBarrelMillApproximation)
QV_CREATOR_VISIT(qvTapRH, qvTapRHApproximation)
QV_CREATOR_VISIT(qvTapLH, qvTapLHApproximation)
QV_CREATOR_VISIT(qvTaperMill, qvTaperMillApproximation)
QV_CREATOR_VISIT(qvSpotDrill, qvSpotDrillApproximation)
QV_CREATOR_VISIT(qvSpherMill, qvSpherMillApproximation)
QV_CREATOR_VISIT(qvSlotMill, qvSlotMillApproximation)
QV_CREATOR_VISIT(qvReamer, qvReamerApproximation)
QV_CREATOR_VISIT(qvRadMill, qvRadMillApproximation)
QV_CREATOR_VISIT(qvLolMill, qvLolMillApproximation)
QV_CREATOR_VISIT(qvFaceMill, qvFaceMillApproximation)
QV_CREATOR_VISIT(qvEndMill, qvEndMillApproximation)
QV_CREATOR_VISIT(qvDrill, qvDrillApproximation)
QV_CREATOR_VISIT(qvDoveMill, qvDoveMillApproximation)
QV_CREATOR_VISIT(qvCtrDrill, qvCtrDrillApproximation)
QV_CREATOR_VISIT(qvCSink, qvCSinkApproximation)
QV_CREATOR_VISIT(qvCntrBore, qvCntrBoreApproximation)
QV_CREATOR_VISIT(qvChamferMill, qvChamferMillApproximation)
QV_CREATOR_VISIT(qvBullMill, qvBullMillApproximation)
QV_CREATOR_VISIT(qvBoreBar, qvBoreBarApproximation)

template class qvRevolvedToolApproximationCreator<double>;

} // namespace cadcam
