/*
 * Builds a machine definition from its XML file: units and version, the tree of axes, transforms
 * and geometries, magazine heads, collision checks and preprocessor entries. Read takes the
 * document from the machine stream and walks its top level twice, first for machine_data alone and
 * then for the rest, because objects are built with the machine's units and choose rules by its
 * version. Axes, transforms and geometries recurse through ReadChildren, which hands each new
 * object to its children as parent and counts the depth in m_levels. File names go through
 * ResolveFileName, which relies on the document folder that Read stores first. Errors inside an
 * element are mostly rethrown with the element's name and identifier, and Read puts the file's
 * name in front.
 */
#include "post/machine/qvV2XMLReader.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvFrameHelpers.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "platform/qvFiles.h"
#include "platform/qvMessageBox.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdMatrixHelpers.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvValueValidator.h"
#include "post/machine/qvVeskanMachDefSemanticException.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/machine/qvXMLDocumentFiles.h"
#include "post/machine/qvXMLVersionValidator.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace veskan
{

namespace
{

// Version thresholds are met by values this little below them.
constexpr float kVersionTolerance = 1e-6f;
// From this version on each part of a held tool has its own colour attributes; below it only the
// cutting part and the holder take a colour from the file.
constexpr float kVersionOldToolColours = 1.2f;
constexpr float kVersionNoMirrors = 1.6f;
// Objects of a tree nest at most this deep: each level costs the walk stack,
// and a real machine needs a few dozen at most.
constexpr int kMaxObjectLevels = 256;
// qvmiscException "Conversion from string to value failed."
const char* const kNestedTooDeep = "Objects are nested more than 256 levels deep";

// Shown when a transform has other than 16 values; the identity is kept and reading goes on.
const char* const kMatrixNot4x4 = "Coordinate transformation matrix does not conform 4x4 "
                                  "requirement.\nIdentity matrix will be considered by default.";
// Shown when 16 values were read but the matrix failed the test for the file's version.
const char* const kMatrixNotRigid =
    "Coordinate transformation matrix contains more than rotations "
    "or/and translations.\nIdentity matrix will be used by default.";

// The comparison is exact and case-sensitive, so "Axis" is not taken for "axis".
bool IsNamed(const TiXmlElement& element, const char* name)
{
    return std::strcmp(element.Value(), name) == 0;
}

// The number of an attribute; one that is not wholly a finite number is
// refused naming the line, the element and the attribute: read as its
// leading part or as a NaN it would move the machine elsewhere. The reading
// puts the file's name in front.
template <class T>
T ToNumber(const std::string& text, const TiXmlElement& element, const std::string& attribute)
{
    try
    {
        return misc::ToNumber<T>(text,
                                 "the " + attribute + " of <" + std::string(element.Value()) + ">",
                                 "\"" + text + "\"");
    }
    catch (const misc::qvException& e)
    {
        // Row is where the element starts, so for an element spread over several lines the number
        // given can lie above the attribute's own line.
        misc::ThrowAtPlace(e, "line " + std::to_string(element.Row()));
    }
}

float ToFloat(const std::string& text, const TiXmlElement& element, const std::string& attribute)
{
    return ToNumber<float>(text, element, attribute);
}

double ToDouble(const std::string& text, const TiXmlElement& element, const std::string& attribute)
{
    return ToNumber<double>(text, element, attribute);
}

// Splits at commas, so "0,90,180" gives three items. The items are still text; callers convert
// them one by one so that a bad one is reported with its element and attribute.
std::vector<std::string> SplitList(const std::string& text)
{
    misc::qvStringTokenizer tokenizer(",", "\"", true);
    tokenizer.Parse(text);
    return std::vector<std::string>(tokenizer.TokensBegin(), tokenizer.TokensEnd());
}

// The elements the walk reads: the top level up to the root, then the root's
// children (descending into nested roots) and nothing after it.
template <class Function> void WalkTopLevel(const TiXmlDocument& document, Function function)
{
    // Meeting the root replaces the node by the root's first child, and there is no way back up:
    // siblings that follow a machine_definition are not visited. An empty root therefore ends the
    // walk at once. Comments and text nodes give a null element and are stepped over.
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr)
    {
        const TiXmlElement* element = node->ToElement();
        if (element != nullptr && IsNamed(*element, "machine_definition"))
        {
            node = element->FirstChild();
            continue;
        }
        if (element != nullptr)
            function(*element);
        node = node->NextSibling();
    }
}

// Lets an optional number be left out: the callers pass "0" so that the later conversion gets a
// number and not empty text.
std::string OrDefault(const std::string& text, const char* fallback)
{
    return text.empty() ? std::string(fallback) : text;
}

// Default colours of the held tool's parts.
const mmedia::qvColor kCuttingColour(1.0f, 0.50196081f, 0.0f);
const mmedia::qvColor kNonCuttingColour(0.5f, 0.5f, 0.5f);
const mmedia::qvColor kArborColour(0.75294119f, 0.75294119f, 0.75294119f);
const mmedia::qvColor kHolderColour(0.0f, 1.0f, 1.0f);
constexpr double kDefaultToolTolerance = 0.005;

// A colour from its three attributes, or the default unless all are given.
mmedia::qvColor ColourOf(const TiXmlElement& element, const char* red, const char* green,
                         const char* blue, const mmedia::qvColor& fallback)
{
    // One missing or empty component drops the other two as well, and they are then not even
    // converted. With red "1", green "0" and no blue the fallback is returned, not a mix of both
    // colours.
    const char* r = element.Attribute(red);
    const char* g = element.Attribute(green);
    const char* b = element.Attribute(blue);
    if (r == nullptr || g == nullptr || b == nullptr || *r == 0 || *g == 0 || *b == 0)
        return fallback;
    return mmedia::qvColor(ToFloat(r, element, red), ToFloat(g, element, green),
                           ToFloat(b, element, blue));
}

// Sets all four properties of one appearance. Alpha and reflectivity arrive as text and are
// converted here, so this throws when either is not a number.
void SetPart(mmedia::qvAppearance& appearance, const TiXmlElement& element,
             const mmedia::qvColor& colour, const std::string& alpha,
             const std::string& reflectivity, const misc::qvFileName& reflection)
{
    appearance.SetColor(colour);
    appearance.SetAlpha(ToFloat(alpha, element, "alpha"));
    appearance.SetReflectivity(ToFloat(reflectivity, element, "reflectivity"));
    appearance.SetReflectionFileName(reflection);
}

// A part of the held tool from its prefixed attributes ("cuttr", "cutta",
// "cuttrefl"...); alpha and reflectivity default to the element's.
void SetToolPart(mmedia::qvAppearance& appearance, const TiXmlElement& element,
                 const std::string& prefix, const mmedia::qvColor& fallback,
                 const std::string& alpha, const std::string& reflectivity,
                 const misc::qvFileName& reflection)
{
    // With the prefix "cutt" the names become "cuttr", "cuttg", "cuttb", "cutta" and "cuttrefl".
    // An attribute that is present but empty counts as missing and takes the element's value.
    const std::string r = prefix + "r";
    const std::string g = prefix + "g";
    const std::string b = prefix + "b";
    const char* partAlpha = element.Attribute((prefix + "a").c_str());
    const char* partReflectivity = element.Attribute((prefix + "refl").c_str());
    SetPart(appearance, element, ColourOf(element, r.c_str(), g.c_str(), b.c_str(), fallback),
            partAlpha != nullptr && *partAlpha != 0 ? std::string(partAlpha) : alpha,
            partReflectivity != nullptr && *partReflectivity != 0 ? std::string(partReflectivity)
                                                                  : reflectivity,
            reflection);
}

// The reader builds no tool from the file: a held tool gets this end mill.
mkdHeldTool::ToolPointer MakeDefaultTool()
{
    // The tool's own sizes are metric whatever units the file has; the held tool object around it
    // is given the machine's units separately.
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return mkdHeldTool::ToolPointer(
        new cadcam::qvEndMill(2.0, cadcam::MakeCylinderHolder(0.0, 0.0, metric), 1.5, 1.0,
                              cadcam::MakeCylinderArbor(1.0, 0.5, metric), metric));
}

// Only informs: the answer of the box is not looked at and the reading continues.
void ShowWarning(const char* text)
{
    platform::ShowMessageBox("", text, platform::MessageBoxOk);
}

// Both kinds count on every platform, because the names in a machine file may be written with
// either.
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Counts the object levels being read, also when a read ends in an error.
class LevelGuard
{
public:
    explicit LevelGuard(int& levels) : m_levels(levels) { ++m_levels; }
    ~LevelGuard() { --m_levels; }
    // A copy would count down a second time when destroyed, so copying is ruled out.
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;

private:
    // Refers to the reader's own counter, which outlives the guard; the guard lives just as long
    // as one ReadChildren call.
    int& m_levels;
};

} // namespace

