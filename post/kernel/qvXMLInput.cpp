/*
 * Turns a machine file into a post machine definition: it loads the kinematic tree, applies the
 * requested moves, walks the tree with an interpreter and caches what the interpreter derived. A
 * request for the definition or the axis names triggers the run; the plain getters only return
 * what the last run left, so they belong after one of these. The static parent lookup loads the
 * file by itself and shares no cached state. The surround class holds its own inputs and copies
 * the results out of a short-lived input object.
 */
#include "post/kernel/qvXMLInput.h"

#include "foundation/misc/qvException.h"
#include "post/kernel/qvXMLInputInterpreter.h"
#include "post/library/qvPostException.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvVeskinMachDef.h"

#include <set>

namespace
{

constexpr uint32_t kNoParent = 5086;
const char* const kAdapterMarker = "adapter";

} // namespace

qvXMLInput::qvXMLInput(const std::string& file, const std::vector<std::string>& axisNames,
                       const Point& spindle, const ReparentingsPointer& reparentings,
                       std::string genericWorkpiece, bool validate)
    : m_file(file), m_givenNames(axisNames), m_pending(true), m_spindle(spindle),
      m_version(0.0f), m_positions{post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                                   post::TRANSLATION_ON_HEAD},
      m_reparentings(reparentings), m_validate(validate),
      m_genericWorkpiece(std::move(genericWorkpiece))
{
}

// A copy refers to the same spindle object as its source, which must outlive both; a copy taken
// before the first run stays pending and loads the file on its own.
qvXMLInput::qvXMLInput(const qvXMLInput& other) = default;

qvXMLInput::~qvXMLInput() = default;

misc::qvAutoPointer<veskan::qvVeskinMachDef> qvXMLInput::GetVeskinMachDef(const std::string& file)
{
    qvIMachineStream stream(file);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    // Only the tree is needed, not the geometry.
    return reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), false, false);
}

void qvXMLInput::ApplyReparentings(veskan::qvVeskinMachDef& machine,
                                   const ReparentingsPointer& reparentings)
{
    if (reparentings.IsNull())
        return;
    for (const auto& pair : *reparentings)
        machine.MoveObject(pair.first, pair.second);
}

// Walks in pre-order: each object is visited before the objects below it, and the starting node
// itself is not visited. The interpreter relies on this order, because it derives the machine
// layout from how many rotations it has met when the tool or the workpiece comes up.
void qvXMLInput::Emulate(const veskan::mkdKinematicTree::Node& node,
                         veskan::mkdKOConstVisitor& visitor)
{
    for (const veskan::mkdKinematicTree::Node* child : node.GetChildren())
    {
        const veskan::mkdKinematicObject& object = *child->GetValue();
        object.Accept(visitor);
        Emulate(*child, visitor);
    }
}

bool qvXMLInput::Emulate()
{
    if (!m_pending)
        return false;
    const misc::qvAutoPointer<veskan::qvVeskinMachDef> machine = GetVeskinMachDef(m_file);
    if (machine.IsNull())
        misc::ThrowNullPointerAccess();
    const float version = machine->GetVersion();
    // Must come before the walk, which has to see the objects under their new parents.
    ApplyReparentings(*machine, m_reparentings);
    // The found names start afresh on every attempt.
    m_rotationNamesFound.clear();
    m_translationNamesFound.clear();
    // The interpreter appends to the two name lists directly, so they hold the names met so far
    // even if the walk or the analysis throws.
    qvXMLInputInterpreter interpreter(machine->GetObjectMap(""), m_givenNames, m_spindle,
                                      m_rotationNamesFound, m_translationNamesFound, version,
                                      m_genericWorkpiece, m_validate);
    Emulate(machine->GetTree("").GetRoot(), interpreter);
    // Both calls can throw. They run before any result is stored, so a failed attempt keeps the
    // request pending and the next one loads the file again.
    std::vector<std::string> axisNames = interpreter.GetAxisName();
    misc::qvAutoPointer<post::qvMachDef> definition = interpreter.GetMachDef();

    m_version = version;
    m_axisNames = axisNames;
    m_machDef = definition;
    m_transforms = interpreter.GetTransfMatrixVect();
    m_positions[0] = interpreter.GetFirstTrAxis();
    m_positions[1] = interpreter.GetSecondTrAxis();
    m_positions[2] = interpreter.GetThirdTrAxis();
    m_toolName = interpreter.GetToolName();
    m_workpieceName = interpreter.GetWorkpieceName();
    m_pending = false;
    return true;
}

