/*
 * Reads a machine XML and fills the builder, dynamics, names, placements and translation positions
 * of the reader. Reader wraps ReadTheFile to put the file name into error messages. ReadTheFile
 * chooses the path: the simulation model alone, a settings file followed by ReadByFactory, or one
 * of three modes named by the post definition. The model is interpreted by a bridge object, whose
 * GetMachDef runs before its other results are taken. Manual and semi-automatic reads finish with
 * PlaceToolAndWorkpiece, which needs the names and placements they stored.
 */
#include "post/kernel/qvMachDefReader.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvMPSFile.h"
#include "post/kernel/qvMachDefXMLReader.h"
#include "post/kernel/qvMachDefXMLWriter.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"

#include <cctype>
#include <utility>

namespace
{

constexpr uint32_t kInvalidAxisCount = 5065;
constexpr uint32_t kToolMissing = 5074;
constexpr uint32_t kWorkpieceMissing = 5075;
constexpr uint32_t kShortFileNotManual = 5077;
constexpr int kWrongXmlFile = 5300;

// Files older than this keep their post definition in a post-settings file.
constexpr float kFirstVersionWithPostDefinition = 1.5f;

// Rotation limits that stand for none.
constexpr double kNoRotationMinimum = -100000.0;
constexpr double kNoRotationMaximum = 100000.0;

typedef cadcam::qvTPoint3d<double> Point;

// One rotary axis in the form the definition constructors need. An entry that no axis fills keeps
// the wide limits and counts as a table axis.
struct Rotation
{
    Point direction;
    Point point;
    double minimum = kNoRotationMinimum;
    double maximum = kNoRotationMaximum;
    GenericAxis::AxisPos position = GenericAxis::TABLE;
};

// Five axes with the first rotation on the head and the second on the table.
bool IsHeadFirstTableSecond(const qvGenericMachDef& definition, const Rotation* rotations)
{
    // A generic definition may list the head rotation first, while the mixed five-axis
    // configuration wants the table rotation first. GetRealMachDef and GetRealAxisNames both ask
    // here, so that they swap together or not at all.
    return definition.GetAxis().size() == 5 && rotations[0].position == GenericAxis::HEAD &&
           rotations[1].position != GenericAxis::HEAD;
}

// Fills the rotations of the generic definition by order.
void CollectRotations(const qvGenericMachDef& definition, Rotation* rotations)
{
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
    {
        if (axis->GetAxisType() != GenericAxis::ROTATION)
            continue;
        const int order = axis->GetAxisOrder();
        // The order is the index into an array of three, so a value outside the range is skipped
        // before it can be used. If two rotations share an order, the later one in the list wins.
        if (order < GenericAxis::FIRST || order > GenericAxis::THIRD)
            continue;
        Rotation& rotation = rotations[order];
        rotation.direction = axis->GetDirection();
        // The cast relies on the type test above; only a rotation has a base point.
        rotation.point = static_cast<const RotationAxis&>(*axis).GetBasePoint();
        rotation.minimum = axis->GetMinLimit();
        rotation.maximum = axis->GetMaxLimit();
        rotation.position = axis->GetAxisPos();
    }
}

} // namespace

namespace
{

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    // The conversion to unsigned char matters because tolower is undefined for negative values,
    // which a plain char can hold for letters outside ASCII.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// "mps" in the letter case the "xml" extension has, then both plain cases:
// the settings file is found whatever case its extension was given.
std::vector<std::string> SettingsExtensions(const std::string& xmlExtension)
{
    static const char kTo[] = "mps";
    std::string matched;
    // The case is copied letter by letter: "Xml" gives "Mps", then "mps" and "MPS" are added. For
    // "xml" the matched form is already "mps", so only "MPS" follows and no name is tried twice.
    for (std::size_t i = 0; i < xmlExtension.size() && i < 3; ++i)
    {
        const bool upper = std::isupper(static_cast<unsigned char>(xmlExtension[i])) != 0;
        matched +=
            upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(kTo[i]))) : kTo[i];
    }
    std::vector<std::string> extensions = {matched};
    for (const char* plain : {"mps", "MPS"})
        if (matched != plain)
            extensions.push_back(plain);
    return extensions;
}

