#include "verifier/workpiece/qvvHeightFieldGrid.h"

#include "foundation/misc/qvException.h"

#include <limits>

namespace Verifier
{
namespace
{

constexpr float kUnsetHeight = -2147483648.0f;

qvvHeightFieldGrid::Scaling EmptyAxis()
{
    qvvHeightFieldGrid::Scaling axis;
    axis.m_step = 1.0f;
    return axis;
}

} // namespace

qvvHeightFieldGrid::qvvHeightFieldGrid()
    : m_xAxis(EmptyAxis()), m_yAxis(EmptyAxis()), m_baseHeight(0.0f)
{
}

qvvHeightFieldGrid::qvvHeightFieldGrid(const Scaling& xAxis, const Scaling& yAxis, float baseHeight)
    : m_xAxis(EmptyAxis()), m_yAxis(EmptyAxis()), m_baseHeight(baseHeight)
{
    Init(xAxis, yAxis);
}

qvvSurfaceElement qvvHeightFieldGrid::DefaultElement()
{
    qvvSurfaceElement element;
    element.m_height = kUnsetHeight;
    element.m_data.m_normalX = 0.0f;
    element.m_data.m_normalY = 0.0f;
    element.m_data.m_normalZ = 1.0f;
    return element;
}

void qvvHeightFieldGrid::Init(const Scaling& xAxis, const Scaling& yAxis,
                              const qvvSurfaceElement& fill)
{
    // Each count on its own (two negative counts make a positive product),
    // and the product in 64 bits, so that large counts cannot wrap into a
    // small positive one.
    const int64_t count = static_cast<int64_t>(xAxis.m_count) * yAxis.m_count;
    if (xAxis.m_count < 0 || yAxis.m_count < 0 || count > std::numeric_limits<int32_t>::max())
        throw misc::qvException(0, "Cannot initialize height-field with negative element-number!",
                                nullptr);
    qvvNailVector elements(static_cast<size_t>(count), fill);
    m_elements.swap(elements);
    m_xAxis = xAxis;
    m_yAxis = yAxis;
}

} // namespace Verifier
