#pragma once

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstddef>
#include <vector>

namespace Verifier
{

class qvvBinarySTLWriter;

// Facets on their way to an STL writer: gathered apart, one list per piece
// of a surface and on any thread, then handed to the writer in the pieces'
// order on its own thread, so the file does not depend on the thread count.
class qvvSTLFacetList
{
public:
    // The writer works out the normal (qvvBinarySTLWriter::AddTriangle).
    void AddTriangle(const qvvPoint3f& a, const qvvPoint3f& b, const qvvPoint3f& c);
    // With the given normal (qvvBinarySTLWriter::WriteFacet).
    void WriteFacet(const qvvPoint3f& a, const qvvPoint3f& b, const qvvPoint3f& c,
                    const qvvPoint3f& normal);

    // Every facet in the order given; the writer's errors pass on.
    void WriteTo(qvvBinarySTLWriter& writer) const;
    // Keeps the memory for the next piece.
    void Clear() { m_facets.clear(); }
    size_t GetSize() const { return m_facets.size(); }

private:
    struct Facet
    {
        qvvPoint3f m_corners[3];
        qvvPoint3f m_normal;
        bool m_withNormal;
    };

    std::vector<Facet> m_facets;
};

} // namespace Verifier
