/*
 * Keeps a machine definition as a tree of node records and the simulation model built from them.
 * Loading turns a model's trees, collision checks and magazine heads into entries. Adding,
 * changing and removing a node run through Impl::Change, which clones the tree, applies the edit,
 * builds a new model and puts the clone back if anything throws. MakeObject gives a changed record
 * a new object that takes over what the record lacks. Kinematic edits drop the posting definition,
 * which is made again from the tree on the next request; visibility and highlights need no
 * rebuild.
 */
#include "outside/veskan/core/qvVeskanMDef.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "platform/qvFiles.h"
#include "post/kernel/qvXMLInputInterpreter.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvGeometryMeshLoader.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/machine/qvXMLDocumentFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <map>

namespace
{

typedef qvVeskanMDefNode Node;
typedef veskan::mkdKinematicObjectPointer ObjectPointer;
typedef measures::qvUnitsFactory::Units Units;

// A see-through node made transparent for the first time gets this.
constexpr float kSeeThroughTransparency = 50.0f;
// Records hold transparency and reflectivity from 0 to 100, the library's appearance from 0 to 1.
// Alpha grows with transparency here: a record's 50 is an alpha of 0.5, and 0 is opaque.
constexpr float kPercent = 100.0f;
// The reader's end mill for a held tool, as the library's XML reader makes it.
constexpr double kDefaultToolTolerance = 0.005;
const char* const kHeadAdapterPrefix = "head_adapter";

// The parts of a tool, by node kind - kToolExtension.
enum PartIndex
{
    kPartExtension = 0,
    kPartHolder = 1,
    kPartCutting = 2,
    kPartShank = 3,
    kPartCount = 4
};

[[noreturn]] void FailMachine(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

// Relies on the order of the kind enumeration: the whole run from kTranslationAxis to
// kInitialStock counts, and kFixture is tested apart. A kind put into that run becomes an object
// of the kinematic tree everywhere this test is used.
bool IsObjectKind(int kind)
{
    return (kind >= Node::kTranslationAxis && kind <= Node::kInitialStock) ||
           kind == Node::kFixture;
}

// The part kinds must stay in one run and in the order of PartIndex, since callers subtract
// kToolExtension to index an entry's parts: kToolHolder gives 1, which is kPartHolder.
bool IsPartKind(int kind)
{
    return kind >= Node::kToolExtension && kind <= Node::kToolShank;
}

bool IsAxisKind(int kind)
{
    return kind == Node::kTranslationAxis || kind == Node::kRotationAxis;
}

// Kinds drawn with an appearance of their own.
bool HasAppearance(int kind)
{
    switch (kind)
    {
    case Node::kGeometry:
    case Node::kTool:
    case Node::kWorkpiece:
    case Node::kStock:
    case Node::kToolPath:
    case Node::kInitialStock:
    case Node::kFixture:
        return true;
    default:
        return false;
    }
}

// Kinds whose file the library's writer copies beside the document.
bool IsCopiedFileKind(int kind)
{
    return kind == Node::kTool || kind == Node::kStock || kind == Node::kToolPath ||
           kind == Node::kInitialStock;
}

// The kinds GetGeometries lists: those of HasAppearance without the tool path.
bool IsBodyKind(int kind)
{
    return kind == Node::kGeometry || kind == Node::kTool || kind == Node::kWorkpiece ||
           kind == Node::kStock || kind == Node::kInitialStock || kind == Node::kFixture;
}

const char* KindName(int kind)
{
    switch (kind)
    {
    case Node::kMachine:
        return "machine";
    case Node::kTranslationAxis:
        return "translation axis";
    case Node::kRotationAxis:
        return "rotation axis";
    case Node::kGeometry:
        return "geometry";
    case Node::kTool:
        return "tool";
    case Node::kTransformation:
        return "transformation";
    case Node::kWorkpiece:
        return "workpiece";
    case Node::kStock:
        return "stock";
    case Node::kToolPath:
        return "tool path";
    case Node::kInitialStock:
        return "initial stock";
    case Node::kCollisionCheck:
        return "collision check";
    case Node::kMagazine:
        return "magazine";
    case Node::kHead:
        return "head";
    case Node::kFixture:
        return "fixture";
    case Node::kToolExtension:
        return "tool extension";
    case Node::kToolHolder:
        return "tool holder";
    case Node::kToolCutting:
        return "tool cutting part";
    case Node::kToolShank:
        return "tool shank";
    default:
        return "node";
    }
}

// "a" or "an" and the kind's name.
std::string WithArticle(int kind, bool capital)
{
    // The search for a vowel would also match a terminating zero, so it needs a name that is not
    // empty, which KindName gives for unknown kinds as well. For an initial stock the result is
    // "an initial stock".
    const std::string name = KindName(kind);
    const bool vowel = std::strchr("aeiou", name[0]) != nullptr;
    return std::string(capital ? (vowel ? "An " : "A ") : (vowel ? "an " : "a ")) + name;
}

// The node as texts name it: translation axis "X", geometry "g" of head "h".
std::string Describe(int kind, const std::string& id, const std::string& owner)
{
    // There is one machine and at most one magazine, so the kind alone names them and no ID is
    // added.
    if (kind == Node::kMachine || kind == Node::kMagazine)
        return KindName(kind);
    std::string text = std::string(KindName(kind)) + " \"" + id + "\"";
    if (!owner.empty())
        text += " of head \"" + owner + "\"";
    return text;
}

std::string Describe(const Node& node)
{
    return Describe(node.m_kind, node.m_id, node.m_owner);
}

[[noreturn]] void FailNotHeld(const Node& node)
{
    // A number outside the kind range is reported as a number, because Describe could only call it
    // "node".
    if (node.m_kind < Node::kMachine || node.m_kind > Node::kToolShank)
        FailMachine("The machine definition holds no node of kind " + std::to_string(node.m_kind) +
                    ".");
    FailMachine("The machine definition holds no " + Describe(node) + ".");
}

Node BlankNode()
{
    // Records are made through Alloc and Free; the holder gives the allocated one back even when
    // copying it throws, and the caller gets a plain value.
    const std::unique_ptr<Node, void (*)(Node*)> blank(Node::Alloc(), &Node::Free);
    return *blank;
}

// Packs the channels as 0x00BBGGRR, each scaled by 255, rounded to the nearest whole number and
// held within 0 to 255. Red 1, green 0.50196081 and blue 0 become 255, 128 and 0, that is
// 0x000080FF.
uint32_t ToColorRef(const mmedia::qvColor& colour)
{
    const auto part = [](float value) -> uint32_t
    {
        const long scaled = std::lround(value * 255.0f);
        return static_cast<uint32_t>(std::min(255L, std::max(0L, scaled)));
    };
    return part(colour.GetRed()) | part(colour.GetGreen()) << 8 | part(colour.GetBlue()) << 16;
}

// Reads the three low bytes back as fractions of 255 and ignores the top byte. A channel that was
// not a whole multiple of 1/255 does not come back exactly, which is one reason why Compose keeps
// an unchanged colour from the old appearance.
mmedia::qvColor ToColor(uint32_t colour)
{
    return mmedia::qvColor(static_cast<float>(colour & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
}

std::string PathOf(const misc::qvFileName& file)
{
    // Decided by the file name part, so a qvFileName without one gives an empty text whatever its
    // path would be.
    return file.GetFileName().empty() ? std::string() : file.GetFilePath();
}

// A file the library can read or copy: a full path to a file that is there.
bool IsAvailableFile(const std::string& path)
{
    // A path that does not start with '/' after the conversion counts as not there, even if it
    // could be resolved from the working directory.
    const std::string system = platform::ToSystemPath(path);
    return !system.empty() && system[0] == '/' && !platform::FindExistingFile(system).empty();
}

cadcam::qvTPoint3d<float> PointOf(const float values[3])
{
    return cadcam::qvTPoint3d<float>(values[0], values[1], values[2]);
}

void SetPoint(float values[3], const cadcam::qvTPoint3d<float>& point)
{
    values[0] = point.x;
    values[1] = point.y;
    values[2] = point.z;
}

// Compares exactly, without a tolerance, so the smallest edit of a coordinate counts as a change
// and leads to a new object.
bool SamePoint(const float a[3], const float b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The colours of the parts are fields of the tool's record, while their visibility and look are in
// Entry::m_parts. Any index other than extension, holder and cutting selects the shank's colour.
uint32_t& PartColor(Node& node, int part)
{
    switch (part)
    {
    case kPartExtension:
        return node.m_extensionColor;
    case kPartHolder:
        return node.m_holderColor;
    case kPartCutting:
        return node.m_cuttingColor;
    default:
        return node.m_shaftColor;
    }
}

uint32_t PartColor(const Node& node, int part)
{
    // Only reads through the cast and returns a copy, so the const record is not opened for
    // writing.
    return PartColor(const_cast<Node&>(node), part);
}

// What a tool part holds beside the tool's record.
struct Part
{
    bool m_visible = true;
    // Percent from 0 to 100, as in the node record.
    float m_transparency = 0.0f;
    float m_reflectivity = 0.0f;
    // The transparency a toggle gives back.
    float m_seeThrough = 0.0f;
};
typedef std::array<Part, kPartCount> Parts;

// How a geometry looks, as the node record gives it.
struct Look
{
    uint32_t m_color;
    float m_transparency;
    float m_reflectivity;
    std::string m_reflection;
};

Look LookOf(const Node& node)
{
    return Look{node.m_color, node.m_transparency, node.m_reflectivity, node.m_reflectionBitmap};
}

// Colour, transparency and reflectivity are the part's own, but the reflection bitmap belongs to
// the whole tool, so the four parts get the same one from the record.
Look LookOf(const Node& node, const Parts& parts, int part)
{
    return Look{PartColor(node, part), parts[part].m_transparency, parts[part].m_reflectivity,
                node.m_reflectionBitmap};
}

// The appearance of an object built anew: the old one where the record did
// not change, so that values read from a file are kept to the last digit.
mmedia::qvAppearance Compose(const mmedia::qvAppearance* base, const Look* old, const Look& look)
{
    // Each field is judged alone and written only when it differs from the old record or there is
    // nothing to start from. If only the colour of an object changes, its alpha stays the value
    // read from the file instead of going through percent and back.
    mmedia::qvAppearance appearance = base != nullptr ? *base : mmedia::qvAppearance();
    if (base == nullptr || old == nullptr || old->m_color != look.m_color)
        appearance.SetColor(ToColor(look.m_color));
    if (base == nullptr || old == nullptr || old->m_transparency != look.m_transparency)
        appearance.SetAlpha(look.m_transparency / kPercent);
    if (base == nullptr || old == nullptr || old->m_reflectivity != look.m_reflectivity)
        appearance.SetReflectivity(look.m_reflectivity / kPercent);
    if (base == nullptr || old == nullptr || old->m_reflection != look.m_reflection)
        appearance.SetReflectionFileName(look.m_reflection.empty()
                                             ? misc::qvFileName()
                                             : misc::qvFileName(look.m_reflection, false));
    return appearance;
}

// The way back from an appearance to a record. The colour is rounded to whole bytes here, so the
// record is coarser than the appearance it was taken from.
void TakeLook(const mmedia::qvAppearance& appearance, Node& node)
{
    node.m_color = ToColorRef(appearance.GetColor());
    node.m_transparency = appearance.GetAlpha() * kPercent;
    node.m_reflectivity = appearance.GetReflectivity() * kPercent;
    node.m_reflectionBitmap = PathOf(appearance.GetReflectionFileName());
}

// The node kind of a model object; a wire EDM head counts as a geometry.
class KindFinder : public veskan::mkdKOConstVisitor
{
public:
    // Stays -1 until Accept has called one of the overloads below.
    int m_kind = -1;
    bool m_wireEDMHead = false;

    void Visit(const veskan::mkdWireEDMHead&) override
    {
        m_kind = Node::kGeometry;
        m_wireEDMHead = true;
    }
    void Visit(const veskan::mkdInitialStock&) override { m_kind = Node::kInitialStock; }
    void Visit(const veskan::mkdStockGeometry&) override { m_kind = Node::kStock; }
    void Visit(const veskan::mkdFixture&) override { m_kind = Node::kFixture; }
    void Visit(const veskan::mkdWorkPiece&) override { m_kind = Node::kWorkpiece; }
    void Visit(const veskan::mkdTranslationalAxis&) override { m_kind = Node::kTranslationAxis; }
    void Visit(const veskan::mkdRotationalAxis&) override { m_kind = Node::kRotationAxis; }
    void Visit(const veskan::mkdCoordinateTransform&) override { m_kind = Node::kTransformation; }
    void Visit(const veskan::mkdHeldTool&) override { m_kind = Node::kTool; }
    void Visit(const veskan::mkdToolpathGeometry&) override { m_kind = Node::kToolPath; }
    void Visit(const veskan::mkdPolygonalGeometry&) override { m_kind = Node::kGeometry; }
    void Visit(const veskan::mkdKinematicObject&) override
    {
        // An object that ends in this overload has no node kind, so loading stops here instead of
        // adding an entry that no other method could handle.
        FailMachine("The machine holds an object of no known kind.");
    }
};

KindFinder KindOf(const veskan::mkdKinematicObject& object)
{
    KindFinder finder;
    object.Accept(finder);
    return finder;
}

// One node of the definition: its record as GetNodeData gives it and, for
// the kinds of the kinematic tree, the model's object.
struct Entry
{
    // Takes only the record. The object, the parent and the flags keep their defaults until the
    // caller sets them.
    explicit Entry(const Node& record) : m_record(record) {}

    Node m_record;
    // Null for the machine, the collision checks, the magazine and its heads, which are no objects
    // of a kinematic tree.
    ObjectPointer m_object;
    // Points back without owning; the parent owns its children through m_children. Entries are
    // allocated one by one, so an entry keeps its address while siblings are inserted or erased
    // around it.
    Entry* m_parent = nullptr;
    std::vector<std::unique_ptr<Entry>> m_children;
    // The transparency a toggle gives back.
    float m_seeThrough = 0.0f;
    // The dynamic flags of a collision check's groups.
    int m_dynamic1 = 1;
    // The node record does not show these flags. They are loaded with a check and handed on by
    // Impl::Build, and a check added later starts with 1 for both groups.
    int m_dynamic2 = 1;
    // A tool's parts.
    Parts m_parts;
    // Highlighted as the n-th, or 0.
    uint64_t m_highlight = 0;
    // A wire EDM head's own: the object is built as one again.
    bool m_wireEDMHead = false;
    // The head name that MakeObject needs to build a wire EDM head again, as the record has no
    // field for it.
    std::string m_associatedHead;

    int Kind() const { return m_record.m_kind; }
    const std::string& Id() const { return m_record.m_id; }
};

// Copies an entry with everything below it and links the copies to their new parents. The fields
// are listed by hand: one added to Entry but not here would fall back to its default whenever
// Change restores the tree after a failure.
std::unique_ptr<Entry> CloneEntry(const Entry& entry, Entry* parent)
{
    std::unique_ptr<Entry> copy(new Entry(entry.m_record));
    copy->m_object = entry.m_object;
    copy->m_parent = parent;
    copy->m_seeThrough = entry.m_seeThrough;
    copy->m_dynamic1 = entry.m_dynamic1;
    copy->m_dynamic2 = entry.m_dynamic2;
    copy->m_parts = entry.m_parts;
    copy->m_highlight = entry.m_highlight;
    copy->m_wireEDMHead = entry.m_wireEDMHead;
    copy->m_associatedHead = entry.m_associatedHead;
    for (const std::unique_ptr<Entry>& child : entry.m_children)
        copy->m_children.push_back(CloneEntry(*child, copy.get()));
    return copy;
}

// Calls the function on the entry first and then on its subtree, children in their order. The
// function is passed on by value, so whatever it collects must be captured by reference, and it
// must not add or remove children during the walk.
template <class Function> void ForEachEntry(Entry& entry, Function function)
{
    function(entry);
    for (const std::unique_ptr<Entry>& child : entry.m_children)
        ForEachEntry(*child, function);
}

template <class Function> void ForEachEntry(const Entry& entry, Function function)
{
    function(entry);
    // A const vector of unique pointers still gives changeable entries; the cast keeps the
    // recursion in this overload, so a read-only walk never hands one out.
    for (const std::unique_ptr<Entry>& child : entry.m_children)
        ForEachEntry(static_cast<const Entry&>(*child), function);
}

// Gives the parts of a new tool the look of its record; AddNode calls it before the object is
// made, because a tool's object takes its looks from the parts.
void SetParts(Entry& entry, float transparency, float reflectivity)
{
    for (Part& part : entry.m_parts)
    {
        part.m_transparency = transparency;
        part.m_reflectivity = reflectivity;
    }
}

// The tool's record follows its holder, as the writer's element does.
void TakeHolderPart(const Parts& parts, Node& tool)
{
    // SetNodeData finds out whether a tool's transparency or reflectivity was edited by comparing
    // with the record, so the record has to show the holder's values at all times.
    tool.m_transparency = parts[kPartHolder].m_transparency;
    tool.m_reflectivity = parts[kPartHolder].m_reflectivity;
}

// --- records from model objects --------------------------------------------

class RecordReader : public veskan::mkdKOConstVisitor
{
public:
    // Completes the record of an entry whose kind, ID and owner are already set. The node is the
    // entry's own record, so writing to it needs no copy back, and entry and flags must outlive
    // the reader.
    RecordReader(Entry& entry, const veskan::qvVeskinMachDef::SliderHiddenFlags& hidden)
        : m_entry(entry), m_node(entry.m_record), m_hidden(hidden)
    {
    }

    void Visit(const veskan::mkdWireEDMHead& object) override
    {
        // The geometry fields go to the record as for any other mesh; what makes the object a wire
        // EDM head has no field there and is kept on the entry for MakeObject.
        Polygonal(object);
        m_entry.m_wireEDMHead = true;
        m_entry.m_associatedHead = object.GetAssociatedHeadName();
    }
    void Visit(const veskan::mkdInitialStock& object) override { Polygonal(object); }
    void Visit(const veskan::mkdStockGeometry& object) override { Polygonal(object); }
    void Visit(const veskan::mkdFixture& object) override { Polygonal(object); }
    void Visit(const veskan::mkdWorkPiece& object) override { Polygonal(object); }
    void Visit(const veskan::mkdTranslationalAxis& object) override { Axis(object); }
    void Visit(const veskan::mkdRotationalAxis& object) override
    {
        Axis(object);
        SetPoint(m_node.m_center, object.GetBasePoint());
    }
    void Visit(const veskan::mkdCoordinateTransform& object) override
    {
        // The 16 values are taken in the order they are stored, and MakeObject copies them back
        // the same way, so the layout of the matrix does not matter here.
        std::copy(object.GetInitialValue().m_values, object.GetInitialValue().m_values + 16,
                  m_node.m_matrix);
    }
    void Visit(const veskan::mkdHeldTool& object) override
    {
        m_node.m_geometryFile = object.GetFileName();
        // In the order of PartIndex: the extension is the library's arbor and the shank its
        // non-cutting part.
        const mmedia::qvAppearance* appearances[kPartCount] = {
            &object.GetArborAppearance(), &object.GetHolderAppearance(),
            &object.GetCuttingAppearance(), &object.GetNonCuttingAppearance()};
        for (int part = 0; part < kPartCount; ++part)
        {
            PartColor(m_node, part) = ToColorRef(appearances[part]->GetColor());
            m_entry.m_parts[part].m_transparency = appearances[part]->GetAlpha() * kPercent;
            m_entry.m_parts[part].m_reflectivity = appearances[part]->GetReflectivity() * kPercent;
        }
        TakeHolderPart(m_entry.m_parts, m_node);
        // Only the holder's bitmap reaches the record. Another bitmap on one of the other parts
        // stays in that part's appearance, and Compose keeps it as long as the record's bitmap is
        // not changed.
        m_node.m_reflectionBitmap = PathOf(object.GetHolderAppearance().GetReflectionFileName());
    }
    void Visit(const veskan::mkdToolpathGeometry& object) override
    {
        m_node.m_geometryFile = object.GetFileName();
        TakeLook(object.GetDefaultAppearance(), m_node);
    }
    void Visit(const veskan::mkdPolygonalGeometry& object) override { Polygonal(object); }
    // Nothing is read here, since AddFromModel asks KindOf first and that throws for such an
    // object.
    void Visit(const veskan::mkdKinematicObject&) override {}

private:
    void Polygonal(const veskan::mkdPolygonalGeometry& object)
    {
        m_node.m_geometryFile = object.GetFileName();
        TakeLook(object.GetDefaultAppearance(), m_node);
    }
    void Axis(const veskan::mkdAxis& axis)
    {
        SetPoint(m_node.m_direction, axis.GetLocalDirection());
        m_node.m_minimum = axis.GetMinValue();
        m_node.m_maximum = axis.GetMaxValue();
        m_node.m_startValue = axis.GetInitialAxisValue();
        // The machine stores which sliders are hidden and the record which are shown, hence the
        // negation. An axis without a flag shows its slider.
        const auto flag = m_hidden.find(axis.GetName());
        m_node.m_showSlider = flag == m_hidden.end() || !flag->second;
    }

    Entry& m_entry;
    Node& m_node;
    const veskan::qvVeskinMachDef::SliderHiddenFlags& m_hidden;
};

// --- model objects from records --------------------------------------------

veskan::mkdHeldTool::ToolPointer MakeDefaultTool()
{
    // The tool is metric whatever units the machine has. It serves where there is no earlier tool
    // to take over: for a tool node just added and for the model made from a posting definition.
    const Units metric = measures::qvUnitsFactory::METRIC;
    return veskan::mkdHeldTool::ToolPointer(
        new cadcam::qvEndMill(2.0, cadcam::MakeCylinderHolder(0.0, 0.0, metric), 1.5, 1.0,
                              cadcam::MakeCylinderArbor(1.0, 0.5, metric), metric));
}

veskan::mkdMeshPointer LoadMesh(const std::string& file, Units units, const std::string& owner)
{
    veskan::mkdMeshPointer mesh(new cadcam::qvTMesh<float>(units));
    // A name without its file gives an empty mesh, as the library's reader does.
    if (!IsAvailableFile(file))
        return mesh;
    try
    {
        veskan::qvGeometryMeshLoader::ReadSTLFile(
            platform::FindExistingFile(platform::ToSystemPath(file)), *mesh);
    }
    catch (const misc::qvException& error)
    {
        // The library's error is handed on as the cause, below a text that names the file and the
        // node it belongs to.
        throw misc::qvException(
            0, "The geometry file " + file + " of " + owner + " cannot be read.", &error);
    }
    return mesh;
}

// The fields of the record the model's object holds, compared by kind.
bool SameObjectFields(int kind, const Node& a, const Node& b, const Parts& partsA,
                      const Parts& partsB)
{
    // The ID counts because the object carries it as its name: a rename needs a new object even if
    // nothing else changed.
    if (a.m_id != b.m_id)
        return false;
    switch (kind)
    {
    case Node::kTranslationAxis:
    case Node::kRotationAxis:
        // The centre is compared for rotations only. The slider flag is left out, as it belongs to
        // the machine and not to the axis; SetNodeData looks at it separately.
        return SamePoint(a.m_direction, b.m_direction) &&
               (kind != Node::kRotationAxis || SamePoint(a.m_center, b.m_center)) &&
               a.m_minimum == b.m_minimum && a.m_maximum == b.m_maximum &&
               a.m_startValue == b.m_startValue;
    case Node::kTransformation:
        return std::equal(a.m_matrix, a.m_matrix + 16, b.m_matrix);
    case Node::kTool:
        // The looks are compared part by part, because the tool's own transparency and
        // reflectivity only repeat those of the holder.
        for (int part = 0; part < kPartCount; ++part)
            if (PartColor(a, part) != PartColor(b, part) ||
                partsA[part].m_transparency != partsB[part].m_transparency ||
                partsA[part].m_reflectivity != partsB[part].m_reflectivity)
                return false;
        return a.m_geometryFile == b.m_geometryFile && a.m_reflectionBitmap == b.m_reflectionBitmap;
    default:
        return a.m_geometryFile == b.m_geometryFile && a.m_color == b.m_color &&
               a.m_transparency == b.m_transparency && a.m_reflectivity == b.m_reflectivity &&
               a.m_reflectionBitmap == b.m_reflectionBitmap;
    }
}

// The model's object for the entry's record. The old entry, when there is
// one, gives what the record does not hold (mesh, tool, value validator) and
// the values of every field the record leaves as it was.
ObjectPointer MakeObject(const Entry& entry, const Entry* old, Units units)
{
    const Node& node = entry.m_record;
    const int kind = node.m_kind;
    const std::string& name = node.m_id;
    // The pointers previous and before are set or null together, so a test of one covers the other
    // in the cases below.
    const veskan::mkdKinematicObject* previous =
        old != nullptr && !old->m_object.IsNull() ? old->m_object.GetPointer() : nullptr;
    const Node* before = previous != nullptr ? &old->m_record : nullptr;

    switch (kind)
    {
    case Node::kTranslationAxis:
    case Node::kRotationAxis:
    {
        const cadcam::qvTPoint3d<float> direction = PointOf(node.m_direction);
        misc::qvAutoPointer<veskan::mkdAxis> axis;
        if (kind == Node::kRotationAxis)
            axis = misc::qvAutoPointer<veskan::mkdAxis>(
                new veskan::mkdRotationalAxis(name, direction, PointOf(node.m_center), units));
        else
            axis = misc::qvAutoPointer<veskan::mkdAxis>(
                new veskan::mkdTranslationalAxis(name, direction, units));
        if (previous != nullptr)
        {
            // The casts of the old object here and below rely on an entry keeping its kind for
            // life; SetNodeData puts the kind back before it builds.
            const auto& was = static_cast<const veskan::mkdAxis&>(*previous);
            axis->GetValueValidator() = was.GetValueValidator();
            // The constructor normalises again: a direction kept is taken as it was.
            if (SamePoint(before->m_direction, node.m_direction))
            {
                axis->SetDirection(was.GetDirection());
                axis->SetLocalDirection(was.GetLocalDirection());
            }
        }
        axis->SetMinValue(node.m_minimum);
        axis->SetMaxValue(node.m_maximum);
        axis->SetInitialAxisValue(node.m_startValue);
        // As the reader places an axis: on its start value when that lies
        // within the limits, else on 0, or between the limits without 0.
        double value = 0.0;
        // With limits 10 and 30 and a start value of 5 the axis is placed on 20. With limits -10
        // and 30 a start value of 50 gives 0, and one of 25 gives 25.
        if (node.m_minimum > 0.0 || node.m_maximum < 0.0)
            value = (node.m_minimum + node.m_maximum) * 0.5;
        if (node.m_minimum <= node.m_startValue && node.m_startValue <= node.m_maximum)
            value = node.m_startValue;
        axis->SetValue(value);
        return axis;
    }
    case Node::kTransformation:
    {
        misc::qvAutoPointer<veskan::mkdCoordinateTransform> transform(
            new veskan::mkdCoordinateTransform(name, units));
        // Nothing is taken from an earlier object, since the record holds the whole matrix.
        veskan::mkdMatrix matrix;
        std::copy(node.m_matrix, node.m_matrix + 16, matrix.m_values);
        transform->SetInitialValue(matrix);
        return transform;
    }
    case Node::kTool:
    {
        const auto* was = static_cast<const veskan::mkdHeldTool*>(previous);
        // A tool without a predecessor leaves these null, and Compose then starts from a default
        // appearance and writes each field.
        const mmedia::qvAppearance* bases[kPartCount] = {nullptr, nullptr, nullptr, nullptr};
        if (was != nullptr)
        {
            bases[kPartExtension] = &was->GetArborAppearance();
            bases[kPartHolder] = &was->GetHolderAppearance();
            bases[kPartCutting] = &was->GetCuttingAppearance();
            bases[kPartShank] = &was->GetNonCuttingAppearance();
        }
        mmedia::qvAppearance looks[kPartCount];
        for (int part = 0; part < kPartCount; ++part)
        {
            const Look look = LookOf(node, entry.m_parts, part);
            Look oldLook{};
            if (was != nullptr)
                oldLook = LookOf(*before, old->m_parts, part);
            looks[part] = Compose(bases[part], was != nullptr ? &oldLook : nullptr, look);
        }
        // The constructor takes the looks as holder, arbor, non-cutting and cutting, which is not
        // the order of PartIndex. The cutter itself and its mesh tolerance are not in the record,
        // so they come from the old object when there is one.
        return ObjectPointer(new veskan::mkdHeldTool(
            name, was != nullptr ? was->GetTool() : MakeDefaultTool(),
            was != nullptr ? was->GetMeshTolerance() : kDefaultToolTolerance, node.m_geometryFile,
            looks[kPartHolder], looks[kPartExtension], looks[kPartShank], looks[kPartCutting],
            units));
    }
    case Node::kToolPath:
    {
        const auto* was = static_cast<const veskan::mkdGeometry*>(previous);
        const Look look = LookOf(node);
        // Without an old object this only fills the variable; Compose is given null for it then.
        const Look oldLook = was != nullptr ? LookOf(*before) : look;
        misc::qvAutoPointer<veskan::mkdToolpathGeometry> path(
            new veskan::mkdToolpathGeometry(name, node.m_geometryFile, units));
        path->SetAppearance(Compose(was != nullptr ? &was->GetDefaultAppearance() : nullptr,
                                    was != nullptr ? &oldLook : nullptr, look));
        return path;
    }
    default:
        break;
    }

    // The polygonal kinds.
    const auto* was = static_cast<const veskan::mkdPolygonalGeometry*>(previous);
    const std::string& file = node.m_geometryFile;
    // The mesh is reused while the file name is the same, so a new colour does not read the file
    // again, and neither does a file that changed on disk under its old name. Another name loads
    // the file and can throw.
    const veskan::mkdMeshPointer mesh =
        was != nullptr && before->m_geometryFile == file
            ? was->GetMesh()
            : LoadMesh(file, units, Describe(kind, name, node.m_owner));
    misc::qvAutoPointer<veskan::mkdPolygonalGeometry> geometry;
    switch (kind)
    {
    case Node::kWorkpiece:
        geometry = misc::qvAutoPointer<veskan::mkdPolygonalGeometry>(
            new veskan::mkdWorkPiece(name, mesh, file, units));
        break;
    case Node::kStock:
        geometry = misc::qvAutoPointer<veskan::mkdPolygonalGeometry>(
            new veskan::mkdStockGeometry(name, mesh, file, units));
        break;
    case Node::kInitialStock:
        geometry = misc::qvAutoPointer<veskan::mkdPolygonalGeometry>(
            new veskan::mkdInitialStock(name, mesh, file, units));
        break;
    case Node::kFixture:
        geometry = misc::qvAutoPointer<veskan::mkdPolygonalGeometry>(
            new veskan::mkdFixture(name, mesh, file, units));
        break;
    default:
        // The record calls both a geometry; the flag on the entry decides which class is built.
        if (entry.m_wireEDMHead)
            geometry = misc::qvAutoPointer<veskan::mkdPolygonalGeometry>(
                new veskan::mkdWireEDMHead(name, mesh, file, entry.m_associatedHead, units));
        else
            geometry = misc::qvAutoPointer<veskan::mkdPolygonalGeometry>(
                new veskan::mkdPolygonalGeometry(name, mesh, file, units));
        break;
    }
    const Look look = LookOf(node);
    const Look oldLook = was != nullptr ? LookOf(*before) : look;
    geometry->SetAppearance(Compose(was != nullptr ? &was->GetDefaultAppearance() : nullptr,
                                    was != nullptr ? &oldLook : nullptr, look));
    return geometry;
}

// The entry's object without the files the writer could not carry: its
// geometry file, or its reflection bitmap, or both, left empty.
ObjectPointer WithoutFiles(const Entry& entry, bool file, bool reflection, Units units)
{
    // Works on a copy, so the entry keeps its file names and only the object made for the writer
    // loses them. The entry is passed on as the old one, which lets the other fields keep their
    // exact values.
    Entry copy(entry.m_record);
    copy.m_parts = entry.m_parts;
    copy.m_wireEDMHead = entry.m_wireEDMHead;
    copy.m_associatedHead = entry.m_associatedHead;
    if (file)
        copy.m_record.m_geometryFile.clear();
    if (reflection)
        copy.m_record.m_reflectionBitmap.clear();
    // The mesh stays: a mesh kind's file is never left out.
    return MakeObject(copy, &entry, units);
}

bool HasSeparators(const std::string& id)
{
    // An ID with a comma or a double quote is not accepted: AddNode throws for it, and SetNodeData
    // ignores it as a new ID.
    return id.find_first_of(",\"") != std::string::npos;
}

// --- the fields a record may hold ------------------------------------------

void CheckFields(const Node& node)
{
    // Called before anything is changed, so a record that is refused leaves the tree as it was.
    const int kind = node.m_kind;
    if (IsAxisKind(kind))
    {
        if (node.m_direction[0] == 0.0f && node.m_direction[1] == 0.0f &&
            node.m_direction[2] == 0.0f)
            FailMachine("The direction of " + Describe(node) + " has no length.");
        // Equal limits pass and give an axis with a single position.
        if (node.m_minimum > node.m_maximum)
            FailMachine("The minimum of " + Describe(node) + " lies above its maximum.");
    }
    if (HasAppearance(kind) || IsPartKind(kind))
    {
        // Written as a negated range test so that NaN is refused as well: every comparison with it
        // is false.
        if (!(node.m_transparency >= 0.0f && node.m_transparency <= kPercent))
            FailMachine("The transparency of " + Describe(node) + " must lie between 0 and 100.");
        if (!(node.m_reflectivity >= 0.0f && node.m_reflectivity <= kPercent))
            FailMachine("The reflectivity of " + Describe(node) + " must lie between 0 and 100.");
    }
}

bool CanHold(int parentKind, int kind)
{
    // Objects may hang below each other without regard to their kinds; the other kinds have one
    // fixed place each. The machine and the tool's parts can be placed nowhere.
    if (IsObjectKind(kind))
        return parentKind == Node::kMachine || parentKind == Node::kHead ||
               IsObjectKind(parentKind);
    if (kind == Node::kCollisionCheck || kind == Node::kMagazine)
        return parentKind == Node::kMachine;
    if (kind == Node::kHead)
        return parentKind == Node::kMagazine;
    return false;
}

// Where a new node goes among the machine's children: objects first, then
// the collision checks, then the magazine.
int RootRank(int kind)
{
    // AddNode puts a node in front of the first child with a higher rank. With an axis, a check
    // and a magazine in place, a new geometry lands between the axis and the check, while nodes of
    // equal rank keep the order they were added in.
    if (kind == Node::kCollisionCheck)
        return 1;
    if (kind == Node::kMagazine)
        return 2;
    return 0;
}

// A "geometry" element's attribute to set after the writer's document.
struct FileFix
{
    // Empty for the machine's main tree, else the ID of the magazine head whose subtree holds the
    // element.
    std::string m_head;
    std::string m_name;
    std::string m_attribute;
    std::string m_value;
};

TiXmlElement* FindGeometryElement(TiXmlElement& scope, const std::string& name, bool main)
{
    for (TiXmlElement* child = scope.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        // A head may hold an object with the same name as one in the main tree, so a search from
        // the root must not enter the magazine. It is a direct child of the root, which is why the
        // recursion passes false.
        if (main && std::strcmp(child->Value(), "magazine") == 0)
            continue;
        const char* childName = child->Attribute("name");
        if (std::strcmp(child->Value(), "geometry") == 0 && childName != nullptr &&
            name == childName)
            return child;
        if (TiXmlElement* found = FindGeometryElement(*child, name, false))
            return found;
    }
    return nullptr;
}

// Reads the document back, sets the attributes and writes it again to the same path. An entry
// whose head or element is not found changes nothing.
void ApplyFileFixes(const std::string& path, const std::vector<FileFix>& fixes)
{
    TiXmlDocument document;
    veskan::LoadXMLDocument(path, document);
    TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        misc::ThrowNullPointerAccess();
    for (const FileFix& fix : fixes)
    {
        TiXmlElement* scope = root;
        if (!fix.m_head.empty())
        {
            // Cleared so that a head that is not found leaves no scope; otherwise the attribute
            // could be set on an object of the same name in the main tree.
            scope = nullptr;
            TiXmlElement* magazine = root->FirstChildElement("magazine");
            for (TiXmlElement* head = magazine != nullptr ? magazine->FirstChildElement("head")
                                                          : nullptr;
                 head != nullptr && scope == nullptr; head = head->NextSiblingElement("head"))
            {
                const char* headName = head->Attribute("name");
                if (headName != nullptr && fix.m_head == headName)
                    scope = head;
            }
        }
        TiXmlElement* element = scope != nullptr
                                    ? FindGeometryElement(*scope, fix.m_name, fix.m_head.empty())
                                    : nullptr;
        if (element != nullptr)
            element->SetAttribute(fix.m_attribute, fix.m_value);
    }
    veskan::SaveXMLDocument(path, document);
}

// The name the writer gives a file beside the document.
std::string WrittenFileName(const std::string& path)
{
    return misc::qvFileName(path, true).GetFileName();
}

// Visits what lies below the node but not the node itself, and each object before its children, so
// that the visitor meets a chain of axes from the top down.
void Walk(const veskan::mkdKinematicTree::Node& node, veskan::mkdKOConstVisitor& visitor)
{
    for (const veskan::mkdKinematicTree::Node* child : node.GetChildren())
    {
        child->GetValue()->Accept(visitor);
        Walk(*child, visitor);
    }
}

typedef cadcam::qvTPoint3d<double> DoublePoint;

cadcam::qvTPoint3d<float> ToFloatVertex(const DoublePoint& point)
{
    return cadcam::qvTPoint3d<float>(static_cast<float>(point.x), static_cast<float>(point.y),
                                     static_cast<float>(point.z));
}

// A definition without this transform gives the identity, so the caller can add the transform node
// in any case.
veskan::mkdMatrix ToFloatVertex(const post::qvMachDef::MatrixPointer& matrix)
{
    veskan::mkdMatrix result;
    result.SetIdentity();
    if (matrix.IsNull() || matrix.GetPointer() == nullptr)
        return result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result(row, column) = static_cast<float>((*matrix)(row, column));
    return result;
}

// A rotation's name by the coordinate its direction follows most: A, B or C,
// with a number when the letter is taken.
std::string RotationName(const DoublePoint& direction, std::vector<std::string>& names)
{
    // The sign does not matter and a tie goes to the earlier letter: (0, 0.7, 0.7) gives "B", and
    // a second rotation about the same line gives "B1". The name is appended to the list, so calls
    // must follow the order the axis names should have.
    const double x = std::fabs(direction.x);
    const double y = std::fabs(direction.y);
    const double z = std::fabs(direction.z);
    const std::string letter = x >= y && x >= z ? "A" : (y >= z ? "B" : "C");
    std::string name = letter;
    for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n)
        name = letter + std::to_string(n);
    names.push_back(name);
    return name;
}

// The machine-simulation model of a posting definition, laid out as the
// library's export of one (qvMachDef2XML): X, Y and Z nested from the top;
// each side's rotations as a chain, the head's below Z and the table's from
// the top; the tool under "holder_transform" at the end of the head chain,
// the workpiece and the stock under "workpiece_transform" at the end of the
// table chain.
std::unique_ptr<veskan::qvVeskinMachDef> ModelOf(const post::qvMachDef& definition,
                                                 std::vector<std::string>& names)
{
    const Units units = definition.GetUnits();
    std::unique_ptr<veskan::qvVeskinMachDef> machine(new veskan::qvVeskinMachDef(units, false));
    machine->SetVersion(veskan::qvVeskinMachDef::GetCurrentVersion());
    // The list ends up as the axis names of the definition: the linear axes first, then the
    // rotations in the definition's order, even where the chain below nests them differently.
    names = {"X", "Y", "Z"};
    const DoublePoint& minimum = definition.GetMinimum();
    const DoublePoint& maximum = definition.GetMaximum();
    const DoublePoint directions[3] = {definition.GetXAxisDirection(),
                                       definition.GetYAxisDirection(),
                                       definition.GetZAxisDirection()};
    const double minima[3] = {minimum.x, minimum.y, minimum.z};
    const double maxima[3] = {maximum.x, maximum.y, maximum.z};
    // The last object of the head's chain so far. Null stands for the top of the tree, so X goes
    // there, Y below X and Z below Y.
    ObjectPointer head;
    for (int i = 0; i < 3; ++i)
    {
        misc::qvAutoPointer<veskan::mkdAxis> axis(
            new veskan::mkdTranslationalAxis(names[i], ToFloatVertex(directions[i]), units));
        axis->SetMinValue(minima[i]);
        axis->SetMaxValue(maxima[i]);
        machine->AddObject(axis, head, "");
        head = axis;
    }
    ObjectPointer table;
    // Hangs a rotation below the end of the given chain and makes it the new end. The order of the
    // calls is therefore the nesting from the top down.
    const auto rotation = [&](ObjectPointer& side, const std::string& name,
                              const DoublePoint& direction, const DoublePoint& point, double low,
                              double high)
    {
        misc::qvAutoPointer<veskan::mkdAxis> axis(new veskan::mkdRotationalAxis(
            name, ToFloatVertex(direction), ToFloatVertex(point), units));
        axis->SetMinValue(low);
        axis->SetMaxValue(high);
        machine->AddObject(axis, side, "");
        side = axis;
    };
    // The names in the definition's order, the chains as each side holds them.
    switch (definition.GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_4:
    {
        const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(definition);
        const std::string name = RotationName(four.GetRotaryAxisDirection(), names);
        // A rotary table starts the chain of the workpiece; any other configuration puts the
        // rotation below Z.
        rotation(four.GetConfiguration() == post::qv4axMachDef::ROTARY_TABLE ? table : head, name,
                 four.GetRotaryAxisDirection(), four.GetRotaryAxisPoint(), four.GetMinAngle(),
                 four.GetMaxAngle());
        break;
    }
    case post::qvMachDef::AXES_5:
    {
        const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(definition);
        // Both names are made before the chains are chosen. If both directions follow z, the first
        // rotation is "C" and the second "C1", also where the second sits higher in the tree.
        const std::string firstName = RotationName(five.GetFirstRotaryDirection(), names);
        const std::string secondName = RotationName(five.GetSecondRotaryDirection(), names);
        // With both in the head the definition keeps the first point
        // relative to the second.
        const DoublePoint first = five.GetConfiguration() == 1
                                      ? five.GetFirstRotaryPoint() + five.GetSecondRotaryPoint()
                                      : five.GetFirstRotaryPoint();
        const auto firstAxis = [&](ObjectPointer& side)
        {
            rotation(side, firstName, five.GetFirstRotaryDirection(), first,
                     five.GetFirstMinAngle(), five.GetFirstMaxAngle());
        };
        const auto secondAxis = [&](ObjectPointer& side)
        {
            rotation(side, secondName, five.GetSecondRotaryDirection(), five.GetSecondRotaryPoint(),
                     five.GetSecondMinAngle(), five.GetSecondMaxAngle());
        };
        // Configuration 1 has both rotations below Z, the second ending the chain. Configuration 2
        // splits them, with the second on the tool's side and the first on the workpiece's. Any
        // other value puts both on the table.
        if (five.GetConfiguration() == 1)
        {
            firstAxis(head);
            secondAxis(head);
        }
        else if (five.GetConfiguration() == 2)
        {
            secondAxis(head);
            firstAxis(table);
        }
        else
        {
            // The first carries the part: it ends the table's chain.
            secondAxis(table);
            firstAxis(table);
        }
        break;
    }
    case post::qvMachDef::AXES_6:
    {
        const post::qv6axMachDef six = post::qvMachDefUtils::Cast6axMachDef(definition);
        const int32_t sides[3] = {six.GetFirstSide(), six.GetSecondSide(), six.GetThirdSide()};
        const DoublePoint rotations[3] = {six.GetFirstRotaryDirection(),
                                          six.GetSecondRotaryDirection(),
                                          six.GetThirdRotaryDirection()};
        const DoublePoint points[3] = {six.GetFirstRotaryPoint(), six.GetSecondRotaryPoint(),
                                       six.GetThirdRotaryPoint()};
        // The third rotation has one angle that serves as both limits, so it gets no range to move
        // in.
        const double lows[3] = {six.GetFirstMinAngle(), six.GetSecondMinAngle(),
                                six.GetThirdAngle()};
        const double highs[3] = {six.GetFirstMaxAngle(), six.GetSecondMaxAngle(),
                                 six.GetThirdAngle()};
        std::string rotationNames[3];
        for (int i = 0; i < 3; ++i)
            rotationNames[i] = RotationName(rotations[i], names);
        // The head's in their order, the table's from the last one.
        for (int i = 0; i < 3; ++i)
            if (sides[i] == 0)
                rotation(head, rotationNames[i], rotations[i], points[i], lows[i], highs[i]);
        // Taken backwards because the lower number sits closer to the part. With sides 0, 1 and 1
        // the first rotation goes below Z, and the table's chain is the third, then the second,
        // then the workpiece transform.
        for (int i = 2; i >= 0; --i)
            if (sides[i] != 0)
                rotation(table, rotationNames[i], rotations[i], points[i], lows[i], highs[i]);
        break;
    }
    // No rotations: the holder transform hangs below Z and the workpiece transform at the top of
    // the tree.
    default:
        break;
    }

    misc::qvAutoPointer<veskan::mkdCoordinateTransform> holder(
        new veskan::mkdCoordinateTransform("holder_transform", units));
    holder->SetInitialValue(ToFloatVertex(definition.GetHolderTransform()));
    machine->AddObject(holder, head, "");
    // The tool's colours are fractions of 255, for example 0.50196081 for 128 and 0.75294119 for
    // 192, so that ToColorRef gives whole bytes without loss.
    mmedia::qvAppearance cutting;
    cutting.SetColor(mmedia::qvColor(1.0f, 0.50196081f, 0.0f));
    mmedia::qvAppearance nonCutting;
    nonCutting.SetColor(mmedia::qvColor(0.75294119f, 0.75294119f, 0.75294119f));
    mmedia::qvAppearance arbor;
    arbor.SetColor(mmedia::qvColor(0.39215687f, 0.39215687f, 0.39215687f));
    mmedia::qvAppearance holderLook;
    holderLook.SetColor(mmedia::qvColor(0.0f, 0.50196081f, 1.0f));
    machine->AddObject(
        ObjectPointer(new veskan::mkdHeldTool("tool", MakeDefaultTool(), kDefaultToolTolerance, "",
                                              holderLook, arbor, nonCutting, cutting, units)),
        holder, "");

    misc::qvAutoPointer<veskan::mkdCoordinateTransform> carrier(
        new veskan::mkdCoordinateTransform("workpiece_transform", units));
    carrier->SetInitialValue(ToFloatVertex(definition.GetWorkpieceTransform()));
    machine->AddObject(carrier, table, "");
    const veskan::mkdMeshPointer empty(new cadcam::qvTMesh<float>(units));
    misc::qvAutoPointer<veskan::mkdGeometry> workpiece(
        new veskan::mkdWorkPiece("workpiece", empty, "", units));
    mmedia::qvAppearance part;
    part.SetColor(mmedia::qvColor(0.75294107f, 0.75294107f, 0.75294107f));
    workpiece->SetAppearance(part);
    machine->AddObject(workpiece, carrier, "");
    // The stock gets an empty mesh of its own and does not share the workpiece's.
    misc::qvAutoPointer<veskan::mkdGeometry> stock(new veskan::mkdStockGeometry(
        "stock", veskan::mkdMeshPointer(new cadcam::qvTMesh<float>(units)), "", units));
    mmedia::qvAppearance stockLook;
    stockLook.SetColor(mmedia::qvColor(0.25f, 1.0f, 0.5f));
    stock->SetAppearance(stockLook);
    machine->AddObject(stock, carrier, "");
    return machine;
}

} // namespace

// --- the definition --------------------------------------------------------

struct qvVeskanMDef::Impl
{
    // The entries and what goes with them, as a change may have to restore them.
    struct State
    {
        std::unique_ptr<Entry> m_root;
        // The number last given to a highlight. It keeps counting when highlights are cleared, so
        // that later marks sort after earlier ones.
        uint64_t m_highlights = 0;
    };

    State m_state;
    Units m_units = measures::qvUnitsFactory::METRIC;
    float m_version = veskan::qvVeskinMachDef::GetCurrentVersion();
    veskan::qvVeskinMachDef::PreprocessorEntries m_preprocessors;
    // Built from the entries and replaced as a whole; no method edits it in place. It is null only
    // until the constructor has called New.
    std::unique_ptr<veskan::qvVeskinMachDef> m_machine;
    // The IDs asked for through GetNodeData, in order and with repeats. Mutable because that
    // method is const.
    mutable std::vector<std::string> m_reads;
    // While set, Report gives the loaded tool's type and diameter for a tool node in place of the
    // record's own. Neither a load nor New clears it.
    bool m_hasLoadedTool = false;
    int32_t m_loadedToolType = 0;
    double m_loadedToolDiameter = 0.0;
    // This counts kinematic changes, and m_changes counts those together with the other edits. A
    // kinematic edit raises m_changes twice, once in Change and once in KinematicsChanged, so
    // compare the values for being different and do not read them as a number of edits.
    uint32_t m_revision = 0;
    uint32_t m_changes = 0;

    // The posting definition: given, or made from the tree on request.
    mutable bool m_definitionKnown = false;
    mutable misc::qvAutoPointer<post::qvMachDef> m_definition;
    mutable std::vector<std::string> m_axisNames;
    mutable std::string m_definitionError;

    // Needs Reset to have run: a new Impl has no root. That is why the constructor, LoadModel and
    // New go through it before anything else.
    Entry& Root() const { return *m_state.m_root; }

    void Reset(const std::string& name)
    {
        Node machine = BlankNode();
        machine.m_kind = Node::kMachine;
        machine.m_displayName = name;
        m_state.m_root.reset(new Entry(machine));
        m_state.m_highlights = 0;
    }

    // --- finding nodes ---

    Entry* Magazine() const
    {
        // AddNode refuses a second magazine and LoadModel makes at most one, so the first one
        // found is the only one.
        for (const std::unique_ptr<Entry>& child : Root().m_children)
            if (child->Kind() == Node::kMagazine)
                return child.get();
        return nullptr;
    }

    Entry* Head(const std::string& id) const
    {
        Entry* magazine = Magazine();
        if (magazine != nullptr)
            for (const std::unique_ptr<Entry>& head : magazine->m_children)
                if (head->Id() == id)
                    return head.get();
        return nullptr;
    }

    Entry* Check(const std::string& id) const
    {
        for (const std::unique_ptr<Entry>& child : Root().m_children)
            if (child->Kind() == Node::kCollisionCheck && child->Id() == id)
                return child.get();
        return nullptr;
    }

    // The machine for the owner "", else the head of that ID.
    Entry* Scope(const std::string& owner) const { return owner.empty() ? &Root() : Head(owner); }

    // Searches depth first and does not enter children that are no objects. From the root this
    // keeps out of the magazine, so the main tree and each head are separate name spaces: "tool"
    // may exist once in each.
    static Entry* FindObject(const Entry& entry, const std::string& id)
    {
        for (const std::unique_ptr<Entry>& child : entry.m_children)
        {
            if (!IsObjectKind(child->Kind()))
                continue;
            if (child->Id() == id)
                return child.get();
            if (Entry* found = FindObject(*child, id))
                return found;
        }
        return nullptr;
    }

    Entry* Find(const Node& node) const
    {
        const int kind = node.m_kind;
        if (kind == Node::kMachine)
            return &Root();
        if (kind == Node::kMagazine)
            return Magazine();
        if (kind == Node::kHead)
            return Head(node.m_id);
        if (kind == Node::kCollisionCheck)
            return Check(node.m_id);
        if (!IsObjectKind(kind) && !IsPartKind(kind))
            return nullptr;
        const Entry* scope = Scope(node.m_owner);
        Entry* found = scope != nullptr ? FindObject(*scope, node.m_id) : nullptr;
        // A part is found through its tool: asking for a tool holder with the ID "tool" gives the
        // entry of that tool. An object of another kind under the ID counts as not found, although
        // the ID is taken.
        const int wanted = IsPartKind(kind) ? static_cast<int>(Node::kTool) : kind;
        return found != nullptr && found->Kind() == wanted ? found : nullptr;
    }

    // Find for callers that cannot go on without the entry. It throws before they have changed
    // anything.
    Entry& Held(const Node& node) const
    {
        Entry* entry = Find(node);
        if (entry == nullptr)
            FailNotHeld(node);
        return *entry;
    }

    bool IsFree(int kind, const std::string& owner, const std::string& id) const
    {
        if (kind == Node::kHead)
            return Head(id) == nullptr;
        if (kind == Node::kCollisionCheck)
            return Check(id) == nullptr;
        // The search ignores the kind, so within one scope an axis and a geometry cannot share an
        // ID. The same ID in another head does not matter.
        const Entry* scope = Scope(owner);
        return scope == nullptr || FindObject(*scope, id) == nullptr;
    }

    // What GetNodeData gives for the entry asked as that kind.
    Node Report(const Entry& entry, int kind) const
    {
        Node node = entry.m_record;
        // A wish for a new ID is not reported back, so a record that is read and then passed to
        // SetNodeData does not rename the node again.
        node.m_newId.clear();
        if (kind == Node::kTool && m_hasLoadedTool)
        {
            node.m_toolType = m_loadedToolType;
            node.m_toolDiameter = m_loadedToolDiameter;
        }
        if (IsPartKind(kind))
        {
            // Only the kind, colour, visibility and look become the part's. ID and owner stay
            // those of the tool, so the record can be passed back and finds the same entry.
            const int part = kind - Node::kToolExtension;
            node.m_kind = kind;
            node.m_color = PartColor(entry.m_record, part);
            node.m_visible = entry.m_parts[part].m_visible;
            node.m_transparency = entry.m_parts[part].m_transparency;
            node.m_reflectivity = entry.m_parts[part].m_reflectivity;
        }
        return node;
    }

    // --- the model ---

    // Adds the entry's object and its subtree to the machine.
    void AddObjects(const Entry& entry, const ObjectPointer& parent, const std::string& magazine,
                    veskan::qvVeskinMachDef& machine, std::vector<FileFix>* fixes) const
    {
        ObjectPointer object = entry.m_object;
        const Node& node = entry.m_record;
        // The list is given only when saving. The live model is built without it and keeps the
        // names of files that are not there.
        if (fixes != nullptr)
        {
            // The writer copies only files that are there.
            const bool dropFile = IsCopiedFileKind(node.m_kind) && !node.m_geometryFile.empty() &&
                                  !IsAvailableFile(node.m_geometryFile);
            const bool dropReflection = HasAppearance(node.m_kind) &&
                                        !node.m_reflectionBitmap.empty() &&
                                        !IsAvailableFile(node.m_reflectionBitmap);
            if (dropFile || dropReflection)
                object = WithoutFiles(entry, dropFile, dropReflection, m_units);
            // The writer gets an object with an empty name, and the bare file name is noted to be
            // set in the document afterwards. The saved file thus still names what could not be
            // copied.
            if (dropFile)
                fixes->push_back(
                    FileFix{magazine, node.m_id, "geo", WrittenFileName(node.m_geometryFile)});
            if (dropReflection)
                fixes->push_back(FileFix{magazine, node.m_id, "reflectivityBitmapFileName",
                                         WrittenFileName(node.m_reflectionBitmap)});
        }
        // An object has to be in the machine before its children, which are added with it as their
        // parent.
        machine.AddObject(object, parent, magazine);
        if (IsAxisKind(node.m_kind))
            machine.SetSliderHidden(node.m_id, !node.m_showSlider);
        if (node.m_kind != Node::kTool && !node.m_geometryFile.empty())
            machine.AddReferencedFile(misc::qvFileName(node.m_geometryFile, false));
        if (HasAppearance(node.m_kind) && !node.m_reflectionBitmap.empty())
            machine.AddReferencedFile(misc::qvFileName(node.m_reflectionBitmap, false));
        // The object just added is passed as the parent and not the entry's, since saving may have
        // put a different one in its place.
        for (const std::unique_ptr<Entry>& child : entry.m_children)
            AddObjects(*child, object, magazine, machine, fixes);
    }

    std::unique_ptr<veskan::qvVeskinMachDef> Build(std::vector<FileFix>* fixes) const
    {
        // Starts from an empty machine each time. The steps are the main tree, then the collision
        // checks, then the heads, whatever order the root's children have.
        std::unique_ptr<veskan::qvVeskinMachDef> machine(
            new veskan::qvVeskinMachDef(m_units, false));
        machine->SetName(Root().m_record.m_displayName);
        machine->SetVersion(m_version);
        for (const veskan::qvPreprocessorEntry& entry : m_preprocessors)
        {
            machine->AddPreprocessorEntry(entry);
            machine->AddReferencedFile(misc::qvFileName(entry.m_sourceFile, false));
        }
        for (const std::unique_ptr<Entry>& child : Root().m_children)
        {
            if (IsObjectKind(child->Kind()))
                AddObjects(*child, ObjectPointer(), "", *machine, fixes);
        }
        for (const std::unique_ptr<Entry>& child : Root().m_children)
        {
            if (child->Kind() != Node::kCollisionCheck)
                continue;
            veskan::qvCollisionCheck::Group first;
            first.m_names.assign(child->m_record.m_group1.begin(), child->m_record.m_group1.end());
            first.m_flag = child->m_dynamic1;
            veskan::qvCollisionCheck::Group second;
            second.m_names.assign(child->m_record.m_group2.begin(), child->m_record.m_group2.end());
            second.m_flag = child->m_dynamic2;
            machine->AddCollisionCheck(child->Id(), first, second);
        }
        // A head reaches the model through its objects, each added under the head's ID; a head
        // without objects adds nothing.
        if (const Entry* magazine = Magazine())
            for (const std::unique_ptr<Entry>& head : magazine->m_children)
                for (const std::unique_ptr<Entry>& child : head->m_children)
                    AddObjects(*child, ObjectPointer(), head->Id(), *machine, fixes);
        return machine;
    }

    // Runs the change on the entries and builds the model anew; a failure
    // restores both.
    void Change(const std::function<void()>& change, bool kinematic)
    {
        // The clone serves as the backup while the edit works on the live tree. References to
        // entries taken before the call therefore stay good when it succeeds, but after a failure
        // they point into the tree that was thrown away.
        State backup;
        backup.m_root = CloneEntry(Root(), nullptr);
        backup.m_highlights = m_state.m_highlights;
        try
        {
            change();
            // Built completely before the swap, so the old model stays in use if building throws;
            // it is destroyed at the end of the block.
            std::unique_ptr<veskan::qvVeskinMachDef> machine = Build(nullptr);
            m_machine.swap(machine);
        }
        catch (...)
        {
            m_state = std::move(backup);
            throw;
        }
        // Counted only after success: a failed edit leaves both counters alone.
        ++m_changes;
        if (kinematic)
            KinematicsChanged();
    }

    // Also drops a definition that was given to Load, not only one made from the tree. After the
    // first kinematic edit the posting definition is the one the tree makes.
    void KinematicsChanged()
    {
        ++m_revision;
        ++m_changes;
        m_definitionKnown = false;
        m_definition = misc::qvAutoPointer<post::qvMachDef>();
        m_axisNames.clear();
        m_definitionError.clear();
    }

    // The posting definition the model's tree makes, as the post kernel's
    // reader makes it of a machine file without a post definition.
    void KnowDefinition() const
    {
        if (m_definitionKnown)
            return;
        // Set before the attempt, so that a failure is remembered too. Further requests get the
        // same error text without another try until KinematicsChanged clears it.
        m_definitionKnown = true;
        try
        {
            std::vector<std::string> rotations;
            std::vector<std::string> translations;
            const std::vector<std::string> given;
            // Works on the main tree alone, named by the empty magazine ID; the heads have no part
            // in the posting definition.
            qvXMLInputInterpreter interpreter(
                m_machine->GetObjectMap(""), given, qvXMLInputInterpreter::Point(0.0, 0.0, 1.0),
                rotations, translations, m_machine->GetVersion(), "", true);
            Walk(m_machine->GetTree("").GetRoot(), interpreter);
            // Held in a local until the definition is there, so a failure in between leaves the
            // axis names empty.
            std::vector<std::string> names = interpreter.GetAxisName();
            m_definition = interpreter.GetMachDef();
            m_axisNames = names;
        }
        catch (const misc::qvException& error)
        {
            m_definition = misc::qvAutoPointer<post::qvMachDef>();
            m_definitionError = error.GetCompleteErrorMessage();
        }
        catch (const std::exception& error)
        {
            m_definition = misc::qvAutoPointer<post::qvMachDef>();
            m_definitionError = error.what();
        }
        // Covers an interpreter that ends without an error and without a definition, so
        // RequireDefinition has a reason to report.
        if (m_definition.IsNull() && m_definitionError.empty())
            m_definitionError = "no definition was made";
    }

    void RequireDefinition() const
    {
        KnowDefinition();
        if (m_definition.IsNull())
            FailMachine("The machine definition makes no machine for posting: " +
                        m_definitionError);
    }

    // --- loading ---

    void AddFromModel(Entry& parent, const veskan::mkdKinematicTree::Node& node,
                      const std::string& owner,
                      const veskan::qvVeskinMachDef::SliderHiddenFlags& hidden)
    {
        for (const veskan::mkdKinematicTree::Node* child : node.GetChildren())
        {
            const ObjectPointer& object = child->GetValue();
            if (object.IsNull())
                misc::ThrowNullPointerAccess();
            Node record = BlankNode();
            // The kind must be known first, since RecordReader fills in the fields but does not
            // set it.
            record.m_kind = KindOf(*object).m_kind;
            record.m_id = object->GetName();
            record.m_owner = owner;
            std::unique_ptr<Entry> entry(new Entry(record));
            // The loaded object is kept as it is and not rebuilt from the record, so values the
            // record holds more coarsely, such as colours, stay exact until that field is edited.
            entry->m_object = object;
            entry->m_parent = &parent;
            RecordReader reader(*entry, hidden);
            object->Accept(reader);
            // Taken before the move, which empties the pointer but leaves the entry at its
            // address.
            Entry& added = *entry;
            parent.m_children.push_back(std::move(entry));
            AddFromModel(added, *child, owner, hidden);
        }
    }

    void LoadModel(const veskan::qvVeskinMachDef& machine)
    {
        // Loads into a separate Impl, so a model that cannot be read or built leaves the current
        // definition as it was.
        Impl loaded;
        loaded.Reset(machine.GetName());
        loaded.m_units = machine.GetUnits();
        loaded.m_version = machine.GetVersion();
        loaded.m_preprocessors = machine.GetPreprocessorEntries();
        const veskan::qvVeskinMachDef::SliderHiddenFlags& hidden = machine.GetSliderHiddenFlags();
        Entry& root = loaded.Root();
        loaded.AddFromModel(root, machine.GetTree("").GetRoot(), "", hidden);
        // The root's children are filled in the order of RootRank: objects, then checks, then the
        // magazine. AddNode relies on it when it looks for the place of a new child.
        for (const auto& check : machine.GetCollisionChecks())
        {
            Node record = BlankNode();
            record.m_kind = Node::kCollisionCheck;
            record.m_id = check.first;
            record.m_group1.assign(check.second.m_first.m_names.begin(),
                                   check.second.m_first.m_names.end());
            record.m_group2.assign(check.second.m_second.m_names.begin(),
                                   check.second.m_second.m_names.end());
            std::unique_ptr<Entry> entry(new Entry(record));
            entry->m_dynamic1 = check.second.m_first.m_flag;
            entry->m_dynamic2 = check.second.m_second.m_flag;
            entry->m_parent = &root;
            root.m_children.push_back(std::move(entry));
        }
        // A machine without heads gets no magazine node; one can be added later.
        if (!machine.GetMagazines().empty())
        {
            Node record = BlankNode();
            record.m_kind = Node::kMagazine;
            std::unique_ptr<Entry> magazine(new Entry(record));
            magazine->m_parent = &root;
            for (const auto& head : machine.GetMagazines())
            {
                Node headRecord = BlankNode();
                headRecord.m_kind = Node::kHead;
                headRecord.m_id = head.first;
                headRecord.m_displayName = head.first;
                std::unique_ptr<Entry> entry(new Entry(headRecord));
                entry->m_parent = magazine.get();
                // The objects below a head carry its ID as their owner, which is how Find tells
                // them from objects of the same ID elsewhere.
                loaded.AddFromModel(*entry, head.second.m_tree.GetRoot(), head.first, hidden);
                magazine->m_children.push_back(std::move(entry));
            }
            root.m_children.push_back(std::move(magazine));
        }
        std::unique_ptr<veskan::qvVeskinMachDef> model = loaded.Build(nullptr);
        // Nothing can fail from here.
        m_state = std::move(loaded.m_state);
        m_units = loaded.m_units;
        m_version = loaded.m_version;
        m_preprocessors = loaded.m_preprocessors;
        m_machine.swap(model);
        m_reads.clear();
        // Must come last: it drops the definition made for the machine that was just replaced.
        // Load with a given definition sets its own after this.
        KinematicsChanged();
    }
};

mmedia::qvColor qvVeskanMDefNode::ToColor(uint32_t colorRef)
{
    // The qualification is needed, as the plain name would find this member and call it without
    // end.
    return ::ToColor(colorRef);
}

qvVeskanMDef::qvVeskanMDef() : m_impl(new Impl)
{
    // Gives the new Impl its root and its first model, without which no other method could work.
    New();
}

qvVeskanMDef::~qvVeskanMDef() = default;

void qvVeskanMDef::Load(const post::qvMachDef& definition)
{
    // The model goes through the same load as one read from a file, but the given definition is
    // kept for posting, so it need not be worked out from the tree as long as the kinematics stay
    // unchanged.
    std::vector<std::string> names;
    const std::unique_ptr<veskan::qvVeskinMachDef> machine = ModelOf(definition, names);
    Load(*machine, definition, names);
}

void qvVeskanMDef::Load(const veskan::qvVeskinMachDef& machine)
{
    m_impl->LoadModel(machine);
}

void qvVeskanMDef::Load(const veskan::qvVeskinMachDef& machine, const post::qvMachDef& definition,
                        const std::vector<std::string>& axisNames)
{
    // Cloned before the load, so a clone that throws leaves the old content in place.
    misc::qvAutoPointer<post::qvMachDef> copy;
    definition.Clone(copy);
    m_impl->LoadModel(machine);
    // These have to follow LoadModel, because it clears all three through KinematicsChanged.
    m_impl->m_definition = copy;
    m_impl->m_axisNames = axisNames;
    m_impl->m_definitionKnown = true;
}

void qvVeskanMDef::New()
{
    // As in LoadModel, the empty tree and its model are made on the side first and only then moved
    // in.
    Impl empty;
    empty.Reset("");
    std::unique_ptr<veskan::qvVeskinMachDef> model = empty.Build(nullptr);
    m_impl->m_state = std::move(empty.m_state);
    m_impl->m_units = measures::qvUnitsFactory::METRIC;
    m_impl->m_version = veskan::qvVeskinMachDef::GetCurrentVersion();
    m_impl->m_preprocessors.clear();
    m_impl->m_machine.swap(model);
    m_impl->m_reads.clear();
    m_impl->KinematicsChanged();
}

void qvVeskanMDef::Save(const std::string& path) const
{
    std::vector<FileFix> fixes;
    // A model of its own for the writer: objects whose files cannot be copied are replaced in it,
    // while the live model keeps its full paths.
    const std::unique_ptr<veskan::qvVeskinMachDef> machine = m_impl->Build(&fixes);
    veskan::qvV2XMLWriter writer(path, machine.get());
    writer.Write();
    // The document is read and written a second time only if some file had to be left out.
    if (!fixes.empty())
        ApplyFileFixes(platform::ToSystemPath(path), fixes);
}

const post::qvMachDef& qvVeskanMDef::GetDefinition() const
{
    // Makes the definition on the first request and throws if the tree gives none. The reference
    // is good until the next kinematic change or load.
    m_impl->RequireDefinition();
    return *m_impl->m_definition;
}

const std::vector<std::string>& qvVeskanMDef::GetAxisNames() const
{
    m_impl->RequireDefinition();
    return m_impl->m_axisNames;
}

const veskan::qvVeskinMachDef& qvVeskanMDef::GetMachine() const
{
    // The reference is good only until the next edit, load or call of New, as each of them
    // replaces the model.
    return *m_impl->m_machine;
}

uint32_t qvVeskanMDef::GetKinematicsRevision() const
{
    return m_impl->m_revision;
}

void qvVeskanMDef::GetNodeData(qvVeskanMDefNode& node) const
{
    // Kind, ID and owner select the entry; after that the whole record is overwritten with the
    // report. For a part the ID noted below is its tool's. A node that is not held throws and is
    // not noted.
    const Entry& entry = m_impl->Held(node);
    node = m_impl->Report(entry, node.m_kind);
    m_impl->m_reads.push_back(node.m_id);
}

void qvVeskanMDef::SetLoadedTool(int32_t type, double diameter)
{
    m_impl->m_hasLoadedTool = true;
    m_impl->m_loadedToolType = type;
    m_impl->m_loadedToolDiameter = diameter;
}

void qvVeskanMDef::ClearLoadedTool()
{
    m_impl->m_hasLoadedTool = false;
}

// Works out the new record, parts and object on copies and hands them to Change in one step, so a
// refused field or an unreadable mesh throws before the tree is touched.
void qvVeskanMDef::SetNodeData(qvVeskanMDefNode& node)
{
    Impl& impl = *m_impl;
    Entry& entry = impl.Held(node);
    const int kind = entry.Kind();
    Node record = entry.m_record;
    Parts parts = entry.m_parts;
    if (IsPartKind(node.m_kind))
    {
        // A part writes its colour, visibility and look into its tool.
        const int part = node.m_kind - Node::kToolExtension;
        // The checked copy gets the entry's own ID and owner, so an error text names the node as
        // the tree holds it.
        Node asked = node;
        asked.m_id = entry.Id();
        asked.m_owner = record.m_owner;
        CheckFields(asked);
        PartColor(record, part) = node.m_color;
        parts[part].m_visible = node.m_visible;
        parts[part].m_transparency = node.m_transparency;
        parts[part].m_reflectivity = node.m_reflectivity;
        TakeHolderPart(parts, record);
    }
    else
    {
        // Everything is taken from the caller except what identifies the node: kind, ID and owner
        // are put back. An ID can change only through m_newId.
        record = node;
        record.m_kind = kind;
        record.m_id = entry.Id();
        record.m_owner = entry.m_record.m_owner;
        record.m_newId.clear();
        CheckFields(record);
        // A value is spread only if it differs from the record, which shows the holder's. With
        // parts at 0, 30, 0 and 0 the tool shows 30: writing 30 back leaves the parts alone, while
        // writing 50 sets all four to 50.
        if (kind == Node::kTool)
        {
            // The tool's look goes to all its parts.
            if (record.m_transparency != entry.m_record.m_transparency)
                for (Part& part : parts)
                    part.m_transparency = record.m_transparency;
            if (record.m_reflectivity != entry.m_record.m_reflectivity)
                for (Part& part : parts)
                    part.m_reflectivity = record.m_reflectivity;
            TakeHolderPart(parts, record);
        }
        // A taken or unusable ID keeps the old one.
        const std::string& newId = node.m_newId;
        const bool renamable =
            IsObjectKind(kind) || kind == Node::kCollisionCheck || kind == Node::kHead;
        if (renamable && !newId.empty() && newId != entry.Id() && !HasSeparators(newId) &&
            impl.IsFree(kind, record.m_owner, newId))
            record.m_id = newId;
        // Done after the rename, so an empty display name takes the new ID.
        if (kind == Node::kHead && record.m_displayName.empty())
            record.m_displayName = record.m_id;
    }

    // A copy, because the entry's record is overwritten in the change before the old ID is looked
    // up in the collision checks.
    const std::string oldId = entry.Id();
    const bool renamed = record.m_id != oldId;
    ObjectPointer object = entry.m_object;
    bool kinematic = renamed && IsObjectKind(kind);
    if (IsObjectKind(kind) && !SameObjectFields(kind, entry.m_record, record, entry.m_parts, parts))
    {
        // Carries just what MakeObject reads from an entry. The live entry goes in as the old one
        // and gives the mesh, the tool and every unchanged value.
        Entry probe(record);
        probe.m_parts = parts;
        probe.m_wireEDMHead = entry.m_wireEDMHead;
        probe.m_associatedHead = entry.m_associatedHead;
        object = MakeObject(probe, &entry, impl.m_units);
        // The record takes over the normalised direction, so (0, 0, 2) is held as (0, 0, 1). The
        // next comparison with the record then sees a change only if the caller made one.
        if (IsAxisKind(kind))
        {
            // What the axis keeps of the direction: its length is 1.
            SetPoint(record.m_direction,
                     static_cast<const veskan::mkdAxis&>(*object).GetLocalDirection());
            kinematic = true;
        }
        if (kind == Node::kTransformation)
            kinematic = true;
    }
    // SameObjectFields does not see the slider flag, so no new object is made for it, but it still
    // counts as a kinematic change.
    if (IsAxisKind(kind) && record.m_showSlider != entry.m_record.m_showSlider)
        kinematic = true;

    impl.Change(
        [&]
        {
            // The live entry: the backup is a copy.
            Entry& held = entry;
            held.m_record = record;
            held.m_parts = parts;
            held.m_object = object;
            if (!renamed)
                return;
            // Every node below carries the head's ID as its owner. Without the new one Find would
            // look for them in a head that is no longer there.
            if (kind == Node::kHead)
                ForEachEntry(held,
                             [&](Entry& below)
                             {
                                 if (&below != &held)
                                     below.m_record.m_owner = record.m_id;
                             });
            else if (IsObjectKind(kind) && record.m_owner.empty())
            {
                // The collision checks name the object by its new ID.
                for (const std::unique_ptr<Entry>& child : impl.Root().m_children)
                    if (child->Kind() == Node::kCollisionCheck)
                        for (auto* group : {&child->m_record.m_group1, &child->m_record.m_group2})
                            std::replace(group->begin(), group->end(), oldId, record.m_id);
            }
        },
        kinematic);
    // Hands back what was really stored: the old ID if the new one was not taken, and the
    // normalised direction of an axis.
    node = m_impl->Report(entry, node.m_kind);
}

void qvVeskanMDef::AddNode(const qvVeskanMDefNode& parent, qvVeskanMDefNode& node)
{
    Impl& impl = *m_impl;
    const int kind = node.m_kind;
    if (kind == Node::kMachine)
        FailMachine("The machine is the root and cannot be added.");
    if (IsPartKind(kind))
        FailMachine(WithArticle(kind, true) + " is part of its tool and cannot be added.");
    if (kind < Node::kMachine || kind > Node::kToolShank)
        FailMachine("There is no node kind " + std::to_string(kind) + ".");
    const Entry& holder = impl.Held(parent);
    // Tests the kind asked for and not the entry's: a tool part as the parent does find its tool,
    // but it can hold nothing.
    if (!CanHold(parent.m_kind, kind))
    {
        const std::string where =
            parent.m_kind == Node::kMachine || parent.m_kind == Node::kMagazine
                ? std::string("the ") + KindName(parent.m_kind)
                : Describe(parent.m_kind, holder.Id(), holder.m_record.m_owner);
        FailMachine(WithArticle(kind, true) + " cannot be placed under " + where + ".");
    }

    Node record = node;
    record.m_newId.clear();
    if (kind == Node::kMagazine)
    {
        if (impl.Magazine() != nullptr)
            FailMachine("The machine already has a magazine.");
        // The magazine is found by its kind, so an ID given by the caller is dropped.
        record.m_id.clear();
    }
    // A node below a head carries the head's ID.
    if (IsObjectKind(kind))
        record.m_owner = holder.Kind() == Node::kHead ? holder.Id() : holder.m_record.m_owner;
    else
        record.m_owner.clear();
    if (kind != Node::kMagazine)
    {
        if (record.m_id.empty())
            FailMachine(WithArticle(kind, true) + " needs an ID.");
        if (HasSeparators(record.m_id))
            FailMachine("The ID \"" + record.m_id + "\" holds a comma or a double quote.");
        if (!impl.IsFree(kind, record.m_owner, record.m_id))
            FailMachine(
                "The ID \"" + record.m_id + "\" is already taken" +
                (record.m_owner.empty() ? std::string() : " in head \"" + record.m_owner + "\"") +
                ".");
    }
    if (kind == Node::kHead && record.m_displayName.empty())
        record.m_displayName = record.m_id;
    CheckFields(record);

    std::unique_ptr<Entry> entry(new Entry(record));
    // A new tool starts with its parts alike in visibility and look; their colours come from the
    // four colour fields of the record.
    if (kind == Node::kTool)
    {
        SetParts(*entry, record.m_transparency, record.m_reflectivity);
        for (Part& part : entry->m_parts)
            part.m_visible = record.m_visible;
    }
    if (IsObjectKind(kind))
    {
        // Made before the change, so a mesh file that cannot be read throws while the tree is
        // still untouched.
        entry->m_object = MakeObject(*entry, nullptr, impl.m_units);
        if (IsAxisKind(kind))
            SetPoint(entry->m_record.m_direction,
                     static_cast<const veskan::mkdAxis&>(*entry->m_object).GetLocalDirection());
    }
    // Copied now because the entry is moved into the tree below and can no longer be reached
    // through this pointer.
    const Node added = entry->m_record;
    Entry& target = impl.Held(parent);
    impl.Change(
        [&]
        {
            entry->m_parent = &target;
            auto& children = target.m_children;
            auto place = children.end();
            // Only the machine's children are kept in the order of RootRank; any other parent
            // takes the new child at the end.
            if (target.Kind() == Node::kMachine)
                place = std::find_if(children.begin(), children.end(),
                                     [&](const std::unique_ptr<Entry>& child)
                                     { return RootRank(child->Kind()) > RootRank(kind); });
            children.insert(place, std::move(entry));
        },
        IsObjectKind(kind));
    // The caller gets the record as stored, with the owner worked out from the parent, the default
    // name of a head and the normalised direction of an axis.
    node = added;
}

void qvVeskanMDef::RemoveNode(const qvVeskanMDefNode& node)
{
    Impl& impl = *m_impl;
    if (node.m_kind == Node::kMachine)
        FailMachine("The machine cannot be removed.");
    if (IsPartKind(node.m_kind))
        FailMachine(WithArticle(node.m_kind, true) + " is part of its tool and cannot be removed.");
    const Entry& held = impl.Held(node);
    // The posting definition is made from the main tree alone, so removing a head, an object in a
    // head or a collision check does not invalidate it.
    bool kinematic = false;
    ForEachEntry(held,
                 [&](const Entry& below)
                 {
                     if (IsObjectKind(below.Kind()) && below.m_record.m_owner.empty())
                         kinematic = true;
                 });
    Entry& removed = impl.Held(node);
    impl.Change(
        [&]
        {
            // The collision checks no longer name the machine's objects removed.
            std::vector<std::string> names;
            // Collected before the erase, which destroys the node together with everything below
            // it.
            ForEachEntry(static_cast<const Entry&>(removed),
                         [&](const Entry& below)
                         {
                             if (IsObjectKind(below.Kind()) && below.m_record.m_owner.empty())
                                 names.push_back(below.Id());
                         });
            auto& siblings = removed.m_parent->m_children;
            // The removed entry is gone after this line, so its reference must not be used again.
            siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                        [&](const std::unique_ptr<Entry>& child)
                                        { return child.get() == &removed; }));
            for (const std::unique_ptr<Entry>& child : impl.Root().m_children)
                if (child->Kind() == Node::kCollisionCheck)
                    for (auto* group : {&child->m_record.m_group1, &child->m_record.m_group2})
                        group->erase(std::remove_if(group->begin(), group->end(),
                                                    [&](const std::string& name) {
                                                        return std::find(names.begin(), names.end(),
                                                                         name) != names.end();
                                                    }),
                                     group->end());
        },
        kinematic);
}

bool qvVeskanMDef::IsCanDelete(const qvVeskanMDefNode& node) const
{
    // Refuses the same kinds as RemoveNode, and answers false for a node that is not held where
    // that method throws.
    if (node.m_kind == Node::kMachine || IsPartKind(node.m_kind))
        return false;
    return m_impl->Find(node) != nullptr;
}

void qvVeskanMDef::GetChildren(const qvVeskanMDefNode& node,
                               std::vector<qvVeskanMDefNode*>& children) const
{
    const Entry& entry = m_impl->Held(node);
    // A part shares its tool's entry, so without this return it would report the tool's children
    // as its own.
    if (IsPartKind(node.m_kind))
        return;
    // The records are held by owning pointers until the list has room for them all, so an
    // exception loses none and leaves the caller's list as it was. Afterwards the caller owns them
    // and has to give each to Node::Free. They are appended to what the list already holds.
    std::vector<std::unique_ptr<Node, void (*)(Node*)>> made;
    for (const std::unique_ptr<Entry>& child : entry.m_children)
        made.emplace_back(Node::Alloc(m_impl->Report(*child, child->Kind())), &Node::Free);
    children.reserve(children.size() + made.size());
    for (auto& child : made)
        children.push_back(child.release());
}

void qvVeskanMDef::TogleVisibility(qvVeskanMDefNode& node)
{
    // Written straight into the entry without a rebuild, because no model object holds the
    // visibility. A part switches its own flag and not the tool's.
    Entry& entry = m_impl->Held(node);
    bool& visible = IsPartKind(node.m_kind)
                        ? entry.m_parts[node.m_kind - Node::kToolExtension].m_visible
                        : entry.m_record.m_visible;
    visible = !visible;
    node.m_visible = visible;
    ++m_impl->m_changes;
}

void qvVeskanMDef::TogleTransparency(qvVeskanMDefNode& node)
{
    Entry& entry = m_impl->Held(node);
    const bool part = IsPartKind(node.m_kind);
    if (!part && !HasAppearance(node.m_kind))
        FailMachine(WithArticle(node.m_kind, true) + " has no transparency.");
    const int index = part ? node.m_kind - Node::kToolExtension : 0;
    const float current =
        part ? entry.m_parts[index].m_transparency : entry.m_record.m_transparency;
    const float seeThrough = part ? entry.m_parts[index].m_seeThrough : entry.m_seeThrough;
    // A node at 30 goes to 0 and remembers 30, and the next toggle brings 30 back. One that was
    // never see-through goes from 0 to 50.
    const float target =
        current > 0.0f ? 0.0f : (seeThrough > 0.0f ? seeThrough : kSeeThroughTransparency);
    const float remembered = current > 0.0f ? current : seeThrough;
    Node changed = m_impl->Report(entry, node.m_kind);
    changed.m_transparency = target;
    // Takes the way of any other edit, so the model is rebuilt and a whole tool passes the value
    // on to its parts. The remembered value is stored only after this has succeeded.
    SetNodeData(changed);
    (part ? entry.m_parts[index].m_seeThrough : entry.m_seeThrough) = remembered;
    node.m_transparency = changed.m_transparency;
}

void qvVeskanMDef::SetVisibility(qvVeskanMDefNode& node, bool visible)
{
    Entry& entry = m_impl->Held(node);
    (IsPartKind(node.m_kind) ? entry.m_parts[node.m_kind - Node::kToolExtension].m_visible
                             : entry.m_record.m_visible) = visible;
    node.m_visible = visible;
    // Counted even if the flag already had this value.
    ++m_impl->m_changes;
}

void qvVeskanMDef::Highlight(const qvVeskanMDefNode& node)
{
    Entry& entry = m_impl->Held(node);
    // These two have no ID that GetHighlighted could list, so the call does nothing for them.
    if (entry.Kind() == Node::kMachine || entry.Kind() == Node::kMagazine)
        return;
    // A node that is already marked keeps its place in the order. A tool part marks its whole
    // tool, since both share one entry.
    if (entry.m_highlight == 0)
        entry.m_highlight = ++m_impl->m_state.m_highlights;
}

void qvVeskanMDef::UnhighlightAll()
{
    ForEachEntry(m_impl->Root(), [](Entry& entry) { entry.m_highlight = 0; });
}

std::vector<std::string> qvVeskanMDef::GetHighlighted() const
{
    // Collected by walking the whole tree, heads included, and then sorted into the order of
    // highlighting. The numbers are unique, so the IDs never decide the order.
    std::vector<std::pair<uint64_t, std::string>> marked;
    ForEachEntry(static_cast<const Entry&>(m_impl->Root()),
                 [&](const Entry& entry)
                 {
                     if (entry.m_highlight != 0)
                         marked.emplace_back(entry.m_highlight, entry.Id());
                 });
    std::sort(marked.begin(), marked.end());
    std::vector<std::string> ids;
    for (const auto& mark : marked)
        ids.push_back(mark.second);
    return ids;
}

namespace
{

std::vector<std::string> IdsOf(const Entry& root, const std::function<bool(const Entry&)>& wanted)
{
    std::vector<std::string> ids;
    // Starts from the root's objects only, so nothing from the magazine's heads is listed. The IDs
    // come from the top down, each object before those below it.
    for (const std::unique_ptr<Entry>& child : root.m_children)
        if (IsObjectKind(child->Kind()))
            ForEachEntry(static_cast<const Entry&>(*child),
                         [&](const Entry& entry)
                         {
                             if (wanted(entry))
                                 ids.push_back(entry.Id());
                         });
    return ids;
}

std::function<bool(const Entry&)> OfKind(int kind)
{
    // The kind is captured by value, as the returned function outlives this call.
    return [kind](const Entry& entry) { return entry.Kind() == kind; };
}

} // namespace

std::vector<std::string> qvVeskanMDef::GetMachineHousing() const
{
    // Wire EDM heads are listed too, as they are held as geometries.
    return IdsOf(m_impl->Root(), OfKind(Node::kGeometry));
}

std::vector<std::string> qvVeskanMDef::GetWorkpieces() const
{
    return IdsOf(m_impl->Root(), OfKind(Node::kWorkpiece));
}

std::vector<std::string> qvVeskanMDef::GetStocks() const
{
    return IdsOf(m_impl->Root(), OfKind(Node::kStock));
}

std::vector<std::string> qvVeskanMDef::GetInitialStocks() const
{
    return IdsOf(m_impl->Root(), OfKind(Node::kInitialStock));
}

std::vector<std::string> qvVeskanMDef::GetTools() const
{
    return IdsOf(m_impl->Root(), OfKind(Node::kTool));
}

std::vector<std::string> qvVeskanMDef::GetGeometries() const
{
    return IdsOf(m_impl->Root(), [](const Entry& entry) { return IsBodyKind(entry.Kind()); });
}

std::vector<std::string> qvVeskanMDef::GetHeadAdapters() const
{
    // Matches the start of the ID, so "head_adapter" and "head_adapter_2" count. A shorter ID such
    // as "head" does not, because the comparison uses only the characters that are there.
    return IdsOf(m_impl->Root(),
                 [](const Entry& entry)
                 {
                     return entry.Kind() == Node::kTransformation &&
                            entry.Id().compare(0, std::strlen(kHeadAdapterPrefix),
                                               kHeadAdapterPrefix) == 0;
                 });
}

namespace
{

void AddSceneNodes(const Entry& entry, int parent, std::vector<qvVeskanMDef::SceneNode>& nodes)
{
    for (const std::unique_ptr<Entry>& child : entry.m_children)
    {
        // Leaves out the collision checks and the magazine, so the scene shows the main tree
        // alone.
        if (!IsObjectKind(child->Kind()) || child->m_object.IsNull())
            continue;
        // The object pointer does not own anything; the entry does. The list should be fetched
        // again after a change, since that may replace the object.
        qvVeskanMDef::SceneNode node{child->m_record, {}, child->m_object.GetPointer(), parent};
        node.m_record.m_newId.clear();
        if (child->Kind() == Node::kTool)
            for (int kind = Node::kToolExtension; kind <= Node::kToolShank; ++kind)
            {
                Node part = child->m_record;
                const int index = kind - Node::kToolExtension;
                part.m_kind = kind;
                part.m_color = PartColor(child->m_record, index);
                part.m_visible = child->m_parts[index].m_visible;
                part.m_transparency = child->m_parts[index].m_transparency;
                node.m_parts.push_back(part);
            }
        nodes.push_back(node);
        // The parent is given as an index because the list may move its elements while it grows.
        // X, Y and Z nested from the top get the parents -1, 0 and 1, and a parent always stands
        // before its children.
        AddSceneNodes(*child, static_cast<int>(nodes.size()) - 1, nodes);
    }
}

} // namespace

std::vector<qvVeskanMDef::SceneNode> qvVeskanMDef::GetSceneNodes() const
{
    std::vector<SceneNode> nodes;
    AddSceneNodes(m_impl->Root(), -1, nodes);
    return nodes;
}

uint32_t qvVeskanMDef::GetRevision() const
{
    return m_impl->m_changes;
}

const std::vector<std::string>& qvVeskanMDef::GetReads() const
{
    return m_impl->m_reads;
}

void qvVeskanMDef::ClearReads()
{
    m_impl->m_reads.clear();
}
