/*
 * Builds the machine document in memory as a TinyXML tree, fills the target folder with the files
 * it names, and only then replaces the document on disk. Write runs the steps in document order:
 * machine data, preprocessors, the object tree through a visitor, collision checks, then the
 * magazine heads. The main visitor and the one made per head share a record of files already
 * placed, which lives only while Write runs. Errors raised in these steps become one write
 * exception that keeps the cause's text where there is one.
 */
#include "post/machine/qvV2XMLWriter.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "platform/qvAtomicFile.h"
#include "platform/qvFiles.h"
#include "post/machine/XML2TreeFillVisitor.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvMachineFiles.h"
#include "post/machine/qvMachineSimulatorException.h"
#include "post/machine/qvVeskinMachDef.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>

namespace veskan
{

namespace
{

constexpr int kWriteFailed = 2;
constexpr unsigned kNewFileMode = 0644;
constexpr unsigned short kVersionDecimals = 1;
const char* const kUnknownFailure = "An error occurred creating the document";

std::string JoinNames(const std::list<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
    {
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

// Any flag but 1 reads as "false", so callers have to reject values other than 0 and 1 first, as
// WriteCollisionChecks does.
const char* FlagText(int flag)
{
    return flag == 1 ? "true" : "false";
}

// Runs a step of the writer; every failure becomes a write error naming the
// cause.
template <class Step> void AsWriteError(const Step& step)
{
    try
    {
        step();
    }
    catch (const misc::qvException& error)
    {
        throw qvMachineSimulatorException(kWriteFailed, error.GetErrorMessage());
    }
    catch (...)
    {
        // Reached for exceptions not derived from misc::qvException, std::bad_alloc for instance;
        // their own text is dropped for the fixed one.
        throw qvMachineSimulatorException(kWriteFailed, kUnknownFailure);
    }
}

} // namespace

namespace
{

// Runs in the constructor's initializer list, outside AsWriteError, so a missing file set or XML
// stream leaves the constructor as the plain null pointer error and not as a write error.
std::string XMLPathOf(qvIMachineStream* fileSet)
{
    if (fileSet == nullptr)
        misc::ThrowNullPointerAccess();
    const qvIMachineStream::FileNameStreamPointer xml = fileSet->GetXMLStream();
    if (xml.IsNull() || xml.GetPointer() == nullptr)
        misc::ThrowNullPointerAccess();
    return platform::ResolvePathCase(xml->GetFileName());
}

} // namespace

qvV2XMLWriter::qvV2XMLWriter(qvIMachineStream* fileSet, qvVeskinMachDef* machineDefinition)
    : m_machineDefinition(machineDefinition), m_xmlPath(XMLPathOf(fileSet)), m_targetFiles(nullptr)
{
}

qvV2XMLWriter::qvV2XMLWriter(const std::string& xmlPath, qvVeskinMachDef* machineDefinition)
    : m_machineDefinition(machineDefinition), m_xmlPath(xmlPath), m_targetFiles(nullptr)
{
}

void qvV2XMLWriter::Write()
{
    AsWriteError(
        [this]
        {
            // The constructors accept a null machine; it is first noticed here, inside the step,
            // so the caller receives it as a write error.
            if (m_machineDefinition == nullptr)
                misc::ThrowNullPointerAccess();
            TiXmlDocument document;
            // LinkEndChild hands the node to its parent, and each element is linked as soon as it
            // is made, so an exception later on frees the whole tree with the document.
            document.LinkEndChild(new TiXmlDeclaration("1.0", "iso-8859-1", ""));
            TiXmlElement* root = new TiXmlElement("machine_definition");
            document.LinkEndChild(root);

            TiXmlElement* data = new TiXmlElement("machine_data");
            root->LinkEndChild(data);
            data->SetAttribute(std::string("name"), m_machineDefinition->GetName());
            // A machine with an older version is written with the current one, while a newer
            // number is kept.
            const float version =
                std::max(m_machineDefinition->GetVersion(), qvVeskinMachDef::GetCurrentVersion());
            data->SetAttribute(std::string("version"), misc::from_value(version, kVersionDecimals));
            // For any other unit value no attribute is written, and the reader then falls back on
            // its default units.
            const measures::qvUnitsFactory::Units units = m_machineDefinition->GetUnits();
            if (units == measures::qvUnitsFactory::INCH)
                data->SetAttribute("units", "inch");
            else if (units == measures::qvUnitsFactory::METRIC)
                data->SetAttribute("units", "metric");

            WritePreprocessors(root);
            // The folder is taken as written; only the names put into it are lower case.
            const misc::qvFileName target(m_xmlPath, false);
            m_machineDefinition->CopyPreprocessorFiles(target.GetFileDirectory());

            // The heads' visitors find the files the main tree's has written.
            XML2TreeFillVisitor::TargetFiles files(target);
            // The destructor clears m_targetFiles on return and on an exception alike. Declared
            // after files, the guard is destroyed first, so the member is null again before the
            // record it pointed at goes away.
            struct Sharing
            {
                XML2TreeFillVisitor::TargetFiles*& m_shared;
                ~Sharing() { m_shared = nullptr; }
            } sharing{m_targetFiles};
            m_targetFiles = &files;
            XML2TreeFillVisitor visitor(root, m_machineDefinition, target, &files);
            m_machineDefinition->VisitAll(visitor);
            WriteCollisionChecks(root);
            WriteMagazine(root);

            TiXmlPrinter printer;
            document.Accept(&printer);
            const std::string path = platform::ToSystemPath(m_xmlPath);
            // The old document stays until the new one is complete on disk.
            const int error = platform::ReplaceFileContent(path, printer.Str(), kNewFileMode);
            // The result is an errno value, 0 for success; the exception built from it passes
            // through AsWriteError and reaches the caller as kind 2.
            if (error != 0)
                throw misc::qvException(0, "Cannot save " + path + ": " + std::strerror(error),
                                        nullptr);
        });
}

// Can also be called without Write, hence its own AsWriteError; m_targetFiles is then null and the
// visitors get no shared record.
void qvV2XMLWriter::WriteMagazine(TiXmlNode* root)
{
    AsWriteError(
        [this, root]
        {
            const qvVeskinMachDef::Magazines& magazines = m_machineDefinition->GetMagazines();
            if (magazines.empty())
                return;
            const misc::qvFileName target(m_xmlPath, false);
            TiXmlElement* magazine = new TiXmlElement("magazine");
            root->LinkEndChild(magazine);
            for (const auto& entry : magazines)
            {
                TiXmlElement* head = new TiXmlElement("head");
                magazine->LinkEndChild(head);
                head->SetAttribute(std::string("name"), entry.first);
                // A visitor per head: its objects never attach to the main tree's elements.
                XML2TreeFillVisitor visitor(head, m_machineDefinition, target, m_targetFiles);
                m_machineDefinition->VisitTree(visitor, entry.first);
            }
        });
}

void qvV2XMLWriter::WritePreprocessors(TiXmlNode* root)
{
    for (const qvPreprocessorEntry& entry : m_machineDefinition->GetPreprocessorEntries())
    {
        TiXmlElement* element = new TiXmlElement("preprocessor");
        root->LinkEndChild(element);
        // Only the bare file name is stored, since CopyPreprocessorFiles puts the sources into the
        // document's own folder.
        element->SetAttribute(std::string("fileName"),
                              misc::qvFileName(entry.m_sourceFile, true).GetFileName());
        element->SetAttribute(std::string("instance"), entry.m_instanceName);
        if (entry.m_kind == 1)
            element->SetAttribute("type", "inserter");
    }
}

void qvV2XMLWriter::WriteCollisionChecks(TiXmlNode* root)
{
    for (const auto& entry : m_machineDefinition->GetCollisionChecks())
    {
        const qvCollisionCheck& check = entry.second;
        const std::string first = JoinNames(check.m_first.m_names);
        const std::string second = JoinNames(check.m_second.m_names);
        // Both flags are tested before the element exists, so a rejected check leaves no
        // half-filled collcheck in the tree; the checks before it stay.
        for (int flag : {check.m_first.m_flag, check.m_second.m_flag})
            if (flag != 0 && flag != 1)
                throw misc::qvException(0, "Undefined implementation of collision group type! ",
                                        nullptr);
        TiXmlElement* element = new TiXmlElement("collcheck");
        root->LinkEndChild(element);
        element->SetAttribute(std::string("id"), entry.first);
        element->SetAttribute(std::string("name"),
                              check.m_name.empty() ? entry.first : check.m_name);
        element->SetAttribute(std::string("group1"), first);
        element->SetAttribute("dynamic1", FlagText(check.m_first.m_flag));
        element->SetAttribute("dynamic2", FlagText(check.m_second.m_flag));
        element->SetAttribute("active", "true");
        element->SetAttribute(std::string("group2"), second);
    }
}

} // namespace veskan
