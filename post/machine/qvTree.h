#pragma once

#include "foundation/misc/qvAutoPointer.h"

#include <list>

namespace misc
{

template <class T> class qvTreeChildIterator;
template <class T> class qvTreeConstChildIterator;

// One node of a generic tree: it owns its child nodes, in insertion order,
// and holds one value.
template <class T> class qvTreeNode
{
public:
    typedef std::list<qvTreeNode*> ChildList;
    typedef typename ChildList::iterator Position;
    typedef typename ChildList::const_iterator ConstPosition;

    qvTreeNode() : m_parent(nullptr), m_position() {}
    explicit qvTreeNode(const T& value) : m_value(value), m_parent(nullptr), m_position() {}
    // Copies value, parent and position; the copy has no children of its own.
    qvTreeNode(const qvTreeNode& other)
        : m_value(other.m_value), m_parent(other.m_parent), m_position(other.m_position)
    {
    }
    qvTreeNode& operator=(const qvTreeNode&) = delete;

    virtual ~qvTreeNode()
    {
        for (qvTreeNode* child : m_children)
            delete child;
    }

    const T& GetValue() const { return m_value; }
    T& GetValue() { return m_value; }

    const ChildList& GetChildren() const { return m_children; }
    bool HasChildren() const { return !m_children.empty(); }

    qvTreeChildIterator<T> ChildBegin() { return qvTreeChildIterator<T>(m_children.begin()); }
    qvTreeChildIterator<T> ChildEnd() { return qvTreeChildIterator<T>(m_children.end()); }
    qvTreeConstChildIterator<T> ChildBegin() const
    {
        return qvTreeConstChildIterator<T>(m_children.begin());
    }
    qvTreeConstChildIterator<T> ChildEnd() const
    {
        return qvTreeConstChildIterator<T>(m_children.end());
    }

    // Appends a new node holding the value and returns its position.
    Position AppendChild(const T& value)
    {
        qvTreeNode* child = new qvTreeNode(value);
        Position position;
        try
        {
            position = m_children.insert(m_children.end(), child);
        }
        catch (...)
        {
            delete child;
            throw;
        }
        child->m_parent = this;
        child->m_position = position;
        return position;
    }

    // Unlinks the child at the position and destroys it with its subtree.
    void DestroyChild(Position position)
    {
        qvTreeNode* child = *position;
        m_children.erase(position);
        delete child;
    }

protected:
    qvTreeNode* GetParentNode() const { return m_parent; }
    Position GetPositionInParent() const { return m_position; }

private:
    ChildList m_children;
    T m_value;
    qvTreeNode* m_parent;
    Position m_position;
};

// The root node of a tree; its value stays empty.
template <class T> class qvTree : public qvTreeNode<T>
{
public:
    qvTree() = default;
    qvTree(const qvTree&) = delete;
    qvTree& operator=(const qvTree&) = delete;
};

// Designates either the root of a tree (the default iterator) or one node by
// its position in its parent's children list. Stepping moves to the next
// sibling.
template <class T> class qvTreeChildIterator
{
public:
    typedef typename qvTreeNode<T>::Position Position;

    qvTreeChildIterator() : m_root(true), m_position() {}
    explicit qvTreeChildIterator(Position position) : m_root(false), m_position(position) {}

    bool IsRoot() const { return m_root; }
    const Position& GetPosition() const { return m_position; }

    // The root iterator does not know its tree: dereferencing it is refused.
    qvTreeNode<T>& operator*() const
    {
        if (m_root)
            ThrowNullPointerAccess();
        return **m_position;
    }
    qvTreeNode<T>* operator->() const { return &**this; }

    qvTreeChildIterator& operator++()
    {
        ++m_position;
        return *this;
    }

    bool operator==(const qvTreeChildIterator& other) const
    {
        return m_root == other.m_root && (m_root || m_position == other.m_position);
    }
    bool operator!=(const qvTreeChildIterator& other) const { return !(*this == other); }

private:
    bool m_root;
    Position m_position;
};

template <class T> class qvTreeConstChildIterator
{
public:
    typedef typename qvTreeNode<T>::ConstPosition Position;

    qvTreeConstChildIterator() : m_root(true), m_position() {}
    explicit qvTreeConstChildIterator(Position position) : m_root(false), m_position(position) {}
    // Every iterator converts to its const form.
    qvTreeConstChildIterator(const qvTreeChildIterator<T>& other)
        : m_root(other.IsRoot()), m_position(other.GetPosition())
    {
    }

    bool IsRoot() const { return m_root; }
    const Position& GetPosition() const { return m_position; }

    const qvTreeNode<T>& operator*() const
    {
        if (m_root)
            ThrowNullPointerAccess();
        return **m_position;
    }
    const qvTreeNode<T>* operator->() const { return &**this; }

    qvTreeConstChildIterator& operator++()
    {
        ++m_position;
        return *this;
    }

    bool operator==(const qvTreeConstChildIterator& other) const
    {
        return m_root == other.m_root && (m_root || m_position == other.m_position);
    }
    bool operator!=(const qvTreeConstChildIterator& other) const { return !(*this == other); }

private:
    bool m_root;
    Position m_position;
};

} // namespace misc
