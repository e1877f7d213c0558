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

// What every cutting host reads alike: --model, --precision and --threads
// into their fields, and --stock into the box with its flag set. False for
// any other option; refusals throw as the parsers do.
struct qvCutOptionFields
{
    int& m_model;
    float& m_precision;
    int& m_threads;
    bool& m_hasStock;
    std::array<float, 6>& m_stock;
};
bool TakeCutOption(const qvCutOptionFields& fields, const std::string& option,
                   const std::string& value);
