#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

// What the hosts' command lines and runs share. Every refusal throws
// misc::qvException with a one-line text.

namespace misc
{
class qvException;
}

[[noreturn]] void HostRefuse(const std::string& text);

// An error's whole text on one line: line breaks and tabs become blanks.
std::string HostErrorText(const misc::qvException& e);

// Runs a host's main body: what it throws becomes one line "PROGRAM: text"
// on stderr and the exit status failed.
int RunHostMain(const char* program, int failed, const std::function<int()>& body);

// Walks the arguments: --help and -h set the result; any other argument
// must be one of the options with a value and have one after it, which
// take receives unchecked.
bool WalkHostOptions(
    int argc, const char* const* argv, std::initializer_list<const char*> withValue,
    const std::function<void(const std::string& option, const std::string& value)>& take);
// The same, where the flags are options without a value: take receives
// them with an empty one.
bool WalkHostOptions(
    int argc, const char* const* argv, std::initializer_list<const char*> withValue,
    std::initializer_list<const char*> flags,
    const std::function<void(const std::string& option, const std::string& value)>& take);

// The one reader of the hosts' option numbers: all of the text a finite
// number, else "OPTION needs a number, not "TEXT""; then within lowest and
// highest, else "OPTION must lie between LOWEST and HIGHEST, not TEXT".
double ParseHostNumber(const std::string& option, const std::string& text, double lowest,
                       double highest);

// Coordinates and lengths in mm (origins, stocks, tool lengths) lie within
// this of zero: a kilometre is beyond every machine's travel, and the
// reports' numbers stay short.
constexpr double kHostLengthLimit = 1e6;
// ParseHostNumber within -kHostLengthLimit and kHostLengthLimit.
double ParseHostLength(const std::string& option, const std::string& text);

// False unless all of the text is a base-10 number within a long.
bool ReadHostLong(const std::string& text, long& value);

// Hands each of the comma-separated fields to read with its index; a
// count other than count, or a trailing comma, refuses with refusal.
void ReadHostFields(const std::string& value, int count, const std::string& refusal,
                    const std::function<void(int index, const std::string& field)>& read);

// Refuses a path that does not name a readable file: "cannot read WHAT
// PATH: no such file", "...: not a file" or "...: permission denied".
void RequireHostReadableFile(const std::string& what, const std::string& path);

double HostSecondsSince(std::chrono::steady_clock::time_point since);