bool IsSixAxes(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    return definition->GetNumberOfAxes() == post::qvMachDef::AXES_6;
}

void SetFixedAngle(const misc::qvAutoPointer<post::qvMachDef>& definition, double angle)
{
    // The cast is unchecked, so callers have to test IsSixAxes first. The same holds for
    // FixedAngleOf.
    static_cast<post::qv6axMachDef&>(*definition).SetThirdAngle(angle);
}

double FixedAngleOf(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    return static_cast<const post::qv6axMachDef&>(*definition).GetThirdAngle();
}

// A copy of the definition that may be changed without touching the source.
misc::qvAutoPointer<post::qvMachDef> OwnCopy(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    misc::qvAutoPointer<post::qvMachDef> copy;
    definition->Clone(copy);
    return copy;
}

} // namespace

qvMachDefReader::qvMachDefReader(std::string machineFile, std::string postSettingsID,
                                 bool ignoreVersion, bool simulationOnly,
                                 const ReparentingsPointer& reparentings, bool deferRead,
                                 bool validate, bool skipShortFileCheck)
    : m_positions{post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD},
      m_readingMode(SettingsFileOnly), m_machineFile(std::move(machineFile)),
      m_postSettingsID(std::move(postSettingsID)), m_ignoreVersion(ignoreVersion),
      m_simulationOnly(simulationOnly), m_reparentings(reparentings), m_validate(validate),
      m_skipShortFileCheck(skipShortFileCheck)
{
    // With deferRead the object only stores its settings, and the caller starts the work through
    // Read().
    if (!deferRead)
        Reader();
}

qvMachDefReader::qvMachDefReader(std::string machineFile, bool deferRead, bool validate)
    : qvMachDefReader(std::move(machineFile), "", false, false, ReparentingsPointer(), deferRead,
                      validate, false)
{
}

// The builder is left out of the initialiser list on purpose, because how it is copied depends on
// whether it has a definition.
qvMachDefReader::qvMachDefReader(const qvMachDefReader& other)
    : m_rotationNamesFound(other.m_rotationNamesFound),
      m_translationNamesFound(other.m_translationNamesFound), m_dynamics(other.m_dynamics),
      m_transforms(other.m_transforms), m_toolName(other.m_toolName),
      m_workpieceName(other.m_workpieceName),
      m_spindlesDir(other.m_spindlesDir), m_positions{other.m_positions[0], other.m_positions[1],
                                                      other.m_positions[2]},
      m_readingMode(other.m_readingMode), m_postSettingsIDRead(other.m_postSettingsIDRead),
      m_machineFile(other.m_machineFile), m_postSettingsID(other.m_postSettingsID),
      m_ignoreVersion(other.m_ignoreVersion), m_simulationOnly(other.m_simulationOnly),
      m_reparentings(other.m_reparentings), m_validate(other.m_validate),
      m_skipShortFileCheck(other.m_skipShortFileCheck)
{
    // The builder's copy clones its definition and refuses a missing one.
    if (other.m_builder.GetMachDef().IsNull())
    {
        // A reader that was deferred or failed has no definition yet. Its factory and names are
        // still copied, so that the copy can be read later in the same state.
        m_builder.SetFactory(other.m_builder.GetFactory());
        m_builder.SetAxisNames(other.m_builder.GetAxisNames());
    }
    else
        m_builder = other.m_builder;
}

qvMachDefReader::~qvMachDefReader() = default;

void qvMachDefReader::Read()
{
    Reader();
}

bool qvMachDefReader::IsPostDefinitionPresent(const std::string& file)
{
    return qvMachDefXMLWriter::IsSectionPresent(file, "post_definition");
}

float qvMachDefReader::GetXMLVersion(const std::string& file)
{
    return qvMachDefXMLWriter::GetXMLVersion(file);
}

bool qvMachDefReader::IsShortXML(const std::string& file)
{
    return qvMachDefXMLWriter::IsShortXML(file);
}

std::string qvMachDefReader::GetParent(const std::string& file, const std::string& name)
{
    return qvXMLInput::GetParent(file, name, qvXMLInput::AXES_AND_TRANSFORMS,
                                 ReparentingsPointer());
}

