#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdKinematicObject.h"
#include "post/machine/qvTree.h"

#include <map>

namespace veskan
{

typedef misc::qvAutoPointer<mkdKinematicObject> mkdKinematicObjectPointer;

// A copy of a node made to reach that node's parent.
class accessortreenode : public misc::qvTreeNode<mkdKinematicObjectPointer>
{
public:
    explicit accessortreenode(const misc::qvTreeNode<mkdKinematicObjectPointer>& node)
        : misc::qvTreeNode<mkdKinematicObjectPointer>(node)
    {
    }

    // Null for the root.
    misc::qvTreeNode<mkdKinematicObjectPointer>* GetParent() const { return GetParentNode(); }
    Position GetPosition() const { return GetPositionInParent(); }
};

// The objects of one machine (or one magazine) in a tree. With observation on
// the tree observes every object it takes: a new world matrix of a transform
// becomes the placement of each of its children, so a change travels down the
// whole subtree, and every placement change is noted in the journal.
class mkdKinematicTree : public mkdKinematicTreeInterface
{
public:
    typedef misc::qvTreeNode<mkdKinematicObjectPointer> Node;
    typedef misc::qvTreeChildIterator<mkdKinematicObjectPointer> ChildIterator;
    typedef misc::qvTreeConstChildIterator<mkdKinematicObjectPointer> ConstChildIterator;

    struct ChangeRecord
    {
        mkdMatrix m_placementBefore;
        mkdMatrix m_latestPlacement;
        int m_count;
    };
    typedef std::map<const Node*, ChangeRecord> ChangeJournal;

    explicit mkdKinematicTree(bool observe);
    // Shares the other tree's objects.
    mkdKinematicTree(const mkdKinematicTree& other);
    mkdKinematicTree& operator=(const mkdKinematicTree& other);
    // Objects that outlive the tree stop reporting to it.
    ~mkdKinematicTree();

    // Same shape, same object instances, added under this tree's observe flag
    // as it stands; then the journal and the flag are taken from the other.
    void Assign(const mkdKinematicTree& other);

    // An empty object throws "Accessing QV_NULL pointer" before anything changes.
    ChildIterator AddTopLevel(const mkdKinematicObjectPointer& object);
    // The root iterator adds at the top.
    ChildIterator AddChild(const ChildIterator& parent, const mkdKinematicObjectPointer& object);
    // Removes the node with its subtree. The removed objects leave the index
    // and the journal and stop reporting to this tree.
    void Remove(const ChildIterator& node);

    misc::qvTree<mkdKinematicObjectPointer>& GetRoot() { return m_tree; }
    const misc::qvTree<mkdKinematicObjectPointer>& GetRoot() const { return m_tree; }
    const ChangeJournal& GetChangeJournal() const { return m_journal; }
    bool GetObserve() const { return m_observe; }

    void OnWorldMatrixChanged(mkdKinematicObject* object, const mkdMatrix& world) override;
    void OnMatrixChanged(mkdKinematicObject* object, const mkdMatrix& oldPlacement,
                         const mkdMatrix& newPlacement) override;

private:
    typedef std::map<const mkdKinematicObject*, ChildIterator> NodeIndex;

    Node& Resolve(const ChildIterator& iterator);
    Node* FindNode(const mkdKinematicObject* object) const;
    // Index, journal and observer of the node and its subtree, children first.
    void Forget(Node& node);
    void RemoveAll();
    void CopySubtree(const Node& source, const ChildIterator& target,
                     std::map<const Node*, const Node*>& copies);

    misc::qvTree<mkdKinematicObjectPointer> m_tree;
    NodeIndex m_nodeIndex;
    ChangeJournal m_journal;
    bool m_observe;
};

} // namespace veskan
