/*
 * Reads post definitions out of a machine XML file into qvGenericMachDef objects. Read and
 * ReadAllDefinitions both go through ReadSection, which walks the document once, fills the
 * definition element by element and leaves axis and use elements to AddAxis. A Section tells the
 * walk which post_settings element to enter: the first, the one with an ID, or the one at a
 * position. Axis names and the spindle are settled after the walk, once everything has been
 * collected. Structural errors are post exceptions with a code, while unreadable numbers gain
 * their line in ToNumber and the file name in NamingTheFile.
 */
#include "post/kernel/qvMachDefXMLReader.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvmiscException.h"
#include "post/library/qvPostException.h"
#include "post/machine/qvXMLDocumentFiles.h"

#include <tinyxml.h>

#include <cstring>

namespace
{

// Post definitions are read from files of this version on.
constexpr float kFirstPostDefinitionVersion = 1.5f;

constexpr uint32_t kVersionMissing = 5058;
constexpr uint32_t kVersionTooOld = 5059;
constexpr uint32_t kUnitsMissing = 5060;
constexpr uint32_t kUnknownUnits = 5061;
constexpr uint32_t kUnknownDetectionMode = 5062;
constexpr uint32_t kUnknownOrder = 5063;
constexpr uint32_t kUnknownPosition = 5064;
constexpr uint32_t kInvalidAxisNames = 5070;
constexpr uint32_t kPostSettingsIDMissing = 5071;
constexpr uint32_t kThirdAxisNotFixed = 5076;

bool IsNamed(const TiXmlElement& element, const char* name)
{
    return std::strcmp(element.Value(), name) == 0;
}

// qvmiscException "Conversion from string to value failed."
constexpr uint32_t kNumberNotRead = 2579;

// The number of an attribute; one that is not wholly a finite number is
// refused naming the line, the element and the attribute. The reading puts
// the file's name in front.
template <class T>
T ToNumber(const std::string& text, const TiXmlElement& element, const char* attribute)
{
    try
    {
        // The second argument names the place for the message: for x on an axis element it says
        // that the x of that element was not read, followed by the text in quotes.
        return misc::ToNumber<T>(text,
                                 std::string("the ") + attribute + " of <" + element.Value() + ">",
                                 "\"" + text + "\"");
    }
    catch (const misc::qvException& e)
    {
        // Row is the line of the element in the file. ThrowAtPlace has to throw, since no value is
        // returned on this path.
        misc::ThrowAtPlace(e, "line " + std::to_string(element.Row()));
    }
}

double ToDouble(const std::string& text, const TiXmlElement& element, const char* attribute)
{
    return ToNumber<double>(text, element, attribute);
}

// The section read from the file; a number that does not read gets the
// file's name before its line.
template <class Read> qvGenericMachDef NamingTheFile(const std::string& fileName, Read read)
{
    try
    {
        return read();
    }
    catch (const qvmiscException& e)
    {
        // Only the failed number conversion is reworded; other exceptions of this type go on
        // unchanged.
        if (e.GetErrorCode() != kNumberNotRead)
            throw;
        // The caught exception is const, so the message is changed on a copy, and the copy is what
        // gets thrown.
        const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
        copy->SetErrorMessage(misc::ExtractFileName(fileName.c_str()) + ", " + e.GetErrorMessage());
        copy->Throw();
        // Throw never returns; the compiler does not see it through the copy.
        throw;
    }
}

// The match is exact, including case. A missing order attribute arrives as an empty string and so
// ends in post error 5063, like a misspelt one.
GenericAxis::AxisOrder ToOrder(const std::string& text)
{
    if (text == "first")
        return GenericAxis::FIRST;
    if (text == "second")
        return GenericAxis::SECOND;
    if (text == "third")
        return GenericAxis::THIRD;
    throw post::qvPostException(kUnknownOrder);
}

GenericAxis::AxisPos ToPosition(const std::string& text)
{
    if (text == "head")
        return GenericAxis::HEAD;
    if (text == "table")
        return GenericAxis::TABLE;
    throw post::qvPostException(kUnknownPosition);
}

qvGenericMachDef::DetectionMode ToDetectionMode(const std::string& text)
{
    if (text == "autodetect_full")
        return qvGenericMachDef::AUTODETECT_FULL;
    if (text == "autodetect_semiautomatic")
        return qvGenericMachDef::AUTODETECT_SEMIAUTOMATIC;
    if (text == "manual_mode")
        return qvGenericMachDef::MANUAL_MODE;
    throw post::qvPostException(kUnknownDetectionMode);
}

} // namespace

