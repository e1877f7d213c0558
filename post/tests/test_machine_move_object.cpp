/*
 * Moves objects between parents in a small machine and checks that the tree, the name map, the
 * observers and the listener's events still agree. MapText and MachineText turn map and tree into
 * one string, so a single comparison covers both and a difference shows as readable text.
 * MoveFixture builds the same machine for each test. One test moves a subtree, one moves objects
 * up the chain and back, and one tries moves that must throw and leave all of that state as it
 * was.
 */
#include "foundation/misc/qvException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/tests/machine_definition_fixture.h"
#include "post/tests/machine_model_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_machine_move_object
{

namespace
{

using machine_model_oracle::ExpectError;
using machine_model_oracle::TriangleMesh;
using veskan::mkdKinematicObjectPointer;
using veskan::qvVeskinMachDef;

using machine_definition_fixture::kMain;
using machine_definition_fixture::LinearAxis;
using machine_definition_fixture::Pointer;
using machine_definition_fixture::Transform;
using machine_definition_fixture::TreeText;
using machine_definition_fixture::Workpiece;

// Each map entry with the name of the object its node holds and that node's parent.
std::string MapText(const veskan::qvObjectMap& objectMap)
{
    std::string text;
    for (const auto& entry : objectMap)
    {
        const veskan::accessortreenode access(*entry.second.m_node);
        // An object at the top hangs under a root node that exists but holds a null value, so
        // nothing follows the "<", as in "table:8@table<".
        const auto* parent = access.GetParent();
        text += entry.first + ":" + std::to_string(entry.second.m_kind) + "@" +
                entry.second.m_node->GetValue()->GetName() + "<" +
                (parent->GetValue().IsNull() ? std::string() : parent->GetValue()->GetName()) + " ";
    }
    return text;
}

std::string MachineText(const qvVeskinMachDef& machine)
{
    return "[" + TreeText(machine.GetTree(kMain).GetRoot()) + "] {" +
           MapText(machine.GetObjectMap(kMain)) + "}";
}

//   table (transform)
//     x (axis)
//       holder (transform)
//         wp (workpiece)
//   spindle (transform)
class MoveFixture : public machine_definition_fixture::ListenedMachine
{
protected:
    MoveFixture()
    {
        // Each pair is an object and its parent, with parents listed before their children; a null
        // parent puts the object at the top.
        Build({{m_table, Pointer()},
               {m_x, m_table},
               {m_holder, m_x},
               {m_wp, m_holder},
               {m_spindle, Pointer()}});
    }

    Pointer m_table = Transform("table");
    Pointer m_x = LinearAxis("x");
    Pointer m_holder = Transform("holder");
    Pointer m_wp = Workpiece("wp");
    Pointer m_spindle = Transform("spindle");
};

} // namespace

TEST_F(MoveFixture, ASubtreeMovesWholeAndTheMapFollows)
{
    m_machine.MoveObject("holder", "spindle");
    // The map part runs in name order, not tree order. Holder's entry alone names a new parent, as
    // wp still hangs under holder.
    EXPECT_EQ(MachineText(m_machine), "[table(x ) spindle(holder(wp ) ) ] {holder:8@holder<spindle "
                                      "spindle:8@spindle< table:8@table< wp:16@wp<holder "
                                      "x:1@x<table }");
    // The same objects, now observed where they hang.
    EXPECT_EQ(m_machine.GetObject("wp").GetPointer(), m_wp.GetPointer());
    EXPECT_EQ(m_wp->GetObserver(), &m_machine.GetTree(kMain));
    // The subtree leaves leaf first and comes back parent first: wp goes before holder and returns
    // after it.
    EXPECT_EQ(m_listener->m_events,
              (std::vector<std::string>{"-wp", "-holder", "+holder<spindle", "+wp<holder"}));
    EXPECT_TRUE(veskan::IsObjectOrDescendant(m_machine.GetObjectMap(kMain), "spindle", "wp"));
    EXPECT_FALSE(veskan::IsObjectOrDescendant(m_machine.GetObjectMap(kMain), "table", "wp"));
}

TEST_F(MoveFixture, MovingUpTheChainAndBackAgain)
{
    // wp lands behind x, at the end of its new parent's children.
    m_machine.MoveObject("wp", "table");
    EXPECT_EQ(TreeText(m_machine.GetTree(kMain).GetRoot()), "table(x(holder ) wp ) spindle ");
    m_machine.MoveObject("wp", "holder");
    EXPECT_EQ(TreeText(m_machine.GetTree(kMain).GetRoot()), "table(x(holder(wp ) ) ) spindle ");
    // A move under the present parent puts the object last among its siblings.
    m_machine.MoveObject("x", "table");
    EXPECT_EQ(TreeText(m_machine.GetTree(kMain).GetRoot()), "table(x(holder(wp ) ) ) spindle ");
}

TEST_F(MoveFixture, ARefusedMoveChangesNothing)
{
    // An object put into the tree past the machine has no map entry.
    m_machine.GetTree(kMain).AddChild(m_machine.FindNode(kMain, "holder"), Transform("stray"));
    // Taken after stray went in, so the tree text holds stray while the map text does not.
    const std::string before = MachineText(m_machine);
    // stray hangs below both x and holder, yet the second to fourth cases expect other errors. The
    // parent's name and the below-itself rule must therefore be checked before the names in the
    // subtree.
    const struct
    {
        const char* name;
        std::function<void()> move;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"unknown object", [&] { m_machine.MoveObject("nothere", "spindle"); }, 10,
         "Unknown object name (nothere)"},
        {"unknown parent", [&] { m_machine.MoveObject("holder", "nothere"); }, 10,
         "Unknown object name (nothere)"},
        {"below itself", [&] { m_machine.MoveObject("x", "x"); }, 0,
         "Cannot move an object below itself: x"},
        {"below its own child", [&] { m_machine.MoveObject("x", "wp"); }, 0,
         "Cannot move an object below itself: x"},
        {"unmapped object in the subtree", [&] { m_machine.MoveObject("x", "spindle"); }, 10,
         "Unknown object name (stray)"},
    };
    // The cases run in turn on one machine, so a move that went half through would also upset the
    // cases after it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectError(c.move, c.code, c.text);
        EXPECT_EQ(MachineText(m_machine), before);
        EXPECT_TRUE(m_listener->m_events.empty());
        EXPECT_EQ(m_wp->GetObserver(), &m_machine.GetTree(kMain));
    }
}

} // namespace test_machine_move_object
