/*
 * Checks how a kinematic tree passes world matrices from a parent to its children and keeps a
 * journal of placement changes. An observing tree makes itself the observer of the objects added
 * to it. When one of them reports a new world matrix, the tree places the children of its node,
 * and transforms among them report in turn, so a change runs down the branches. The object
 * instances can be shared between trees, but an object has one observer at a time, so the tests
 * also follow who holds that role after adding, assigning, removing and destroying. Small geometry
 * classes log or refuse placements to make the order and the handling of errors visible.
 */
#include "foundation/misc/qvException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdKinematicTree.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/tests/machine_model_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_kinematic_tree
{

namespace
{

using namespace machine_model_oracle;
using measures::qvUnitsFactory;
using veskan::mkdCoordinateTransform;
using veskan::mkdKinematicObject;
using veskan::mkdKinematicObjectPointer;
using veskan::mkdKinematicTree;
using veskan::mkdMatrix;

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;

// Notes, in a shared log, each placement it is given.
class LoggingGeometry : public veskan::mkdPolygonalGeometry
{
public:
    // The log may be null, and then nothing is noted. No mesh is needed, since these tests look at
    // placements alone.
    LoggingGeometry(const std::string& name, std::vector<std::string>* log)
        : veskan::mkdPolygonalGeometry(name, veskan::mkdMeshPointer(), "", kMetric), m_log(log)
    {
    }

    // The name is written before the base class stores the matrix, so the log gives the order in
    // which placements arrive. The base call is still needed, because it stores the matrix and
    // tells the observer, from which the journal gets its record.
    void SetMatrix(const mkdMatrix& matrix) override
    {
        if (m_log != nullptr)
            m_log->push_back(GetName());
        veskan::mkdPolygonalGeometry::SetMatrix(matrix);
    }

private:
    // Not owned. The log has to live as long as placements can still arrive, so the tests declare
    // it before the tree and the objects.
    std::vector<std::string>* m_log;
};

// Refuses every placement.
class RefusingGeometry : public veskan::mkdPolygonalGeometry
{
public:
    explicit RefusingGeometry(const std::string& name)
        : veskan::mkdPolygonalGeometry(name, veskan::mkdMeshPointer(), "", kMetric)
    {
    }

    void SetMatrix(const mkdMatrix& /*matrix*/) override
    {
        // Thrown before anything is stored, so the placement of this object stays as it was. The
        // code 77 and the text let the test recognise this very error at the caller.
        throw misc::qvException(77, "placement refused", nullptr);
    }
};

mkdKinematicObjectPointer Transform(const std::string& name)
{
    return mkdKinematicObjectPointer(new mkdCoordinateTransform(name, kMetric));
}

// Without a log the geometry behaves like a plain polygonal one. The log is given where the order
// or the number of placements matters.
mkdKinematicObjectPointer Geometry(const std::string& name, std::vector<std::string>* log = nullptr)
{
    return mkdKinematicObjectPointer(new LoggingGeometry(name, log));
}

// The object must be a transform or derive from one, as the axes do. For a geometry the cast
// throws std::bad_cast. The pointer must not be empty.
mkdCoordinateTransform& AsTransform(const mkdKinematicObjectPointer& object)
{
    return dynamic_cast<mkdCoordinateTransform&>(*object);
}

// A rigid motion with a rotation that is not a quarter turn.
mkdMatrix Motion(long double degrees, long double x, long double y, long double z)
{
    // The rotation is applied first and the translation second, so x, y and z end up unchanged in
    // the last column. The direction (1, 2, 2) is no coordinate axis, so the rotation affects all
    // three coordinates and a wrong order of factors shows. The result is narrowed to float once,
    // after the product is complete.
    return ToFloat(
        ExactProduct(ExactTranslation(x, y, z),
                     ExactRotationAboutLine({1.0L, 2.0L, 2.0L}, {0.0L, 0.0L, 0.0L}, degrees)));
}

// The objects of a node's children, in order.
std::vector<const mkdKinematicObject*> ChildObjects(const mkdKinematicTree::Node& node)
{
    std::vector<const mkdKinematicObject*> objects;
    for (const mkdKinematicTree::Node* child : node.GetChildren())
        objects.push_back(child->GetValue().GetPointer());
    return objects;
}

// The node of a has two children, b and then a geometry, and b carries a geometry of its own.
// Moving a has to finish the branch of b before it goes on to the geometry beside it.
TEST(KinematicTreePropagation, AWorldMatrixTravelsDepthFirstInChildOrder)
{
    std::vector<std::string> log;
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer a = Transform("a");
    const mkdKinematicObjectPointer b = Transform("b");
    const mkdKinematicObjectPointer underB = Geometry("under b", &log);
    const mkdKinematicObjectPointer besideB = Geometry("beside b", &log);
    const auto aNode = tree.AddTopLevel(a);
    const auto bNode = tree.AddChild(aNode, b);
    tree.AddChild(bNode, underB);
    tree.AddChild(aNode, besideB);

    const mkdMatrix local = Motion(30, 5, -7, 11);
    AsTransform(b).SetLocalMatrix(local);
    // The local change of b has already placed its child and written to the log, so the log is
    // emptied before the move that is to be checked.
    log.clear();
    const mkdMatrix placement = Motion(-65, 100, 20, -40);
    AsTransform(a).SetMatrix(placement);

    // The child of b comes first although it lies one level deeper, which shows that the walk is
    // not done level by level.
    EXPECT_EQ(log, (std::vector<std::string>{"under b", "beside b"}));
    // The local matrix of a is the identity, so its world matrix is the placement itself and can
    // be compared exactly.
    ExpectMatrixEqual(AsTransform(a).GetWorldMatrix(), placement);
    ExpectMatrixEqual(b->GetMatrix(), placement);
    // What lies under b gets the world matrix of b, which is the placement of a times the local
    // matrix of b. It is a computed product and therefore compared within a tolerance.
    const Exact expected = ExactProduct(ToExact(placement), ToExact(local));
    ExpectMatrixNear(AsTransform(b).GetWorldMatrix(), expected);
    ExpectMatrixNear(underB->GetMatrix(), expected);
    ExpectMatrixEqual(besideB->GetMatrix(), placement);
}

// An iterator made without arguments stands for the root. AddChild then appends behind the
// existing top-level nodes and starts observing, just as for any other parent.
TEST(KinematicTreePropagation, AChildAddedUnderTheRootIteratorIsTopLevel)
{
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer first = Transform("first");
    const mkdKinematicObjectPointer second = Transform("second");
    tree.AddTopLevel(first);
    const auto added = tree.AddChild(mkdKinematicTree::ChildIterator(), second);
    EXPECT_EQ(ChildObjects(tree.GetRoot()),
              (std::vector<const mkdKinematicObject*>{first.GetPointer(), second.GetPointer()}));
    EXPECT_EQ(added->GetValue().GetPointer(), second.GetPointer());
    EXPECT_EQ(second->GetObserver(), &tree);
}

// With the flag off, the tree holds the shape but is told of no change. The child keeps the
// identity although its parent has moved, and the journal stays empty.
TEST(KinematicTreePropagation, AnUnobservingTreeLeavesTheObserversAlone)
{
    mkdKinematicTree tree(false);
    const mkdKinematicObjectPointer a = Transform("a");
    const mkdKinematicObjectPointer g = Geometry("g");
    tree.AddChild(tree.AddTopLevel(a), g);
    EXPECT_EQ(a->GetObserver(), nullptr);
    AsTransform(a).SetLocalMatrix(Motion(10, 1, 2, 3));
    ExpectMatrixEqual(g->GetMatrix(), veskan::IdentityMatrix());
    EXPECT_TRUE(tree.GetChangeJournal().empty());
}

// The journal keeps one record per node and updates it. It holds the placement before the first
// change, the latest one and the number of changes. The middle motion is counted but kept nowhere.
TEST(KinematicTreeJournal, ThreeChangesMakeOneRecordWithTheFirstOldAndTheLastNewPlacement)
{
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer frame = Transform("frame");
    const mkdKinematicObjectPointer part = Geometry("part");
    const auto frameNode = tree.AddTopLevel(frame);
    const auto partNode = tree.AddChild(frameNode, part);

    const mkdMatrix first = Motion(10, 1, 0, 0);
    const mkdMatrix last = Motion(50, 0, 0, 3);
    AsTransform(frame).SetLocalMatrix(first);
    AsTransform(frame).SetLocalMatrix(Motion(20, 0, 2, 0));
    AsTransform(frame).SetLocalMatrix(last);

    // The frame's own local changes are no placement changes.
    const mkdKinematicTree::ChangeJournal& journal = tree.GetChangeJournal();
    ASSERT_EQ(journal.size(), 1u);
    // Records are found by the address of the node and not by the object, so the iterator is
    // turned into a pointer to its node.
    const auto record = journal.find(&*partNode);
    ASSERT_NE(record, journal.end());
    EXPECT_EQ(record->second.m_count, 3);
    ExpectMatrixEqual(record->second.m_placementBefore, veskan::IdentityMatrix());
    // The frame itself is placed at the identity, so its last local matrix arrives at the part
    // unchanged.
    ExpectMatrixEqual(record->second.m_latestPlacement, last);
}

// Calls the two observer functions directly with an object that has no node. Such a call must
// neither move anything nor add a record, and it must not throw.
TEST(KinematicTreeJournal, ANotificationFromAnObjectOutsideTheTreeIsIgnored)
{
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer frame = Transform("frame");
    const mkdKinematicObjectPointer part = Geometry("part");
    tree.AddChild(tree.AddTopLevel(frame), part);
    mkdCoordinateTransform stranger("stranger", kMetric);
    const mkdMatrix motion = Motion(10, 1, 2, 3);
    tree.OnWorldMatrixChanged(&stranger, motion);
    tree.OnMatrixChanged(&stranger, veskan::IdentityMatrix(), motion);
    ExpectMatrixEqual(part->GetMatrix(), veskan::IdentityMatrix());
    EXPECT_TRUE(tree.GetChangeJournal().empty());
}

// How the frame of the children is moved.
struct MoveCase
{
    const char* name;
    // Selects a translational axis or a plain transform as the parent.
    bool parentIsAxis;
    // Makes the change that sets off the placing of the children. The motion is given to all
    // cases, but the one that sets an axis value does not use it.
    std::function<void(mkdKinematicObject&, const mkdMatrix&)> move;
};

class RefusingChild : public testing::TestWithParam<MoveCase>
{
};

// One child throws while the tree places its siblings. The tree still goes on to the rest, and the
// error reaches the caller afterwards. The parent keeps its new state, so the children are
// compared with the world matrix it has after the throw.
TEST_P(RefusingChild, GeometryAfterItFollowsAxesStayAndTheCallerSeesTheError)
{
    const MoveCase& param = GetParam();
    mkdKinematicTree tree(true);
    const cadcam::qvTPoint3d<float> z(0, 0, 1);
    const mkdKinematicObjectPointer parent =
        param.parentIsAxis
            ? mkdKinematicObjectPointer(new veskan::mkdTranslationalAxis("parent", z, kMetric))
            : Transform("parent");
    const mkdKinematicObjectPointer before = Geometry("before");
    const mkdKinematicObjectPointer refusing(new RefusingGeometry("refusing"));
    const mkdKinematicObjectPointer after = Geometry("after");
    const mkdKinematicObjectPointer translational(
        new veskan::mkdTranslationalAxis("x", cadcam::qvTPoint3d<float>(1, 0, 0), kMetric));
    const mkdKinematicObjectPointer rotational(
        new veskan::mkdRotationalAxis("c", z, cadcam::qvTPoint3d<float>(1, 2, 0), kMetric));
    const mkdKinematicObjectPointer plainTransform = Transform("plain");
    const mkdKinematicObjectPointer last = Geometry("last");
    const auto parentNode = tree.AddTopLevel(parent);
    // The order matters here. One geometry stands before the refusing child, and behind it come a
    // geometry, both axes, a plain transform and another geometry, so the test also shows what
    // happens after the axes have been passed.
    for (const mkdKinematicObjectPointer& child :
         {before, refusing, after, translational, rotational, plainTransform, last})
        tree.AddChild(parentNode, child);

    const mkdMatrix motion = Motion(40, 3, 4, 5);
    ExpectError([&] { param.move(*parent, motion); }, 77, "placement refused");

    const mkdMatrix world = AsTransform(parent).GetWorldMatrix();
    // If the parent had not moved, all the comparisons below would hold without proving anything.
    ASSERT_FALSE(SameMatrix(world, veskan::IdentityMatrix()));
    ExpectMatrixEqual(before->GetMatrix(), world);
    ExpectMatrixEqual(after->GetMatrix(), world);
    ExpectMatrixEqual(plainTransform->GetMatrix(), world);
    ExpectMatrixEqual(last->GetMatrix(), world);
    // After the refusal the two axes are left where they were, while the transform behind them is
    // placed like the geometries.
    ExpectMatrixEqual(translational->GetMatrix(), veskan::IdentityMatrix());
    ExpectMatrixEqual(rotational->GetMatrix(), veskan::IdentityMatrix());
}

// The parent is moved in the ways open to it, by its placement, its local matrix or its axis
// value. Each of them changes the world matrix and must treat the children alike.
INSTANTIATE_TEST_SUITE_P(
    , RefusingChild,
    testing::Values(MoveCase{"TransformPlacement", false,
                             [](mkdKinematicObject& parent, const mkdMatrix& motion)
                             { parent.SetMatrix(motion); }},
                    MoveCase{"TransformLocalMatrix", false,
                             [](mkdKinematicObject& parent, const mkdMatrix& motion) {
                                 // The local matrix is not part of the base interface, so the
                                 // parent has to be cast first.
                                 dynamic_cast<mkdCoordinateTransform&>(parent).SetLocalMatrix(
                                     motion);
                             }},
                    MoveCase{"AxisValue", true,
                             [](mkdKinematicObject& parent, const mkdMatrix&)
                             { dynamic_cast<veskan::mkdAxis&>(parent).SetValue(12.5); }},
                    MoveCase{"AxisPlacement", true,
                             [](mkdKinematicObject& parent, const mkdMatrix& motion)
                             { parent.SetMatrix(motion); }}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A copied node remembers its parent in the tree but brings no children along, so it can be used
// to look upwards and not to walk down.
TEST(KinematicTreeStructure, ANodeCopyReachesTheParentAndIteratorsWalkTheSiblings)
{
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer frame = Transform("frame");
    const auto frameNode = tree.AddTopLevel(frame);
    const auto first = tree.AddChild(frameNode, Geometry("first"));
    const auto second = tree.AddChild(frameNode, Geometry("second"));
    EXPECT_EQ(veskan::accessortreenode(*second).GetParent(), &*frameNode);
    // The parent of a top-level node is the root node, and only the root itself has none.
    EXPECT_EQ(veskan::accessortreenode(*frameNode).GetParent(), &tree.GetRoot());
    EXPECT_EQ(veskan::accessortreenode(tree.GetRoot()).GetParent(), nullptr);
    // The copy holds the object but none of the children.
    EXPECT_EQ(veskan::accessortreenode(*frameNode).GetValue().GetPointer(), frame.GetPointer());
    EXPECT_FALSE(veskan::accessortreenode(*frameNode).HasChildren());

    std::vector<std::string> names;
    for (auto child = frameNode->ChildBegin(); child != frameNode->ChildEnd(); ++child)
        names.push_back(child->GetValue()->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(first != second);
    // Two iterators made without arguments are equal, and they differ from one that points to a
    // node. This makes them usable as a mark for the root.
    EXPECT_TRUE(mkdKinematicTree::ChildIterator() == mkdKinematicTree::ChildIterator());
    EXPECT_FALSE(first == mkdKinematicTree::ChildIterator());
}

// The calls are refused before the tree is changed. Afterwards it still has its one top-level
// node, and that node has no children.
TEST(KinematicTreeStructure, AnEmptyObjectIsRefusedAndTheTreeStaysAsItWas)
{
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer frame = Transform("frame");
    const auto frameNode = tree.AddTopLevel(frame);
    ExpectError([&] { tree.AddTopLevel(mkdKinematicObjectPointer()); }, 0,
                "Accessing QV_NULL pointer");
    ExpectError([&] { tree.AddChild(frameNode, mkdKinematicObjectPointer()); }, 0,
                "Accessing QV_NULL pointer");
    // The root holds no object.
    ExpectError([&] { tree.Remove(mkdKinematicTree::ChildIterator()); }, 0,
                "Accessing QV_NULL pointer");
    EXPECT_EQ(ChildObjects(tree.GetRoot()),
              (std::vector<const mkdKinematicObject*>{frame.GetPointer()}));
    EXPECT_FALSE(frameNode->HasChildren());
}

// Two top-level transforms, the first with a child transform that carries a
// part, and one journal record for the part.
struct SourceTree
{
    // The members are set in the order of their declaration, so the tree and the objects exist
    // before the body connects them. The body adds from the top down, because AddChild needs the
    // iterator of the parent.
    SourceTree()
        : tree(true), frame(Transform("frame")), inner(Transform("inner")), part(Geometry("part")),
          other(Transform("other")), moved(Motion(25, 1, 1, 1))
    {
        const auto frameNode = tree.AddTopLevel(frame);
        const auto innerNode = tree.AddChild(frameNode, inner);
        // The address serves as the key into the journal and is valid as long as the node stays in
        // the tree.
        partNode = &*tree.AddChild(innerNode, part);
        tree.AddTopLevel(other);
        // Done last, when the part is already in place under the inner transform. This one change
        // gives the part its placement and the journal its record.
        AsTransform(inner).SetLocalMatrix(moved);
    }

    mkdKinematicTree tree;
    mkdKinematicObjectPointer frame;
    mkdKinematicObjectPointer inner;
    mkdKinematicObjectPointer part;
    mkdKinematicObjectPointer other;
    const mkdKinematicTree::Node* partNode;
    mkdMatrix moved;
};

// Copying builds new nodes but keeps the object instances, so source and copy share their objects.
// The copy takes over as observer, and the source is told of no later change. Both ways of copying
// must give the same result.
TEST(KinematicTreeStructure, AssignmentGivesTheSameShapeWithTheSameInstances)
{
    for (const bool copyConstructed : {true, false})
    {
        SCOPED_TRACE(copyConstructed ? "copy constructor" : "Assign");
        SourceTree source;
        // Makes sure there is a record to carry over, since the checks of the journal below depend
        // on it.
        ASSERT_EQ(source.tree.GetChangeJournal().count(source.partNode), 1u);
        std::unique_ptr<mkdKinematicTree> copy(copyConstructed ? new mkdKinematicTree(source.tree)
                                                               : new mkdKinematicTree(true));
        const mkdKinematicObjectPointer old = Transform("old");
        if (!copyConstructed)
        {
            // What the target held before is gone, and reports to it no more.
            copy->AddTopLevel(old);
            // Replaces the old content. The pointer held by the test keeps the old object alive,
            // so its observer can still be read.
            copy->Assign(source.tree);
        }
        // When the copy constructor is used, this object was in no tree, and the check holds from
        // the start.
        EXPECT_EQ(old->GetObserver(), nullptr);
        const mkdKinematicTree::Node& root = copy->GetRoot();
        ASSERT_EQ(ChildObjects(root), (std::vector<const mkdKinematicObject*>{
                                          source.frame.GetPointer(), source.other.GetPointer()}));
        const mkdKinematicTree::Node& copiedFrame = *root.GetChildren().front();
        ASSERT_EQ(ChildObjects(copiedFrame),
                  (std::vector<const mkdKinematicObject*>{source.inner.GetPointer()}));
        const mkdKinematicTree::Node& copiedInner = *copiedFrame.GetChildren().front();
        ASSERT_EQ(ChildObjects(copiedInner),
                  (std::vector<const mkdKinematicObject*>{source.part.GetPointer()}));
        EXPECT_FALSE(copiedInner.GetChildren().front()->HasChildren());
        EXPECT_FALSE(root.GetChildren().back()->HasChildren());
        for (const mkdKinematicObjectPointer& object :
             {source.frame, source.inner, source.part, source.other})
            EXPECT_EQ(object->GetObserver(), copy.get());

        // The record of the part moved to the copy's node of the part.
        const mkdKinematicTree::ChangeJournal& journal = copy->GetChangeJournal();
        ASSERT_EQ(journal.size(), 1u);
        // The key must be the address of the new node. A record copied with the key of the source
        // would not be found here.
        const auto record = journal.find(copiedInner.GetChildren().front());
        ASSERT_NE(record, journal.end());
        EXPECT_EQ(record->second.m_count, 1);
        ExpectMatrixEqual(record->second.m_latestPlacement, source.moved);

        // The copy now moves the part and keeps the record.
        const mkdMatrix again = Motion(-35, 2, 0, 1);
        AsTransform(source.inner).SetLocalMatrix(again);
        ExpectMatrixEqual(source.part->GetMatrix(), again);
        // The carried record goes on counting from 1 to 2, so the copy adds to it instead of
        // starting a new one.
        EXPECT_EQ(record->second.m_count, 2);
        // The source no longer observes the shared objects, so its own record stays at one change.
        EXPECT_EQ(source.tree.GetChangeJournal().find(source.partNode)->second.m_count, 1);
    }
}

// Assign adds the nodes while the target still has its own flag. The target does not observe at
// that time, so the source remains the observer, and only then is the flag taken over. Objects
// added later would be observed.
TEST(KinematicTreeStructure, AssignmentTakesTheObserveFlagAfterAddingUnderItsOwn)
{
    mkdKinematicTree source(true);
    const mkdKinematicObjectPointer frame = Transform("frame");
    source.AddTopLevel(frame);
    mkdKinematicTree target(false);
    target.Assign(source);
    EXPECT_EQ(frame->GetObserver(), &source);
    EXPECT_TRUE(target.GetObserve());
}

// After Remove and after the tree's end, a removed object reports to no one.
// Run under the address sanitizer, a dangling observer is a use after free.
TEST(KinematicTreeRemoval, RemovedObjectsStopReportingAndLeaveIndexAndJournal)
{
    std::vector<std::string> log;
    mkdKinematicTree tree(true);
    const mkdKinematicObjectPointer base = Transform("base");
    const mkdKinematicObjectPointer arm = Transform("arm");
    const mkdKinematicObjectPointer hand = Transform("hand");
    const mkdKinematicObjectPointer finger = Geometry("finger", &log);
    const mkdKinematicObjectPointer stays = Geometry("stays", &log);
    const auto baseNode = tree.AddTopLevel(base);
    const auto armNode = tree.AddChild(baseNode, arm);
    tree.AddChild(tree.AddChild(armNode, hand), finger);
    tree.AddChild(baseNode, stays);
    AsTransform(base).SetLocalMatrix(Motion(10, 1, 2, 3));
    // The local change of the base places the arm, the hand, the finger and the geometry beside
    // them. That makes four records, and none for the base, whose own placement did not change.
    ASSERT_EQ(tree.GetChangeJournal().size(), 4u);

    // Removes the whole chain below the node, not the arm alone. The iterator must not be used
    // after this call.
    tree.Remove(armNode);
    EXPECT_EQ(ChildObjects(*baseNode),
              (std::vector<const mkdKinematicObject*>{stays.GetPointer()}));
    // Only the record of the child that stays is left.
    ASSERT_EQ(tree.GetChangeJournal().size(), 1u);
    EXPECT_EQ(tree.GetChangeJournal().begin()->first->GetValue().GetPointer(), stays.GetPointer());
    for (const mkdKinematicObjectPointer& removed : {arm, hand, finger})
        EXPECT_EQ(removed->GetObserver(), nullptr) << removed->GetName();
    EXPECT_EQ(stays->GetObserver(), &tree);

    // The removed chain no longer moves, nor does anything in the tree follow it.
    log.clear();
    AsTransform(hand).SetLocalMatrix(Motion(20, 0, 0, 9));
    arm->SetMatrix(Motion(30, 9, 0, 0));
    finger->SetMatrix(Motion(40, 0, 9, 0));
    // The finger appears once, from its direct call. Moving the hand or the arm reaches nobody,
    // because neither has an observer now.
    EXPECT_EQ(log, (std::vector<std::string>{"finger"}));
    EXPECT_EQ(tree.GetChangeJournal().size(), 1u);

    // Adding the chain again works as for new objects.
    const auto again = tree.AddChild(baseNode, arm);
    EXPECT_EQ(arm->GetObserver(), &tree);
    EXPECT_EQ(hand->GetObserver(), nullptr);
    const mkdMatrix moved = Motion(50, 4, 4, 4);
    AsTransform(base).SetLocalMatrix(moved);
    ExpectMatrixEqual(arm->GetMatrix(), moved);
    EXPECT_FALSE(again->HasChildren());
}

// The tree is destroyed in an inner block while the test still holds the objects. On its way out
// it has to withdraw as their observer, but not from an object that another tree has taken over in
// the meantime.
TEST(KinematicTreeRemoval, ObjectsThatOutliveTheTreeReportToNoOne)
{
    std::vector<std::string> log;
    const mkdKinematicObjectPointer frame = Transform("frame");
    const mkdKinematicObjectPointer part = Geometry("part", &log);
    const mkdKinematicObjectPointer shared = Transform("shared");
    mkdKinematicTree keeper(true);
    {
        std::unique_ptr<mkdKinematicTree> tree(new mkdKinematicTree(true));
        const auto frameNode = tree->AddTopLevel(frame);
        tree->AddChild(frameNode, part);
        tree->AddChild(frameNode, shared);
        // A second tree takes one of the objects over, as a mounted magazine does.
        keeper.AddTopLevel(shared);
        // The object has a node in both trees, and the tree that added it last is its observer.
        ASSERT_EQ(shared->GetObserver(), &keeper);
    }
    EXPECT_EQ(frame->GetObserver(), nullptr);
    EXPECT_EQ(part->GetObserver(), nullptr);
    // The dying tree gives up the role only where it still holds it, so the observer of the shared
    // object remains.
    EXPECT_EQ(shared->GetObserver(), &keeper);

    log.clear();
    AsTransform(frame).SetLocalMatrix(Motion(15, 1, 0, 0));
    frame->SetMatrix(Motion(25, 0, 1, 0));
    part->SetMatrix(Motion(35, 0, 0, 1));
    // Moving the frame no longer places the part. The single entry comes from the direct call on
    // the part.
    EXPECT_EQ(log, (std::vector<std::string>{"part"}));
    AsTransform(shared).SetLocalMatrix(Motion(45, 1, 1, 0));
    // The surviving tree is told of this change, but the object is top-level without children and
    // its placement is the same, so there is nothing to record.
    EXPECT_TRUE(keeper.GetChangeJournal().empty());
}

// The tool is in both trees and reports to the one that added it last. Removing it from the first
// tree must not cut that link, otherwise the tool would stop following the spindle.
TEST(KinematicTreeRemoval, RemovingFromOneTreeLeavesTheOtherObserving)
{
    mkdKinematicTree magazine(true);
    mkdKinematicTree main(true);
    const mkdKinematicObjectPointer tool = Geometry("tool");
    const auto inMagazine = magazine.AddTopLevel(tool);
    const mkdKinematicObjectPointer spindle = Transform("spindle");
    main.AddChild(main.AddTopLevel(spindle), tool);
    magazine.Remove(inMagazine);
    EXPECT_EQ(tool->GetObserver(), &main);
    const mkdMatrix moved = Motion(5, 0, 0, 7);
    AsTransform(spindle).SetLocalMatrix(moved);
    ExpectMatrixEqual(tool->GetMatrix(), moved);
}

} // namespace

} // namespace test_kinematic_tree