// Which section a read enters: the one of an ID ("" for the first), or the
// one at a position in the file.
struct qvMachDefXMLReader::Section
{
    // Empty means the first section, but only when byPosition is false; with byPosition set, the
    // ID is not compared at all.
    std::string id;
    bool byPosition;
    // Counted from 0 over the post_settings elements in the order the walk meets them.
    size_t position;
};

// Attribute returns null for a missing attribute, which must not go into a std::string. Callers
// therefore cannot tell a missing attribute from an empty one.
std::string qvMachDefXMLReader::GetMapNodeValue(const TiXmlElement& element,
                                                const std::string& name)
{
    const char* value = element.Attribute(name.c_str());
    return value != nullptr ? std::string(value) : std::string();
}

qvGenericMachDef qvMachDefXMLReader::Read(std::string fileName, std::string postSettingsID,
                                          bool validate)
{
    return NamingTheFile(
        fileName,
        [&] {
            return ReadSection(fileName, Section{postSettingsID, false, 0}, validate);
        });
}

qvGenericMachDef qvMachDefXMLReader::ReadSection(const std::string& fileName,
                                                 const Section& section, bool validate)
{
    qvGenericMachDef definition;
    // Owns the nodes that the walk points to, so it has to live until the walk is over.
    TiXmlDocument document;
    veskan::LoadXMLDocument(fileName, document);

    // A read by position is never an "any" read, even if its section has an empty ID; the errors
    // for an old version and for a section not found still apply to it.
    const bool anySection = !section.byPosition && section.id.empty();
    bool found = false;
    size_t sectionIndex = 0;
    // One walk forward: it descends into the elements that hold what is read
    // and never climbs back out of them.
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr)
    {
        const TiXmlElement* element = node->ToElement();
        if (element == nullptr)
        {
            // Comments, declarations and text are nodes but not elements.
            node = node->NextSibling();
            continue;
        }
        if (IsNamed(*element, "machine_data"))
        {
            const std::string version = GetMapNodeValue(*element, "version");
            if (version.empty())
                throw post::qvPostException(kVersionMissing);
            const float value = ToNumber<float>(version, *element, "version");
            definition.SetVersion(value);
            // 1.5 has an exact float value, so a file marked "1.5" is not below the limit, while
            // "1.4" is.
            if (value < kFirstPostDefinitionVersion)
            {
                if (!anySection)
                    throw post::qvPostException(kVersionTooOld);
                // A caller who named no section gets a definition for an old file too, with the
                // version set but no units, and without validation. Asking for a certain section
                // of such a file is an error instead.
                return definition;
            }
            const std::string units = GetMapNodeValue(*element, "units");
            if (units.empty())
                throw post::qvPostException(kUnitsMissing);
            if (units == "metric")
                definition.SetUnits(measures::qvUnitsFactory::METRIC, true);
            else if (units == "inch")
                definition.SetUnits(measures::qvUnitsFactory::INCH, true);
            else
                throw post::qvPostException(kUnknownUnits);
        }
        else if (IsNamed(*element, "post_data"))
        {
            definition.SetDetectionMode(
                ToDetectionMode(GetMapNodeValue(*element, "detection_mode")));
        }
        else if (IsNamed(*element, "machine_dynamics"))
        {
            definition.SetMachineDynamicsPresent(true);
            const std::string feed = GetMapNodeValue(*element, "feed_rate");
            const std::string rapid = GetMapNodeValue(*element, "rapid_rate");
            const std::string change = GetMapNodeValue(*element, "tool_change_time");
            // Each of the three values is optional; one that is missing leaves what the definition
            // already holds.
            if (!feed.empty())
                definition.SetFeedRate(ToDouble(feed, *element, "feed_rate"));
            if (!rapid.empty())
                definition.SetRapidRate(ToDouble(rapid, *element, "rapid_rate"));
            if (!change.empty())
                definition.SetToolChangeTime(ToDouble(change, *element, "tool_change_time"));
        }
        else if (IsNamed(*element, "axis") || IsNamed(*element, "use"))
        {
            // Axes before the post definition belong to the kinematic tree.
            if (definition.IsPostDefinitionPresent())
                AddAxis(*element, definition);
        }
        else if (IsNamed(*element, "machine_definition"))
        {
            // From here the walk goes on among the children, so siblings after this element are
            // not visited. An element without children ends the walk.
            node = element->FirstChild();
            continue;
        }
        else if (IsNamed(*element, "post_definition"))
        {
            definition.SetPostDefinitionPresent(true);
            node = element->FirstChild();
            continue;
        }
        else if (IsNamed(*element, "post_settings"))
        {
            const std::string id = GetMapNodeValue(*element, "id");
            // Set for every section passed, wanted or not, so after a successful search it holds
            // the ID of the section entered.
            definition.SetOriginalPostSettingsID(id);
            // Two sections may share an ID. By ID the walk enters the first of them; by position
            // it can reach the second, as with position 1 when both are called "A".
            const bool wanted = section.byPosition ? sectionIndex == section.position
                                                   : (anySection || id == section.id);
            ++sectionIndex;
            if (wanted)
            {
                if (!anySection)
                {
                    // Only a read that asked for a certain section sets the ID and needs the found
                    // mark; a read of the first section goes without both.
                    definition.SetID(id);
                    found = true;
                }
                node = element->FirstChild();
                continue;
            }
        }
        node = node->NextSibling();
    }

    const qvGenericMachDef::Axes& axes = definition.GetAxis();
    // Names are put in order of type and axis order, not of appearance. Translations Z (third), X
    // (first), Y (second) with rotations B (second) and C (first) give X, Y, Z, C, B. With fewer
    // than three axes no names are set here.
    if (axes.size() >= 3)
    {
        std::string translations[3];
        std::string rotations[3];
        for (const qvGenericMachDef::AxisPointer& axis : axes)
        {
            const int order = axis->GetAxisOrder();
            // The order serves as an index into the arrays of three, so other values are skipped.
            // If two axes of one type share an order, the later name replaces the earlier.
            if (order < 0 || order > 2)
                continue;
            if (axis->GetAxisType() == GenericAxis::TRANSLATION)
                translations[order] = axis->GetAxisName();
            else
                rotations[order] = axis->GetAxisName();
        }
        std::vector<std::string> names;
        for (const std::string& name : translations)
        {
            // An empty slot means that no translation has this order or that the axis has no id.
            if (name.empty())
                throw post::qvPostException(kInvalidAxisNames);
            names.push_back(name);
        }
        // Without a first rotation the names of the other rotations are left out as well.
        if (!rotations[0].empty())
        {
            for (const std::string& name : rotations)
                if (!name.empty())
                    names.push_back(name);
        }
        definition.SetAxisNames(names);
    }

    const qvGenericMachDef::SpindleDirections& spindles = definition.GetSpindlesDir();
    // The spindle of the tool is the one whose id equals the tool name. The lookup waits until
    // after the walk because the use element may stand before or after the spindle axes.
    const auto spindle = spindles.find(definition.GetToolName());
    if (spindle != spindles.end())
        definition.SetSpindle(spindle->second);

    if (validate)
        definition.Validate();
    // Comes after Validate, so an exception from Validate takes precedence over the missing ID.
    if (!anySection && !found)
        throw post::qvPostException(kPostSettingsIDMissing);
    return definition;
}

