/*
 * Collects flat unit faces and merges them into larger squares as they arrive. Add asks
 * MakePartners for the three faces that would complete a square, FindPartners looks them up
 * through the hash index, and ErasePartners removes them so that the doubled face can try again.
 * The list owns the faces while the index holds iterators into it, so both have to change
 * together.
 */
#include "verifier/render/qvvFlatFaceList.h"

#include "verifier/render/qvvSharpEdgeSplitter.h"

#include <cstring>
#include <functional>

namespace Verifier
{
namespace
{

// The in-plane axes of a flat cube index as offsets of the three partners:
// per partner, the steps of x, y and layer in units of the face size.
void PartnerSteps(uint32_t cubeIndex, int steps[3][3])
{
    // Each row moves one partner by whole face sizes: at size 2 the step {-1, -1, 0} moves the
    // corner by -2 in x and y. An index without a wall table uses this horizontal one.
    static const int kHorizontal[3][3] = {{-1, 0, 0}, {0, -1, 0}, {-1, -1, 0}};
    static const int kWallAlongX[3][3] = {{-1, 0, 0}, {0, 0, 1}, {-1, 0, 1}};
    static const int kWallAlongY[3][3] = {{0, -1, 0}, {0, 0, 1}, {0, -1, 1}};
    const int(*table)[3] = kHorizontal;
    if (cubeIndex == 51 || cubeIndex == 204)
        table = kWallAlongX;
    else if (cubeIndex == 153 || cubeIndex == 102)
        table = kWallAlongY;
    std::memcpy(steps, table, sizeof(int) * 9);
}

// The coordinate of the face's vertex across the face.
float CrossingOf(const qvvFlatFace& face)
{
    if (face.m_cubeIndex == 51 || face.m_cubeIndex == 204)
        return face.m_vertex.y;
    if (face.m_cubeIndex == 153 || face.m_cubeIndex == 102)
        return face.m_vertex.x;
    return face.m_vertex.z;
}

// -0 and +0 compare equal, so they must hash alike.
size_t HashFloat(float value)
{
    return std::hash<float>()(value + 0.0f);
}

} // namespace

qvvFlatFace::qvvFlatFace(const float corner[3], const qvvVertexDataPoint& vertex,
                         uint32_t cubeIndex)
    : m_vertex(vertex), m_size(1), m_cubeIndex(cubeIndex)
{
    std::memcpy(m_corner, corner, sizeof(m_corner));
}

qvvFlatFaceList::qvvFlatFaceList(const qvvFlatFaceList& other) : m_faces(other.m_faces)
{
    // Copied index entries would hold iterators into the other object's list, so the index is
    // built anew from the copied faces.
    Rebuild();
}

qvvFlatFaceList& qvvFlatFaceList::operator=(const qvvFlatFaceList& other)
{
    if (this != &other)
    {
        m_faces = other.m_faces;
        Rebuild();
    }
    return *this;
}

bool qvvFlatFaceList::Key::operator==(const Key& other) const
{
    return m_size == other.m_size && m_corner[0] == other.m_corner[0] &&
           m_corner[1] == other.m_corner[1] && m_corner[2] == other.m_corner[2];
}

size_t qvvFlatFaceList::KeyHash::operator()(const Key& key) const
{
    size_t h = std::hash<int32_t>()(key.m_size);
    for (float c : key.m_corner)
        h = h * 1000003u ^ HashFloat(c);
    return h;
}

qvvFlatFaceList::Key qvvFlatFaceList::KeyOf(const qvvFlatFace& face)
{
    Key key;
    key.m_size = face.m_size;
    std::memcpy(key.m_corner, face.m_corner, sizeof(key.m_corner));
    return key;
}

bool qvvFlatFaceList::Matches(const qvvFlatFace& listed, const qvvFlatFace& partner)
{
    return EqualVertexData(listed.m_vertex, partner.m_vertex) &&
           CrossingOf(listed) == CrossingOf(partner);
}

void qvvFlatFaceList::Rebuild()
{
    m_index.clear();
    m_nextOrder = 0;
    m_hasPartners = false;
    for (Faces::iterator it = m_faces.begin(); it != m_faces.end(); ++it)
        m_index.emplace(KeyOf(*it), Node{it, m_nextOrder++});
}

void qvvFlatFaceList::Clear()
{
    m_faces.clear();
    m_index.clear();
    m_nextOrder = 0;
    m_hasPartners = false;
}

void qvvFlatFaceList::MakePartners(const qvvFlatFace& face, qvvFlatFace partners[3])
{
    int steps[3][3];
    PartnerSteps(face.m_cubeIndex, steps);
    const float s = static_cast<float>(face.m_size);
    for (int k = 0; k < 3; ++k)
    {
        partners[k] = face;
        for (int axis = 0; axis < 3; ++axis)
            partners[k].m_corner[axis] += static_cast<float>(steps[k][axis]) * s;
    }
}

bool qvvFlatFaceList::FindPartners(const qvvFlatFace partners[3])
{
    // Cleared first, because a failed search may already have overwritten some of m_partners and
    // must leave nothing to erase.
    m_hasPartners = false;
    for (int k = 0; k < 3; ++k)
    {
        const auto range = m_index.equal_range(KeyOf(partners[k]));
        Index::iterator best = m_index.end();
        // The multimap gives equal keys in no set order, so the lowest rank picks the match that
        // stands first in the list.
        for (Index::iterator it = range.first; it != range.second; ++it)
        {
            if (!Matches(*it->second.m_face, partners[k]))
                continue;
            if (best == m_index.end() || it->second.m_order < best->second.m_order)
                best = it;
        }
        if (best == m_index.end())
            return false;
        m_partners[k] = best;
    }
    m_hasPartners = true;
    return true;
}

void qvvFlatFaceList::ErasePartners()
{
    if (!m_hasPartners)
        return;
    for (Index::iterator& partner : m_partners)
    {
        // The list node goes first because its iterator is stored in the index entry erased next.
        // Erasing one entry leaves the iterators to the other partners valid.
        m_faces.erase(partner->second.m_face);
        m_index.erase(partner);
    }
    m_hasPartners = false;
}

void qvvFlatFaceList::Add(qvvFlatFace face)
{
    qvvFlatFace partners[3];
    for (;;)
    {
        MakePartners(face, partners);
        if (!FindPartners(partners))
            break;
        ErasePartners();
        // The corner stays and only the size doubles: a horizontal unit face at (3, 3, 0) absorbs
        // (2, 3, 0), (3, 2, 0) and (2, 2, 0), then at size 2 looks for (1, 3, 0), (3, 1, 0) and
        // (1, 1, 0).
        face.m_size *= 2;
    }
    // Appending with a rising rank keeps the ranks in list order, which FindPartners relies on.
    const Faces::iterator it = m_faces.insert(m_faces.end(), face);
    m_index.emplace(KeyOf(face), Node{it, m_nextOrder++});
}

} // namespace Verifier
