/*
 * Merges post definitions into a machine XML file through an in-memory TinyXML document that is
 * loaded or created, changed and then saved. The other Write overloads end in the one taking a
 * file name and a vector: it chooses between a fresh document and the existing one, has an older
 * file upgraded on disk first, and hands the definitions to WriteMachDef. WriteMachDef builds one
 * "post_settings" tree with the help of WriteASpindle and WriteAnAxis. The queries share
 * WalkTopLevel and keep nothing between calls, so they load the file for themselves.
 */
#include "post/kernel/qvMachDefXMLWriter.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "platform/qvFiles.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/machine/qvXMLDocumentFiles.h"

#include <tinyxml.h>

#include <cstring>
#include <list>
#include <memory>

namespace
{

constexpr unsigned short kAxisDecimals = 8;
constexpr unsigned short kDynamicsDecimals = 2;
// One decimal has to be enough to reproduce the current version: Write reads the number back and
// compares it as a float with GetCurrentVersion, so a lost digit would make a fresh file look
// older or newer.
constexpr unsigned short kVersionDecimals = 1;

bool IsNamed(const TiXmlElement& element, const char* name)
{
    return std::strcmp(element.Value(), name) == 0;
}

std::string Number(double value, unsigned short decimals)
{
    return misc::from_value(value, decimals);
}

// A mode outside the three known ones is not refused; it goes into the file as
// "unknown_detection_mode".
const char* DetectionModeText(qvGenericMachDef::DetectionMode mode)
{
    switch (mode)
    {
    case qvGenericMachDef::AUTODETECT_FULL:
        return "autodetect_full";
    case qvGenericMachDef::AUTODETECT_SEMIAUTOMATIC:
        return "autodetect_semiautomatic";
    case qvGenericMachDef::MANUAL_MODE:
        return "manual_mode";
    default:
        return "unknown_detection_mode";
    }
}

// The type arrives as a plain int, so a value may match neither constant; it then gives a
// placeholder text instead of an error, as in the two functions below.
const char* TypeText(int type)
{
    return type == GenericAxis::TRANSLATION ? "translation"
           : type == GenericAxis::ROTATION  ? "rotation"
                                            : "unknown_axis_type";
}

const char* OrderText(int order)
{
    return order == GenericAxis::FIRST    ? "first"
           : order == GenericAxis::SECOND ? "second"
           : order == GenericAxis::THIRD  ? "third"
                                          : "unknown_order";
}

const char* PositionText(int position)
{
    return position == GenericAxis::HEAD    ? "head"
           : position == GenericAxis::TABLE ? "table"
                                            : "unknown_position";
}

// The elements at the top level and directly under "machine_definition", in
// document order; the walk of every query.
template <class Function> void WalkTopLevel(TiXmlNode& document, Function function)
{
    // The walk goes down into "machine_definition" and does not climb back, so it ends after the
    // last child there. For a root with "machine_data", "axis" and "post_definition" the function
    // sees the root and then these three, but nothing inside them. A function that returns false
    // ends the walk early.
    TiXmlNode* node = document.FirstChild();
    while (node != nullptr)
    {
        TiXmlElement* element = node->ToElement();
        if (element != nullptr && !function(*element))
            return;
        if (element != nullptr && IsNamed(*element, "machine_definition"))
        {
            node = element->FirstChild();
            continue;
        }
        node = node->NextSibling();
    }
}

bool HasSection(TiXmlDocument& document, const std::string& name)
{
    bool found = false;
    WalkTopLevel(document,
                 [&](TiXmlElement& element)
                 {
                     // The walk must stop at the first hit, because the next element would
                     // overwrite the result with its own comparison.
                     found = name == element.Value();
                     return !found;
                 });
    return found;
}

std::string FilePathOf(qvIMachineStream* stream)
{
    if (stream == nullptr)
        misc::ThrowNullPointerAccess();
    const qvIMachineStream::FileNameStreamPointer xml = stream->GetXMLStream();
    if (xml.IsNull() || xml.GetPointer() == nullptr)
        misc::ThrowNullPointerAccess();
    // The set names the file in lower case; it is written under its real name.
    const misc::qvFileName name(xml->GetFileName(), true);
    return platform::ResolvePathCase(name.GetFilePath());
}

} // namespace

