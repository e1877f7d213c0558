#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvMeasurable.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/mkdKinematicTree.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace veskan
{

// One entry of an object map: the object's kind and its node in the tree the
// map belongs to.
struct qvMapValue
{
    // Kind bits; a mask of several selects each of them.
    enum dicts
    {
        TRANSLATIONAL_AXIS = 1,
        // A polygonal or dynamic geometry whose name does not contain "mh_".
        POLYGONAL_GEOMETRY = 2,
        HELD_TOOL = 4,
        COORDINATE_TRANSFORM = 8,
        WORKPIECE = 16,
        STOCK_GEOMETRY = 32,
        TOOLPATH_GEOMETRY = 64,
        INITIAL_STOCK = 128,
        // A polygonal geometry with "mh_" anywhere in its name.
        MACHINE_HOUSING = 256,
        ROTATIONAL_AXIS = 512,
        FIXTURE = 1024,
        WIRE_EDM_HEAD = 2048,

        TOOLS = HELD_TOOL,
        TRANSFORMS = COORDINATE_TRANSFORM,
        WORKPIECES = WORKPIECE,
        AXES = TRANSLATIONAL_AXIS | ROTATIONAL_AXIS,
        AXES_AND_TRANSFORMS = AXES | COORDINATE_TRANSFORM
    };

    int m_kind;
    mkdKinematicTree::ChildIterator m_node;
};

// Object name -> entry, for the objects of one tree.
typedef std::map<std::string, qvMapValue> qvObjectMap;

// Enters each visited object into an object map with its kind and the node
// given to the constructor.
class qvObjMapFiller : public mkdKOConstVisitor
{
public:
    // Neither is owned; both must outlive the visit.
    qvObjMapFiller(qvObjectMap* objectMap, const mkdKinematicTree::ChildIterator* node);

    void Visit(const mkdWireEDMHead& object) override;
    void Visit(const mkdInitialStock& object) override;
    void Visit(const mkdStockGeometry& object) override;
    void Visit(const mkdFixture& object) override;
    void Visit(const mkdWorkPiece& object) override;
    void Visit(const mkdTranslationalAxis& object) override;
    void Visit(const mkdRotationalAxis& object) override;
    void Visit(const mkdCoordinateTransform& object) override;
    void Visit(const mkdHeldTool& object) override;
    void Visit(const mkdToolpathGeometry& object) override;
    void Visit(const mkdPolygonalGeometry& object) override;
    // Throws "Abstract class visited" (code 0).
    void Visit(const mkdKinematicObject& object) override;

private:
    void Enter(const mkdKinematicObject& object, int kind);

    qvObjectMap* m_objectMap;
    const mkdKinematicTree::ChildIterator* m_node;
};

// Called for the entries of an object map.
class qvMapIteratorInterface
{
public:
    virtual ~qvMapIteratorInterface() = default;
    virtual void Process(const std::string& name, const qvMapValue& value) = 0;
};

namespace qvVeskinMachDefHelper
{

class qvMachineObjectsNamesGrabber : public qvMapIteratorInterface
{
public:
    void Process(const std::string& name, const qvMapValue& value) override;
    const std::list<std::string>& GetNames() const { return m_names; }

private:
    std::list<std::string> m_names;
};

} // namespace qvVeskinMachDefHelper

// Two groups of objects to be tested against each other.
struct qvCollisionCheck
{
    struct Group
    {
        std::list<std::string> m_names;
        int m_flag = 1;
    };

    std::string m_name;
    Group m_first;
    Group m_second;
};

// A preprocessor of the machine: its source file, instance name and kind (0 or 1).
struct qvPreprocessorEntry
{
    std::string m_sourceFile;
    std::string m_instanceName;
    int m_kind = 0;
};

// Told of every object added to or removed from the machine.
class qvMachineListener
{
public:
    virtual ~qvMachineListener() = default;
    // The parent is empty for an object at the top of its tree.
    virtual void ObjectAdded(const mkdKinematicObjectPointer& object,
                             const mkdKinematicObjectPointer& parent) = 0;
    virtual void ObjectRemoved(const mkdKinematicObjectPointer& object) = 0;
};

// A tree of objects kept aside from the machine, e.g. the tools of a
// magazine, with its object map.
struct qvMagazine
{
    qvMagazine();
    explicit qvMagazine(bool observe);
    // The copy's map designates the copy's own nodes; the objects are shared
    // and keep reporting to the trees that observed them before.
    qvMagazine(const qvMagazine& other);
    qvMagazine& operator=(const qvMagazine& other);

    mkdKinematicTree m_tree;
    qvObjectMap m_objectMap;
};

// One machine of the machine simulation: the main tree, the magazines whose
// contents can be mounted into it, an object map per tree, the collision
// checks, preprocessors and slider settings. Objects are added, removed,
// found, mounted, scaled and visited only through it. The magazine name ""
// stands for the main tree.
class qvVeskinMachDef : public measures::qvMeasurable
{
public:
    typedef mkdKinematicTree::ChildIterator ChildIterator;
    typedef std::map<std::string, qvMagazine> Magazines;
    typedef std::map<std::string, qvCollisionCheck> CollisionChecks;
    typedef std::list<qvPreprocessorEntry> PreprocessorEntries;
    typedef std::map<std::string, bool> SliderHiddenFlags;
    typedef std::list<misc::qvFileName> ReferencedFiles;
    typedef misc::qvAutoPointer<qvMachineListener> ListenerPointer;

    qvVeskinMachDef(measures::qvUnitsFactory::Units units, bool observe);
    // Shares the objects. The copy's maps designate the copy's own nodes, so
    // it may outlive its source; the objects keep reporting to the source.
    qvVeskinMachDef(const qvVeskinMachDef& other);
    qvVeskinMachDef& operator=(const qvVeskinMachDef&) = delete;
    ~qvVeskinMachDef() override;

    // Scales every object of the main tree, each shared mesh once. A missing
    // mesh or a factor not above zero is refused before anything changes.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

    // The version written into new machine files.
    static float GetCurrentVersion();

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    float GetVersion() const { return m_version; }
    void SetVersion(float version) { m_version = version; }
    bool GetObserve() const { return m_observe; }

    const CollisionChecks& GetCollisionChecks() const { return m_collisionChecks; }
    const PreprocessorEntries& GetPreprocessorEntries() const { return m_preprocessorEntries; }
    void AddPreprocessorEntry(const qvPreprocessorEntry& entry);
    const ReferencedFiles& GetReferencedFiles() const { return m_referencedFiles; }
    void AddReferencedFile(const misc::qvFileName& file);
    const SliderHiddenFlags& GetSliderHiddenFlags() const { return m_sliderHidden; }
    void SetSliderHidden(const std::string& axisName, bool hidden);

    void AddListener(const ListenerPointer& listener);

    // An unknown magazine throws "Unknown magazine tree" (code 0).
    mkdKinematicTree& GetTree(const std::string& magazine);
    const mkdKinematicTree& GetTree(const std::string& magazine) const;
    qvObjectMap& GetObjectMap(const std::string& magazine);
    const qvObjectMap& GetObjectMap(const std::string& magazine) const;
    // Magazines only: the empty name is unknown too.
    mkdKinematicTree& GetMagazineTree(const std::string& name);
    const Magazines& GetMagazines() const { return m_magazines; }
    bool ContainsObject(const std::string& name, const std::string& magazine) const;
    // An unknown name throws qvMachineSimulatorException kind 0 with the name.
    ChildIterator FindNode(const std::string& magazine, const std::string& name) const;
    const mkdKinematicObjectPointer& GetObject(const std::string& name,
                                               const std::string& magazine = "") const;

    // Adds the object below the parent (empty for the top of the tree); a
    // magazine of a new name comes into being with its first object. An empty
    // object, a name already in the map or an unknown parent is refused
    // before anything changes.
    void AddObject(const mkdKinematicObjectPointer& object, const mkdKinematicObjectPointer& parent,
                   const std::string& magazine);
    // Removes the object with its subtree, the children first. A failure
    // leaves tree, map and listeners as they were.
    void RemoveObject(const mkdKinematicObjectPointer& object, const std::string& magazine);
    // Main tree only.
    void RemoveObjectByName(const std::string& name);
    void RemoveDescendants(const std::string& name);
    // Replaces the descendants of the named object of the main tree by the
    // magazine's objects, which are then held by both trees.
    void MountMagazine(const std::string& objectName, const std::string& magazineName);
    // Moves the named object of the main tree, with its subtree, below the
    // object named second, as its last child. Unknown names and a new parent
    // inside the moved subtree are refused before anything changes.
    void MoveObject(const std::string& objectName, const std::string& newParentName);

    // The main tree, each level in name order.
    void VisitAll(mkdKOSimVisitor& visitor);
    void VisitAll(mkdKOSimConstVisitor& visitor) const;
    // The named object and its subtree, each level in tree order.
    void VisitFrom(mkdKOSimConstVisitor& visitor, const std::string& name,
                   const std::string& magazine) const;
    void VisitTree(mkdKOSimConstVisitor& visitor, const std::string& magazine) const;

    std::list<std::string> GetTransformNames() const;
    std::list<std::string> GetAxisNames() const;
    std::list<std::string> GetAxisAndTransformNames() const;

    // Keeps of each group the names whose geometry checks.
    void AddCollisionCheck(const std::string& checkName, const qvCollisionCheck::Group& first,
                           const qvCollisionCheck::Group& second);
    // True also when the object is missing or the check throws.
    bool CheckGeometry(const std::string& name) const;
    // Copies each preprocessor source into the folder (the folder text is
    // followed directly by the lower-case file name) with CopyMachineFile.
    void CopyPreprocessorFiles(const std::string& targetFolder) const;

private:
    struct RemovalStep
    {
        ChildIterator m_node;
        mkdKinematicObjectPointer m_object;
        std::string m_name;
    };
    typedef std::vector<RemovalStep> RemovalSteps;

    qvMagazine* FindMagazine(const std::string& name);
    const qvMagazine* FindMagazine(const std::string& name) const;
    // Checks the subtree of the node and lists it children first.
    static void CollectRemoval(const qvObjectMap& objectMap, const ChildIterator& node,
                               RemovalSteps& steps);
    void ApplyRemoval(mkdKinematicTree& tree, qvObjectMap& objectMap, const RemovalSteps& steps);
    void CollectDescendants(const std::string& name, RemovalSteps& steps) const;
    void MountSubtree(const mkdKinematicTree::Node& node, const mkdKinematicObjectPointer& parent);
    template <class Visitor> void VisitLevels(Visitor& visitor) const;

    mkdKinematicTree m_tree;
    bool m_observe;
    Magazines m_magazines;
    qvObjectMap m_objectMap;
    std::string m_name;
    std::list<ListenerPointer> m_listeners;
    CollisionChecks m_collisionChecks;
    PreprocessorEntries m_preprocessorEntries;
    SliderHiddenFlags m_sliderHidden;
    ReferencedFiles m_referencedFiles;
    float m_version;
};

// Names in map order whose kind shares a bit with the mask; every name for
// mask 0.
std::list<std::string> NamesOfKind(const qvObjectMap& objectMap, int mask);
std::list<std::string> GetTransformNames(const qvObjectMap& objectMap);
std::list<std::string> GetAxisNames(const qvObjectMap& objectMap);
std::list<std::string> GetAxisAndTransformNames(const qvObjectMap& objectMap);
std::list<std::string> GetToolNames(const qvObjectMap& objectMap);
std::list<std::string> GetWorkpieceNames(const qvObjectMap& objectMap);

// "" for no names, the preferred name when listed, else the first.
std::string PreferredName(const std::list<std::string>& names, const std::string& preferred);
// "tool" when there is a tool of that name, else the first tool, else "".
std::string FindToolName(const qvObjectMap& objectMap);
// "workpiece", else "werkstueck", else the first workpiece, else "".
std::string FindWorkpieceName(const qvObjectMap& objectMap);
// Whether name is the ancestor itself or lies below it; false for an
// ancestor that is not in the map.
bool IsObjectOrDescendant(const qvObjectMap& objectMap, const std::string& ancestor,
                          const std::string& name);
// The workpiece of that name, else the first workpiece below the object;
// otherwise misc::qvException 0 "No workpice or descendant found for object:"
// followed by the name.
std::string FindWorkpieceFor(const qvObjectMap& objectMap, const std::string& objectName);
// The first child (tree order) whose kind is exactly the given one.
bool FindChildOfKind(const qvObjectMap& objectMap, const std::string& name, int kind,
                     std::string& childName);

} // namespace veskan
