// The machine definition of the core as the GUI edits it: the node tree over
// the post library's machine model, its fields, its edits and its files.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "post/library/qvMachDef.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_machine_definition
{
namespace
{

using namespace core_fixtures;
typedef qvVeskanMDefNode Node;
// Nodes come from Node::Alloc and go back through Node::Free, so the pointer carries that function
// as its deleter. With a function pointer as deleter there is no default construction; the deleter
// has to be named each time.
typedef std::unique_ptr<Node, void (*)(Node*)> NodePointer;
typedef std::vector<std::string> Names;

HWND const kWindow = reinterpret_cast<HWND>(0x10);
const std::string kMachines = QV_MACHINES_DIR;
// The machines used by both the comparison of tree with file and the save and reload test. A file
// added here is covered by both.
const char* const kMachineFiles[] = {"mill3x.xml", "mill4x.xml", "mill5x_hh.xml", "mill5x_ht.xml",
                                     "mill5x_tt.xml"};

// Kind, ID and owner together are the key by which the definition finds a node. An empty owner
// means the machine's own tree, otherwise it is the ID of the head that carries the node. The
// other fields stay as Alloc leaves them.
NodePointer MakeNode(int kind, const std::string& id = "", const std::string& owner = "")
{
    NodePointer node(Node::Alloc(), &Node::Free);
    node->m_kind = kind;
    node->m_id = id;
    node->m_owner = owner;
    return node;
}

NodePointer Copy(const Node& node)
{
    return NodePointer(Node::Alloc(node), &Node::Free);
}

// The root is found by its kind alone, so this works as a parent for AddNode without being read
// first; its display name is not filled in.
NodePointer Machine()
{
    return MakeNode(Node::kMachine);
}

// GetNodeData takes the key from the node and fills in the other fields. For a key the definition
// does not hold it throws, which the error table uses.
NodePointer Read(const qvVeskanMDef& mdef, int kind, const std::string& id,
                 const std::string& owner = "")
{
    NodePointer node = MakeNode(kind, id, owner);
    mdef.GetNodeData(*node);
    return node;
}

// Strips the folder so that dumps of a machine and of its copy saved elsewhere can be equal.
std::string FileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// --- the tree as the test sees it -------------------------------------------

// A node and its children, each level in the definition's order.
struct Tree
{
    // Needs the explicit deleter because NodePointer has no default constructor.
    NodePointer node{nullptr, &Node::Free};
    std::vector<Tree> children;
};

// Walks down by asking for the children of each node in turn. The nodes are copied into the tree,
// so a Tree stays valid after the definition is edited; the paste test relies on that.
Tree TreeOf(const qvVeskanMDef& mdef, const Node& node)
{
    Tree tree;
    tree.node = Copy(node);
    std::vector<Node*> children;
    mdef.GetChildren(node, children);
    for (Node* child : children)
    {
        // The caller owns what it is given.
        NodePointer owned(child, &Node::Free);
        tree.children.push_back(TreeOf(mdef, *owned));
    }
    return tree;
}

// Reads the root before the walk, since the node from Machine() holds just its kind and the
// display name would be missing from the tree.
Tree TreeOf(const qvVeskanMDef& mdef)
{
    NodePointer root = Machine();
    mdef.GetNodeData(*root);
    return TreeOf(mdef, *root);
}

// Every field of a node as text, the files by their names.
std::string Text(const Node& n)
{
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart, so equal text means equal float
    // fields. Doubles are compared to nine digits only.
    out.precision(9);
    out << n.m_kind << " '" << n.m_id << "' owner '" << n.m_owner << "' new '" << n.m_newId
        << "' name '" << n.m_displayName << "' visible " << n.m_visible << " colour " << n.m_color
        << " dir " << n.m_direction[0] << "," << n.m_direction[1] << "," << n.m_direction[2]
        << " centre " << n.m_center[0] << "," << n.m_center[1] << "," << n.m_center[2] << " limits "
        << n.m_minimum << ".." << n.m_maximum << " start " << n.m_startValue << " parts "
        << n.m_cuttingColor << "," << n.m_shaftColor << "," << n.m_extensionColor << ","
        << n.m_holderColor << " matrix";
    for (float value : n.m_matrix)
        out << " " << value;
    out << " transparency " << n.m_transparency << " reflectivity " << n.m_reflectivity
        << " groups";
    for (const std::string& name : n.m_group1)
        out << " " << name;
    // Separates the two groups: without it, moving a name from the end of the first to the start
    // of the second would give the same text.
    out << " -";
    for (const std::string& name : n.m_group2)
        out << " " << name;
    out << " file '" << FileNameOf(n.m_geometryFile) << "' bitmap '"
        << FileNameOf(n.m_reflectionBitmap) << "' tool " << n.m_toolType << "/" << n.m_toolDiameter
        << " slider " << n.m_showSlider;
    return out.str();
}

// The whole tree, a line per node, indented by level; with sorted set,
// every level in (kind, ID) order, as a writer that orders siblings gives it.
void Dump(const Tree& tree, int level, bool sorted, std::string& out)
{
    out += std::string(2 * level, ' ') + Text(*tree.node) + "\n";
    // Sorts pointers, not trees: a Tree owns its node through a unique pointer and cannot be
    // copied, and the input is const.
    std::vector<const Tree*> children;
    for (const Tree& child : tree.children)
        children.push_back(&child);
    if (sorted)
        std::sort(children.begin(), children.end(),
                  [](const Tree* a, const Tree* b)
                  {
                      // The ID breaks ties between siblings of the same kind, so the order does
                      // not depend on how the definition listed them.
                      return std::make_pair(a->node->m_kind, a->node->m_id) <
                             std::make_pair(b->node->m_kind, b->node->m_id);
                  });
    for (const Tree* child : children)
        Dump(*child, level + 1, sorted, out);
}

// Unsorted by default, so that edits that must keep sibling order are checked for it. The save
// tests pass true.
std::string Dump(const qvVeskanMDef& mdef, bool sorted = false)
{
    std::string out;
    Dump(TreeOf(mdef), 0, sorted, out);
    return out;
}

// --- the machine file as TinyXML reads it -------------------------------------

float Float(const TiXmlElement& element, const char* name)
{
    // A missing attribute and an empty one both give 0.
    const char* text = element.Attribute(name);
    return text != nullptr && *text != 0 ? std::strtof(text, nullptr) : 0.0f;
}

std::string Attribute(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text != nullptr ? text : "";
}

// Packs red into the lowest byte. Tracing (1, 0.50196081, 0): red 255, green 128 shifted by 8,
// blue 0, together 0x0080FF.
uint32_t ColourOf(float r, float g, float b)
{
    // Rounds to the nearest step instead of cutting off: 0.5 * 255 is 127.5 and becomes 128, where
    // a plain cast would give 127.
    const auto part = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return part(r) | part(g) << 8 | part(b) << 16;
}

uint32_t ColourOf(const TiXmlElement& element, const std::string& prefix, uint32_t fallback)
{
    // The red part decides alone whether the file gives the colour. If it is there, a missing
    // green or blue reads as 0, not as the fallback's part.
    if (Attribute(element, (prefix + "r").c_str()).empty())
        return fallback;
    return ColourOf(Float(element, (prefix + "r").c_str()), Float(element, (prefix + "g").c_str()),
                    Float(element, (prefix + "b").c_str()));
}

// An empty text gives an empty list, not a list with one empty name, so an empty collision group
// compares equal to one without names. Blanks around names are kept.
Names Split(const std::string& text)
{
    Names names;
    std::stringstream in(text);
    std::string name;
    while (std::getline(in, name, ','))
        names.push_back(name);
    return names;
}

// What a node of the file should read as.
struct Expected
{
    NodePointer node{MakeNode(0)};
    std::vector<Expected> children;
};

// An unknown or missing type falls through to plain geometry.
int KindOfObjtype(const std::string& objtype)
{
    if (objtype == "tool")
        return Node::kTool;
    if (objtype == "workpiece")
        return Node::kWorkpiece;
    if (objtype == "stock")
        return Node::kStock;
    if (objtype == "initialstock")
        return Node::kInitialStock;
    if (objtype == "toolpath")
        return Node::kToolPath;
    if (objtype == "fixture")
        return Node::kFixture;
    return Node::kGeometry;
}

// The objects below an element, as the format gives them.
void ReadObjects(const TiXmlElement& parent, const std::string& owner,
                 std::vector<Expected>& objects)
{
    // Recurses over the XML in document order, so the expected children stand in the order the
    // tree has to show them.
    for (const TiXmlElement* element = parent.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        // Elements other than axis, transform, geometry and base are skipped with all that is
        // below them. That keeps collision checks and the magazine out, which ExpectedTree reads
        // on its own.
        const std::string value = element->Value();
        Expected expected;
        Node& n = *expected.node;
        // The owner is handed down unchanged, so every object below a head, at whatever depth,
        // carries that head's name.
        n.m_owner = owner;
        if (value == "axis")
        {
            n.m_kind = Attribute(*element, "type") == "rotation" ? Node::kRotationAxis
                                                                 : Node::kTranslationAxis;
            n.m_id = Attribute(*element, "id");
            n.m_direction[0] = Float(*element, "x");
            n.m_direction[1] = Float(*element, "y");
            n.m_direction[2] = Float(*element, "z");
            // A translation axis keeps the centre of a new node. The comparison looks at the
            // centre for both axis kinds, so setting it from the file here would have to match the
            // definition.
            if (n.m_kind == Node::kRotationAxis)
            {
                n.m_center[0] = Float(*element, "rzx");
                n.m_center[1] = Float(*element, "rzy");
                n.m_center[2] = Float(*element, "rzz");
            }
            n.m_minimum = std::strtod(Attribute(*element, "minvalue").c_str(), nullptr);
            n.m_maximum = std::strtod(Attribute(*element, "maxvalue").c_str(), nullptr);
            // 0, or the middle of limits without 0, unless the file says.
            n.m_startValue =
                n.m_minimum > 0.0 || n.m_maximum < 0.0 ? (n.m_minimum + n.m_maximum) / 2.0 : 0.0;
            // The value worked out above, 20 for limits 10 to 30 or 0 for -400 to 0, is replaced
            // only by a non-empty attribute.
            if (!Attribute(*element, "initial_value").empty())
                n.m_startValue = std::strtod(Attribute(*element, "initial_value").c_str(), nullptr);
            const std::string slider = Attribute(*element, "show_slider");
            // A missing or empty flag shows the slider, and apart from that only the exact text
            // "true" does.
            n.m_showSlider = slider.empty() || slider == "true";
        }
        else if (value == "transform")
        {
            n.m_kind = Node::kTransformation;
            n.m_id = Attribute(*element, "id");
            const Names values = Split(Attribute(*element, "initialvalue"));
            // Reports a wrong count without leaving the function; the second bound in the loop
            // then keeps a short list from being read past its end.
            EXPECT_EQ(16u, values.size()) << n.m_id;
            for (size_t i = 0; i < 16 && i < values.size(); ++i)
                n.m_matrix[i] = std::strtof(values[i].c_str(), nullptr);
        }
        else if (value == "geometry" || value == "base")
        {
            n.m_kind = KindOfObjtype(Attribute(*element, "objtype"));
            n.m_id = Attribute(*element, "name");
            n.m_geometryFile = Attribute(*element, "geo");
            // The file holds fractions and the node holds percentages: alpha 0.5 becomes 50. Alpha
            // serves as transparency here, so 0 is opaque.
            n.m_transparency = Float(*element, "alpha") * 100.0f;
            n.m_reflectivity = Float(*element, "reflectivity") * 100.0f;
            if (n.m_kind == Node::kTool)
            {
                // The format's defaults of the tool's parts.
                n.m_cuttingColor = ColourOf(*element, "cutt", ColourOf(1.0f, 0.50196081f, 0.0f));
                n.m_shaftColor = ColourOf(*element, "noncutt", ColourOf(0.5f, 0.5f, 0.5f));
                n.m_extensionColor =
                    ColourOf(*element, "arbor", ColourOf(0.75294119f, 0.75294119f, 0.75294119f));
                // A tool has four part colours and leaves m_color alone, while the other geometry
                // kinds have the single colour read below.
                n.m_holderColor = ColourOf(*element, "holder", ColourOf(0.0f, 1.0f, 1.0f));
            }
            else
                n.m_color = ColourOf(Float(*element, "clrr"), Float(*element, "clrg"),
                                     Float(*element, "clrb"));
        }
        else
            continue;
        // Children are read before the push, since the move empties the local object. Adding the
        // parent first would lose them.
        ReadObjects(*element, owner, expected.children);
        objects.push_back(std::move(expected));
    }
}

// Searches the whole depth, because a tool path usually hangs below transforms and not at the top
// level.
bool HasToolPath(const std::vector<Expected>& objects)
{
    for (const Expected& object : objects)
        if (object.node->m_kind == Node::kToolPath || HasToolPath(object.children))
            return true;
    return false;
}

// Depth first, and the first match wins. The result points into the vectors, so it is valid only
// until one that holds it, at any level, grows.
Expected* FindExpected(std::vector<Expected>& objects, int kind, const std::string& id)
{
    for (Expected& object : objects)
    {
        if (object.node->m_kind == kind && object.node->m_id == id)
            return &object;
        if (Expected* found = FindExpected(object.children, kind, id))
            return found;
    }
    return nullptr;
}

// Reads the file a second time through TinyXML, without the code under test, so that an error in
// the machine reader cannot hide in both sides. Children come in a fixed order: the objects, then
// the collision checks, then the magazine.
Expected ExpectedTree(const std::string& path)
{
    TiXmlDocument document(path);
    EXPECT_TRUE(document.LoadFile()) << path;
    const TiXmlElement* root = document.RootElement();
    Expected machine;
    machine.node->m_kind = Node::kMachine;
    // An unreadable file has already been reported; returning here avoids using the null root.
    if (root == nullptr)
        return machine;
    const TiXmlElement* data = root->FirstChildElement("machine_data");
    machine.node->m_displayName = data != nullptr ? Attribute(*data, "name") : "";
    ReadObjects(*root, "", machine.children);
    // The reader's adaptation of files from 1.3 on: a tool path below the
    // workpiece transform of a machine that has none.
    if (!HasToolPath(machine.children))
        if (Expected* carrier =
                FindExpected(machine.children, Node::kTransformation, "workpiece_transform"))
        {
            // The search before this sees the machine's own objects only, since the heads are
            // added further down. A tool path in a head would thus not prevent this one.
            Expected toolpath;
            toolpath.node->m_kind = Node::kToolPath;
            toolpath.node->m_id = "toolpath";
            // The model's default look: light grey.
            toolpath.node->m_color = ColourOf(0.8f, 0.8f, 0.8f);
            carrier->children.push_back(std::move(toolpath));
        }
    for (const TiXmlElement* check = root->FirstChildElement("collcheck"); check != nullptr;
         check = check->NextSiblingElement("collcheck"))
    {
        Expected expected;
        expected.node->m_kind = Node::kCollisionCheck;
        expected.node->m_id = Attribute(*check, "id");
        // The groups are comma-separated names, which is why an ID with a comma is refused when
        // nodes are added or renamed.
        expected.node->m_group1 = Split(Attribute(*check, "group1"));
        expected.node->m_group2 = Split(Attribute(*check, "group2"));
        machine.children.push_back(std::move(expected));
    }
    if (const TiXmlElement* magazine = root->FirstChildElement("magazine"))
    {
        Expected expected;
        expected.node->m_kind = Node::kMagazine;
        for (const TiXmlElement* head = magazine->FirstChildElement("head"); head != nullptr;
             head = head->NextSiblingElement("head"))
        {
            Expected headNode;
            headNode.node->m_kind = Node::kHead;
            headNode.node->m_id = Attribute(*head, "name");
            // The file has one name for a head, which serves as both ID and display name until an
            // edit sets them apart.
            headNode.node->m_displayName = headNode.node->m_id;
            ReadObjects(*head, headNode.node->m_id, headNode.children);
            expected.children.push_back(std::move(headNode));
        }
        machine.children.push_back(std::move(expected));
    }
    return machine;
}

// Compares the fields the file gives of the node's kind.
void ExpectAsFile(const Expected& expected, const Tree& tree, const std::string& folder)
{
    // Walks both trees together. Only the fields that matter to the kind are compared, so values
    // the file has no place for do not disturb the result.
    const Node& want = *expected.node;
    const Node& got = *tree.node;
    // The traces pile up through the recursion, so a failure deep in the tree prints the path of
    // nodes leading to it.
    SCOPED_TRACE(std::to_string(want.m_kind) + " " + want.m_id);
    // With different kinds the switch below would compare unrelated fields. ASSERT leaves this
    // call alone; the callers go on with the next sibling.
    ASSERT_EQ(want.m_kind, got.m_kind);
    EXPECT_EQ(want.m_id, got.m_id);
    EXPECT_EQ(want.m_owner, got.m_owner);
    EXPECT_TRUE(got.m_newId.empty());
    EXPECT_TRUE(got.m_visible);
    switch (want.m_kind)
    {
    case Node::kMachine:
    case Node::kHead:
        EXPECT_EQ(want.m_displayName, got.m_displayName);
        break;
    case Node::kTranslationAxis:
    case Node::kRotationAxis:
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(want.m_direction[i], got.m_direction[i]);
            EXPECT_EQ(want.m_center[i], got.m_center[i]);
        }
        // Exact comparison: limits must not lose digits on their way through the model. The
        // percentages further down get a tolerance, since they pass through a factor of 100.
        EXPECT_EQ(want.m_minimum, got.m_minimum);
        EXPECT_EQ(want.m_maximum, got.m_maximum);
        EXPECT_EQ(want.m_startValue, got.m_startValue);
        EXPECT_EQ(want.m_showSlider, got.m_showSlider);
        break;
    case Node::kTransformation:
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(want.m_matrix[i], got.m_matrix[i]) << i;
        break;
    case Node::kCollisionCheck:
        EXPECT_EQ(want.m_group1, got.m_group1);
        EXPECT_EQ(want.m_group2, got.m_group2);
        break;
    case Node::kMagazine:
        EXPECT_EQ("", got.m_id);
        break;
    default:
        EXPECT_NEAR(want.m_transparency, got.m_transparency, 1e-4);
        EXPECT_NEAR(want.m_reflectivity, got.m_reflectivity, 1e-4);
        if (want.m_kind == Node::kTool)
        {
            EXPECT_EQ(want.m_cuttingColor, got.m_cuttingColor);
            EXPECT_EQ(want.m_shaftColor, got.m_shaftColor);
            EXPECT_EQ(want.m_extensionColor, got.m_extensionColor);
            EXPECT_EQ(want.m_holderColor, got.m_holderColor);
            // For a tool the file name is compared as the XML holds it, without the folder that
            // the other geometries get.
            EXPECT_EQ(want.m_geometryFile, got.m_geometryFile);
        }
        else
        {
            EXPECT_EQ(want.m_color, got.m_color);
            // Full paths in the machine's folder.
            if (!want.m_geometryFile.empty())
                EXPECT_EQ(folder + "/" + want.m_geometryFile, got.m_geometryFile);
            else
                EXPECT_EQ("", got.m_geometryFile);
        }
        break;
    }
    // Must hold before the loop, which indexes both lists by the same position.
    ASSERT_EQ(expected.children.size(), tree.children.size());
    for (size_t i = 0; i < tree.children.size(); ++i)
        ExpectAsFile(expected.children[i], tree.children[i], folder);
}

// --- fixtures ----------------------------------------------------------------

class MachineDefinition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The facade is shared by the whole process, so one left over from another test is removed
        // first. The recorder is created after the facade because it takes its pointer.
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        m_recorder = misc::qvAutoPointer<Recorder>(new Recorder(m_facade));
        m_facade->RegisterNotificationHandler(m_recorder);
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    // Asks the facade each time instead of keeping a pointer, so the tests need not know whether a
    // load replaces the definition.
    qvVeskanMDef& MDef() { return *m_facade->GetMDef(); }

    // A copy of a test machine with its parts in a folder of its own.
    std::string CopyMachine(const std::string& file)
    {
        // Takes every mesh but just the one machine file. Tests that edit, save or damage files
        // then work on the copy and leave the shared machines alone.
        for (const auto& entry : std::filesystem::directory_iterator(kMachines))
            if (entry.path().extension() == ".stl" || entry.path().filename() == file)
                std::filesystem::copy_file(entry.path(), m_folder.File(entry.path().filename()),
                                           std::filesystem::copy_options::overwrite_existing);
        return m_folder.File(file);
    }

    // Adds the node below the parent and gives back what the definition kept.
    NodePointer Add(const Node& parent, int kind, const std::string& id,
                    const std::function<void(Node&)>& fill = nullptr)
    {
        // The fill function runs before AddNode, so its values are part of the one insertion.
        // AddNode writes back what it kept, such as the owner, which makes the returned node a
        // valid parent for the next call.
        NodePointer node = MakeNode(kind, id);
        if (fill)
            fill(*node);
        MDef().AddNode(parent, *node);
        return node;
    }

    qvVeskanFacade* m_facade = nullptr;
    misc::qvAutoPointer<Recorder> m_recorder;
    qvtest::TempFolder m_folder;
};

