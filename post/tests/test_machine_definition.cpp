/*
 * Tests a machine definition as a whole: the main tree and the magazines, each with a map from
 * name to kind and tree node. Many tests write trees and maps as text and compare it with a
 * literal or with the text from before a call, which shows both that the two agree and that a
 * failed call changed nothing. The fixture adds a listener, so the order of add and remove events
 * is checked as well. Further groups cover visiting, scaling, copying, mesh checks, the adaptation
 * of 1.3 machines and the copying of preprocessor files.
 */
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdGeometryChecker.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvFileAccessException.h"
#include "post/machine/qvMachineSimulatorException.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/machine/qvXMLVersionValidator.h"
#include "post/tests/machine_definition_fixture.h"
#include "post/tests/machine_model_oracle.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace test_machine_definition
{

namespace
{

using machine_model_oracle::CaughtError;
using machine_model_oracle::ExpectError;
using machine_model_oracle::TriangleMesh;
using veskan::mkdKinematicObjectPointer;
using veskan::mkdMeshPointer;
using veskan::qvMapValue;
using veskan::qvVeskinMachDef;

using machine_definition_fixture::kMain;
using machine_definition_fixture::kMetric;
using machine_definition_fixture::LinearAxis;
using machine_definition_fixture::Mesh;
using machine_definition_fixture::Pointer;
using machine_definition_fixture::Transform;
using machine_definition_fixture::TreeText;
using machine_definition_fixture::Workpiece;
// Comparing two lists compares their order too, so expected names stand in the order the function
// must return them.
typedef std::list<std::string> Names;

const std::string kNameExists = "An object of this name already exists";
const std::string kNullPointer = "Accessing QV_NULL pointer";
const std::string kUnknownMagazine = "Unknown magazine tree";

// Pass an empty mesh pointer to get a geometry without a mesh, as the scaling and checker tests
// do. The default is evaluated anew for each call.
Pointer Geometry(const std::string& name, const mkdMeshPointer& mesh = Mesh())
{
    return Pointer(new veskan::mkdPolygonalGeometry(name, mesh, name + ".stl", kMetric));
}

Pointer RotaryAxis(const std::string& name)
{
    return Pointer(new veskan::mkdRotationalAxis(name, cadcam::qvTPoint3d<float>(0, 0, 1),
                                                 cadcam::qvTPoint3d<float>(0, 0, 0), kMetric));
}

Pointer HeldTool(const std::string& name)
{
    const misc::qvAutoPointer<cadcam::qvTool> tool(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
    const mmedia::qvAppearance appearance;
    return Pointer(new veskan::mkdHeldTool(name, tool, 1.0, "", appearance, appearance, appearance,
                                           appearance, kMetric));
}

// The trees and maps of a machine as text: each map entry as name, kind and
// the name of the object its node holds.

std::string MapText(const veskan::qvObjectMap& objectMap)
{
    std::string text;
    // Entries come out in name order whatever the order of insertion, so this part of the text is
    // stable. The name after the @ is read through the node, so an entry tied to the wrong node
    // shows up.
    for (const auto& entry : objectMap)
        text += entry.first + ":" + std::to_string(entry.second.m_kind) + "@" +
                entry.second.m_node->GetValue()->GetName() + " ";
    return text;
}

// A machine holding just the transform spindle gives "main [spindle ] {spindle:8@spindle }".
// Siblings in the brackets keep their insertion order, whereas the braces are sorted by name.
// Matrices, units and flags do not appear, so equal texts say nothing about them.
std::string MachineText(const qvVeskinMachDef& machine)
{
    std::string text = "main [" + TreeText(machine.GetTree(kMain).GetRoot()) + "] {" +
                       MapText(machine.GetObjectMap(kMain)) + "}";
    for (const auto& magazine : machine.GetMagazines())
        text += " " + magazine.first + " [" + TreeText(magazine.second.m_tree.GetRoot()) + "] {" +
                MapText(magazine.second.m_objectMap) + "}";
    return text;
}

// A machine with a listener:
//   table (transform)
//     x (axis)
//       wp (workpiece)
//     clamp (geometry)
//   spindle (transform)
class MachineFixture : public machine_definition_fixture::ListenedMachine
{
protected:
    MachineFixture()
    {
        // Parents are listed ahead of their children, and an empty pointer means top level. The
        // order of x and clamp below table matters, as the tests expect it in tree texts and
        // removal events. The tests also count on an empty event list once this is done.
        Build({{m_table, Pointer()},
               {m_x, m_table},
               {m_wp, m_x},
               {m_clamp, m_table},
               {m_spindle, Pointer()}});
    }

    // The initialisers run before the constructor body, so the objects exist when Build receives
    // them. The tests keep these pointers to compare identity, not just names.
    Pointer m_table = Transform("table");
    Pointer m_x = LinearAxis("x");
    Pointer m_wp = Workpiece("wp");
    Pointer m_clamp = Geometry("clamp");
    Pointer m_spindle = Transform("spindle");
};

// --- kinds and names ---------------------------------------------------------

struct KindCase
{
    Pointer object;
    // The codes are distinct powers of two, so several can be joined into one mask, as AXES does
    // for the axis kinds.
    int kind;
};

TEST(MachineObjectKinds, EachObjectEntersTheCodeOfItsKind)
{
    // The objects all go into one machine, so the names in this table have to be unique. The two
    // housing cases show that the name part is recognised at the start and in the middle of a
    // name.
    const KindCase cases[] = {
        {LinearAxis("x"), 1},
        {Geometry("base"), 2},
        {Pointer(new veskan::mkdDynamicGeometry("dynamic", "", kMetric)), 2},
        {HeldTool("tool"), 4},
        {Transform("frame"), 8},
        {Workpiece("wp"), 16},
        {Pointer(new veskan::mkdStockGeometry("stock", Mesh(), "", kMetric)), 32},
        {Pointer(new veskan::mkdToolpathGeometry("path", "", kMetric)), 64},
        {Pointer(new veskan::mkdInitialStock("blank", Mesh(), "", kMetric)), 128},
        {Geometry("mh_clamp"), 256},
        {Geometry("left_mh_cover"), 256},
        // Only plain geometries are housings by their name.
        {Workpiece("mh_part"), 16},
        {RotaryAxis("c"), 512},
        {Pointer(new veskan::mkdFixture("vice", Mesh(), "", kMetric)), 1024},
        {Pointer(new veskan::mkdWireEDMHead("head", Mesh(), "", "upper", kMetric)), 2048},
    };
    qvVeskinMachDef machine(kMetric, true);
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.object->GetName());
        machine.AddObject(c.object, Pointer(), kMain);
        const auto entry = machine.GetObjectMap(kMain).find(c.object->GetName());
        // A fatal check, because the lines after it dereference the iterator.
        ASSERT_NE(entry, machine.GetObjectMap(kMain).end());
        EXPECT_EQ(entry->second.m_kind, c.kind);
        // Compares the pointers: the node must hold the very object that was added.
        EXPECT_EQ(entry->second.m_node->GetValue(), c.object);
    }

    const veskan::qvObjectMap& objectMap = machine.GetObjectMap(kMain);
    EXPECT_EQ(veskan::NamesOfKind(objectMap, 2), (Names{"base", "dynamic"}));
    EXPECT_EQ(veskan::NamesOfKind(objectMap, 256), (Names{"left_mh_cover", "mh_clamp"}));
    // Kind 0 filters nothing, so the count has to match the whole table.
    EXPECT_EQ(veskan::NamesOfKind(objectMap, 0).size(), std::size(cases));
    EXPECT_EQ(machine.GetAxisNames(), (Names{"c", "x"}));
    EXPECT_EQ(machine.GetTransformNames(), (Names{"frame"}));
    // The two kinds are merged by name, not listed one after the other: frame stands between the
    // axes c and x.
    EXPECT_EQ(machine.GetAxisAndTransformNames(), (Names{"c", "frame", "x"}));
    EXPECT_EQ(veskan::GetToolNames(objectMap), (Names{"tool"}));
    EXPECT_EQ(veskan::GetWorkpieceNames(objectMap), (Names{"mh_part", "wp"}));
}

// Workpiece names in the order of adding, and the name that must be chosen; an empty expectation
// goes with a machine that has no workpiece.
struct PreferenceCase
{
    Names workpieces;
    std::string expected;
};

// The two special names win in this fixed order. Failing both, the first name in map order is
// taken: b is added before a, yet a is the answer.
TEST(MachineObjectNames, WorkpiecePreferredOverWerkstueckOverTheFirst)
{
    const PreferenceCase cases[] = {
        {{"a", "werkstueck", "workpiece"}, "workpiece"},
        {{"a", "werkstueck"}, "werkstueck"},
        {{"b", "a"}, "a"},
        {{}, ""},
    };
    for (const PreferenceCase& c : cases)
    {
        // Each case needs its own machine, since a special name left from an earlier case would
        // win again.
        qvVeskinMachDef machine(kMetric, true);
        for (const std::string& name : c.workpieces)
            machine.AddObject(Workpiece(name), Pointer(), kMain);
        // Other kinds do not count.
        machine.AddObject(Geometry("workpiece_stand"), Pointer(), kMain);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(veskan::FindWorkpieceName(machine.GetObjectMap(kMain)), c.expected);
    }
}

TEST(MachineObjectNames, ToolPreferredOverTheFirst)
{
    qvVeskinMachDef machine(kMetric, true);
    EXPECT_EQ(veskan::FindToolName(machine.GetObjectMap(kMain)), "");
    machine.AddObject(HeldTool("t2"), Pointer(), kMain);
    machine.AddObject(HeldTool("t1"), Pointer(), kMain);
    // t1 is chosen although t2 was added first, because the names come from the map in sorted
    // order.
    EXPECT_EQ(veskan::FindToolName(machine.GetObjectMap(kMain)), "t1");
    machine.AddObject(HeldTool("tool"), Pointer(), kMain);
    EXPECT_EQ(veskan::FindToolName(machine.GetObjectMap(kMain)), "tool");
    // Given a list directly, the function does not sort: with c absent it returns the first
    // element, b, and not a.
    EXPECT_EQ(veskan::PreferredName({"b", "a"}, "c"), "b");
}

TEST_F(MachineFixture, WorkpieceForAnObjectIsItsOwnOrOneBelowIt)
{
    // This is a reference to the live map, so the checks further down see the added workpiece and
    // the removal.
    const veskan::qvObjectMap& objectMap = m_machine.GetObjectMap(kMain);
    EXPECT_EQ(veskan::FindWorkpieceFor(objectMap, "table"), "wp");
    EXPECT_EQ(veskan::FindWorkpieceFor(objectMap, "x"), "wp");
    EXPECT_EQ(veskan::FindWorkpieceFor(objectMap, "wp"), "wp");
    // Having no workpiece below is an error, not an empty result, both for the transform spindle
    // with nothing under it and for the leaf clamp.
    ExpectError([&] { veskan::FindWorkpieceFor(objectMap, "spindle"); }, 0,
                "No workpice or descendant found for object:spindle");
    ExpectError([&] { veskan::FindWorkpieceFor(objectMap, "clamp"); }, 0,
                "No workpice or descendant found for object:clamp");

    // A second workpiece elsewhere: the one below the object is found.
    m_machine.AddObject(Workpiece("a_part"), m_spindle, kMain);
    EXPECT_EQ(veskan::FindWorkpieceFor(objectMap, "table"), "wp");
    EXPECT_EQ(veskan::FindWorkpieceFor(objectMap, "spindle"), "a_part");
    // Removing x takes wp along. After that table has no workpiece below it, and the one under
    // spindle must not be offered in its place.
    m_machine.RemoveObjectByName("x");
    ExpectError([&] { veskan::FindWorkpieceFor(objectMap, "table"); }, 0,
                "No workpice or descendant found for object:table");
}

TEST_F(MachineFixture, DescendantsAndChildrenOfAKindAreFoundThroughTheMap)
{
    const veskan::qvObjectMap& objectMap = m_machine.GetObjectMap(kMain);
    // An object counts as belonging to itself.
    EXPECT_TRUE(veskan::IsObjectOrDescendant(objectMap, "table", "table"));
    EXPECT_TRUE(veskan::IsObjectOrDescendant(objectMap, "table", "wp"));
    EXPECT_FALSE(veskan::IsObjectOrDescendant(objectMap, "x", "clamp"));
    EXPECT_FALSE(veskan::IsObjectOrDescendant(objectMap, "wp", "table"));
    // That holds only for names in the map: an unknown name is not even its own descendant, and
    // asking raises no error.
    EXPECT_FALSE(veskan::IsObjectOrDescendant(objectMap, "nothere", "nothere"));

    // The output argument is written only when a child is found. The marker text makes a write on
    // failure visible at the end of the test.
    std::string child = "unchanged";
    EXPECT_TRUE(veskan::FindChildOfKind(objectMap, "table", qvMapValue::POLYGONAL_GEOMETRY, child));
    EXPECT_EQ(child, "clamp");
    EXPECT_TRUE(veskan::FindChildOfKind(objectMap, "table", qvMapValue::TRANSLATIONAL_AXIS, child));
    EXPECT_EQ(child, "x");
    child = "unchanged";
    // Children only, and the kind exactly: a mask finds nothing.
    EXPECT_FALSE(veskan::FindChildOfKind(objectMap, "table", qvMapValue::WORKPIECE, child));
    EXPECT_FALSE(veskan::FindChildOfKind(objectMap, "table", qvMapValue::AXES, child));
    EXPECT_FALSE(veskan::FindChildOfKind(objectMap, "nothere", qvMapValue::WORKPIECE, child));
    EXPECT_EQ(child, "unchanged");
}

// --- trees, maps and magazines -----------------------------------------------

TEST_F(MachineFixture, MagazinesAreFoundByNameAndTheEmptyNameIsTheMainTree)
{
    // Compares addresses, so both names must lead to the same tree and not to equal copies.
    EXPECT_EQ(&m_machine.GetTree(kMain), &m_machine.GetTree(""));
    EXPECT_EQ(m_machine.GetObject("wp"), m_wp);
    EXPECT_EQ(m_machine.FindNode(kMain, "x")->GetValue(), m_x);
    // GetTree takes the empty name as the main tree, but GetMagazineTree refuses it: the main tree
    // is not a magazine.
    ExpectError([&] { m_machine.GetMagazineTree(""); }, 0, kUnknownMagazine);
    ExpectError([&] { m_machine.GetMagazineTree("tools"); }, 0, kUnknownMagazine);
    ExpectError([&] { m_machine.GetTree("tools"); }, 0, kUnknownMagazine);
    ExpectError([&] { m_machine.GetObjectMap("tools"); }, 0, kUnknownMagazine);
    // With an unknown magazine the question itself fails; false is returned only for a missing
    // object in a known one.
    ExpectError([&] { m_machine.ContainsObject("wp", "tools"); }, 0, kUnknownMagazine);

    // A magazine comes into being with its first object.
    m_machine.AddObject(HeldTool("t1"), Pointer(), "tools");
    EXPECT_EQ(TreeText(m_machine.GetMagazineTree("tools").GetRoot()), "t1 ");
    EXPECT_TRUE(m_machine.ContainsObject("t1", "tools"));
    EXPECT_FALSE(m_machine.ContainsObject("t1", kMain));
    // One event in the list also confirms that none of the failed lookups above reached the
    // listener.
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"+t1"}));
}

