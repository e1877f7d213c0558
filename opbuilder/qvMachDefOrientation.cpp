/*
 * Works out locked rotary angles, tool and spindle rotations and a part offset from a post machine
 * definition. The four public functions keep no state and do not call one another; the two that
 * build matrices multiply them through Product. Matrices act on column vectors and hold the
 * translation in the fourth column, so in a product the right factor acts first.
 */
#include "opbuilder/qvMachDefOrientation.h"

#include <cmath>

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvSafeMath.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "opbuilder/qvTransformationMatrixFactory.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvMovePosters.h"

namespace
{
typedef cadcam::qvTPoint3d<double> Point;
typedef cadcam::qvMatrix<double, 4, 4> Matrix;
typedef cadcam::qvMatrix<double, 4, 1> Column;

// Directions agree, and opposite ones are opposite, this closely.
const double kDirectionTolerance = 1e-12;
// A squared cross product up to this gives no alignment axis.
const double kSquaredAxisTolerance = 1e-24;
const double kDegreesPerRadian = 57.29577951308232;
const double kHalfTurn = 180.0;

// a x b, column by column with the foundation's matrix-column product.
Matrix Product(const Matrix& a, const Matrix& b)
{
    Matrix result;
    for (int column = 0; column < 4; ++column)
    {
        Column c;
        for (int row = 0; row < 4; ++row)
            c.m_values[row] = b(row, column);
        const Column product = a * c;
        for (int row = 0; row < 4; ++row)
            result(row, column) = product.m_values[row];
    }
    return result;
}

// The matrix with its translation elements set to 0.
Matrix RotationPart(const Matrix& matrix)
{
    Matrix rotation = matrix;
    rotation(0, 3) = 0.0;
    rotation(1, 3) = 0.0;
    rotation(2, 3) = 0.0;
    return rotation;
}

// The identity with the matrix's translation.
Matrix TranslationPart(const Matrix& matrix)
{
    // This matrix times RotationPart of the same matrix gives the matrix back, provided its bottom
    // row is 0, 0, 0, 1.
    return qvTransformationMatrixFactory::CreateWorkPieceTransformation(
        Point(matrix(0, 3), matrix(1, 3), matrix(2, 3)));
}
} // namespace

bool GetLockedRotaryAngles(const misc::qvAutoPointer<post::qvMachDef>& definition, double& first,
                           double& second)
{
    switch (post::qvMachDefUtils::GetMachDefAxisCount(definition))
    {
    case 4:
    {
        const misc::qvAutoPointer<post::qv4axMachDef> four =
            post::qvMachDefUtils::SafeCast4axMachDef(definition);
        // With limits of 90 and 90, first becomes 90 and second keeps the caller's value.
        if (four->GetMinAngle() != four->GetMaxAngle())
            return false;
        first = four->GetMinAngle();
        return true;
    }
    case 5:
    {
        const misc::qvAutoPointer<post::qv5axMachDef> five =
            post::qvMachDefUtils::SafeCast5axMachDef(definition);
        // The two axes are tested independently, so one or both outputs may be written. The single
        // result does not tell which, so a caller that needs to know must compare with the values
        // it put in.
        bool locked = false;
        if (five->GetFirstMinAngle() == five->GetFirstMaxAngle())
        {
            first = five->GetFirstMinAngle();
            locked = true;
        }
        if (five->GetSecondMinAngle() == five->GetSecondMaxAngle())
        {
            second = five->GetSecondMinAngle();
            locked = true;
        }
        return locked;
    }
    default:
        return false;
    }
}

