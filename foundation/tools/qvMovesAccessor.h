#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvCollectionOfContainers.h"

#include <list>

namespace cadcam
{

typedef misc::qvAutoPointer<qvCNCMove> qvMovePointer;
typedef std::list<qvMovePointer> qvMoveList;

// The move-level face of a container.
template <class C> class qvMovesAccessor;

// Over a plain list of moves: the list itself, extended at either end.
template <> class qvMovesAccessor<qvMoveList> : public qvMoveList
{
public:
    qvMovesAccessor() = default;
    qvMovesAccessor(const qvMovesAccessor& other) = default;
    qvMovesAccessor& operator=(const qvMovesAccessor& other) = default;
    virtual ~qvMovesAccessor() = default;

    virtual void PushBack(const qvMovePointer& move) { push_back(move); }
    virtual void PushFront(const qvMovePointer& move) { push_front(move); }
    // Makes the list ready to take a move inserted from the collection above.
    virtual void PrepareInsert() = 0;
};

// Over a collection of containers: every insertion first lets the container
// create the child that has to receive the move.
template <class C>
class qvMovesAccessor<misc::qvCollectionOfContainers<C>> : public misc::qvCollectionOfContainers<C>
{
public:
    typedef misc::qvCollectionOfContainers<C> Collection;
    typedef typename Collection::const_iterator const_iterator;
    typedef typename Collection::MovePointer MovePointer;

    qvMovesAccessor() = default;
    qvMovesAccessor(const qvMovesAccessor& other) = default;
    qvMovesAccessor& operator=(const qvMovesAccessor& other) = default;
    ~qvMovesAccessor() override = default;

    const_iterator Insert(const const_iterator& position, const MovePointer& move) override
    {
        // Refused before the preparation, so a refused insertion adds no child.
        this->CheckOwnPosition(position);
        PrepareInsert();
        return Collection::Insert(position, move);
    }

    virtual void PushBack(const MovePointer& move) { Insert(this->End(), move); }
    virtual void PushFront(const MovePointer& move) { this->InsertAtBegin(move); }
    virtual void PrepareInsert() = 0;
};

} // namespace cadcam
