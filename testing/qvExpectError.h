#pragma once

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>

namespace qvtest
{

// Runs the call and checks the class, code and text of what it throws.
template <class Exception>
void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "nothing thrown, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(typeid(Exception), typeid(e));
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

} // namespace qvtest
