#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

// The nodes of a height field: one surface element per grid node, the
// height of the material top and its vertex data; node (column, row) is
// element column + row * (x nail count).
class qvvHeightFieldGrid
{
public:
    typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

    // Two axes of no nails and step 1, base height 0, no elements.
    qvvHeightFieldGrid();
    qvvHeightFieldGrid(const Scaling& xAxis, const Scaling& yAxis, float baseHeight);

    // Height -2147483648, normal (0, 0, 1), the other fields the element's
    // defaults.
    static qvvSurfaceElement DefaultElement();

    // Stores both axes and refills the grid with one copy of `fill` per node.
    // A negative nail count, or a node count beyond int32, throws "Cannot
    // initialize height-field with negative element-number!" and leaves axes
    // and elements as they were.
    void Init(const Scaling& xAxis, const Scaling& yAxis,
              const qvvSurfaceElement& fill = DefaultElement());

    const Scaling& GetScalingX() const { return m_xAxis; }
    const Scaling& GetScalingY() const { return m_yAxis; }
    // The z of the plane the heights are measured from.
    float GetBaseHeight() const { return m_baseHeight; }
    void SetBaseHeight(float baseHeight) { m_baseHeight = baseHeight; }

    qvvNailVector& GetElements() { return m_elements; }
    const qvvNailVector& GetElements() const { return m_elements; }

    // Unchecked, like the vector's operator[].
    qvvSurfaceElement& GetElement(int32_t column, int32_t row)
    {
        return m_elements[Index(column, row)];
    }
    const qvvSurfaceElement& GetElement(int32_t column, int32_t row) const
    {
        return m_elements[Index(column, row)];
    }

private:
    size_t Index(int32_t column, int32_t row) const
    {
        return static_cast<size_t>(column) +
               static_cast<size_t>(row) * static_cast<size_t>(m_xAxis.m_count);
    }

    Scaling m_xAxis;
    Scaling m_yAxis;
    float m_baseHeight;
    qvvNailVector m_elements;
};

} // namespace Verifier
