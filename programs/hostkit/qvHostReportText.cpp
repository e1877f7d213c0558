#include "programs/hostkit/qvHostReportText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string HostFixed(double value, int digits)
{
    char text[kHostNumberTextSize];
    const int decimals = digits < 0                     ? 0
                         : digits > kHostMaxFixedDigits ? kHostMaxFixedDigits
                                                        : digits;
    // Not printf: its text follows the locale's decimal point.
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

std::string HostJsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string HostJsonNumber(double value, int digits)
{
    return std::isfinite(value) ? HostFixed(value, digits) : "null";
}
