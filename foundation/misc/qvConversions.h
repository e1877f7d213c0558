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

// Text to numbers; unless exactly one value is scanned, qvmiscException 2579.
// An unsigned int is read as a hexadecimal number.
void to_value(const std::string& text, int& value);
void to_value(const std::string& text, unsigned int& value);
void to_value(const std::string& text, double& value);
void to_value(const std::string& text, float& value);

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
