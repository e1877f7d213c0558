/*
 * Supplies the fallback behaviour of a drawing target: starting label colours and transparency,
 * and picking, transform and viewport calls that do nothing until a derived output overrides them.
 */
#include "verifier/render/qvv3DOutput.h"

namespace Verifier
{
namespace
{

// The label colours start orange, half transparent.
const qvvColor kLabelColor(static_cast<uint8_t>(255), static_cast<uint8_t>(127),
                           static_cast<uint8_t>(0), static_cast<uint8_t>(127));
const float kLabelTransparency = 0.8f;

} // namespace

qvv3DOutput::qvv3DOutput()
    : m_labelTextColor(kLabelColor), m_labelBackgroundColor(kLabelColor),
      m_labelTransparency(kLabelTransparency)
{
}

qvv3DOutput::~qvv3DOutput() = default;

bool qvv3DOutput::GetSurfacePoint(int x, int y, Point& point)
{
    (void)x;
    (void)y;
    (void)point;
    // Leaves point unwritten; with this answer the inherited GetSurfacePoints appends nothing,
    // whatever pixels it is given.
    return false;
}

bool qvv3DOutput::SelectVertex(int x, int y, misc::qvAutoPointer<qvvVertexDataMesh> mesh,
                               Point& point, qvvVertexData& vertexData)
{
    (void)x;
    (void)y;
    (void)mesh;
    (void)point;
    (void)vertexData;
    return false;
}

void qvv3DOutput::Translate(float x, float y, float z)
{
    (void)x;
    (void)y;
    (void)z;
}

void qvv3DOutput::Rotate(float x, float y, float z, float angle)
{
    (void)x;
    (void)y;
    (void)z;
    (void)angle;
}

// Writes nothing, so a caller's array keeps whatever it held before the call.
void qvv3DOutput::GetViewport(int viewport[4])
{
    (void)viewport;
}

bool qvv3DOutput::IsBlendingEnabled()
{
    return false;
}

} // namespace Verifier
