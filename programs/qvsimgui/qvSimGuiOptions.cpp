/*
 * Turns the command line into a qvSimGuiOptions and holds the text of --help. The parser gives
 * WalkHostOptions one list of options with a value, one list of flags and a callback that stores
 * what it is handed, refusing bad values through HostRefuse. Only the words are checked here, so
 * whether a file exists is left to the caller. A new option needs an entry in one of the lists, a
 * branch in the callback and a line in the usage text.
 */
#include "programs/qvsimgui/qvSimGuiOptions.h"

#include "programs/hostkit/qvHostCommandLine.h"

namespace
{

// Command ids are 16-bit, as the GUI's messages carry them.
const long kLastCommand = 0xFFFF;

} // namespace

qvSimGuiOptions ParseSimGuiOptions(int argc, const char* const* argv)
{
    qvSimGuiOptions options;
    // --help is in neither list; the walk's own result tells whether it was asked for.
    options.m_help = WalkHostOptions(
        argc, argv,
        {"--machine", "--nc", "--settings", "--mode", "--command", "--screenshot", "--report"},
        {"--run", "--exit-when-done", "--in-window"},
        [&options](const std::string& option, const std::string& value)
        {
            // The flags are matched before the test for an empty value, as they take none; with
            // that test first they could be refused.
            if (option == "--run")
                options.m_run = true;
            else if (option == "--exit-when-done")
                options.m_exitWhenDone = true;
            else if (option == "--in-window")
                options.m_inWindow = true;
            else if (value.empty())
                HostRefuse(option + " needs a non-empty value");
            else if (option == "--machine")
                options.m_machine = value;
            else if (option == "--nc")
                options.m_nc = value;
            else if (option == "--settings")
                options.m_settings = value;
            else if (option == "--screenshot")
                options.m_screenshot = value;
            else if (option == "--report")
                options.m_report = value;
            else if (option == "--mode")
            {
                // The match is exact and in lower case, so "Material" is refused. The word is
                // stored unchanged because it later goes into the settings file as it is.
                if (value != "kinematic" && value != "toolpath" && value != "material")
                    HostRefuse("--mode must be kinematic, toolpath or material, not \"" + value +
                               "\"");
                options.m_mode = value;
            }
            else if (option == "--command")
            {
                long command = 0;
                // The number is compared only once it has been read. 0 and 65536 are refused while
                // 1 and 65535 pass, which also keeps the cast to int below free of loss.
                if (!ReadHostLong(value, command) || command < 1 || command > kLastCommand)
                    HostRefuse("--command needs a command id from 1 to 65535, not \"" + value +
                               "\"");
                // Each occurrence appends, where the other options assign: --command 5 --command 7
                // gives 5, 7 in that order.
                options.m_commands.push_back(static_cast<int>(command));
            }
        });
    return options;
}

std::string SimGuiUsage()
{
    return "usage: qvsimgui [options]\n"
           "Starts the machine-simulation GUI from its settings file, as a CAM program\n"
           "hosts it, optionally on a machine and NC input, runs it and takes a picture.\n"
           "\n"
           "  --machine FILE.xml   the machine simulation file to load at start\n"
           "  --nc FILE            the NC input (a CL file or a simulation text) to load\n"
           "  --settings FILE.ini  the GUI's settings file (default: gui_settings.ini\n"
           "                       beside the program); the options above and --run and\n"
           "                       --mode are written into its start-up keys\n"
           "  --mode kinematic|toolpath|material\n"
           "                       the simulation mode to start in\n"
           "  --run                run the simulation once loaded\n"
           "  --command ID         a GUI command id sent to the GUI's frame once loaded\n"
           "                       (repeatable, sent in order)\n"
           "  --screenshot FILE.png\n"
           "                       the GUI window's pixels after the run and the commands\n"
           "  --report FILE        after the run, the GUI's report export (File > report)\n"
           "                       into FILE: XML when it ends in .xml, else text\n"
           "  --exit-when-done     close the GUI then; its message boxes go to stderr\n"
           "  --in-window          the GUI in a window inside this program's own frame\n"
           "  --help               this text\n"
           "\n"
           "A short report of the run goes to stdout; errors are one line on stderr and\n"
           "exit status 1.\n";
}
