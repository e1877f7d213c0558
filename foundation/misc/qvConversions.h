#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace misc
{

class qvException;

// Numbers to text with fixed printf formats; a formatting failure throws
// qvmiscException 2576.
std::string from_value(const int& value, unsigned short precision = 0);
std::string from_value(const unsigned int& value, unsigned short precision = 0);
std::string from_value(const uint64_t& value, unsigned short precision = 0);
std::string from_value(const int64_t& value, unsigned short precision = 0);
// Precision 0 gives "%f" (six decimals), otherwise "%.<precision>f".
std::string from_value(const double& value, unsigned short precision = 0);
std::string from_value(const float& value, unsigned short precision = 0);

// The same text as from_value for a double: "%.<precision>f", six decimals
// when the precision is 0; a negative precision throws qvmiscException 2576.
std::string from_double_value(const double& value, int precision);

// Text to numbers; unless exactly one value is scanned, qvmiscException 2579.
// An unsigned int is read as a hexadecimal number.
void to_value(const std::string& text, int& value);
void to_value(const std::string& text, unsigned int& value);
void to_value(const std::string& text, double& value);
void to_value(const std::string& text, float& value);

// The same conversions under the names the CL reader uses. Each gives exactly
// what sscanf with "%d", "%ld", "%lf" or "%f" gives in the "C" locale: leading
// white space skipped, the characters after the number ignored; unless one
// value is read, qvmiscException 2579 and the value is left as it was.
void StringToInt(const std::string& text, int& value);
void StringToLong(const std::string& text, long& value);
void StringToDouble(const std::string& text, double& value);
void StringToFloat(const std::string& text, float& value);

// The one rule by which the readers of text files take a number: the whole
// text, blanks around it aside, is one decimal number (an optional sign,
// digits with an optional decimal point, an optional exponent) whose value
// the type holds; an integer has no point and no exponent. Text after the
// number (12.5mm, 245.0.00), no digits, hexadecimal, nan, inf and a value out
// of the type's range read nothing: false, and the value is left as it was.
bool ReadNumber(const std::string& text, double& value);
bool ReadNumber(const std::string& text, float& value);
bool ReadNumber(const std::string& text, long& value);
bool ReadNumber(const std::string& text, int& value);

// ReadNumber of text, or qvmiscException 2579 whose message is "<what> is
// not a number: <word>" ("is not a finite number" for nan and inf), the
// table's text kept as its history. The word is the one of the file that the
// text was cut from.
template <class T>
T ToNumber(const std::string& text, const std::string& what, const std::string& word);
template <class T> T ToNumber(const std::string& word, const std::string& what)
{
    return ToNumber<T>(word, what, word);
}

// The refusal of ToNumber: "<what> is not a number: <word>", or "is not a
// finite number" when the text is nan or inf.
std::string NumberRefusal(const std::string& text, const std::string& what,
                          const std::string& word);

// Where a reader found an error: "<file name>, line <n>", the folders left
// out; "line <n>" without a path.
std::string LinePlace(const std::string& path, size_t line);

// The exception with "<place>: " put before its message, of its own class.
[[noreturn]] void ThrowAtPlace(const qvException& error, const std::string& place);

// "%d" and "%ld".
std::string IntToString(const int& value);
std::string LongToString(const long& value);
// "%f" when the precision is 0, otherwise "%.<precision>f", into 1024
// characters; a text that does not fit or a negative precision throws
// qvmiscException 2576.
std::string DoubleToString(const double& value, int precision);
std::string FloatToString(const float& value, int precision);

// strtod of the "C" locale: the value at text and, in end, where it stops.
double StrtodClassic(const char* text, char** end);

// Every number text above is that of the "C" locale, whatever LC_NUMERIC the
// process has.

std::string from_ascii(const char* text);

// Between 16-bit text and 8-bit text in the ANSI code page (Windows-1252).
std::string WideToAnsi(const char16_t* text, size_t count);
std::string WideToAnsi(const std::u16string& text);
// One unit to one byte; false when the unit has no 8-bit form.
bool WideToAnsi(char16_t unit, char& result);
std::u16string AnsiToWide(const char* text, size_t count);
std::u16string AnsiToWide(const std::string& text);
char16_t AnsiToWide(char c);

// "%lu" of a 32-bit unsigned long and "%I64d" of a 64-bit integer, as
// 16-bit text; a formatting failure throws qvmiscException 2576.
std::u16string ULongToString(uint32_t value);
std::u16string Int64ToString(int64_t value);
// A text in the ANSI code page as 16-bit text; a null text gives "".
std::u16string StringToWString(const char* text);

// Between UTF-8 (the file system's names) and UTF-16. The checked forms give
// false for a lone surrogate, an invalid or overlong sequence or a value past
// U+10FFFF; the others put U+FFFD for each such unit or sequence.
bool Utf16ToUtf8(const std::u16string& text, std::string& result);
bool Utf8ToUtf16(const std::string& text, std::u16string& result);
std::string Utf16ToUtf8(const std::u16string& text);
// One UTF-8 sequence at text[i], i moved past it; false (i unchanged) as above.
bool DecodeUtf8(const std::string& text, size_t& i, uint32_t& codePoint);
// The one or two UTF-16 units of a code point.
void AppendUtf16(std::u16string& text, uint32_t codePoint);

// The file name after the last separator, or the whole text.
std::string ExtractFileName(const char* path);

// Lower-cases byte by byte in the ANSI code page.
void ToLower(std::string& text);
// Lower-cases unit by unit; units of the ANSI code page by its rules, the
// others stay as they are.
void ToLower(std::u16string& text);
// The text, lower-cased when the flag is set.
std::u16string ToLowerIf(const std::u16string& text, bool lowerCase);

// The text without blanks at either end, its ASCII letters in upper case.
std::string TrimAndUpper(const std::string& text);

} // namespace misc
