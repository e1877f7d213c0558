/*
 * Keeps a tree of shared kinematic objects in step with two side tables: an index from each object
 * to its node and a journal of placement changes per node. Additions run through AddChild and
 * removals through Remove and Forget, so tree, index and observer change together. The two
 * callbacks start from the index: one hands a parent's new world matrix to its children as their
 * placement, the other notes each change in the journal. Nodes are known by address, so their
 * entries must go before the nodes do.
 */
#include "post/machine/mkdKinematicTree.h"

#include "post/machine/mkdAxis.h"
#include "post/machine/qvKinematicObjectTypeValidator.h"

#include <exception>

namespace veskan
{

mkdKinematicTree::mkdKinematicTree(bool observe) : m_observe(observe) {}

// The flag is set before Assign because AddChild reads it while the objects are taken over.
mkdKinematicTree::mkdKinematicTree(const mkdKinematicTree& other) : m_observe(other.m_observe)
{
    Assign(other);
}

mkdKinematicTree& mkdKinematicTree::operator=(const mkdKinematicTree& other)
{
    Assign(other);
    return *this;
}

mkdKinematicTree::~mkdKinematicTree()
{
    // An object also held elsewhere would otherwise report to a dead tree.
    for (const auto& entry : m_nodeIndex)
    {
        // The index has one entry per object, so an object added twice is visited once. The
        // observer test leaves alone an object that another tree observes by now.
        mkdKinematicObject* object = entry.second->GetValue().GetPointer();
        if (object->GetObserver() == this)
            object->SetObserver(nullptr);
    }
}

void mkdKinematicTree::Assign(const mkdKinematicTree& other)
{
    // Assigning a tree to itself would otherwise empty the source before it is copied.
    if (&other == this)
        return;
    RemoveAll();
    std::map<const Node*, const Node*> copies;
    // A default iterator is the root, so the other's top-level nodes become top-level nodes here.
    for (const Node* child : other.m_tree.GetChildren())
        CopySubtree(*child, ChildIterator(), copies);
    // The other's records are keyed by its own nodes: they move to the copies.
    m_journal.clear();
    for (const auto& record : other.m_journal)
    {
        const auto copy = copies.find(record.first);
        if (copy != copies.end())
            m_journal[copy->second] = record.second;
    }
    m_observe = other.m_observe;
}

void mkdKinematicTree::CopySubtree(const Node& source, const ChildIterator& target,
                                   std::map<const Node*, const Node*>& copies)
{
    // The copy is attached before its children are visited, since they need it as their parent.
    const ChildIterator added = AddChild(target, source.GetValue());
    copies[&source] = &*added;
    for (const Node* child : source.GetChildren())
        CopySubtree(*child, added, copies);
}

mkdKinematicTree::ChildIterator
mkdKinematicTree::AddTopLevel(const mkdKinematicObjectPointer& object)
{
    return AddChild(ChildIterator(), object);
}

mkdKinematicTree::ChildIterator mkdKinematicTree::AddChild(const ChildIterator& parent,
                                                           const mkdKinematicObjectPointer& object)
{
    if (object.IsNull())
        misc::ThrowNullPointerAccess();
    Node& parentNode = Resolve(parent);
    const ChildIterator added(parentNode.AppendChild(object));
    // If the index cannot take the entry, the new node is destroyed again, so no node stays behind
    // that the callbacks could not find.
    try
    {
        // An object that is already in the tree gets its entry redirected to the newest node;
        // callbacks then act on that node and its children.
        m_nodeIndex[object.GetPointer()] = added;
    }
    catch (...)
    {
        parentNode.DestroyChild(added.GetPosition());
        throw;
    }
    // Comes last, because the callbacks depend on the index entry made above.
    if (m_observe)
        object->SetObserver(this);
    return added;
}

void mkdKinematicTree::Remove(const ChildIterator& iterator)
{
    Node& node = Resolve(iterator);
    if (node.GetValue().IsNull())
        misc::ThrowNullPointerAccess();
    // Must run before the node is destroyed, as it walks the subtree and reads the objects in it.
    Forget(node);
    const accessortreenode access(node);
    Node* parent = access.GetParent();
    (parent != nullptr ? *parent : m_tree).DestroyChild(access.GetPosition());
}

void mkdKinematicTree::RemoveAll()
{
    // The first child is fetched anew each time because Remove has just destroyed the previous
    // one.
    while (m_tree.HasChildren())
        Remove(m_tree.ChildBegin());
    m_nodeIndex.clear();
    m_journal.clear();
}

void mkdKinematicTree::Forget(Node& node)
{
    for (Node* child : node.GetChildren())
        Forget(*child);
    // The key is an address: a record left behind could later be taken for that of a new node
    // allocated at the same place.
    m_journal.erase(&node);
    mkdKinematicObject* object = node.GetValue().GetPointer();
    const auto entry = m_nodeIndex.find(object);
    // The same object may have been added again elsewhere in the tree; then
    // it stays indexed and observed through that node.
    if (entry != m_nodeIndex.end() && &*entry->second == &node)
    {
        // The object is still held by the node here, so the raw pointer stays usable after the
        // entry has gone.
        m_nodeIndex.erase(entry);
        if (object->GetObserver() == this)
            object->SetObserver(nullptr);
    }
}

mkdKinematicTree::Node& mkdKinematicTree::Resolve(const ChildIterator& iterator)
{
    return iterator.IsRoot() ? m_tree : *iterator;
}

mkdKinematicTree::Node* mkdKinematicTree::FindNode(const mkdKinematicObject* object) const
{
    const auto entry = m_nodeIndex.find(object);
    return entry == m_nodeIndex.end() ? nullptr : &*entry->second;
}

void mkdKinematicTree::OnWorldMatrixChanged(mkdKinematicObject* object, const mkdMatrix& world)
{
    Node* node = FindNode(object);
    if (node == nullptr)
        return;
    // Copied so that all children get the same placement even if the calls below change the matrix
    // behind the reference.
    const mkdMatrix placement = world;
    std::exception_ptr failure;
    for (Node* child : node->GetChildren())
    {
        mkdKinematicObject& childObject = *child->GetValue();
        // With children A, B (an axis) and C (no axis), a throw from A leaves B unmoved, still
        // places C and then rethrows A's exception. An axis that came before A has already moved.
        if (failure)
        {
            // After a failure the axes are left where they are; the other
            // children still follow their frame.
            qvKinematicObjectTypeValidator<mkdTranslationalAxis> translational;
            childObject.Accept(translational);
            qvKinematicObjectTypeValidator<mkdRotationalAxis> rotational;
            childObject.Accept(rotational);
            if (translational.IsFound() || rotational.IsFound())
                continue;
        }
        try
        {
            childObject.SetMatrix(placement);
        }
        catch (...)
        {
            // Later failures are dropped; the caller gets the first.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void mkdKinematicTree::OnMatrixChanged(mkdKinematicObject* object, const mkdMatrix& oldPlacement,
                                       const mkdMatrix& newPlacement)
{
    const Node* node = FindNode(object);
    if (node == nullptr)
        return;
    const auto found = m_journal.find(node);
    if (found == m_journal.end())
    {
        // The first change opens the record. Moves from P0 to P1 and then from P1 to P2 leave P0
        // as the placement before, P2 as the latest and a count of 2.
        m_journal[node] = ChangeRecord{oldPlacement, newPlacement, 1};
        return;
    }
    ChangeRecord& record = found->second;
    // A count of 0 restarts the record from the current old placement; otherwise the earliest one
    // is kept.
    if (record.m_count == 0)
        record.m_placementBefore = oldPlacement;
    ++record.m_count;
    record.m_latestPlacement = newPlacement;
}

} // namespace veskan