std::string qvMachDefXMLWriter::GetMapNodeValue(const TiXmlElement& element,
                                                const std::string& name)
{
    // TinyXML returns null for a missing attribute, and a std::string must not be built from null.
    const char* value = element.Attribute(name.c_str());
    return value != nullptr ? std::string(value) : std::string();
}

void qvMachDefXMLWriter::SetNodeValue(TiXmlElement& element, const std::string& name,
                                      const std::string& value)
{
    // SetAttribute changes an attribute that is already there, so setting a name twice leaves one
    // attribute with the later value.
    element.SetAttribute(name, value);
}

bool qvMachDefXMLWriter::IsSectionPresent(std::string fileName, std::string elementName)
{
    TiXmlDocument document;
    veskan::LoadXMLDocument(fileName, document);
    return HasSection(document, elementName);
}

float qvMachDefXMLWriter::GetXMLVersion(std::string fileName)
{
    if (fileName.empty())
        return 0.0f;
    TiXmlDocument document;
    veskan::LoadXMLDocument(fileName, document);
    // Stays 0 when no "machine_data" carries a version; Write then takes the file as older than
    // any positive current version and upgrades it.
    float version = 0.0f;
    WalkTopLevel(document,
                 [&](TiXmlElement& element)
                 {
                     if (!IsNamed(element, "machine_data"))
                         return true;
                     const std::string text = GetMapNodeValue(element, "version");
                     // An empty version does not end the walk, so a later "machine_data" can still
                     // supply one; the first that is not empty decides.
                     if (text.empty())
                         return true;
                     // Wholly a finite number, as the reader takes it: 1.2.3 is
                     // no version 1.2.
                     try
                     {
                         version = misc::ToNumber<float>(text, "the version of <machine_data>",
                                                         "\"" + text + "\"");
                     }
                     catch (const misc::qvException& e)
                     {
                         misc::ThrowAtPlace(e, misc::LinePlace(fileName, element.Row()));
                     }
                     return false;
                 });
    return version;
}

bool qvMachDefXMLWriter::IsShortXML(std::string fileName)
{
    TiXmlDocument document;
    veskan::LoadXMLDocument(fileName, document);
    // Both searches stay at the level of WalkTopLevel, so the "axis" elements that WriteMachDef
    // puts inside "post_settings" do not count. A file made by CreateNewXMLFile therefore remains
    // short after definitions have been written into it.
    return !HasSection(document, "axis") && !HasSection(document, "transform");
}

void qvMachDefXMLWriter::CreateNewXMLFile(std::string fileName,
                                          measures::qvUnitsFactory::Units units,
                                          TiXmlDocument& document)
{
    // Nothing is saved here, and fileName only supplies the "name" attribute. LinkEndChild takes
    // ownership of each new node, so the raw pointers must not be deleted.
    document.Clear();
    document.LinkEndChild(new TiXmlDeclaration("1.0", "iso-8859-1", ""));
    TiXmlElement* root = new TiXmlElement("machine_definition");
    document.LinkEndChild(root);
    TiXmlElement* data = new TiXmlElement("machine_data");
    root->LinkEndChild(data);
    SetNodeValue(*data, "name", misc::qvFileName(fileName, true).GetFileName());
    SetNodeValue(*data, "version",
                 misc::from_value(veskan::qvVeskinMachDef::GetCurrentVersion(), kVersionDecimals));
    SetNodeValue(*data, "units", units == measures::qvUnitsFactory::METRIC ? "metric" : "inch");
    root->LinkEndChild(new TiXmlElement("post_definition"));
}

void qvMachDefXMLWriter::Upgrade(const std::string& fileName)
{
    // The machine-simulation writer knows nothing of post definitions: take
    // them out first and put them back after it.
    std::list<std::unique_ptr<TiXmlNode>> sections;
    {
        TiXmlDocument old;
        veskan::LoadXMLDocument(fileName, old);
        WalkTopLevel(old,
                     [&](TiXmlElement& element)
                     {
                         // A clone is needed because the old document owns its elements and is
                         // destroyed at the end of this block, before the file is rewritten.
                         if (IsNamed(element, "post_definition"))
                             sections.emplace_back(element.Clone());
                         return true;
                     });
    }

    qvIMachineStream stream(fileName);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const misc::qvAutoPointer<measures::qvUnitsFactory::Units> units(
        new measures::qvUnitsFactory::Units(measures::qvUnitsFactory::METRIC));
    const veskan::qvV2XMLReader::MachinePointer machine = reader.Read(units, true, false);
    // Set before writing, so that the machine goes out as one of the current version.
    machine->SetVersion(veskan::qvVeskinMachDef::GetCurrentVersion());
    veskan::qvV2XMLWriter(fileName, machine.GetPointer()).Write();

    // With nothing to put back the file is finished; Write adds an empty "post_definition" itself
    // when it finds none.
    if (sections.empty())
        return;
    TiXmlDocument upgraded;
    veskan::LoadXMLDocument(fileName, upgraded);
    TiXmlElement* root = upgraded.FirstChildElement("machine_definition");
    if (root == nullptr)
        return;
    // release() passes each clone to the root, which owns it from then on; the sections keep their
    // former order.
    for (std::unique_ptr<TiXmlNode>& section : sections)
        root->LinkEndChild(section.release());
    veskan::SaveXMLDocument(fileName, upgraded);
}

