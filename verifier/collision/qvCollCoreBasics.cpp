/*
 * Supplies the message texts of the core's error codes, the overlap of two contact intervals and a
 * tolerant comparison of doubles. A qvcollCoreException is built with the fallback text and then
 * replaces it by the table entry of its code, while a CollCoreException passes on the text it is
 * given.
 */
#include "verifier/collision/qvCollCoreBasics.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr const char* kUnknownError = "Unknown error.";
constexpr double kDifferenceTolerance = 1e-12;

} // namespace

qvcollCoreException::qvcollCoreException(uint32_t code, const misc::qvException* previous)
    : misc::qvException(code, kUnknownError, previous)
{
    SetErrorMessage(TextOf(code));
}

qvcollCoreException::~qvcollCoreException() = default;

QV_EXCEPTION_CLONE_IMPL(qvcollCoreException)

const char* qvcollCoreException::TextOf(uint32_t code)
{
    switch (code)
    {
    case cc::COLLCORE_TRIANGLE_DETERMINANTS:
        return "Internal Error: All determinants of triangle failed.";
    case cc::COLLCORE_GENERAL:
        return "Collision core exception";
    case cc::COLLCORE_ENVELOPE:
        return "collCore line cylinder collision error";
    case cc::COLLCORE_SPLIT_OVERFLOW:
        return "split no overflow";
    case cc::COLLCORE_TOOL_DEFINITION:
        return "tool is defined wrong";
    case cc::COLLCORE_OFFSET_PROFILE:
        return "Internal Error: Error on the offseted profile , number of points < 2 ";
    case cc::COLLCORE_TOOL_GAPS:
        return "Internal Error: The tool can not have gaps!!! ";
    default:
        return kUnknownError;
    }
}

namespace cc
{

qvCheckRes::~qvCheckRes() = default;

qvCheckRes qvCheckRes::Intersect(const qvCheckRes& other) const
{
    // Intervals that share just an end still overlap: [0, 0.5] and [0.5, 1] give the single
    // instant [0.5, 0.5], while [0, 0.4] and [0.6, 1] give no contact.
    if (hit && other.hit && !(other.t0 > t1) && !(t0 > other.t1))
        return qvCheckRes(true, std::max(t0, other.t0), std::min(t1, other.t1));
    return NoContact();
}

CollCoreException::CollCoreException(uint32_t code, const char* text,
                                     const misc::qvException* previous)
    : misc::qvException(code, text, previous)
{
}

CollCoreException::~CollCoreException() = default;

QV_EXCEPTION_CLONE_IMPL(CollCoreException)

bool IsDifferent(double a, double b)
{
    // The comparison is false when either value is NaN, so NaN counts as not different.
    return std::abs(a - b) > kDifferenceTolerance;
}

} // namespace cc
