#pragma once

#include "foundation/misc/qvException.h"
#include "post/library/qvPostLimitType.h"

#include <cstdint>

namespace post
{

// The error of the post library and the post kernel: a fixed text chosen by
// code, and the limit record that says which axis left its limits.
class qvPostException : public misc::qvException
{
public:
    explicit qvPostException(uint32_t code, const misc::qvException* previous = nullptr,
                             const qvPostLimitType& limits = qvPostLimitType());
    qvPostException(const qvPostException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvPostException)

    const qvPostLimitType& GetLimits() const { return m_limits; }

    // The table text of a code, "Unknown exception." when it has none.
    static const char* GetTableText(uint32_t code);

private:
    qvPostLimitType m_limits;
};

} // namespace post
