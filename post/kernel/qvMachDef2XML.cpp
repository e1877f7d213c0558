/*
 * Builds a TinyXML tree for one machine and saves it under a folder of its own. Write nests the
 * three translations in each other, then lengthens two chains with rotations: one starts at the Z
 * axis and ends at the tool, the other starts at the root and ends at the workpiece. The
 * WriteTAxis and WriteRAxis helpers hand back the element they made, and that becomes the parent
 * of the next. Tool and workpiece are attached only when both chains are complete. After the save,
 * qvMachDefWriter is run on the same path for machines with a tilted spindle or a fixed third
 * angle.
 */
#include "post/kernel/qvMachDef2XML.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/post/qvFileHelpers.h"
#include "post/kernel/qvMachDefWriter.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/machine/qvXMLDocumentFiles.h"

#include <tinyxml.h>

namespace
{

constexpr unsigned short kDecimals = 8;
constexpr unsigned short kVersionDecimals = 1;

constexpr uint32_t kUnknown5axConfiguration = 5083;
constexpr uint32_t kAxisNamesInvalid = 5084;

typedef cadcam::qvTPoint3d<double> Point;
typedef cadcam::qvMatrix<double, 4, 4> Matrix;

void Set(TiXmlElement& element, const char* name, const std::string& value)
{
    element.SetAttribute(std::string(name), value);
}

void SetNumber(TiXmlElement& element, const char* name, double value)
{
    Set(element, name, misc::from_value(value, kDecimals));
}

// The name stands for a folder and a file inside the given folder only.
bool IsValidMachineName(const std::string& name)
{
    // The name becomes both a folder and a file name, so separators and ".." would lead out of the
    // target folder. "mill.v2" passes, "a/b" and "a..b" do not.
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// What sets the object's name apart from the default one: the name without
// its leading characters of the default; the whole name when nothing is left.
std::string Suffix(const std::string& name, const std::string& defaultName)
{
    if (name == defaultName)
        return "";
    // The default's letters work as a set, not as a prefix. With the default "tool", "tool2" gives
    // "2" and "lot5" gives "5", while "loot" has nothing left and is returned whole.
    const size_t start = name.find_first_not_of(defaultName);
    return start == std::string::npos ? name : name.substr(start);
}

Matrix TransformOrIdentity(const post::qvMachDef::MatrixPointer& matrix)
{
    // Both the wrapper and the raw pointer are tested before the dereference. A missing transform
    // means no displacement, hence the identity.
    if (!matrix.IsNull() && matrix.GetPointer() != nullptr)
        return *matrix;
    Matrix identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            identity(r, c) = r == c ? 1.0 : 0.0;
    return identity;
}

std::string MatrixText(const Matrix& matrix)
{
    std::string text;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The comma goes before each value except the first, giving 16 numbers row by row with
            // no trailing separator.
            if (!text.empty())
                text += ',';
            text += misc::from_value(matrix(r, c), kDecimals);
        }
    return text;
}

void RequireNames(const std::vector<std::string>& names, size_t count)
{
    // Callers index the names directly afterwards, so this check has to come before the first
    // access to a given position.
    if (names.size() < count)
        throw post::qvPostException(kAxisNamesInvalid);
}

} // namespace

void qvMachDef2XML::WriteTAxis(TiXmlElement* parent, const std::string& name,
                               const Point& direction, double minimum, double maximum,
                               TiXmlElement*& element)
{
    // LinkEndChild hands the new element to its parent, which deletes it with the tree. The
    // pointer given back in element is for linking further children and must not be deleted.
    element = new TiXmlElement("axis");
    parent->LinkEndChild(element);
    Set(*element, "id", name);
    Set(*element, "type", "translation");
    SetNumber(*element, "x", direction.x);
    SetNumber(*element, "y", direction.y);
    SetNumber(*element, "z", direction.z);
    SetNumber(*element, "minvalue", minimum);
    SetNumber(*element, "maxvalue", maximum);
    Set(*element, "valuetype", "cont");
}