// --- the tree of a machine file -------------------------------------------------

TEST_F(MachineDefinition, TheTreeOfEachMachineIsWhatItsFileSays)
{
    for (const char* file : kMachineFiles)
    {
        SCOPED_TRACE(file);
        const std::string path = kMachines + "/" + file;
        // Each load replaces the previous machine, so a leftover node from the one before would
        // show as an extra child.
        m_facade->LoadMachineDefinition(path, nullptr);
        const Expected expected = ExpectedTree(path);
        const Tree tree = TreeOf(MDef());
        ExpectAsFile(expected, tree, kMachines);
        // The machine's name is the root's.
        EXPECT_EQ(MDef().GetMachine().GetName(), tree.node->m_displayName);
    }
}

TEST_F(MachineDefinition, TheModelIsTheOneTheFileGivesAndTheFacadeKeepsItsAxes)
{
    m_facade->LoadMachineDefinition(kMachines + "/mill5x_hh.xml", nullptr);
    const veskan::qvVeskinMachDef& machine = MDef().GetMachine();
    EXPECT_EQ("mill5x_hh", machine.GetName());
    // The meshes were read: a save writes them.
    const auto& bed = static_cast<const veskan::mkdPolygonalGeometry&>(*machine.GetObject("bed"));
    EXPECT_GT(bed.GetMesh()->GetNumberOfTriangles(), 0u);
    // static_cast checks nothing at run time: this needs "C" to be a rotation axis in the file, as
    // "bed" above has to be a polygonal geometry.
    const auto& c = static_cast<const veskan::mkdRotationalAxis&>(*machine.GetObject("C"));
    EXPECT_EQ(-150.0f, c.GetBasePoint().z);
    // Objects of a head are looked up with the head's name as second argument; the machine's own
    // use an empty one.
    EXPECT_TRUE(machine.ContainsObject("tool2", "head2"));
    ASSERT_EQ(1u, machine.GetCollisionChecks().size());

    // The posting machine and its axis names are the facade's.
    EXPECT_EQ(post::qvMachDef::AXES_5, MDef().GetDefinition().GetNumberOfAxes());
    // Linear axes come first, then the rotary ones. The facade lists them in the same order, so
    // index 4 below is A.
    EXPECT_EQ((Names{"X", "Y", "Z", "C", "A"}), MDef().GetAxisNames());
    ASSERT_EQ(5u, m_facade->GetAvailableAxes().size());
    EXPECT_EQ("A", m_facade->GetAvailableAxes()[4].GetAxisName());

    // The lists of the machine's own nodes, in tree order.
    EXPECT_EQ((Names{"workpiece"}), MDef().GetWorkpieces());
    EXPECT_EQ((Names{"tool"}), MDef().GetTools());
    EXPECT_EQ((Names{}), MDef().GetStocks());
    EXPECT_EQ((Names{}), MDef().GetInitialStocks());
    // Housing leaves out the tool, the vise and the workpiece, which the list of geometries after
    // it holds at their tree positions.
    EXPECT_EQ((Names{"fork", "c_housing", "ram", "bed"}), MDef().GetMachineHousing());
    EXPECT_EQ((Names{"fork", "tool", "c_housing", "ram", "bed", "vise", "workpiece"}),
              MDef().GetGeometries());
    EXPECT_EQ((Names{}), MDef().GetHeadAdapters());
}