TEST_F(MachineFixture, AnUnknownNameIsAnErrorOfTheMachineModel)
{
    const misc::qvException error = CaughtError([&] { m_machine.GetObject("nothere"); });
    EXPECT_EQ(error.GetErrorCode(), 10u);
    EXPECT_EQ(error.GetErrorMessage(), "Unknown object name (nothere)");
    // The variable above is of the base class and cannot show the derived type, so a second lookup
    // is caught by its class here.
    try
    {
        m_machine.FindNode(kMain, "nothere");
        FAIL() << "no error";
    }
    catch (const veskan::qvMachineSimulatorException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 10u);
    }
}

TEST_F(MachineFixture, ANameIsUniqueInOneMapNotAcrossMagazines)
{
    ExpectError([&] { m_machine.AddObject(Geometry("wp"), Pointer(), kMain); }, 0, kNameExists);
    // Each magazine has its own map, so wp may exist in the main machine, in heads and in tools at
    // once, as three different objects.
    m_machine.AddObject(Geometry("wp"), Pointer(), "heads");
    m_machine.AddObject(Geometry("wp"), Pointer(), "tools");
    ExpectError([&] { m_machine.AddObject(Geometry("wp"), Pointer(), "tools"); }, 0, kNameExists);
    EXPECT_NE(m_machine.GetObject("wp", "heads"), m_machine.GetObject("wp", "tools"));
    EXPECT_EQ(m_machine.GetObject("wp", kMain), m_wp);
}

