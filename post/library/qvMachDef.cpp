/*
 * Keeps the part of a machine definition that every kind shares, together with values derived from
 * it: the inverse of the translation axes, a flag for axes close to the identity, and the inverse
 * of the holder transform. The derived values are renewed whenever their source is set, so readers
 * can use them without computing anything. Singular axes are refused on construction, whereas the
 * spindle is checked only by Validate. The free functions supply the tests on directions, some
 * exact and some within a tolerance.
 */
#include "post/library/qvMachDef.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "post/library/qvPostException.h"

#include <cmath>

namespace post
{

namespace
{

bool Same(const qvMachDef::Point& a, const qvMachDef::Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Compares entries and not pointers, so separately allocated equal matrices match. A null
// transform equals only another null one, not an identity matrix.
bool SameTransform(const qvMachDef::MatrixPointer& a, const qvMachDef::MatrixPointer& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if ((*a)(row, column) != (*b)(row, column))
                return false;
    return true;
}

} // namespace

void NormalizeMachDefDirection(qvMachDef::Point& direction)
{
    if (IsZeroDirection(direction))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    // The length is taken before the vector is overwritten: (0, 3, 4) has length 5 and becomes (0,
    // 0.6, 0.8).
    const double length = direction.Length();
    direction = qvMachDef::Point(direction.x / length, direction.y / length, direction.z / length);
}

bool IsZeroDirection(const qvMachDef::Point& direction)
{
    return direction.x == 0.0 && direction.y == 0.0 && direction.z == 0.0;
}

// Each coordinate is tested on its own with the bound included; a NaN coordinate makes the result
// false.
bool AreNearlyEqual(const qvMachDef::Point& a, const qvMachDef::Point& b)
{
    return std::fabs(a.x - b.x) <= kMachDefVectorTolerance &&
           std::fabs(a.y - b.y) <= kMachDefVectorTolerance &&
           std::fabs(a.z - b.z) <= kMachDefVectorTolerance;
}

bool AreParallelDirections(const qvMachDef::Point& a, const qvMachDef::Point& b)
{
    // Normalised first, so that scaled directions are caught at any length.
    qvMachDef::Point u = a;
    qvMachDef::Point v = b;
    NormalizeMachDefDirection(u);
    NormalizeMachDefDirection(v);
    // For unit vectors the length of the cross product is the sine of the angle between them,
    // which vanishes at 0 and at 180 degrees alike. A zero direction has already thrown during
    // normalisation.
    return u.Cross(v).Length() <= kParallelAxesTolerance;
}

// Counts as validated without a call to Validate, because the fixed spindle along Z is not zero.
qvMachDef::qvMachDef()
    : measures::qvMeasurable(measures::qvUnitsFactory::METRIC), m_spindle(0.0, 0.0, 1.0),
      m_kind(AXES_3), m_minimum(-kNoMachineLimit, -kNoMachineLimit, -kNoMachineLimit),
      m_maximum(kNoMachineLimit, kNoMachineLimit, kNoMachineLimit), m_xAxis(1.0, 0.0, 0.0),
      m_yAxis(0.0, 1.0, 0.0), m_zAxis(0.0, 0.0, 1.0), m_axesIdentity(true), m_validated(true)
{
    UpdateAxesMatrix();
}

qvMachDef::qvMachDef(measures::qvUnitsFactory::Units units, const Point& spindle,
                     const Point& minimum, const Point& maximum, const Point& xAxis,
                     const Point& yAxis, const Point& zAxis,
                     const MatrixPointer& workpieceTransform, const MatrixPointer& holderTransform,
                     bool validate)
    : measures::qvMeasurable(units), m_spindle(spindle), m_kind(AXES_3), m_minimum(minimum),
      m_maximum(maximum), m_xAxis(xAxis), m_yAxis(yAxis), m_zAxis(zAxis), m_axesIdentity(true),
      m_validated(validate)
{
    // Runs whatever validate says, so singular axes fail even for a definition that is not to be
    // validated.
    UpdateAxesMatrix();
    m_workpieceTransform = workpieceTransform;
    m_holderTransform = holderTransform;
    UpdateHolderInverse();
    // Named explicitly because the rotary axes of a derived kind do not exist yet at this point; a
    // kind has to check its own part after this constructor.
    if (validate)
        qvMachDef::Validate();
}

qvMachDef::qvMachDef(const qvMachDef& other)
    : measures::qvMeasurable(other), m_spindle(other.m_spindle), m_kind(other.m_kind),
      m_minimum(other.m_minimum), m_maximum(other.m_maximum), m_xAxis(other.m_xAxis),
      m_yAxis(other.m_yAxis), m_zAxis(other.m_zAxis), m_axesIdentity(true),
      m_workpieceTransform(other.m_workpieceTransform), m_holderTransform(other.m_holderTransform),
      m_inverseHolder(other.m_inverseHolder), m_validated(other.m_validated)
{
    // The inverse of the axes is computed afresh for the copy, while the holder inverse is shared
    // like the transforms.
    UpdateAxesMatrix();
}

qvMachDef& qvMachDef::operator=(const qvMachDef& other)
{
    if (this == &other)
        return *this;
    measures::qvMeasurable::operator=(other);
    m_spindle = other.m_spindle;
    m_kind = other.m_kind;
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    m_xAxis = other.m_xAxis;
    m_yAxis = other.m_yAxis;
    m_zAxis = other.m_zAxis;
    // Must follow the three axis assignments, from which it computes the inverse and the flag.
    UpdateAxesMatrix();
    m_workpieceTransform = other.m_workpieceTransform;
    m_holderTransform = other.m_holderTransform;
    m_inverseHolder = other.m_inverseHolder;
    m_validated = other.m_validated;
    return *this;
}

qvMachDef::~qvMachDef() = default;

void qvMachDef::Accept(qvMachineVisitor& visitor) const
{
    // Reaches the overload for the general definition; a kind has to override Accept to be visited
    // as itself.
    visitor.Visit(*this);
}

// Changes the spindle only. The translation axes keep their lengths, so their stored inverse stays
// valid.
void qvMachDef::Normalize()
{
    NormalizeMachDefDirection(m_spindle);
}

void qvMachDef::Validate()
{
    m_validated = true;
    if (IsZeroDirection(m_spindle))
        throw qvPostException(5024);
}

bool qvMachDef::operator==(const qvMachDef& other) const
{
    if (this == &other)
        return true;
    // The validated flag takes part, so two definitions with the same geometry differ if only one
    // of them has been validated.
    return measures::qvMeasurable::operator==(other) && m_kind == other.m_kind &&
           Same(m_spindle, other.m_spindle) && Same(m_minimum, other.m_minimum) &&
           Same(m_maximum, other.m_maximum) && Same(m_xAxis, other.m_xAxis) &&
           Same(m_yAxis, other.m_yAxis) && Same(m_zAxis, other.m_zAxis) &&
           SameTransform(m_workpieceTransform, other.m_workpieceTransform) &&
           SameTransform(m_holderTransform, other.m_holderTransform) &&
           m_validated == other.m_validated;
}

// The axes form the columns of the matrix, so it turns amounts along the axes into a vector, and
// the inverse turns a vector back into amounts along the axes.
void qvMachDef::UpdateAxesMatrix()
{
    Matrix axes;
    axes.SetIdentity();
    const Point* columns[3] = {&m_xAxis, &m_yAxis, &m_zAxis};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            axes(row, column) = (*columns[column])[row];
    // Kept in a local until the determinant has been checked, so a throw leaves the old inverse
    // and flag in place. The flag allows small deviations, but the inverse is still made from the
    // actual axes.
    const bool identity = axes.IsIdentity(kIdentityAxesTolerance);
    if (mathdef::Determinant4x4(axes) == 0.0)
        throw qvPostException(5080);
    m_inverseAxes = MatrixPointer(new Matrix(mathdef::Invert4x4(axes)));
    m_axesIdentity = identity;
}

void qvMachDef::ScaleLimits(double factor)
{
    m_minimum = Point(m_minimum.x * factor, m_minimum.y * factor, m_minimum.z * factor);
    m_maximum = Point(m_maximum.x * factor, m_maximum.y * factor, m_maximum.z * factor);
}

void qvMachDef::SetHolderTransform(const MatrixPointer& transform)
{
    // Changing the matrix behind this pointer later does not renew the inverse; the transform has
    // to be set again.
    m_holderTransform = transform;
    UpdateHolderInverse();
}

// A null inverse means that there is no holder transform. A new matrix is allocated each time
// because copies share the old one, and writing into it would change them too.
void qvMachDef::UpdateHolderInverse()
{
    if (m_holderTransform.IsNull())
        m_inverseHolder = MatrixPointer();
    else
        m_inverseHolder = MatrixPointer(new Matrix(mathdef::Invert4x4(*m_holderTransform)));
}

} // namespace post