void qvMachDefXMLReader::AddAxis(const TiXmlElement& element, qvGenericMachDef& definition)
{
    const std::string id = GetMapNodeValue(element, "id");
    const std::string type = GetMapNodeValue(element, "type");
    if (IsNamed(element, "axis"))
    {
        const GenericAxis::Point direction(ToDouble(GetMapNodeValue(element, "x"), element, "x"),
                                           ToDouble(GetMapNodeValue(element, "y"), element, "y"),
                                           ToDouble(GetMapNodeValue(element, "z"), element, "z"));
        if (type == "spindle")
        {
            // A spindle needs only an id and a direction; returning here means that limits, order
            // and pos are not asked of it.
            definition.AddSpindleDir(id, direction);
            return;
        }
        const std::string minText = GetMapNodeValue(element, "minvalue");
        const std::string maxText = GetMapNodeValue(element, "maxvalue");
        double minimum = 0.0;
        double maximum = 0.0;
        // Without both limits the range is 0 to 0. With only one given, both are still converted,
        // so the missing one is refused as empty text rather than taken as 0.
        if (!minText.empty() || !maxText.empty())
        {
            minimum = ToDouble(minText, element, "minvalue");
            maximum = ToDouble(maxText, element, "maxvalue");
        }
        const GenericAxis::AxisOrder order = ToOrder(GetMapNodeValue(element, "order"));
        // Every type other than "spindle" and "rotation", a missing one included, is read as a
        // translation.
        const bool rotation = type == "rotation";
        // A third rotation is a fixed angle.
        if (rotation && order == GenericAxis::THIRD && minimum != maximum)
            throw post::qvPostException(kThirdAxisNotFixed);
        if (rotation)
        {
            // Only a rotation has a base point, so rzx, rzy and rzz are not read for translations.
            const GenericAxis::Point basePoint(
                ToDouble(GetMapNodeValue(element, "rzx"), element, "rzx"),
                ToDouble(GetMapNodeValue(element, "rzy"), element, "rzy"),
                ToDouble(GetMapNodeValue(element, "rzz"), element, "rzz"));
            const GenericAxis::AxisPos position = ToPosition(GetMapNodeValue(element, "pos"));
            definition.AddAxis(qvGenericMachDef::AxisPointer(
                new RotationAxis(direction, basePoint, minimum, maximum, id, position, order)));
        }
        else
        {
            const GenericAxis::AxisPos position = ToPosition(GetMapNodeValue(element, "pos"));
            definition.AddAxis(qvGenericMachDef::AxisPointer(
                new TranslationAxis(direction, minimum, maximum, id, position, order)));
        }
        return;
    }
    // "use": the names of the tool and workpiece objects.
    const std::string toolName = GetMapNodeValue(element, "tool_name");
    const std::string workpieceName = GetMapNodeValue(element, "workpiece_name");
    // The generic workpiece is the fallback for a use element that names no workpiece object.
    if (workpieceName.empty())
        definition.SetGenericWorkpiece(GetMapNodeValue(element, "workpiece"));
    definition.SetToolName(toolName);
    definition.SetWorkpieceName(workpieceName);
}