// File names that leave the machine folder are refused unless m_allowFilesOutsideFolder is changed
// after construction.
qvV2XMLReader::qvV2XMLReader(qvIMachineStream* stream, qvMeshLoadObserver* observer)
    : qvGeometryMeshLoader(stream, observer), m_allowFilesOutsideFolder(false), m_levels(0)
{
}

qvV2XMLReader::~qvV2XMLReader() = default;

// A missing attribute and an empty one both come back as empty text, so callers that test for
// empty treat the two alike.
std::string qvV2XMLReader::GetAttribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

qvV2XMLReader::MachinePointer
qvV2XMLReader::Read(const misc::qvAutoPointer<measures::qvUnitsFactory::Units>& defaultUnits,
                    bool loadGeometry, bool observe)
{
    // Metric is only the starting value; ReadMachineData replaces it as soon as the first walk
    // meets machine_data.
    MachinePointer machine(new qvVeskinMachDef(measures::qvUnitsFactory::METRIC, observe));

    // A reader without a machine stream and a stream without an XML document end in the same
    // exception.
    misc::qvAutoPointer<qvIMachineStream::qvFileNameStream> xml;
    if (GetMachineStream() != nullptr)
        xml = GetMachineStream()->GetXMLStream();
    if (xml.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    const std::string documentPath = xml->GetFileName();
    const misc::qvFileName documentName(documentPath, true);

    // The set names its files in lower case; on disk they may differ in case.
    const std::string existing = platform::ResolvePathCase(documentPath);
    TiXmlDocument document;
    LoadXMLDocument(existing, document);
    // Taken from the path as found on disk, and set before the walks because ResolveFileName puts
    // it in front of every relative name.
    m_documentFolder = misc::qvFileName(existing, false).GetFileDirectory();
    m_levels = 0;

    // Units and version first, so that every object gets the file's units
    // and every version test the file's version.
    try
    {
        WalkTopLevel(document,
                     [&](const TiXmlElement& element)
                     {
                         if (IsNamed(element, "machine_data"))
                             ReadMachineData(element, *machine, defaultUnits);
                     });
        // The second walk meets machine_data again, but ReadTopLevelElement has no branch for it,
        // so it is not read twice.
        WalkTopLevel(document, [&](const TiXmlElement& element)
                     { ReadTopLevelElement(element, *machine, loadGeometry); });
        // Runs last because it is given the completely filled machine, and inside the try so that
        // its errors also get the file's name.
        qvXMLVersion1_3Validator(machine, documentName).Validate();
    }
    catch (const misc::qvException& e)
    {
        // Every error of the file names it; one that names its line already
        // gets the file in front of the line.
        const std::string name = misc::ExtractFileName(documentPath.c_str());
        const std::string& text = e.GetErrorMessage();
        if (text.compare(0, name.size(), name) == 0)
            throw;
        // The message is changed on a copy that throws itself; a plain "throw e" would cut a
        // derived exception down to its base type.
        const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
        copy->SetErrorMessage(name + (text.compare(0, 5, "line ") == 0 ? ", " : ": ") + text);
        copy->Throw();
    }
    return machine;
}

// Objects found here get a null parent and an empty magazine name, which marks them as neither
// nested nor part of a tool head. Elements of other names are ignored without a message.
void qvV2XMLReader::ReadTopLevelElement(const TiXmlElement& element, qvVeskinMachDef& machine,
                                        bool loadGeometry)
{
    if (IsNamed(element, "axis") || IsNamed(element, "transform"))
        ReadAxisOrTransform(element, ObjectPointer(), machine, loadGeometry, "");
    else if (IsNamed(element, "geometry") || IsNamed(element, "base"))
        ReadGeometryElement(element, ObjectPointer(), machine, loadGeometry, "");
    else if (IsNamed(element, "magazine"))
        ReadMagazine(element, machine, loadGeometry);
    else if (IsNamed(element, "collcheck"))
        ReadCollisionCheck(element, machine);
    else if (IsNamed(element, "preprocessor"))
        ReadPreprocessor(element, machine);
}

void qvV2XMLReader::ReadMachineData(
    const TiXmlElement& element, qvVeskinMachDef& machine,
    const misc::qvAutoPointer<measures::qvUnitsFactory::Units>& defaultUnits)
{
    // Runs for each machine_data element at the top level, so with several of them the last one's
    // name, version and units stay.
    machine.SetName(GetAttribute(element, "name"));
    const std::string version = GetAttribute(element, "version");
    // A file without a version counts as 1.0, which later also silences the matrix warnings of
    // transforms.
    machine.SetVersion(version.empty() ? 1.0f : ToFloat(version, element, "version"));

    const std::string unitsText = GetAttribute(element, "units");
    measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::METRIC;
    // Without a units attribute the caller's default decides, and without that default the file is
    // refused. A text that is given must be exactly "inch" or "metric"; the default is not used to
    // replace an unknown one.
    if (unitsText.empty())
    {
        if (defaultUnits.IsNull())
            throw exceptions::qvVeskanMachDefSemanticException(
                "machine_data", "machine_data", "The machine has no specified units", 100);
        units = *defaultUnits;
    }
    else if (unitsText == "inch")
        units = measures::qvUnitsFactory::INCH;
    else if (unitsText == "metric")
        units = measures::qvUnitsFactory::METRIC;
    else
        throw misc::qvException(2141, "Unknown Units", nullptr);
    machine.SetUnits(units, true);
}

// Builds the axis or transform, adds it to the machine and only then reads its children, which
// need it as their parent. Whatever fails while building is rethrown with the element's kind and
// id.
void qvV2XMLReader::ReadAxisOrTransform(const TiXmlElement& element, const ObjectPointer& parent,
                                        qvVeskinMachDef& machine, bool loadGeometry,
                                        const std::string& magazine)
{
    const std::string id = GetAttribute(element, "id");
    const std::string kind = element.Value();
    ObjectPointer object;
    try
    {
        if (kind == "axis")
        {
            // The direction has no default: a missing component reaches the conversion as empty
            // text, not as zero.
            const cadcam::qvTPoint3d<float> direction(
                ToFloat(GetAttribute(element, "x"), element, "x"),
                ToFloat(GetAttribute(element, "y"), element, "y"),
                ToFloat(GetAttribute(element, "z"), element, "z"));
            misc::qvAutoPointer<mkdAxis> axis;
            // Any type other than exactly "rotation", a missing one included, gives a
            // translational axis. Only the rotational one reads the base point rzx, rzy, rzz.
            if (GetAttribute(element, "type") == "rotation")
            {
                const cadcam::qvTPoint3d<float> basePoint(
                    ToFloat(GetAttribute(element, "rzx"), element, "rzx"),
                    ToFloat(GetAttribute(element, "rzy"), element, "rzy"),
                    ToFloat(GetAttribute(element, "rzz"), element, "rzz"));
                axis = misc::qvAutoPointer<mkdAxis>(
                    new mkdRotationalAxis(id, direction, basePoint, machine.GetUnits()));
            }
            else
                axis = misc::qvAutoPointer<mkdAxis>(
                    new mkdTranslationalAxis(id, direction, machine.GetUnits()));

            const std::string minText = GetAttribute(element, "minvalue");
            const std::string maxText = GetAttribute(element, "maxvalue");
            // One limit given is enough to have both converted, so limits are meant to come in
            // pairs. The limits are set before the validator further down, which reads them back
            // from the axis.
            if (!minText.empty() || !maxText.empty())
            {
                const double minimum = ToDouble(minText, element, "minvalue");
                const double maximum = ToDouble(maxText, element, "maxvalue");
                axis->SetMinValue(minimum);
                axis->SetMaxValue(maximum);
                // Zero, unless it lies outside the limits.
                double initial = 0.0;
                // Limits of 10 and 30 exclude zero, so the start is (10 + 30) * 0.5 = 20; limits
                // of -90 and 90 keep it at 0.
                if (minimum > 0.0 || maximum < 0.0)
                    initial = (minimum + maximum) * 0.5;
                axis->SetInitialAxisValue(initial);
                // With the limits the wrong way round no value could lie between them, so only the
                // initial value is stored and the current one is left alone.
                if (maximum >= minimum)
                    axis->SetValue(initial);
            }

            const std::string valueType = GetAttribute(element, "valuetype");
            // Stepped axes take their range from the axis's limits, "cont" leaves the validator as
            // the axis came with it, and everything else is treated as a list of permitted values.
            if (valueType == "discrete_stepped")
            {
                const double step = ToDouble(GetAttribute(element, "step"), element, "step");
                axis->GetValueValidator() = mkdAxis::ValueValidatorPointer(
                    new misc::qvSteppingBasedDiscreteValueValidator<double>(
                        axis->GetMinValue(), axis->GetMaxValue(), step));
            }
            else if (valueType != "cont")
            {
                // Any other text is itself the list of values.
                const std::string list =
                    valueType == "discrete_list" ? GetAttribute(element, "values") : valueType;
                // With valuetype "0,90,180" the attribute itself yields the three values; with
                // "discrete_list" they come from the values attribute. If nothing comes out of the
                // split, the axis keeps the validator it has.
                const std::vector<std::string> items = SplitList(list);
                if (!items.empty())
                {
                    misc::qvListBasedDiscreteValueValidator<double> validator;
                    for (const std::string& item : items)
                        validator.AddValue(ToDouble(
                            item, element, valueType == "discrete_list" ? "values" : "valuetype"));
                    axis->GetValueValidator() = mkdAxis::ValueValidatorPointer(
                        new misc::qvListBasedDiscreteValueValidator<double>(validator));
                }
            }

            // Read after the limits so that it overrides the start value derived from them. The
            // text is stored as the initial value in any case, but becomes the current value only
            // within the limits: with 0 to 100, a text of 150 changes the initial value alone.
            const std::string initialText = GetAttribute(element, "initial_value");
            if (!initialText.empty())
            {
                const double value = ToDouble(initialText, element, "initial_value");
                axis->SetInitialAxisValue(value);
                const double minimum = axis->GetMinValue();
                const double maximum = axis->GetMaxValue();
                if (maximum >= minimum && minimum <= value && value <= maximum)
                    axis->SetValue(value);
            }

            object = axis;
            machine.AddObject(object, parent, magazine);
            // The slider is shown when the attribute is missing or exactly "true"; any other text,
            // "True" included, hides it.
            const std::string showSlider = GetAttribute(element, "show_slider");
            machine.SetSliderHidden(id, !showSlider.empty() && showSlider != "true");
        }
        else
        {
            misc::qvAutoPointer<mkdCoordinateTransform> transform(
                new mkdCoordinateTransform(id, machine.GetUnits()));
            // The matrix starts as the identity and is filled only from exactly 16 items. Any
            // other count, also that of a missing attribute, keeps the identity, with a warning
            // unless the version is 1.0.
            const std::vector<std::string> items = SplitList(GetAttribute(element, "initialvalue"));
            const float version = machine.GetVersion();
            mkdMatrix matrix;
            matrix.SetIdentity();
            if (items.size() == 16)
            {
                for (size_t i = 0; i < items.size(); ++i)
                    matrix.m_values[i] = ToFloat(items[i], element, "initialvalue");
                // Mirrors are refused from 1.6 on, by the test the writer uses.
                const bool kept = version < kVersionNoMirrors - kVersionTolerance
                                      ? IsOrthonormalMatrix(matrix)
                                      : !ChangesConformation(matrix);
                // The matrix has been overwritten by now, so it must be set back to the identity.
                // Version 1.0 does this silently.
                if (!kept)
                {
                    if (version != 1.0f)
                        ShowWarning(kMatrixNotRigid);
                    matrix.SetIdentity();
                }
            }
            else if (version != 1.0f)
                ShowWarning(kMatrixNot4x4);
            transform->SetInitialValue(matrix);
            object = transform;
            machine.AddObject(object, parent, magazine);
        }
    }
    catch (const misc::qvException& e)
    {
        throw exceptions::qvVeskanMachDefSemanticException(kind, id, e.GetCompleteErrorMessage(),
                                                           70);
    }
    // Stands outside the try on purpose: an error in a nested object already names that object,
    // and inside the try each ancestor would wrap it once more.
    ReadChildren(element, object, machine, loadGeometry, magazine);
}

// Settles the kind of geometry, resolves the files it names, builds the matching object with its
// appearance and adds it before its children are read. Held tools take a branch of their own,
// since they have four coloured parts and no mesh from the file.
void qvV2XMLReader::ReadGeometryElement(const TiXmlElement& element, const ObjectPointer& parent,
                                        qvVeskinMachDef& machine, bool loadGeometry,
                                        const std::string& magazine)
{
    const std::string elementName = element.Value();
    const std::string name = GetAttribute(element, "name");
    std::string objtype = GetAttribute(element, "objtype");
    std::string geo = GetAttribute(element, "geo");
    // Lower case lets the tests below recognise "PART.STL", and it is also the form in which the
    // name is resolved and kept.
    misc::ToLower(geo);

    if (objtype.empty())
    {
        // Without an objtype the name decides first and the file name second. "tool_1" is a tool,
        // while "toolpath1" fails the first test and becomes a toolpath if its file name contains
        // "asc". A file name holding both "stl" and "asc" counts as geometry, because that is
        // tested earlier.
        if (name.compare(0, 4, "tool") == 0 && name.find("toolpath") == std::string::npos)
            objtype = "tool";
        else if (name == "werkstueck" || name == "workpiece")
            objtype = "workpiece";
        else if (name == "fixture" || name == "stock" || name == "initialstock")
            objtype = name;
        else if (geo.find("stl") != std::string::npos)
            objtype = "geometry";
        else if (geo.find("asc") != std::string::npos)
            objtype = "toolpath";
        else
            throw exceptions::qvVeskanMachDefSemanticException(
                elementName, name, "Cannot determine geometry type ", 70);
    }
    // The chain that builds the objects ends in a plain else for "wireedmhead" and relies on this
    // list. A kind added here without its own branch there would be built as an mkdWireEDMHead.
    static const char* const kKinds[] = {"tool",     "workpiece", "stock",   "initialstock",
                                         "geometry", "toolpath",  "fixture", "wireedmhead"};
    bool known = false;
    for (const char* kind : kKinds)
        known = known || objtype == kind;
    if (!known)
        throw exceptions::qvVeskanMachDefSemanticException(elementName, name, "Unknown objtype",
                                                           70);

    // Every file named is checked against the machine folder, the held
    // tool's too, though its name is only kept.
    std::string path;
    if (!geo.empty())
    {
        // For a tool the call serves only its check: the path is not used afterwards, and the
        // object is given the name from the file.
        path = ResolveFileName(geo, elementName, name);
        if (objtype != "tool")
            machine.AddReferencedFile(misc::qvFileName(path, false));
    }
    misc::qvFileName reflection;
    const std::string reflectionText = GetAttribute(element, "reflectivityBitmapFileName");
    if (!reflectionText.empty())
    {
        reflection = misc::qvFileName(
            platform::ResolvePathCase(ResolveFileName(reflectionText, elementName, name)), false);
        machine.AddReferencedFile(reflection);
    }

    // Both default to zero when missing or empty, and tool parts fall back on these values where
    // they have none of their own.
    const std::string alphaText = OrDefault(GetAttribute(element, "alpha"), "0");
    const std::string reflectivityText = OrDefault(GetAttribute(element, "reflectivity"), "0");
    ObjectPointer object;
    if (objtype == "tool")
    {
        const float version = machine.GetVersion();
        mmedia::qvAppearance cutting;
        mmedia::qvAppearance nonCutting;
        mmedia::qvAppearance arbor;
        mmedia::qvAppearance holder;
        if (version >= kVersionOldToolColours - kVersionTolerance)
        {
            SetToolPart(cutting, element, "cutt", kCuttingColour, alphaText, reflectivityText,
                        reflection);
            SetToolPart(nonCutting, element, "noncutt", kNonCuttingColour, alphaText,
                        reflectivityText, reflection);
            SetToolPart(arbor, element, "arbor", kArborColour, alphaText, reflectivityText,
                        reflection);
        }
        else
        {
            // Older files have one colour, clrr, clrg and clrb, which goes to the cutting part.
            // The non-cutting part and the arbor get their fixed defaults, while the holder's own
            // attributes are read below for every version.
            SetPart(cutting, element, ColourOf(element, "clrr", "clrg", "clrb", kCuttingColour),
                    alphaText, reflectivityText, reflection);
            SetPart(nonCutting, element, kNonCuttingColour, alphaText, reflectivityText,
                    reflection);
            SetPart(arbor, element, kArborColour, alphaText, reflectivityText, reflection);
        }
        SetToolPart(holder, element, "holder", kHolderColour, alphaText, reflectivityText,
                    reflection);
        object =
            ObjectPointer(new mkdHeldTool(name, MakeDefaultTool(), kDefaultToolTolerance, geo,
                                          holder, arbor, nonCutting, cutting, machine.GetUnits()));
        machine.AddObject(object, parent, magazine);
    }
    else
    {
        const measures::qvUnitsFactory::Units units = machine.GetUnits();
        // A toolpath only keeps its path; the kinds in the else branch all need a mesh first.
        if (objtype == "toolpath")
            object = ObjectPointer(new mkdToolpathGeometry(name, path, units));
        else
        {
            std::string meshPath = path;
            // A workpiece.stl that is not there is replaced by werkstueck.stl from the same
            // folder, but only when geometry is really loaded. Just the mesh comes from the other
            // file: the object still gets the original path.
            if (objtype == "workpiece" && loadGeometry && !GeometryFileExists(path) &&
                misc::qvFileName(path, true).GetFileName() == "workpiece.stl")
                meshPath = misc::qvFileName(path, false).GetFileDirectory() + "werkstueck.stl";
            const mkdMeshPointer mesh =
                GetCachedMesh(loadGeometry, elementName, name, meshPath, machine);
            if (objtype == "workpiece")
                object = ObjectPointer(new mkdWorkPiece(name, mesh, path, units));
            else if (objtype == "fixture")
                object = ObjectPointer(new mkdFixture(name, mesh, path, units));
            else if (objtype == "stock")
                object = ObjectPointer(new mkdStockGeometry(name, mesh, path, units));
            else if (objtype == "initialstock")
                object = ObjectPointer(new mkdInitialStock(name, mesh, path, units));
            else if (objtype == "geometry")
                object = ObjectPointer(new mkdPolygonalGeometry(name, mesh, path, units));
            else
                object = ObjectPointer(new mkdWireEDMHead(
                    name, mesh, path, GetAttribute(element, "associatedheadname"), units));
        }
        // The colours are read only once the mesh is there.
        const mmedia::qvColor colour(ToFloat(GetAttribute(element, "clrr"), element, "clrr"),
                                     ToFloat(GetAttribute(element, "clrg"), element, "clrg"),
                                     ToFloat(GetAttribute(element, "clrb"), element, "clrb"));
        mmedia::qvAppearance appearance;
        SetPart(appearance, element, colour, alphaText, reflectivityText, reflection);
        // The cast is not checked at run time, so every type created in this branch has to derive
        // from mkdGeometry.
        static_cast<mkdGeometry&>(*object).SetAppearance(appearance);
        machine.AddObject(object, parent, magazine);
    }
    ReadChildren(element, object, machine, loadGeometry, magazine);
}

// Reads the axes, transforms and geometries directly below an object and passes the magazine name
// on, so that a whole subtree belongs to the same head. Other elements, "base" among them, are
// skipped together with their content.
void qvV2XMLReader::ReadChildren(const TiXmlElement& element, const ObjectPointer& parent,
                                 qvVeskinMachDef& machine, bool loadGeometry,
                                 const std::string& magazine)
{
    // The parent's level; its children lie one below.
    const LevelGuard guard(m_levels);
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const bool transform = IsNamed(*child, "axis") || IsNamed(*child, "transform");
        if (!transform && !IsNamed(*child, "geometry"))
            continue;
        // A top-level object is level 1 and its children are read with m_levels at 1. An object on
        // level 256 is thus read while the counter is 255 and accepted; its child would meet 256
        // and is refused. A childless object on the last level passes, as the test is made per
        // child.
        if (m_levels >= kMaxObjectLevels)
            throw exceptions::qvVeskanMachDefSemanticException(
                child->Value(), GetAttribute(*child, transform ? "id" : "name"), kNestedTooDeep,
                70);
        if (transform)
            ReadAxisOrTransform(*child, parent, machine, loadGeometry, magazine);
        else
            ReadGeometryElement(*child, parent, machine, loadGeometry, magazine);
    }
}

