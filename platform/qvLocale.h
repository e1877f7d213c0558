#pragma once

#include <string>

namespace platform
{

// The locale that messages are shown in: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty; empty when none is.
std::string GetMessagesLocale();

// Whether a locale name (as in LANG) is German: "de" alone or followed by a
// territory, code set or modifier ("de_DE.UTF-8", "de.UTF-8", "de@euro").
bool IsGermanLocale(const std::string& locale);

} // namespace platform
