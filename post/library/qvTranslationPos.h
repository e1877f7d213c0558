#pragma once

#include <cstdint>

namespace post
{

// Where a translation axis is mounted; stored as 32 bits.
enum qvTranslationPos : int32_t
{
    TRANSLATION_ON_HEAD = 0,
    TRANSLATION_ON_TABLE = 1
};

} // namespace post