// Lists the IDs in file order, with duplicates and empty ones kept, so that an index into the
// result is also the section's position for ReadSection. That holds only while both walks descend
// into the same outer elements.
std::vector<std::string> qvMachDefXMLReader::GetAvailablePostDefinitionsIDs(std::string fileName)
{
    std::vector<std::string> ids;
    TiXmlDocument document;
    veskan::LoadXMLDocument(fileName, document);
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr)
    {
        const TiXmlElement* element = node->ToElement();
        if (element != nullptr &&
            (IsNamed(*element, "machine_definition") || IsNamed(*element, "post_definition")))
        {
            node = element->FirstChild();
            continue;
        }
        if (element != nullptr && IsNamed(*element, "post_settings"))
            ids.push_back(GetMapNodeValue(*element, "id"));
        node = node->NextSibling();
    }
    return ids;
}

// The file is loaded once for the IDs and once more per section, so three sections mean four
// loads. Every definition is validated, and one that fails ends the whole call with its exception.
// A file without sections gives an empty list.
std::vector<qvGenericMachDef> qvMachDefXMLReader::ReadAllDefinitions(std::string fileName)
{
    const std::vector<std::string> ids = GetAvailablePostDefinitionsIDs(fileName);
    std::vector<qvGenericMachDef> definitions;
    for (size_t i = 0; i < ids.size(); ++i)
        definitions.push_back(
            NamingTheFile(fileName,
                          [&] {
                              // The position selects the section, so sections sharing an ID are
                              // each read in turn instead of the first one repeatedly.
                              return ReadSection(fileName, Section{ids[i], true, i}, true);
                          }));
    return definitions;
}
