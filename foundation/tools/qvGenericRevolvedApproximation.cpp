/*
 * Builds the outline of a tool made of revolved parts by offsetting the contour of each part,
 * shifting it to its height and appending it to a running contour. The constructor prepares
 * separate cutting and non-cutting contours from the parts' own base heights and keeps them for
 * later requests. Asking for both kinds together instead restacks the shaft part by part on each
 * call. Pieces that need joining are tied to the axis by horizontal lines, so parts of different
 * radii can follow one another.
 */
#include "foundation/tools/qvGenericRevolvedApproximation.h"

#include "foundation/cadcam/qv2dContourTransformationFactory.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/tools/qvProfileOffsetting.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>
#include <string>

namespace cadcam
{

namespace
{

const char* const kNullPointerText = "Accessing QV_NULL pointer";

// The position counts from 1 within its kind, so a failure in the second cutting part is reported
// as "CUTTINGPART: 2".
[[noreturn]] void ThrowNotConnected(const char* partKind, int position)
{
    throw misc::qvException(0,
                            std::string("Could not connect passed contours ( ") + partKind + ": " +
                                std::to_string(position) + " ) ",
                            nullptr);
}

// Runs one part's step; a failed join names the part, other CAD/CAM errors
// are thrown again as they were.
template <class Action> void ForPart(const char* partKind, int position, const Action& action)
{
    try
    {
        action();
    }
    catch (const qvcadcamException& error)
    {
        if (error.GetErrorCode() == qvcadcamException::CONTOURS_NOT_CONNECTED)
            ThrowNotConnected(partKind, position);
        error.Throw();
    }
    catch (qvcadcamException::errorIDD id)
    {
        // The error may also arrive as a bare code instead of an exception object and then needs
        // the same translation.
        if (id == qvcadcamException::CONTOURS_NOT_CONNECTED)
            ThrowNotConnected(partKind, position);
        throw;
    }
}

} // namespace

template <class T>
qvGenericRevolvedApproximation<T>::qvGenericRevolvedApproximation(const qvGenericRevolvedTool& tool,
                                                                  const T& chordTolerance,
                                                                  const T& profileTolerance)
    : qvRevolvedToolApproximation<T>(chordTolerance, profileTolerance), m_tool(tool)
{
    BuildPartContours();
}

template <class T>
qv2dContour<T>
qvGenericRevolvedApproximation<T>::OffsetPart(const qvToolPartDefinition<T>& part) const
{
    const qvRevolvedSolidDefinition<T> solid = this->GetRevolvedSolid(part);
    return OffsetProfileContour(solid.GetContour(), this->m_chordTolerance,
                                this->m_profileTolerance);
}

// Appends to the two member contours without clearing them, so it has to run once, on a freshly
// constructed object.
template <class T> void qvGenericRevolvedApproximation<T>::BuildPartContours()
{
    int position = 1;
    for (const auto& entry : m_tool.GetCuttingParts())
    {
        ForPart("CUTTINGPART", position++,
                [&]()
                {
                    qv2dContour<T> piece = OffsetPart(entry.m_part);
                    if (std::fabs(entry.m_baseHeight) > kApproximationTolerance)
                        piece = TranslateContourY(piece, static_cast<T>(entry.m_baseHeight));
                    AppendProfilePiece(m_cuttingPartContour, piece);
                });
    }
    position = 1;
    for (const auto& entry : m_tool.GetNonCuttingParts())
    {
        ForPart("NONCUTTINGPART", position++,
                [&]()
                {
                    qv2dContour<T> piece = OffsetPart(entry.m_part);
                    if (std::fabs(entry.m_baseHeight) > kApproximationTolerance)
                        piece = TranslateContourY(piece, static_cast<T>(entry.m_baseHeight));
                    AppendProfilePiece(m_nonCuttingPartContour, piece);
                });
    }
}

template <class T>
void qvGenericRevolvedApproximation<T>::AppendProfilePiece(qv2dContour<T>& dest,
                                                           const qv2dContour<T>& piece) const
{
    if (piece.IsEmpty())
        return;
    const auto start = piece.GetStartPoint();
    const auto end = piece.GetEndPoint();
    // The comparison is exact, so ends differing by a rounding error count as an open piece.
    // Example: dest ends at (3, 10) and the piece starts at (5, 10). Then dest gains a line to (0,
    // 10) and the copy begins with one from (0, 10) to (5, 10), so the two meet on the axis.
    const bool join = this->m_profileTolerance > kApproximationTolerance ||
                      start->GetX() != end->GetX() || start->GetY() != end->GetY();
    if (join)
        CloseEndToAxis(dest);
    // The piece is const and may need a line put in front, so the work is done on a copy.
    qv2dContour<T> copy(piece);
    if (join)
        OpenStartFromAxis(copy);
    for (const auto& element : copy.GetElements())
        dest.PushBack(element);
}

template <class T> void qvGenericRevolvedApproximation<T>::CloseEndToAxis(qv2dContour<T>& contour)
{
    if (contour.IsEmpty())
        return;
    const auto end = contour.GetEndPoint();
    // An end already on the axis gets no line, as it would have no length.
    if (end->GetX() <= kApproximationTolerance)
        return;
    contour.PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(
        new qv2dLine<T>(qv2dPoint<T>(*end), qv2dPoint<T>(0, end->GetY()))));
}

