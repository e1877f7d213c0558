/*
 * Turns numbers into text and text into numbers independently of the process locale, and converts
 * text between Windows-1252, UTF-16 and UTF-8. Reading has two separate paths: the lenient scans
 * copy sscanf, ignore what follows the number and throw on failure, while the strict readers want
 * the whole text to be one number and return false. ToNumber sits on the strict path and uses the
 * lenient scan only to word its refusal. Formatting runs through two templates or helpers built on
 * to_chars, which throw when the text does not fit their buffer. A "C" locale object, made at
 * first need, is shared by the calls that go to strtod. Readers fill a local result first, so a
 * failed read leaves the caller's value alone.
 */
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvConversionsInPlace.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvAnsiCodePage.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace misc
{
namespace
{

// qvmiscException "Conversion from value to string failed."
const uint32_t kFormatFailed = 2576;
// qvmiscException "Conversion from string to value failed."
const uint32_t kScanFailed = 2579;
// The buffer sizes of the printf forms; snprintf fails when the text and its
// terminator do not fit.
const size_t kIntegerBufferSize = 16;
// Also the real size of the array in FormatInteger, so no bufferSize passed there may exceed it.
// The longest 64-bit texts have 20 characters.
const size_t kWideIntegerBufferSize = 32;
// Leaves 1023 characters for the text. The largest double has 309 digits before the point, so only
// a large precision can overrun it.
const size_t kRealBufferSize = 1024;
// "%f" without a precision writes six decimals.
const int kDefaultDecimals = 6;

// The buffer size counts a terminator that to_chars never writes, so one character less is
// offered: 15 for an int, whose longest text "-2147483648" has 11.
template <class T> std::string FormatInteger(T value, size_t bufferSize)
{
    char buffer[kWideIntegerBufferSize];
    const std::to_chars_result result = std::to_chars(buffer, buffer + bufferSize - 1, value);
    if (result.ec != std::errc())
        throw qvmiscException(kFormatFailed);
    return std::string(buffer, result.ptr);
}

// to_chars writes what printf writes in the "C" locale, never a ','.
std::string FormatReal(double value, int precision)
{
    // Must come before to_chars, which reads a negative precision as 6 instead of failing.
    if (precision < 0)
        throw qvmiscException(kFormatFailed);
    char buffer[kRealBufferSize];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + kRealBufferSize - 1, value, std::chars_format::fixed,
                      precision == 0 ? kDefaultDecimals : precision);
    if (result.ec != std::errc())
        throw qvmiscException(kFormatFailed);
    return std::string(buffer, result.ptr);
}

// isspace of the "C" locale.
inline bool IsSpace(char c)
{
    // The range '\t' to '\r' is tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

inline bool IsHexDigit(char c)
{
    const char lower = ToLowerAscii(c);
    return IsDigit(c) || (lower >= 'a' && lower <= 'f');
}

// Needs zero-terminated text; the terminator is no space, so it ends the loop.
inline const char* SkipSpace(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

// Whether the text at p starts with the lower-case word, in either case.
bool StartsWithNoCase(const char* p, const char* word)
{
    for (; *word != '\0'; ++p, ++word)
    {
        // The terminator of a shorter text differs from the word's letter as well, so nothing past
        // the end of the text is read.
        if (ToLowerAscii(*p) != *word)
            return false;
    }
    return true;
}

// "%ld": an optional sign and decimal digits, saturated as strtol saturates.
bool ScanLong(const char* text, long& value)
{
    const char* p = SkipSpace(text);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char* const digits = p;
    while (IsDigit(*p))
        ++p;
    // A sign alone, or two signs as in "+-5", has no digit here and is refused.
    if (p == digits)
        return false;
    // from_chars takes a '-' but no '+'.
    const char* const first = negative ? digits - 1 : digits;
    // The span ends at the last digit, so range is the only thing that can still go wrong.
    // from_chars then leaves the value unset, and the limit on the side of the sign is stored
    // instead.
    const std::from_chars_result result = std::from_chars(first, p, value);
    if (result.ec == std::errc::result_out_of_range)
        value = negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    return true;
}

// The characters that glibc's scanf takes for "%f" and "%lf" before it hands
// them to strtod: it reads ahead by one character only, so "infin" and "0x"
// fail although strtod would read "inf" and "0" of them.
struct RealText
{
    const char* first = nullptr;
    const char* last = nullptr;
    // Hexadecimal, infinite or not a number: left to the C library.
    bool special = false;
};

// Marks the span from the sign to the last character scanf would take, without computing a value.
// The span can still hold no number, such as "." alone; the conversion in ScanReal refuses that.
bool ScanRealText(const char* text, RealText& real)
{
    const char* p = SkipSpace(text);
    real.first = p;
    size_t signLength = 0;
    if (*p == '+' || *p == '-')
    {
        ++p;
        signLength = 1;
    }
    // Set in advance for the nan and inf exits below; the digit path overwrites it with the hex
    // flag at the end.
    real.special = true;
    if (ToLowerAscii(*p) == 'n')
    {
        if (!StartsWithNoCase(p, "nan"))
            return false;
        real.last = p + 3;
        return true;
    }
    if (ToLowerAscii(*p) == 'i')
    {
        if (!StartsWithNoCase(p, "inf"))
            return false;
        p += 3;
        if (ToLowerAscii(*p) == 'i')
        {
            // Once past "inf" an 'i' must begin "infinity".
            if (!StartsWithNoCase(p, "inity"))
                return false;
            p += 5;
        }
        real.last = p;
        return true;
    }
    bool hex = false;
    bool gotDigit = false;
    if (*p == '0')
    {
        ++p;
        if (ToLowerAscii(*p) == 'x')
        {
            hex = true;
            ++p;
        }
        else
            gotDigit = true;
    }
    // In a hexadecimal number 'e' is a digit, so 'p' has to mark the exponent.
    const char exponentChar = hex ? 'p' : 'e';
    bool gotDot = false;
    bool gotExponent = false;
    for (;; ++p)
    {
        const char c = *p;
        // After the exponent mark only decimal digits count, even in a hexadecimal number. The
        // next branch takes a sign only directly after that mark, so "1e5-3" stops at the '-'. An
        // exponent mark needs a digit before it and also sets gotDot, so "1e5.3" stops at the
        // point.
        if (IsDigit(c) || (hex && !gotExponent && IsHexDigit(c)))
            gotDigit = true;
        else if (gotExponent && ToLowerAscii(p[-1]) == exponentChar && (c == '+' || c == '-'))
            continue;
        else if (gotDigit && !gotExponent && ToLowerAscii(c) == exponentChar)
            gotExponent = gotDot = true;
        else if (!gotDot && c == '.')
            gotDot = true;
        else
            break;
    }
    // Nothing after the sign, or only the "0x" prefix, is no number: "-" has length 1 with
    // signLength 1, and "-0x" has length 3.
    const size_t length = static_cast<size_t>(p - real.first);
    if (length == signLength || (hex && length == signLength + 2))
        return false;
    real.last = p;
    real.special = hex;
    return true;
}

// The "C" locale for strtod_l, made once.
class CLocale
{
public:
    CLocale() : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    // newlocale gives a null locale when it fails, and that must not go to freelocale.
    ~CLocale()
    {
        if (m_locale != static_cast<locale_t>(nullptr))
            freelocale(m_locale);
    }
    // The object owns its locale; a copy would free it a second time.
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

    static locale_t Get()
    {
        // A local static is made at the first call, and the language makes that safe when several
        // threads arrive together.
        static const CLocale instance;
        return instance.m_locale;
    }

private:
    locale_t m_locale;
};

// The unnamed last parameter carries no value; its type lets ScanReal pick strtod or strtof for
// its T.
inline double StrtoReal(const char* text, char** end, double)
{
    return strtod_l(text, end, CLocale::Get());
}

inline float StrtoReal(const char* text, char** end, float)
{
    return strtof_l(text, end, CLocale::Get());
}

// "%lf" and "%f": from_chars reads the decimal forms; the rest, and values
// beyond the range, which from_chars leaves unset, go to strtod as scanf's.
template <class T> bool ScanReal(const char* text, T& value)
{
    RealText real;
    if (!ScanRealText(text, real))
        return false;
    if (!real.special)
    {
        // from_chars takes a '-' but no '+'. A trailing exponent mark without digits does no harm:
        // of "1e" it reads 1 and stops.
        const char* const first = *real.first == '+' ? real.first + 1 : real.first;
        const std::from_chars_result result = std::from_chars(first, real.last, value);
        if (result.ec == std::errc())
            return true;
        if (result.ec != std::errc::result_out_of_range)
            return false;
    }
    // Without the "C" locale the special forms and out-of-range values cannot be read and count as
    // failures; plain decimals have already returned.
    if (CLocale::Get() == static_cast<locale_t>(nullptr))
        return false;
    // The copy ends where the scan stopped, so strtod cannot read on into the text after it. A
    // decimal beyond the range arrives here too: "1e999" gives infinity and counts as read, unlike
    // in ReadRealStrictly.
    const std::string part(real.first, real.last);
    char* end = nullptr;
    const T result = StrtoReal(part.c_str(), &end, T());
    if (end == part.c_str())
        return false;
    value = result;
    return true;
}

template <class T> void ScanOrThrow(const std::string& text, T& value)
{
    T result{};
    if (!ScanReal(text.c_str(), result))
        throw qvmiscException(kScanFailed);
    value = result;
}

// With a 64-bit long, "4294967297" is read whole and stored as 1; ReadNumber refuses the same
// text.
void ScanIntOrThrow(const std::string& text, int& value)
{
    long result = 0;
    if (!ScanLong(text.c_str(), result))
        throw qvmiscException(kScanFailed);
    // glibc reads "%d" with strtol and stores the long into the int: beyond
    // the int range the value wraps modulo 2^32 (gcc's conversion).
    value = static_cast<int>(result);
}

// The strict form: [blanks] [sign] digits [. digits] [e [sign] digits]
// [blanks], a point with a digit on at least one side. The span of the
// number is given back; false when the text is not of that form.
bool ScanDecimalText(const char* p, const char* const end, bool integer, const char*& first,
                     const char*& last)
{
    // The range need not be zero-terminated, so each look at *p first tests p against end.
    while (p != end && IsSpace(*p))
        ++p;
    first = p;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    const char* const digits = p;
    while (p != end && IsDigit(*p))
        ++p;
    // Digits may stand on one side of the point only: "5." and "-.5" pass, "." does not.
    bool gotDigit = p != digits;
    if (!integer && p != end && *p == '.')
    {
        ++p;
        const char* const fraction = p;
        while (p != end && IsDigit(*p))
            ++p;
        gotDigit = gotDigit || p != fraction;
    }
    if (!gotDigit)
        return false;
    if (!integer && p != end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        const char* const exponent = p;
        while (p != end && IsDigit(*p))
            ++p;
        // Stricter than the lenient scan, which reads "1e" as 1.
        if (p == exponent)
            return false;
    }
    // The span keeps its sign but not the blanks around it. For an integer the scan stops at a
    // point, so "5.0" fails at the last test because text is left over.
    last = p;
    // A zero byte inside the text ends nothing: it is text after the number.
    while (p != end && IsSpace(*p))
        ++p;
    return p == end;
}

// Plain decimals of few digits (the coordinates of NC files) read exactly:
// with the digits m and k decimals both m and 10^k are exact in T, so m / 10^k
// is the one correctly rounded value, as from_chars gives it. False for any
// other text.
template <class T> bool ReadShortDecimal(const char* p, const char* const last, T& value)
{
    // 2^24 for a float, 2^53 for a double; 10^10 and 10^22 the largest exact
    // powers of ten.
    constexpr uint64_t kMantissaLimit = uint64_t(1) << std::numeric_limits<T>::digits;
    // For a float the table entries above 10^10 are rounded, but this limit keeps them from being
    // used.
    constexpr int kMaxDecimals = std::numeric_limits<T>::digits == 24 ? 10 : 22;
    static const T kPowers[] = {T(1e0),  T(1e1),  T(1e2),  T(1e3),  T(1e4),  T(1e5),
                                T(1e6),  T(1e7),  T(1e8),  T(1e9),  T(1e10), T(1e11),
                                T(1e12), T(1e13), T(1e14), T(1e15), T(1e16), T(1e17),
                                T(1e18), T(1e19), T(1e20), T(1e21), T(1e22)};
    // Relies on a span that ScanDecimalText accepted: it is not empty and holds at most one point.
    // "-12.50" collects the digits 1250 with 2 decimals, and 1250 / 100 negated is -12.5.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    uint64_t digits = 0;
    // -1 means that no point has been seen; from the point on it counts the digits after it.
    int decimals = -1;
    for (; p != last; ++p)
    {
        if (*p == '.')
        {
            decimals = 0;
            continue;
        }
        // An exponent mark ends up here, so "1e5" is left to from_chars.
        if (!IsDigit(*p))
            return false;
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after each digit also keeps the sum from overflowing: at most 2^53 is multiplied
        // by 10, far below 2^64.
        if (digits > kMantissaLimit)
            return false;
        if (decimals >= 0 && ++decimals > kMaxDecimals)
            return false;
    }
    const T magnitude = static_cast<T>(digits) / kPowers[decimals < 0 ? 0 : decimals];
    // The sign is applied last, so "-0" keeps its negative zero.
    value = negative ? -magnitude : magnitude;
    return true;
}

// Three steps: check the form, try the exact shortcut, and let from_chars read what the shortcut
// declines, such as exponents or many digits.
template <class T> bool ReadRealStrictly(const char* begin, const char* end, T& value)
{
    const char* first = nullptr;
    const char* last = nullptr;
    if (!ScanDecimalText(begin, end, false, first, last))
        return false;
    if (ReadShortDecimal(first, last, value))
        return true;
    // from_chars takes no '+'.
    if (*first == '+')
        ++first;
    T result{};
    const std::from_chars_result read = std::from_chars(first, last, result);
    // Out of range (1e999, or beyond a float) is no value of the type.
    if (read.ec != std::errc() || read.ptr != last || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

// from_chars works in T itself, so "2147483648" is out of range for an int and refused rather than
// wrapped or saturated.
template <class T> bool ReadIntegerStrictly(const char* begin, const char* end, T& value)
{
    const char* first = nullptr;
    const char* last = nullptr;
    if (!ScanDecimalText(begin, end, true, first, last))
        return false;
    if (*first == '+')
        ++first;
    T result{};
    const std::from_chars_result read = std::from_chars(first, last, result);
    if (read.ec != std::errc() || read.ptr != last)
        return false;
    value = result;
    return true;
}

// Whether the lenient scan reads nan or inf at the start of the text: the
// refusal then says that the number is not finite.
bool StartsNonFinite(const std::string& text)
{
    RealText real;
    // Hexadecimal text is special too, hence the test of the value below: "0x10" reads as 16 and
    // is finite. "1e999" is not special, so its refusal says "is not a number".
    if (!ScanRealText(text.c_str(), real) || !real.special)
        return false;
    double value = 0.0;
    return ScanReal(text.c_str(), value) && !std::isfinite(value);
}

} // namespace

// The precision has no effect on the integer overloads.
std::string from_value(const int& value, unsigned short)
{
    return FormatInteger(value, kIntegerBufferSize);
}

// Writes decimal digits, whereas to_value for an unsigned int reads hexadecimal: 16 is written
// "16", which to_value reads as 22.
std::string from_value(const unsigned int& value, unsigned short)
{
    return FormatInteger(value, kIntegerBufferSize);
}

std::string from_value(const uint64_t& value, unsigned short)
{
    return FormatInteger(value, kWideIntegerBufferSize);
}

std::string from_value(const int64_t& value, unsigned short)
{
    return FormatInteger(value, kWideIntegerBufferSize);
}

// The precision is unsigned, so the check for negative values cannot fire here. A caller's -1
// arrives as 65535, and a finite value with that many decimals overruns the buffer and throws.
std::string from_value(const double& value, unsigned short precision)
{
    return FormatReal(value, precision);
}

// Widening is exact, so a high precision shows the float's own value: 0.1f with 10 decimals gives
// "0.1000000015".
std::string from_value(const float& value, unsigned short precision)
{
    return FormatReal(static_cast<double>(value), precision);
}

std::string from_double_value(const double& value, int precision)
{
    return FormatReal(value, precision);
}

void to_value(const std::string& text, int& value)
{
    ScanIntOrThrow(text, value);
}

// The stored format is "%Xd": hexadecimal, the 'd' matching nothing that
// counts. sscanf reads no decimal mark here, so LC_NUMERIC does not matter.
void to_value(const std::string& text, unsigned int& value)
{
    unsigned int result = 0;
    // For empty text sscanf returns EOF, not 0, so the test is against 1. "%X" also takes a "0x"
    // prefix: "0x1F" gives 31.
    if (std::sscanf(text.c_str(), "%X", &result) != 1)
        throw qvmiscException(kScanFailed);
    value = result;
}

void to_value(const std::string& text, double& value)
{
    ScanOrThrow(text, value);
}

void to_value(const std::string& text, float& value)
{
    ScanOrThrow(text, value);
}

void StringToInt(const std::string& text, int& value)
{
    ScanIntOrThrow(text, value);
}

// A number beyond the range of long is no error here: ScanLong stores the nearest limit.
void StringToLong(const std::string& text, long& value)
{
    long result = 0;
    if (!ScanLong(text.c_str(), result))
        throw qvmiscException(kScanFailed);
    value = result;
}

void StringToDouble(const std::string& text, double& value)
{
    ScanOrThrow(text, value);
}

void StringToFloat(const std::string& text, float& value)
{
    ScanOrThrow(text, value);
}

// Begin and end come from the size, so a zero byte inside the string counts as text after the
// number and makes the read fail.
bool ReadNumber(const std::string& text, double& value)
{
    return ReadRealStrictly(text.data(), text.data() + text.size(), value);
}

bool ReadNumber(const std::string& text, float& value)
{
    return ReadRealStrictly(text.data(), text.data() + text.size(), value);
}

bool ReadNumber(const std::string& text, long& value)
{
    return ReadIntegerStrictly(text.data(), text.data() + text.size(), value);
}

bool ReadNumber(const std::string& text, int& value)
{
    return ReadIntegerStrictly(text.data(), text.data() + text.size(), value);
}

// Reads in place from a larger buffer; the range needs no terminator, and an empty one gives
// false.
bool ReadNumber(const char* first, const char* last, double& value)
{
    return ReadRealStrictly(first, last, value);
}

bool ReadNumber(const char* first, const char* last, float& value)
{
    return ReadRealStrictly(first, last, value);
}

bool ReadNumber(const char* first, const char* last, long& value)
{
    return ReadIntegerStrictly(first, last, value);
}

bool ReadNumber(const char* first, const char* last, int& value)
{
    return ReadIntegerStrictly(first, last, value);
}

template <class T>
T ToNumber(const std::string& text, const std::string& what, const std::string& word)
{
    T value{};
    // T selects the ReadNumber overload, and with it the range that counts as readable.
    if (ReadNumber(text, value))
        return value;
    const qvmiscException table(kScanFailed);
    qvmiscException error(kScanFailed, &table);
    error.SetErrorMessage(NumberRefusal(text, what, word));
    throw error;
}

// The text decides the wording, but the word is what gets printed; they differ when the caller
// changed the word before reading it.
std::string NumberRefusal(const std::string& text, const std::string& what, const std::string& word)
{
    return what + (StartsNonFinite(text) ? " is not a finite number: " : " is not a number: ") +
           word;
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here. A further type needs a ReadNumber overload and a line of its own.
template double ToNumber<double>(const std::string&, const std::string&, const std::string&);
template float ToNumber<float>(const std::string&, const std::string&, const std::string&);
template long ToNumber<long>(const std::string&, const std::string&, const std::string&);
template int ToNumber<int>(const std::string&, const std::string&, const std::string&);

std::string LinePlace(const std::string& path, size_t line)
{
    const std::string name = ExtractFileName(path.c_str());
    return (name.empty() ? std::string() : name + ", ") + "line " + std::to_string(line);
}

void ThrowAtPlace(const qvException& error, const std::string& place)
{
    // The error is const, so the new message goes into a copy. The copy is thrown through its own
    // Throw because a plain throw uses the static type, qvException, and a handler for the derived
    // class would miss it.
    const qvAutoPointer<qvException> copy = error.GetCopy();
    copy->SetErrorMessage(place + ": " + error.GetErrorMessage());
    copy->Throw();
    // Throw never returns; the compiler does not see it through the copy.
    throw *copy;
}

std::string IntToString(const int& value)
{
    return FormatInteger(value, kIntegerBufferSize);
}

// Takes the wide buffer because a long can have 64 bits, up to 20 characters with the sign.
std::string LongToString(const long& value)
{
    return FormatInteger(value, kWideIntegerBufferSize);
}

// Goes to strtod without the filter of ScanRealText: "0x" gives 0 with end at the 'x', where
// StringToDouble throws. The 0.0 only selects the double overload.
double StrtodClassic(const char* text, char** end)
{
    return StrtoReal(text, end, 0.0);
}

std::string DoubleToString(const double& value, int precision)
{
    return FormatReal(value, precision);
}

std::string FloatToString(const float& value, int precision)
{
    return FormatReal(static_cast<double>(value), precision);
}

// Copies the bytes unchanged up to the terminator; null gives an empty string, since std::string
// must not be built from null.
std::string from_ascii(const char* text)
{
    return text != nullptr ? std::string(text) : "";
}

// The result is written only on success.
bool WideToAnsi(char16_t unit, char& result)
{
    unsigned char byte = 0;
    if (!platform::UnitToAnsi(unit, byte))
        return false;
    result = static_cast<char>(byte);
    return true;
}

// Writes exactly one byte for each unit, so the length stays count; a unit without an 8-bit form
// becomes the default character. A surrogate pair is two units and so gives two bytes.
std::string WideToAnsi(const char16_t* text, size_t count)
{
    std::string result;
    if (text == nullptr)
        return result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        char c = 0;
        result.push_back(WideToAnsi(text[i], c) ? c
                                                : static_cast<char>(platform::kAnsiDefaultChar));
    }
    return result;
}

std::string WideToAnsi(const std::u16string& text)
{
    return WideToAnsi(text.data(), text.size());
}

char16_t AnsiToWide(char c)
{
    // Where char is signed, bytes from 0x80 up are negative; the cast makes 0xE4 arrive as 228 and
    // not as -28.
    return platform::AnsiToUnit(static_cast<unsigned char>(c));
}

std::u16string AnsiToWide(const char* text, size_t count)
{
    std::u16string result;
    if (text == nullptr)
        return result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
        result.push_back(AnsiToWide(text[i]));
    return result;
}

std::u16string AnsiToWide(const std::string& text)
{
    return AnsiToWide(text.data(), text.size());
}

std::u16string ULongToString(uint32_t value)
{
    // An unsigned int variable makes the call match that from_value overload exactly. The digits
    // are ASCII, so going through the ANSI table keeps them.
    const unsigned int number = value;
    return AnsiToWide(from_value(number));
}

std::u16string Int64ToString(int64_t value)
{
    return AnsiToWide(from_value(value));
}

std::u16string StringToWString(const char* text)
{
    // The null test has to come before strlen, which does not accept null; the one inside
    // AnsiToWide would be too late.
    return text == nullptr ? std::u16string() : AnsiToWide(text, std::strlen(text));
}

namespace
{

// The code point stored in place of each invalid unit or byte.
const uint32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c)
{
    // Bytes after the first in a UTF-8 sequence have the form 10xxxxxx.
    return (c & 0xC0) == 0x80;
}

// Expects a code point up to 0x10FFFF that is no surrogate, as ConvertUtf16 supplies. The branches
// write the lead byte and the middle bytes; the last six bits are shared by the longer forms.
// 0x20AC gives E2, 82 and then AC.
void AppendUtf8(std::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80)
    {
        text.push_back(static_cast<char>(codePoint));
        return;
    }
    if (codePoint < 0x800)
    {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    }
    else if (codePoint < 0x10000)
    {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    }
    else
    {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    }
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
}

// Every unit converted; false when one was not valid UTF-16.
bool ConvertUtf16(const std::u16string& text, std::string& result)
{
    result.clear();
    result.reserve(text.size());
    bool valid = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint32_t unit = text[i];
        uint32_t codePoint = unit;
        // The index is tested before the next unit is read, so a high surrogate at the end of the
        // text falls to the branch below. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            // Only this unit is replaced; the one after it is examined on its own in the next
            // round.
            codePoint = kReplacement;
            valid = false;
        }
        AppendUtf8(result, codePoint);
    }
    return valid;
}

} // namespace