// --- fields -----------------------------------------------------------------

// Every field a kind holds, set to values of its own.
void FillFields(Node& n, int seed, const std::string& folder)
{
    // Values depend on the seed, so a field left over from an earlier write does not match the
    // next one. They stay within what the definition accepts: the test ends at seed 40, which
    // gives transparency 65 and reflectivity 80.
    const float s = static_cast<float>(seed);
    n.m_displayName = "name " + std::to_string(seed);
    n.m_visible = seed % 2 == 0;
    n.m_color = 0x102030u + static_cast<uint32_t>(seed);
    // Even seeds point along y and odd ones along z. Both have length 1, so the direction comes
    // back unchanged although the axis normalises it.
    n.m_direction[0] = 0.0f;
    n.m_direction[1] = seed % 2 == 0 ? 1.0f : 0.0f;
    n.m_direction[2] = seed % 2 == 0 ? 0.0f : 1.0f;
    n.m_center[0] = 1.5f + s;
    n.m_center[1] = -2.25f;
    n.m_center[2] = 300.0f + s;
    // The minimum stays below the maximum for these seeds; seed 2 gives -102 to 252.5 with start
    // 14.
    n.m_minimum = -100.0 - seed;
    n.m_maximum = 250.5 + seed;
    n.m_startValue = 12.0 + seed;
    n.m_cuttingColor = 0x0000FFu + static_cast<uint32_t>(seed);
    n.m_shaftColor = 0x00FF00u + static_cast<uint32_t>(seed);
    n.m_extensionColor = 0xFF0000u + static_cast<uint32_t>(seed);
    n.m_holderColor = 0x808080u + static_cast<uint32_t>(seed);
    // A quarter turn about z and an offset.
    const float matrix[16] = {0, -1, 0, 10 + s, 1, 0, 0, -20, 0, 0, 1, 30.5f, 0, 0, 0, 1};
    std::copy(matrix, matrix + 16, n.m_matrix);
    n.m_transparency = 25.0f + s;
    n.m_reflectivity = 40.0f + s;
    n.m_group1 = {"a" + std::to_string(seed), "b"};
    n.m_group2 = {"c"};
    // No such files exist. The definition keeps the name of a missing geometry file; what it
    // refuses is a file that is there but does not read.
    n.m_geometryFile = folder + "/part" + std::to_string(seed) + ".stl";
    n.m_reflectionBitmap = folder + "/shine" + std::to_string(seed) + ".bmp";
    n.m_toolType = 3 + seed;
    n.m_toolDiameter = 6.5 + seed;
    n.m_showSlider = seed % 2 == 1;
}

