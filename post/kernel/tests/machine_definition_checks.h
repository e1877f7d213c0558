/*
 * Gives the machine definition tests a tolerant point comparison, an equality test that covers the
 * rotary axes and a check of thrown errors. The helpers share no state, so they can be called in
 * any order.
 */
#pragma once

// Checks shared by the tests that read, write and bridge machine definitions.

#include "foundation/misc/qvException.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDefUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace machine_definition_checks
{

inline void ExpectPoint(const post::qvMachDef::Point& actual, const std::array<double, 3>& expected,
                        const char* what)
{
    SCOPED_TRACE(what);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "coordinate " << i;
}

// Equal as their kind: the base comparison leaves the rotary axes out.
inline bool SameDefinition(const post::qvMachDef& a, const post::qvMachDef& b)
{
    if (a.GetNumberOfAxes() != b.GetNumberOfAxes())
        return false;
    // The axis counts are equal here, so the cast chosen from a fits b as well.
    switch (a.GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_4:
        return post::qvMachDefUtils::Cast4axMachDef(a) == post::qvMachDefUtils::Cast4axMachDef(b);
    case post::qvMachDef::AXES_5:
        return post::qvMachDefUtils::Cast5axMachDef(a) == post::qvMachDefUtils::Cast5axMachDef(b);
    case post::qvMachDef::AXES_6:
        return post::qvMachDefUtils::Cast6axMachDef(a) == post::qvMachDefUtils::Cast6axMachDef(b);
    default:
        // Every axis count other than 4, 5 and 6 ends up here and is compared as a 3-axis
        // definition.
        return post::qvMachDefUtils::Cast3axMachDef(a) == post::qvMachDefUtils::Cast3axMachDef(b);
    }
}

inline void ExpectCode(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        // ADD_FAILURE records the failure without throwing. An exception of an unrelated type is
        // not caught here and reaches the test.
        ADD_FAILURE() << "nothing was thrown";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), code);
        EXPECT_EQ(error.GetErrorMessage(), text);
    }
}

} // namespace machine_definition_checks