void qvMachDef2XML::WriteRAxis(TiXmlElement* parent, const std::string& name,
                               const Point& direction, double minimum, double maximum,
                               const Point& basePoint, TiXmlElement*& element)
{
    // Callers pass the same variable as parent and as element. That works because parent is a copy
    // of the pointer, so assigning element here does not change where the new axis is linked.
    element = new TiXmlElement("axis");
    parent->LinkEndChild(element);
    Set(*element, "id", name);
    Set(*element, "type", "rotation");
    SetNumber(*element, "x", direction.x);
    SetNumber(*element, "y", direction.y);
    SetNumber(*element, "z", direction.z);
    SetNumber(*element, "minvalue", minimum);
    SetNumber(*element, "maxvalue", maximum);
    Set(*element, "valuetype", "cont");
    // A rotation needs a point on its axis as well as a direction; a translation has no such
    // attributes.
    SetNumber(*element, "rzx", basePoint.x);
    SetNumber(*element, "rzy", basePoint.y);
    SetNumber(*element, "rzz", basePoint.z);
}

void qvMachDef2XML::WriteTool(TiXmlElement* parent, const std::string& toolName,
                              const Matrix& matrix)
{
    TiXmlElement* transform = new TiXmlElement("transform");
    parent->LinkEndChild(transform);
    // The identifier gets only what distinguishes the tool name: "tool" gives "holder_transform"
    // and "tool2" gives "holder_transform2".
    Set(*transform, "id", "holder_transform" + Suffix(toolName, "tool"));
    Set(*transform, "initialvalue", MatrixText(matrix));

    TiXmlElement* geometry = new TiXmlElement("geometry");
    transform->LinkEndChild(geometry);
    // The display attributes are fixed text, already formatted, so they bypass the number
    // conversion. Only the name varies, and it is set before them.
    const char* const attributes[][2] = {
        {"geo", "tool.stl"},        {"alpha", "0.0"},
        {"reflectivity", "0.1"},    {"reflectivityBitmapFileName", "tablereflection.bmp"},
        {"objtype", "tool"},        {"cuttr", "1.00000000"},
        {"cuttg", "0.50196081"},    {"cuttb", "0.00000000"},
        {"noncuttr", "0.75294119"}, {"noncuttg", "0.75294119"},
        {"noncuttb", "0.75294119"}, {"arborr", "0.39215687"},
        {"arborg", "0.39215687"},   {"arborb", "0.39215687"},
        {"holderr", "0.00000000"},  {"holderg", "0.50196081"},
        {"holderb", "1.00000000"},
    };
    Set(*geometry, "name", toolName);
    for (const auto& attribute : attributes)
        Set(*geometry, attribute[0], attribute[1]);
}

void qvMachDef2XML::WriteWorkpiece(TiXmlElement* parent, const std::string& workpieceName,
                                   const Matrix& matrix)
{
    TiXmlElement* transform = new TiXmlElement("transform");
    parent->LinkEndChild(transform);
    Set(*transform, "id", "workpiece_transform" + Suffix(workpieceName, "workpiece"));
    Set(*transform, "initialvalue", MatrixText(matrix));

    TiXmlElement* geometry = new TiXmlElement("geometry");
    transform->LinkEndChild(geometry);
    const char* const attributes[][2] = {
        {"geo", "werkstueck.stl"},
        {"clrr", "0.75294107"},
        {"clrg", "0.75294107"},
        {"clrb", "0.75294107"},
        {"alpha", "0.0"},
        {"reflectivity", "0.0"},
        {"reflectivityBitmapFileName", "tablereflection.bmp"},
        {"objtype", "workpiece"},
    };
    Set(*geometry, "name", workpieceName);
    for (const auto& attribute : attributes)
        Set(*geometry, attribute[0], attribute[1]);
    // The stock geometry goes under the workpiece's transform, so it shares the workpiece's
    // placement and follows the same table axes.
    WriteSomeDefaultValues(transform);
}

