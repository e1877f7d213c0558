#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "post/machine/qvGeometryMeshLoader.h"
#include "post/machine/qvVeskinMachDef.h"

#include <string>

class TiXmlElement;
class qvIMachineStream;

namespace veskan
{

class mkdKinematicObject;

// Reads a machine-simulation XML file into a new machine definition.
class qvV2XMLReader : public qvGeometryMeshLoader
{
public:
    typedef misc::qvAutoPointer<qvVeskinMachDef> MachinePointer;
    typedef misc::qvAutoPointer<mkdKinematicObject> ObjectPointer;

    // Neither is owned; the stream must outlive the reader, the observer may
    // be null.
    qvV2XMLReader(qvIMachineStream* stream, qvMeshLoadObserver* observer);
    ~qvV2XMLReader() override;

    // defaultUnits (may be empty) stand in for a missing "units"; without
    // loadGeometry no STL file is read; observe goes to the machine.
    virtual MachinePointer
    Read(const misc::qvAutoPointer<measures::qvUnitsFactory::Units>& defaultUnits,
         bool loadGeometry, bool observe);

    // File names that leave the machine's folder are refused unless allowed.
    void SetAllowFilesOutsideFolder(bool allow) { m_allowFilesOutsideFolder = allow; }

protected:
    // Hands a read check to the machine.
    virtual void AddCollisionCheck(const std::string& id, const qvCollisionCheck::Group& first,
                                   const qvCollisionCheck::Group& second, qvVeskinMachDef& machine);
    // Whether the named object may join a collision group.
    virtual bool CheckGeometry(const std::string& name, const qvVeskinMachDef& machine);

    // The attribute's value; empty when it is missing.
    static std::string GetAttribute(const TiXmlElement& element, const char* name);

    // An element of the root other than "machine_data".
    void ReadTopLevelElement(const TiXmlElement& element, qvVeskinMachDef& machine,
                             bool loadGeometry);
    void ReadMachineData(const TiXmlElement& element, qvVeskinMachDef& machine,
                         const misc::qvAutoPointer<measures::qvUnitsFactory::Units>& defaultUnits);
    void ReadAxisOrTransform(const TiXmlElement& element, const ObjectPointer& parent,
                             qvVeskinMachDef& machine, bool loadGeometry,
                             const std::string& magazine);
    // A "geometry" or "base" element: its object, then its children.
    void ReadGeometryElement(const TiXmlElement& element, const ObjectPointer& parent,
                             qvVeskinMachDef& machine, bool loadGeometry,
                             const std::string& magazine);
    // Objects nested more than 256 levels deep throw the semantic exception
    // (70) of the first one too deep.
    void ReadChildren(const TiXmlElement& element, const ObjectPointer& parent,
                      qvVeskinMachDef& machine, bool loadGeometry, const std::string& magazine);
    void ReadMagazine(const TiXmlElement& element, qvVeskinMachDef& machine, bool loadGeometry);
    void ReadHead(const std::string& magazine, const TiXmlElement& element,
                  qvVeskinMachDef& machine, bool loadGeometry);

    void ReadCollisionCheck(const TiXmlElement& element, qvVeskinMachDef& machine);
    void ReadPreprocessor(const TiXmlElement& element, qvVeskinMachDef& machine);

    // A file named in the document, joined to the document's folder. A name
    // leaving that folder throws the element's semantic exception (70).
    std::string ResolveFileName(const std::string& name, const std::string& elementName,
                                const std::string& identifier) const;

    // Folder of the document being read, with its trailing separator.
    std::string m_documentFolder;
    bool m_allowFilesOutsideFolder;
    // The level of the object whose children are read; 0 outside them.
    int m_levels;
};

} // namespace veskan
