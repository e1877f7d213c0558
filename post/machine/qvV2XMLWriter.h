#pragma once

#include "post/machine/XML2TreeFillVisitor.h"

#include <string>

class TiXmlNode;

class qvIMachineStream;

namespace veskan
{

class qvVeskinMachDef;

// Writes a machine definition as a machine-simulation XML document and puts
// the files it names beside it: meshes of geometries, workpieces and fixtures
// as binary STL, copies of the other geometry files, of reflection images and
// of preprocessor sources. The document replaces the old one only when all of
// this has succeeded.
class qvV2XMLWriter
{
public:
    class qvDiscreteValueValidatorWriter;

    // Writes the XML member of the file set, under its real name where a file
    // of that name exists in another case. Neither is owned.
    qvV2XMLWriter(qvIMachineStream* fileSet, qvVeskinMachDef* machineDefinition);
    // The machine is not owned and must outlive the writer.
    qvV2XMLWriter(const std::string& xmlPath, qvVeskinMachDef* machineDefinition);

    // Every failure, the files already written staying, is a
    // qvMachineSimulatorException of kind 2 with the cause's text.
    void Write();
    // The "magazine" element with a "head" per magazine; none without heads.
    void WriteMagazine(TiXmlNode* root);
    void WritePreprocessors(TiXmlNode* root);
    // A group flag other than 0 and 1 throws "Undefined implementation of
    // collision group type! " (code 0) before the check is written.
    void WriteCollisionChecks(TiXmlNode* root);

private:
    qvVeskinMachDef* m_machineDefinition;
    std::string m_xmlPath;
    // The files the running Write has put into the target's folder; null
    // outside it.
    XML2TreeFillVisitor::TargetFiles* m_targetFiles;
};

} // namespace veskan
