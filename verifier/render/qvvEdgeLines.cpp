/*
 * Sends point pairs to OpenGL as lines whose ends are ordered by their squared distance to one
 * fixed reference point.
 */
#include "verifier/render/qvvEdgeLines.h"

#include "platform/qvGL.h"

namespace Verifier
{
namespace
{

const float kEdgeLineReference[3] = {123.1231f, 432.8877f, 1232.374f};

} // namespace

float SquaredEdgeLineReferenceDistance(const cadcam::qvTPoint3d<float>& p)
{
    const float dx = p.x - kEdgeLineReference[0];
    const float dy = p.y - kEdgeLineReference[1];
    const float dz = p.z - kEdgeLineReference[2];
    return dx * dx + dy * dy + dz * dz;
}

void SendEdgeLines(const std::vector<cadcam::qvTPoint3d<float>>& points)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Counting with i + 1 keeps an empty vector from wrapping size() - 1 round; five points give
    // the pairs 0-1 and 2-3.
    for (size_t i = 0; i + 1 < points.size(); i += 2)
    {
        const cadcam::qvTPoint3d<float>& a = points[i];
        const cadcam::qvTPoint3d<float>& b = points[i + 1];
        // Strictly less: at equal distances a stays first.
        const bool bFirst =
            SquaredEdgeLineReferenceDistance(b) < SquaredEdgeLineReferenceDistance(a);
        const cadcam::qvTPoint3d<float>& first = bFirst ? b : a;
        const cadcam::qvTPoint3d<float>& second = bFirst ? a : b;
        gl.Vertex3f(first.x, first.y, first.z);
        gl.Vertex3f(second.x, second.y, second.z);
    }
}

} // namespace Verifier
