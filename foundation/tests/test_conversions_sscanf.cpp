/*
 * Compares the conversions with the C library's sscanf and snprintf, on fixed tables and on large
 * random samples with fixed seeds. For reading, Mismatch runs both sides on one text and describes
 * the first difference, and MismatchList gathers these so that a long random run ends in one short
 * report. For writing, the expected text comes from snprintf with a format built from the
 * precision, and a text too long for the buffer must give an error. The last test repeats the
 * conversions under a locale with a decimal comma and expects the same results.
 */
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvmiscException.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace test_conversions_sscanf
{

namespace
{

const uint32_t kScanFailed = 2579;
const char* const kScanFailedText = "Conversion from string to value failed.";
const uint32_t kFormatFailed = 2576;
const char* const kFormatFailedText = "Conversion from value to string failed.";
// The printf buffer of the real formats.
const int kRealBufferSize = 1024;
// What a failed conversion must leave in place.
const int kUntouched = 77;
// Mismatches listed before a random run stops reporting.
const size_t kReportedMismatches = 10;

// The C library's own text of a value's bits; integers, so no decimal mark.
template <class T> std::string Bits(T value)
{
    if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else
    {
        // Starts at zero because a float fills only four of the eight bytes; the rest must not be
        // left undefined.
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        return "bits " + std::to_string(bits);
    }
}

// Equality of bits rather than of values: == would call a NaN different from itself and would not
// tell -0.0 from 0.0.
template <class T> bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One of the four readers with the sscanf format it stands for.
template <class T> struct Reader
{
    // Has to name the type T, since sscanf writes through a T pointer and cannot check it.
    const char* format;
    void (*convert)(const std::string&, T&);
};

const Reader<int> kIntReader = {"%d", misc::StringToInt};
const Reader<long> kLongReader = {"%ld", misc::StringToLong};
const Reader<double> kDoubleReader = {"%lf", misc::StringToDouble};
const Reader<float> kFloatReader = {"%f", misc::StringToFloat};

// The empty text when the reader agrees with sscanf on the text, else what differs.
template <class T> std::string Mismatch(const std::string& text, const Reader<T>& reader)
{
    // Both targets start at 77, so a write by only one side shows as a difference.
    const T untouched = static_cast<T>(kUntouched);
    T expected = untouched;
    // The result is 1 for a number read, 0 when the text does not match and EOF when it ends too
    // early. The last two both count as nothing read.
    const int count = std::sscanf(text.c_str(), reader.format, &expected);
    T actual = untouched;
    bool threw = false;
    try
    {
        reader.convert(text, actual);
    }
    catch (const qvmiscException& e)
    {
        threw = true;
        // A wrong code or message is reported at once, even when sscanf fails on the text as well.
        if (e.GetErrorCode() != kScanFailed || std::string(e.GetErrorMessage()) != kScanFailedText)
            return std::string(reader.format) + ": wrong error " + std::to_string(e.GetErrorCode());
    }
    const std::string prefix = std::string(reader.format) + " on \"" + text + "\": ";
    if (count != 1 && !threw)
        return prefix + "sscanf reads nothing, the reader gives " + Bits(actual);
    if (count == 1 && threw)
        return prefix + "sscanf reads " + Bits(expected) + ", the reader throws";
    // When both sides refuse the text, the reader's target must still hold the start value.
    if (threw && !SameBits(actual, untouched))
        return prefix + "the value changed on failure";
    // If both sides failed, both values are still 77 and pass; otherwise the two numbers read must
    // agree bit for bit.
    if (!SameBits(actual, expected))
        return prefix + "sscanf reads " + Bits(expected) + ", the reader " + Bits(actual);
    return std::string();
}

// Compares all four readers on each text; lists the first few mismatches.
class MismatchList
{
public:
    // Counts texts, not comparisons: one call can add up to four mismatches but raises m_checked
    // by one.
    void Check(const std::string& text)
    {
        Add(Mismatch(text, kIntReader));
        Add(Mismatch(text, kLongReader));
        Add(Mismatch(text, kDoubleReader));
        Add(Mismatch(text, kFloatReader));
        ++m_checked;
    }

    size_t Count() const { return m_count; }
    size_t Checked() const { return m_checked; }
    std::string Report() const
    {
        std::string report;
        for (const std::string& line : m_lines)
            report += line + "\n";
        return report;
    }

private:
    void Add(const std::string& mismatch)
    {
        // An empty text means that the reader and sscanf agreed.
        if (mismatch.empty())
            return;
        // Only the first ten are kept, so that a broken reader does not fill memory and log, while
        // m_count still goes up for each one.
        if (m_lines.size() < kReportedMismatches)
            m_lines.push_back(mismatch);
        ++m_count;
    }

    std::vector<std::string> m_lines;
    size_t m_count = 0;
    size_t m_checked = 0;
};

// Also used by AllResults under both locales. "\xA0" and "5" are separate literals because a
// hexadecimal escape takes in all hexadecimal digits that follow it.
const char* const kTexts[] = {
    " 12", "+7", "-0", "12abc", "abc", "", "  ", "-", ".", "1e", "1e+", "1.5e3", "0x1p3", "inf",
    "-nan", "1e400", "1e-400", "2147483648", "-2147483649", "007", "3.", ".5", "\t5", "1,5",
    // Where glibc's one-character look-ahead decides.
    "0x", "0x.", "0xg", "0x.p1", "0x1p", "-0x1.8P+1z", "0X1E", "infin", "infi", "infinity",
    "INFINITYx", "NaN", "nan(1)", "+inf", "-.", "+.e5", "1e+-5", "1.2.3", "12.5mm", "0e", "00x1",
    // Signs and blanks.
    "--1", "+-1", "- 1", "\n\v\f\r 3",
    "\xA0"
    "5",
    // Out of the int, long, float and double ranges.
    "4294967297", "99999999999999999999", "-99999999999999999999", "9223372036854775807",
    "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "3.5e38", "1e-310",
    "2.4703282292062328e-324", "1.7976931348623158e308", "1.7976931348623159e308", "-1e-50"};

TEST(StringToSscanf, TableOfTextsReadsAsSscanfReads)
{
    // The decimal mark sscanf expects depends on LC_NUMERIC, so the comparison needs the "C"
    // locale. Passing a null pointer only asks for the current name.
    ASSERT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    for (const char* text : kTexts)
    {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_EQ("", Mismatch(text, kIntReader));
        EXPECT_EQ("", Mismatch(text, kLongReader));
        EXPECT_EQ("", Mismatch(text, kDoubleReader));
        EXPECT_EQ("", Mismatch(text, kFloatReader));
    }
}

TEST(StringToSscanf, FailureThrowsAndLeavesTheValue)
{
    // "infin" and "0x" fail although "inf" and "0" alone are numbers: once the scan has gone on
    // into the longer form, it cannot go back more than one character.
    const char* const texts[] = {"", "  ", "-", ".", "abc", "infin", "0x"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        // 4.5 is exact in binary and can be compared directly after the failed call.
        double value = 4.5;
        try
        {
            misc::StringToDouble(text, value);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmiscException& e)
        {
            EXPECT_EQ(kScanFailed, e.GetErrorCode());
            EXPECT_EQ(kScanFailedText, std::string(e.GetErrorMessage()));
        }
        EXPECT_EQ(4.5, value);
    }
}

// A random double: any bit pattern, or a value of a usual CL size.
double RandomDouble(std::mt19937_64& random)
{
    // Half of the values come from raw bits and so include NaNs, infinities, subnormals and
    // extreme exponents; few of those are of a size met in daily use, which the other half
    // supplies.
    if (random() % 2 == 0)
    {
        const uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    std::uniform_real_distribution<double> unit(-1000.0, 1000.0);
    // With a factor of 10^-20 to 10^20 the size stays below about 1e23.
    std::uniform_int_distribution<int> scale(-20, 20);
    return unit(random) * std::pow(10.0, scale(random));
}

TEST(StringToSscanf, RandomNumbersReadAsSscanfReads)
{
    const int kValues = 300000;
    // "%.17g" has enough digits to give back the same double. The others round the value or, as
    // "%f" does, write up to 309 digits before the point.
    const char* const formats[] = {"%.17g", "%g", "%e", "%f"};
    std::mt19937_64 random(20261217);
    MismatchList mismatches;
    char text[kRealBufferSize];
    for (int i = 0; i < kValues; ++i)
    {
        const double value = RandomDouble(random);
        for (const char* format : formats)
        {
            // The longest text is "%f" of the largest double: a sign, 309 digits, the point and
            // six decimals, 317 characters, so nothing is cut.
            std::snprintf(text, sizeof(text), format, value);
            mismatches.Check(text);
        }
    }
    EXPECT_EQ(0u, mismatches.Count()) << mismatches.Report();
    // Guards against a run that passes because it compared nothing: 300000 values in four formats
    // are 1200000 texts.
    EXPECT_EQ(size_t(4 * kValues), mismatches.Checked());
}

// Texts near the number grammar: digits, points, exponents, hexadecimal,
// the words and the characters that end them, in random order and length.
std::string RandomNumberText(std::mt19937_64& random)
{
    const char kDigits[] = "0123456789";
    const char kHexDigits[] = "0123456789abcdefABCDEF";
    const char kNoise[] = "0123456789.eE+-xXpPaAfFinNty ,\t";
    // The size comes from sizeof and includes the terminating zero, so size - 1 keeps that byte
    // from being picked. For " \t\n" the size is 4 and the index runs from 0 to 2.
    auto pick = [&random](const char* set, size_t size) { return set[random() % (size - 1)]; };
    auto digits = [&](std::string& text, size_t most)
    {
        // May be zero, which yields texts such as "1e" or "." that stop halfway through a number.
        const size_t count = random() % (most + 1);
        for (size_t i = 0; i < count; ++i)
            text += pick(kDigits, sizeof(kDigits));
    };
    std::string text;
    if (random() % 10 == 0)
        text += pick(" \t\n", 4);
    if (random() % 3 == 0)
        text += random() % 2 == 0 ? '-' : '+';
    // Out of 20 kinds, 0 gives a word, 1 and 2 give hexadecimal, and the other 17 give decimal
    // numbers.
    const unsigned kind = random() % 20;
    if (kind == 0)
    {
        const char* const words[] = {"inf", "infinity", "nan", "InFiNiTy", "NAN"};
        const std::string word = words[random() % 5];
        // Takes the first 1 to all characters of the word, so cut forms such as "infin" and "na"
        // occur beside the full ones.
        text += word.substr(0, 1 + random() % word.size());
    }
    else if (kind < 3)
    {
        text += random() % 2 == 0 ? "0x" : "0X";
        // Up to 15 digits before the point and 7 after it, and possibly none at all, which leaves
        // "0x" or "0x.".
        const size_t count = random() % 16;
        for (size_t i = 0; i < count; ++i)
            text += pick(kHexDigits, sizeof(kHexDigits));
        if (random() % 2 == 0)
            text += '.';
        // The count is drawn once, when the loop starts, and then runs down to zero.
        for (size_t i = random() % 8; i > 0; --i)
            text += pick(kHexDigits, sizeof(kHexDigits));
        if (random() % 2 == 0)
        {
            text += random() % 2 == 0 ? 'p' : 'P';
            if (random() % 2 == 0)
                text += random() % 2 == 0 ? '-' : '+';
            // Up to five exponent digits reach far beyond the range of a double in both
            // directions.
            digits(text, 5);
        }
    }
    else
    {
        // Now and then far more digits than a double holds.
        digits(text, random() % 100 == 0 ? 800 : 25);
        if (random() % 2 == 0)
        {
            text += '.';
            digits(text, 20);
        }
        if (random() % 3 == 0)
        {
            text += random() % 2 == 0 ? 'e' : 'E';
            if (random() % 2 == 0)
                text += random() % 2 == 0 ? '-' : '+';
            // Four digits allow exponents up to 9999, so overflow to infinity and underflow to
            // zero both occur.
            digits(text, 4);
        }
    }
    // Position size() is allowed too, so the odd character can land in front of, inside or behind
    // the number.
    if (random() % 5 == 0 && !text.empty())
        text.insert(random() % (text.size() + 1), 1, pick(kNoise, sizeof(kNoise)));
    if (random() % 4 == 0)
        text += pick(kNoise, sizeof(kNoise));
    return text;
}

TEST(StringToSscanf, RandomDigitStringsReadAsSscanfReads)
{
    // The texts are made one at a time and not stored; only the reported mismatches take memory.
    const int kTextCount = 1000000;
    std::mt19937_64 random(4051);
    MismatchList mismatches;
    for (int i = 0; i < kTextCount; ++i)
        mismatches.Check(RandomNumberText(random));
    EXPECT_EQ(0u, mismatches.Count()) << mismatches.Report();
}

// snprintf into the 1024-character buffer with the format the precision makes;
// false when the text does not fit.
bool FormatWithSnprintf(double value, int precision, std::string& text)
{
    char format[32];
    // Precision 0 uses plain "%f" with its six decimals; "%.0f" would print none. Any other value
    // is written into the format, so 3 makes "%.3f".
    if (precision == 0)
        std::snprintf(format, sizeof(format), "%%f");
    else
        std::snprintf(format, sizeof(format), "%%.%df", precision);
    char buffer[kRealBufferSize];
    const int written = std::snprintf(buffer, sizeof(buffer), format, value);
    // snprintf returns the length the full text would have, without the terminator. 1023 is
    // therefore the longest that fits, and 1024 already means that the text was cut.
    if (written < 0 || written >= kRealBufferSize)
        return false;
    text = buffer;
    return true;
}

// The outcome of snprintf decides what is expected: the same text if it fits, otherwise an
// exception with the format error. T is deduced from the value and must match the parameter of the
// function passed in.
template <class T>
void ExpectAsSnprintf(T value, int precision, std::string (*format)(const T&, int))
{
    std::string expected;
    // Widening a float to double is exact, so both sides print the same number.
    if (FormatWithSnprintf(static_cast<double>(value), precision, expected))
    {
        EXPECT_EQ(expected, format(value, precision));
        return;
    }
    try
    {
        format(value, precision);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvmiscException& e)
    {
        EXPECT_EQ(kFormatFailed, e.GetErrorCode());
        EXPECT_EQ(kFormatFailedText, std::string(e.GetErrorMessage()));
    }
}

// 0.125, 0.375 and -0.625 are exact ties at two decimals and go to the even digit: 0.12, 0.38 and
// -0.62. 9.9999999 carries through all its digits to 10.000000 at six decimals. The last literal,
// 2^53 + 1, is already stored as 9007199254740992.
const double kDoubleValues[] = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                0.125,
                                0.375,
                                -0.625,
                                0.05,
                                9.9999999,
                                12.345678,
                                -0.7071067811865476,
                                1e300,
                                -1e300,
                                1e-300,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                2147483648.0,
                                9007199254740993.0};

// 0 and 6 must give the same text, as precision 0 means the default six decimals. 17 shows digits
// of the stored binary value beyond the literal.
const int kPrecisions[] = {0, 1, 2, 3, 6, 17};

TEST(ToStringSnprintf, DoublesFormatAsSnprintfFormats)
{
    for (const double value : kDoubleValues)
    {
        for (const int precision : kPrecisions)
        {
            SCOPED_TRACE(Bits(value) + " precision " + std::to_string(precision));
            ExpectAsSnprintf(value, precision, misc::DoubleToString);
        }
    }
}

TEST(ToStringSnprintf, FloatsAreWidenedAndFormatAsSnprintfFormats)
{
    // 1e-45f is the smallest subnormal float, and 16777217.0f is stored as 16777216 because a
    // float has no odd integers above 2^24.
    const float values[] = {0.0f,
                            -0.0f,
                            0.1f,
                            2.5f,
                            0.125f,
                            -1.75f,
                            3.4028235e38f,
                            1e-45f,
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity(),
                            16777217.0f};
    for (const float value : values)
    {
        for (const int precision : kPrecisions)
        {
            SCOPED_TRACE(Bits(value) + " precision " + std::to_string(precision));
            ExpectAsSnprintf(value, precision, misc::FloatToString);
        }
    }
}

TEST(ToStringSnprintf, TextsAtTheBufferLimit)
{
    // "0." and the decimals: 1023 characters fit the buffer with its terminator, 1024 do not.
    const struct
    {
        double value;
        int precision;
    } cases[] = {{0.5, 1021},  {0.5, 1022},   {-0.5, 1020}, {-0.5, 1021}, {1e300, 720},
                 {1e300, 721}, {1e300, 1000}, {0.1, 65535}, {0.1, 70000}};
    // -0.5 has one character more, so 3 + 1020 = 1023 fits and 1021 decimals do not. 1e300 with
    // 721 decimals takes 301 + 1 + 721 = 1023 characters and just fits.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.precision));
        ExpectAsSnprintf(c.value, c.precision, misc::DoubleToString);
    }
}

TEST(ToStringSnprintf, NegativePrecisionFails)
{
    // printf has no conversion for "%.-1f"; it would copy the format instead.
    for (const int precision : {-1, -6, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE(precision);
        try
        {
            misc::DoubleToString(1.5, precision);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmiscException& e)
        {
            EXPECT_EQ(kFormatFailed, e.GetErrorCode());
            EXPECT_EQ(kFormatFailedText, std::string(e.GetErrorMessage()));
        }
        // The float function has to refuse a negative precision in the same way; here only the
        // exception type is checked.
        EXPECT_THROW(misc::FloatToString(1.5f, precision), qvmiscException);
    }
}

TEST(ToStringSnprintf, RandomDoublesFormatAsSnprintfFormats)
{
    const int kValues = 200000;
    std::mt19937_64 random(1717);
    size_t mismatches = 0;
    std::string first;
    for (int i = 0; i < kValues; ++i)
    {
        const double value = RandomDouble(random);
        // Precisions from 0 to 20.
        const int precision = static_cast<int>(random() % 21);
        std::string expected;
        // At most a sign, 309 digits, the point and 20 decimals, 331 characters, so the buffer
        // limit does not come into play here.
        if (!FormatWithSnprintf(value, precision, expected))
            continue;
        const std::string actual = misc::DoubleToString(value, precision);
        // The counter goes up only when the texts differ, and its old value 0 marks the first
        // case, the only one described.
        if (actual != expected && mismatches++ == 0)
            first = Bits(value) + " precision " + std::to_string(precision) + ": " + actual +
                    " instead of " + expected;
    }
    EXPECT_EQ(0u, mismatches) << first;
}

TEST(ToStringSnprintf, IntegersFormatAsSnprintfFormats)
{
    // Written as a difference because the literal 2147483648 does not fit an int.
    const int ints[] = {0, 1, -1, 42, -2147483647 - 1, 2147483647, 1000000};
    for (const int value : ints)
    {
        // The longest 64-bit number, with its sign, has 20 characters, so 32 are ample here and
        // for the longs below.
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%d", value);
        EXPECT_EQ(buffer, misc::IntToString(value));
    }
    // 2147483648 is one more than the largest int and shows a cut to 32 bits; it needs a long of
    // 64 bits.
    const long longs[] = {0L, -1L, 2147483648L, std::numeric_limits<long>::min(),
                          std::numeric_limits<long>::max()};
    for (const long value : longs)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%ld", value);
        EXPECT_EQ(buffer, misc::LongToString(value));
    }
}

// Sets LC_NUMERIC for its lifetime and puts the previous one back.
class NumericLocale
{
public:
    // The previous name is copied into a string before the first change, because a later setlocale
    // call may overwrite the text it returned. The names are tried in order and the first one
    // installed is used.
    explicit NumericLocale(const std::vector<const char*>& names)
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : names)
        {
            // A null result means the locale is not available, and the current one then stays in
            // force.
            if (std::setlocale(LC_NUMERIC, name) != nullptr)
            {
                m_active = true;
                break;
            }
        }
    }
    // Runs on each way out of the scope, including a skipped test or a failed ASSERT. The setting
    // belongs to the whole process and would otherwise reach later tests.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    // A copy would restore the locale a second time, perhaps while another object still relies on
    // it.
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;

    bool IsActive() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