// Only elements named "head" count. The name of the head, not one of the magazine element, is what
// its objects carry as their magazine.
void qvV2XMLReader::ReadMagazine(const TiXmlElement& element, qvVeskinMachDef& machine,
                                 bool loadGeometry)
{
    for (const TiXmlElement* child = element.FirstChildElement("head"); child != nullptr;
         child = child->NextSiblingElement("head"))
        ReadHead(GetAttribute(*child, "name"), *child, machine, loadGeometry);
}

// The objects of a head have no parent, like those at the top level; only the magazine name tells
// them apart. "base" is accepted here as a geometry, as it is at the top level.
void qvV2XMLReader::ReadHead(const std::string& magazine, const TiXmlElement& element,
                             qvVeskinMachDef& machine, bool loadGeometry)
{
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (IsNamed(*child, "axis") || IsNamed(*child, "transform"))
            ReadAxisOrTransform(*child, ObjectPointer(), machine, loadGeometry, magazine);
        else if (IsNamed(*child, "geometry") || IsNamed(*child, "base"))
            ReadGeometryElement(*child, ObjectPointer(), machine, loadGeometry, magazine);
    }
}

void qvV2XMLReader::AddCollisionCheck(const std::string& id, const qvCollisionCheck::Group& first,
                                      const qvCollisionCheck::Group& second,
                                      qvVeskinMachDef& machine)
{
    machine.AddCollisionCheck(id, first, second);
}