std::string qvMachDefReader::GetParentTransform(const std::string& file, const std::string& name,
                                                const ReparentingsPointer& reparentings)
{
    return qvXMLInput::GetParent(file, name, qvXMLInput::TRANSFORMS, reparentings);
}

template <class Bridge> void qvMachDefReader::TakeFoundNames(const Bridge& bridge)
{
    // Also called when a bridge has failed, so the names it did find remain available after the
    // exception.
    m_rotationNamesFound = bridge.GetRotAxisFound();
    m_translationNamesFound = bridge.GetTranAxisFound();
}

template <class Bridge> void qvMachDefReader::TakeModelResults(const Bridge& bridge)
{
    // Callers run the bridge's GetMachDef first. The tool and workpiece names set here are the
    // model's, and ReadSemiAutomatic overwrites them afterwards.
    m_transforms = bridge.GetTransfMatrixVect();
    TakeFoundNames(bridge);
    m_positions[0] = bridge.GetFirstTrAxis();
    m_positions[1] = bridge.GetSecondTrAxis();
    m_positions[2] = bridge.GetThirdTrAxis();
    m_toolName = bridge.GetToolName();
    m_workpieceName = bridge.GetWorkpieceName();
}

void qvMachDefReader::TakeDynamics(const qvGenericMachDef& generic)
{
    // Without dynamics in the file the current values stay, whether defaults or those of a
    // previous read.
    if (!generic.IsMachineDynamicsPresent())
        return;
    m_dynamics.SetFeedRate(generic.GetFeedRate());
    m_dynamics.SetRapidRate(generic.GetRapidRate());
    m_dynamics.SetToolChangeTime(generic.GetToolChangeTime());
}

void qvMachDefReader::Reader()
{
    try
    {
        ReadTheFile();
    }
    catch (const misc::qvException& e)
    {
        // Every error of the reading names the machine file; one that names
        // it already (with its line) is kept.
        const std::string name = misc::ExtractFileName(m_machineFile.c_str());
        const std::string& text = e.GetErrorMessage();
        // A text that already starts with the file name is rethrown untouched, which keeps the
        // name from appearing twice. An empty name would add only a separator, so that case is
        // rethrown as well.
        if (name.empty() || text.compare(0, name.size(), name) == 0)
            throw;
        const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
        copy->SetErrorMessage(name + (text.compare(0, 5, "line ") == 0 ? ", " : ": ") + text);
        copy->Throw();
    }
}

void qvMachDefReader::ReadTheFile()
{
    qvGenericMachDef generic;
    // A simulation-only read never looks at the post definition, so generic keeps its defaults and
    // the settings ID read is not updated.
    if (!m_simulationOnly)
    {
        generic = qvMachDefXMLReader::Read(m_machineFile, m_postSettingsID, false);
        m_postSettingsIDRead = generic.GetOriginalPostSettingsID();
    }
    // Skipping the check also makes shortFile false, so ReadManual then treats the file as one
    // with a simulation model.
    const bool shortFile = !m_skipShortFileCheck && IsShortXML(m_machineFile);
    if (shortFile && generic.GetDetectionMode() != qvGenericMachDef::MANUAL_MODE)
        throw post::qvPostException(kShortFileNotManual);
    // Read() can run more than once on the same object, so positions left by an earlier run are
    // put back to the default.
    for (post::qvTranslationPos& position : m_positions)
        position = post::TRANSLATION_ON_HEAD;
    // A model that is not interpreted in this read leaves no placements.
    m_transforms = TransformsPointer();

    if (m_simulationOnly)
    {
        // ReadByFactory switches on the builder's factory, so it has to be set before the call.
        // Here it forces the model to be interpreted with no prior settings.
        m_builder.SetFactory(post::qvMachDefBuilder::FULL_AUTOMATIC);
        ReadByFactory();
    }
    else if (!m_ignoreVersion && generic.GetVersion() < kFirstVersionWithPostDefinition)
    {
        // The order matters: the settings file supplies the factory, names and definition, and
        // ReadByFactory acts on them.
        ReadSettingsFile();
        ReadByFactory();
    }
    else
    {
        switch (generic.GetDetectionMode())
        {
        // The manual and semi-automatic modes take the tool and workpiece names from the post
        // definition, so these must then be looked up among the model's placements. The automatic
        // mode takes names and definition from the same bridge and needs no lookup.
        case qvGenericMachDef::MANUAL_MODE:
            ReadManual(generic, shortFile);
            PlaceToolAndWorkpiece();
            break;
        case qvGenericMachDef::AUTODETECT_SEMIAUTOMATIC:
            ReadSemiAutomatic(generic);
            PlaceToolAndWorkpiece();
            break;
        case qvGenericMachDef::AUTODETECT_FULL:
        case qvGenericMachDef::NOT_SET:
            ReadAutomatic(generic);
            break;
        default:
            break;
        }
    }

    // Comes last because it needs the final tool name as key and the finished definition for the
    // direction. It applies when the chosen path gave no spindle list.
    if (m_spindlesDir.empty())
        m_spindlesDir[m_toolName] = m_builder.GetMachDef()->GetSpindleDirection();
}