void qvMachDefXMLWriter::Write(std::string fileName, const qvGenericMachDef& definition,
                               bool replace)
{
    Write(fileName, std::vector<qvGenericMachDef>(1, definition), replace);
}

void qvMachDefXMLWriter::Write(std::string fileName,
                               const std::vector<qvGenericMachDef>& definitions, bool replace)
{
    // An empty vector leaves the file untouched even with replace set, and front() below needs at
    // least one element.
    if (definitions.empty())
        return;
    // The units of the first definition only matter for a newly created document; an existing one
    // keeps its own.
    const measures::qvUnitsFactory::Units units = definitions.front().GetUnits();
    TiXmlDocument document;
    const bool exists = misc::qvFileSystem::FileExists(platform::ToSystemPath(fileName));
    // A missing file, or a short one with replace set, is built from nothing. Any other file is
    // kept and extended: a full machine file with replace set loses only its old post settings,
    // and a short file without it gets the new ones added.
    if (exists && !(replace && IsShortXML(fileName)))
    {
        // An older file is upgraded, an equal one used as it is, and a newer one refused before
        // anything has been written.
        const float current = veskan::qvVeskinMachDef::GetCurrentVersion();
        const float version = GetXMLVersion(fileName);
        if (version < current)
            Upgrade(fileName);
        else if (version > current)
            throw misc::qvException(
                0,
                "Xml file version is newer than current version.\n(Current release verion = " +
                    misc::from_value(current) + " XML verion = " + misc::from_value(version) +
                    " ).",
                nullptr);
        // Loaded only now, because Upgrade may just have rewritten the file on disk.
        veskan::LoadXMLDocument(fileName, document);
    }
    else
    {
        // A short file being replaced stays until its successor is saved.
        CreateNewXMLFile(fileName, units, document);
    }

    // Determined before the loop, since the loop may add the element itself.
    const bool hadPostDefinition = HasSection(document, "post_definition");
    TiXmlNode* node = document.FirstChild();
    while (node != nullptr)
    {
        TiXmlElement* element = node->ToElement();
        if (element != nullptr && IsNamed(*element, "machine_definition"))
        {
            // Linked before the walk goes down, so that the walk meets the new element like an
            // existing one and fills it in the branch below.
            if (!hadPostDefinition)
                element->LinkEndChild(new TiXmlElement("post_definition"));
            node = element->FirstChild();
            continue;
        }
        if (element != nullptr && IsNamed(*element, "post_definition"))
        {
            // Cleared once, ahead of all definitions; inside the inner loop each definition would
            // erase the one before it. Writing A and B over an old X leaves A, B with replace set
            // and X, A, B without.
            if (replace)
                element->Clear();
            for (const qvGenericMachDef& definition : definitions)
                WriteMachDef(*element, definition);
        }
        node = node->NextSibling();
    }
    veskan::SaveXMLDocument(fileName, document);
}

void qvMachDefXMLWriter::Write(qvIMachineStream* stream, const qvGenericMachDef& definition,
                               bool replace)
{
    Write(FilePathOf(stream), definition, replace);
}

void qvMachDefXMLWriter::Write(qvIMachineStream* stream,
                               const std::vector<qvGenericMachDef>& definitions, bool replace)
{
    Write(FilePathOf(stream), definitions, replace);
}

