#pragma once

#include "verifier/collision/kblAABoundingBox.h"
#include "verifier/collision/kblEdgeVertex.h"
#include "verifier/collision/kblRefCounted.h"

#include <list>

namespace Korbel
{

// A closed polygon of edge vertices in cycle order (the last vertex connects
// back to the first), with the box of the cell it was built in.
class Cycle : public std::list<ReferencePtr<EdgeVertex>>, public RefCounted
{
public:
    explicit Cycle(const AABoundingBox<float, 3>& box) : m_box(box) {}
    // The copy shares the vertex objects.
    Cycle(const Cycle&) = default;
    Cycle& operator=(const Cycle&) = default;
    ~Cycle() override = default;

    // Appends a new vertex object copied from vertex.
    void AppendCopy(const EdgeVertex& vertex);
    void Reverse() { reverse(); }

    // The cell's box; for merged cycles the union of the cells' boxes.
    AABoundingBox<float, 3> m_box;
};

// The cycles of one cell or of a collection.
class CycleList : public std::list<ReferencePtr<Cycle>>, public RefCounted
{
public:
    CycleList() = default;
    // Copies every cycle (sharing their vertices) and leaves out null entries.
    CycleList(const CycleList& other);
    CycleList& operator=(const CycleList& other);
    CycleList(CycleList&& other) noexcept;
    CycleList& operator=(CycleList&& other) noexcept;
    ~CycleList() override = default;
};

} // namespace Korbel
