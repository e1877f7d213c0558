#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvFileName.h"
#include "post/machine/mkdKOVisitors.h"

namespace veskan
{

class mkdCoordinateTransform;
class qvVeskinMachDef;

// Brings a machine read from a file of an older format version up to what
// the current version expects.
class qvXMLVersionValidator
{
public:
    qvXMLVersionValidator(const misc::qvAutoPointer<qvVeskinMachDef>& machineDefinition,
                          const misc::qvFileName& fileName);
    virtual ~qvXMLVersionValidator();

    virtual void Validate() = 0;

protected:
    misc::qvAutoPointer<qvVeskinMachDef> m_machineDefinition;
    misc::qvFileName m_fileName;
};

// Files of version 1.3 have no tool-path object: one named "toolpath" is put
// below the transform "workpiece_transform". Run on every machine read; a
// machine with a tool path, or without that transform, stays as it is.
class qvXMLVersion1_3Validator : public qvXMLVersionValidator
{
public:
    qvXMLVersion1_3Validator(const misc::qvAutoPointer<qvVeskinMachDef>& machineDefinition,
                             const misc::qvFileName& fileName);

    void Validate() override;
};

// Finds the tool path and the workpiece transform of a machine.
class qvMachDefVisitorFor1_3XML : public mkdMSHelperKOVisitor
{
public:
    qvMachDefVisitorFor1_3XML(qvVeskinMachDef* machineDefinition, const misc::qvFileName& fileName);

    void Visit(mkdToolpathGeometry& object) override;
    // Keeps a plain transform named "workpiece_transform"; axes do not count.
    void Visit(mkdCoordinateTransform& object) override;
    using mkdMSHelperKOVisitor::Visit;

    bool IsToolpathFound() const { return m_toolpathFound; }
    // Null when there is none.
    mkdCoordinateTransform* GetWorkpieceTransform() const { return m_workpieceTransform; }

private:
    bool m_toolpathFound;
    mkdCoordinateTransform* m_workpieceTransform;
    misc::qvFileName m_fileName;
};

} // namespace veskan
