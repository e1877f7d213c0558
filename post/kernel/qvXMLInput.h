#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "post/kernel/qvTransfMatrix.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvTranslationPos.h"
#include "post/machine/mkdKinematicTree.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace veskan
{
class qvVeskinMachDef;
class mkdKOConstVisitor;
} // namespace veskan

// Reads a machine-simulation file and derives a post machine definition from
// its kinematic tree; the file is read and interpreted once, on the first
// request for the definition or the axis names.
class qvXMLInput
{
public:
    typedef post::qvMachDef::Point Point;
    // (object, new parent) pairs, applied in order before the walk.
    typedef std::list<std::pair<std::string, std::string>> Reparentings;
    typedef misc::qvAutoPointer<Reparentings> ReparentingsPointer;
    typedef misc::qvAutoPointer<qvTransfMatrix> TransformsPointer;

    // Kinds of objects GetParent looks for.
    enum dicts
    {
        AXES = 1,
        TRANSFORMS = 2,
        AXES_AND_TRANSFORMS = 3
    };

    // The spindle is held by reference and read when the interpretation runs.
    qvXMLInput(const std::string& file, const std::vector<std::string>& axisNames,
               const Point& spindle, const ReparentingsPointer& reparentings,
               std::string genericWorkpiece, bool validate);
    qvXMLInput(const qvXMLInput& other);
    ~qvXMLInput();

    const misc::qvAutoPointer<post::qvMachDef>& GetMachDef();
    std::vector<std::string> GetAxisName();

    // Without interpretation; the found names are kept after a failure.
    std::vector<std::string> GetRotAxisFound() const { return m_rotationNamesFound; }
    std::vector<std::string> GetTranAxisFound() const { return m_translationNamesFound; }
    float GetVersion() const { return m_version; }
    const TransformsPointer& GetTransfMatrixVect() const { return m_transforms; }
    post::qvTranslationPos GetFirstTrAxis() const { return m_positions[0]; }
    post::qvTranslationPos GetSecondTrAxis() const { return m_positions[1]; }
    post::qvTranslationPos GetThirdTrAxis() const { return m_positions[2]; }
    std::string GetToolName() const { return m_toolName; }
    std::string GetWorkpieceName() const { return m_workpieceName; }

    // The nearest axis or transform (by kinds) above the named object.
    static std::string GetParent(const std::string& file, const std::string& name, int kinds,
                                 const ReparentingsPointer& reparentings);

private:
    bool Emulate();
    static void Emulate(const veskan::mkdKinematicTree::Node& node,
                        veskan::mkdKOConstVisitor& visitor);
    static misc::qvAutoPointer<veskan::qvVeskinMachDef> GetVeskinMachDef(const std::string& file);
    static void ApplyReparentings(veskan::qvVeskinMachDef& machine,
                                  const ReparentingsPointer& reparentings);

    std::string m_file;
    misc::qvAutoPointer<post::qvMachDef> m_machDef;
    std::vector<std::string> m_axisNames;
    std::vector<std::string> m_rotationNamesFound;
    std::vector<std::string> m_translationNamesFound;
    std::vector<std::string> m_givenNames;
    bool m_pending;
    const Point& m_spindle;
    float m_version;
    TransformsPointer m_transforms;
    post::qvTranslationPos m_positions[3];
    ReparentingsPointer m_reparentings;
    bool m_validate;
    std::string m_toolName;
    std::string m_workpieceName;
    std::string m_genericWorkpiece;
};

// Keeps its own copies of everything and runs a qvXMLInput (no re-parentings,
// no generic workpiece) on the first request, until one succeeds.
class qvXMLInputSurround
{
public:
    typedef qvXMLInput::Point Point;

    qvXMLInputSurround(const std::string& file, std::vector<std::string> axisNames, Point spindle,
                       bool validate);
    qvXMLInputSurround(const qvXMLInputSurround& other);
    qvXMLInputSurround& operator=(const qvXMLInputSurround& other);
    ~qvXMLInputSurround();

    const misc::qvAutoPointer<post::qvMachDef>& GetMachDef();
    const std::vector<std::string>& GetAxisName();

    std::vector<std::string> GetRotAxisFound() const { return m_rotationNamesFound; }
    std::vector<std::string> GetTranAxisFound() const { return m_translationNamesFound; }
    float GetVersion() const { return m_version; }
    const qvXMLInput::TransformsPointer& GetTransfMatrixVect() const { return m_transforms; }
    post::qvTranslationPos GetFirstTrAxis() const { return m_positions[0]; }
    post::qvTranslationPos GetSecondTrAxis() const { return m_positions[1]; }
    post::qvTranslationPos GetThirdTrAxis() const { return m_positions[2]; }
    std::string GetToolName() const { return m_toolName; }
    std::string GetWorkpieceName() const { return m_workpieceName; }

private:
    void Visit();

    Point m_spindle;
    std::string m_file;
    std::vector<std::string> m_givenNames;
    bool m_validate;
    bool m_done;
    misc::qvAutoPointer<post::qvMachDef> m_machDef;
    std::vector<std::string> m_axisNames;
    std::vector<std::string> m_rotationNamesFound;
    std::vector<std::string> m_translationNamesFound;
    float m_version;
    qvXMLInput::TransformsPointer m_transforms;
    post::qvTranslationPos m_positions[3];
    std::string m_toolName;
    std::string m_workpieceName;
};