void qvMachDefReader::ReadManual(const qvGenericMachDef& generic, bool shortFile)
{
    // The post definition is the source here. The simulation model, if read at all, adds
    // placements and found names but does not alter the axes.
    m_readingMode = PostDefinition;
    // The names follow the axes of the definition built from them.
    m_builder.SetAxisNames(GetRealAxisNames(generic));
    // GetRealMachDef may exchange the two rotations of a five-axis machine, and GetRealAxisNames
    // exchanges their names under the same test. Using the raw names here would label each
    // rotation with the other's name.
    m_builder.SetMachDef(GetRealMachDef(generic));
    m_builder.SetFactory(post::qvMachDefBuilder::MANUAL);
    for (unsigned char order = 0; order < 3; ++order)
        m_positions[order] = ExtractTranslationMountPos(generic, order);
    const std::string genericWorkpiece = generic.GetGenericWorkpiece();
    // A short file or one of version 0 is not interpreted as a model. Its placements stay null,
    // and PlaceToolAndWorkpiece then returns without looking for names.
    if (!shortFile && generic.GetVersion() != 0.0f)
    {
        qvXMLInput bridge(m_machineFile, generic.GetAxisNames(), generic.GetSpindle(),
                          m_reparentings, genericWorkpiece, m_validate);
        // A post exception means that the model could not be turned into a definition, which a
        // manual machine can do without. The placements then stay null; exceptions of other types
        // still leave the method.
        try
        {
            // Only the placements are wanted; the post definition governs.
            bridge.GetMachDef();
            m_transforms = bridge.GetTransfMatrixVect();
        }
        catch (const post::qvPostException&)
        {
        }
        // Placed after the try block so that the names are recorded whether or not the model was
        // understood.
        TakeFoundNames(bridge);
        if (!genericWorkpiece.empty())
            m_workpieceName = bridge.GetWorkpieceName();
    }
    m_spindlesDir = generic.GetSpindlesDir();
    m_toolName = generic.GetToolName();
    // The name written in the post definition counts only when no generic workpiece is given;
    // otherwise the bridge's answer, taken above, stays.
    if (genericWorkpiece.empty())
        m_workpieceName = generic.GetWorkpieceName();
    TakeDynamics(generic);
}

void qvMachDefReader::ReadSemiAutomatic(const qvGenericMachDef& generic)
{
    m_readingMode = PostDefinition;
    m_builder.SetAxisNames(generic.GetAxisNames());
    m_builder.SetFactory(post::qvMachDefBuilder::SEMI_AUTOMATIC);
    const std::string genericWorkpiece = generic.GetGenericWorkpiece();
    // The axis names and spindle come from the post definition, while the axis geometry is worked
    // out from the model.
    qvXMLInput bridge(m_machineFile, generic.GetAxisNames(), generic.GetSpindle(), m_reparentings,
                      genericWorkpiece, m_validate);
    misc::qvAutoPointer<post::qvMachDef> definition;
    try
    {
        // The definition is cloned because its fixed angle and spindle are changed below, and the
        // bridge is still asked for results after that.
        definition = OwnCopy(bridge.GetMachDef());
        if (IsSixAxes(definition))
            SetFixedAngle(definition, GetFixedAngle(generic));
    }
    catch (const post::qvPostException&)
    {
        // The names found so far are saved before the rethrow, because the bridge is destroyed
        // when the exception leaves this method.
        TakeFoundNames(bridge);
        throw;
    }
    definition->SetSpindleDirection(generic.GetSpindle());
    m_builder.SetMachDef(definition);
    TakeModelResults(bridge);
    m_spindlesDir = generic.GetSpindlesDir();
    // Has to follow TakeModelResults, which has just stored the model's names. The post
    // definition's tool name replaces the model's, and so does its workpiece name unless a generic
    // workpiece was asked for.
    m_toolName = generic.GetToolName();
    m_workpieceName =
        genericWorkpiece.empty() ? generic.GetWorkpieceName() : bridge.GetWorkpieceName();
    TakeDynamics(generic);
}

