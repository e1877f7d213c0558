#include "foundation/misc/qvConversions.h"

#include "foundation/misc/qvmiscException.h"
#include "platform/qvAnsiCodePage.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace misc
{
namespace
{

template <class... Args> std::string Format(size_t bufferSize, const char* format, Args... args)
{
    std::string buffer(bufferSize, '\0');
    const int written = std::snprintf(&buffer[0], bufferSize, format, args...);
    if (written < 0 || static_cast<size_t>(written) >= bufferSize)
        throw qvmiscException(2576);
    buffer.resize(static_cast<size_t>(written));
    return buffer;
}

std::string FormatReal(double value, unsigned short precision)
{
    if (precision == 0)
        return Format(1024, "%f", value);
    const std::string format = Format(32, "%%.%df", static_cast<int>(precision));
    return Format(1024, format.c_str(), value);
}

template <class T> void Scan(const std::string& text, const char* format, T& value)
{
    T result{};
    if (std::sscanf(text.c_str(), format, &result) != 1)
        throw qvmiscException(2579);
    value = result;
}

} // namespace

std::string from_value(const int& value, unsigned short) { return Format(16, "%d", value); }

std::string from_value(const unsigned int& value, unsigned short)
{
    return Format(16, "%u", value);
}

std::string from_value(const uint64_t& value, unsigned short)
{
    return Format(32, "%" PRIu64, value);
}

std::string from_value(const int64_t& value, unsigned short)
{
    return Format(32, "%" PRId64, value);
}

std::string from_value(const double& value, unsigned short precision)
{
    return FormatReal(value, precision);
}

std::string from_value(const float& value, unsigned short precision)
{
    return FormatReal(static_cast<double>(value), precision);
}

void to_value(const std::string& text, int& value) { Scan(text, "%d", value); }

// The stored format is "%Xd": hexadecimal, the 'd' matching nothing that counts.
void to_value(const std::string& text, unsigned int& value) { Scan(text, "%X", value); }

void to_value(const std::string& text, double& value) { Scan(text, "%lf", value); }

void to_value(const std::string& text, float& value) { Scan(text, "%f", value); }

std::string from_ascii(const char* text) { return text != nullptr ? std::string(text) : ""; }

bool WideToAnsi(char16_t unit, char& result)
{
    unsigned char byte = 0;
    if (!platform::UnitToAnsi(unit, byte))
        return false;
    result = static_cast<char>(byte);
    return true;
}

std::string WideToAnsi(const char16_t* text, size_t count)
{
    std::string result;
    if (text == nullptr)
        return result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        char c = 0;
        result.push_back(WideToAnsi(text[i], c) ? c : static_cast<char>(platform::kAnsiDefaultChar));
    }
    return result;
}

std::string WideToAnsi(const std::u16string& text) { return WideToAnsi(text.data(), text.size()); }

char16_t AnsiToWide(char c) { return platform::AnsiToUnit(static_cast<unsigned char>(c)); }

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

std::u16string AnsiToWide(const std::string& text) { return AnsiToWide(text.data(), text.size()); }

std::string ExtractFileName(const char* path)
{
    if (path == nullptr)
        return std::string();
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
    {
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

std::string TrimAndUpper(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    std::string result = text.substr(first, last - first + 1);
    for (char& c : result)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

} // namespace misc
