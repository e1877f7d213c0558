#include "post/kernel/qvMachDefReader.h"

#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"

#include <utility>

namespace
{

constexpr uint32_t kInvalidAxisCount = 5065;

// Rotation limits that stand for none.
constexpr double kNoRotationMinimum = -100000.0;
constexpr double kNoRotationMaximum = 100000.0;

typedef cadcam::qvTPoint3d<double> Point;

struct Rotation
{
    Point direction;
    Point point;
    double minimum = kNoRotationMinimum;
    double maximum = kNoRotationMaximum;
    GenericAxis::AxisPos position = GenericAxis::TABLE;
};

// Five axes with the first rotation on the head and the second on the table.
bool IsHeadFirstTableSecond(const qvGenericMachDef& definition, const Rotation* rotations)
{
    return definition.GetAxis().size() == 5 && rotations[0].position == GenericAxis::HEAD &&
           rotations[1].position != GenericAxis::HEAD;
}

// Fills the rotations of the generic definition by order.
void CollectRotations(const qvGenericMachDef& definition, Rotation* rotations)
{
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
    {
        if (axis->GetAxisType() != GenericAxis::ROTATION)
            continue;
        const int order = axis->GetAxisOrder();
        if (order < GenericAxis::FIRST || order > GenericAxis::THIRD)
            continue;
        Rotation& rotation = rotations[order];
        rotation.direction = axis->GetDirection();
        rotation.point = static_cast<const RotationAxis&>(*axis).GetBasePoint();
        rotation.minimum = axis->GetMinLimit();
        rotation.maximum = axis->GetMaxLimit();
        rotation.position = axis->GetAxisPos();
    }
}

} // namespace

qvMachDefReader::qvMachDefReader(bool validate) : m_validate(validate) {}

qvMachDefReader::~qvMachDefReader() = default;

misc::qvAutoPointer<post::qvMachDef>
qvMachDefReader::GetRealMachDef(const qvGenericMachDef& definition) const
{
    definition.Validate();
    const measures::qvUnitsFactory::Units units = definition.GetUnits();
    const Point& spindle = definition.GetSpindle();

    Point directions[3];
    Point minimum;
    Point maximum;
    Rotation rotations[3];
    rotations[2].minimum = 0.0;
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
    {
        const int order = axis->GetAxisOrder();
        if (order < GenericAxis::FIRST || order > GenericAxis::THIRD)
            continue;
        if (axis->GetAxisType() == GenericAxis::TRANSLATION)
        {
            minimum[order] = axis->GetMinLimit();
            maximum[order] = axis->GetMaxLimit();
            directions[order] = axis->GetDirection();
            // A table axis moves the workpiece the other way.
            if (axis->GetAxisPos() == GenericAxis::TABLE)
                directions[order] = -directions[order];
        }
    }
    CollectRotations(definition, rotations);
    if (IsHeadFirstTableSecond(definition, rotations))
        std::swap(rotations[0], rotations[1]);

    const post::qvMachDef::MatrixPointer none;
    post::qvMachDef* result = nullptr;
    switch (definition.GetAxis().size())
    {
    case 3:
        result = new post::qv3axMachDef(units, spindle, minimum, maximum, directions[0],
                                        directions[1], directions[2], none, none, m_validate);
        break;
    case 4:
        result = new post::qv4axMachDef(
            rotations[0].position != GenericAxis::HEAD ? post::qv4axMachDef::ROTARY_TABLE
                                                       : post::qv4axMachDef::ROTARY_HEAD,
            units, spindle, rotations[0].direction, rotations[0].point, rotations[0].minimum,
            rotations[0].maximum, minimum, maximum, directions[0], directions[1], directions[2],
            none, none, m_validate);
        break;
    case 5:
    {
        const bool firstHead = rotations[0].position == GenericAxis::HEAD;
        const bool secondHead = rotations[1].position == GenericAxis::HEAD;
        const int32_t configuration = firstHead && secondHead     ? 1
                                      : !firstHead && !secondHead ? 3
                                                                  : 2;
        result = new post::qv5axMachDef(
            configuration, units, spindle, rotations[0].direction, rotations[1].direction,
            rotations[0].point, rotations[1].point, rotations[0].minimum, rotations[1].minimum,
            rotations[0].maximum, rotations[1].maximum, minimum, maximum, directions[0],
            directions[1], directions[2], none, none, m_validate);
        break;
    }
    case 6:
        result = new post::qv6axMachDef(
            rotations[0].position != GenericAxis::HEAD, rotations[1].position != GenericAxis::HEAD,
            rotations[2].position != GenericAxis::HEAD, units, spindle, rotations[0].direction,
            rotations[1].direction, rotations[2].direction, rotations[0].point, rotations[1].point,
            rotations[2].point, rotations[0].minimum, rotations[1].minimum, rotations[0].maximum,
            rotations[1].maximum, rotations[2].minimum, minimum, maximum, directions[0],
            directions[1], directions[2], none, none, m_validate);
        break;
    default:
        break;
    }
    return misc::qvAutoPointer<post::qvMachDef>(result);
}

std::vector<std::string> qvMachDefReader::GetRealAxisNames(const qvGenericMachDef& definition)
{
    std::vector<std::string> names = definition.GetAxisNames();
    Rotation rotations[3];
    CollectRotations(definition, rotations);
    if (IsHeadFirstTableSecond(definition, rotations) && names.size() >= 5)
        std::swap(names[3], names[4]);
    return names;
}

post::qvTranslationPos
qvMachDefReader::ExtractTranslationMountPos(const qvGenericMachDef& definition, unsigned char order)
{
    definition.Validate();
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
        if (axis->GetAxisType() == GenericAxis::TRANSLATION && axis->GetAxisOrder() == order)
            return static_cast<post::qvTranslationPos>(axis->GetAxisPos());
    throw post::qvPostException(kInvalidAxisCount);
}

double qvMachDefReader::GetFixedAngle(const qvGenericMachDef& definition)
{
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
        if (axis->GetAxisType() == GenericAxis::ROTATION &&
            axis->GetAxisOrder() == GenericAxis::THIRD)
            return axis->GetMinLimit();
    return 0.0;
}
