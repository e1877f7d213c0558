#include "platform/qvLocale.h"

#include <cstdlib>

namespace platform
{

std::string GetMessagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return std::string();
}

bool IsGermanLocale(const std::string& locale)
{
    if (locale.compare(0, 2, "de") != 0)
        return false;
    // "dev" or "deu" name other languages or none; only a separator may follow.
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' ||
           locale[2] == '-';
}

} // namespace platform
