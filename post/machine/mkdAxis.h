#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdCoordinateTransform.h"

namespace misc
{
template <class T> class qvValueValidator;
} // namespace misc

namespace veskan
{

// A transform whose local matrix is driven by one number, the axis value.
class mkdAxis : public mkdCoordinateTransform
{
public:
    typedef misc::qvAutoPointer<misc::qvValueValidator<double>> ValueValidatorPointer;

    // What SetValue reports; the axis moves to the value in every case.
    enum ValueStatus
    {
        BELOW_MINIMUM = 0,
        ABOVE_MAXIMUM = 1,
        NOT_ALLOWED = 2,
        WITHIN_LIMITS = 100
    };

    // A zero direction throws qvcadcamException 2189.
    mkdAxis(const std::string& name, const cadcam::qvTPoint3d<float>& direction,
            measures::qvUnitsFactory::Units units);
    // The validator is shared with the copy.
    mkdAxis(const mkdAxis& other);
    ~mkdAxis() override;

    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    // Takes the placement, turns the local direction into the world one and
    // applies the current value again.
    void SetMatrix(const mkdMatrix& matrix) override;
    // The local matrix of the current value.
    virtual mkdMatrix GetMotionMatrix() const = 0;

    // Moves the axis and reports a ValueStatus.
    int SetValue(const double& value);
    const double& GetValue() const { return m_value; }

    // These store the value only: they neither move the axis nor notify.
    const double& GetMinValue() const { return m_minimum; }
    void SetMinValue(const double& value) { m_minimum = value; }
    const double& GetMaxValue() const { return m_maximum; }
    void SetMaxValue(const double& value) { m_maximum = value; }
    const double& GetInitialAxisValue() const { return m_initialAxisValue; }
    void SetInitialAxisValue(const double& value) { m_initialAxisValue = value; }
    const cadcam::qvTPoint3d<float>& GetDirection() const { return m_direction; }
    void SetDirection(const cadcam::qvTPoint3d<float>& direction) { m_direction = direction; }
    const cadcam::qvTPoint3d<float>& GetLocalDirection() const { return m_localDirection; }
    void SetLocalDirection(const cadcam::qvTPoint3d<float>& direction)
    {
        m_localDirection = direction;
    }

    // Empty for a continuous axis; the reader installs one through it.
    ValueValidatorPointer& GetValueValidator() { return m_valueValidator; }
    const ValueValidatorPointer& GetValueValidator() const { return m_valueValidator; }
    bool HasValueValidator() const { return !m_valueValidator.IsNull(); }

private:
    cadcam::qvTPoint3d<float> m_direction;
    cadcam::qvTPoint3d<float> m_localDirection;
    double m_value;
    double m_minimum;
    double m_maximum;
    ValueValidatorPointer m_valueValidator;
    double m_initialAxisValue;
};

// Moves its frame by the value along the local direction.
class mkdTranslationalAxis : public mkdAxis
{
public:
    mkdTranslationalAxis(const std::string& name, const cadcam::qvTPoint3d<float>& direction,
                         measures::qvUnitsFactory::Units units);
    mkdTranslationalAxis(const mkdTranslationalAxis& other);
    ~mkdTranslationalAxis() override;

    // The limits and the initial value are lengths; the current value is not
    // scaled.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;
    mkdMatrix GetMotionMatrix() const override;
};

// Turns its frame by the value in degrees about the line through the base
// point along the local direction (right-hand rule).
class mkdRotationalAxis : public mkdAxis
{
public:
    mkdRotationalAxis(const std::string& name, const cadcam::qvTPoint3d<float>& direction,
                      const cadcam::qvTPoint3d<float>& basePoint,
                      measures::qvUnitsFactory::Units units);
    mkdRotationalAxis(const mkdRotationalAxis& other);
    ~mkdRotationalAxis() override;

    // Angles are not lengths: only the base point is scaled.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;
    mkdMatrix GetMotionMatrix() const override;

    // In the coordinates of the axis's placement.
    const cadcam::qvTPoint3d<float>& GetBasePoint() const { return m_basePoint; }
    void SetBasePoint(const cadcam::qvTPoint3d<float>& point) { m_basePoint = point; }

private:
    cadcam::qvTPoint3d<float> m_basePoint;
};

} // namespace veskan