template <class T>
void AddReading(std::vector<std::string>& results, const std::string& text,
                void (*convert)(const std::string&, T&))
{
    T value = static_cast<T>(kUntouched);
    try
    {
        // If this throws, the push after it is skipped and the handler adds the error instead.
        // Each call so adds one entry, which keeps the two lists in step for comparison by index.
        convert(text, value);
        results.push_back(Bits(value));
    }
    catch (const qvmiscException& e)
    {
        results.push_back("error " + std::to_string(e.GetErrorCode()));
    }
}

// Every conversion of the module on a set of texts and values, as texts.
std::vector<std::string> AllResults()
{
    std::vector<std::string> results;
    std::vector<std::string> texts(std::begin(kTexts), std::end(kTexts));
    for (const char* text : {"2.5", "-0.7071067811865476", "12.345678", "1,5", "0,25", "1.5e3"})
        texts.push_back(text);
    for (const std::string& text : texts)
    {
        // The explicit type picks the matching overload of to_value below; the same text can give
        // different results, as the unsigned one reads base 16.
        AddReading<int>(results, text, misc::StringToInt);
        AddReading<long>(results, text, misc::StringToLong);
        AddReading<double>(results, text, misc::StringToDouble);
        AddReading<float>(results, text, misc::StringToFloat);
        AddReading<int>(results, text, misc::to_value);
        AddReading<unsigned int>(results, text, misc::to_value);
        AddReading<double>(results, text, misc::to_value);
        AddReading<float>(results, text, misc::to_value);
    }
    // No call here may throw, since nothing catches it. The longest text has 1 + 309 + 1 + 17 =
    // 328 characters and stays far below the limit.
    for (const double value : kDoubleValues)
    {
        for (const int precision : kPrecisions)
        {
            results.push_back(misc::DoubleToString(value, precision));
            results.push_back(misc::FloatToString(static_cast<float>(value), precision));
            // from_value takes its precision as an unsigned short; the table holds 0 to 17, so
            // nothing is lost.
            const auto shortPrecision = static_cast<unsigned short>(precision);
            results.push_back(misc::from_value(value, shortPrecision));
            results.push_back(misc::from_value(static_cast<float>(value), shortPrecision));
        }
    }
    // Integers have no decimal mark, but numbers of this length would show grouping marks if the
    // locale brought them in.
    results.push_back(misc::IntToString(-1234567));
    results.push_back(misc::LongToString(-12345678901L));
    results.push_back(misc::from_value(1234567));
    results.push_back(misc::from_value(4000000000u));
    results.push_back(misc::from_value(int64_t(-12345678901)));
    results.push_back(misc::from_value(uint64_t(12345678901)));
    return results;
}

