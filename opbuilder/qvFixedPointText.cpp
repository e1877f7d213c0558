/*
 * Writes a float with a fixed number of decimals by scaling it to a whole number and printing that
 * number's digits. AppendFixedPoint takes the bits of the float apart, then scales and rounds in
 * 64-bit integers. What does not fit that way goes to AppendPrinted, which uses snprintf. Both add
 * to the end of the text and keep what it already holds.
 */
#include "opbuilder/qvFixedPointText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

constexpr uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxDecimals = 9;

void AppendPrinted(std::string& text, float value, int decimals)
{
    char buffer[64];
    int length =
        std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, static_cast<double>(value));
    if (length >= 0 && static_cast<size_t>(length) < sizeof(buffer))
    {
        text.append(buffer, static_cast<size_t>(length));
        return;
    }
    // Only the largest floats print longer than the buffer.
    std::string wide(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    length = std::snprintf(&wide[0], wide.size(), "%.*f", decimals, static_cast<double>(value));
    if (length > 0)
        text.append(wide.data(), static_cast<size_t>(length));
}

} // namespace

void AppendFixedPoint(std::string& text, float value, int decimals)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const bool negative = (bits >> 31) != 0;
    const uint32_t exponentBits = (bits >> 23) & 0xFFu;
    uint64_t mantissa = bits & 0x7FFFFFu;
    // Infinities and NaN have all exponent bits set, and a decimals value outside 0 to 9 has no
    // entry in the table of powers.
    if (exponentBits == 0xFFu || decimals < 0 || decimals > kMaxDecimals)
    {
        AppendPrinted(text, value, decimals);
        return;
    }
    // Zero and subnormals have no hidden leading bit and share the exponent -149. For the others
    // the bit is added below, and 150 is the bias 127 plus the 23 fraction bits.
    int exponent = -149;
    if (exponentBits != 0)
    {
        mantissa |= 0x800000u;
        exponent = static_cast<int>(exponentBits) - 150;
    }
    // value * 10^decimals = mantissa * 10^decimals * 2^exponent, exact in integers.
    const uint64_t scale = kPowersOfTen[decimals];
    uint64_t scaled = mantissa * scale;
    if (exponent >= 0)
    {
        // Values too large for 64 bits once scaled are rare enough for printf.
        if (exponent >= 40 || scaled > (UINT64_MAX >> exponent))
        {
            AppendPrinted(text, value, decimals);
            return;
        }
        scaled <<= exponent;
    }
    else
    {
        const int shift = -exponent;
        if (shift >= 64)
            scaled = 0; // far below half a unit of the last decimal
        else
        {
            // With 2 decimals, 0.125 is 2^23 * 2^-26, and 2^23 * 100 shifted by 26 gives 12 with a
            // remainder of exactly half, so the even 12 stays: "0.12". 0.375 gives 37 and a half,
            // and the odd 37 goes up: "0.38".
            const uint64_t quotient = scaled >> shift;
            const uint64_t remainder = scaled - (quotient << shift);
            const uint64_t half = uint64_t(1) << (shift - 1);
            scaled = quotient;
            if (remainder > half || (remainder == half && (quotient & 1u) != 0))
                ++scaled;
        }
    }

    // The digits come out last one first, so the buffer is filled from its end. A 64-bit number
    // has at most 20 digits, which leaves room for the point, the sign and leading zeros.
    char buffer[40];
    char* end = buffer + sizeof(buffer);
    char* p = end;
    uint64_t fraction = scaled % scale;
    uint64_t whole = scaled / scale;
    for (int i = 0; i < decimals; ++i)
    {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    // Runs at least once, so that a whole part of 0 still prints its digit.
    do
    {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // printf keeps the sign of a negative value that rounds to zero.
    if (negative)
        *--p = '-';
    text.append(p, static_cast<size_t>(end - p));
}
