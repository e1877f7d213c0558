/*
 * Shared groundwork for command-line programs: walking options, parsing their values, checking
 * input files and reporting errors. Bad input goes through HostRefuse, which throws; RunHostMain
 * catches that, prints one message after the program's name and returns the caller's failure code.
 * The parsing therefore has to run inside the body given to RunHostMain. ReadHostLong is the
 * exception: it reports bad text by its return value and leaves the refusal to its caller.
 */
#include "programs/hostkit/qvHostCommandLine.h"

#include "foundation/misc/qvException.h"
#include "programs/hostkit/qvHostReportText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{

// A bound as the refusal names it: 100, 0.01, 1000000.
std::string BoundText(double value)
{
    char text[kHostNumberTextSize];
    // Fixed format without a precision gives the shortest digits that read back as the same value,
    // without an exponent. No terminator is written, so end.ptr marks the length.
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, end.ptr);
}

} // namespace

// Does not return; callers rely on that and carry on below a call as if the check had passed.
void HostRefuse(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

bool WalkHostOptions(
    int argc, const char* const* argv, std::initializer_list<const char*> withValue,
    const std::function<void(const std::string& option, const std::string& value)>& take)
{
    return WalkHostOptions(argc, argv, withValue, {}, take);
}

// Starts at index 0, so argv must begin after the program's name, which would otherwise be refused
// as an unknown option. Options reach take in order, repeats included, and earlier ones have
// already been taken when a later one is refused. Help does not stop the walk; it only makes the
// result true.
bool WalkHostOptions(
    int argc, const char* const* argv, std::initializer_list<const char*> withValue,
    std::initializer_list<const char*> flags,
    const std::function<void(const std::string& option, const std::string& value)>& take)
{
    bool help = false;
    for (int i = 0; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            help = true;
            continue;
        }
        bool flag = false;
        for (const char* name : flags)
            flag = flag || option == name;
        if (flag)
        {
            take(option, "");
            continue;
        }
        bool known = false;
        for (const char* name : withValue)
            known = known || option == name;
        if (!known)
            HostRefuse("unknown option \"" + option + "\" (see --help)");
        if (i + 1 >= argc)
            HostRefuse(option + " needs a value");
        // The next argument is the value whatever it looks like, so even "--help" is passed on
        // here; the increment keeps it from being read as an option.
        take(option, argv[++i]);
    }
    return help;
}

double ParseHostNumber(const std::string& option, const std::string& text, double lowest,
                       double highest)
{
    // strtod sets errno on overflow but does not reset it, so an old error would make a good
    // number look bad.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end check refuses "12mm", errno refuses "1e999", and isfinite refuses "inf" and "nan",
    // which strtod accepts.
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value))
        HostRefuse(option + " needs a number, not \"" + text + "\"");
    if (!(value >= lowest && value <= highest))
        HostRefuse(option + " must lie between " + BoundText(lowest) + " and " +
                   BoundText(highest) + ", not " + text);
    return value;
}

double ParseHostLength(const std::string& option, const std::string& text)
{
    return ParseHostNumber(option, text, -kHostLengthLimit, kHostLengthLimit);
}

// Decimal only. The value is written even on failure, as 12 for "12x", so it counts only when the
// result is true.
bool ReadHostLong(const std::string& text, long& value)
{
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end == text.c_str() + text.size() && errno == 0;
}

// Fields are handed to read before their number is known: with a count of 2, "1,2,3" reads 1 and 2
// and is refused at the third. An empty field in the middle, as in "1,,3", is passed on as empty
// text.
void ReadHostFields(const std::string& value, int count, const std::string& refusal,
                    const std::function<void(int index, const std::string& field)>& read)
{
    std::stringstream fields(value);
    std::string field;
    int index = 0;
    while (std::getline(fields, field, ','))
    {
        if (index == count)
            HostRefuse(refusal);
        read(index++, field);
    }
    // getline yields no last empty field, so "1,2," would pass for two fields without the check
    // for a closing comma.
    if (index != count || value.empty() || value.back() == ',')
        HostRefuse(refusal);
}

void RequireHostReadableFile(const std::string& what, const std::string& path)
{
    namespace fs = std::filesystem;
    // With an error code the filesystem calls do not throw; a path that cannot be examined counts
    // as absent.
    std::error_code error;
    if (!fs::exists(path, error))
        HostRefuse("cannot read " + what + " " + path + ": no such file");
    if (!fs::is_regular_file(path, error))
        HostRefuse("cannot read " + what + " " + path + ": not a file");
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
        HostRefuse("cannot read " + what + " " + path + ": permission denied");
}

double HostSecondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string HostErrorText(const misc::qvException& e)
{
    std::string text = e.GetCompleteErrorMessage();
    // Line breaks and tabs become spaces so that the message stays on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

// The body's own result is passed through. Exceptions of other kinds than these two are not caught
// here.
int RunHostMain(const char* program, int failed, const std::function<int()>& body)
{
    try
    {
        return body();
    }
    catch (const misc::qvException& e)
    {
        std::cerr << program << ": " << HostErrorText(e) << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << program << ": " << e.what() << "\n";
    }
    return failed;
}
