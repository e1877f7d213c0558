#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace misc
{

// A doubly linked list whose nodes come from a node pool; the pool (and with
// it the nodes' memory) lives as long as its last holder.
template <class T> class qvMemoryPoolList
{
    struct Node
    {
        template <class... Args>
        explicit Node(Node* previous, Args&&... args)
            : m_next(nullptr), m_previous(previous), m_value(std::forward<Args>(args)...)
        {
        }

        Node* m_next;
        Node* m_previous;
        T m_value;
    };

public:
    // The node size a pool for this list must have at least.
    static constexpr uint32_t GetNodeSize() { return sizeof(Node); }

    template <class V> class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;

        Iterator() : m_node(nullptr), m_list(nullptr) {}
        // The const iterator from the plain one.
        template <class W, class = std::enable_if_t<std::is_same<V, const W>::value>>
        Iterator(const Iterator<W>& other) : m_node(other.m_node), m_list(other.m_list)
        {
        }

        reference operator*() const { return m_node->m_value; }
        pointer operator->() const { return &m_node->m_value; }
        Iterator& operator++()
        {
            m_node = m_node->m_next;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before(*this);
            ++*this;
            return before;
        }
        // From the end, steps to the last value.
        Iterator& operator--()
        {
            m_node = m_node != nullptr ? m_node->m_previous : m_list->m_last;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator before(*this);
            --*this;
            return before;
        }
        template <class W> bool operator==(const Iterator<W>& other) const
        {
            return m_node == other.m_node;
        }
        template <class W> bool operator!=(const Iterator<W>& other) const
        {
            return m_node != other.m_node;
        }

    private:
        friend class qvMemoryPoolList;
        template <class W> friend class Iterator;
        Iterator(Node* node, const qvMemoryPoolList* list) : m_node(node), m_list(list) {}

        Node* m_node;
        const qvMemoryPoolList* m_list;
    };

    using iterator = Iterator<T>;
    using const_iterator = Iterator<const T>;

    explicit qvMemoryPoolList(const qvAutoPointer<qvMemoryPool>& pool = {})
        : m_pool(pool), m_first(nullptr), m_last(nullptr), m_count(0)
    {
    }

    ~qvMemoryPoolList()
    {
        try
        {
            Clear();
        }
        catch (const qvException&)
        {
            // Only a node the pool does not know could get here.
        }
    }

    qvMemoryPoolList(const qvMemoryPoolList&) = delete;
    qvMemoryPoolList& operator=(const qvMemoryPoolList&) = delete;

    const qvAutoPointer<qvMemoryPool>& GetPool() const { return m_pool; }

    // Constructs a value behind the last one from the arguments (a T to copy,
    // or whatever T's constructor takes). The node is linked only once the
    // value is made, so a throwing constructor leaves the list as it was.
    template <class... Args> T& Append(Args&&... args)
    {
        void* place = m_pool->Alloc(sizeof(Node));
        Node* node;
        try
        {
            node = new (place) Node(m_last, std::forward<Args>(args)...);
        }
        catch (...)
        {
            m_pool->Free(place);
            throw;
        }
        if (m_last != nullptr)
            m_last->m_next = node;
        else
            m_first = node;
        m_last = node;
        ++m_count;
        return node->m_value;
    }

    // Constructs a value in front of the given position (the end appends).
    // As with Append, a throwing constructor leaves the list as it was.
    template <class... Args> iterator Insert(const_iterator before, Args&&... args)
    {
        if (before.m_list != this)
            throw qvException(0, "The position does not belong to this list", nullptr);
        if (before.m_node == nullptr)
        {
            Append(std::forward<Args>(args)...);
            return iterator(m_last, this);
        }
        Node* next = before.m_node;
        void* place = m_pool->Alloc(sizeof(Node));
        Node* node;
        try
        {
            node = new (place) Node(next->m_previous, std::forward<Args>(args)...);
        }
        catch (...)
        {
            m_pool->Free(place);
            throw;
        }
        node->m_next = next;
        if (next->m_previous != nullptr)
            next->m_previous->m_next = node;
        else
            m_first = node;
        next->m_previous = node;
        ++m_count;
        return iterator(node, this);
    }

    // Destroys the value at the position and returns its node to the pool;
    // gives the position that followed it. The end or another list's
    // position is refused.
    iterator Erase(const_iterator position)
    {
        if (position.m_list != this || position.m_node == nullptr)
            throw qvException(0, "The position does not belong to this list", nullptr);
        Node* node = position.m_node;
        Node* next = node->m_next;
        if (node->m_previous != nullptr)
            node->m_previous->m_next = next;
        else
            m_first = next;
        if (next != nullptr)
            next->m_previous = node->m_previous;
        else
            m_last = node->m_previous;
        --m_count;
        node->~Node();
        m_pool->Free(node);
        return iterator(next, this);
    }

    // Destroys every value and returns its node to the pool.
    void Clear()
    {
        Node* node = m_first;
        m_first = nullptr;
        m_last = nullptr;
        m_count = 0;
        while (node != nullptr)
        {
            Node* next = node->m_next;
            node->~Node();
            m_pool->Free(node);
            node = next;
        }
    }

    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    iterator begin() { return iterator(m_first, this); }
    iterator end() { return iterator(nullptr, this); }
    const_iterator begin() const { return const_iterator(m_first, this); }
    const_iterator end() const { return const_iterator(nullptr, this); }

private:
    qvAutoPointer<qvMemoryPool> m_pool;
    Node* m_first;
    Node* m_last;
    uint32_t m_count;
};

} // namespace misc
