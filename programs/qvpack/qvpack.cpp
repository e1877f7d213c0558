// qvpack: writes a presentation, the launcher program with the archive of the
// given files and its parameters appended.
#include "outside/presentation/qvPresentationWriter.h"
#include "programs/hostkit/qvHostCommandLine.h"

#include "foundation/misc/qvConversions.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Pack prints this text for --help. The defaults it names are not set in Pack: an option left out
// keeps the value a new qvPresentationParameters starts with, so the two must agree.
const char kUsage[] =
    "usage: qvpack --launcher FILE --output FILE [options] [--file FILE]...\n"
    "Writes the launcher's bytes with the archive of the files and their\n"
    "parameters (entry parameters.bin, last) appended.\n"
    "  --mode N            2, 3, 4 run unattended, others ask (default 3)\n"
    "  --delete 0|1        delete the folder after an unattended run (default 1)\n"
    "  --folder TEXT       extraction folder; empty: a new temporary one\n"
    "  --title TEXT        --folder-label TEXT  --entry-label TEXT\n"
    "  --overall-label TEXT  --ok TEXT  --cancel TEXT   dialog texts\n"
    "  --saved-path TEXT   the path the presentation was saved under\n"
    "  --program TEXT      program to start, relative to the folder\n"
    "  --arguments TEXT    its arguments (mode 3) or the shell verb (mode 4)\n"
    "  --file FILE         a file to pack under its own name (repeatable)\n";

// The option of each parameter string, in the stored order.
const char* const kStringOptions[pack::qvPresentationParameters::kStringCount] = {
    "--folder", "--title",  "--folder-label", "--entry-label", "--overall-label",
    "--ok",     "--cancel", "--saved-path",   "--program",     "--arguments"};

// Converts the value to UTF-16, the form the parameter strings are held in. Malformed UTF-8 is
// refused under the option's name, so no half-converted text reaches the parameters.
std::u16string Text(const std::string& option, const std::string& value)
{
    std::u16string text;
    if (!misc::Utf8ToUtf16(value, text))
        HostRefuse(option + " needs UTF-8 text");
    return text;
}

// Collects the options first and creates the writer after the checks, so a bad command line is
// refused before the writer is given the output path.
int Pack(int argc, char** argv)
{
    std::string launcher;
    std::string output;
    std::vector<std::string> files;
    pack::qvPresentationParameters parameters;
    const bool help = WalkHostOptions(
        argc - 1, argv + 1,
        {"--launcher", "--output", "--mode", "--delete", "--file", "--folder", "--title",
         "--folder-label", "--entry-label", "--overall-label", "--ok", "--cancel", "--saved-path",
         "--program", "--arguments"},
        [&](const std::string& option, const std::string& value)
        {
            long number = 0;
            if (option == "--launcher")
                launcher = value;
            else if (option == "--output")
                output = value;
            else if (option == "--file")
                files.push_back(value);
            else if (option == "--mode")
            {
                // A long may be wider than the stored 32-bit mode, so the range is checked before
                // the cast: 3000000000 is refused instead of wrapping to a negative mode.
                if (!ReadHostLong(value, number) || number < std::numeric_limits<int32_t>::min() ||
                    number > std::numeric_limits<int32_t>::max())
                    HostRefuse("--mode needs a whole number, not \"" + value + "\"");
                parameters.m_mode = static_cast<int32_t>(number);
            }
            else if (option == "--delete")
            {
                if (value != "0" && value != "1")
                    HostRefuse("--delete needs 0 or 1, not \"" + value + "\"");
                parameters.m_deleteFlag = value == "1" ? 1 : 0;
            }
            else
            {
                // The position in kStringOptions is the index of the stored string: --program is
                // entry 8 and fills m_strings[8]. An option added to the list above needs a branch
                // or a table entry too, or its value would be dropped here.
                for (size_t i = 0; i < pack::qvPresentationParameters::kStringCount; ++i)
                    if (option == kStringOptions[i])
                        parameters.m_strings[i] = Text(option, value);
            }
        });
    // Help returns before the check for the two needed files, so --help works on its own.
    if (help)
    {
        std::cout << kUsage;
        return 0;
    }
    if (launcher.empty() || output.empty())
        HostRefuse("--launcher and --output are needed (see --help)");

    pack::qvPresentationWriter writer(launcher, output);
    for (const std::string& file : files)
        writer.AddFile(file);
    // The parameters go in after the files because they have to be the last entry; Finish follows
    // once nothing more is to be added.
    writer.AddEntry(u"parameters.bin", pack::WriteParameters(parameters));
    writer.Finish();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Pack runs inside the callback, so a refusal it throws passes through RunHostMain instead of
    // leaving main directly.
    return RunHostMain("qvpack", 1, [&] { return Pack(argc, argv); });
}
