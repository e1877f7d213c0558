/*
 * Gathers triangles in memory and replays them to a binary STL writer in the order they were
 * added, noting for each whether it came with a normal so that the matching writer call is used.
 */
#include "verifier/render/qvvSTLFacetList.h"

#include "verifier/util/qvvBinarySTLWriter.h"

namespace Verifier
{

void qvvSTLFacetList::AddTriangle(const qvvPoint3f& a, const qvvPoint3f& b, const qvvPoint3f& c)
{
    // The zero normal is only a filler; the false flag keeps WriteTo from passing it on.
    m_facets.push_back(Facet{{a, b, c}, qvvPoint3f(0.0f, 0.0f, 0.0f), false});
}

void qvvSTLFacetList::WriteFacet(const qvvPoint3f& a, const qvvPoint3f& b, const qvvPoint3f& c,
                                 const qvvPoint3f& normal)
{
    m_facets.push_back(Facet{{a, b, c}, normal, true});
}

void qvvSTLFacetList::WriteTo(qvvBinarySTLWriter& writer) const
{
    for (const Facet& facet : m_facets)
    {
        if (facet.m_withNormal)
            writer.WriteFacet(facet.m_corners[0], facet.m_corners[1], facet.m_corners[2],
                              facet.m_normal);
        else
            writer.AddTriangle(facet.m_corners[0], facet.m_corners[1], facet.m_corners[2]);
    }
}

} // namespace Verifier
