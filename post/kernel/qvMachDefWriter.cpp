/*
 * Converts a post machine definition into the generic form and hands it to qvMachDefXMLWriter.
 * Both constructors end in GetGenericMachDef, which checks the number of axis names, copies units,
 * spindle and detection mode, adds three translations, then the rotations the axis count calls
 * for, and finishes with names, dynamics and ID. Place in the order ties the parts together: the
 * name, limits and mount of one axis are picked by the same place, with translations at name
 * indexes 0 to 2 and rotations from 3 on.
 */
#include "post/kernel/qvMachDefWriter.h"

#include "post/kernel/qvMachDefXMLWriter.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"

namespace
{

constexpr uint32_t kInvalidAxisNames = 5003;

typedef qvGenericMachDef::AxisPointer AxisPointer;
typedef cadcam::qvTPoint3d<double> Point;

// The machine classes code the side of a rotation in different ways: an enumerator for four axes,
// one number for both rotations of five axes, one number per rotation for six. The callers reduce
// their own coding to this flag.
GenericAxis::AxisPos ToAxisPos(bool table)
{
    return table ? GenericAxis::TABLE : GenericAxis::HEAD;
}

// A table axis is negated in the post definition; the file holds it as built.
AxisPointer MakeTranslation(const Point& direction, double minimum, double maximum,
                            const std::string& name, post::qvTranslationPos position,
                            GenericAxis::AxisOrder order)
{
    const bool table = position == post::TRANSLATION_ON_TABLE;
    // With a table mount the direction (1, 0, 0) is stored as (-1, 0, 0), while minimum and
    // maximum keep their values and places. The cast carries over the bare number of the mount, so
    // qvTranslationPos and GenericAxis::AxisPos must number head and table alike.
    return AxisPointer(new TranslationAxis(table ? -direction : direction, minimum, maximum, name,
                                           static_cast<GenericAxis::AxisPos>(position), order));
}

// Unlike a translation, a rotation on the table keeps its direction as given; the side is recorded
// in position alone.
AxisPointer MakeRotation(const Point& direction, const Point& point, double minimum, double maximum,
                         const std::string& name, GenericAxis::AxisPos position,
                         GenericAxis::AxisOrder order)
{
    return AxisPointer(new RotationAxis(direction, point, minimum, maximum, name, position, order));
}

} // namespace

qvMachDefWriter::qvMachDefWriter(const std::string& fileName,
                                 const misc::qvAutoPointer<post::qvMachDef>& definition,
                                 const post::qvMachDefBuilder::MachDefFactory& factory,
                                 const std::vector<std::string>& axisNames,
                                 const post::qvMachDynamics& dynamics, const std::string& toolName,
                                 const std::string& workpieceName, post::qvTranslationPos first,
                                 post::qvTranslationPos second, post::qvTranslationPos third,
                                 SpindleDirections spindles, const std::string& id)
    : qvMachDefWriter(fileName, definition, factory, axisNames, dynamics, true, toolName,
                      workpieceName, first, second, third, std::move(spindles), id)
{
}

qvMachDefWriter::qvMachDefWriter(const std::string& fileName,
                                 const misc::qvAutoPointer<post::qvMachDef>& definition,
                                 const post::qvMachDefBuilder::MachDefFactory& factory,
                                 const std::vector<std::string>& axisNames,
                                 const post::qvMachDynamics& dynamics, const bool& replace,
                                 const std::string& toolName, const std::string& workpieceName,
                                 post::qvTranslationPos first, post::qvTranslationPos second,
                                 post::qvTranslationPos third, SpindleDirections spindles,
                                 const std::string& id)
{
    // The generic definition is complete before Write is entered, so an exception while building
    // it, such as post error 5003, leaves the file as it was.
    qvMachDefXMLWriter::Write(fileName,
                              GetGenericMachDef(definition, factory, axisNames, dynamics, toolName,
                                                workpieceName, first, second, third, spindles, id),
                              replace);
}