// One way for AddObject to fail, with the code and text it must give; the name only labels the
// trace.
struct FailedAddCase
{
    const char* name;
    std::function<void(qvVeskinMachDef&)> add;
    // In these cases 10 stands for a name that was looked up and not found, and 0 for the
    // remaining errors.
    uint32_t code;
    std::string text;
};

TEST_F(MachineFixture, AFailedAddLeavesEverythingUnchanged)
{
    const FailedAddCase cases[] = {
        {"empty object", [](qvVeskinMachDef& m) { m.AddObject(Pointer(), Pointer(), kMain); }, 0,
         kNullPointer},
        {"empty object for a new magazine",
         [](qvVeskinMachDef& m) { m.AddObject(Pointer(), Pointer(), "tools"); }, 0, kNullPointer},
        {"duplicate name",
         [](qvVeskinMachDef& m) { m.AddObject(Geometry("clamp"), Pointer(), kMain); }, 0,
         kNameExists},
        {"unknown parent",
         [](qvVeskinMachDef& m) { m.AddObject(Geometry("new"), Transform("nothere"), kMain); }, 10,
         "Unknown object name (nothere)"},
        // The parent is looked up in the magazine's own map.
        {"parent of another map",
         [](qvVeskinMachDef& m) { m.AddObject(Geometry("new"), Transform("table"), "tools"); }, 10,
         "Unknown object name (table)"},
    };
    // Taken once for all cases: each must leave the machine as it was, so none needs a fresh one,
    // and a change left behind by one case would fail there.
    const std::string before = MachineText(m_machine);
    for (const FailedAddCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvException error = CaughtError([&] { c.add(m_machine); });
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.GetErrorMessage(), c.text);
        EXPECT_EQ(MachineText(m_machine), before);
        // The first object creates a magazine, so an add to tools that fails must not leave an
        // empty tools behind.
        EXPECT_TRUE(m_machine.GetMagazines().empty());
        EXPECT_TRUE(m_listener->m_events.empty());
    }
}

