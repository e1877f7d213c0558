/*
 * Keeps the objects of a simulated machine in a kinematic tree and, beside it, in a map from name
 * to tree node; each magazine has such a pair of its own. Lookups go through the map to the node
 * and from there to the object, so tree and map have to change together. Adding inserts into the
 * tree first and then lets a visitor write the map entry; removing lists and checks the whole
 * subtree before the first node goes. Mounting and moving are composed of these two operations,
 * which also report to the listeners. Copies share the objects but fill fresh maps, since a copied
 * map would still designate the source's nodes.
 */
#include "post/machine/qvVeskinMachDef.h"

#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdGeometryChecker.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvFileAccessException.h"
#include "post/machine/qvMachineFiles.h"
#include "post/machine/qvMachineSimulatorException.h"
#include "post/machine/qvVeskanException.h"

#include <set>
#include <tuple>
#include <utility>

namespace veskan
{

namespace
{

constexpr float kCurrentVersion = 1.7f;
// The message of a name already used in a map.
constexpr int kNameExistsMessage = 48;
// Polygonal geometries with this in their name are machine housings.
const char* const kHousingMarker = "mh_";

// Being noreturn, it lets callers use the pointer they have just tested without a further branch.
[[noreturn]] void ThrowUnknownMagazine()
{
    throw misc::qvException(0, "Unknown magazine tree", nullptr);
}

[[noreturn]] void ThrowNameExists()
{
    throw misc::qvException(0, exceptions::qvVeskanException::GetMessageText(kNameExistsMessage),
                            nullptr);
}

typedef mkdKinematicTree::Node Node;

const Node* ParentOf(const Node& node)
{
    return accessortreenode(node).GetParent();
}

// The objects of a tree with the observers they report to.
typedef std::vector<std::pair<mkdKinematicObject*, mkdKinematicTreeInterface*>> Observers;

// Records the nodes below the given one, not the node itself. A node without an object adds no
// entry, but its children are still walked.
void NoteObservers(const Node& node, Observers& observers)
{
    for (const Node* child : node.GetChildren())
    {
        mkdKinematicObject* object = child->GetValue().GetPointer();
        if (object != nullptr)
            observers.emplace_back(object, object->GetObserver());
        NoteObservers(*child, observers);
    }
}

// A copied tree takes the objects under its own observation; they are the
// source's, so they go on reporting where they did.
void CopyTreeKeepingObservers(mkdKinematicTree& target, const mkdKinematicTree& source)
{
    // The observers have to be noted before Assign, because afterwards the objects would already
    // name the new tree as their observer.
    Observers observers;
    NoteObservers(source.GetRoot(), observers);
    target.Assign(source);
    for (const auto& entry : observers)
        entry.first->SetObserver(entry.second);
}

// Walks with iterators instead of node pointers because a map entry stores an iterator. The
// starting node is not entered, so the root can be passed in; the nodes below it must hold
// objects.
void FillObjectMap(mkdKinematicTree::Node& node, qvObjectMap& objectMap)
{
    for (mkdKinematicTree::ChildIterator child = node.ChildBegin(); child != node.ChildEnd();
         ++child)
    {
        qvObjMapFiller filler(&objectMap, &child);
        child->GetValue()->Accept(filler);
        FillObjectMap(*child, objectMap);
    }
}

// A kind passes when it shares a bit with the mask. With AXES, 1 | 512 = 513, a rotational axis
// (512) gives 512 and is processed, while a workpiece (16) gives 0 and is left out.
void ForEachOfKind(const qvObjectMap& objectMap, int mask, qvMapIteratorInterface& iterator)
{
    for (const auto& entry : objectMap)
        if (mask == 0 || (entry.second.m_kind & mask) != 0)
            iterator.Process(entry.first, entry.second);
}

// The mesh of a polygonal kind, for scaling each shared mesh once.
class MeshFinder : public mkdKOConstVisitor
{
public:
    void Visit(const mkdWireEDMHead& object) override { Take(object); }
    void Visit(const mkdInitialStock& object) override { Take(object); }
    void Visit(const mkdStockGeometry& object) override { Take(object); }
    void Visit(const mkdFixture& object) override { Take(object); }
    void Visit(const mkdWorkPiece& object) override { Take(object); }
    void Visit(const mkdTranslationalAxis&) override {}
    void Visit(const mkdRotationalAxis&) override {}
    void Visit(const mkdCoordinateTransform&) override {}
    void Visit(const mkdHeldTool& object) override { Take(object); }
    void Visit(const mkdToolpathGeometry&) override {}
    void Visit(const mkdPolygonalGeometry& object) override { Take(object); }
    void Visit(const mkdKinematicObject&) override {}