bool qvV2XMLReader::CheckGeometry(const std::string& name, const qvVeskinMachDef& machine)
{
    return machine.CheckGeometry(name);
}

// Turns two comma-separated lists of geometry names into the groups of one check. Names for which
// CheckGeometry fails are dropped without a message, and the check is added even if that leaves a
// group empty.
void qvV2XMLReader::ReadCollisionCheck(const TiXmlElement& element, qvVeskinMachDef& machine)
{
    const std::string id = GetAttribute(element, "id");
    try
    {
        qvCollisionCheck::Group first;
        qvCollisionCheck::Group second;
        // Only the exact text "true" sets the flag.
        first.m_flag = GetAttribute(element, "dynamic1") == "true" ? 1 : 0;
        second.m_flag = GetAttribute(element, "dynamic2") == "true" ? 1 : 0;
        const std::vector<std::string> firstNames = SplitList(GetAttribute(element, "group1"));
        // Without any name in group1 the element is ignored and no check is added.
        if (firstNames.empty())
            return;
        // The question goes to the machine as filled so far, since elements are handled in
        // document order.
        for (const std::string& name : firstNames)
            if (CheckGeometry(name, machine))
                first.m_names.push_back(name);
        for (const std::string& name : SplitList(GetAttribute(element, "group2")))
            if (CheckGeometry(name, machine))
                second.m_names.push_back(name);
        AddCollisionCheck(id, first, second, machine);
    }
    catch (const misc::qvException& e)
    {
        throw exceptions::qvVeskanMachDefSemanticException(element.Value(), id,
                                                           e.GetCompleteErrorMessage() + " ", 70);
    }
}

