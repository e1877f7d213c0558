#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/library/qvMachDef.h"
#include "post/machine/mkdKOVisitors.h"

#include <string>
#include <vector>

// Overwrites the axes of a machine-simulation model with the limits and
// rotary geometry of a post machine definition. Axis names are in machine
// order: X, Y, Z, then the rotations.
class qvXMLOutputInterpreter : public veskan::mkdKOVisitor
{
public:
    // Both are kept by reference. A name count other than the definition's
    // axis count throws post error 5003.
    qvXMLOutputInterpreter(const misc::qvAutoPointer<post::qvMachDef>& definition,
                           const std::vector<std::string>& axisNames);
    qvXMLOutputInterpreter(const qvXMLOutputInterpreter& other);
    ~qvXMLOutputInterpreter() override;

    void Visit(veskan::mkdWireEDMHead& object) override;
    void Visit(veskan::mkdInitialStock& object) override;
    void Visit(veskan::mkdStockGeometry& object) override;
    void Visit(veskan::mkdFixture& object) override;
    void Visit(veskan::mkdWorkPiece& object) override;
    void Visit(veskan::mkdTranslationalAxis& object) override;
    void Visit(veskan::mkdRotationalAxis& object) override;
    void Visit(veskan::mkdCoordinateTransform& object) override;
    void Visit(veskan::mkdHeldTool& object) override;
    void Visit(veskan::mkdToolpathGeometry& object) override;
    void Visit(veskan::mkdPolygonalGeometry& object) override;
    void Visit(veskan::mkdKinematicObject& object) override;

    static cadcam::qvTPoint3d<float> ConvertDToF(const cadcam::qvTPoint3d<double>& point);

private:
    const misc::qvAutoPointer<post::qvMachDef>& m_definition;
    const std::vector<std::string>& m_axisNames;
    int m_rotationsWritten;
    int m_translationsMet;
};

// Rewrites the axes of an existing machine-simulation file from a post
// machine definition. Nothing is written when the model and the definition
// do not agree.
class qvXMLOutput
{
public:
    // The definition and the names are kept by reference.
    qvXMLOutput(const std::string& file, const misc::qvAutoPointer<post::qvMachDef>& definition,
                const std::vector<std::string>& axisNames);
    qvXMLOutput(const qvXMLOutput& other);
    ~qvXMLOutput();

    void Overwrite();

private:
    std::string m_file;
    const misc::qvAutoPointer<post::qvMachDef>& m_definition;
    const std::vector<std::string>& m_axisNames;
};

// Checks the axis names, or supplies X, Y, Z and C, B, D by the axis count,
// and runs a qvXMLOutput.
class qvXMLOverwrite
{
public:
    // The definition is kept by reference.
    qvXMLOverwrite(const std::string& file, const misc::qvAutoPointer<post::qvMachDef>& definition,
                   std::vector<std::string> axisNames);
    qvXMLOverwrite(const qvXMLOverwrite& other);
    ~qvXMLOverwrite();

    void Overwrite();

    const std::vector<std::string>& GetAxisNames() const { return m_axisNames; }

private:
    std::string m_file;
    const misc::qvAutoPointer<post::qvMachDef>& m_definition;
    std::vector<std::string> m_axisNames;
};