TEST_F(MachineFixture, AnUnknownParentIsReportedAsAPlainError)
{
    // The derived class is caught first, since behind the base handler it could not be reached.
    // AddObject passes on code 10 from the lookup but as a plain qvException, so a caller catching
    // only qvMachineSimulatorException does not get it.
    try
    {
        m_machine.AddObject(Geometry("new"), Transform("nothere"), kMain);
        FAIL() << "no error";
    }
    catch (const veskan::qvMachineSimulatorException&)
    {
        FAIL() << "the class of the lookup's error is dropped";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 10u);
    }
}

// Events read "+name<parent" for an add below a parent, "+name" at top level and "-name" for a
// removal.
TEST_F(MachineFixture, AddTellsTheListenersWithTheParent)
{
    m_machine.AddObject(Geometry("cover"), m_spindle, kMain);
    m_machine.AddObject(Transform("top"), Pointer(), kMain);
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"+cover<spindle", "+top"}));
    EXPECT_EQ(TreeText(m_machine.GetTree(kMain).GetRoot()),
              "table(x(wp ) clamp ) spindle(cover ) top ");
}

TEST_F(MachineFixture, RemoveTakesTheChildrenFirst)
{
    m_machine.RemoveObject(m_table, kMain);
    // Depth first with the object itself last: wp goes before x, the siblings x and clamp follow
    // in insertion order, and table ends the list. A listener therefore hears of a child before
    // its parent is gone.
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"-wp", "-x", "-clamp", "-table"}));
    EXPECT_EQ(MachineText(m_machine), "main [spindle ] {spindle:8@spindle }");
    // The removed objects no longer follow the tree.
    EXPECT_EQ(m_x->GetObserver(), nullptr);
    EXPECT_EQ(m_wp->GetObserver(), nullptr);
    // Objects outside the removed branch go on reporting to the tree.
    EXPECT_EQ(m_spindle->GetObserver(), &m_machine.GetTree(kMain));
}

TEST_F(MachineFixture, RemoveByNameAndRemoveDescendants)
{
    m_machine.RemoveDescendants("table");
    // The object named in the call stays, together with its map entry; only what lies below it
    // goes.
    EXPECT_EQ(MachineText(m_machine), "main [table spindle ] {spindle:8@spindle table:8@table }");
    m_machine.RemoveObjectByName("table");
    EXPECT_EQ(MachineText(m_machine), "main [spindle ] {spindle:8@spindle }");
    // The two calls together give the same events as removing table at once.
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"-wp", "-x", "-clamp", "-table"}));
}

TEST_F(MachineFixture, AFailedRemoveLeavesEverythingUnchanged)
{
    // An object put into the tree past the machine has no map entry: the
    // removal of its parent stops before anything changes.
    m_machine.GetTree(kMain).AddChild(m_machine.FindNode(kMain, "x"), Geometry("stray"));
    // Taken with the stray object already in place, so it shows in the tree part of the text but
    // not in the map part.
    const std::string before = MachineText(m_machine);
    const struct
    {
        const char* name;
        std::function<void()> remove;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"parent of an unmapped object", [&] { m_machine.RemoveObject(m_table, kMain); }, 10,
         "Unknown object name (stray)"},
        {"by name", [&] { m_machine.RemoveObjectByName("table"); }, 10,
         "Unknown object name (stray)"},
        {"descendants", [&] { m_machine.RemoveDescendants("table"); }, 10,
         "Unknown object name (stray)"},
        {"unknown object", [&] { m_machine.RemoveObject(Geometry("nothere"), kMain); }, 10,
         "Unknown object name (nothere)"},
        {"empty object", [&] { m_machine.RemoveObject(Pointer(), kMain); }, 0, kNullPointer},
        {"unknown magazine", [&] { m_machine.RemoveObject(m_table, "tools"); }, 0,
         kUnknownMagazine},
    };
    // All cases run on the same machine, which works because each must leave it unchanged. The
    // second and third reach the stray object from table by other routes and have to stop just as
    // early as the first.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectError(c.remove, c.code, c.text);
        EXPECT_EQ(MachineText(m_machine), before);
        EXPECT_TRUE(m_listener->m_events.empty());
        // The text does not show observers, so this is checked apart: a removal that let go of its
        // objects before noticing the failure would be caught here.
        EXPECT_EQ(m_wp->GetObserver(), &m_machine.GetTree(kMain));
    }
}

TEST_F(MachineFixture, MountingTwiceLeavesOneSetOfTheMagazine)
{
    const Pointer holder = Transform("holder");
    const Pointer tool = HeldTool("tool");
    m_machine.AddObject(holder, Pointer(), "tools");
    m_machine.AddObject(tool, holder, "tools");
    m_machine.AddObject(Geometry("old_tool"), m_spindle, kMain);
    // Drops the events of the setup, so that the list compared below holds those of the two
    // mounts.
    m_listener->m_events.clear();

    m_machine.MountMagazine("spindle", "tools");
    // The first mount clears old_tool from the spindle and hangs holder and tool there. The second
    // has to take this pair off again before adding it, or the names would already exist in the
    // main map.
    m_machine.MountMagazine("spindle", "tools");
    // The magazine still lists both objects after the mount, so mounting does not empty it.
    EXPECT_EQ(MachineText(m_machine),
              "main [table(x(wp ) clamp ) spindle(holder(tool ) ) ] {clamp:2@clamp holder:8@holder "
              "spindle:8@spindle table:8@table tool:4@tool wp:16@wp x:1@x } tools [holder(tool ) ] "
              "{holder:8@holder tool:4@tool }");
    // Removals run from child to parent and adds from parent to child: tool leaves before holder
    // but arrives after it.
    EXPECT_EQ(m_listener->m_events,
              (std::vector<std::string>{"-old_tool", "+holder<spindle", "+tool<holder", "-tool",
                                        "-holder", "+holder<spindle", "+tool<holder"}));
    // The magazine's own instances, now following the spindle.
    EXPECT_EQ(m_machine.GetObject("tool"), tool);
    // The same pointer is found under both maps: the object belongs to the main tree and the
    // magazine at once.
    EXPECT_EQ(m_machine.GetObject("tool", "tools"), tool);
    EXPECT_EQ(holder->GetObserver(), &m_machine.GetTree(kMain));
}

