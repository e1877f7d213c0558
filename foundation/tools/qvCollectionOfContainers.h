#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"

#include <iterator>
#include <list>
#include <memory>
#include <type_traits>

namespace misc
{

namespace detail
{

// The element type E of a list of misc::qvAutoPointer<E>.
template <class P> struct qvPointee;
template <class E> struct qvPointee<qvAutoPointer<E>>
{
    typedef E Type;
};

// Collections carry a tag; anything else below them is a plain move list.
template <class E, class = void> struct qvIsCollection : std::false_type
{
};
template <class E>
struct qvIsCollection<E, std::void_t<typename E::qvCollectionTag>> : std::true_type
{
};

template <class E, bool collection = qvIsCollection<E>::value> struct qvChildAccess;

// The innermost level: the element is itself the list of moves.
template <class E> struct qvChildAccess<E, false>
{
    typedef typename E::const_iterator Position;
    typedef typename E::value_type MovePointer;

    static Position Begin(const E& element) { return element.begin(); }
    static Position End(const E& element) { return element.end(); }
    static void Step(Position& position) { ++position; }
    static Position Insert(E& element, const Position& where, const MovePointer& move)
    {
        element.PrepareInsert();
        return element.insert(where, move);
    }
};

// An outer level: the element is a collection with its own positions.
template <class E> struct qvChildAccess<E, true>
{
    typedef typename E::const_iterator Position;
    typedef typename E::MovePointer MovePointer;

    static Position Begin(const E& element) { return element.Begin(); }
    static Position End(const E& element) { return element.End(); }
    static void Step(Position& position) { position.Step(); }
    static Position Insert(E& element, const Position& where, const MovePointer& move)
    {
        return element.Insert(where, move);
    }
};

} // namespace detail

// A list of shared containers whose moves are walked as one sequence. C is a
// std::list of misc::qvAutoPointer to the containers.
template <class C> class qvCollectionOfContainers
{
public:
    typedef void qvCollectionTag;
    typedef C ContainerList;
    typedef typename C::value_type ContainerPointer;
    typedef typename detail::qvPointee<ContainerPointer>::Type Container;
    typedef detail::qvChildAccess<Container> ChildAccess;
    typedef typename ChildAccess::Position InnerPosition;
    typedef typename ChildAccess::MovePointer MovePointer;

    // A position in the flat walk: the current container, the collection and,
    // on the heap, the position inside the container. The end position has
    // no inner position. Positions own neither containers nor moves.
    class const_iterator
    {
    public:
        const_iterator() : m_collection(nullptr) {}

        const_iterator(typename C::const_iterator node, const qvCollectionOfContainers* collection,
                       std::unique_ptr<InnerPosition> inner)
            : m_node(node), m_collection(collection), m_inner(std::move(inner))
        {
        }

        const_iterator(const const_iterator& other)
            : m_node(other.m_node), m_collection(other.m_collection),
              m_inner(other.m_inner ? new InnerPosition(*other.m_inner) : nullptr)
        {
        }

        const_iterator(const_iterator&& other) noexcept = default;

        const_iterator& operator=(const const_iterator& other)
        {
            if (&other == this)
                return *this;
            m_node = other.m_node;
            m_collection = other.m_collection;
            m_inner.reset(other.m_inner ? new InnerPosition(*other.m_inner) : nullptr);
            return *this;
        }

        const_iterator& operator=(const_iterator&& other) noexcept = default;

        bool operator==(const const_iterator& other) const
        {
            if (&other == this)
                return true;
            if (m_collection != other.m_collection || m_node != other.m_node)
                return false;
            if (!m_inner || !other.m_inner)
                return !m_inner && !other.m_inner;
            return *m_inner == *other.m_inner;
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

        // The move under the position; the end position has none.
        const MovePointer& operator*() const
        {
            if (!m_inner)
                ThrowNullPointerAccess();
            return **m_inner;
        }

        // Steps to the next move and gives the new position.
        const_iterator operator++() { return Advance(); }

        const_iterator Advance()
        {
            Step();
            return *this;
        }

        // Advance without the copy, so that a walk costs no allocations at
        // the inner levels.
        void Step()
        {
            // Stepping past the end would read a missing inner position.
            if (!m_inner)
                ThrowNullPointerAccess();
            ChildAccess::Step(*m_inner);
            Normalize();
        }

        // Moves on while the inner position is used up, skipping empty
        // containers, until a move or the end is reached.
        void Normalize()
        {
            const C& containers = m_collection->m_containers;
            for (;;)
            {
                if (m_node == containers.end())
                {
                    m_inner.reset();
                    return;
                }
                const Container& element = *(*m_node);
                if (m_inner && !(*m_inner == ChildAccess::End(element)))
                    return;
                ++m_node;
                if (m_node == containers.end())
                {
                    m_inner.reset();
                    return;
                }
                const Container& next = *(*m_node);
                m_inner.reset(new InnerPosition(ChildAccess::Begin(next)));
            }
        }

        InnerPosition GetInnerPosition() const
        {
            if (!m_inner)
                ThrowNullPointerAccess();
            return *m_inner;
        }

        InnerPosition ChildBegin() const { return ChildAccess::Begin(GetElement()); }
        InnerPosition ChildEnd() const { return ChildAccess::End(GetElement()); }

        typename C::const_iterator GetNode() const { return m_node; }
        const qvCollectionOfContainers* GetCollection() const { return m_collection; }

    private:
        friend class qvCollectionOfContainers;

        const Container& GetElement() const
        {
            if (m_collection == nullptr || m_node == m_collection->m_containers.end())
                ThrowNullPointerAccess();
            return *(*m_node);
        }

        typename C::const_iterator m_node;
        const qvCollectionOfContainers* m_collection;
        std::unique_ptr<InnerPosition> m_inner;
    };

    // The position type under its other name.
    typedef const_iterator qvContainerPosition;

    qvCollectionOfContainers() = default;
    qvCollectionOfContainers(const qvCollectionOfContainers& other) = default;
    qvCollectionOfContainers& operator=(const qvCollectionOfContainers& other) = default;
    virtual ~qvCollectionOfContainers() { m_containers.clear(); }

    virtual const_iterator InsertAtBegin(const MovePointer& move) { return Insert(Begin(), move); }

    // Inserts the move so that it is walked just before the move at position
    // (at the very end for End) and gives the position of the new move.
    virtual const_iterator Insert(const const_iterator& position, const MovePointer& move)
    {
        if (m_containers.empty())
            throw qvmiscException(kNoContainerError);
        CheckOwnPosition(position);
        typename C::const_iterator node;
        InnerPosition target;
        if (position == End())
        {
            node = std::prev(m_containers.end());
            target = ChildAccess::End(*(*node));
        }
        else
        {
            node = position.m_node;
            target = position.GetInnerPosition();
        }
        Container& element = *(*node);
        InnerPosition result = ChildAccess::Insert(element, target, move);
        const_iterator inserted(node, this,
                                std::unique_ptr<InnerPosition>(new InnerPosition(result)));
        inserted.Normalize();
        return inserted;
    }

    const_iterator Begin() const
    {
        if (m_containers.empty())
            return End();
        const Container& first = *m_containers.front();
        const_iterator position(
            m_containers.begin(), this,
            std::unique_ptr<InnerPosition>(new InnerPosition(ChildAccess::Begin(first))));
        position.Normalize();
        return position;
    }

    const_iterator End() const
    {
        return const_iterator(m_containers.end(), this, std::unique_ptr<InnerPosition>());
    }

    // Range-for support over the moves.
    const_iterator begin() const { return Begin(); }
    const_iterator end() const { return End(); }

    // A position of another collection would change that collection's
    // containers behind its back.
    void CheckOwnPosition(const const_iterator& position) const
    {
        if (position.m_collection != this)
            throw qvException(0, kForeignPositionText, nullptr);
    }

    C& GetContainers() { return m_containers; }
    const C& GetContainers() const { return m_containers; }

private:
    static constexpr uint32_t kNoContainerError = 5503;
    static constexpr const char* kForeignPositionText =
        "The position does not belong to this collection";

    C m_containers;
};

} // namespace misc
