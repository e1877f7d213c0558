/*
 * Turns the command line of qvpost into a qvPostOptions and holds its usage text. WalkHostOptions
 * splits the arguments and hands an option with its value to a lambda, which stores paths as they
 * are and sends numbers through ParseInt or the host parsers. A single value is checked there,
 * while the check for the three needed files waits until the walk is over, because options may
 * come in any order. A bad command line ends in HostRefuse, so a returned result has passed these
 * checks or asks for help.
 */
#include "programs/qvpost/qvPostOptions.h"

#include "programs/hostkit/qvHostCommandLine.h"

#include <string>

namespace
{

// Both bounds are allowed values: with 0 and 3, "3" passes and "4" is refused. The comparison is
// made on the long, so the cast to int cannot change the number.
int ParseInt(const std::string& option, const std::string& text, int lowest, int highest)
{
    long value = 0;
    if (!ReadHostLong(text, value) || value < lowest || value > highest)
        HostRefuse(option + " must be a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest) + ", not \"" + text + "\"");
    return static_cast<int>(value);
}

} // namespace

// Expects the arguments without the program name; PostMain passes argc - 1 and argv + 1.
qvPostOptions ParsePostOptions(int argc, const char* const* argv)
{
    qvPostOptions options;
    options.m_help = WalkHostOptions(
        argc, argv,
        {"--toolpath", "--tool", "--machine", "--post-settings", "--origin", "--tlc", "--limits",
         "--interpolation", "--out"},
        [&options](const std::string& option, const std::string& value)
        {
            // An empty text already means "not given" in the path fields and "the first one" in
            // m_postSettings, so an empty value is refused instead of passing for a missing
            // option.
            if (value.empty())
                HostRefuse(option + " needs a non-empty value");
            if (option == "--toolpath")
                options.m_toolPath = value;
            else if (option == "--tool")
                options.m_tool = value;
            else if (option == "--machine")
                options.m_machine = value;
            else if (option == "--post-settings")
                options.m_postSettings = value;
            else if (option == "--out")
                options.m_outDir = value;
            else if (option == "--tlc")
            {
                // The flag tells a given length of 0 from a missing --tlc; RunPost tests the flag,
                // not the number.
                options.m_toolLength = ParseHostLength(option, value);
                options.m_hasToolLength = true;
            }
            else if (option == "--limits")
                options.m_limits = ParseInt(option, value, 0, 3);
            else if (option == "--interpolation")
                options.m_interpolation = ParseInt(option, value, 1, 4);
            else if (option == "--origin")
            {
                // The three fields go through the same length parser as --tlc and are stored by
                // index, so 1,2,3 fills m_origin[0] to m_origin[2] in that order.
                ReadHostFields(value, 3, "--origin needs three numbers x,y,z",
                               [&](int index, const std::string& field)
                               { options.m_origin[index] = ParseHostLength(option, field); });
                options.m_hasOrigin = true;
            }
        });
    // With --help the needed files may be missing, so the options go back unchecked and the caller
    // must test m_help first.
    if (options.m_help)
        return options;
    if (options.m_toolPath.empty() || options.m_tool.empty() || options.m_machine.empty())
        HostRefuse("--toolpath, --tool and --machine are needed (see --help)");
    return options;
}

std::string PostUsage()
{
    return "usage: qvpost --toolpath FILE --tool FILE --machine FILE.xml [options]\n"
           "Posts a binary tool path for a machine and writes the posted moves and a report\n"
           "into the output folder.\n"
           "\n"
           "  --toolpath FILE          the tool path, a binary \"-SaT\" record\n"
           "  --tool FILE              its tool, a binary \"W5TL\" record\n"
           "  --machine FILE.xml       the machine file\n"
           "  --post-settings ID       the machine file's post settings to use\n"
           "                           (default: its first)\n"
           "  --origin x,y,z           the part origin (default 0,0,0)\n"
           "  --tlc L                  the tool-length compensation (default: the tool's\n"
           "                           holder height plus its shoulder and arbor)\n"
           "  --limits 0..3            limits the posting enforces: 0 none (default),\n"
           "                           1 translation, 2 rotary, 3 all\n"
           "  --interpolation 1..4     the 5-axis interpolation type\n"
           "  --out DIR                output folder (default qvpost-out)\n"
           "  --help                   this text\n"
           "\n"
           "Outputs: moves.csv, report.txt, report.json. Exit status 0 when posted, 2 when\n"
           "the machine limits refuse the run (the reports say why), 1 for any other error.\n";
}
