#pragma once

#include <string>
#include <vector>

// What one run of qvsimgui is asked to do, as read from its command line.
struct qvSimGuiOptions
{
    std::string m_machine;
    std::string m_nc;
    // Empty: gui_settings.ini beside the program.
    std::string m_settings;
    // Empty, or the settings file's word for the mode: kinematic, toolpath
    // or material.
    std::string m_mode;
    bool m_run = false;
    // GUI command ids, sent in this order once the input is loaded.
    std::vector<int> m_commands;
    std::string m_screenshot;
    // The file the report export writes once the run is done.
    std::string m_report;
    bool m_exitWhenDone = false;
    bool m_inWindow = false;
    bool m_help = false;
};

// Reads the arguments after the program name. Throws misc::qvException with
// a one-line text on anything it cannot use; files are not opened here.
qvSimGuiOptions ParseSimGuiOptions(int argc, const char* const* argv);

// The text of --help.
std::string SimGuiUsage();
