#pragma once

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qvtest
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

// The message f throws, "(no exception)" when it returns.
inline std::string MessageOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const misc::qvException& e)
    {
        return e.GetErrorMessage();
    }
    return "(no exception)";
}

} // namespace qvtest
