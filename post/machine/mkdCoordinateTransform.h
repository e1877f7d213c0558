#pragma once

#include "post/machine/mkdKinematicObject.h"

namespace veskan
{

// A frame of the machine: its world matrix is placement x local, and every
// change of it travels to the objects mounted on it through the tree.
class mkdCoordinateTransform : public mkdKinematicObject
{
public:
    mkdCoordinateTransform(const std::string& name, measures::qvUnitsFactory::Units units);
    mkdCoordinateTransform(const mkdCoordinateTransform& other);
    ~mkdCoordinateTransform() override;

    // Only the translation of the initial value is a length; the other
    // matrices follow from the tree and the axis values.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void SetMatrix(const mkdMatrix& matrix) override;
    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;

    // Recomputes the world matrix and reports it.
    void SetLocalMatrix(const mkdMatrix& matrix);
    const mkdMatrix& GetLocalMatrix() const { return m_localMatrix; }
    const mkdMatrix& GetWorldMatrix() const { return m_worldMatrix; }

    // The matrix given in the machine file; carried, never applied.
    const mkdMatrix& GetInitialValue() const { return m_initialValue; }
    void SetInitialValue(const mkdMatrix& matrix) { m_initialValue = matrix; }

protected:
    // The world matrix from the stored placement and local matrix.
    void UpdateWorldMatrix();

private:
    mkdMatrix m_localMatrix;
    mkdMatrix m_initialValue;
    mkdMatrix m_worldMatrix;
};

} // namespace veskan