TEST_F(MachineDefinition, EveryKindsFieldsComeBackAsWritten)
{
    m_facade->NewMachineDefinition();
    const NodePointer machine = Machine();
    // Just the head is kept. The magazine's node object is freed at the end of the lambda, which
    // does not remove the magazine from the definition.
    const NodePointer head = [&]
    {
        const NodePointer magazine = Add(*machine, Node::kMagazine, "");
        return Add(*magazine, Node::kHead, "h1");
    }();
    const NodePointer carrier = Add(*machine, Node::kTransformation, "carrier");
    // Every kind that may hang below a transformation or a head. Each is tried in both places,
    // because the owner is part of a node's key.
    const int kinds[] = {
        Node::kTranslationAxis, Node::kRotationAxis, Node::kGeometry, Node::kTool,
        Node::kTransformation,  Node::kWorkpiece,    Node::kStock,    Node::kToolPath,
        Node::kInitialStock,    Node::kFixture};
    int seed = 0;
    for (const int kind : kinds)
        for (const Node* parent : {carrier.get(), head.get()})
        {
            SCOPED_TRACE(std::to_string(kind) + " under " + parent->m_id);
            // Taken before the two increments, so the IDs run n0, n2, n4 and so on, alternating
            // between carrier and head.
            const std::string id = "n" + std::to_string(seed);
            // Written at AddNode: every field comes back.
            NodePointer node = MakeNode(kind, id);
            FillFields(*node, ++seed, m_folder.Path());
            MDef().AddNode(*parent, *node);
            NodePointer want = Copy(*node);
            // AddNode takes the owner from the parent, not from the node passed in: the head's ID
            // below the head, empty below the carrier.
            want->m_owner = parent == head.get() ? "h1" : "";
            EXPECT_EQ(Text(*want), Text(*node));
            // Compares the stored state as well, since the node passed in could be right while the
            // definition holds something else.
            EXPECT_EQ(Text(*want), Text(*Read(MDef(), kind, id, want->m_owner)));
            // Written again with SetNodeData.
            FillFields(*node, ++seed, m_folder.Path());
            MDef().SetNodeData(*node);
            NodePointer again = Copy(*node);
            // Fills the copy with the same seed again. If SetNodeData had changed a field in the
            // caller's node, this puts the intended value back and the comparison shows the
            // difference.
            FillFields(*again, seed, m_folder.Path());
            EXPECT_EQ(Text(*again), Text(*node));
            EXPECT_EQ(Text(*again), Text(*Read(MDef(), kind, id, want->m_owner)));
        }

    // The model holds what it can: an axis its limits and its (unit) direction,
    // a transformation its matrix, a geometry its colour and look. The n-th
    // node (from 0) has ID "n<2n>" and its fields of seed 2n + 2; the
    // machine's own nodes are the even ones, the head's the odd ones.
    const veskan::qvVeskinMachDef& model = MDef().GetMachine();
    const auto& axis = static_cast<const veskan::mkdAxis&>(*model.GetObject("n0"));
    EXPECT_EQ(-100.0 - 2, axis.GetMinValue());
    EXPECT_EQ(250.5 + 2, axis.GetMaxValue());
    EXPECT_EQ(14.0, axis.GetInitialAxisValue());
    EXPECT_EQ(14.0, axis.GetValue());
    const auto& transform =
        static_cast<const veskan::mkdCoordinateTransform&>(*model.GetObject("n16"));
    // Node n16 was last written with seed 18, and entry 3 of the matrix is 10 plus the seed, so
    // 28.
    EXPECT_EQ(10.0f + 18.0f, transform.GetInitialValue().m_values[3]);
    const auto& geometry = static_cast<const veskan::mkdGeometry&>(*model.GetObject("n8"));
    // Node n8 ends at seed 10: 25 + 10 percent is alpha 0.35, and 40 + 10 percent is reflectivity
    // 0.50.
    EXPECT_NEAR(0.35f, geometry.GetDefaultAppearance().GetAlpha(), 1e-6);
    EXPECT_NEAR(0.50f, geometry.GetDefaultAppearance().GetReflectivity(), 1e-6);
    EXPECT_TRUE(model.ContainsObject("n2", "h1"));
    EXPECT_FALSE(model.ContainsObject("n2", ""));
    // The slider flag is the model's: the last seeds, even, hide them.
    EXPECT_TRUE(model.GetSliderHiddenFlags().at("n0"));
    EXPECT_TRUE(model.GetSliderHiddenFlags().at("n4"));

    // A direction is kept as the axis keeps it: of length 1.
    NodePointer tilted = Read(MDef(), Node::kTranslationAxis, "n0");
    // (3, 4, 0) has length 5, so the axis keeps (0.6, 0.8, 0). SetNodeData writes that back into
    // the node, which therefore equals a fresh read.
    tilted->m_direction[0] = 3.0f;
    tilted->m_direction[1] = 4.0f;
    tilted->m_direction[2] = 0.0f;
    MDef().SetNodeData(*tilted);
    EXPECT_NEAR(0.6f, tilted->m_direction[0], 1e-6);
    EXPECT_NEAR(0.8f, tilted->m_direction[1], 1e-6);
    EXPECT_EQ(Text(*tilted), Text(*Read(MDef(), Node::kTranslationAxis, "n0")));
    tilted->m_showSlider = true;
    MDef().SetNodeData(*tilted);
    EXPECT_FALSE(MDef().GetMachine().GetSliderHiddenFlags().at("n0"));
}

TEST_F(MachineDefinition, TheMachineHeadsChecksAndToolPartsKeepTheirFields)
{
    m_facade->NewMachineDefinition();
    NodePointer machine = Read(MDef(), Node::kMachine, "");
    EXPECT_EQ("", machine->m_displayName);
    machine->m_displayName = "Fräse";
    // The name has to arrive in two places, the root node and the model's machine; the checks
    // after this read both.
    MDef().SetNodeData(*machine);
    EXPECT_EQ("Fräse", Read(MDef(), Node::kMachine, "")->m_displayName);
    EXPECT_EQ("Fräse", MDef().GetMachine().GetName());

    // A head's name is its own; an empty one is the ID.
    const NodePointer magazine = Add(*machine, Node::kMagazine, "ignored");
    EXPECT_EQ("", magazine->m_id);
    // The owner set here must be dropped: a head stands below the magazine and belongs to no head,
    // so the stored owner is empty.
    const NodePointer head = Add(*magazine, Node::kHead, "h", [](Node& n) { n.m_owner = "x"; });
    EXPECT_EQ("h", head->m_displayName);
    EXPECT_EQ("", head->m_owner);
    NodePointer named = Read(MDef(), Node::kHead, "h");
    named->m_displayName = "Kopf";
    MDef().SetNodeData(*named);
    EXPECT_EQ("Kopf", Read(MDef(), Node::kHead, "h")->m_displayName);

    // A collision check's two lists, as the model keeps them.
    const NodePointer check = Add(*machine, Node::kCollisionCheck, "cc",
                                  [](Node& n)
                                  {
                                      n.m_group1 = {"tool", "head"};
                                      n.m_group2 = {"workpiece"};
                                  });
    NodePointer edited = Read(MDef(), Node::kCollisionCheck, "cc");
    EXPECT_EQ((Names{"tool", "head"}), edited->m_group1);
    // Extends the list that was read instead of replacing it, so the stored group must be
    // workpiece and vise in that order. The names need not exist in the tree: none of them was
    // added.
    edited->m_group2.push_back("vise");
    MDef().SetNodeData(*edited);
    const veskan::qvCollisionCheck& kept = MDef().GetMachine().GetCollisionChecks().at("cc");
    EXPECT_EQ((std::list<std::string>{"workpiece", "vise"}), kept.m_second.m_names);

    // A tool's parts: each its colour, visibility and look; the tool's look
    // goes to all four, the tool reads its holder's.
    const NodePointer tool = Add(*machine, Node::kTool, "t",
                                 [](Node& n)
                                 {
                                     n.m_transparency = 10.0f;
                                     n.m_reflectivity = 20.0f;
                                 });
    const int parts[] = {Node::kToolExtension, Node::kToolHolder, Node::kToolCutting,
                         Node::kToolShank};
    // Pointers to the tool's colour fields in the same order as the parts above: extension,
    // holder, cutting, shank. Both arrays are indexed by i, so they have to be changed together.
    uint32_t Node::*colours[] = {&Node::m_extensionColor, &Node::m_holderColor,
                                 &Node::m_cuttingColor, &Node::m_shaftColor};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(parts[i]);
        NodePointer part = Read(MDef(), parts[i], "t");
        EXPECT_EQ(parts[i], part->m_kind);
        // The tool was added with transparency 10 and has passed it to its parts. This also shows
        // in each round that the earlier edits did not spill over to the next part.
        EXPECT_EQ(10.0f, part->m_transparency);
        part->m_color = 0x010203u * static_cast<uint32_t>(i + 1);
        part->m_visible = false;
        // Differs by part so that the source of the tool's own look can be told: the holder is
        // index 1 and gets 31 and 51, the values the tool reads below.
        part->m_transparency = 30.0f + static_cast<float>(i);
        part->m_reflectivity = 50.0f + static_cast<float>(i);
        MDef().SetNodeData(*part);
        const NodePointer back = Read(MDef(), parts[i], "t");
        EXPECT_EQ(Text(*part), Text(*back));
        // A part's colour and the tool's matching field are one value: setting it through the part
        // must show in the tool.
        EXPECT_EQ(part->m_color, Read(MDef(), Node::kTool, "t").get()->*colours[i]);
    }
    NodePointer whole = Read(MDef(), Node::kTool, "t");
    // The holder's look, and the tool's own visibility.
    EXPECT_EQ(31.0f, whole->m_transparency);
    EXPECT_EQ(51.0f, whole->m_reflectivity);
    EXPECT_TRUE(whole->m_visible);
    whole->m_transparency = 60.0f;
    MDef().SetNodeData(*whole);
    for (const int part : parts)
        EXPECT_EQ(60.0f, Read(MDef(), part, "t")->m_transparency);
    // Parts belong to their tool: no children, no removal.
    std::vector<Node*> none;
    // Asking a tool part for children is allowed and gives an empty list, while most other keys
    // that are not in the tree throw.
    MDef().GetChildren(*MakeNode(Node::kToolHolder, "t"), none);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(MDef().IsCanDelete(*MakeNode(Node::kToolHolder, "t")));
    (void)check;
    (void)tool;
}

// --- adding, removing, children ---------------------------------------------

