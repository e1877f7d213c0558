/*
 * Turns the command line into one options object and holds the help text. Parsing takes two
 * passes: the first picks out the single bare argument as the input and copies the rest to a
 * second list, and the second hands that list to the shared host walk, whose callback fills in the
 * fields. The table of options that take a value serves both passes; an option left out of it
 * would have its value mistaken for the input file. The checks for required arguments come last,
 * after a request for help has returned.
 */
#include "programs/qvsim/qvSimOptions.h"

#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/qvverify/qvVerifyOptions.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

const std::initializer_list<const char*> kWithValue = {"--machine", "--stock",     "--target",
                                                       "--model",   "--precision", "--threads",
                                                       "--out",     "--sim-out"};

bool TakesValue(const std::string& argument)
{
    for (const char* name : kWithValue)
        if (argument == name)
            return true;
    return false;
}

} // namespace

qvSimOptions ParseSimOptions(int argc, const char* const* argv)
{
    qvSimOptions options;
    // The one argument that is neither an option nor an option's value is
    // the input; the rest goes to the shared walk.
    std::vector<const char*> rest;
    // Starts at 0 because SimMain has already dropped the program name.
    for (int i = 0; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (TakesValue(argument))
        {
            rest.push_back(argv[i]);
            // The value is copied together with its option, so in "--out part" the word part does
            // not become the input. An option at the very end has no value to copy and goes to the
            // walk alone.
            if (i + 1 < argc)
                rest.push_back(argv[++i]);
        }
        else if (!argument.empty() && argument[0] != '-')
        {
            if (!options.m_input.empty())
                HostRefuse("one input file, not \"" + options.m_input + "\" and \"" + argument +
                           "\"");
            options.m_input = argument;
        }
        else
            rest.push_back(argv[i]);
    }
    options.m_help = WalkHostOptions(
        static_cast<int>(rest.size()), rest.data(), kWithValue,
        [&options](const std::string& option, const std::string& value)
        {
            // Model, precision, threads and stock are offered to the shared helper first. A true
            // return ends the handling, so the test for an empty value below applies to what the
            // helper did not take.
            if (TakeCutOption({options.m_model, options.m_precision, options.m_threads,
                               options.m_hasStock, options.m_stock},
                              option, value))
                return;
            if (value.empty())
                HostRefuse(option + " needs a non-empty value");
            else if (option == "--machine")
                options.m_machine = value;
            else if (option == "--target")
                options.m_target = value;
            else if (option == "--out")
                options.m_outDir = value;
            else if (option == "--sim-out")
                options.m_simOut = value;
        });
    // Returns before the checks below, so --help works without an input or a machine.
    if (options.m_help)
        return options;
    if (options.m_input.empty())
        HostRefuse("no input file (FILE.cl or FILE.sim; see --help)");
    if (options.m_machine.empty())
        HostRefuse("--machine is needed");
    return options;
}

std::string SimUsage()
{
    return "usage: qvsim FILE.cl|FILE.sim --machine MACHINE.xml [options]\n"
           "Posts the NC input for the machine, checks the axis limits, cuts the stock with\n"
           "the verifier, compares it with the target and writes the stock and a report\n"
           "into the output folder.\n"
           "\n"
           "  --machine FILE.xml       the machine simulation file\n"
           "  --stock x0,y0,z0,x1,y1,z1\n"
           "                           the stock box (default: the box of the feed moves'\n"
           "                           tips, widened by the largest tool radius)\n"
           "  --target FILE.stl        compare the stock with this part: gouges\n"
           "  --model 1|2|3            stock model: 1 height field (default),\n"
           "                           2 extended field, 3 dexel block\n"
           "  --precision P            cell size in mm (default 0.1)\n"
           "  --threads N              threads of the verifier (default: its setting)\n"
           "  --out DIR                output folder (default qvsim-out)\n"
           "  --sim-out FILE.sim       also write the posted operations as simulation text\n"
           "  --help                   this text\n"
           "\n"
           "Outputs: stock.stl (binary), report.txt, report.json.\n";
}
