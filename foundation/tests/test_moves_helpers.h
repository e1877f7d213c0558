#pragma once

#include "foundation/cadcam/qvcadcamException.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace movestest
{

// Runs f and checks the exception's class (CAD/CAM or plain), code and text.
inline void ExpectError(const std::function<void()>& f, bool cadcamClass, uint32_t code,
                        const std::string& text)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(dynamic_cast<const qvcadcamException*>(&e) != nullptr, cadcamClass) << text;
        EXPECT_EQ(e.GetErrorCode(), code) << text;
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

inline void ExpectPlainError(const std::function<void()>& f, const std::string& text)
{
    ExpectError(f, false, 0, text);
}

inline void ExpectPoint(const cadcam::qvTPoint3d<double>& actual,
                        const cadcam::qvTPoint3d<double>& expected, double tolerance = 0.0)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace movestest