TEST_F(MachineDefinition, NodesAreAddedAsLastChildrenAndRemovedWithTheirSubtrees)
{
    // Builds a small tree: X carries Y and g, the machine has cc, bed and the magazine, and the
    // head h holds T with a tool. The later removals rely on who is below whom.
    m_facade->NewMachineDefinition();
    const NodePointer machine = Machine();
    const NodePointer x = Add(*machine, Node::kTranslationAxis, "X");
    const NodePointer check = Add(*machine, Node::kCollisionCheck, "cc");
    const NodePointer y = Add(*x, Node::kTranslationAxis, "Y");
    const NodePointer g = Add(*x, Node::kGeometry, "g");
    // Objects stand before the checks, the magazine last.
    const NodePointer magazine = Add(*machine, Node::kMagazine, "");
    const NodePointer bed = Add(*machine, Node::kGeometry, "bed");
    const NodePointer head = Add(*magazine, Node::kHead, "h");
    const NodePointer inHead = Add(*head, Node::kTransformation, "T");
    const NodePointer below = Add(*inHead, Node::kTool, "tool");
    EXPECT_EQ("h", inHead->m_owner);
    EXPECT_EQ("h", below->m_owner);

    // The children are new nodes the caller owns, appended to its list.
    std::vector<Node*> children;
    // A node already in the list shows that GetChildren appends and does not clear: one plus X,
    // bed, cc and the magazine makes 5.
    children.push_back(Node::Alloc());
    MDef().GetChildren(*machine, children);
    ASSERT_EQ(5u, children.size());
    Names ids;
    for (size_t i = 1; i < children.size(); ++i)
        ids.push_back(children[i]->m_id);
    // bed was added after cc yet stands before it, and the magazine, whose ID is empty, comes
    // last.
    EXPECT_EQ((Names{"X", "bed", "cc", ""}), ids);
    for (Node* child : children)
        Node::Free(child);
    // The nodes were freed just before; this drops the dangling pointers so that the next call
    // starts with an empty list.
    children.clear();
    MDef().GetChildren(*x, children);
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ("Y", children[0]->m_id);
    EXPECT_EQ(Node::kGeometry, children[1]->m_kind);
    for (Node* child : children)
        Node::Free(child);

    EXPECT_FALSE(MDef().IsCanDelete(*machine));
    EXPECT_TRUE(MDef().IsCanDelete(*x));
    EXPECT_TRUE(MDef().IsCanDelete(*magazine));
    EXPECT_FALSE(MDef().IsCanDelete(*MakeNode(Node::kGeometry, "nothing")));
    // Owner matters: the head's node is not the machine's.
    EXPECT_FALSE(MDef().IsCanDelete(*MakeNode(Node::kTransformation, "T")));
    EXPECT_TRUE(MDef().IsCanDelete(*inHead));

    // A check no longer names what is removed.
    NodePointer named = Read(MDef(), Node::kCollisionCheck, "cc");
    // g and Y both hang below X, bed does not. Removing X must therefore leave bed in the first
    // group and nothing in the second.
    named->m_group1 = {"g", "bed"};
    named->m_group2 = {"Y"};
    MDef().SetNodeData(*named);
    MDef().RemoveNode(*x);
    EXPECT_EQ((Names{"bed"}), Read(MDef(), Node::kCollisionCheck, "cc")->m_group1);
    EXPECT_EQ((Names{}), Read(MDef(), Node::kCollisionCheck, "cc")->m_group2);
    // y is a copy of a node that no longer exists; IsCanDelete answers false for it instead of
    // throwing.
    EXPECT_FALSE(MDef().IsCanDelete(*y));
    EXPECT_FALSE(MDef().GetMachine().ContainsObject("Y", ""));
    // Takes the head and its objects along, so the dump after this holds just the root, bed and
    // the check.
    MDef().RemoveNode(*magazine);
    EXPECT_TRUE(MDef().GetMachine().GetMagazines().empty());
    EXPECT_EQ(Text(*Read(MDef(), Node::kMachine, "")) + "\n  " +
                  Text(*Read(MDef(), Node::kGeometry, "bed")) + "\n  " +
                  Text(*Read(MDef(), Node::kCollisionCheck, "cc")) + "\n",
              Dump(MDef()));
    (void)check;
    (void)g;
    (void)bed;
}

TEST_F(MachineDefinition, APastedSubtreeComesBackUnderNewIDs)
{
    // Works on a copy of the machine, with the meshes beside it, so that the pasted geometries can
    // read their files.
    m_facade->LoadMachineDefinition(CopyMachine("mill3x.xml"), nullptr);
    // Copy the workpiece set, as the tree view does, and paste it below Z.
    const Tree set = TreeOf(MDef(), *Read(MDef(), Node::kTransformation, "workpiece_transform"));
    // A std::function, because a lambda has to have a name to call itself.
    std::function<void(const Node&, const Tree&)> paste = [&](const Node& parent, const Tree& entry)
    {
        NodePointer node = Copy(*entry.node);
        // The original stays in the tree, so the old ID would be refused as taken. The other
        // fields come along through the copy.
        node->m_id = entry.node->m_id + "1";
        // The parent goes in before its children: paste hands this node on as the parent, and
        // AddNode refuses a parent the definition does not hold.
        MDef().AddNode(parent, *node);
        for (const Tree& child : entry.children)
            paste(*node, child);
    };
    paste(*Read(MDef(), Node::kTranslationAxis, "Z"), set);
    const Tree pasted =
        TreeOf(MDef(), *Read(MDef(), Node::kTransformation, "workpiece_transform1"));
    ASSERT_EQ(set.children.size(), pasted.children.size());
    for (size_t i = 0; i < set.children.size(); ++i)
    {
        NodePointer want = Copy(*set.children[i].node);
        want->m_id += "1";
        // Compares the direct children field by field; apart from the ID nothing may differ from
        // the originals.
        EXPECT_EQ(Text(*want), Text(*pasted.children[i].node));
    }
    // In tree order: Z's set stands before the bed's.
    EXPECT_EQ((Names{"workpiece1", "workpiece"}), MDef().GetWorkpieces());
    // The pasted geometry shares nothing but reads its own file.
    const auto& vise =
        static_cast<const veskan::mkdPolygonalGeometry&>(*MDef().GetMachine().GetObject("vise1"));
    EXPECT_GT(vise.GetMesh()->GetNumberOfTriangles(), 0u);
}

// --- renames --------------------------------------------------------------------

TEST_F(MachineDefinition, ANewIDRenamesWhenItIsFreeAndIsIgnoredWhenTaken)
{
    m_facade->LoadMachineDefinition(CopyMachine("mill3x.xml"), nullptr);
    MDef().Highlight(*Read(MDef(), Node::kGeometry, "head"));

    NodePointer head = Read(MDef(), Node::kGeometry, "head");
    // A rename is asked for through m_newId, while m_id still finds the node. On success
    // SetNodeData moves the new ID into m_id and clears m_newId, so the same node object can be
    // used again.
    head->m_newId = "spindle_head";
    MDef().SetNodeData(*head);
    EXPECT_EQ("spindle_head", head->m_id);
    EXPECT_EQ("", head->m_newId);
    EXPECT_EQ("spindle_head", Read(MDef(), Node::kGeometry, "spindle_head")->m_id);
    // The old key must be gone; otherwise the rename would have left two nodes.
    EXPECT_FALSE(MDef().IsCanDelete(*MakeNode(Node::kGeometry, "head")));
    EXPECT_TRUE(MDef().GetMachine().ContainsObject("spindle_head", ""));
    EXPECT_FALSE(MDef().GetMachine().ContainsObject("head", ""));
    // The checks and the highlights follow.
    EXPECT_EQ((Names{"spindle_head", "tool"}),
              Read(MDef(), Node::kCollisionCheck, "head_table")->m_group1);
    EXPECT_EQ((Names{"spindle_head"}), MDef().GetHighlighted());
    // Its children stay below it; the slider flag of a renamed axis too.
    NodePointer z = Read(MDef(), Node::kTranslationAxis, "Z");
    z->m_newId = "W";
    // Hides the slider in the same call that renames the axis. The model keeps these flags by
    // name, so the flag has to end up under W.
    z->m_showSlider = false;
    MDef().SetNodeData(*z);
    EXPECT_EQ("W", z->m_id);
    std::vector<Node*> children;
    MDef().GetChildren(*z, children);
    // Z's children are asked for through the renamed node, which shows that the rename kept the
    // subtree in place.
    EXPECT_EQ(2u, children.size());
    for (Node* child : children)
        Node::Free(child);
    EXPECT_TRUE(MDef().GetMachine().GetSliderHiddenFlags().at("W"));

    // Taken, in the same tree: the old ID stays, the other fields are taken.
    NodePointer column = Read(MDef(), Node::kGeometry, "column");
    column->m_newId = "bed";
    // Sent together with a refused rename to show that SetNodeData still takes the other fields
    // and does not throw. m_newId is cleared in this case too.
    column->m_color = 0x0000FF;
    MDef().SetNodeData(*column);
    EXPECT_EQ("column", column->m_id);
    EXPECT_EQ("", column->m_newId);
    EXPECT_EQ(0x0000FFu, Read(MDef(), Node::kGeometry, "column")->m_color);
    // A check's ID is taken among the checks only; a head's among the heads.
    NodePointer check = Read(MDef(), Node::kCollisionCheck, "head_table");
    // A geometry called bed exists, but checks have their own set of IDs, so this rename goes
    // through.
    check->m_newId = "bed";
    MDef().SetNodeData(*check);
    EXPECT_EQ("bed", check->m_id);
    EXPECT_EQ(1u, MDef().GetMachine().GetCollisionChecks().count("bed"));

    // A head renamed: its nodes carry the new owner, the model's tree the name.
    NodePointer headNode = Read(MDef(), Node::kHead, "head2");
    headNode->m_newId = "second";
    // One call changes the owner of all nodes in the head. A key with the old owner head2 no
    // longer finds them, which is why the reads after this use "second".
    MDef().SetNodeData(*headNode);
    EXPECT_EQ("second", Read(MDef(), Node::kTool, "tool2", "second")->m_owner);
    EXPECT_TRUE(MDef().GetMachine().ContainsObject("tool2", "second"));
    // The same ID may stand in a head and in the machine.
    NodePointer body = Read(MDef(), Node::kGeometry, "head2_body", "second");
    body->m_newId = "bed";
    MDef().SetNodeData(*body);
    EXPECT_EQ("bed", body->m_id);
    EXPECT_EQ("second", body->m_owner);
    // An ID the file could not list is not taken.
    NodePointer bed = Read(MDef(), Node::kGeometry, "bed");
    // The file joins names with commas, so "a,b" would come back as two. A rename ignores such an
    // ID quietly, while AddNode throws for it.
    bed->m_newId = "a,b";
    MDef().SetNodeData(*bed);
    EXPECT_EQ("bed", bed->m_id);
    // Neither the machine, the magazine nor a tool part take IDs.
    NodePointer part = Read(MDef(), Node::kToolHolder, "tool");
    // The part's ID is its tool's. Taking the new one would rename the tool, so it stays.
    part->m_newId = "holder";
    MDef().SetNodeData(*part);
    EXPECT_EQ("tool", part->m_id);
    EXPECT_TRUE(MDef().GetMachine().ContainsObject("tool", ""));
}

