#pragma once

#include "platform/qvGLContext.h"
#include "verifier/util/qvvColor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// One vertex of a render block's vertex buffer, tightly packed.
struct qvvBufferVertex
{
    float m_position[3];
    float m_normal[3];
    qvvColor m_color;
    uint16_t m_column;
    uint16_t m_row;
};
static_assert(sizeof(qvvBufferVertex) == 32, "vertex buffer layout");
static_assert(offsetof(qvvBufferVertex, m_normal) == 12, "vertex buffer layout");
static_assert(offsetof(qvvBufferVertex, m_color) == 24, "vertex buffer layout");
static_assert(offsetof(qvvBufferVertex, m_column) == 28, "vertex buffer layout");

// The triangles of every render block kept in a pair of buffer objects
// (vertices, 32-bit indices) instead of immediate mode. Buffers are used
// only when the driver reports the extension and its entry points; otherwise
// callers draw in immediate mode. The height-field renderer owns one.
class qvvBlockBuffers
{
public:
    static constexpr GLsizei kVertexStride = sizeof(qvvBufferVertex);
    static constexpr size_t kBytesPerTriangle = 3 * sizeof(uint32_t);

    qvvBlockBuffers() = default;
    // Names still held are deleted (queued when their context is not current).
    ~qvvBlockBuffers();
    qvvBlockBuffers(const qvvBlockBuffers&) = delete;
    qvvBlockBuffers& operator=(const qvvBlockBuffers&) = delete;

    // Whole-word test against the current context's extension string.
    static bool IsGLExtensionSupported(const char* name);

    void DetectBufferSupport();
    // Creates the names for the current block count; later calls follow a
    // changed block count (names added or deleted), until released.
    void CreateBlockBuffers();
    // Upload of the current block; the buffers are unbound afterwards.
    // Nothing is uploaded without triangles or vertices. A block whose
    // vertices share one colour is drawn in it without its colour array.
    void UploadBlockBuffers(const qvvBufferVertex* vertices, size_t vertexCount,
                            const uint32_t* indices, size_t triangleCount);
    // At the start of a block's build: the block draws nothing from its
    // buffers until it is uploaded again.
    void ResetBlockIndexCount();
    void DrawBlockBuffers() const;
    void ReleaseBlockBuffers();

    bool AreBuffersSupported() const { return m_buffersSupported; }
    bool AreBuffersGenerated() const { return m_buffersGenerated; }
    void SetBlockCount(int32_t count) { m_blockCount = count < 0 ? 0 : count; }
    int32_t GetBlockCount() const { return m_blockCount; }
    void SetCurrentBlock(int32_t block) { m_currentBlock = block; }
    int32_t GetCurrentBlock() const { return m_currentBlock; }
    const std::vector<uint32_t>& GetBufferNames() const { return m_bufferNames; }
    const std::vector<int32_t>& GetIndexCounts() const { return m_indexCounts; }
    // Per block: 1 when its last upload had one colour, which is then its
    // entry in GetBlockColors.
    const std::vector<uint8_t>& GetOneColorBlocks() const { return m_oneColor; }
    const std::vector<qvvColor>& GetBlockColors() const { return m_blockColors; }
    // Block uploads since construction: a redraw of unchanged blocks adds none.
    int64_t GetUploadCount() const { return m_uploadCount; }

private:
    void ResizeTables(int32_t blockCount);

    bool m_buffersSupported = false;
    bool m_buffersGenerated = false;
    bool m_released = false;
    int32_t m_blockCount = 0;
    int32_t m_currentBlock = 0;
    int64_t m_uploadCount = 0;
    std::vector<uint32_t> m_bufferNames;
    std::vector<int32_t> m_indexCounts;
    std::vector<int32_t> m_vertexCounts;
    std::vector<uint8_t> m_oneColor;
    std::vector<qvvColor> m_blockColors;
    platform::gl::GLContextRef m_context;
};

} // namespace Verifier
