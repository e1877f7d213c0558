#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"

#include <cstdint>

namespace post
{

// Rotary directions and points of two definitions agree this closely.
constexpr double kMachDefVectorTolerance = 1e-12;
// Two rotary directions whose normalised cross product is this small are parallel.
constexpr double kParallelAxesTolerance = 1e-12;
// The translation axes count as the identity this close to it.
constexpr double kIdentityAxesTolerance = 1e-5;
// The bound of every limit that stands for none.
constexpr double kNoMachineLimit = 100000.0;

class qvMachineVisitor;

// The kinematic frame of a machine as posting needs it: spindle, translation
// axes with their limits and the optional workpiece and tool holder
// transforms. The kinds add their rotary axes.
class qvMachDef : public measures::qvMeasurable
{
public:
    using Point = cadcam::qvTPoint3d<double>;
    using Matrix = cadcam::qvMatrix<double, 4, 4>;
    using MatrixPointer = misc::qvAutoPointer<Matrix>;

    // Stored as 32 bits.
    enum NumbersOfAxes : int32_t
    {
        AXES_3 = 0,
        AXES_4 = 1,
        AXES_5 = 2,
        AXES_6 = 3
    };

    qvMachDef();
    // Singular translation axes throw post error 5080; with validate set the
    // spindle is checked as well.
    qvMachDef(measures::qvUnitsFactory::Units units, const Point& spindle, const Point& minimum,
              const Point& maximum, const Point& xAxis, const Point& yAxis, const Point& zAxis,
              const MatrixPointer& workpieceTransform, const MatrixPointer& holderTransform,
              bool validate);
    // Copies share the transforms of their source.
    qvMachDef(const qvMachDef& other);
    qvMachDef& operator=(const qvMachDef& other);
    ~qvMachDef() override;

    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override = 0;
    virtual void Accept(qvMachineVisitor& visitor) const;
    virtual void Clone(misc::qvAutoPointer<qvMachDef>& target) const = 0;
    // Scales the directions to unit length; a zero one throws qvcadcamException 2189.
    virtual void Normalize();
    // Marks the definition validated, then throws a post error for the first fault.
    virtual void Validate();

    // Exact comparison of the stored values; derived values take no part.
    bool operator==(const qvMachDef& other) const;
    bool operator!=(const qvMachDef& other) const { return !(*this == other); }

    const Point& GetSpindleDirection() const { return m_spindle; }
    void SetSpindleDirection(const Point& spindle) { m_spindle = spindle; }
    NumbersOfAxes GetNumberOfAxes() const { return m_kind; }
    const Point& GetMinimum() const { return m_minimum; }
    const Point& GetMaximum() const { return m_maximum; }
    const Point& GetXAxisDirection() const { return m_xAxis; }
    const Point& GetYAxisDirection() const { return m_yAxis; }
    const Point& GetZAxisDirection() const { return m_zAxis; }
    const MatrixPointer& GetInverseAxesMatrix() const { return m_inverseAxes; }
    bool AreAxesIdentity() const { return m_axesIdentity; }
    const MatrixPointer& GetWorkpieceTransform() const { return m_workpieceTransform; }
    const MatrixPointer& GetHolderTransform() const { return m_holderTransform; }
    void SetWorkpieceTransform(const MatrixPointer& transform) { m_workpieceTransform = transform; }
    // Recomputes the inverse kept beside it.
    void SetHolderTransform(const MatrixPointer& transform);
    const MatrixPointer& GetInverseHolderTransform() const { return m_inverseHolder; }
    bool IsValidated() const { return m_validated; }

protected:
    void SetNumberOfAxes(NumbersOfAxes kind) { m_kind = kind; }
    // Recomputes the inverse of the translation axes and the identity flag.
    void UpdateAxesMatrix();
    void ScaleLimits(double factor);

private:
    void UpdateHolderInverse();

    Point m_spindle;
    NumbersOfAxes m_kind;
    Point m_minimum;
    Point m_maximum;
    Point m_xAxis;
    Point m_yAxis;
    Point m_zAxis;
    MatrixPointer m_inverseAxes;
    bool m_axesIdentity;
    MatrixPointer m_workpieceTransform;
    MatrixPointer m_holderTransform;
    MatrixPointer m_inverseHolder;
    bool m_validated;
};

// Divides the direction by its length; all components exactly 0 throw
// qvcadcamException 2189.
void NormalizeMachDefDirection(qvMachDef::Point& direction);

bool IsZeroDirection(const qvMachDef::Point& direction);

// Whether the directions agree within the vector tolerance in every coordinate.
bool AreNearlyEqual(const qvMachDef::Point& a, const qvMachDef::Point& b);

// Whether two non-zero directions are parallel, opposite ones included.
bool AreParallelDirections(const qvMachDef::Point& a, const qvMachDef::Point& b);

class qv3axMachDef;
class qv4axMachDef;
class qv5axMachDef;
class qv6axMachDef;

// Dispatches on the kind of a machine definition.
class qvMachineVisitor
{
public:
    virtual void Visit(const qv6axMachDef& definition) = 0;
    virtual void Visit(const qv5axMachDef& definition) = 0;
    virtual void Visit(const qv4axMachDef& definition) = 0;
    virtual void Visit(const qv3axMachDef& definition) = 0;
    virtual void Visit(const qvMachDef& definition) = 0;

protected:
    ~qvMachineVisitor() = default;
};

} // namespace post