// --- saving -----------------------------------------------------------------

TEST_F(MachineDefinition, ASavedMachineReadsBackToTheSameTree)
{
    for (const char* file : kMachineFiles)
    {
        SCOPED_TRACE(file);
        m_facade->LoadMachineDefinition(kMachines + "/" + file, nullptr);
        // Sorted, since the order of siblings in the saved file may differ from the order in the
        // source.
        const std::string before = Dump(MDef(), true);
        // One folder per machine, because the meshes are written beside the file and names such as
        // workpiece.stl occur in more than one machine.
        std::filesystem::create_directories(m_folder.File(file + std::string(".d")));
        const std::string saved = m_folder.File(file + std::string(".d/") + file);
        m_facade->SaveMachineDefinition(saved);
        EXPECT_EQ(saved, m_facade->GetMachineFileName());
        // The meshes are written beside the file.
        EXPECT_TRUE(std::filesystem::exists(m_folder.File(file + std::string(".d/workpiece.stl"))));
        // Without this load the comparison would look at the definition still in memory and say
        // nothing about the file.
        m_facade->LoadMachineDefinition(saved, nullptr);
        EXPECT_EQ(before, Dump(MDef(), true));
        // The file written reads as the tree says, by an independent reading.
        ExpectAsFile(ExpectedTree(saved), TreeOf(MDef()), m_folder.File(file + std::string(".d")));
    }
}

TEST_F(MachineDefinition, AnEditedMachineIsSavedWithItsEdits)
{
    // Saving and loading then take place in the test's folder, with the meshes at hand.
    const std::string source = CopyMachine("mill4x.xml");
    m_facade->LoadMachineDefinition(source, nullptr);
    const NodePointer machine = Machine();
    // A workpiece set as the tree view makes it: files named, not there.
    const NodePointer set =
        Add(*Read(MDef(), Node::kRotationAxis, "A"), Node::kTransformation, "workpiece_transform1");
    for (const auto& part :
         std::vector<std::pair<int, std::string>>{{Node::kWorkpiece, "workpiece1"},
                                                  {Node::kFixture, "fixture1"},
                                                  {Node::kStock, "stock1"},
                                                  {Node::kInitialStock, "initialstock1"},
                                                  {Node::kToolPath, "toolpath1"}})
        Add(*set, part.first, part.second,
            [&](Node& n) {
                // The names derive from the IDs, with .asc for the tool path and .stl for the
                // others. These files are never created; the names alone must survive the save.
                n.m_geometryFile = part.second + (part.first == Node::kToolPath ? ".asc" : ".stl");
            });
    // A tool set, a head adapter, a collision check.
    const NodePointer holder =
        Add(*Read(MDef(), Node::kTranslationAxis, "Z"), Node::kTransformation, "head_adapter");
    Add(*holder, Node::kTool, "tool1", [](Node& n) { n.m_cuttingColor = 0x00FF00; });
    Add(*machine, Node::kCollisionCheck, "tool_workpiece",
        [&](Node& n)
        {
            // The lists are read while the check is being built, after tool1 was added, so the
            // group is tool and tool1 as the last check of this test expects.
            n.m_group1 = MDef().GetTools();
            n.m_group2 = MDef().GetWorkpieces();
        });
    // Edits of existing nodes: a colour, a matrix, limits, a rename.
    NodePointer bed = Read(MDef(), Node::kGeometry, "bed");
    bed->m_color = 0x00FFFF;
    bed->m_transparency = 50.0f;
    MDef().SetNodeData(*bed);
    NodePointer carrier = Read(MDef(), Node::kTransformation, "workpiece_transform");
    // Entry 3 is the x offset: the matrix is laid out by rows, with the offsets in entries 3, 7
    // and 11.
    carrier->m_matrix[3] = 111.0f;
    MDef().SetNodeData(*carrier);
    NodePointer a = Read(MDef(), Node::kRotationAxis, "A");
    a->m_minimum = -90.0;
    a->m_maximum = 90.0;
    // Chosen away from 0, which limits of -90 to 90 would give by default. A save that left out
    // the start value would thus be noticed.
    a->m_startValue = 45.0;
    MDef().SetNodeData(*a);
    NodePointer faceplate = Read(MDef(), Node::kGeometry, "faceplate");
    faceplate->m_newId = "plate";
    MDef().SetNodeData(*faceplate);
    EXPECT_EQ((Names{"head_adapter"}), MDef().GetHeadAdapters());

    // Taken before visibility, tool type and diameter change below. The reloaded tree must equal
    // this state, so none of those three may reach the file.
    const std::string before = Dump(MDef(), true);
    // Visibility and the tool's type and diameter are not part of the file:
    // they read back as a new node has them.
    NodePointer hidden = Read(MDef(), Node::kGeometry, "bed");
    MDef().SetVisibility(*hidden, false);
    NodePointer typed = Read(MDef(), Node::kTool, "tool1");
    typed->m_toolType = 5;
    typed->m_toolDiameter = 10.0;
    MDef().SetNodeData(*typed);
    EXPECT_EQ(5, Read(MDef(), Node::kTool, "tool1")->m_toolType);
    const std::string saved = m_folder.File("saved/edited.xml");
    // Creates the target folder first, so that the save needs no more than to write files.
    std::filesystem::create_directories(m_folder.File("saved"));
    // Saves through the definition itself, where the other save tests go through the facade.
    MDef().Save(saved);
    m_facade->LoadMachineDefinition(saved, nullptr);
    EXPECT_EQ(before, Dump(MDef(), true));
    // The names of files that are not there are written as names.
    Expected file = ExpectedTree(saved);
    const Expected* stock = FindExpected(file.children, Node::kStock, "stock1");
    // Guards the dereference in the next line, since FindExpected gives null for a node that is
    // not there.
    ASSERT_NE(nullptr, stock);
    EXPECT_EQ("stock1.stl", stock->node->m_geometryFile);
    const Expected* toolpath = FindExpected(file.children, Node::kToolPath, "toolpath1");
    ASSERT_NE(nullptr, toolpath);
    EXPECT_EQ("toolpath1.asc", toolpath->node->m_geometryFile);
    EXPECT_EQ("stock1.stl", FileNameOf(Read(MDef(), Node::kStock, "stock1")->m_geometryFile));
    EXPECT_EQ("toolpath1.asc",
              FileNameOf(Read(MDef(), Node::kToolPath, "toolpath1")->m_geometryFile));
    EXPECT_EQ(111.0f, Read(MDef(), Node::kTransformation, "workpiece_transform")->m_matrix[3]);
    EXPECT_EQ(45.0, Read(MDef(), Node::kRotationAxis, "A")->m_startValue);
    EXPECT_EQ(0x00FFFFu, Read(MDef(), Node::kGeometry, "bed")->m_color);
    EXPECT_EQ((Names{"tool", "tool1"}),
              Read(MDef(), Node::kCollisionCheck, "tool_workpiece")->m_group1);
}

TEST_F(MachineDefinition, ANewMachineIsTheRootAloneAndSaves)
{
    // Loads a machine first so that there is something for the new definition to drop.
    m_facade->LoadMachineDefinition(kMachines + "/mill3x.xml", nullptr);
    m_facade->NewMachineDefinition();
    EXPECT_EQ(Text(*Read(MDef(), Node::kMachine, "")) + "\n", Dump(MDef()));
    EXPECT_FALSE(m_facade->IsMachineLoaded());
    NodePointer machine = Read(MDef(), Node::kMachine, "");
    machine->m_displayName = "empty";
    MDef().SetNodeData(*machine);
    const std::string saved = m_folder.File("empty.xml");
    // IsMachineLoaded is false at this point, yet saving works: it needs a definition, not a
    // machine to post with.
    m_facade->SaveMachineDefinition(saved);
    EXPECT_EQ(saved, m_facade->GetMachineFileName());
    // The file holds the name and nothing else.
    const Expected expected = ExpectedTree(saved);
    EXPECT_EQ("empty", expected.node->m_displayName);
    EXPECT_TRUE(expected.children.empty());
    // The model reads it back to the root alone.
    {
        qvIMachineStream stream(saved);
        veskan::qvV2XMLReader reader(&stream, nullptr);
        const misc::qvAutoPointer<veskan::qvVeskinMachDef> tree =
            reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), true, false);
        // The tree is dereferenced below, so a null result has to end the test here.
        ASSERT_FALSE(tree.IsNull());
        MDef().New();
        MDef().Load(*tree);
    }
    EXPECT_EQ("empty", Read(MDef(), Node::kMachine, "")->m_displayName);
    EXPECT_TRUE(TreeOf(MDef()).children.empty());
    // The facade loads machines to post with: one without axes it refuses,
    // and is left with none.
    EXPECT_THROW(m_facade->LoadMachineDefinition(saved, nullptr), misc::qvException);
    EXPECT_FALSE(m_facade->IsMachineLoaded());
    // The refused load has also dropped the definition: the name "empty" is gone, and what is left
    // is an unnamed root.
    EXPECT_EQ("", Read(MDef(), Node::kMachine, "")->m_displayName);
}

// --- the facade's axes --------------------------------------------------------

