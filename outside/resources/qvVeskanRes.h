#pragma once

#include <string_view>

namespace qvVeskanRes
{

// The library's interface texts: the bytes of qvVeskanRes.txt, in the text
// format that misc::qvResourceTextFile reads.
std::string_view GetTexts();
// The name under which the library is known in errors.
const char* GetModuleFileName();

} // namespace qvVeskanRes