void qvMachDefReader::ReadAutomatic(const qvGenericMachDef& generic)
{
    m_readingMode = generic.IsPostDefinitionPresent() ? PostDefinition : SimulationModelOnly;
    const Point spindle(0.0, 0.0, 1.0);
    // No axis names are passed, so they are fetched from the bridge once it has built the
    // definition. The spindle is assumed to point along positive Z.
    qvXMLInput bridge(m_machineFile, std::vector<std::string>(), spindle, m_reparentings,
                      generic.GetGenericWorkpiece(), m_validate);
    try
    {
        // No private copy is made here, unlike in the semi-automatic read, because this method
        // does not change the definition afterwards.
        m_builder.SetMachDef(bridge.GetMachDef());
    }
    catch (const post::qvPostException&)
    {
        TakeFoundNames(bridge);
        throw;
    }
    m_builder.SetAxisNames(bridge.GetAxisName());
    m_builder.SetFactory(post::qvMachDefBuilder::FULL_AUTOMATIC);
    TakeModelResults(bridge);
}

void qvMachDefReader::ReadSettingsFile()
{
    // The path is opened as given; only the extension is compared.
    misc::qvFileName name(m_machineFile, false);
    if (!EqualsIgnoringCase(name.GetFileExtention(), "xml"))
        throw qvLintrexException(kWrongXmlFile, nullptr);
    // The first candidate that exists is used and the rest are ignored. If it exists but does not
    // open, that is an error, and the search does not go on to the next spelling.
    for (const std::string& extension : SettingsExtensions(name.GetFileExtention()))
    {
        name.SetFileExtention(extension);
        const std::string path = name.GetFilePath();
        if (!misc::qvFileSystem::FileExists(path))
            continue;
        const qvMPSInput input(path);
        if (!input.good())
            throw misc::qvException(0, "File open failed.\nFile: '" + path + "'", nullptr);
        if (input.GetMachDefBld().GetMachDef().IsNull())
        {
            // Assigning a builder without a definition is refused, so only its factory and names
            // are taken over.
            m_builder.SetFactory(input.GetMachDefBld().GetFactory());
            m_builder.SetAxisNames(input.GetMachDefBld().GetAxisNames());
        }
        else
            m_builder = input.GetMachDefBld();
        m_dynamics = input.GetMachDynamics();
        return;
    }
    // No settings file was found. That is not an error: ReadByFactory will derive the machine from
    // the model alone.
    m_builder.SetFactory(post::qvMachDefBuilder::FULL_AUTOMATIC);
}