void qvMachDef2XML::WriteSomeDefaultValues(TiXmlElement* parent)
{
    TiXmlElement* stock = new TiXmlElement("geometry");
    parent->LinkEndChild(stock);
    const char* const attributes[][2] = {
        {"name", "stock"},       {"geo", "stock.stl"},
        {"clrr", "0.25000000"},  {"clrg", "1.00000000"},
        {"clrb", "0.50000000"},  {"alpha", "0.0"},
        {"reflectivity", "0.0"}, {"reflectivityBitmapFileName", ""},
        {"objtype", "stock"},
    };
    for (const auto& attribute : attributes)
        Set(*stock, attribute[0], attribute[1]);
}

void qvMachDef2XML::Write(const std::string& folder, const std::string& name,
                          misc::qvAutoPointer<post::qvMachDef> definition,
                          const std::vector<std::string>& axisNames,
                          const post::qvMachDynamics& dynamics, const std::string& toolName,
                          const std::string& workpieceName)
{
    // Checked before a path is built or a folder made, so a refused name leaves no trace on disk.
    if (!IsValidMachineName(name))
        throw misc::qvException(0, "Invalid machine name: " + name, nullptr);
    const std::string machineFolder = folder + "/" + name;
    const std::string filePath = machineFolder + "/" + name + ".xml";
    // A folder that cannot be made makes the save fail, which is reported.
    misc::CreateDirectoryPath(machineFolder, false);

    const post::qvMachDef& machine = *definition;
    TiXmlDocument document;
    // The document owns its nodes once they are linked. An exception further down therefore frees
    // the whole tree, and since the save comes after the last check, no XML is written in that
    // case.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "iso-8859-1", ""));
    TiXmlElement* root = new TiXmlElement("machine_definition");
    document.LinkEndChild(root);
    TiXmlElement* data = new TiXmlElement("machine_data");
    root->LinkEndChild(data);
    Set(*data, "name", misc::qvFileName(filePath, true).GetFileName());
    Set(*data, "version",
        misc::from_value(veskan::qvVeskinMachDef::GetCurrentVersion(), kVersionDecimals));
    Set(*data, "units", machine.GetUnits() == measures::qvUnitsFactory::METRIC ? "metric" : "inch");

    // Three names are needed by each machine. The rotary cases below ask again for their own
    // larger count before they read position 3, 4 or 5.
    RequireNames(axisNames, 3);
    const Point& minimum = machine.GetMinimum();
    const Point& maximum = machine.GetMaximum();
    TiXmlElement* x = nullptr;
    TiXmlElement* y = nullptr;
    TiXmlElement* z = nullptr;
    // Each call uses the element made by the one before as its parent: X sits in the root, Y in X
    // and Z in Y. Reordering these lines would pass a null parent.
    WriteTAxis(root, axisNames[0], machine.GetXAxisDirection(), minimum.x, maximum.x, x);
    WriteTAxis(x, axisNames[1], machine.GetYAxisDirection(), minimum.y, maximum.y, y);
    WriteTAxis(y, axisNames[2], machine.GetZAxisDirection(), minimum.z, maximum.z, z);

    const Matrix workpiece = TransformOrIdentity(machine.GetWorkpieceTransform());
    const Matrix tool = TransformOrIdentity(machine.GetHolderTransform());

    // Each side grows as a chain: what follows goes into the last element.
    TiXmlElement* head = z;
    // The table chain starts at the root and not at Z, so the workpiece does not move with the
    // translations, which are written on the head side.
    TiXmlElement* table = root;
    bool postDefinitionNeeded = false;
    switch (post::qvMachDefUtils::GetMachDefAxisCount(definition))
    {
    case 3:
        break;
    case 4:
    {
        RequireNames(axisNames, 4);
        const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(machine);
        // This is a reference to one of the two chain ends, not a copy. WriteRAxis moves that end
        // to the new axis, so the tool or the workpiece later lands inside it.
        TiXmlElement*& side =
            four.GetConfiguration() == post::qv4axMachDef::ROTARY_TABLE ? table : head;
        WriteRAxis(side, axisNames[3], four.GetRotaryAxisDirection(), four.GetMinAngle(),
                   four.GetMaxAngle(), four.GetRotaryAxisPoint(), side);
        break;
    }
    case 5:
    {
        RequireNames(axisNames, 5);
        const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(machine);
        // The chain end is taken by reference for the same reason as in the four-axis case: two
        // calls on one side must nest, not become siblings.
        const auto first = [&](TiXmlElement*& side)
        {
            WriteRAxis(side, axisNames[3], five.GetFirstRotaryDirection(), five.GetFirstMinAngle(),
                       five.GetFirstMaxAngle(), five.GetFirstRotaryPoint(), side);
        };
        const auto second = [&](TiXmlElement*& side)
        {
            WriteRAxis(side, axisNames[4], five.GetSecondRotaryDirection(),
                       five.GetSecondMinAngle(), five.GetSecondMaxAngle(),
                       five.GetSecondRotaryPoint(), side);
        };
        switch (five.GetConfiguration())
        {
        // Both rotations are on the head. The tool ends up inside Z, first, second, in that order.
        case 1:
            first(head);
            second(head);
            break;
        // One rotation on each side: the second carries the tool and the first carries the
        // workpiece.
        case 2:
            second(head);
            first(table);
            break;
        // Both rotations are on the table. The second is written first, so it sits nearer the base
        // and the first directly carries the workpiece.
        case 0:
        case 3:
            second(table);
            first(table);
            break;
        default:
            throw post::qvPostException(kUnknown5axConfiguration);
        }
        break;
    }
    case 6:
    {
        RequireNames(axisNames, 6);
        const post::qv6axMachDef six = post::qvMachDefUtils::Cast6axMachDef(machine);
        // A side of 0 puts the rotation on the head and 1 on the table, as the two loops below
        // test.
        const int32_t sides[3] = {six.GetFirstSide(), six.GetSecondSide(), six.GetThirdSide()};
        const Point directions[3] = {six.GetFirstRotaryDirection(), six.GetSecondRotaryDirection(),
                                     six.GetThirdRotaryDirection()};
        const Point points[3] = {six.GetFirstRotaryPoint(), six.GetSecondRotaryPoint(),
                                 six.GetThirdRotaryPoint()};
        // The third rotation does not move. Its single angle serves as both minimum and maximum,
        // which leaves a range of zero width.
        const double minima[3] = {six.GetFirstMinAngle(), six.GetSecondMinAngle(),
                                  six.GetThirdAngle()};
        const double maxima[3] = {six.GetFirstMaxAngle(), six.GetSecondMaxAngle(),
                                  six.GetThirdAngle()};
        // Head rotations are nested in ascending order and table rotations in descending order, so
        // on the table the lowest number ends up next to the workpiece. With sides 1, 0, 1 the
        // head gets the second rotation, while the table gets the third with the first inside it.
        for (int i = 0; i < 3; ++i)
            if (sides[i] == 0)
                WriteRAxis(head, axisNames[3 + i], directions[i], minima[i], maxima[i], points[i],
                           head);
        for (int i = 2; i >= 0; --i)
            if (sides[i] == 1)
                WriteRAxis(table, axisNames[3 + i], directions[i], minima[i], maxima[i], points[i],
                           table);
        // A nonzero fixed angle is passed on through the post definition; with an angle of zero
        // the chain is enough.
        postDefinitionNeeded = six.GetThirdAngle() != 0.0;
        break;
    }
    default:
        break;
    }
    // This has to wait until the switch is done, because head and table only now point at the last
    // element of their chains.
    WriteTool(head, toolName, tool);
    WriteWorkpiece(table, workpieceName, workpiece);
    veskan::SaveXMLDocument(filePath, document);

    const Point& spindle = machine.GetSpindleDirection();
    // The comparison is exact, so only a spindle of precisely 0, 0, 1 ends here. A spindle of 0,
    // 0, -1 goes on to the post definition.
    if (!postDefinitionNeeded && spindle.x == 0.0 && spindle.y == 0.0 && spindle.z == 1.0)
        return;
    // The work is done by constructing this temporary object. It gets the path just saved, so the
    // XML has to be on disk first.
    qvMachDefWriter(filePath, definition, post::qvMachDefBuilder::MANUAL, axisNames, dynamics,
                    toolName, workpieceName, post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                    post::TRANSLATION_ON_HEAD, qvMachDefWriter::SpindleDirections(), "");
}