// On false the result still holds the whole text, with U+FFFD at the invalid places.
bool Utf16ToUtf8(const std::u16string& text, std::string& result)
{
    return ConvertUtf16(text, result);
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string result;
    ConvertUtf16(text, result);
    return result;
}

// The caller must pass i below text.size(). On false neither i nor codePoint changes, so the
// caller has to move on by itself, as Utf8ToUtf16 does.
bool DecodeUtf8(const std::string& text, size_t& i, uint32_t& codePoint)
{
    const unsigned char first = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t value = 0;
    if (first < 0x80)
    {
        codePoint = first;
        ++i;
        return true;
    }
    if ((first & 0xE0) == 0xC0)
    {
        length = 2;
        value = first & 0x1F;
        // The smallest value that needs this length. Anything lower is an overlong form: C0 AF
        // decodes to 0x2F, below 0x80, and is refused.
        minimum = 0x80;
    }
    else if ((first & 0xF0) == 0xE0)
    {
        length = 3;
        value = first & 0x0F;
        minimum = 0x800;
    }
    else if ((first & 0xF8) == 0xF0)
    {
        length = 4;
        value = first & 0x07;
        minimum = 0x10000;
    }
    else
    {
        // A continuation byte without a lead byte, or a byte from F8 up, cannot start a sequence.
        return false;
    }
    if (text.size() - i < length)
        return false;
    for (size_t k = 1; k < length; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(next))
            return false;
        // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    codePoint = value;
    i += length;
    return true;
}