TEST_F(MachineFixture, AMountThatCannotCompleteChangesNothing)
{
    m_machine.AddObject(Geometry("clamp"), Pointer(), "tools");
    m_machine.AddObject(Geometry("old_tool"), m_spindle, kMain);
    m_listener->m_events.clear();
    const std::string before = MachineText(m_machine);
    // The main machine has its own clamp below table, outside the branch that a mount replaces, so
    // the names would clash. This has to be noticed before old_tool is taken off, or the spindle
    // would be left bare.
    ExpectError([&] { m_machine.MountMagazine("spindle", "tools"); }, 0, kNameExists);
    ExpectError([&] { m_machine.MountMagazine("spindle", "heads"); }, 0, kUnknownMagazine);
    // The empty name, which elsewhere means the main tree, is not accepted as a magazine to mount.
    ExpectError([&] { m_machine.MountMagazine("spindle", ""); }, 0, kUnknownMagazine);
    ExpectError([&] { m_machine.MountMagazine("nothere", "tools"); }, 10,
                "Unknown object name (nothere)");
    // One comparison covers all four failures, as none of them may change a tree or a map.
    EXPECT_EQ(MachineText(m_machine), before);
    EXPECT_TRUE(m_listener->m_events.empty());
}

// --- visiting ----------------------------------------------------------------

// Notes each visited object with the parent the traversal gave it.
class Recorder : public veskan::mkdKOSimConstVisitor
{
public:
    // Each overload ends in Note, so the text tells the order of the visits and the parents but
    // not which overload was chosen.
    void Visit(const veskan::mkdWireEDMHead& o) override { Note(o); }
    void Visit(const veskan::mkdInitialStock& o) override { Note(o); }
    void Visit(const veskan::mkdStockGeometry& o) override { Note(o); }
    void Visit(const veskan::mkdFixture& o) override { Note(o); }
    void Visit(const veskan::mkdWorkPiece& o) override { Note(o); }
    void Visit(const veskan::mkdTranslationalAxis& o) override { Note(o); }
    void Visit(const veskan::mkdRotationalAxis& o) override { Note(o); }
    void Visit(const veskan::mkdCoordinateTransform& o) override { Note(o); }
    void Visit(const veskan::mkdHeldTool& o) override { Note(o); }
    void Visit(const veskan::mkdToolpathGeometry& o) override { Note(o); }
    void Visit(const veskan::mkdPolygonalGeometry& o) override { Note(o); }
    void Visit(const veskan::mkdKinematicObject& o) override { Note(o); }

    std::string m_text;

private:
    void Note(const veskan::mkdKinematicObject& object)
    {
        m_text += object.GetName();
        // The parent is null for a top-level object and must be tested before use. The child y of
        // b is written "y<b", the top-level b just "b".
        if (!GetParent().IsNull())
            m_text += "<" + GetParent()->GetName();
        m_text += " ";
    }
};

// The same through the non-const objects.
class MutableRecorder : public veskan::mkdKOSimVisitor
{
public:
    // The non-const visitor is a base class of its own with its own signatures, so the overloads
    // are repeated here without const.
    void Visit(veskan::mkdWireEDMHead& o) override { Note(o); }
    void Visit(veskan::mkdInitialStock& o) override { Note(o); }
    void Visit(veskan::mkdStockGeometry& o) override { Note(o); }
    void Visit(veskan::mkdFixture& o) override { Note(o); }
    void Visit(veskan::mkdWorkPiece& o) override { Note(o); }
    void Visit(veskan::mkdTranslationalAxis& o) override { Note(o); }
    void Visit(veskan::mkdRotationalAxis& o) override { Note(o); }
    void Visit(veskan::mkdCoordinateTransform& o) override { Note(o); }
    void Visit(veskan::mkdHeldTool& o) override { Note(o); }
    void Visit(veskan::mkdToolpathGeometry& o) override { Note(o); }
    void Visit(veskan::mkdPolygonalGeometry& o) override { Note(o); }
    void Visit(veskan::mkdKinematicObject& o) override { Note(o); }

    std::string m_text;

private:
    void Note(veskan::mkdKinematicObject& object)
    {
        m_text += object.GetName();
        if (!GetParent().IsNull())
            m_text += "<" + GetParent()->GetName();
        m_text += " ";
    }
};

TEST(MachineVisits, VisitAllGoesByNamePerLevelAndVisitTreeByInsertion)
{
    // c first, then b with the children z and then y, and a below y.
    qvVeskinMachDef machine(kMetric, true);
    // Kept in variables because they are needed again as parents.
    const Pointer b = Transform("b");
    const Pointer y = Transform("y");
    machine.AddObject(Transform("c"), Pointer(), kMain);
    machine.AddObject(b, Pointer(), kMain);
    machine.AddObject(Geometry("z"), b, kMain);
    machine.AddObject(y, b, kMain);
    machine.AddObject(Geometry("a"), y, kMain);

    Recorder byName;
    machine.VisitAll(byName);
    // Names decide within each level, and the walk goes down before it goes on. So b precedes c
    // although c was added first, and below b comes y with its child a, and only then z.
    EXPECT_EQ(byName.m_text, "b y<b a<y z<b c ");
    MutableRecorder byNameMutable;
    machine.VisitAll(byNameMutable);
    EXPECT_EQ(byNameMutable.m_text, byName.m_text);

    Recorder byInsertion;
    machine.VisitTree(byInsertion, kMain);
    // The same machine in the order of adding: c first, and z before y.
    EXPECT_EQ(byInsertion.m_text, "c b z<b y<b a<y ");

    Recorder from;
    machine.VisitFrom(from, "y", kMain);
    // The walk starts at y, yet y still reports b as its parent, so the parent comes from the tree
    // and not from the starting point.
    EXPECT_EQ(from.m_text, "y<b a<y ");
    // Asking for an unknown magazine is an error and not an empty walk.
    ExpectError([&] { machine.VisitTree(from, "tools"); }, 0, kUnknownMagazine);
}

