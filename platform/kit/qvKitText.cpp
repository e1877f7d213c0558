/*
 * Converts between code page bytes and wx strings one character at a time, through the tables of
 * qvAnsiCodePage.
 */
#include "platform/kit/qvKitText.h"

#include "platform/qvAnsiCodePage.h"

namespace platform
{
namespace kit
{

wxString FromAnsi(const std::string& text)
{
    std::wstring units;
    units.reserve(text.size());
    for (const char byte : text)
        units.push_back(static_cast<wchar_t>(AnsiToUnit(static_cast<unsigned char>(byte))));
    return wxString(units);
}

std::string ToAnsi(const wxString& text)
{
    std::string bytes;
    bytes.reserve(text.length());
    for (const wxUniChar character : text)
    {
        const wxUint32 code = character.GetValue();
        unsigned char byte = kAnsiDefaultChar;
        // The range is tested before the cast, which would cut 0x1F600 down to 0xF600 and look up
        // a different character.
        if (code > 0xFFFF || !UnitToAnsi(static_cast<char16_t>(code), byte))
            byte = kAnsiDefaultChar;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

} // namespace kit
} // namespace platform
