#pragma once

#include "post/kernel/qvGenericMachDef.h"

#include <string>
#include <vector>

class TiXmlElement;

// Reads the post definitions of a machine XML file. Every call loads and
// walks the whole file; nothing is kept between calls.
class qvMachDefXMLReader
{
public:
    // The section of that post-settings ID, or the first section for "".
    // Errors come in the order of the elements in the file, then 5070, then
    // the validation (when asked for), then 5071 for an ID no section has.
    static qvGenericMachDef Read(std::string fileName, std::string postSettingsID, bool validate);
    // Every section, in file order, validated.
    static std::vector<qvGenericMachDef> ReadAllDefinitions(std::string fileName);
    // The "id" of every section in file order ("" for a section without).
    static std::vector<std::string> GetAvailablePostDefinitionsIDs(std::string fileName);

private:
    // An "axis" or "use" element of a section into the definition.
    static void AddAxis(const TiXmlElement& element, qvGenericMachDef& definition);
    // The attribute's value; "" when the element has no such attribute.
    static std::string GetMapNodeValue(const TiXmlElement& element, const std::string& name);

    struct Section;
    static qvGenericMachDef ReadSection(const std::string& fileName, const Section& section,
                                        bool validate);
};