// Collects the instance name, kind and source file of one entry. The entry is added last, so a
// refused element leaves none behind.
void qvV2XMLReader::ReadPreprocessor(const TiXmlElement& element, qvVeskinMachDef& machine)
{
    qvPreprocessorEntry entry;
    std::string file;
    try
    {
        entry.m_instanceName = GetAttribute(element, "instance");
        if (entry.m_instanceName.empty())
            throw exceptions::qvVeskanMachDefSemanticException(
                "preprocessor", "instance",
                "The preprocessor tag has no specified instance variable name", 70);
        file = GetAttribute(element, "fileName");
        if (file.empty())
            throw exceptions::qvVeskanMachDefSemanticException(
                "preprocessor", "fileName", "The preprocessor tag has no specified filename", 70);
        // "inserter" gives 1; any other text, or none, gives 0 without an error.
        entry.m_kind = GetAttribute(element, "type") == "inserter" ? 1 : 0;
    }
    catch (const misc::qvException& e)
    {
        throw exceptions::qvVeskanMachDefSemanticException("preprocessor", "preprocessor",
                                                           e.GetCompleteErrorMessage() + " ", 70);
    }
    // A source from outside the machine's folder is refused as it stands.
    const std::string path = ResolveFileName(file, "preprocessor", "preprocessor");
    // The name's case may differ from that on disk, so the path is matched to the existing file
    // first, and it is this matched path that the entry keeps.
    const std::string existing = platform::ResolvePathCase(path);
    if (existing.empty() || !platform::IsExistingFile(existing))
        throw exceptions::qvVeskanMachDefSemanticException(
            "preprocessor", "preprocessor", "Preprocessor source code file not found ", 70);
    entry.m_sourceFile = existing;
    machine.AddReferencedFile(misc::qvFileName(existing, false));
    machine.AddPreprocessorEntry(entry);
}

