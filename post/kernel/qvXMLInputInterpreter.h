#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "post/kernel/qvTransfMatrix.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvTranslationPos.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/qvVeskinMachDef.h"

#include <string>
#include <vector>

// Turns the kinematic tree of a machine-simulation model into a post machine
// definition. The caller walks the tree below its root in pre-order and lets
// every object accept the interpreter; GetMachDef then decides the kind.
// With axis names given the axes are recognised by name; without, the axes
// carrying the tool or the workpiece are discovered and the translations
// assigned to X, Y and Z.
class qvXMLInputInterpreter : public veskan::mkdKOConstVisitor
{
public:
    typedef post::qvMachDef::Point Point;
    typedef post::qvMachDef::Matrix Matrix;
    typedef misc::qvAutoPointer<qvTransfMatrix> TransformsPointer;

    // The map, the names and both found-name vectors are kept by reference
    // and must outlive the interpreter. 1, 2 or more than 6 names throw post
    // error 5038; a generic workpiece without a workpiece at or below it
    // throws "No workpice or descendant found for object:".
    qvXMLInputInterpreter(const veskan::qvObjectMap& objectMap,
                          const std::vector<std::string>& axisNames, const Point& spindle,
                          std::vector<std::string>& rotationNamesFound,
                          std::vector<std::string>& translationNamesFound, float version,
                          std::string genericWorkpiece, bool validate);
    qvXMLInputInterpreter(const qvXMLInputInterpreter& other);
    ~qvXMLInputInterpreter() override;

    void Visit(const veskan::mkdWireEDMHead& object) override;
    void Visit(const veskan::mkdInitialStock& object) override;
    void Visit(const veskan::mkdStockGeometry& object) override;
    void Visit(const veskan::mkdFixture& object) override;
    void Visit(const veskan::mkdWorkPiece& object) override;
    void Visit(const veskan::mkdTranslationalAxis& object) override;
    void Visit(const veskan::mkdRotationalAxis& object) override;
    void Visit(const veskan::mkdCoordinateTransform& object) override;
    void Visit(const veskan::mkdHeldTool& object) override;
    void Visit(const veskan::mkdToolpathGeometry& object) override;
    void Visit(const veskan::mkdPolygonalGeometry& object) override;
    void Visit(const veskan::mkdKinematicObject& object) override;

    // X, Y, Z, then the rotations in machine order.
    std::vector<std::string> GetAxisName();
    // A new definition of 3 to 6 axes on every call.
    misc::qvAutoPointer<post::qvMachDef> GetMachDef();

    std::string GetToolName() const { return m_toolName; }
    std::string GetWorkpieceName() const { return m_workpieceName; }
    const TransformsPointer& GetTransfMatrixVect() const { return m_transforms; }
    post::qvTranslationPos GetFirstTrAxis() const { return m_positions[0]; }
    post::qvTranslationPos GetSecondTrAxis() const { return m_positions[1]; }
    post::qvTranslationPos GetThirdTrAxis() const { return m_positions[2]; }

    static Point ConvertFToD(const cadcam::qvTPoint3d<float>& point);
    static Matrix ConvertFToD(const cadcam::qvMatrix<float, 4, 4>& matrix);

private:
    // A translation met in discovery mode.
    struct TranslationRecord
    {
        std::string m_name;
        double m_minimum = 0.0;
        double m_maximum = 0.0;
        Point m_direction;
        bool m_onTable = false;
    };

    struct RotationSlot
    {
        Point m_direction;
        Point m_basePoint;
        double m_minimum = 0.0;
        double m_maximum = 0.0;
        int m_onTable = 0;
    };

    void AnalyzeAxis();
    // Exchanges the first two rotations (not their table flags) and their names.
    void Switch();
    bool HasGivenChildren(const std::string& name, int kind, std::string& child) const;
    // Whether name lies below ancestor (not the ancestor itself).
    bool HasGivenDescendant(const std::string& ancestor, const std::string& name) const;
    bool IsCarrying(const std::string& axisName) const;

    const veskan::qvObjectMap& m_objectMap;
    const std::vector<std::string>& m_givenNames;
    std::vector<std::string>& m_rotationNamesFound;
    std::vector<std::string>& m_translationNamesFound;

    int m_namesGiven;
    std::vector<std::string> m_expectedNames;
    Point m_spindle;
    measures::qvUnitsFactory::Units m_units;
    Point m_minimum;
    Point m_maximum;
    Point m_directions[3];
    bool m_found[3];
    TranslationRecord m_records[3];
    int m_recordCount;
    RotationSlot m_slots[3];
    int m_rotationCount;
    bool m_toolFirst;
    bool m_workpieceFirst;
    bool m_table4ax;
    int m_configuration;
    std::string m_toolName;
    std::string m_workpieceName;
    std::string m_genericWorkpiece;
    bool m_workpieceSubstituted;
    float m_version;
    TransformsPointer m_transforms;
    post::qvTranslationPos m_positions[3];
    bool m_analysed;
    bool m_validate;
};
