/*
 * Turns numbers and strings into the text that reports carry, independent of the locale.
 * HostWriteFixed caps the digits and tries WriteFixedExactly, which works in integers alone once
 * the value is scaled; when that declines with nullptr, std::to_chars writes the number instead.
 * HostFixed wraps this in a string, and HostJsonNumber adds the JSON rule for values that are not
 * finite.
 */
#include "programs/hostkit/qvHostReportText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

// Digits the exact fast form handles; 5^9 times a 53-bit mantissa fits 128 bits.
constexpr int kFastMaxDigits = 9;
// Above this the scaled value may not fit 63 bits: to_chars takes it.
constexpr double kFastScaledLimit = 9.0e18;

// printf's "%.*f" for a finite value whose scaled magnitude fits 63 bits:
// value * 10^digits = mantissa * 5^digits * 2^(exponent + digits), held
// exactly in 128 bits and rounded half to even as printf rounds.
char* WriteFixedExactly(char* out, double value, int digits)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    // An exponent field of all ones marks infinities and NaN. Returning nullptr leaves out
    // untouched, so the caller can still write the number another way.
    if (biased == 0x7ff || digits > kFastMaxDigits)
        return nullptr;
    static constexpr uint64_t kFives[kFastMaxDigits + 1] = {1,    5,     25,    125,    625,
                                                            3125, 15625, 78125, 390625, 1953125};
    static constexpr double kTens[kFastMaxDigits + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                         1e5, 1e6, 1e7, 1e8, 1e9};
    const uint64_t power = kFives[digits];
    // For example, 9.0e12 with 6 digits scales to 9.0e18, which reaches the limit and is declined.
    if (std::fabs(value) * kTens[digits] >= kFastScaledLimit)
        return nullptr;
    // A normal number has an implied leading 1 bit that is not stored; zeros and subnormals have
    // none and share the fixed exponent -1074. The 1075 is the bias 1023 plus the 52 fraction
    // bits.
    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t(1) << 52);
    const int exponent = (biased == 0 ? -1074 : biased - 1075) + digits;
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * power;
    uint64_t scaled = 0;
    // No bits are lost here: the limit above keeps the shifted product below 2^63.
    if (exponent >= 0)
        scaled = static_cast<uint64_t>(product << exponent);
    else if (-exponent < 100)
    {
        // The shift is at least 1, so half is well defined, and below 100, so it stays within the
        // 128 bits. -1.25 with 1 digit gives 12.5: the quotient is 12 and the rest equals half, so
        // the even 12 stays and the text is "-1.2".
        const int shift = -exponent;
        const unsigned __int128 one = 1;
        unsigned __int128 quotient = product >> shift;
        const unsigned __int128 rest = product & ((one << shift) - 1);
        const unsigned __int128 half = one << (shift - 1);
        if (rest > half || (rest == half && (quotient & 1) != 0))
            ++quotient;
        scaled = static_cast<uint64_t>(quotient);
    }
    // Else the value is far below half a unit of the last digit: zero.

    // Two digits at a time, from the right.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                     "25262728293031323334353637383940414243444546474849"
                                     "50515253545556575859606162636465666768697071727374"
                                     "75767778798081828384858687888990919293949596979899";
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    int decimals = digits;
    // Runs for the number of decimals even once scaled is 0, which supplies the zeros after the
    // point: 7812 with 6 digits gives "12", "78", "00" from the right.
    for (; decimals >= 2; decimals -= 2)
    {
        const unsigned pair = static_cast<unsigned>(scaled % 100);
        scaled /= 100;
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
    }
    if (decimals == 1)
    {
        *--p = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    if (digits > 0)
        *--p = '.';
    while (scaled >= 100)
    {
        const unsigned pair = static_cast<unsigned>(scaled % 100);
        scaled /= 100;
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
    }
    // At least one digit goes before the point, so a value below 1 starts with "0".
    if (scaled >= 10)
    {
        p -= 2;
        std::memcpy(p, kPairs + 2 * scaled, 2);
    }
    else
        *--p = static_cast<char>('0' + scaled);
    // Taken from the sign bit, not from a comparison with zero, so -0.0 and negative values that
    // round to zero keep their minus.
    if (negative)
        *--p = '-';
    const size_t size = static_cast<size_t>(end - p);
    std::memcpy(out, p, size);
    return out + size;
}

} // namespace

char* HostWriteFixed(char* out, double value, int digits)
{
    // WriteFixedExactly indexes its tables by the digits, so a negative count must become 0 first.
    const int decimals = digits < 0                     ? 0
                         : digits > kHostMaxFixedDigits ? kHostMaxFixedDigits
                                                        : digits;
    if (char* end = WriteFixedExactly(out, value, decimals))
        return end;
    // Not printf: its text follows the locale's decimal point.
    return std::to_chars(out, out + kHostNumberTextSize, value, std::chars_format::fixed, decimals)
        .ptr;
}

std::string HostFixed(double value, int digits)
{
    char text[kHostNumberTextSize];
    // The text has no terminating zero; the returned end alone marks its length.
    return std::string(text, HostWriteFixed(text, value, digits));
}

std::string HostJsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, pass through unchanged; as negative
    // chars they would count as control characters below.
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
