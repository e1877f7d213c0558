/*
 * Compares two moves by class, position and orientation. CompareMovesExactly uses double dispatch:
 * the first move's visit reveals its class and creates the typed visitor for it, which the second
 * move then accepts. That visitor calls MovesMatch when the classes agree and otherwise reports
 * false. The result travels back through the GetResult calls, so these must follow the visits.
 */
#include "foundation/tools/qvMovesCompMethods.h"

namespace cadcam
{
namespace qvMovesCompMethods
{

bool MovesMatch(const qvCNCMove& a, const qvCNCMove& b, double positionTolerance,
                double cosineThreshold)
{
    const qvTPoint3d<double>& pa = a.GetPosition();
    const qvTPoint3d<double>& pb = b.GetPosition();
    const double dx = pa.x - pb.x;
    const double dy = pa.y - pb.y;
    const double dz = pa.z - pb.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    // The negated form also rejects a NaN distance. As the comparison is strict, a tolerance of 0
    // matches nothing, not even identical positions.
    if (!(positionTolerance * positionTolerance > d2))
        return false;

    const qvTPoint3d<double>& oa = a.GetOrientation();
    const qvTPoint3d<double>& ob = b.GetOrientation();
    const double dot = oa.x * ob.x + oa.y * ob.y + oa.z * ob.z;
    const double nA = oa.x * oa.x + oa.y * oa.y + oa.z * oa.z;
    const double nB = ob.x * ob.x + ob.y * ob.y + ob.z * ob.z;
    // The test cosine > threshold means dot > threshold * |oa| * |ob|. Both sides are squared to
    // avoid the roots, which loses their signs, so the cases below sort these out first.
    const double bound = cosineThreshold * cosineThreshold * nA * nB;
    // A cosine of 0 or more beats any negative threshold. Otherwise the squares decide: (0, 0, 2)
    // and (0, 0, 5) with threshold 0.9 give 100 > 0.81 * 4 * 25 = 81, a match. A zero-length
    // orientation gives 0 > 0 and fails here.
    if (dot >= 0.0)
        return cosineThreshold < 0.0 || dot * dot > bound;
    if (cosineThreshold > 0.0)
        return false;
    // With both sides negative, squaring reverses the order: for unit vectors, cosine -0.5 and
    // threshold -0.8 give 0.25 < 0.64, a match. A threshold of 0 makes the bound 0 and fails.
    return dot * dot < bound;
}

bool CompareMovesExactly(const qvCNCMove& a, const qvCNCMove& b, double positionTolerance,
                         double cosineThreshold)
{
    // The dispatch needs modifiable moves; the visitors only read them.
    qvMoveExactCompare compare(const_cast<qvCNCMove*>(&b), positionTolerance, cosineThreshold);
    // The first move accepts the visitor and the second waits inside it; the order fixes which
    // class the typed visitor is built for.
    const_cast<qvCNCMove&>(a).AcceptVisitor(compare);
    return compare.GetResult();
}

qvMoveExactCompare::qvMoveExactCompare(qvCNCMove* second, double positionTolerance,
                                       double cosineThreshold)
    : m_second(second), m_result(false), m_positionTolerance(positionTolerance),
      m_cosineThreshold(cosineThreshold)
{
}

qvMoveExactCompare::~qvMoveExactCompare() = default;

void qvMoveExactCompare::Visit(qv5axMove& move)
{
    // The typed visitor keeps a bare pointer to the first move, which is enough as it lives no
    // longer than this call.
    qv5axMoveExactCompare typed(&move, m_positionTolerance, m_cosineThreshold);
    m_second->AcceptVisitor(typed);
    m_result = typed.GetResult();
}

void qvMoveExactCompare::Visit(qv3axMove& move)
{
    qv3axMoveExactCompare typed(&move, m_positionTolerance, m_cosineThreshold);
    m_second->AcceptVisitor(typed);
    m_result = typed.GetResult();
}

void qvMoveExactCompare::Visit(qvCNCMove& move)
{
    qvCNCMoveExactCompare typed(&move, m_positionTolerance, m_cosineThreshold);
    m_second->AcceptVisitor(typed);
    m_result = typed.GetResult();
}

qvCNCMoveExactCompare::qvCNCMoveExactCompare(const qvCNCMove* first, double positionTolerance,
                                             double cosineThreshold)
    : m_first(first), m_positionTolerance(positionTolerance), m_cosineThreshold(cosineThreshold),
      m_result(false)
{
}

qvCNCMoveExactCompare::~qvCNCMoveExactCompare() = default;

void qvCNCMoveExactCompare::Visit(qv5axMove&)
{
    // A different class is a mismatch however close the positions are.
    m_result = false;
}

void qvCNCMoveExactCompare::Visit(qv3axMove&)
{
    m_result = false;
}

void qvCNCMoveExactCompare::Visit(qvCNCMove& move)
{
    m_result = MovesMatch(*m_first, move, m_positionTolerance, m_cosineThreshold);
}

qv3axMoveExactCompare::qv3axMoveExactCompare(const qv3axMove* first, double positionTolerance,
                                             double cosineThreshold)
    : m_first(first), m_positionTolerance(positionTolerance), m_cosineThreshold(cosineThreshold),
      m_result(false)
{
}

qv3axMoveExactCompare::~qv3axMoveExactCompare() = default;

void qv3axMoveExactCompare::Visit(qv5axMove&)
{
    m_result = false;
}

void qv3axMoveExactCompare::Visit(qv3axMove& move)
{
    m_result = MovesMatch(*m_first, move, m_positionTolerance, m_cosineThreshold);
}

void qv3axMoveExactCompare::Visit(qvCNCMove&)
{
    m_result = false;
}

qv5axMoveExactCompare::qv5axMoveExactCompare(const qv5axMove* first, double positionTolerance,
                                             double cosineThreshold)
    : m_first(first), m_positionTolerance(positionTolerance), m_cosineThreshold(cosineThreshold),
      m_result(false)
{
}

qv5axMoveExactCompare::~qv5axMoveExactCompare() = default;

void qv5axMoveExactCompare::Visit(qv5axMove& move)
{
    // Position and orientation decide here as well; the auxiliary vectors are not compared.
    m_result = MovesMatch(*m_first, move, m_positionTolerance, m_cosineThreshold);
}

void qv5axMoveExactCompare::Visit(qv3axMove&)
{
    m_result = false;
}

void qv5axMoveExactCompare::Visit(qvCNCMove&)
{
    m_result = false;
}

} // namespace qvMovesCompMethods
} // namespace cadcam