TEST(MachineVisits, TheDescribedOrderOfTopLevelObjects)
{
    // b (added first, with the child a) and c.
    qvVeskinMachDef machine(kMetric, true);
    const Pointer b = Transform("b");
    machine.AddObject(b, Pointer(), kMain);
    machine.AddObject(Geometry("a"), b, kMain);
    machine.AddObject(Transform("c"), Pointer(), kMain);
    Recorder byName;
    machine.VisitAll(byName);
    // The child a follows b directly; a walk level by level would give c before a.
    EXPECT_EQ(byName.m_text, "b a<b c ");
    machine.AddObject(Transform("_first"), Pointer(), "tools");
    machine.AddObject(Transform("second"), Pointer(), "tools");
    Recorder magazine;
    machine.VisitTree(magazine, "tools");
    // Magazine objects appear in a walk of their own tree; the walk of the main machine above was
    // made before they existed.
    EXPECT_EQ(magazine.m_text, "_first second ");
}

// --- scaling -----------------------------------------------------------------

std::vector<float> Coordinates(const mkdMeshPointer& mesh)
{
    // Flattens the points to x, y, z, x, y, z and so on, so that a whole mesh can be compared with
    // one vector.
    std::vector<float> values;
    for (const auto& point : *mesh->GetPointList())
        values.insert(values.end(), {point.x, point.y, point.z});
    return values;
}

TEST(MachineScaling, ASharedMeshIsScaledOnce)
{
    qvVeskinMachDef machine(kMetric, true);
    // One mesh for three objects, one for a single object, and one for an object found only in a
    // magazine.
    const mkdMeshPointer shared = Mesh();
    const mkdMeshPointer own = Mesh();
    const mkdMeshPointer aside = Mesh();
    const Pointer frame = Transform("frame");
    veskan::mkdMatrix initial;
    initial.SetIdentity();
    // The translation of the initial matrix is a length, so the change of units has to reach it as
    // well as the meshes.
    initial(0, 3) = 1.0f;
    initial(2, 3) = -2.0f;
    static_cast<veskan::mkdCoordinateTransform&>(*frame).SetInitialValue(initial);
    machine.AddObject(frame, Pointer(), kMain);
    machine.AddObject(Geometry("left", shared), frame, kMain);
    machine.AddObject(Geometry("right", shared), frame, kMain);
    machine.AddObject(Pointer(new veskan::mkdFixture("vice", shared, "", kMetric)), frame, kMain);
    machine.AddObject(Geometry("single", own), frame, kMain);
    machine.AddObject(Geometry("spare", aside), Pointer(), "tools");

    machine.SetUnits(measures::qvUnitsFactory::INCH);
    // The factor is rounded to float before it multiplies, as the equality checks need the same
    // rounding as the scaled coordinates.
    const float f = static_cast<float>(1.0 / 25.4);
    const std::vector<float> expected = {0, 0, 0, 1 * f, 0, 0, 0, 2 * f, 0};
    // Three objects share this mesh. Scaled once per object, the coordinate 1 would end near
    // 0.00006 instead of 0.03937.
    EXPECT_EQ(Coordinates(shared), expected);
    EXPECT_EQ(Coordinates(own), expected);
    // Magazine-only objects stay as they were.
    EXPECT_EQ(Coordinates(aside), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0}));
    const veskan::mkdMatrix& scaled =
        static_cast<const veskan::mkdCoordinateTransform&>(*frame).GetInitialValue();
    EXPECT_EQ(scaled(0, 3), 1.0f * f);
    EXPECT_EQ(scaled(2, 3), -2.0f * f);
    EXPECT_EQ(machine.GetUnits(), measures::qvUnitsFactory::INCH);
}

TEST(MachineScaling, AMissingMeshStopsTheScalingBeforeAnythingChanges)
{
    qvVeskinMachDef machine(kMetric, true);
    const mkdMeshPointer mesh = Mesh();
    // The names put the frame and the sound mesh ahead of the empty one in name order. Scaling
    // that met the missing mesh only on its way would have changed both by then.
    const Pointer frame = Transform("a_frame");
    veskan::mkdMatrix initial;
    initial.SetIdentity();
    initial(1, 3) = 4.0f;
    static_cast<veskan::mkdCoordinateTransform&>(*frame).SetInitialValue(initial);
    machine.AddObject(frame, Pointer(), kMain);
    machine.AddObject(Geometry("b_part", mesh), Pointer(), kMain);
    machine.AddObject(Geometry("c_empty", mkdMeshPointer()), Pointer(), kMain);
    ExpectError([&] { machine.SetUnits(measures::qvUnitsFactory::INCH); }, 0, kNullPointer);
    // The factor 0 is invalid too, but the missing mesh is reported, so the meshes are looked at
    // before the factor.
    ExpectError([&] { machine.Scale(kMetric, 0.0); }, 0, kNullPointer);

    // With the empty geometry gone, the factor is the only thing left to refuse.
    machine.RemoveObjectByName("c_empty");
    ExpectError([&] { machine.Scale(kMetric, -2.0); }, 0,
                "Scale factor should be strictly greater than zero");
    EXPECT_EQ(Coordinates(mesh), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0}));
    EXPECT_EQ(static_cast<const veskan::mkdCoordinateTransform&>(*frame).GetInitialValue()(1, 3),
              4.0f);
    // The failed SetUnits must not switch the unit, or the machine would claim inches for metric
    // coordinates.
    EXPECT_EQ(machine.GetUnits(), kMetric);
}

// --- copies ------------------------------------------------------------------

const veskan::mkdKinematicTree::Node* RootOf(const veskan::mkdKinematicTree::Node& node)
{
    // Climbs until a node has no parent; a root given as input is returned itself. Comparing the
    // result with the address of a machine's root tells which machine a node belongs to.
    const veskan::mkdKinematicTree::Node* current = &node;
    while (const veskan::mkdKinematicTree::Node* parent =
               veskan::accessortreenode(*current).GetParent())
        current = parent;
    return current;
}

