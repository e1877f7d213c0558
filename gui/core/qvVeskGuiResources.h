#pragma once

#include <cstdint>
#include <string>

#include "gui/core/qvVeskGuiApi.h"

namespace misc
{
class qvResourceDll;
}

// The GUI's process-wide source of interface texts, apart from the one the
// machine model's errors read.
QVGUI_API misc::qvResourceDll& GetGuiResourceDll();

// The text of an id in a section of the interface texts; a failed lookup
// throws the utility library's exception unchanged.
QVGUI_API std::string GetResourceText(uint32_t id, const std::string& section);

// The text, or "<section> # <id>" when it cannot be had (id -1 is never
// looked up): windows then never show an empty label for a missing text.
QVGUI_API std::string GetResourceTextOrLabel(int id, const std::string& section);