    // Stays false for axes, transforms and toolpaths. It lets Scale tell an object that has no
    // mesh by nature from a polygonal one whose mesh is missing, which is refused.
    bool m_polygonal = false;
    mkdMeshPointer m_mesh;

private:
    void Take(const mkdPolygonalGeometry& object)
    {
        m_polygonal = true;
        m_mesh = object.GetMesh();
    }
};

} // namespace

// --- qvObjMapFiller ---------------------------------------------------------

qvObjMapFiller::qvObjMapFiller(qvObjectMap* objectMap, const mkdKinematicTree::ChildIterator* node)
    : m_objectMap(objectMap), m_node(node)
{
}

// The iterator is copied into the entry, so the one pointed to need only live through the visit.
// An entry of the same name is silently replaced; AddObject therefore rules out duplicates before
// it gets here.
void qvObjMapFiller::Enter(const mkdKinematicObject& object, int kind)
{
    if (m_objectMap == nullptr || m_node == nullptr)
        misc::ThrowNullPointerAccess();
    (*m_objectMap)[object.GetName()] = qvMapValue{kind, *m_node};
}

void qvObjMapFiller::Visit(const mkdWireEDMHead& object)
{
    Enter(object, qvMapValue::WIRE_EDM_HEAD);
}
void qvObjMapFiller::Visit(const mkdInitialStock& object)
{
    Enter(object, qvMapValue::INITIAL_STOCK);
}
void qvObjMapFiller::Visit(const mkdStockGeometry& object)
{
    Enter(object, qvMapValue::STOCK_GEOMETRY);
}
void qvObjMapFiller::Visit(const mkdFixture& object)
{
    Enter(object, qvMapValue::FIXTURE);
}
void qvObjMapFiller::Visit(const mkdWorkPiece& object)
{
    Enter(object, qvMapValue::WORKPIECE);
}
void qvObjMapFiller::Visit(const mkdTranslationalAxis& object)
{
    Enter(object, qvMapValue::TRANSLATIONAL_AXIS);
}
void qvObjMapFiller::Visit(const mkdRotationalAxis& object)
{
    Enter(object, qvMapValue::ROTATIONAL_AXIS);
}
void qvObjMapFiller::Visit(const mkdCoordinateTransform& object)
{
    Enter(object, qvMapValue::COORDINATE_TRANSFORM);
}
void qvObjMapFiller::Visit(const mkdHeldTool& object)
{
    Enter(object, qvMapValue::HELD_TOOL);
}
void qvObjMapFiller::Visit(const mkdToolpathGeometry& object)
{
    Enter(object, qvMapValue::TOOLPATH_GEOMETRY);
}
void qvObjMapFiller::Visit(const mkdPolygonalGeometry& object)
{
    // The name decides the kind only in this overload: a fixture with the marker in its name is
    // still entered as FIXTURE. A plain polygonal object "door_mh_1" gets MACHINE_HOUSING, "door"
    // gets POLYGONAL_GEOMETRY.
    const bool housing = object.GetName().find(kHousingMarker) != std::string::npos;
    Enter(object, housing ? qvMapValue::MACHINE_HOUSING : qvMapValue::POLYGONAL_GEOMETRY);
}
void qvObjMapFiller::Visit(const mkdKinematicObject&)
{
    // Reached by an object whose class has no overload of its own. During AddObject this exception
    // makes the tree insertion be taken back.
    throw misc::qvException(0, "Abstract class visited", nullptr);
}

void qvVeskinMachDefHelper::qvMachineObjectsNamesGrabber::Process(const std::string& name,
                                                                  const qvMapValue&)
{
    m_names.push_back(name);
}

// --- qvMagazine -------------------------------------------------------------

qvMagazine::qvMagazine() : m_tree(true) {}

qvMagazine::qvMagazine(bool observe) : m_tree(observe) {}

// The map is rebuilt from the new tree instead of being copied, as the source's entries hold
// iterators to the source's nodes.
qvMagazine::qvMagazine(const qvMagazine& other) : m_tree(other.m_tree.GetObserve())
{
    CopyTreeKeepingObservers(m_tree, other.m_tree);
    FillObjectMap(m_tree.GetRoot(), m_objectMap);
}

qvMagazine& qvMagazine::operator=(const qvMagazine& other)
{
    // Assigning a magazine to itself has to leave the tree alone, since the source of the copy
    // would be the tree being replaced.
    if (&other != this)
    {
        CopyTreeKeepingObservers(m_tree, other.m_tree);
        // Names of the former content would otherwise stay in the map with iterators to nodes that
        // the tree no longer has.
        m_objectMap.clear();
        FillObjectMap(m_tree.GetRoot(), m_objectMap);
    }
    return *this;
}

// --- qvVeskinMachDef: construction ------------------------------------------

qvVeskinMachDef::qvVeskinMachDef(measures::qvUnitsFactory::Units units, bool observe)
    : measures::qvMeasurable(units), m_tree(observe), m_observe(observe), m_version(kCurrentVersion)
{
}

// The magazines bring their own maps through the copy constructor of qvMagazine; the main map is
// left out of the initialisers and filled in the body from the new tree. The listeners are taken
// over, so they also hear of later changes to the copy.
qvVeskinMachDef::qvVeskinMachDef(const qvVeskinMachDef& other)
    : measures::qvMeasurable(other), m_tree(other.m_tree.GetObserve()), m_observe(other.m_observe),
      m_magazines(other.m_magazines), m_name(other.m_name), m_listeners(other.m_listeners),
      m_collisionChecks(other.m_collisionChecks),
      m_preprocessorEntries(other.m_preprocessorEntries), m_sliderHidden(other.m_sliderHidden),
      m_referencedFiles(other.m_referencedFiles), m_version(other.m_version)
{
    CopyTreeKeepingObservers(m_tree, other.m_tree);
    FillObjectMap(m_tree.GetRoot(), m_objectMap);
}

qvVeskinMachDef::~qvVeskinMachDef() = default;

float qvVeskinMachDef::GetCurrentVersion()
{
    return kCurrentVersion;
}

void qvVeskinMachDef::AddPreprocessorEntry(const qvPreprocessorEntry& entry)
{
    m_preprocessorEntries.push_back(entry);
}

void qvVeskinMachDef::AddReferencedFile(const misc::qvFileName& file)
{
    m_referencedFiles.push_back(file);
}

void qvVeskinMachDef::SetSliderHidden(const std::string& axisName, bool hidden)
{
    // A later call for the same axis replaces the flag. The name is not compared with the objects
    // of the machine.
    m_sliderHidden[axisName] = hidden;
}

void qvVeskinMachDef::AddListener(const ListenerPointer& listener)
{
    // An empty listener is refused here because the notification loops call each entry without
    // testing it.
    if (listener.IsNull())
        misc::ThrowNullPointerAccess();
    m_listeners.push_back(listener);
}

// --- trees and maps ---------------------------------------------------------

qvMagazine* qvVeskinMachDef::FindMagazine(const std::string& name)
{
    // The result points into the map and stays valid while that magazine exists, even when others
    // are added. The empty name is not found, as AddObject creates no magazine for it.
    const auto found = m_magazines.find(name);
    return found == m_magazines.end() ? nullptr : &found->second;
}

const qvMagazine* qvVeskinMachDef::FindMagazine(const std::string& name) const
{
    const auto found = m_magazines.find(name);
    return found == m_magazines.end() ? nullptr : &found->second;
}

mkdKinematicTree& qvVeskinMachDef::GetTree(const std::string& magazine)
{
    if (magazine.empty())
        return m_tree;
    return GetMagazineTree(magazine);
}

const mkdKinematicTree& qvVeskinMachDef::GetTree(const std::string& magazine) const
{
    if (magazine.empty())
        return m_tree;
    const qvMagazine* found = FindMagazine(magazine);
    if (found == nullptr)
        ThrowUnknownMagazine();
    return found->m_tree;
}

// The map is handed out for writing; whoever changes it must change the tree of the same magazine
// to match, or FindNode will return nodes that are gone.
qvObjectMap& qvVeskinMachDef::GetObjectMap(const std::string& magazine)
{
    if (magazine.empty())
        return m_objectMap;
    qvMagazine* found = FindMagazine(magazine);
    if (found == nullptr)
        ThrowUnknownMagazine();
    return found->m_objectMap;
}

const qvObjectMap& qvVeskinMachDef::GetObjectMap(const std::string& magazine) const
{
    if (magazine.empty())
        return m_objectMap;
    const qvMagazine* found = FindMagazine(magazine);
    if (found == nullptr)
        ThrowUnknownMagazine();
    return found->m_objectMap;
}

mkdKinematicTree& qvVeskinMachDef::GetMagazineTree(const std::string& name)
{
    qvMagazine* found = FindMagazine(name);
    if (found == nullptr)
        ThrowUnknownMagazine();
    return found->m_tree;
}

bool qvVeskinMachDef::ContainsObject(const std::string& name, const std::string& magazine) const
{
    const qvObjectMap& objectMap = GetObjectMap(magazine);
    return objectMap.find(name) != objectMap.end();
}

// Returns a copy of the stored iterator, which is usable until the node is removed. An unknown
// magazine fails earlier, in GetObjectMap, with a different exception from that of an unknown
// name.
qvVeskinMachDef::ChildIterator qvVeskinMachDef::FindNode(const std::string& magazine,
                                                         const std::string& name) const
{
    const qvObjectMap& objectMap = GetObjectMap(magazine);
    const auto found = objectMap.find(name);
    if (found == objectMap.end())
        throw qvMachineSimulatorException(0, name);
    return found->second.m_node;
}

const mkdKinematicObjectPointer& qvVeskinMachDef::GetObject(const std::string& name,
                                                            const std::string& magazine) const
{
    // The reference leads into the tree node, not into the temporary iterator, so it ends with the
    // node. Code that goes on to remove the object has to hold a copy of the pointer, as
    // RemoveObjectByName does.
    return FindNode(magazine, name)->GetValue();
}

// --- adding and removing ----------------------------------------------------

void qvVeskinMachDef::AddObject(const mkdKinematicObjectPointer& object,
                                const mkdKinematicObjectPointer& parent,
                                const std::string& magazine)
{
    // Everything that can refuse the object is asked before the machine
    // changes; a magazine made for it goes again when it is refused.
    bool madeMagazine = false;
    // The magazine has to exist before the checks below, because ContainsObject, FindNode and
    // GetTree throw for an unknown one. If a null object is given for a new magazine "M", "M" is
    // created, the null test throws and the outer handler erases "M" again.
    if (!magazine.empty() && FindMagazine(magazine) == nullptr)
    {
        // Piecewise construction builds the magazine in place from the observe flag, without a
        // temporary that would have to be copied with its tree and map.
        m_magazines.emplace(std::piecewise_construct, std::forward_as_tuple(magazine),
                            std::forward_as_tuple(m_observe));
        madeMagazine = true;
    }
    try
    {
        if (object.IsNull())
            misc::ThrowNullPointerAccess();
        // Without this test the filler would overwrite the existing entry, and the older node
        // would remain in the tree with no name leading to it.
        if (ContainsObject(object->GetName(), magazine))
            ThrowNameExists();
        // Left as constructed when there is no parent, which puts the object at the top of the
        // tree.
        ChildIterator parentNode;
        if (!parent.IsNull())
        {
            try
            {
                // The parent is found by its name in the map of the target tree. What counts is
                // the node entered there under that name, not the identity of the pointer passed
                // in.
                parentNode = FindNode(magazine, parent->GetName());
            }
            catch (const misc::qvException& e)
            {
                // Callers see the failure as a plain error of the base class.
                throw misc::qvException(e);
            }
        }
        mkdKinematicTree& tree = GetTree(magazine);
        // The tree comes before the map because the entry needs the iterator of the new node.
        const ChildIterator added = tree.AddChild(parentNode, object);
        try
        {
            qvObjMapFiller filler(&GetObjectMap(magazine), &added);
            object->Accept(filler);
        }
        catch (...)
        {
            // Takes the node out again when no entry could be made, for instance for a class the
            // filler does not accept, so that tree and map still agree.
            tree.Remove(added);
            throw;
        }
    }
    catch (...)
    {
        if (madeMagazine)
            m_magazines.erase(magazine);
        throw;
    }
    // Listeners are told last, when the object is already in both tree and map.
    for (const ListenerPointer& listener : m_listeners)
        listener->ObjectAdded(object, parent);
}

void qvVeskinMachDef::CollectRemoval(const qvObjectMap& objectMap, const ChildIterator& node,
                                     RemovalSteps& steps)
{
    const mkdKinematicObjectPointer& object = node->GetValue();
    if (object.IsNull())
        misc::ThrowNullPointerAccess();
    // Recursing before the node itself is listed gives the order ApplyRemoval needs: for A with
    // children B and C, and D below B, the steps are D, B, C, A.
    for (ChildIterator child = node->ChildBegin(); child != node->ChildEnd(); ++child)
        CollectRemoval(objectMap, child, steps);
    // Only an object that its map designates can leave it.
    const auto entry = objectMap.find(object->GetName());
    // Compares the addresses of the nodes, not just the names, so a node whose name is entered for
    // another node is refused. Nothing has been changed at this point.
    if (entry == objectMap.end() || &*entry->second.m_node != &*node)
        throw qvMachineSimulatorException(0, object->GetName());
    // The step keeps its own pointer and name, because both are still needed after the node has
    // gone.
    steps.push_back(RemovalStep{node, object, object->GetName()});
}

void qvVeskinMachDef::ApplyRemoval(mkdKinematicTree& tree, qvObjectMap& objectMap,
                                   const RemovalSteps& steps)
{
    // Children come before their parents, so each node goes as a leaf.
    for (const RemovalStep& step : steps)
    {
        // The node goes first, then the entry by its stored name, and only then are the listeners
        // told, with the pointer kept in the step.
        tree.Remove(step.m_node);
        objectMap.erase(step.m_name);
        for (const ListenerPointer& listener : m_listeners)
            listener->ObjectRemoved(step.m_object);
    }
}

void qvVeskinMachDef::RemoveObject(const mkdKinematicObjectPointer& object,
                                   const std::string& magazine)
{
    if (object.IsNull())
        misc::ThrowNullPointerAccess();
    // The object serves only to supply a name; the node removed is the one the map holds under it.
    // Collecting completely before applying is what keeps a failure in the checks from leaving
    // half a subtree behind.
    const ChildIterator node = FindNode(magazine, object->GetName());
    RemovalSteps steps;
    CollectRemoval(GetObjectMap(magazine), node, steps);
    ApplyRemoval(GetTree(magazine), GetObjectMap(magazine), steps);
}

void qvVeskinMachDef::RemoveObjectByName(const std::string& name)
{
    // A copy: the node that holds the object goes with it.
    const mkdKinematicObjectPointer object = GetObject(name, "");
    RemoveObject(object, "");
}

void qvVeskinMachDef::CollectDescendants(const std::string& name, RemovalSteps& steps) const
{
    // The named object is not among the steps itself: only its children and what lies below them
    // are listed, so it stays as the place to mount to.
    const ChildIterator node = FindNode("", name);
    for (ChildIterator child = node->ChildBegin(); child != node->ChildEnd(); ++child)
        CollectRemoval(m_objectMap, child, steps);
}

void qvVeskinMachDef::RemoveDescendants(const std::string& name)
{
    RemovalSteps steps;
    CollectDescendants(name, steps);
    ApplyRemoval(m_tree, m_objectMap, steps);
}

void qvVeskinMachDef::MountMagazine(const std::string& objectName, const std::string& magazineName)
{
    const mkdKinematicObjectPointer target = GetObject(objectName, "");
    const qvMagazine* magazine = FindMagazine(magazineName);
    if (magazineName.empty() || magazine == nullptr)
        ThrowUnknownMagazine();
    RemovalSteps steps;
    CollectDescendants(objectName, steps);
    // A magazine object whose name stays in use in the main tree would stop
    // the mount half way: it is refused before anything changes.
    std::set<std::string> leaving;
    for (const RemovalStep& step : steps)
        leaving.insert(step.m_name);
    for (const auto& entry : magazine->m_objectMap)
        if (m_objectMap.count(entry.first) != 0 && leaving.count(entry.first) == 0)
            ThrowNameExists();
    // The old descendants have to go before the first new object comes, or AddObject would refuse
    // the names both sides use.
    ApplyRemoval(m_tree, m_objectMap, steps);
    // The root of the magazine's tree is passed over, so its top objects become direct children of
    // the target, in tree order.
    for (const Node* node : magazine->m_tree.GetRoot().GetChildren())
        MountSubtree(*node, target);
}

void qvVeskinMachDef::MoveObject(const std::string& objectName, const std::string& newParentName)
{
    const ChildIterator node = FindNode("", objectName);
    // Both names are resolved before the first change; an unknown one throws here with the machine
    // untouched.
    const mkdKinematicObjectPointer newParent = GetObject(newParentName, "");
    // A new parent inside the subtree would be removed along with it, and AddObject could then no
    // longer find it. The test also covers an object moved below itself.
    if (IsObjectOrDescendant(m_objectMap, objectName, newParentName))
        throw misc::qvException(0, "Cannot move an object below itself: " + objectName, nullptr);
    RemovalSteps steps;
    CollectRemoval(m_objectMap, node, steps);
    // The subtree's shape, parents before children, to rebuild it from.
    std::vector<std::pair<mkdKinematicObjectPointer, mkdKinematicObjectPointer>> placements;
    // A local struct is used because the recording has to call itself. For A with child B moved
    // below P it notes (A, P) and then (B, A).
    struct Recorder
    {
        decltype(placements)& m_placements;
        void Record(const Node& at, const mkdKinematicObjectPointer& parent)
        {
            m_placements.emplace_back(at.GetValue(), parent);
            for (const Node* child : at.GetChildren())
                Record(*child, at.GetValue());
        }
    };
    // Must run before the removal, which takes away the nodes being read.
    Recorder{placements}.Record(*node, newParent);
    ApplyRemoval(m_tree, m_objectMap, steps);
    // AddObject looks each parent up by name, so a parent has to be back in place before its
    // children. Listeners see a move as removals, children first, followed by additions, parents
    // first.
    for (const auto& placement : placements)
        AddObject(placement.first, placement.second, "");
}

void qvVeskinMachDef::MountSubtree(const mkdKinematicTree::Node& node,
                                   const mkdKinematicObjectPointer& parent)
{
    const mkdKinematicObjectPointer& object = node.GetValue();
    // The parent is added before the recursion, since the children are attached to it by name.
    // Only the main tree changes; the magazine's nodes are just read, so walking them here is
    // unaffected.
    AddObject(object, parent, "");
    for (const Node* child : node.GetChildren())
        MountSubtree(*child, object);
}

// --- scaling ----------------------------------------------------------------

void qvVeskinMachDef::Scale(measures::qvUnitsFactory::Units units, const double& factor)
{
    // Polygonal objects sharing a mesh would scale it once each; each vertex
    // list is scaled by the first of them. Their meshes are checked first and they are
    // scaled before the rest, so that a refused factor or a missing mesh
    // leaves the whole machine as it was.
    std::vector<mkdKinematicObject*> meshHolders;
    std::vector<mkdKinematicObject*> others;
    // Holds the addresses of vertex lists already claimed. If "cover" and "door" share one list,
    // "cover" comes first in name order and is inserted; the insertion for "door" reports a
    // duplicate, so "door" goes into neither list and the vertices are scaled once.
    std::set<const void*> meshes;
    for (const auto& entry : m_objectMap)
    {
        const mkdKinematicObjectPointer& object = GetObject(entry.first, "");
        MeshFinder finder;
        object->Accept(finder);
        if (!finder.m_polygonal)
        {
            others.push_back(object.GetPointer());
            continue;
        }
        // Tested in the collecting pass, before the first call of Scale, so one missing mesh stops
        // the operation while no object has been scaled yet.
        if (finder.m_mesh.IsNull() || finder.m_mesh->GetPointList().IsNull())
            misc::ThrowNullPointerAccess();
        // Meshes may also share their vertex list.
        if (meshes.insert(finder.m_mesh->GetPointList().GetPointer()).second)
            meshHolders.push_back(object.GetPointer());
    }
    for (mkdKinematicObject* object : meshHolders)
        object->Scale(units, factor);
    for (mkdKinematicObject* object : others)
        object->Scale(units, factor);
}

// --- visiting ---------------------------------------------------------------

template <class Visitor> void qvVeskinMachDef::VisitLevels(Visitor& visitor) const
{
    // The entries of each level in name order: the map is walked once and
    // each entry filed under the node of its parent.
    std::map<const Node*, std::vector<const Node*>> levels;
    // The map yields its entries sorted by name, so each level comes out sorted too. With "b" and
    // "z" at the top and "a" below "z", the top level is b, z and the visit runs b, z, a. Objects
    // without a map entry are not visited.
    for (const auto& entry : m_objectMap)
    {
        const Node& node = *entry.second.m_node;
        const Node* parent = ParentOf(node);
        // A parent without an object is the root of the tree. Its children are filed under the
        // null key, where the walk begins.
        if (parent != nullptr && parent->GetValue().IsNull())
            parent = nullptr;
        // Bare node pointers are kept for the whole walk, so a visitor must not remove objects
        // from the tree meanwhile.
        levels[parent].push_back(&node);
    }
    struct Walker
    {
        const std::map<const Node*, std::vector<const Node*>>& m_levels;
        Visitor& m_visitor;

        void Walk(const Node* parent)
        {
            const auto level = m_levels.find(parent);
            if (level == m_levels.end())
                return;
            for (const Node* node : level->second)
            {
                // Set anew for each sibling, because the walk below the previous one has left a
                // deeper parent in the visitor.
                m_visitor.SetParent(parent == nullptr ? mkdKinematicObjectPointer()
                                                      : parent->GetValue());
                const mkdKinematicObjectPointer object = node->GetValue();
                object->Accept(m_visitor);
                Walk(node);
            }
        }
    };
    Walker{levels, visitor}.Walk(nullptr);
}

void qvVeskinMachDef::VisitAll(mkdKOSimVisitor& visitor)
{
    VisitLevels(visitor);
}

void qvVeskinMachDef::VisitAll(mkdKOSimConstVisitor& visitor) const
{
    VisitLevels(visitor);
}

namespace
{

// Follows the nodes themselves, parent before children, and needs no map; siblings therefore come
// in tree order and not by name as in VisitLevels.
void VisitNode(mkdKOSimConstVisitor& visitor, const Node& node)
{
    const mkdKinematicObjectPointer& object = node.GetValue();
    if (object.IsNull())
        misc::ThrowNullPointerAccess();
    const Node* parent = ParentOf(node);
    // At the top of a tree the visitor gets an empty pointer in either case: there is no parent
    // node, or it is the root, which holds no object. For the start of VisitFrom the actual parent
    // is passed, although it is not visited.
    visitor.SetParent(parent == nullptr ? mkdKinematicObjectPointer() : parent->GetValue());
    // The const reference selects the Accept for const visitors.
    const mkdKinematicObject& visited = *object;
    visited.Accept(visitor);
    for (const Node* child : node.GetChildren())
        VisitNode(visitor, *child);
}

} // namespace

void qvVeskinMachDef::VisitFrom(mkdKOSimConstVisitor& visitor, const std::string& name,
                                const std::string& magazine) const
{
    VisitNode(visitor, *FindNode(magazine, name));
}

void qvVeskinMachDef::VisitTree(mkdKOSimConstVisitor& visitor, const std::string& magazine) const
{
    // Starts below the root, since VisitNode throws for a node that holds no object.
    for (const Node* node : GetTree(magazine).GetRoot().GetChildren())
        VisitNode(visitor, *node);
}

// --- names ------------------------------------------------------------------

std::list<std::string> qvVeskinMachDef::GetTransformNames() const
{
    // The qualification is needed: inside the class the plain name finds the member without
    // parameters, which hides the free function. The same holds for the two methods that follow.
    return veskan::GetTransformNames(m_objectMap);
}

std::list<std::string> qvVeskinMachDef::GetAxisNames() const
{
    return veskan::GetAxisNames(m_objectMap);
}

std::list<std::string> qvVeskinMachDef::GetAxisAndTransformNames() const
{
    return veskan::GetAxisAndTransformNames(m_objectMap);
}

std::list<std::string> NamesOfKind(const qvObjectMap& objectMap, int mask)
{
    qvVeskinMachDefHelper::qvMachineObjectsNamesGrabber grabber;
    ForEachOfKind(objectMap, mask, grabber);
    return grabber.GetNames();
}

std::list<std::string> GetTransformNames(const qvObjectMap& objectMap)
{
    return NamesOfKind(objectMap, qvMapValue::TRANSFORMS);
}

std::list<std::string> GetAxisNames(const qvObjectMap& objectMap)
{
    return NamesOfKind(objectMap, qvMapValue::AXES);
}

std::list<std::string> GetAxisAndTransformNames(const qvObjectMap& objectMap)
{
    return NamesOfKind(objectMap, qvMapValue::AXES_AND_TRANSFORMS);
}

std::list<std::string> GetToolNames(const qvObjectMap& objectMap)
{
    return NamesOfKind(objectMap, qvMapValue::TOOLS);
}

std::list<std::string> GetWorkpieceNames(const qvObjectMap& objectMap)
{
    return NamesOfKind(objectMap, qvMapValue::WORKPIECES);
}

std::string PreferredName(const std::list<std::string>& names, const std::string& preferred)
{
    // Tested first because front() must not be called on an empty list.
    if (names.empty())
        return std::string();
    for (const std::string& name : names)
        if (name == preferred)
            return preferred;
    return names.front();
}

std::string FindToolName(const qvObjectMap& objectMap)
{
    return PreferredName(GetToolNames(objectMap), "tool");
}

std::string FindWorkpieceName(const qvObjectMap& objectMap)
{
    const std::list<std::string> names = GetWorkpieceNames(objectMap);
    // PreferredName falls back to the first name, so the result has to be compared before it is
    // accepted. For "blank" and "werkstueck" this call gives "blank", and the second call then
    // finds "werkstueck"; for "blank" alone both give "blank".
    const std::string name = PreferredName(names, "workpiece");
    if (name == "workpiece")
        return name;
    return PreferredName(names, "werkstueck");
}

namespace
{

// Searches depth first and continues from the node the map holds for each child. A child without
// an object or without an entry is skipped together with what lies below it.
bool IsBelow(const qvObjectMap& objectMap, const Node& node, const std::string& name)
{
    for (const Node* child : node.GetChildren())
    {
        const mkdKinematicObjectPointer& object = child->GetValue();
        if (object.IsNull())
            continue;
        const auto entry = objectMap.find(object->GetName());
        if (entry == objectMap.end())
            continue;
        if (entry->first == name || IsBelow(objectMap, *entry->second.m_node, name))
            return true;
    }
    return false;
}

} // namespace

bool IsObjectOrDescendant(const qvObjectMap& objectMap, const std::string& ancestor,
                          const std::string& name)
{
    const auto entry = objectMap.find(ancestor);
    // Comes before the comparison of the names, so a name missing from the map is not even
    // regarded as itself.
    if (entry == objectMap.end())
        return false;
    return ancestor == name || IsBelow(objectMap, *entry->second.m_node, name);
}

std::string FindWorkpieceFor(const qvObjectMap& objectMap, const std::string& objectName)
{
    // Two passes let an exact match win over name order. If workpiece "a" lies below workpiece "b"
    // and "b" is asked for, a single pass would stop at "a"; the first loop returns "b".
    const std::list<std::string> workpieces = GetWorkpieceNames(objectMap);
    for (const std::string& workpiece : workpieces)
        if (workpiece == objectName)
            return workpiece;
    for (const std::string& workpiece : workpieces)
        if (IsObjectOrDescendant(objectMap, objectName, workpiece))
            return workpiece;
    throw misc::qvException(0, "No workpice or descendant found for object:" + objectName, nullptr);
}

bool FindChildOfKind(const qvObjectMap& objectMap, const std::string& name, int kind,
                     std::string& childName)
{
    const auto entry = objectMap.find(name);
    if (entry == objectMap.end())
        return false;
    for (const Node* child : entry->second.m_node->GetChildren())
    {
        const mkdKinematicObjectPointer& object = child->GetValue();
        if (object.IsNull())
            continue;
        const auto found = objectMap.find(object->GetName());
        // Compares for equality, unlike NamesOfKind. An entry carries a single kind bit, so a
        // combined mask such as AXES (513) matches no child here. Only direct children are looked
        // at, and childName is left untouched when none fits.
        if (found != objectMap.end() && found->second.m_kind == kind)
        {
            childName = found->first;
            return true;
        }
    }
    return false;
}

// --- collision checks and preprocessors -------------------------------------

void qvVeskinMachDef::AddCollisionCheck(const std::string& checkName,
                                        const qvCollisionCheck::Group& first,
                                        const qvCollisionCheck::Group& second)
{
    // Put together locally and stored at the end, where it replaces a check of the same name. A
    // group may end up empty when none of its names passes CheckGeometry.
    qvCollisionCheck check;
    check.m_name = checkName;
    for (const std::string& name : first.m_names)
        if (CheckGeometry(name))
            check.m_first.m_names.push_back(name);
    for (const std::string& name : second.m_names)
        if (CheckGeometry(name))
            check.m_second.m_names.push_back(name);
    check.m_first.m_flag = first.m_flag;
    check.m_second.m_flag = second.m_flag;
    m_collisionChecks[checkName] = check;
}

bool qvVeskinMachDef::CheckGeometry(const std::string& name) const
{
    // The lookup stands inside the try block as well, so an unknown name also ends in the handler;
    // AddCollisionCheck thus drops a name only when the checker itself reports false.
    try
    {
        mkdGeometryChecker checker;
        const mkdKinematicObject& object = *GetObject(name, "");
        object.Accept(checker);
        return checker.IsChecked();
    }
    catch (const misc::qvException&)
    {
        // Names without a usable geometry are kept as well.
        return true;
    }
}

void qvVeskinMachDef::CopyPreprocessorFiles(const std::string& targetFolder) const
{
    // Under the lower-case name the machine file gives it.
    for (const qvPreprocessorEntry& entry : m_preprocessorEntries)
        CopyMachineFile(entry.m_sourceFile, targetFolder,
                        misc::qvFileName(entry.m_sourceFile, true).GetFileName());
}

} // namespace veskan