template <class T>
void qvGenericRevolvedApproximation<T>::OpenStartFromAxis(qv2dContour<T>& contour)
{
    if (contour.IsEmpty())
        return;
    const auto start = contour.GetStartPoint();
    if (start->GetX() <= kApproximationTolerance)
        return;
    contour.Insert(contour.GetElements().begin(),
                   misc::qvAutoPointer<qv2dGeometry<T>>(
                       new qv2dLine<T>(qv2dPoint<T>(0, start->GetY()), qv2dPoint<T>(*start))));
}

template <class T> qv2dContour<T> qvGenericRevolvedApproximation<T>::BuildStackedProfile() const
{
    qv2dContour<T> result;
    const auto& shaft = m_tool.GetShaft();
    if (shaft.IsNull())
        throw misc::qvException(0, kNullPointerText, nullptr);
    T height = 0;
    for (const auto& part : *shaft)
    {
        if (part.IsNull())
            throw misc::qvException(0, kNullPointerText, nullptr);
        qv2dContour<T> piece = OffsetPart(*part);
        if (std::fabs(height) > kApproximationTolerance)
            piece = TranslateContourY(piece, height);
        // Added after the piece is placed, so a part starts where the previous ones end: heights
        // 10, 5 and 20 put the parts at 0, 10 and 15. The height is read from the solid, not from
        // the offset contour, so offsetting does not shift the later parts.
        height += this->GetRevolvedSolid(*part).GetHeight();
        AppendProfilePiece(result, piece);
    }
    return result;
}

template <class T>
qv2dContour<T>
qvGenericRevolvedApproximation<T>::GetProfileContour(const qvProfilePartFlags& parts) const
{
    qv2dContour<T> result;
    if (parts.withCuttingPart && parts.withNonCuttingPart)
    {
        // The two prepared contours hold their parts separately, so the shaft's own order of
        // cutting and non-cutting parts has to be rebuilt from the list.
        AppendProfilePiece(result, BuildStackedProfile());
    }
    else
    {
        if (parts.withCuttingPart)
            AppendProfilePiece(result, GetCuttingPartContour());
        if (parts.withNonCuttingPart)
            AppendProfilePiece(result, GetNonCuttingPartContour());
    }
    if (parts.withArbor)
        AppendProfilePiece(result, this->GetArborContour());
    if (parts.withHolder)
        AppendProfilePiece(result, this->GetHolderContour());
    return result;
}

// The member definitions live in this source file, so another T needs its own instantiation here
// to link.
template class qvGenericRevolvedApproximation<double>;

} // namespace cadcam