TEST_F(MachineFixture, ACopyOutlivesItsSourceAndLeavesTheObserversAlone)
{
    m_machine.AddObject(HeldTool("t1"), Pointer(), "tools");
    m_machine.SetName("mill");
    m_machine.SetSliderHidden("x", true);
    // A copy is made from the fixture's machine and then a copy of that copy, so the source can be
    // destroyed while the fixture's machine lives on.
    std::unique_ptr<qvVeskinMachDef> source(new qvVeskinMachDef(m_machine));
    const std::string text = MachineText(*source);
    const qvVeskinMachDef copy(*source);
    // The objects keep following the trees they followed.
    EXPECT_EQ(m_wp->GetObserver(), &m_machine.GetTree(kMain));
    // From here on the copy has to stand alone. Map entries still pointing at nodes of the source
    // would now point at destroyed ones.
    source.reset();
    EXPECT_EQ(MachineText(copy), text);
    // Trees and maps are duplicated, the objects are not: both machines hold the same instances.
    EXPECT_EQ(copy.GetObject("wp"), m_wp);
    EXPECT_EQ(copy.GetName(), "mill");
    EXPECT_EQ(copy.GetSliderHiddenFlags().at("x"), true);
    // Asked again because destroying the source is another moment at which shared objects could
    // lose their observer.
    EXPECT_EQ(m_wp->GetObserver(), &m_machine.GetTree(kMain));
    // Each map designates the nodes of its own machine.
    EXPECT_EQ(RootOf(*copy.FindNode(kMain, "wp")), &copy.GetTree(kMain).GetRoot());
    EXPECT_EQ(RootOf(*copy.FindNode("tools", "t1")), &copy.GetTree("tools").GetRoot());
    EXPECT_EQ(RootOf(*m_machine.FindNode(kMain, "wp")), &m_machine.GetTree(kMain).GetRoot());

    // The original still moves its objects.
    veskan::mkdMatrix moved;
    moved.SetIdentity();
    moved(0, 3) = 5.0f;
    // Moving table by 5 along x reaches wp through the axis x, which stands at 0 and adds nothing.
    // This works only while the objects still report to the fixture's tree.
    m_table->SetMatrix(moved);
    EXPECT_EQ(m_wp->GetMatrix()(0, 3), 5.0f);
}

// --- checks and the 1.3 adaptation -----------------------------------------

TEST(MachineGeometryChecker, PolygonalKindsNeedAMeshOthersPass)
{
    const struct
    {
        Pointer object;
        bool throws;
    } cases[] = {
        {LinearAxis("x"), false},
        {RotaryAxis("c"), false},
        {Transform("frame"), false},
        {Pointer(new veskan::mkdToolpathGeometry("path", "", kMetric)), false},
        {Geometry("part"), false},
        {Workpiece("wp"), false},
        {Geometry("empty", mkdMeshPointer()), true},
        {Pointer(new veskan::mkdWorkPiece("wp_empty", mkdMeshPointer(), "", kMetric)), true},
        {Pointer(new veskan::mkdFixture("vice", mkdMeshPointer(), "", kMetric)), true},
        {Pointer(new veskan::mkdDynamicGeometry("dynamic", "", kMetric)), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.object->GetName());
        // A new checker for each object, so that the flag starts out false and a success does not
        // carry over to the next case.
        veskan::mkdGeometryChecker checker;
        EXPECT_FALSE(checker.IsChecked());
        // The constant reference makes the call use the const form of Accept.
        const veskan::mkdKinematicObject& object = *c.object;
        if (c.throws)
        {
            // A dynamic geometry fails here as well: it is built without a mesh.
            ExpectError([&] { object.Accept(checker); }, 0, kNullPointer);
            // The flag stays false when the visit throws, so it is not set ahead of the mesh test.
            EXPECT_FALSE(checker.IsChecked());
        }
        else
        {
            object.Accept(checker);
            EXPECT_TRUE(checker.IsChecked());
        }
    }
}

TEST_F(MachineFixture, CollisionChecksKeepEveryNameTheGeometryCheckAccepts)
{
    m_machine.AddObject(Geometry("empty", mkdMeshPointer()), Pointer(), kMain);
    // Missing objects and missing meshes count as checked as well.
    EXPECT_TRUE(m_machine.CheckGeometry("clamp"));
    // Kinds that have no mesh to test, such as this axis, pass like a geometry with one.
    EXPECT_TRUE(m_machine.CheckGeometry("x"));
    EXPECT_TRUE(m_machine.CheckGeometry("empty"));
    EXPECT_TRUE(m_machine.CheckGeometry("nothere"));

    veskan::qvCollisionCheck::Group first;
    first.m_names = {"clamp", "empty"};
    // Only the first group sets its flag. The second keeps the default, which the check further
    // down expects to be 1.
    first.m_flag = 0;
    veskan::qvCollisionCheck::Group second;
    second.m_names = {"nothere", "wp"};
    m_machine.AddCollisionCheck("c1", first, second);
    // Using the name c1 again replaces the check instead of adding another. The groups are swapped
    // so that the replacement can be seen.
    m_machine.AddCollisionCheck("c1", second, first);
    ASSERT_EQ(m_machine.GetCollisionChecks().size(), 1u);
    const veskan::qvCollisionCheck& check = m_machine.GetCollisionChecks().at("c1");
    EXPECT_EQ(check.m_name, "c1");
    // The names stay in the order given, including the one that no object bears.
    EXPECT_EQ(check.m_first.m_names, (Names{"nothere", "wp"}));
    EXPECT_EQ(check.m_first.m_flag, 1);
    EXPECT_EQ(check.m_second.m_names, (Names{"clamp", "empty"}));
    EXPECT_EQ(check.m_second.m_flag, 0);
}

// Builds the layout the adaptation looks for: a transform named workpiece_transform below table,
// with a workpiece in it and no tool path.
misc::qvAutoPointer<qvVeskinMachDef> MachineWithWorkpieceTransform()
{
    misc::qvAutoPointer<qvVeskinMachDef> machine(new qvVeskinMachDef(kMetric, true));
    const Pointer table = Transform("table");
    machine->AddObject(table, Pointer(), kMain);
    const Pointer frame = Transform("workpiece_transform");
    machine->AddObject(frame, table, kMain);
    machine->AddObject(Workpiece("wp"), frame, kMain);
    return machine;
}

