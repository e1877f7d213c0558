#pragma once

#include <array>
#include <string>

// What one run of qvsim is asked to do, as read from its command line.
struct qvSimOptions
{
    // The NC input: a CL file (.cl) or a simulation text (.sim).
    std::string m_input;
    std::string m_machine;
    // Without --stock: the box of the feed moves' tips, widened by the
    // largest tool radius.
    bool m_hasStock = false;
    std::array<float, 6> m_stock{};
    std::string m_target;
    int m_model = 1;
    float m_precision = 0.1f;
    // 0: the verifier's own thread count.
    int m_threads = 0;
    std::string m_outDir = "qvsim-out";
    // Where the posted operations are written as simulation text.
    std::string m_simOut;
    bool m_help = false;
};

// Reads the arguments after the program name. Throws misc::qvException with
// a one-line text on anything it cannot use; files are not opened here.
qvSimOptions ParseSimOptions(int argc, const char* const* argv);

// The text of --help.
std::string SimUsage();