qvGenericMachDef qvMachDefWriter::GetGenericMachDef(
    const misc::qvAutoPointer<post::qvMachDef>& definition,
    post::qvMachDefBuilder::MachDefFactory factory, const std::vector<std::string>& axisNames,
    const post::qvMachDynamics& dynamics, const std::string& toolName,
    const std::string& workpieceName, post::qvTranslationPos first, post::qvTranslationPos second,
    post::qvTranslationPos third, const SpindleDirections& spindles, const std::string& id)
{
    const post::qvMachDef& machine = *definition;
    const int32_t axisCount = post::qvMachDefUtils::GetMachDefAxisCount(definition);
    // Must come before the first use of a name, because the indexing below has no bounds check: a
    // five-axis machine uses indexes 0 to 4 and so needs five names. Surplus names pass, and
    // SetAxisNames receives the whole list.
    if (axisNames.size() < static_cast<size_t>(axisCount))
        throw post::qvPostException(kInvalidAxisNames);

    qvGenericMachDef generic;
    generic.SetUnits(machine.GetUnits(), true);
    generic.SetSpindle(machine.GetSpindleDirection());
    generic.SetAxisNames(axisNames);
    // Manual and semi-automatic have a mode of their own; any other factory value ends as full
    // detection.
    generic.SetDetectionMode(factory == post::qvMachDefBuilder::MANUAL
                                 ? qvGenericMachDef::MANUAL_MODE
                             : factory == post::qvMachDefBuilder::SEMI_AUTOMATIC
                                 ? qvGenericMachDef::AUTODETECT_SEMIAUTOMATIC
                                 : qvGenericMachDef::AUTODETECT_FULL);

    // Limits belong to axes by place, not by direction: x holds the range of the first
    // translation, y of the second, z of the third, wherever those axes point.
    const Point& minimum = machine.GetMinimum();
    const Point& maximum = machine.GetMaximum();
    generic.AddAxis(MakeTranslation(machine.GetXAxisDirection(), minimum.x, maximum.x, axisNames[0],
                                    first, GenericAxis::FIRST));
    generic.AddAxis(MakeTranslation(machine.GetYAxisDirection(), minimum.y, maximum.y, axisNames[1],
                                    second, GenericAxis::SECOND));
    generic.AddAxis(MakeTranslation(machine.GetZAxisDirection(), minimum.z, maximum.z, axisNames[2],
                                    third, GenericAxis::THIRD));

    // Counts other than 4, 5 and 6 add no rotation, so a three-axis machine keeps just its
    // translations.
    switch (axisCount)
    {
    case 4:
    {
        const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(machine);
        generic.AddAxis(
            MakeRotation(four.GetRotaryAxisDirection(), four.GetRotaryAxisPoint(),
                         four.GetMinAngle(), four.GetMaxAngle(), axisNames[3],
                         ToAxisPos(four.GetConfiguration() == post::qv4axMachDef::ROTARY_TABLE),
                         GenericAxis::FIRST));
        break;
    }
    case 5:
    {
        const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(machine);
        const int32_t configuration = five.GetConfiguration();
        // Configuration 1 puts both rotations on the head and 3 puts both on the table. Any other
        // value, such as 2, gives a table rotation first (2 is not 1) and a head rotation second
        // (2 is not 3).
        const GenericAxis::AxisPos firstPos = ToAxisPos(configuration != 1);
        const GenericAxis::AxisPos secondPos = ToAxisPos(configuration == 3);
        generic.AddAxis(MakeRotation(five.GetFirstRotaryDirection(), five.GetFirstRotaryPoint(),
                                     five.GetFirstMinAngle(), five.GetFirstMaxAngle(), axisNames[3],
                                     firstPos, GenericAxis::FIRST));
        generic.AddAxis(MakeRotation(five.GetSecondRotaryDirection(), five.GetSecondRotaryPoint(),
                                     five.GetSecondMinAngle(), five.GetSecondMaxAngle(),
                                     axisNames[4], secondPos, GenericAxis::SECOND));
        break;
    }
    case 6:
    {
        const post::qv6axMachDef six = post::qvMachDefUtils::Cast6axMachDef(machine);
        generic.AddAxis(MakeRotation(six.GetFirstRotaryDirection(), six.GetFirstRotaryPoint(),
                                     six.GetFirstMinAngle(), six.GetFirstMaxAngle(), axisNames[3],
                                     ToAxisPos(six.GetFirstSide() != 0), GenericAxis::FIRST));
        generic.AddAxis(MakeRotation(six.GetSecondRotaryDirection(), six.GetSecondRotaryPoint(),
                                     six.GetSecondMinAngle(), six.GetSecondMaxAngle(), axisNames[4],
                                     ToAxisPos(six.GetSecondSide() != 0), GenericAxis::SECOND));
        // The third rotation is a fixed angle, so one value serves as both limits: 30 becomes the
        // range 30 to 30. qvMachDefXMLReader refuses a third rotation with differing limits, post
        // error 5076.
        generic.AddAxis(MakeRotation(six.GetThirdRotaryDirection(), six.GetThirdRotaryPoint(),
                                     six.GetThirdAngle(), six.GetThirdAngle(), axisNames[5],
                                     ToAxisPos(six.GetThirdSide() != 0), GenericAxis::THIRD));
        break;
    }
    default:
        break;
    }

    generic.SetToolName(toolName);
    generic.SetWorkpieceName(workpieceName);
    generic.SetFeedRate(dynamics.GetFeedRate());
    generic.SetRapidRate(dynamics.GetRapidRate());
    generic.SetToolChangeTime(dynamics.GetToolChangeTime());
    generic.SetMachineDynamicsPresent(true);
    generic.SetSpindlesDir(spindles);
    generic.SetID(id);
    // Stays last so that it sees axes, names and dynamics together; a value set after it would be
    // written without validation.
    generic.Validate();
    return generic;
}
