#pragma once

#include <string>

// The command line of qvpost.
struct qvPostOptions
{
    std::string m_toolPath;
    std::string m_tool;
    std::string m_machine;
    // Empty: the machine file's first post settings.
    std::string m_postSettings;
    bool m_hasOrigin = false;
    double m_origin[3] = {0.0, 0.0, 0.0};
    // Without --tlc: the tool's holder height plus its shoulder and arbor.
    bool m_hasToolLength = false;
    double m_toolLength = 0.0;
    int m_limits = 0;
    // 0: the parameters' own interpolation type.
    int m_interpolation = 0;
    std::string m_outDir = "qvpost-out";
    bool m_help = false;
};

// Throws misc::qvException with a one-line text for a bad command line.
qvPostOptions ParsePostOptions(int argc, const char* const* argv);

std::string PostUsage();