Matrix& CreateSpindleAlignment(Matrix& out, const misc::qvAutoPointer<post::qvMachDef>& definition,
                               double extraAngle, double toolAngle)
{
    // Makes the early return below give the identity. The holder transform is read after this, so
    // out must not be that same matrix.
    out.SetIdentity();
    const post::qvMachDef& machine = *definition;

    Point s = machine.GetSpindleDirection();
    post::NormalizeMachDefDirection(s);
    Point v(0.0, 0.0, 1.0);
    const post::qvMachDef::MatrixPointer& tool = machine.GetHolderTransform();
    if (!tool.IsNull())
    {
        // The rotation part applied to (0, 0, 1) is its third column.
        Point t((*tool)(0, 2), (*tool)(1, 2), (*tool)(2, 2));
        post::NormalizeMachDefDirection(t);
        // A tool direction along +Z becomes v and leaves the spindle as the target. Any other tool
        // direction becomes the target s itself, in place of the spindle, and v stays (0, 0, 1).
        if (std::fabs(t * Point(0.0, 0.0, 1.0) - 1.0) <= kDirectionTolerance)
            v = t;
        else
            s = t;
    }

    const double d = s * v;
    if (std::fabs(d - 1.0) <= kDirectionTolerance)
        return out;

    // Crossing in this order gives the axis about which a positive angle turns v towards s. For s
    // = (1, 0, 0) and v = (0, 0, 1) it is (0, 1, 0), d is 0 and the angle is 90.
    Point a = v.Cross(s);
    double angle = 0.0;
    if (a * a > kSquaredAxisTolerance)
    {
        post::NormalizeMachDefDirection(a);
        angle = misc::SafeAcos(d / (s.Length() * v.Length())) * kDegreesPerRadian;
    }
    else
    {
        // Parallel directions have no cross product to use as an axis. As v lies along Z here, Y
        // is perpendicular to it, and half a turn about Y takes v to the opposite s.
        a = Point(0.0, 1.0, 0.0);
        angle = std::fabs(d + 1.0) <= kDirectionTolerance ? kHalfTurn : 0.0;
    }

    Matrix m0;
    Matrix m1;
    cadcam::CreateRotationMatrix(m0, v, toolAngle);
    cadcam::CreateRotationMatrix(m1, a, angle + extraAngle);
    // The turn by toolAngle comes first, while v is still its axis, so it leaves v where it is.
    // The other order would turn about v after the tool had moved to s and could carry it off
    // again. extraAngle adds to the turn about a: with 90 degrees between v and s, an extra 10
    // makes 100.
    out = Product(m1, m0);
    return out;
}

Matrix& CombineToolTransforms(Matrix& out, const misc::qvAutoPointer<post::qvMachDef>& definition,
                              double toolLength, const misc::qvAutoPointer<Matrix>& second)
{
    const Matrix t =
        qvTransformationMatrixFactory::CreateHolderTranformation(*definition, toolLength);
    const Matrix r1 = RotationPart(t);
    const Matrix t1 = TranslationPart(t);
    if (second.IsNull())
    {
        out = Product(t1, r1);
        return out;
    }
    const Matrix r2 = RotationPart(*second);
    const Matrix t2 = TranslationPart(*second);
    // The two translations simply add up, and the rotation of second does not turn the tool's
    // translation, as a plain product of both transforms would. If T moves by (0, 0, -50) and
    // second by (10, 0, 0), the result moves by (10, 0, -50) whatever the rotations are.
    out = Product(Product(t2, t1), Product(r1, r2));
    return out;
}

Point Compute3axPartOffset(const post::qv3axMachDef& definition, const Point& machinePoint,
                           double toolLength, const Point& partPoint)
{
    // The copy with the unit axes; its construction recomputes what the
    // definition derives from them. Already validated or not, it is not
    // validated again.
    const post::qv3axMachDef unitAxes(
        definition.GetUnits(), definition.GetSpindleDirection(), definition.GetMinimum(),
        definition.GetMaximum(), Point(1.0, 0.0, 0.0), Point(0.0, 1.0, 0.0), Point(0.0, 0.0, 1.0),
        definition.GetWorkpieceTransform(), definition.GetHolderTransform(), false);

    Point q = partPoint;
    // With identity axes the part point is used as it stands and no matrix is inverted.
    if (!definition.AreAxesIdentity())
        cadcam::Transform(q, mathdef::Invert4x4(*definition.GetInverseAxesMatrix()));

    const Point zero;
    const post::qv3axMovePoster poster(unitAxes, post::qvLTXParam(definition.GetUnits()), zero,
                                       toolLength);
    const Point m = post::Compute3axMachinePosition(poster, zero, toolLength, machinePoint);
    // Added to m, this offset gives q: q = (10, 0, 0) and m = (4, 0, -50) yield (6, 0, 50). That
    // holds because m was computed with a zero origin and contains no part offset yet.
    return q - m;
}
