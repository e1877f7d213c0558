/*
 * Reads a machine-simulation file into a model, overwrites its axes in memory from a post machine
 * definition and writes the model back to the same file. qvXMLOverwrite settles the axis names and
 * hands over to qvXMLOutput, which reads the file and sends a qvXMLOutputInterpreter through the
 * tree. Objects and definition are matched by position in the name list: entries 0 to 2 are
 * translations, later ones rotations. The interpreter counts the axes it meets, so one instance
 * serves one walk. Disagreement is reported by exceptions, which leave before the write.
 */
#include "post/kernel/qvXMLOutput.h"

#include "foundation/misc/qvException.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvVeskinMachDef.h"

namespace
{

// Thrown from two constructors, the interpreter's and that of qvXMLOverwrite; the other codes
// arise during the walk.
constexpr uint32_t kWrongNameCount = 5003;
constexpr uint32_t kTranslationMissing = 5037;
constexpr uint32_t kTooManyTranslations = 5038;
constexpr uint32_t kTooManyRotations = 5040;
constexpr uint32_t kOutOfStep = 5042;

size_t AxisCount(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    return static_cast<size_t>(post::qvMachDefUtils::GetMachDefAxisCount(definition));
}

// Visits the children before their own subtrees and never the node passed in, so the root's own
// object is not offered to the visitor. Accept picks the Visit overload for the object's kind.
void WalkTree(veskan::mkdKinematicTree::Node& node, veskan::mkdKOVisitor& visitor)
{
    for (veskan::mkdKinematicTree::Node* child : node.GetChildren())
    {
        veskan::mkdKinematicObject& object = *child->GetValue();
        object.Accept(visitor);
        WalkTree(*child, visitor);
    }
}

} // namespace

// --- qvXMLOutputInterpreter -------------------------------------------------

qvXMLOutputInterpreter::qvXMLOutputInterpreter(
    const misc::qvAutoPointer<post::qvMachDef>& definition,
    const std::vector<std::string>& axisNames)
    : m_definition(definition), m_axisNames(axisNames), m_rotationsWritten(0), m_translationsMet(0)
{
    if (axisNames.size() != AxisCount(definition))
        throw post::qvPostException(kWrongNameCount);
}

// A copy refers to the same definition and names and carries on with the counts reached so far.
qvXMLOutputInterpreter::qvXMLOutputInterpreter(const qvXMLOutputInterpreter& other) = default;

qvXMLOutputInterpreter::~qvXMLOutputInterpreter() = default;

// Narrows to about seven significant digits. Only points and directions pass through here; the
// limits are handed on as double.
cadcam::qvTPoint3d<float>
qvXMLOutputInterpreter::ConvertDToF(const cadcam::qvTPoint3d<double>& point)
{
    return cadcam::qvTPoint3d<float>(static_cast<float>(point.x), static_cast<float>(point.y),
                                     static_cast<float>(point.z));
}

// Objects that are not axes stay as read. WalkTree still descends below them, so an axis mounted
// under one is reached.
void qvXMLOutputInterpreter::Visit(veskan::mkdWireEDMHead&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdInitialStock&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdStockGeometry&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdFixture&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdWorkPiece&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdCoordinateTransform&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdHeldTool&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdToolpathGeometry&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdPolygonalGeometry&) {}
void qvXMLOutputInterpreter::Visit(veskan::mkdKinematicObject&) {}

// Finds the axis by name, so the order of translations in the tree does not matter. With names X,
// Y, Z an object called Y gives index 1 and takes the second component of both limits. The first
// three names are read without a size check, which relies on the constructor's count check and a
// definition of at least three axes.
void qvXMLOutputInterpreter::Visit(veskan::mkdTranslationalAxis& object)
{
    if (++m_translationsMet > 3)
        throw post::qvPostException(kTooManyTranslations);
    int axis = 0;
    while (axis < 3 && m_axisNames[axis] != object.GetName())
        ++axis;
    // Also met when a translation bears a rotation's name, since only the first three entries are
    // searched.
    if (axis == 3)
        throw post::qvPostException(kTranslationMissing);
    // Directions stay as the file has them.
    object.SetMinValue(m_definition->GetMinimum()[axis]);
    object.SetMaxValue(m_definition->GetMaximum()[axis]);
}

