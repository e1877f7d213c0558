#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace misc
{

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

// The file name after the last separator, or the whole text.
std::string ExtractFileName(const char* path);

// Lower-cases byte by byte in the ANSI code page.
void ToLower(std::string& text);

// The text without blanks at either end, its ASCII letters in upper case.
std::string TrimAndUpper(const std::string& text);

} // namespace misc
