#pragma once

#include <cstdint>

namespace post
{

// Where a translation axis is mounted; one on the table moves the workpiece,
// so its direction is negated in the post definition. Stored as 32 bits.
enum qvTranslationPos : int32_t
{
    TRANSLATION_ON_HEAD = 0,
    TRANSLATION_ON_TABLE = 1
};

} // namespace post
