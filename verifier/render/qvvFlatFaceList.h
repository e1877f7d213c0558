#pragma once

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace Verifier
{

// An axis-aligned square of flat dexel cubes: its anchor corner (x, y, layer)
// in field cells, the vertex whose data every corner of the emitted quad
// takes (and whose position gives the coordinate across the face), its edge
// length in cells and the flat cube index it was collected for (15, 240,
// 51, 204, 102 or 153).
struct qvvFlatFace
{
    qvvFlatFace() = default;
    qvvFlatFace(const float corner[3], const qvvVertexDataPoint& vertex, uint32_t cubeIndex);

    float m_corner[3] = {0.0f, 0.0f, 0.0f};
    qvvVertexDataPoint m_vertex;
    int32_t m_size = 1;
    uint32_t m_cubeIndex = 0;
};

// The faces of one flat cube index. A face added completes a 2 x 2 square
// with three faces of its size already listed (the walk visits them first)
// and then takes their place at twice the size, again and again. Partners
// are the faces of equal size at the moved corners that also carry equal
// vertex data and lie at the same coordinate across the face, so colours do
// not mix and walls within one cell column do not merge. The search goes
// through a hash of (size, corner), so collecting n faces costs O(n).
class qvvFlatFaceList
{
public:
    typedef std::list<qvvFlatFace> Faces;

    qvvFlatFaceList() = default;
    qvvFlatFaceList(const qvvFlatFaceList& other);
    qvvFlatFaceList& operator=(const qvvFlatFaceList& other);

    // Merges the face with its partners as long as all three are found, then
    // appends it.
    void Add(qvvFlatFace face);
    // The three faces whose corners complete the square of the face: moved
    // by its size along the in-plane axes of its cube index (x and y move
    // down, the layer moves up).
    static void MakePartners(const qvvFlatFace& face, qvvFlatFace partners[3]);
    // Finds and remembers a listed face for each partner; true when all three
    // are listed.
    bool FindPartners(const qvvFlatFace partners[3]);
    // Erases the faces the last successful FindPartners found.
    void ErasePartners();

    const Faces& GetFaces() const { return m_faces; }
    size_t Size() const { return m_faces.size(); }
    bool IsEmpty() const { return m_faces.empty(); }
    void Clear();

private:
    struct Key
    {
        int32_t m_size;
        float m_corner[3];
        bool operator==(const Key& other) const;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const;
    };
    struct Node
    {
        Faces::iterator m_face;
        // The face's rank in list order, so that equal candidates resolve
        // as a walk from the first node would.
        uint64_t m_order;
    };
    typedef std::unordered_multimap<Key, Node, KeyHash> Index;

    static Key KeyOf(const qvvFlatFace& face);
    // Whether a listed face may stand in for the partner.
    static bool Matches(const qvvFlatFace& listed, const qvvFlatFace& partner);
    void Rebuild();

    Faces m_faces;
    Index m_index;
    uint64_t m_nextOrder = 0;
    Index::iterator m_partners[3];
    bool m_hasPartners = false;
};

} // namespace Verifier