TEST_F(MachineDefinition, EditedAxesReachTheFacadeWhenItTakesThem)
{
    m_facade->LoadMachineDefinition(kMachines + "/mill3x.xml", nullptr);
    ASSERT_EQ(3u, m_facade->GetAvailableAxes().size());
    // Nothing changed: the facade keeps the axes it read.
    m_facade->UpdateMachineAxes();
    // An update without edits must not change the numbers; X still has the maximum read from the
    // file.
    EXPECT_EQ(762.0, m_facade->GetAvailableAxes()[0].GetMaxValue());

    NodePointer x = Read(MDef(), Node::kTranslationAxis, "X");
    // A limit and the slider flag: both have to arrive in the facade's axis, the flag as a
    // visibility restriction.
    x->m_maximum = 900.0;
    x->m_showSlider = false;
    MDef().SetNodeData(*x);
    // A colour is no kinematics.
    const uint32_t revision = MDef().GetKinematicsRevision();
    NodePointer bed = Read(MDef(), Node::kGeometry, "bed");
    bed->m_color = 0x123456;
    MDef().SetNodeData(*bed);
    // The revision tells whether axes have to be built again. A change of look that raised it
    // would cause needless work.
    EXPECT_EQ(revision, MDef().GetKinematicsRevision());
    // Until taken, the facade's axes are as read.
    EXPECT_EQ(762.0, m_facade->GetAvailableAxes()[0].GetMaxValue());
    // Edits reach the facade by this call, not by SetNodeData. Code that changes axes has to call
    // it before it reads GetAvailableAxes.
    m_facade->UpdateMachineAxes();
    ASSERT_EQ(3u, m_facade->GetAvailableAxes().size());
    EXPECT_EQ(900.0, m_facade->GetAvailableAxes()[0].GetMaxValue());
    EXPECT_TRUE(m_facade->GetAvailableAxes()[0].HasVisibilityRestrictions());
    EXPECT_EQ(900.0, MDef().GetDefinition().GetMaximum().x);

    // A fourth axis below the bed: the kinematics of a 4-axis machine.
    NodePointer a = Add(*Read(MDef(), Node::kGeometry, "bed"), Node::kRotationAxis, "A",
                        [](Node& n)
                        {
                            n.m_minimum = -180.0;
                            n.m_maximum = 180.0;
                        });
    (void)a;
    // The workpiece follows the axis.
    NodePointer carrier = Read(MDef(), Node::kTransformation, "workpiece_transform");
    // The ID must be free before it can be added again below A. Removal takes the subtree along,
    // which is why the workpiece is added anew as well.
    MDef().RemoveNode(*carrier);
    NodePointer moved =
        Add(*Read(MDef(), Node::kRotationAxis, "A"), Node::kTransformation, "workpiece_transform");
    Add(*moved, Node::kWorkpiece, "workpiece");
    m_facade->UpdateMachineAxes();
    ASSERT_EQ(4u, m_facade->GetAvailableAxes().size());
    // The new axis comes after X, Y and Z, which keep their indices.
    EXPECT_EQ("A", m_facade->GetAvailableAxes()[3].GetAxisName());
    EXPECT_EQ(qvVeskanAxis::Rotary, m_facade->GetAvailableAxes()[3].GetAxisType());
    EXPECT_EQ(post::qvMachDef::AXES_4, MDef().GetDefinition().GetNumberOfAxes());

    // A tree that makes no posting machine: its axes without kinematics.
    m_facade->NewMachineDefinition();
    const NodePointer machine = Machine();
    // One linear axis and neither tool nor workpiece: enough for an axis list, not for a machine
    // to post with.
    Add(*machine, Node::kTranslationAxis, "U",
        [](Node& n)
        {
            n.m_minimum = -5.0;
            n.m_maximum = 5.0;
        });
    m_facade->UpdateMachineAxes();
    ASSERT_EQ(1u, m_facade->GetAvailableAxes().size());
    EXPECT_EQ("U", m_facade->GetAvailableAxes()[0].GetAxisName());
    EXPECT_EQ(5.0, m_facade->GetAvailableAxes()[0].GetMaxValue());
    try
    {
        // Must throw. The plain try block is used because only the beginning of the message is
        // fixed, where ExpectError is given a whole text; find() == 0 checks for that beginning.
        MDef().GetDefinition();
        ADD_FAILURE() << "a single axis made a posting machine";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(0u, e.GetErrorMessage().find("The machine definition makes no machine for "
                                               "posting: "))
            << e.GetErrorMessage();
    }
}

// --- errors -----------------------------------------------------------------

TEST_F(MachineDefinition, AFailingOperationSaysWhyAndChangesNothing)
{
    const std::string path = CopyMachine("mill3x.xml");
    m_facade->LoadMachineDefinition(path, nullptr);
    const std::string broken = m_folder.File("broken.stl");
    // The text breaks off inside the first facet, so the file exists but gives no mesh.
    qvtest::WriteFileBytes(broken, "solid broken\n  facet normal 0 0 1\n  outer loop\n");
    MDef().Highlight(*Read(MDef(), Node::kGeometry, "bed"));
    // With the revision and the highlights below, this is the state that every failing call has to
    // leave untouched.
    const std::string before = Dump(MDef());
    const uint32_t revision = MDef().GetKinematicsRevision();
    const Names highlighted = MDef().GetHighlighted();

    // Returns the call instead of making it, so that the table can be built before anything runs.
    // The parent is captured by reference, so the nodes passed in have to outlive the table; kind
    // and ID are copied because they are gone when this lambda returns.
    const auto add = [&](const Node& parent, int kind, const std::string& id)
    {
        return [&parent, kind, id, this]
        {
            NodePointer node = MakeNode(kind, id);
            MDef().AddNode(parent, *node);
        };
    };
    // The edit is copied into the returned call because the temporary it is given from does not
    // live as long as the table. Reading happens when the row runs, so the edit starts from the
    // stored fields and changes only what the row is about.
    const auto set = [this](int kind, const std::string& id, const std::function<void(Node&)>& edit)
    {
        return [this, kind, id, edit]
        {
            NodePointer node = Read(MDef(), kind, id);
            edit(*node);
            MDef().SetNodeData(*node);
        };
    };
    // These parents are bare keys, which is enough for the definition to find them. They stay
    // alive until the end of the test, as the references in the rows need.
    const NodePointer machine = Machine();
    const NodePointer magazine = MakeNode(Node::kMagazine);
    const NodePointer head = MakeNode(Node::kHead, "head2");
    const NodePointer check = MakeNode(Node::kCollisionCheck, "head_table");
    const NodePointer body = MakeNode(Node::kGeometry, "head2_body", "head2");
    // Never added, so it serves as a parent the definition does not know.
    const NodePointer nowhere = MakeNode(Node::kTranslationAxis, "Q");
    // Each row has a trace name, the failing call and the full message. Kind and owner belong to
    // the key: "bed" asked for as a workpiece, or with owner head2, is not found although a
    // geometry of that ID exists.
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"taken ID", add(*machine, Node::kGeometry, "bed"), "The ID \"bed\" is already taken."},
        {"taken in a head", add(*body, Node::kTransformation, "spindle2"),
         "The ID \"spindle2\" is already taken in head \"head2\"."},
        {"empty ID", add(*machine, Node::kGeometry, ""), "A geometry needs an ID."},
        {"separator in an ID", add(*machine, Node::kInitialStock, "a,b"),
         "The ID \"a,b\" holds a comma or a double quote."},
        {"a head below the machine", add(*machine, Node::kHead, "h"),
         "A head cannot be placed under the machine."},
        {"an object below a check", add(*check, Node::kGeometry, "g"),
         "A geometry cannot be placed under collision check \"head_table\"."},
        {"an object below the magazine", add(*magazine, Node::kTool, "t"),
         "A tool cannot be placed under the magazine."},
        {"a check below a head", add(*head, Node::kCollisionCheck, "c"),
         "A collision check cannot be placed under head \"head2\"."},
        {"a second magazine", add(*machine, Node::kMagazine, ""),
         "The machine already has a magazine."},
        {"a machine", add(*machine, Node::kMachine, "m"),
         "The machine is the root and cannot be added."},
        {"a tool part", add(*machine, Node::kToolHolder, "t"),
         "A tool holder is part of its tool and cannot be added."},
        {"no such kind", add(*machine, 42, "x"), "There is no node kind 42."},
        {"a parent not held", add(*nowhere, Node::kGeometry, "g"),
         "The machine definition holds no translation axis \"Q\"."},
        {"read of a node not held", [&] { Read(MDef(), Node::kGeometry, "nothing"); },
         "The machine definition holds no geometry \"nothing\"."},
        {"read as another kind", [&] { Read(MDef(), Node::kWorkpiece, "bed"); },
         "The machine definition holds no workpiece \"bed\"."},
        {"read without the owner", [&] { Read(MDef(), Node::kTransformation, "spindle2"); },
         "The machine definition holds no transformation \"spindle2\"."},
        {"read with another owner", [&] { Read(MDef(), Node::kGeometry, "bed", "head2"); },
         "The machine definition holds no geometry \"bed\" of head \"head2\"."},
        {"read of no kind", [&] { Read(MDef(), 99, "bed"); },
         "The machine definition holds no node of kind 99."},
        {"children of a node not held",
         [&]
         {
             std::vector<Node*> children;
             MDef().GetChildren(*MakeNode(Node::kHead, "head9"), children);
         },
         "The machine definition holds no head \"head9\"."},
        {"removal of the machine", [&] { MDef().RemoveNode(*machine); },
         "The machine cannot be removed."},
        {"removal of a tool part", [&] { MDef().RemoveNode(*MakeNode(Node::kToolShank, "tool")); },
         "A tool shank is part of its tool and cannot be removed."},
        {"removal of a node not held", [&] { MDef().RemoveNode(*MakeNode(Node::kStock, "vise")); },
         "The machine definition holds no stock \"vise\"."},
        {"transparency above 100",
         set(Node::kGeometry, "bed", [](Node& n) { n.m_transparency = 150.0f; }),
         "The transparency of geometry \"bed\" must lie between 0 and 100."},
        {"reflectivity below 0",
         set(Node::kWorkpiece, "workpiece", [](Node& n) { n.m_reflectivity = -1.0f; }),
         "The reflectivity of workpiece \"workpiece\" must lie between 0 and 100."},
        {"a part's transparency",
         set(Node::kToolHolder, "tool", [](Node& n) { n.m_transparency = 101.0f; }),
         "The transparency of tool holder \"tool\" must lie between 0 and 100."},
        {"an axis without direction",
         set(Node::kTranslationAxis, "X",
             [](Node& n)
             {
                 n.m_direction[0] = 0.0f;
                 n.m_direction[1] = 0.0f;
                 n.m_direction[2] = 0.0f;
             }),
         "The direction of translation axis \"X\" has no length."},
        {"limits the wrong way round",
         set(Node::kTranslationAxis, "Y",
             [](Node& n)
             {
                 // Both limits are set in one edit: 10 above 5 is refused as a pair, whatever the
                 // axis had before.
                 n.m_minimum = 10.0;
                 n.m_maximum = 5.0;
             }),
         "The minimum of translation axis \"Y\" lies above its maximum."},
        {"a geometry file that does not read",
         set(Node::kGeometry, "bed", [&](Node& n) { n.m_geometryFile = broken; }),
         "The geometry file " + broken + " of geometry \"bed\" cannot be read."},
        {"transparency of an axis",
         [&] { MDef().TogleTransparency(*Read(MDef(), Node::kTranslationAxis, "X")); },
         "A translation axis has no transparency."},
        {"highlight of a node not held", [&] { MDef().Highlight(*MakeNode(Node::kTool, "T")); },
         "The machine definition holds no tool \"T\"."},
        {"visibility of a node not held",
         [&] { MDef().TogleVisibility(*MakeNode(Node::kFixture, "vice")); },
         "The machine definition holds no fixture \"vice\"."},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        qvtest::ExpectError<misc::qvException>(row.call, 0, row.text);
        // Checked after each row, so one that left half an edit behind is named at once and not
        // blamed on a later one.
        EXPECT_EQ(before, Dump(MDef()));
        EXPECT_EQ(revision, MDef().GetKinematicsRevision());
        EXPECT_EQ(highlighted, MDef().GetHighlighted());
    }
    // A machine that fails to load leaves none to save.
    EXPECT_THROW(m_facade->LoadMachineDefinition(m_folder.File("missing.xml"), nullptr),
                 misc::qvException);
    // Unlike the edits above, a failed load does change the definition: the previous machine is
    // gone and the bare root remains.
    EXPECT_EQ(Text(*Read(MDef(), Node::kMachine, "")) + "\n", Dump(MDef()));
    qvtest::ExpectError<misc::qvException>(
        [&] { m_facade->SaveMachineDefinition(m_folder.File("none.xml")); }, 0,
        "There is no machine definition to save.");
}

