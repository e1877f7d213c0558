/*
 * Builds the axes of a machine definition, converts the definition's lengths between units and
 * checks that its set of axes is complete. The constructors of the derived axes set a type field,
 * and both scaling and validation branch on that field instead of on the object's class.
 * Validation runs only when it is called and stops at the first broken rule, so the order of its
 * checks decides which error a caller sees.
 */
#include "post/kernel/qvGenericMachDef.h"

#include "post/library/qvPostException.h"

namespace
{

// Three translations are mandatory and up to three rotations may join them, which gives 3 to 6
// axes.
constexpr int kAxisCountMin = 3;
constexpr int kAxisCountMax = 6;
constexpr int kOrders = 3;

constexpr uint32_t kInvalidAxisCount = 5065;
constexpr uint32_t kDuplicateName = 5004;
constexpr uint32_t kDuplicateAxis = 5036;
constexpr uint32_t kTranslationMissing = 5037;
constexpr uint32_t kRotationMissing = 5066;

} // namespace

// The type starts as NONE because the base cannot know it; each derived constructor sets its own
// afterwards.
GenericAxis::GenericAxis(const Point& direction, double minLimit, double maxLimit,
                         const std::string& name, AxisPos position, AxisOrder order)
    : m_direction(direction), m_minLimit(minLimit), m_maxLimit(maxLimit), m_axisName(name),
      m_axisPos(position), m_axisType(NONE), m_axisOrder(order)
{
}

GenericAxis::~GenericAxis() = default;

void GenericAxis::SetDirection(const Point& direction)
{
    // The argument may be the reference GetDirection returned for this same axis; there is nothing
    // to copy then.
    if (&direction != &m_direction)
        m_direction = direction;
}

TranslationAxis::TranslationAxis(const Point& direction, double minLimit, double maxLimit,
                                 const std::string& name, AxisPos position, AxisOrder order)
    : GenericAxis(direction, minLimit, maxLimit, name, position, order)
{
    SetAxisType(TRANSLATION);
}

TranslationAxis::~TranslationAxis() = default;

RotationAxis::RotationAxis(const Point& direction, const Point& basePoint, double minLimit,
                           double maxLimit, const std::string& name, AxisPos position,
                           AxisOrder order)
    : GenericAxis(direction, minLimit, maxLimit, name, position, order), m_basePoint(basePoint)
{
    SetAxisType(ROTATION);
}

RotationAxis::~RotationAxis() = default;

qvGenericMachDef::qvGenericMachDef()
    : measures::qvMeasurable(measures::qvUnitsFactory::METRIC), m_spindle(0.0, 0.0, 1.0),
      m_version(0.0f), m_detectionMode(NOT_SET), m_feedRate(0.0), m_rapidRate(0.0),
      m_toolChangeTime(0.0), m_machineDynamicsPresent(false), m_postDefinitionPresent(false)
{
}

qvGenericMachDef::~qvGenericMachDef() = default;

void qvGenericMachDef::AddSpindleDir(const std::string& name, const Point& direction)
{
    m_spindlesDir[name] = direction;
}

// Uses only the factor; the target unit is not needed. With a factor of 25.4, translation limits
// of -10 and 10 become -254 and 254, and a feed rate of 100 becomes 2540.
void qvGenericMachDef::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    for (const AxisPointer& axis : m_axes)
    {
        if (axis->GetAxisType() == GenericAxis::ROTATION)
        {
            // The cast relies on the type field alone, so an axis marked ROTATION has to be a
            // RotationAxis object.
            RotationAxis& rotation = static_cast<RotationAxis&>(*axis);
            rotation.SetBasePoint(rotation.GetBasePoint() * factor);
        }
        else
        {
            axis->SetMinLimit(axis->GetMinLimit() * factor);
            axis->SetMaxLimit(axis->GetMaxLimit() * factor);
        }
    }
    m_feedRate *= factor;
    m_rapidRate *= factor;
}

void qvGenericMachDef::Validate() const
{
    const int count = static_cast<int>(m_axes.size());
    if (count < kAxisCountMin || count > kAxisCountMax)
        throw post::qvPostException(kInvalidAxisCount);

    // Compares each pair once. Names must match exactly to count as equal, and two empty names are
    // duplicates as well.
    for (size_t i = 0; i < m_axes.size(); ++i)
        for (size_t j = i + 1; j < m_axes.size(); ++j)
            if (m_axes[i]->GetAxisName() == m_axes[j]->GetAxisName())
                throw post::qvPostException(kDuplicateName);

    // Slots by order, for translations and rotations.
    bool translations[kOrders] = {false, false, false};
    // Kept apart from the translations, so a first translation and a first rotation do not
    // collide.
    bool rotations[kOrders] = {false, false, false};
    for (const AxisPointer& axis : m_axes)
    {
        const int order = axis->GetAxisOrder();
        // Keeps the index within the slot arrays. An axis skipped here, or below for having
        // neither type, still counted towards the 3 to 6 but fills no slot.
        if (order < 0 || order >= kOrders)
            continue;
        bool* slots = nullptr;
        if (axis->GetAxisType() == GenericAxis::TRANSLATION)
            slots = translations;
        else if (axis->GetAxisType() == GenericAxis::ROTATION)
            slots = rotations;
        else
            continue;
        if (slots[order])
            throw post::qvPostException(kDuplicateAxis);
        slots[order] = true;
    }

    // Needed despite the count check: two translations and one rotation make three axes, yet leave
    // a translation slot empty.
    if (!translations[0] || !translations[1] || !translations[2])
        throw post::qvPostException(kTranslationMissing);

    // None, first, first and second, or all three.
    const bool gapless = (!rotations[1] || rotations[0]) && (!rotations[2] || rotations[1]);
    // A second rotation needs a first and a third needs a second. First and third alone fail,
    // because slot 2 is filled while slot 1 is empty.
    if (!gapless)
        throw post::qvPostException(kRotationMissing);
}