const misc::qvAutoPointer<post::qvMachDef>& qvXMLInput::GetMachDef()
{
    Emulate();
    return m_machDef;
}

std::vector<std::string> qvXMLInput::GetAxisName()
{
    Emulate();
    return m_axisNames;
}

std::string qvXMLInput::GetParent(const std::string& file, const std::string& name, int kinds,
                                  const ReparentingsPointer& reparentings)
{
    const misc::qvAutoPointer<veskan::qvVeskinMachDef> machine = GetVeskinMachDef(file);
    if (machine.IsNull())
        misc::ThrowNullPointerAccess();
    ApplyReparentings(*machine, reparentings);
    const veskan::qvObjectMap& objectMap = machine->GetObjectMap("");

    // Zero kinds leave the mask empty, so no candidate is collected and the call ends in the
    // no-parent error.
    int mask = 0;
    if ((kinds & AXES) != 0)
        mask |= veskan::qvMapValue::AXES;
    if ((kinds & TRANSFORMS) != 0)
        mask |= veskan::qvMapValue::TRANSFORMS;
    std::list<std::string> candidates;
    if (mask != 0)
        for (const std::string& candidate : veskan::NamesOfKind(objectMap, mask))
            if (candidate != name && veskan::IsObjectOrDescendant(objectMap, candidate, name))
                candidates.push_back(candidate);

    // A lone candidate is returned before the adapter filter below, so it may itself be an
    // adapter.
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        throw post::qvPostException(kNoParent);
    if (!reparentings.IsNull())
    {
        candidates.remove_if([](const std::string& candidate)
                             { return candidate.find(kAdapterMarker) != std::string::npos; });
        if (candidates.empty())
            throw post::qvPostException(kNoParent);
    }
    // The ancestors lie on one chain; the lowest of them is the parent.
    std::string current = candidates.front();
    // Keeps the lower one at each comparison. With A above B above C and candidates B, A, C: B
    // stays when compared with A, then C lies below B and is returned. Two candidates of which
    // neither is above the other raise the error.
    for (auto next = std::next(candidates.begin()); next != candidates.end(); ++next)
    {
        if (veskan::IsObjectOrDescendant(objectMap, current, *next))
            current = *next;
        else if (!veskan::IsObjectOrDescendant(objectMap, *next, current))
            throw post::qvPostException(kNoParent);
    }
    return current;
}

// --- qvXMLInputSurround -----------------------------------------------------

qvXMLInputSurround::qvXMLInputSurround(const std::string& file, std::vector<std::string> axisNames,
                                       Point spindle, bool validate)
    : m_spindle(spindle), m_file(file), m_givenNames(std::move(axisNames)), m_validate(validate),
      m_done(false),
      m_version(0.0f), m_positions{post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                                   post::TRANSLATION_ON_HEAD}
{
}

qvXMLInputSurround::qvXMLInputSurround(const qvXMLInputSurround& other) = default;

qvXMLInputSurround& qvXMLInputSurround::operator=(const qvXMLInputSurround& other) = default;

qvXMLInputSurround::~qvXMLInputSurround() = default;

void qvXMLInputSurround::Visit()
{
    if (m_done)
        return;
    qvXMLInput input(m_file, m_givenNames, m_spindle, qvXMLInput::ReparentingsPointer(), "",
                     m_validate);
    misc::qvAutoPointer<post::qvMachDef> definition;
    try
    {
        definition = input.GetMachDef();
    }
    catch (const post::qvPostException&)
    {
        // Hands over the names found before the failure, so the caller can still query them;
        // m_done stays false and the next request tries again.
        m_rotationNamesFound = input.GetRotAxisFound();
        m_translationNamesFound = input.GetTranAxisFound();
        throw;
    }
    m_machDef = definition;
    // The run above has succeeded, so this returns the cached names without loading the file a
    // second time.
    m_axisNames = input.GetAxisName();
    m_rotationNamesFound = input.GetRotAxisFound();
    m_translationNamesFound = input.GetTranAxisFound();
    m_version = input.GetVersion();
    m_transforms = input.GetTransfMatrixVect();
    m_positions[0] = input.GetFirstTrAxis();
    m_positions[1] = input.GetSecondTrAxis();
    m_positions[2] = input.GetThirdTrAxis();
    m_toolName = input.GetToolName();
    m_workpieceName = input.GetWorkpieceName();
    m_done = true;
}

const misc::qvAutoPointer<post::qvMachDef>& qvXMLInputSurround::GetMachDef()
{
    Visit();
    return m_machDef;
}

const std::vector<std::string>& qvXMLInputSurround::GetAxisName()
{
    Visit();
    return m_axisNames;
}
