/*
 * Keeps a vertex buffer and an index buffer for each block and draws them as indexed triangles.
 * CreateBlockBuffers detects support and sizes the tables, UploadBlockBuffers fills the pair of
 * m_currentBlock and records its counts, and DrawBlockBuffers skips blocks whose index count is
 * zero. m_bufferNames holds both kinds in one array twice as long as m_indexCounts, so the index
 * half starts at the block count. Buffer names belong to the GL context in m_context, and deletion
 * always goes through that context. While m_released is set, CreateBlockBuffers leaves the tables
 * alone.
 */
#include "verifier/render/qvvBlockBuffers.h"

#include "platform/qvGL.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Verifier
{

namespace
{

const char kBufferExtension[] = "GL_ARB_vertex_buffer_object";

// All four calls are needed to create, fill and delete buffers. DrawRangeElements is not asked
// for, since drawing can do without it.
bool HasBufferEntryPoints(const platform::gl::GLApi& gl)
{
    return gl.GenBuffersARB != nullptr && gl.BindBufferARB != nullptr &&
           gl.BufferDataARB != nullptr && gl.DeleteBuffersARB != nullptr;
}

// While a buffer is bound, GL reads the pointer argument of the array and draw calls as a byte
// offset into that buffer.
const GLvoid* BufferOffset(size_t bytes)
{
    return reinterpret_cast<const GLvoid*>(bytes);
}

// Unit normals stay unit under a modelview whose linear part is a rotation;
// under one that scales uniformly rescaling them is enough.
enum class NormalScaling
{
    None,
    Uniform,
    General
};

// Looks at the three columns of the linear part; GL stores the matrix by columns, so column c
// starts at m[4 * c] and the translation plays no part. Perpendicular columns of equal length mean
// a rotation with at most a uniform scale. A diagonal of 2, 2, 2 has squared lengths 4, 4, 4 and
// gives Uniform; 1, 1, 2 has 1, 1, 4 and gives General.
NormalScaling ModelViewNormalScaling(const double m[16])
{
    constexpr double kTolerance = 1e-6;
    double length[3];
    for (int c = 0; c < 3; ++c)
        length[c] = m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] + m[4 * c + 2] * m[4 * c + 2];
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
        {
            const double dot =
                m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
            // Written as a negated test so that a NaN, which fails every comparison, ends up as
            // General and keeps full normalization.
            if (!(std::fabs(dot) <= kTolerance * length[0]))
                return NormalScaling::General;
        }
    if (!(std::fabs(length[1] - length[0]) <= kTolerance * length[0]) ||
        !(std::fabs(length[2] - length[0]) <= kTolerance * length[0]))
        return NormalScaling::General;
    // The lengths are still squared here, which makes no difference when comparing with one.
    return std::fabs(length[0] - 1.0) <= kTolerance ? NormalScaling::None : NormalScaling::Uniform;
}

// The lighting state that gives the same picture with less vertex work,
// put back when the draw ends.
class LeanLighting
{
public:
    explicit LeanLighting(const platform::gl::GLApi& gl) : m_gl(gl)
    {
        // Culled back faces never show their back colour.
        GLint cullMode = GL_BACK;
        m_gl.GetIntegerv(GL_CULL_FACE_MODE, &cullMode);
        GLboolean twoSide = GL_FALSE;
        m_gl.GetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
        // With front faces culled, or with culling off, back faces can be seen and need their own
        // lighting, so the two-sided mode stays.
        if (twoSide && m_gl.IsEnabled(GL_CULL_FACE) && cullMode == GL_BACK)
        {
            m_twoSide = true;
            m_gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        }
        m_normalize = m_gl.IsEnabled(GL_NORMALIZE) != GL_FALSE;
        if (!m_normalize)
            return;
        double modelView[16];
        m_gl.GetDoublev(GL_MODELVIEW_MATRIX, modelView);
        const NormalScaling scaling = ModelViewNormalScaling(modelView);
        if (scaling == NormalScaling::General)
        {
            // Normalization stays enabled for such a matrix; clearing the flag tells the
            // destructor that there is nothing to put back.
            m_normalize = false;
            return;
        }
        m_gl.Disable(GL_NORMALIZE);
        // Rescaling is switched on, and later off again, only if it was not enabled before, so a
        // caller's own setting survives.
        if (scaling == NormalScaling::Uniform && !m_gl.IsEnabled(GL_RESCALE_NORMAL))
        {
            m_rescale = true;
            m_gl.Enable(GL_RESCALE_NORMAL);
        }
    }
    // The flags record what the constructor changed, and only those states are reversed.
    ~LeanLighting()
    {
        if (m_twoSide)
            m_gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        if (m_normalize)
            m_gl.Enable(GL_NORMALIZE);
        if (m_rescale)
            m_gl.Disable(GL_RESCALE_NORMAL);
    }
    // A copy would put the state back a second time, possibly in the middle of a draw.
    LeanLighting(const LeanLighting&) = delete;
    LeanLighting& operator=(const LeanLighting&) = delete;

private:
    const platform::gl::GLApi& m_gl;
    bool m_twoSide = false;
    bool m_normalize = false;
    bool m_rescale = false;
};

} // namespace