void qvMachDefXMLWriter::WriteMachDef(TiXmlElement& postDefinition,
                                      const qvGenericMachDef& definition)
{
    // Linked before it is filled, so the document already owns the element and frees it if a later
    // call throws.
    TiXmlElement* settings = new TiXmlElement("post_settings");
    postDefinition.LinkEndChild(settings);
    SetNodeValue(*settings, "id", definition.GetID());

    TiXmlElement* data = new TiXmlElement("post_data");
    settings->LinkEndChild(data);
    SetNodeValue(*data, "detection_mode", DetectionModeText(definition.GetDetectionMode()));

    // Without dynamics the whole element is left out, rather than written with zero rates.
    if (definition.IsMachineDynamicsPresent())
    {
        TiXmlElement* dynamics = new TiXmlElement("machine_dynamics");
        settings->LinkEndChild(dynamics);
        SetNodeValue(*dynamics, "feed_rate", Number(definition.GetFeedRate(), kDynamicsDecimals));
        SetNodeValue(*dynamics, "rapid_rate", Number(definition.GetRapidRate(), kDynamicsDecimals));
        SetNodeValue(*dynamics, "tool_change_time",
                     Number(definition.GetToolChangeTime(), kDynamicsDecimals));
    }

    // With no list of spindles, the single spindle is written under the tool name; otherwise only
    // the entries of the list are written and GetSpindle is not consulted.
    const qvGenericMachDef::SpindleDirections& spindles = definition.GetSpindlesDir();
    if (spindles.empty())
        WriteASpindle(*settings, definition.GetToolName(), definition.GetSpindle());
    for (const auto& spindle : spindles)
        WriteASpindle(*settings, spindle.first, spindle.second);

    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
        WriteAnAxis(*settings, axis);

    TiXmlElement* use = new TiXmlElement("use");
    settings->LinkEndChild(use);
    SetNodeValue(*use, "tool_name", definition.GetToolName());
    SetNodeValue(*use, "workpiece_name", definition.GetWorkpieceName());
}

void qvMachDefXMLWriter::WriteAnAxis(TiXmlElement& parent,
                                     const misc::qvAutoPointer<GenericAxis>& axis)
{
    const GenericAxis& source = *axis;
    // Held by a unique_ptr until it is complete, so an exception on the way frees it and the
    // parent never gets a half-filled axis.
    std::unique_ptr<TiXmlElement> element(new TiXmlElement("axis"));
    SetNodeValue(*element, "id", source.GetAxisName());
    SetNodeValue(*element, "type", TypeText(source.GetAxisType()));
    SetNodeValue(*element, "order", OrderText(source.GetAxisOrder()));
    SetNodeValue(*element, "pos", PositionText(source.GetAxisPos()));
    SetNodeValue(*element, "x", Number(source.GetDirection().x, kAxisDecimals));
    SetNodeValue(*element, "y", Number(source.GetDirection().y, kAxisDecimals));
    SetNodeValue(*element, "z", Number(source.GetDirection().z, kAxisDecimals));
    SetNodeValue(*element, "minvalue", Number(source.GetMinLimit(), kAxisDecimals));
    SetNodeValue(*element, "maxvalue", Number(source.GetMaxLimit(), kAxisDecimals));
    if (source.GetAxisType() == GenericAxis::ROTATION)
    {
        // The cast relies on an axis of type ROTATION being a RotationAxis, hence the check before
        // it. Axes of other types get no "rzx", "rzy" and "rzz".
        const GenericAxis::Point& point = static_cast<const RotationAxis&>(source).GetBasePoint();
        SetNodeValue(*element, "rzx", Number(point.x, kAxisDecimals));
        SetNodeValue(*element, "rzy", Number(point.y, kAxisDecimals));
        SetNodeValue(*element, "rzz", Number(point.z, kAxisDecimals));
    }
    parent.LinkEndChild(element.release());
}

void qvMachDefXMLWriter::WriteASpindle(TiXmlElement& parent, const std::string& name,
                                       const cadcam::qvTPoint3d<double>& direction)
{
    // A spindle shares the "axis" element name with the machine axes and is told apart by its
    // type; it carries a direction but no order, position or limits.
    TiXmlElement* element = new TiXmlElement("axis");
    parent.LinkEndChild(element);
    SetNodeValue(*element, "id", name);
    SetNodeValue(*element, "type", "spindle");
    SetNodeValue(*element, "x", Number(direction.x, kAxisDecimals));
    SetNodeValue(*element, "y", Number(direction.y, kAxisDecimals));
    SetNodeValue(*element, "z", Number(direction.z, kAxisDecimals));
}