void qvXMLOutputInterpreter::Visit(veskan::mkdRotationalAxis& object)
{
    // Placeholders only: each case below either replaces all four values or throws.
    cadcam::qvTPoint3d<double> basePoint(0.0, 0.0, 0.0);
    cadcam::qvTPoint3d<double> direction(1.0, 0.0, 0.0);
    double minimum = -post::kNoMachineLimit;
    double maximum = post::kNoMachineLimit;
    if (m_definition.IsNull())
        misc::ThrowNullPointerAccess();
    const std::string& name = object.GetName();
    // The bound makes an index past the list a plain mismatch.
    const auto isName = [&](size_t index)
    { return index < m_axisNames.size() && m_axisNames[index] == name; };

    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_4:
    {
        // With a single rotation the match goes by count, not by name; a second rotary object ends
        // the walk.
        if (m_rotationsWritten != 0)
            throw post::qvPostException(kOutOfStep);
        const post::qv4axMachDef definition = post::qvMachDefUtils::Cast4axMachDef(*m_definition);
        basePoint = definition.GetRotaryAxisPoint();
        direction = definition.GetRotaryAxisDirection();
        minimum = definition.GetMinAngle();
        maximum = definition.GetMaxAngle();
        break;
    }
    case post::qvMachDef::AXES_5:
    {
        const post::qv5axMachDef definition = post::qvMachDefUtils::Cast5axMachDef(*m_definition);
        if (isName(3))
        {
            basePoint = definition.GetFirstRotaryPoint();
            // With both on the head the definition keeps the first point
            // relative to the second; the file holds it in the axis's frame.
            if (definition.GetConfiguration() == 1)
            {
                // Example: a first point (10, 0, 0.5) kept relative to a second point (0, 20, 0)
                // is written as (10, 20, 0.5). The second point needs no such sum.
                const cadcam::qvTPoint3d<double>& second = definition.GetSecondRotaryPoint();
                basePoint = cadcam::qvTPoint3d<double>(
                    basePoint.x + second.x, basePoint.y + second.y, basePoint.z + second.z);
            }
            direction = definition.GetFirstRotaryDirection();
            minimum = definition.GetFirstMinAngle();
            maximum = definition.GetFirstMaxAngle();
        }
        else if (isName(4))
        {
            basePoint = definition.GetSecondRotaryPoint();
            direction = definition.GetSecondRotaryDirection();
            minimum = definition.GetSecondMinAngle();
            maximum = definition.GetSecondMaxAngle();
        }
        else
            throw post::qvPostException(kOutOfStep);
        break;
    }
    case post::qvMachDef::AXES_6:
    {
        const post::qv6axMachDef definition = post::qvMachDefUtils::Cast6axMachDef(*m_definition);
        if (isName(3))
        {
            basePoint = definition.GetFirstRotaryPoint();
            direction = definition.GetFirstRotaryDirection();
            minimum = definition.GetFirstMinAngle();
            maximum = definition.GetFirstMaxAngle();
        }
        else if (isName(4))
        {
            basePoint = definition.GetSecondRotaryPoint();
            direction = definition.GetSecondRotaryDirection();
            minimum = definition.GetSecondMinAngle();
            maximum = definition.GetSecondMaxAngle();
        }
        else if (isName(5))
        {
            basePoint = definition.GetThirdRotaryPoint();
            direction = definition.GetThirdRotaryDirection();
            // The third axis stands at its fixed angle while posting.
            minimum = definition.GetThirdAngle();
            // Equal ends leave no travel: an angle of 45 is written as the range 45 to 45.
            maximum = definition.GetThirdAngle();
        }
        else
            throw post::qvPostException(kOutOfStep);
        break;
    }
    default:
        // A 3-axis definition ends here, having no rotation to give to a rotary object.
        throw post::qvPostException(kOutOfStep);
    }
    // At most three rotation names exist, so a fourth object gets this far only under a repeated
    // name.
    if (m_rotationsWritten == 3)
        throw post::qvPostException(kTooManyRotations);

    // Setting starts after the last check, so a rotary object that is refused keeps its values.
    object.SetBasePoint(ConvertDToF(basePoint));
    object.SetDirection(ConvertDToF(direction));
    object.SetLocalDirection(ConvertDToF(direction));
    object.SetMinValue(minimum);
    object.SetMaxValue(maximum);
    ++m_rotationsWritten;
}

// --- qvXMLOutput ------------------------------------------------------------

qvXMLOutput::qvXMLOutput(const std::string& file,
                         const misc::qvAutoPointer<post::qvMachDef>& definition,
                         const std::vector<std::string>& axisNames)
    : m_file(file), m_definition(definition), m_axisNames(axisNames)
{
}

qvXMLOutput::qvXMLOutput(const qvXMLOutput& other) = default;

qvXMLOutput::~qvXMLOutput() = default;

void qvXMLOutput::Overwrite()
{
    qvIMachineStream stream(m_file);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    misc::qvAutoPointer<veskan::qvVeskinMachDef> machine =
        reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), true, false);
    // Throws on a wrong name count before any axis is changed.
    qvXMLOutputInterpreter interpreter(m_definition, m_axisNames);
    if (machine.IsNull())
        misc::ThrowNullPointerAccess();
    // Changes the model in memory only; a throw from any Visit leaves the function before the
    // writer is made.
    WalkTree(machine->GetTree("").GetRoot(), interpreter);
    // Only a model that took the whole definition is written back.
    veskan::qvV2XMLWriter writer(&stream, machine.GetPointer());
    writer.Write();
}

// --- qvXMLOverwrite ---------------------------------------------------------

qvXMLOverwrite::qvXMLOverwrite(const std::string& file,
                               const misc::qvAutoPointer<post::qvMachDef>& definition,
                               std::vector<std::string> axisNames)
    : m_file(file), m_definition(definition)
{
    const size_t count = AxisCount(definition);
    if (!axisNames.empty())
    {
        // Checked here already, so a wrong list fails before the file is opened.
        if (axisNames.size() != count)
            throw post::qvPostException(kWrongNameCount);
        m_axisNames = std::move(axisNames);
        return;
    }
    // These defaults suit only files whose axes carry these names. Five axes give X, Y, Z, C, B;
    // three axes skip the loop.
    m_axisNames = {"X", "Y", "Z"};
    const char* const rotations[3] = {"C", "B", "D"};
    for (size_t k = 3; k < count; ++k)
        m_axisNames.push_back(rotations[k - 3]);
}

qvXMLOverwrite::qvXMLOverwrite(const qvXMLOverwrite& other) = default;

qvXMLOverwrite::~qvXMLOverwrite() = default;

void qvXMLOverwrite::Overwrite()
{
    // The output refers to this object's names and lives only for this call, so they outlast it.
    qvXMLOutput output(m_file, m_definition, m_axisNames);
    output.Overwrite();
}
