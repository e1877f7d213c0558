#pragma once

#include "foundation/misc/qvException.h"

namespace Verifier
{

// A refusal of the verifier's own: code 0 and the text alone.
[[noreturn]] inline void Fail(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

} // namespace Verifier
