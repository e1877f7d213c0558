/*
 * Adds a tool-path object to a machine definition that lacks one. Validate sends a visitor through
 * the whole machine; the visitor only records what it meets, and the machine is changed after the
 * walk has ended. The recorded transform then supplies the name by which the parent is looked up.
 */
#include "post/machine/qvXMLVersionValidator.h"

#include "foundation/misc/qvException.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvVeskinMachDef.h"

namespace veskan
{

namespace
{
const char* const kWorkpieceTransformName = "workpiece_transform";
const char* const kToolpathName = "toolpath";
} // namespace

qvXMLVersionValidator::qvXMLVersionValidator(
    const misc::qvAutoPointer<qvVeskinMachDef>& machineDefinition, const misc::qvFileName& fileName)
    : m_machineDefinition(machineDefinition), m_fileName(fileName)
{
}

qvXMLVersionValidator::~qvXMLVersionValidator() = default;

qvXMLVersion1_3Validator::qvXMLVersion1_3Validator(
    const misc::qvAutoPointer<qvVeskinMachDef>& machineDefinition, const misc::qvFileName& fileName)
    : qvXMLVersionValidator(machineDefinition, fileName)
{
}

void qvXMLVersion1_3Validator::Validate()
{
    qvVeskinMachDef& machine = *m_machineDefinition;
    qvMachDefVisitorFor1_3XML visitor(&machine, m_fileName);
    machine.VisitAll(visitor);
    // The null test also guards the GetName call on the transform below.
    if (visitor.IsToolpathFound() || visitor.GetWorkpieceTransform() == nullptr)
        return;
    const mkdKinematicObjectPointer toolpath(
        new mkdToolpathGeometry(kToolpathName, "", machine.GetUnits()));
    // The machine's own transform is the parent, so that listeners are told
    // of an object that is in the machine.
    const mkdKinematicObjectPointer& parent =
        machine.GetObject(visitor.GetWorkpieceTransform()->GetName(), "");
    machine.AddObject(toolpath, parent, "");
}

qvMachDefVisitorFor1_3XML::qvMachDefVisitorFor1_3XML(qvVeskinMachDef* machineDefinition,
                                                     const misc::qvFileName& fileName)
    : mkdMSHelperKOVisitor(machineDefinition), m_toolpathFound(false),
      m_workpieceTransform(nullptr), m_fileName(fileName)
{
}

// The object's name is not looked at: a tool path called something other than "toolpath" also
// keeps a second one from being added.
void qvMachDefVisitorFor1_3XML::Visit(mkdToolpathGeometry&)
{
    m_toolpathFound = true;
}

void qvMachDefVisitorFor1_3XML::Visit(mkdCoordinateTransform& object)
{
    // If several transforms match, the last one visited is kept. The pointer is not owned, so it
    // must not outlive the machine's object.
    if (object.GetName() == kWorkpieceTransformName)
        m_workpieceTransform = &object;
}

} // namespace veskan
