/*
 * Keeps a frame's world matrix equal to its placement times its local matrix. SetMatrix and
 * SetLocalMatrix both store their input, recompute the product and then report it, so the observer
 * receives a world matrix that already includes the change.
 */
#include "post/machine/mkdCoordinateTransform.h"

#include "post/machine/mkdKOVisitors.h"

namespace veskan
{

mkdCoordinateTransform::mkdCoordinateTransform(const std::string& name,
                                               measures::qvUnitsFactory::Units units)
    : mkdKinematicObject(name, units), m_localMatrix(IdentityMatrix()),
      m_initialValue(IdentityMatrix()), m_worldMatrix(IdentityMatrix())
{
}

mkdCoordinateTransform::mkdCoordinateTransform(const mkdCoordinateTransform& other) = default;

mkdCoordinateTransform::~mkdCoordinateTransform() = default;

void mkdCoordinateTransform::Scale(measures::qvUnitsFactory::Units /*units*/, const double& factor)
{
    // Column 3 of rows 0 to 2 is the translation: a factor of 25.4 turns (1, 2, 0) into (25.4,
    // 50.8, 0), and the rotation part stays as it was.
    const float rounded = static_cast<float>(factor);
    for (int row = 0; row < 3; ++row)
        m_initialValue(row, 3) *= rounded;
}

void mkdCoordinateTransform::SetMatrix(const mkdMatrix& matrix)
{
    // The base call must come first, because UpdateWorldMatrix reads the stored placement back
    // through GetMatrix.
    mkdKinematicObject::SetMatrix(matrix);
    UpdateWorldMatrix();
    NotifyWorldMatrixChanged(m_worldMatrix);
}

void mkdCoordinateTransform::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdCoordinateTransform::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

void mkdCoordinateTransform::SetLocalMatrix(const mkdMatrix& matrix)
{
    m_localMatrix = matrix;
    UpdateWorldMatrix();
    NotifyWorldMatrixChanged(m_worldMatrix);
}

void mkdCoordinateTransform::UpdateWorldMatrix()
{
    m_worldMatrix = MultiplyMatrices(GetMatrix(), m_localMatrix);
}

} // namespace veskan
