/*
 * Turns the arguments of a run into a qvVerifyOptions and supplies the help text.
 * ParseVerifyOptions offers each option the walk delivers to TakeCutOption first, which writes
 * through references into the same options object, and stores what is left itself. Rules that span
 * several options are checked once the walk is over, so the order of the arguments does not matter
 * to them.
 */
#include "programs/qvverify/qvVerifyOptions.h"

#include "programs/hostkit/qvHostCommandLine.h"

#include <string>

namespace
{

// The value is looked at only if the text was read as a number, and the limit of a million either
// way keeps the cast from long to int exact.
int ParseInt(const std::string& option, const std::string& text)
{
    long value = 0;
    if (!ReadHostLong(text, value) || value < -1000000 || value > 1000000)
        HostRefuse(option + " needs a whole number, not \"" + text + "\"");
    return static_cast<int>(value);
}

} // namespace

// The fields are references, so a const qvCutOptionFields still writes into the caller's own
// variables. An empty --stock is not taken here: it returns false, and ParseVerifyOptions then
// refuses it for its empty value.
bool TakeCutOption(const qvCutOptionFields& fields, const std::string& option,
                   const std::string& value)
{
    if (option == "--model")
    {
        fields.m_model = ParseInt(option, value);
        if (fields.m_model < 1 || fields.m_model > 3)
            HostRefuse("--model must be 1, 2 or 3, not " + value);
    }
    else if (option == "--precision")
    {
        // Below a hundredth the grids of any real stock outgrow memory.
        fields.m_precision = static_cast<float>(ParseHostNumber(option, value, 0.01, 100.0));
    }
    else if (option == "--threads")
    {
        fields.m_threads = ParseInt(option, value);
        if (fields.m_threads < 1 || fields.m_threads > 1024)
            HostRefuse("--threads must lie between 1 and 1024, not " + value);
    }
    else if (option == "--stock" && !value.empty())
    {
        // The index runs over the six fields in the order of the text: in 0,0,0,60,50,25 index 3
        // receives 60, which is x1.
        ReadHostFields(value, 6, "--stock needs six numbers x0,y0,z0,x1,y1,z1",
                       [&](int index, const std::string& field) {
                           fields.m_stock[index] =
                               static_cast<float>(ParseHostLength(option, field));
                       });
        // Each low end is compared with the entry three places on. The test runs on the stored
        // floats, so ends that become equal when narrowed are refused, and its negated form
        // refuses NaN as well.
        for (int axis = 0; axis < 3; ++axis)
            if (!(fields.m_stock[axis] < fields.m_stock[axis + 3]))
                HostRefuse("--stock needs x0 < x1, y0 < y1 and z0 < z1");
        // Set last, so the flag stands for a box that has passed the checks.
        fields.m_hasStock = true;
    }
    else
        return false;
    return true;
}

qvVerifyOptions ParseVerifyOptions(int argc, const char* const* argv)
{
    qvVerifyOptions options;
    options.m_help = WalkHostOptions(
        argc, argv,
        {"--model", "--precision", "--threads", "--out", "--record", "--replay", "--toolpath",
         "--tool", "--stock", "--target"},
        [&options](const std::string& option, const std::string& value)
        {
            // The braces bind a temporary set of references to the members of options; they must
            // follow the member order of qvCutOptionFields.
            if (TakeCutOption({options.m_model, options.m_precision, options.m_threads,
                               options.m_hasStock, options.m_stock},
                              option, value))
                return;
            if (value.empty())
                HostRefuse(option + " needs a non-empty value");
            else if (option == "--out")
                options.m_outDir = value;
            else if (option == "--record")
                options.m_record = value;
            else if (option == "--replay")
                options.m_replay = value;
            else if (option == "--toolpath")
                options.m_toolPath = value;
            else if (option == "--tool")
                options.m_tool = value;
            else if (option == "--target")
                options.m_target = value;
        });
    // A request for help skips the combination checks, so the text appears even beside an
    // incomplete job.
    if (options.m_help)
        return options;

    // One of the four is enough to make the job external, so --target alone is refused by the next
    // check for lacking the other three.
    const bool external = !options.m_toolPath.empty() || !options.m_tool.empty() ||
                          options.m_hasStock || !options.m_target.empty();
    if (external && (options.m_toolPath.empty() || options.m_tool.empty() || !options.m_hasStock))
        HostRefuse("--toolpath, --tool and --stock go together (--target is optional)");
    if (external && !options.m_replay.empty())
        HostRefuse("--replay cannot be combined with --toolpath");
    if (!options.m_replay.empty() && !options.m_record.empty())
        HostRefuse("--replay cannot be combined with --record");
    return options;
}

std::string VerifyUsage()
{
    // The defaults named here are typed by hand and repeat the initial values in qvVerifyOptions,
    // so a change to one needs the other.
    return "usage: qvverify [options]\n"
           "Cuts a job with the verifier, compares it with its target and writes the stock,\n"
           "a picture and a report into the output folder.\n"
           "\n"
           "  (no job option)          the built-in job: a pocket roughed with a flat end\n"
           "                           mill and finished with a ball mill\n"
           "  --toolpath FILE --tool FILE --stock x0,y0,z0,x1,y1,z1 [--target FILE.stl]\n"
           "                           cut a binary tool path with its binary tool\n"
           "  --replay FILE.csb        replay a recorded call log instead of a job\n"
           "  --record FILE.csb        record this run's call log\n"
           "  --model 1|2|3            stock model: 1 height field (default),\n"
           "                           2 extended field, 3 dexel block\n"
           "  --precision P            cell size in mm (default 0.1)\n"
           "  --threads N              threads of the verifier (default: its setting)\n"
           "  --out DIR                output folder (default qvverify-out)\n"
           "  --help                   this text\n"
           "\n"
           "Outputs: stock.stl (binary), deviation.png (seen from above, in deviation colours\n"
           "when there is a target), stock.png (seen from the front right, above),\n"
           "report.txt, report.json.\n";
}