TEST(NumericLocale, ResultsDoNotDependOnADecimalComma)
{
    // Has to be taken before the locale changes, as it is the reference for the second run.
    const std::vector<std::string> inC = AllResults();
    std::vector<std::string> inGerman;
    {
        // Two spellings of the same locale, since systems name it differently. The block ends its
        // lifetime before the comparison starts.
        const NumericLocale german({"de_DE.UTF-8", "de_DE.utf8"});
        // GTEST_SKIP returns from the test, so a system without the locale reports a skip and not
        // a failure.
        if (!german.IsActive())
            GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
        ASSERT_STREQ(",", std::localeconv()->decimal_point);
        // The C library itself now reads the comma.
        double value = 0;
        // Shows that the switch really took effect: under "C" the same call stops at the comma and
        // gives 1. Without this the final comparison could pass while proving nothing.
        ASSERT_EQ(1, std::sscanf("1,5", "%lf", &value));
        ASSERT_EQ(1.5, value);
        inGerman = AllResults();
    }
    // The object is gone by now, so the "C" locale must be back.
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(inC.size(), inGerman.size());
    for (size_t i = 0; i < inC.size(); ++i)
        EXPECT_EQ(inC[i], inGerman[i]) << "result " << i;
}

} // namespace

} // namespace test_conversions_sscanf