void AppendUtf16(std::u16string& text, uint32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        text.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // At most 20 bits remain for a valid code point, ten for each surrogate: 0x1F600 leaves
    // 0xF600, which gives D83D and DE00.
    codePoint -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

bool Utf8ToUtf16(const std::string& text, std::u16string& result)
{
    result.clear();
    // Enough for the whole result, since no sequence gives more units than it has bytes.
    result.reserve(text.size());
    bool valid = true;
    for (size_t i = 0; i < text.size();)
    {
        uint32_t codePoint = 0;
        if (!DecodeUtf8(text, i, codePoint))
        {
            codePoint = kReplacement;
            valid = false;
            // DecodeUtf8 left i in place, so without this step the loop would never end. Moving
            // one byte only means a broken sequence can give several U+FFFD: E2 82 followed by 'A'
            // gives two and then the 'A'.
            ++i;
        }
        AppendUtf16(result, codePoint);
    }
    return valid;
}

std::string ExtractFileName(const char* path)
{
    if (path == nullptr)
        return std::string();
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
    {
        // Both separators count on any platform; a path that ends in one gives an empty name.
        if (*p == '\\' || *p == '/')
            name = p + 1;
    }
    return std::string(name);
}

void ToLower(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(platform::AnsiToLower(static_cast<unsigned char>(c)));
}

void ToLower(std::u16string& text)
{
    for (char16_t& unit : text)
    {
        unsigned char byte = 0;
        // The byte is valid only when the conversion succeeds; otherwise the unit is left alone.
        if (platform::UnitToAnsi(unit, byte))
            unit = platform::AnsiToUnit(platform::AnsiToLower(byte));
    }
}

std::u16string ToLowerIf(const std::u16string& text, bool lowerCase)
{
    std::u16string result = text;
    if (lowerCase)
        ToLower(result);
    return result;
}

std::string TrimAndUpper(const std::string& text)
{
    // Only the space character is trimmed; tabs and line ends stay. "  g01 x " has its first at 2
    // and its last at 6, so five characters are kept and the result is "G01 X".
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    std::string result = text.substr(first, last - first + 1);
    for (char& c : result)
    {
        // Unlike ToLower, this leaves accented letters of the ANSI code page as they are.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

} // namespace misc