// Another context may be current when the object dies, so the names are handed over together with
// their own context. After ReleaseBlockBuffers the list is empty and nothing is deleted twice.
qvvBlockBuffers::~qvvBlockBuffers()
{
    if (!m_bufferNames.empty())
        platform::gl::DeleteBuffersLater(m_context, static_cast<GLsizei>(m_bufferNames.size()),
                                         m_bufferNames.data());
}

bool qvvBlockBuffers::IsGLExtensionSupported(const char* name)
{
    const GLubyte* extensions = platform::gl::Api().GetString(GL_EXTENSIONS);
    return platform::gl::HasExtension(reinterpret_cast<const char*>(extensions), name);
}

void qvvBlockBuffers::DetectBufferSupport()
{
    // Only a positive answer is kept; after a negative one the next call looks again.
    if (m_buffersSupported)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    // GL returns null here when no context is current, so this can be a passing state.
    if (gl.GetString(GL_EXTENSIONS) == nullptr)
    {
        QVV_DEBUG_LOG("Extension String is empty.");
        m_buffersSupported = false;
        return;
    }
    if (!qvvEngineDebug::GetInstance()->UseVBOs3Axis)
        return;
    // Entry points the driver does not hand out leave us in immediate mode.
    m_buffersSupported = IsGLExtensionSupported(kBufferExtension) && HasBufferEntryPoints(gl);
    QVV_DEBUG_LOG(m_buffersSupported ? "Use VBO ON " : "Use VBO OFF ");
}

void qvvBlockBuffers::CreateBlockBuffers()
{
    DetectBufferSupport();
    if (m_buffersSupported && !m_released)
        ResizeTables(m_blockCount);
    // Set even when buffers are unsupported or released: it records that this step has run, not
    // that buffer names exist.
    m_buffersGenerated = true;
}

// Brings the name and count tables to blockCount entries, keeping the buffers of the blocks that
// remain. The count must not be negative, as it is converted to an unsigned size.
void qvvBlockBuffers::ResizeTables(int32_t blockCount)
{
    const int32_t oldCount = static_cast<int32_t>(m_indexCounts.size());
    if (blockCount == oldCount)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    if (!HasBufferEntryPoints(gl))
        return;
    // The context is noted when the first names are made. Later growth generates names in
    // whichever context is current, so that has to be the same one.
    if (m_bufferNames.empty())
        m_context = platform::gl::Current();

    // Entry b is the vertex buffer of block b, entry count + b its index
    // buffer: a new count moves the index half.
    std::vector<uint32_t> names(2 * static_cast<size_t>(blockCount), 0);
    const int32_t kept = std::min(oldCount, blockCount);
    // Going from 2 to 3 blocks, v0 v1 i0 i1 becomes v0 v1 _ i0 i1 _: the index buffer of block 0
    // moves from entry 2 to entry 3.
    for (int32_t b = 0; b < kept; ++b)
    {
        names[b] = m_bufferNames[b];
        names[blockCount + b] = m_bufferNames[oldCount + b];
    }
    if (blockCount > oldCount)
    {
        const int32_t added = blockCount - oldCount;
        std::vector<GLuint> fresh(2 * static_cast<size_t>(added), 0);
        gl.GenBuffersARB(2 * added, fresh.data());
        // The first half of the new names serves as vertex buffers, the second as index buffers.
        // From 2 to 3 blocks, fresh[0] goes to entry 2 and fresh[1] to entry 5.
        for (int32_t i = 0; i < added; ++i)
        {
            names[oldCount + i] = fresh[i];
            names[blockCount + oldCount + i] = fresh[added + i];
        }
    }
    else
    {
        std::vector<GLuint> surplus;
        // Both buffers of each dropped block are collected using the old layout, so this must come
        // before the swap.
        for (int32_t b = blockCount; b < oldCount; ++b)
        {
            surplus.push_back(m_bufferNames[b]);
            surplus.push_back(m_bufferNames[oldCount + b]);
        }
        platform::gl::DeleteBuffersLater(m_context, static_cast<GLsizei>(surplus.size()),
                                         surplus.data());
    }
    m_bufferNames.swap(names);
    // Kept blocks retain their counts; new ones start at zero and are not drawn until something is
    // uploaded.
    m_indexCounts.resize(blockCount, 0);
    m_vertexCounts.resize(blockCount, 0);
}

// Empties the current block for drawing by its counts alone; the buffer objects and their contents
// stay for the next upload. An index outside the tables is ignored.
void qvvBlockBuffers::ResetBlockIndexCount()
{
    if (m_currentBlock >= 0 && m_currentBlock < static_cast<int32_t>(m_indexCounts.size()))
    {
        m_indexCounts[m_currentBlock] = 0;
        m_vertexCounts[m_currentBlock] = 0;
    }
}