// Joins a name from the file to the document folder, taking out "." and ".." on the way. Names
// that leave the folder throw, or are used as written if that is allowed. Whether the file exists
// is left to the callers.
std::string qvV2XMLReader::ResolveFileName(const std::string& name, const std::string& elementName,
                                           const std::string& identifier) const
{
    // A leading separator or a colon in second place, as in "c:/parts/a.stl", makes the name
    // absolute, and it then counts as leaving the folder from the start.
    const bool absolute =
        (!name.empty() && IsSeparator(name[0])) || (name.size() >= 2 && name[1] == ':');
    std::vector<std::string> parts;
    bool leaves = absolute;
    std::string part;
    // Runs one step past the end so that the last part, which no separator follows, is handled
    // too. Empty parts from doubled separators are dropped.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i < name.size() && !IsSeparator(name[i]))
        {
            part += name[i];
            continue;
        }
        if (part == "..")
        {
            // A ".." takes back the part before it, so "a/../b.stl" leaves just "b.stl". In
            // "a/../../b.stl" the second one finds nothing to take back. The mark is not cleared
            // again, so a name that goes out and returns still counts as leaving.
            if (parts.empty())
                leaves = true;
            else
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    if (leaves)
    {
        if (!m_allowFilesOutsideFolder)
            throw exceptions::qvVeskanMachDefSemanticException(
                elementName, identifier, "File name leaves the machine folder: " + name, 70);
        return platform::ToSystemPath(absolute ? name : m_documentFolder + name);
    }
    // Rebuilt from the cleaned parts, not from the text as given: "sub\.\a.stl" becomes the folder
    // followed by "sub/a.stl".
    std::string joined = m_documentFolder;
    if (!joined.empty() && !IsSeparator(joined.back()))
        joined += '/';
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i > 0 ? "/" : "") + parts[i];
    return platform::ToSystemPath(joined);
}

} // namespace veskan
