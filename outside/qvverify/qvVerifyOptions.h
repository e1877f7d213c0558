#pragma once

#include <array>
#include <string>

// What one run of qvverify is asked to do, as read from its command line.
struct qvVerifyOptions
{
    int m_model = 1;
    float m_precision = 0.1f;
    // 0: the verifier's own thread count.
    int m_threads = 0;
    std::string m_outDir = "qvverify-out";
    std::string m_record;
    std::string m_replay;
    std::string m_toolPath;
    std::string m_tool;
    bool m_hasStock = false;
    std::array<float, 6> m_stock{};
    std::string m_target;
    bool m_help = false;
};

// Reads the arguments after the program name. Throws misc::qvException with
// a one-line text on anything it cannot use; files are not opened here.
qvVerifyOptions ParseVerifyOptions(int argc, const char* const* argv);

// The text of --help.
std::string VerifyUsage();