// --- visibility, transparency, highlights ------------------------------------------

TEST_F(MachineDefinition, VisibilityAndTransparencyToggle)
{
    m_facade->LoadMachineDefinition(CopyMachine("mill3x.xml"), nullptr);
    NodePointer head = Read(MDef(), Node::kGeometry, "head");
    MDef().TogleVisibility(*head);
    // The toggle writes the new state into the node passed in as well, so a caller need not read
    // it again.
    EXPECT_FALSE(head->m_visible);
    EXPECT_FALSE(Read(MDef(), Node::kGeometry, "head")->m_visible);
    MDef().TogleVisibility(*head);
    EXPECT_TRUE(Read(MDef(), Node::kGeometry, "head")->m_visible);
    NodePointer workpiece = Read(MDef(), Node::kWorkpiece, "workpiece");
    MDef().SetVisibility(*workpiece, false);
    EXPECT_FALSE(workpiece->m_visible);
    EXPECT_FALSE(Read(MDef(), Node::kWorkpiece, "workpiece")->m_visible);
    // Setting the same value twice must keep it, where a second toggle would bring the node back.
    MDef().SetVisibility(*workpiece, false);
    EXPECT_FALSE(Read(MDef(), Node::kWorkpiece, "workpiece")->m_visible);
    // A part's visibility is its own.
    NodePointer holder = Read(MDef(), Node::kToolHolder, "tool");
    MDef().TogleVisibility(*holder);
    EXPECT_FALSE(Read(MDef(), Node::kToolHolder, "tool")->m_visible);
    EXPECT_TRUE(Read(MDef(), Node::kToolCutting, "tool")->m_visible);
    EXPECT_TRUE(Read(MDef(), Node::kTool, "tool")->m_visible);
    // Visibility is the view's: the kinematics do not change.
    const uint32_t revision = MDef().GetKinematicsRevision();

    // Opaque to see-through and back; then back to the transparency it had.
    MDef().TogleTransparency(*head);
    // The node was opaque, with no earlier transparency to return to, so the toggle picks 50.
    EXPECT_EQ(50.0f, head->m_transparency);
    EXPECT_EQ(50.0f, Read(MDef(), Node::kGeometry, "head")->m_transparency);
    const auto& model =
        static_cast<const veskan::mkdGeometry&>(*MDef().GetMachine().GetObject("head"));
    // 50 percent as the model's fraction. The object is fetched after the toggle.
    EXPECT_EQ(0.5f, model.GetDefaultAppearance().GetAlpha());
    MDef().TogleTransparency(*head);
    EXPECT_EQ(0.0f, head->m_transparency);
    // Set by hand to 30 so that the two toggles below have something to remember: 30 goes to 0 and
    // returns to 30, not to the 50 used for an opaque node.
    head->m_transparency = 30.0f;
    MDef().SetNodeData(*head);
    MDef().TogleTransparency(*head);
    EXPECT_EQ(0.0f, Read(MDef(), Node::kGeometry, "head")->m_transparency);
    MDef().TogleTransparency(*head);
    EXPECT_EQ(30.0f, Read(MDef(), Node::kGeometry, "head")->m_transparency);
    // The stock's file gives it 50.
    NodePointer stock = Read(MDef(), Node::kStock, "stock");
    MDef().TogleTransparency(*stock);
    EXPECT_EQ(0.0f, stock->m_transparency);
    MDef().TogleTransparency(*stock);
    // Compared with a tolerance, because the value started as a fraction in the file and was
    // multiplied by 100.
    EXPECT_NEAR(50.0f, stock->m_transparency, 1e-4);
    // A tool's: all its parts; a part's: its own.
    NodePointer tool = Read(MDef(), Node::kTool, "tool");
    MDef().TogleTransparency(*tool);
    for (const int part :
         {Node::kToolExtension, Node::kToolHolder, Node::kToolCutting, Node::kToolShank})
        EXPECT_EQ(50.0f, Read(MDef(), part, "tool")->m_transparency);
    MDef().TogleTransparency(*holder);
    // The holder node was read before the tool's toggle and its field is out of date. The result 0
    // shows that the toggle starts from the stored 50 and not from the node passed in.
    EXPECT_EQ(0.0f, Read(MDef(), Node::kToolHolder, "tool")->m_transparency);
    EXPECT_EQ(50.0f, Read(MDef(), Node::kToolCutting, "tool")->m_transparency);
    EXPECT_EQ(revision, MDef().GetKinematicsRevision());
}

TEST_F(MachineDefinition, HighlightsAreKeptInTheirOrder)
{
    m_facade->LoadMachineDefinition(CopyMachine("mill3x.xml"), nullptr);
    EXPECT_EQ(Names{}, MDef().GetHighlighted());
    MDef().Highlight(*Read(MDef(), Node::kFixture, "vise"));
    MDef().Highlight(*Read(MDef(), Node::kToolCutting, "tool"));
    // A repeated highlight must neither add a second entry nor move vise behind tool.
    MDef().Highlight(*Read(MDef(), Node::kFixture, "vise"));
    // The cutting part above already brought in the ID "tool", so highlighting the tool itself
    // adds nothing.
    MDef().Highlight(*Read(MDef(), Node::kTool, "tool"));
    // Neither the machine nor the magazine have an ID to give.
    MDef().Highlight(*Machine());
    MDef().Highlight(*MakeNode(Node::kMagazine));
    // The list holds bare IDs: the owner is needed to find the node but does not appear in the
    // result.
    MDef().Highlight(*MakeNode(Node::kGeometry, "head2_body", "head2"));
    EXPECT_EQ((Names{"vise", "tool", "head2_body"}), MDef().GetHighlighted());
    // Removing a node also takes its ID off the list; the other entries keep their order.
    MDef().RemoveNode(*MakeNode(Node::kTool, "tool"));
    EXPECT_EQ((Names{"vise", "head2_body"}), MDef().GetHighlighted());
    MDef().UnhighlightAll();
    EXPECT_EQ(Names{}, MDef().GetHighlighted());
    MDef().Highlight(*MakeNode(Node::kCollisionCheck, "head_table"));
    EXPECT_EQ(Names{"head_table"}, MDef().GetHighlighted());

    // The reads are recorded in order, and cleared.
    MDef().ClearReads();
    Read(MDef(), Node::kGeometry, "bed");
    // Reading a part records the ID of its tool, again without the owner.
    Read(MDef(), Node::kToolShank, "tool2", "head2");
    EXPECT_EQ((Names{"bed", "tool2"}), MDef().GetReads());
    MDef().ClearReads();
    EXPECT_EQ(Names{}, MDef().GetReads());
}

} // namespace
} // namespace test_machine_definition
