#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// One drawable vertex: position, normal, colour bytes.
struct qvvTriangulationVertex
{
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_normal[3] = {0.0f, 0.0f, 1.0f};
    uint8_t m_color[4] = {0, 0, 0, 0};
};

// The output hands these vertices to GL as interleaved arrays of stride 28.
static_assert(sizeof(qvvTriangulationVertex) == 28, "a drawable vertex is 28 bytes");
static_assert(offsetof(qvvTriangulationVertex, m_position) == 0, "position at byte 0");
static_assert(offsetof(qvvTriangulationVertex, m_normal) == 12, "normal at byte 12");
static_assert(offsetof(qvvTriangulationVertex, m_color) == 24, "colour at byte 24");

// What a triangulator hands the output: shared vertices addressed by index,
// flat vertices three to a triangle, and index triples into the shared ones.
struct qvvTriangulationResult
{
    std::vector<qvvTriangulationVertex> m_sharedVertices;
    std::vector<qvvTriangulationVertex> m_flatVertices;
    // Three indices into the shared vertices per triangle.
    std::vector<uint32_t> m_indices;

    bool IsEmpty() const { return m_sharedVertices.empty() && m_flatVertices.empty(); }
};

// Empties the three vectors; their capacity stays.
void ClearTriangulationResult(qvvTriangulationResult& result);
// Every position p becomes p * scale + offset per component; every normal is
// divided by the scale per component and normalised again (a zero normal
// stays; a normal with no finite direction after a zero scale keeps its
// old value).
void TransformTriangulationResult(qvvTriangulationResult& result, const float scale[3],
                                  const float offset[3]);

} // namespace Verifier
