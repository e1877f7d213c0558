/*
 * Pins down the surface element record that the field code shares: its byte layout, what the
 * constructor fills in, and the free functions that compare, order and project elements. The
 * layout test fixes the offsets, and the tests after it build elements or bare data blocks and
 * read them back through those functions. Exact float comparison is intended wherever a value is
 * only stored and returned.
 */
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace test_surface_element
{

using Verifier::qvvSurfaceElement;

TEST(SurfaceElement, LayoutIsTheThirtyTwoByteRecord)
{
    EXPECT_EQ(0u, offsetof(qvvSurfaceElement, m_height));
    // The data block fills the 24 bytes from 4 up to 28, which leaves 4 for the id.
    EXPECT_EQ(4u, offsetof(qvvSurfaceElement, m_data));
    EXPECT_EQ(28u, offsetof(qvvSurfaceElement, m_id));
    EXPECT_EQ(32u, sizeof(qvvSurfaceElement));
}

TEST(SurfaceElement, ConstructorSetsHeightNormalAndPending)
{
    const float normal[3] = {0.0f, 0.6f, -0.8f};
    const qvvSurfaceElement e(2.5f, normal, 1);
    EXPECT_EQ(2.5f, e.m_height);
    EXPECT_EQ(0.6f, e.m_data.m_normalY);
    EXPECT_EQ(-0.8f, e.m_data.m_normalZ);
    EXPECT_EQ(-1.0f, e.m_data.m_value);
    // The marker is -2^31, a power of two that a float holds exactly, so the equality needs no
    // tolerance.
    EXPECT_EQ(-2147483648.0f, e.m_data.m_marker);
    EXPECT_EQ(0, e.m_data.m_flag);
    EXPECT_EQ(1, e.m_data.m_pending);
    EXPECT_EQ(-1, e.m_id);
}

TEST(SurfaceElement, ToleranceComparisons)
{
    using Verifier::IsEqualTol6;
    using Verifier::IsGreaterTol6;
    // The nearest float to 1.000001 lies about 9.5e-7 above 1, just inside a tolerance of 1e-6.
    EXPECT_TRUE(IsEqualTol6(1.0f, 1.000001f));
    EXPECT_FALSE(IsEqualTol6(0.0f, 2e-6f));
    EXPECT_TRUE(IsEqualTol6(-3.0f, -3.0f));
    EXPECT_TRUE(IsGreaterTol6(2e-6f, 0.0f));
    EXPECT_FALSE(IsGreaterTol6(5e-7f, 0.0f));
    EXPECT_FALSE(IsGreaterTol6(0.0f, 1.0f));
    EXPECT_EQ(3.0f, Verifier::CeilFloat(2.1f));
    EXPECT_EQ(-2.0f, Verifier::CeilFloat(-2.9f));
}

TEST(SurfaceElement, ChunkIdIsTheTruncatedMarker)
{
    struct Case
    {
        float marker;
        int32_t id;
    };
    // Fractions drop toward zero, so -1.5 gives -1 and not -2. NaN and values too large for
    // int32_t give 0, and so does -2^31, although it would fit.
    const Case cases[] = {
        {-2147483648.0f, 0}, {2147483648.0f, 0},
        {7.9f, 7},           {-1.0f, -1},
        {-1.5f, -1},         {0.0f, 0},
        {1e10f, 0},          {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    EXPECT_EQ(0, Verifier::GetChunkId(qvvSurfaceElement().m_data));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.marker);
        Verifier::qvvSurfaceElementData data;
        data.m_marker = c.marker;
        EXPECT_EQ(c.id, Verifier::GetChunkId(data));
    }
}

TEST(SurfaceElement, HeightOrderAndNormalProjections)
{
    const float normal[3] = {0.1f, 0.2f, 0.3f};
    const qvvSurfaceElement low(1.0f, normal, 0);
    const qvvSurfaceElement high(2.0f, normal, 1);
    EXPECT_TRUE(Verifier::LessByHeight(low, high));
    EXPECT_FALSE(Verifier::LessByHeight(high, low));
    // The order is strict: an element is not less than itself, as std::sort demands of a
    // comparator.
    EXPECT_FALSE(Verifier::LessByHeight(low, low));
    EXPECT_EQ(0.2f, Verifier::GetNormalYZ(low).x);
    EXPECT_EQ(0.3f, Verifier::GetNormalYZ(low).y);
    EXPECT_EQ(0.1f, Verifier::GetNormalXZ(low).x);
    EXPECT_EQ(0.3f, Verifier::GetNormalXZ(low).y);
}

} // namespace test_surface_element