void qvMachDefReader::ReadByFactory()
{
    switch (m_builder.GetFactory())
    {
    case post::qvMachDefBuilder::FULL_AUTOMATIC:
    {
        m_readingMode = SimulationModelOnly;
        // Same inputs as in ReadAutomatic: no names and a spindle along positive Z. Names from a
        // settings file are replaced by the bridge's a few lines below.
        qvXMLInputSurround bridge(m_machineFile, std::vector<std::string>(), Point(0.0, 0.0, 1.0),
                                  m_validate);
        try
        {
            m_builder.SetMachDef(bridge.GetMachDef());
        }
        catch (const post::qvPostException&)
        {
            TakeFoundNames(bridge);
            throw;
        }
        m_builder.SetAxisNames(bridge.GetAxisName());
        TakeModelResults(bridge);
        break;
    }
    case post::qvMachDefBuilder::SEMI_AUTOMATIC:
    {
        m_readingMode = SettingsFileAndModel;
        // A reference to the builder's present definition, which supplies the spindle and the
        // fixed angle. It has to be read before SetMachDef below replaces that definition.
        const misc::qvAutoPointer<post::qvMachDef>& current = m_builder.GetMachDef();
        qvXMLInputSurround bridge(m_machineFile, m_builder.GetAxisNames(),
                                  current->GetSpindleDirection(), m_validate);
        misc::qvAutoPointer<post::qvMachDef> definition;
        try
        {
            definition = OwnCopy(bridge.GetMachDef());
            // The model does not decide the fixed angle here; it is carried over from the
            // settings. Both definitions must have six axes, since the angle functions cast
            // without checking.
            if (IsSixAxes(definition) && IsSixAxes(current))
                SetFixedAngle(definition, FixedAngleOf(current));
        }
        catch (const post::qvPostException&)
        {
            TakeFoundNames(bridge);
            throw;
        }
        // Only the definition is replaced. The factory and axis names from the settings file stay
        // in the builder.
        m_builder.SetMachDef(definition);
        TakeModelResults(bridge);
        break;
    }
    case post::qvMachDefBuilder::MANUAL:
        // The settings definition is used unchanged and no model is read, so the two names get
        // plain defaults and the placements stay null.
        m_toolName = "tool";
        m_workpieceName = "workpiece";
        m_readingMode = SettingsFileOnly;
        break;
    default:
        break;
    }
}

void qvMachDefReader::PlaceToolAndWorkpiece()
{
    // Null placements mean that no model was interpreted in this read, so there is nothing to look
    // the names up in.
    if (m_transforms.IsNull())
        return;
    typedef post::qvMachDef::Matrix Matrix;
    Matrix placement;
    // The workpiece is checked first, so a file lacking both reports 5075 and not 5074. An empty
    // name counts as missing and is not searched for.
    if (m_workpieceName.empty() || !m_transforms->FindWorkpieceMatrix(m_workpieceName, placement))
        throw post::qvPostException(kWorkpieceMissing);
    const misc::qvAutoPointer<post::qvMachDef>& definition = m_builder.GetMachDef();
    // Each transform gets a heap copy owned by its pointer, because the local matrix is reused for
    // the tool right after.
    definition->SetWorkpieceTransform(post::qvMachDef::MatrixPointer(new Matrix(placement)));
    if (m_toolName.empty() || !m_transforms->FindToolMatrix(m_toolName, placement))
        throw post::qvPostException(kToolMissing);
    definition->SetHolderTransform(post::qvMachDef::MatrixPointer(new Matrix(placement)));
}

