/*
 * Maps bytes of the ANSI code page to 16-bit units and back, and lowers the case of single bytes.
 * Both directions share one table for 0x80..0x9F, where the index is the byte minus 0x80;
 * elsewhere byte and unit are equal.
 */
#include "platform/qvAnsiCodePage.h"

namespace platform
{
namespace
{

// Units of the bytes 0x80..0x9F; the rest of the page is Latin-1.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char16_t AnsiToUnit(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return static_cast<char16_t>(byte);
}

bool UnitToAnsi(char16_t unit, unsigned char& byte)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
    {
        byte = static_cast<unsigned char>(unit);
        return true;
    }
    // Unit 0x20AC is found at index 0 and gives byte 0x80. Unit 0x0080 is not in the table, so it
    // has no byte.
    for (int i = 0; i < 32; ++i)
    {
        if (kHighControls[i] == unit)
        {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

unsigned char AnsiToLower(unsigned char byte)
{
    if (byte >= 'A' && byte <= 'Z')
        return static_cast<unsigned char>(byte + 32);
    // Latin-1 capitals, except the multiplication sign.
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)
        return static_cast<unsigned char>(byte + 32);
    switch (byte)
    {
    case 0x8A: // S caron
        return 0x9A;
    case 0x8C: // OE
        return 0x9C;
    case 0x8E: // Z caron
        return 0x9E;
    // Its small letter lies in the Latin-1 part, so no fixed offset fits.
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return byte;
    }
}

} // namespace platform
