/*
 * Runs a contact check over a move that is cut into sub-motions and joins the answers into one
 * interval on the time scale of the whole move. The public checks differ only in the small
 * function they hand to CheckPieces, which sets one sub-motion after another on a copy, so the
 * caller's const primitive keeps its own motion.
 */
#include "verifier/collision/qvCollSplitChecker.h"

#include "verifier/collision/qvCollPrimitiveGeoMaker.h"

#include <algorithm>

namespace cc
{

template <class Check>
qvCheckRes qvCollSplitChecker::CheckPieces(const qvCollPrimitiveGeo& primitive,
                                           const Check& check) const
{
    const int n = m_subMotions->Count();
    qvCheckRes result = qvCheckRes::NoContact();
    qvCollPrimitiveGeoMaker maker;
    const misc::qvAutoPointer<qvCollPrimitiveGeo> copy = maker.Make(primitive);
    for (int i = 0; i < m_subMotions->Count(); ++i)
    {
        copy->SetMotion(*m_subMotions->At(i));
        const qvCheckRes piece = check(*copy);
        if (!piece.hit)
            continue;
        result.hit = true;
        // Piece i covers i/n to (i+1)/n of the move: with n = 4 and i = 1, a local time of 0.5
        // becomes 0.25 + 0.125 = 0.375. The cast keeps i / n from being an integer division. A gap
        // between two touching pieces is covered by the joined interval.
        result.t0 = std::min(result.t0, static_cast<double>(i) / n + piece.t0 / n);
        result.t1 = std::max(result.t1, static_cast<double>(i) / n + piece.t1 / n);
    }
    return result;
}

qvCheckRes qvCollSplitChecker::CheckPoint(const qvCollPrimitiveGeo& primitive,
                                          const cadcam::qvTPoint3d<double>& point) const
{
    return CheckPieces(primitive,
                       [&point](const qvCollPrimitiveGeo& copy) { return copy.CheckPoint(point); });
}

qvCheckRes qvCollSplitChecker::CheckTriangle(const qvCollPrimitiveGeo& primitive,
                                             const qvCollTriangle& triangle) const
{
    return CheckPieces(primitive, [&triangle](const qvCollPrimitiveGeo& copy)
                       { return copy.CheckTriangle(triangle); });
}

qvCheckRes qvCollSplitChecker::CheckLine(const qvCollPrimitiveGeo& primitive,
                                         const qvCollLine& line) const
{
    return CheckPieces(primitive,
                       [&line](const qvCollPrimitiveGeo& copy) { return copy.CheckLine(line); });
}

} // namespace cc
