#include "verifier/workpiece/qvvSurfaceElement.h"

#include <gtest/gtest.h>

#include <cstddef>

using Verifier::qvvSurfaceElement;

TEST(SurfaceElement, LayoutIsTheThirtyTwoByteRecord)
{
    EXPECT_EQ(0u, offsetof(qvvSurfaceElement, m_height));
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
    EXPECT_EQ(-2147483648.0f, e.m_data.m_marker);
    EXPECT_EQ(0, e.m_data.m_flag);
    EXPECT_EQ(1, e.m_data.m_pending);
    EXPECT_EQ(-1, e.m_id);
}