misc::qvAutoPointer<post::qvMachDef>
qvMachDefReader::GetRealMachDef(const qvGenericMachDef& definition) const
{
    definition.Validate();
    const measures::qvUnitsFactory::Units units = definition.GetUnits();
    const Point& spindle = definition.GetSpindle();

    Point directions[3];
    Point minimum;
    Point maximum;
    Rotation rotations[3];
    // For six axes this minimum is handed over as the fixed third angle. Without a third rotation
    // it must be 0 and not the -100000 that stands for no limit.
    rotations[2].minimum = 0.0;
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
    {
        const int order = axis->GetAxisOrder();
        if (order < GenericAxis::FIRST || order > GenericAxis::THIRD)
            continue;
        if (axis->GetAxisType() == GenericAxis::TRANSLATION)
        {
            minimum[order] = axis->GetMinLimit();
            maximum[order] = axis->GetMaxLimit();
            // The sign is turned only for table axes: a direction of 1, 0, 0 is stored as -1, 0,
            // 0. The limits are kept as read.
            directions[order] = axis->GetDirection();
            // A table axis moves the workpiece the other way.
            if (axis->GetAxisPos() == GenericAxis::TABLE)
                directions[order] = -directions[order];
        }
    }
    CollectRotations(definition, rotations);
    // After the swap the table rotation is at index 0 and the head rotation at index 1. That is
    // how qvMachDef2XML writes configuration 2: first on the table, second on the head.
    if (IsHeadFirstTableSecond(definition, rotations))
        std::swap(rotations[0], rotations[1]);

    // The workpiece and holder transforms are left empty here, and PlaceToolAndWorkpiece fills
    // them once the placements are known.
    const post::qvMachDef::MatrixPointer none;
    post::qvMachDef* result = nullptr;
    // The count covers translations and rotations together, so 4 means three translations and one
    // rotation.
    switch (definition.GetAxis().size())
    {
    case 3:
        result = new post::qv3axMachDef(units, spindle, minimum, maximum, directions[0],
                                        directions[1], directions[2], none, none, m_validate);
        break;
    case 4:
        result = new post::qv4axMachDef(
            rotations[0].position != GenericAxis::HEAD ? post::qv4axMachDef::ROTARY_TABLE
                                                       : post::qv4axMachDef::ROTARY_HEAD,
            units, spindle, rotations[0].direction, rotations[0].point, rotations[0].minimum,
            rotations[0].maximum, minimum, maximum, directions[0], directions[1], directions[2],
            none, none, m_validate);
        break;
    case 5:
    {
        const bool firstHead = rotations[0].position == GenericAxis::HEAD;
        const bool secondHead = rotations[1].position == GenericAxis::HEAD;
        // Two head rotations give 1, two table rotations give 3 and one of each gives 2. Thanks to
        // the swap above, a mixed machine arrives here with the table rotation first in either
        // input order.
        const int32_t configuration = firstHead && secondHead     ? 1
                                      : !firstHead && !secondHead ? 3
                                                                  : 2;
        result = new post::qv5axMachDef(
            configuration, units, spindle, rotations[0].direction, rotations[1].direction,
            rotations[0].point, rotations[1].point, rotations[0].minimum, rotations[1].minimum,
            rotations[0].maximum, rotations[1].maximum, minimum, maximum, directions[0],
            directions[1], directions[2], none, none, m_validate);
        break;
    }
    case 6:
        // The three leading flags are true for a table rotation. The third rotation passes only
        // its minimum, as the fixed angle; its maximum is not used.
        result = new post::qv6axMachDef(
            rotations[0].position != GenericAxis::HEAD, rotations[1].position != GenericAxis::HEAD,
            rotations[2].position != GenericAxis::HEAD, units, spindle, rotations[0].direction,
            rotations[1].direction, rotations[2].direction, rotations[0].point, rotations[1].point,
            rotations[2].point, rotations[0].minimum, rotations[1].minimum, rotations[0].maximum,
            rotations[1].maximum, rotations[2].minimum, minimum, maximum, directions[0],
            directions[1], directions[2], none, none, m_validate);
        break;
    default:
        break;
    }
    return misc::qvAutoPointer<post::qvMachDef>(result);
}

std::vector<std::string> qvMachDefReader::GetRealAxisNames(const qvGenericMachDef& definition)
{
    std::vector<std::string> names = definition.GetAxisNames();
    Rotation rotations[3];
    CollectRotations(definition, rotations);
    // Positions 3 and 4 hold the rotation names after the three translations: X, Y, Z, B, C
    // becomes X, Y, Z, C, B. The size test keeps a shorter list from being indexed past its end.
    if (IsHeadFirstTableSecond(definition, rotations) && names.size() >= 5)
        std::swap(names[3], names[4]);
    return names;
}

post::qvTranslationPos
qvMachDefReader::ExtractTranslationMountPos(const qvGenericMachDef& definition, unsigned char order)
{
    definition.Validate();
    // The first translation of the wanted order decides. The cast carries the position over by
    // number, so both enumerations have to keep matching values.
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
        if (axis->GetAxisType() == GenericAxis::TRANSLATION && axis->GetAxisOrder() == order)
            return static_cast<post::qvTranslationPos>(axis->GetAxisPos());
    // Reached when no translation has this order; ReadManual asks for orders 0, 1 and 2, so a gap
    // among them ends the read with 5065.
    throw post::qvPostException(kInvalidAxisCount);
}

double qvMachDefReader::GetFixedAngle(const qvGenericMachDef& definition)
{
    // The fixed angle is stored as the lower limit of the third rotation, the same value that
    // GetRealMachDef passes on. Without such an axis the angle is 0.
    for (const qvGenericMachDef::AxisPointer& axis : definition.GetAxis())
        if (axis->GetAxisType() == GenericAxis::ROTATION &&
            axis->GetAxisOrder() == GenericAxis::THIRD)
            return axis->GetMinLimit();
    return 0.0;
}