TEST(MachineVersion1_3, AToolPathIsAddedBelowTheWorkpieceTransformOnce)
{
    const misc::qvAutoPointer<qvVeskinMachDef> machine = MachineWithWorkpieceTransform();
    const misc::qvFileName file("old/machine.xml", true);
    // The first run adds the tool path as a further child of the transform, next to wp. The second
    // finds it there and must add nothing, so running the adaptation repeatedly does no harm.
    veskan::qvXMLVersion1_3Validator(machine, file).Validate();
    const std::string once = MachineText(*machine);
    EXPECT_EQ(once, "main [table(workpiece_transform(wp toolpath ) ) ] {table:8@table "
                    "toolpath:64@toolpath workpiece_transform:8@workpiece_transform wp:16@wp }");
    // The new object is metric like the machine it was added to.
    EXPECT_EQ(machine->GetObject("toolpath")->GetUnits(), kMetric);
    veskan::qvXMLVersion1_3Validator(machine, file).Validate();
    EXPECT_EQ(MachineText(*machine), once);
}

TEST(MachineVersion1_3, OtherMachinesStayAsTheyAre)
{
    const misc::qvFileName file("machine.xml", true);
    const std::function<void(qvVeskinMachDef&)> setups[] = {
        // No transform of that name.
        [](qvVeskinMachDef& m) { m.AddObject(Transform("workpiece"), Pointer(), kMain); },
        // An axis of that name does not count.
        [](qvVeskinMachDef& m)
        { m.AddObject(LinearAxis("workpiece_transform"), Pointer(), kMain); },
        // A tool path anywhere.
        [](qvVeskinMachDef& m)
        {
            // This machine has the transform, so only the tool path holds the adaptation back. It
            // is called path and stands at top level: its kind counts, not its name or place.
            m.AddObject(Transform("workpiece_transform"), Pointer(), kMain);
            m.AddObject(Pointer(new veskan::mkdToolpathGeometry("path", "", kMetric)), Pointer(),
                        kMain);
        },
    };
    for (const auto& setup : setups)
    {
        // Each setup gets an empty machine, as the transform of one would decide the outcome of
        // the next.
        misc::qvAutoPointer<qvVeskinMachDef> machine(
            new qvVeskinMachDef(measures::qvUnitsFactory::INCH, true));
        setup(*machine);
        const std::string before = MachineText(*machine);
        veskan::qvXMLVersion1_3Validator(machine, file).Validate();
        EXPECT_EQ(MachineText(*machine), before);
    }
}

TEST(MachineVersion1_3, FailuresAreThoseOfTheAdd)
{
    const misc::qvFileName file("machine.xml", true);
    const misc::qvAutoPointer<qvVeskinMachDef> machine = MachineWithWorkpieceTransform();
    // This object bears the name but is a plain geometry, so it does not count as a tool path. The
    // adaptation goes on to add one and runs into the name.
    machine->AddObject(Geometry("toolpath"), Pointer(), kMain);
    ExpectError([&] { veskan::qvXMLVersion1_3Validator(machine, file).Validate(); }, 0,
                kNameExists);
    // An empty machine pointer is reported as an error when Validate is called, not passed over.
    ExpectError(
        [&] {
            veskan::qvXMLVersion1_3Validator(misc::qvAutoPointer<qvVeskinMachDef>(), file)
                .Validate();
        },
        0, kNullPointer);
}

// --- preprocessor files --------------------------------------------------------

TEST(MachinePreprocessors, SourcesAreCopiedIntoTheFolderReplacingOldCopies)
{
    const qvtest::TempFolder folder;
    // The slash at the end is needed because file names are simply appended to these paths.
    const std::string sources = folder.File("sources/");
    const std::string target = folder.File("target/");
    ASSERT_TRUE(std::filesystem::create_directory(sources));
    ASSERT_TRUE(std::filesystem::create_directory(target));
    qvtest::WriteFileBytes(sources + "first.pp", "first");
    qvtest::WriteFileBytes(sources + "Second", "second");
    // An older file under the same name, with other contents, shows that copying overwrites
    // instead of skipping what exists.
    qvtest::WriteFileBytes(target + "first.pp", "old contents");

    qvVeskinMachDef machine(kMetric, true);
    // Each entry holds the full path of the source, an instance name and a number.
    machine.AddPreprocessorEntry({sources + "first.pp", "one", 0});
    machine.AddPreprocessorEntry({sources + "Second", "two", 1});
    machine.CopyPreprocessorFiles(target);
    EXPECT_EQ(qvtest::ReadFileBytes(target + "first.pp"), "first");
    // The copy bears the lower-case name the machine file writes.
    EXPECT_EQ(qvtest::ReadFileBytes(target + "second"), "second");
    EXPECT_FALSE(std::filesystem::exists(target + "Second"));
    // Copying does not alter the entries: the last one keeps its instance name.
    EXPECT_EQ(machine.GetPreprocessorEntries().back().m_instanceName, "two");

    // Copying into the sources' own folder leaves them as they are.
    machine.CopyPreprocessorFiles(sources);
    EXPECT_EQ(qvtest::ReadFileBytes(sources + "Second"), "second");
    EXPECT_FALSE(std::filesystem::exists(sources + "second"));

    // A destination that cannot be written names the destination.
    const std::string absent = folder.File("absent/");
    // Path and mode exist only in this exception class, so it is caught here instead of being
    // compared by code and text. The path is that of first.pp because it is the first entry to be
    // copied.
    try
    {
        machine.CopyPreprocessorFiles(absent);
        FAIL() << "no error";
    }
    catch (const exceptions::qvFileAccessException& e)
    {
        EXPECT_EQ(e.GetPath(), absent + "first.pp");
        // Mode 1 goes together with the wording "for writing" in the message.
        EXPECT_EQ(e.GetMode(), 1);
        EXPECT_EQ(e.GetErrorMessage(),
                  "The file " + absent + "first.pp cannot be opened for writing");
    }

    // A missing source, or one not given as a full path, names the source.
    machine.AddPreprocessorEntry({sources + "missing.pp", "three", 0});
    ExpectError([&] { machine.CopyPreprocessorFiles(target); }, 0,
                "Source file not found: " + sources + "missing.pp");
    // Needs a machine of its own, since the other one now has an entry whose source is missing.
    qvVeskinMachDef relative(kMetric, true);
    // A bare file name is refused outright and not looked up in the current folder.
    relative.AddPreprocessorEntry({"first.pp", "one", 0});
    ExpectError([&] { relative.CopyPreprocessorFiles(target); }, 0,
                "Source file has no full path: first.pp");
}

} // namespace

} // namespace test_machine_definition
