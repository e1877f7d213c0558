#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "post/kernel/qvGenericMachDef.h"

#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class qvIMachineStream;

// Writes post definitions as "post_settings" sections into a machine XML
// file: a new file is made, an older one brought to the current version
// first; replace drops the sections already there, otherwise the new ones
// are added. The file is replaced only once the new document is complete.
class qvMachDefXMLWriter
{
public:
    static void Write(std::string fileName, const qvGenericMachDef& definition, bool replace);
    // The first with the replace flag, the others added after it.
    static void Write(std::string fileName, const std::vector<qvGenericMachDef>& definitions,
                      bool replace);
    static void Write(qvIMachineStream* stream, const qvGenericMachDef& definition, bool replace);
    static void Write(qvIMachineStream* stream, const std::vector<qvGenericMachDef>& definitions,
                      bool replace);

    // Whether an element of that name stands at the top level or directly
    // under "machine_definition".
    static bool IsSectionPresent(std::string fileName, std::string elementName);
    // The "version" of the file's "machine_data"; 0 without one, and for an
    // empty file name.
    static float GetXMLVersion(std::string fileName);
    // A file without a kinematic tree: neither "axis" nor "transform" found.
    static bool IsShortXML(std::string fileName);

    static void SetNodeValue(TiXmlElement& element, const std::string& name,
                             const std::string& value);

private:
    // A new document in memory: declaration, "machine_definition" with its
    // "machine_data" and an empty "post_definition".
    static void CreateNewXMLFile(std::string fileName, measures::qvUnitsFactory::Units units,
                                 TiXmlDocument& document);
    // Brings a file of an older version to the current one; the sections of
    // its post definition are kept.
    static void Upgrade(const std::string& fileName);
    static void WriteMachDef(TiXmlElement& postDefinition, const qvGenericMachDef& definition);
    static void WriteAnAxis(TiXmlElement& parent, const misc::qvAutoPointer<GenericAxis>& axis);
    static void WriteASpindle(TiXmlElement& parent, const std::string& name,
                              const cadcam::qvTPoint3d<double>& direction);
    static std::string GetMapNodeValue(const TiXmlElement& element, const std::string& name);
};
