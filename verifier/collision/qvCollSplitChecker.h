#pragma once

#include "verifier/collision/qvCollPrimitiveGeo.h"

namespace cc
{

// Checks a primitive over the sub-motions of its motion, on a copy, and maps
// the contact of each piece back to the whole move.
class qvCollSplitChecker
{
public:
    // The sub-motions stay with their owner.
    explicit qvCollSplitChecker(const qvDynamicPosVector& subMotions) : m_subMotions(&subMotions) {}

    qvCheckRes CheckPoint(const qvCollPrimitiveGeo& primitive,
                          const cadcam::qvTPoint3d<double>& point) const;
    qvCheckRes CheckTriangle(const qvCollPrimitiveGeo& primitive,
                             const qvCollTriangle& triangle) const;
    qvCheckRes CheckLine(const qvCollPrimitiveGeo& primitive, const qvCollLine& line) const;

private:
    template <class Check>
    qvCheckRes CheckPieces(const qvCollPrimitiveGeo& primitive, const Check& check) const;

    const qvDynamicPosVector* m_subMotions;
};

} // namespace cc
