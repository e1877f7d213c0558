#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/kernel/qvGenericMachDef.h"
#include "post/kernel/qvTransfMatrix.h"
#include "post/kernel/qvXMLInput.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDefBuilder.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvTranslationPos.h"

#include <map>
#include <string>
#include <vector>

// Learns the machine of a machine XML file for posting: from the post
// definition of the file, from its machine-simulation model, or from the
// post-settings file beside an old file.
class qvMachDefReader
{
public:
    typedef cadcam::qvTPoint3d<double> Point;
    typedef std::map<std::string, Point> SpindleDirections;
    typedef qvXMLInput::ReparentingsPointer ReparentingsPointer;
    typedef misc::qvAutoPointer<qvTransfMatrix> TransformsPointer;

    // How the machine definition was obtained.
    enum ReadingMode : int
    {
        SettingsFileOnly = 0,
        SimulationModelOnly = 1,
        SettingsFileAndModel = 2,
        PostDefinition = 3
    };

    // Reads at once unless deferRead.
    qvMachDefReader(std::string machineFile, std::string postSettingsID, bool ignoreVersion,
                    bool simulationOnly, const ReparentingsPointer& reparentings, bool deferRead,
                    bool validate, bool skipShortFileCheck);
    qvMachDefReader(std::string machineFile, bool deferRead, bool validate);
    qvMachDefReader(const qvMachDefReader& other);
    ~qvMachDefReader();

    void Read();

    const std::vector<std::string>& GetRotAxisFound() const { return m_rotationNamesFound; }
    const std::vector<std::string>& GetTranAxisFound() const { return m_translationNamesFound; }
    const post::qvMachDynamics& GetMachDynamics() const { return m_dynamics; }
    const post::qvMachDefBuilder& GetMachDefBuilder() const { return m_builder; }
    // The tool and workpiece placements of the machine-simulation model, the
    // builder's companion; null when the model was not interpreted.
    const TransformsPointer& GetTransfMatrix() const { return m_transforms; }
    const std::string& GetToolName() const { return m_toolName; }
    const std::string& GetWorkpieceName() const { return m_workpieceName; }
    const SpindleDirections& GetSpindlesDir() const { return m_spindlesDir; }
    const ReadingMode& GetReadingMode() const { return m_readingMode; }
    const std::string& GetOriginalPostSettingsID() const { return m_postSettingsIDRead; }
    post::qvTranslationPos GetFirstTrAxis() const { return m_positions[0]; }
    post::qvTranslationPos GetSecondTrAxis() const { return m_positions[1]; }
    post::qvTranslationPos GetThirdTrAxis() const { return m_positions[2]; }

    static bool IsPostDefinitionPresent(const std::string& file);
    // The version of machine_data; 0 without one.
    static float GetXMLVersion(const std::string& file);
    // Neither an axis nor a transform section.
    static bool IsShortXML(const std::string& file);
    // The nearest axis or transform above the object.
    static std::string GetParent(const std::string& file, const std::string& name);
    // The nearest transform above the object once the re-parentings moved it.
    static std::string GetParentTransform(const std::string& file, const std::string& name,
                                          const ReparentingsPointer& reparentings);

protected:
    // The post machine definition of the generic one, of the kind its axis
    // count gives; the validate flag goes to its constructor. A head rotation
    // first and a table rotation second are taken the other way round, so
    // that the first rotation of a head-table machine is the table's.
    misc::qvAutoPointer<post::qvMachDef> GetRealMachDef(const qvGenericMachDef& definition) const;
    // The axis names in the order of that post machine definition.
    static std::vector<std::string> GetRealAxisNames(const qvGenericMachDef& definition);
    // The mount of the translation axis of that order (0 to 2); post error
    // 5065 when there is none.
    static post::qvTranslationPos ExtractTranslationMountPos(const qvGenericMachDef& definition,
                                                             unsigned char order);
    // The minimum of the first third rotation; 0 without one.
    static double GetFixedAngle(const qvGenericMachDef& definition);

private:
    // Reader names the machine file in front of every error of ReadTheFile.
    void Reader();
    void ReadTheFile();
    void ReadManual(const qvGenericMachDef& generic, bool shortFile);
    void ReadSemiAutomatic(const qvGenericMachDef& generic);
    void ReadAutomatic(const qvGenericMachDef& generic);
    void ReadSettingsFile();
    void ReadByFactory();
    void PlaceToolAndWorkpiece();
    void TakeDynamics(const qvGenericMachDef& generic);
    template <class Bridge> void TakeFoundNames(const Bridge& bridge);
    template <class Bridge> void TakeModelResults(const Bridge& bridge);

    std::vector<std::string> m_rotationNamesFound;
    std::vector<std::string> m_translationNamesFound;
    post::qvMachDynamics m_dynamics;
    post::qvMachDefBuilder m_builder;
    TransformsPointer m_transforms;
    std::string m_toolName;
    std::string m_workpieceName;
    SpindleDirections m_spindlesDir;
    post::qvTranslationPos m_positions[3];
    ReadingMode m_readingMode;
    std::string m_postSettingsIDRead;
    std::string m_machineFile;
    std::string m_postSettingsID;
    bool m_ignoreVersion;
    bool m_simulationOnly;
    ReparentingsPointer m_reparentings;
    bool m_validate;
    bool m_skipShortFileCheck;
};