void qvvBlockBuffers::UploadBlockBuffers(const qvvBufferVertex* vertices, size_t vertexCount,
                                         const uint32_t* indices, size_t triangleCount)
{
    const int32_t count = static_cast<int32_t>(m_indexCounts.size());
    const int32_t b = m_currentBlock;
    // An empty mesh leaves the old buffers and counts in place, so a block that has become empty
    // needs ResetBlockIndexCount to disappear.
    if (b < 0 || b >= count || vertexCount == 0 || triangleCount == 0)
        return;
    // The counts are stored as 32-bit signed numbers and three indices are counted per triangle,
    // so at most 715827882 triangles fit.
    if (triangleCount > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 3) ||
        vertexCount > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    if (!HasBufferEntryPoints(gl))
        return;
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, m_bufferNames[b]);
    // This call replaces the buffer's whole storage, so a block may grow or shrink from one upload
    // to the next.
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(vertexCount * kVertexStride),
                     vertices, GL_STATIC_DRAW_ARB);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_bufferNames[count + b]);
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                     static_cast<GLsizeiptrARB>(triangleCount * kBytesPerTriangle), indices,
                     GL_STATIC_DRAW_ARB);
    ++m_uploadCount;
    m_indexCounts[b] = static_cast<int32_t>(triangleCount * 3);
    // The draw gives this count less one as the highest index, so indices must stay below it: 400
    // vertices allow 0 to 399.
    m_vertexCounts[b] = static_cast<int32_t>(vertexCount);
    // Left bound, later client-array draws would read from these buffers.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void qvvBlockBuffers::DrawBlockBuffers() const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    // Polygon mode and lighting are set before the check for buffers, so they take effect even
    // when this call draws nothing.
    if (settings->WireFrameWholeMesh)
    {
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.Disable(GL_LIGHTING);
    }
    else
    {
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl.Enable(GL_LIGHTING);
    }
    if (m_indexCounts.empty() || gl.BindBufferARB == nullptr)
        return;
    gl.ShadeModel(settings->OpenGLShading == 1 ? GL_FLAT : GL_SMOOTH);
    // A pass that only counts in the stencil writes no colour: lighting
    // and the colour and normal arrays would be vertex work for nothing.
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    gl.GetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const bool shaded = colourMask[0] || colourMask[1] || colourMask[2] || colourMask[3];
    if (!shaded)
        gl.Disable(GL_LIGHTING);
    // Must live until the last block is drawn; its destructor restores the lighting state on
    // return.
    const LeanLighting lean(gl);

    const int32_t count = static_cast<int32_t>(m_indexCounts.size());
    for (int32_t b = 0; b < count; ++b)
    {
        if (m_indexCounts[b] <= 0)
            continue;
        gl.EnableClientState(GL_VERTEX_ARRAY);
        if (shaded)
        {
            gl.EnableClientState(GL_NORMAL_ARRAY);
            gl.EnableClientState(GL_COLOR_ARRAY);
        }
        // The buffer has to be bound before the pointer calls below, because each of them captures
        // the array buffer bound at that moment.
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, m_bufferNames[b]);
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_bufferNames[count + b]);
        gl.VertexPointer(3, GL_FLOAT, kVertexStride, BufferOffset(0));
        if (shaded)
        {
            gl.NormalPointer(GL_FLOAT, kVertexStride,
                             BufferOffset(offsetof(qvvBufferVertex, m_normal)));
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, kVertexStride,
                            BufferOffset(offsetof(qvvBufferVertex, m_color)));
        }
        // With its index range given the driver fetches and shades the
        // block's vertices once; without it, it has to find the range in
        // every draw.
        if (gl.DrawRangeElements != nullptr && m_vertexCounts[b] > 0)
            gl.DrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(m_vertexCounts[b] - 1),
                                 m_indexCounts[b], GL_UNSIGNED_INT, BufferOffset(0));
        else
            gl.DrawElements(GL_TRIANGLES, m_indexCounts[b], GL_UNSIGNED_INT, BufferOffset(0));
        // Disabling an array that was never enabled has no effect, so the unshaded pass needs no
        // case of its own.
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_NORMAL_ARRAY);
        gl.DisableClientState(GL_COLOR_ARRAY);
    }
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void qvvBlockBuffers::ReleaseBlockBuffers()
{
    if (!m_buffersSupported)
        return;
    // Deleted at once in their context, otherwise when it is next current.
    if (!m_bufferNames.empty())
        platform::gl::DeleteBuffersLater(m_context, static_cast<GLsizei>(m_bufferNames.size()),
                                         m_bufferNames.data());
    // The names can go only after they have been handed over above. With the counts empty too,
    // later draws and uploads find no block and return.
    m_bufferNames.clear();
    m_indexCounts.clear();
    m_vertexCounts.clear();
    // Keeps a later CreateBlockBuffers from building the tables again.
    m_released = true;
}

} // namespace Verifier
