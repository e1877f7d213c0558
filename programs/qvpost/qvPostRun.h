#pragma once

#include "programs/qvpost/qvPostOptions.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// One machine axis: the range the posted moves use beside the machine's.
struct qvPostAxisRange
{
    std::string m_name;
    double m_min = 0.0;
    double m_max = 0.0;
    bool m_hasMachineRange = true;
    double m_machineMin = 0.0;
    double m_machineMax = 0.0;
};

struct qvPostStage
{
    std::string m_name;
    double m_seconds = 0.0;
};

// What a run found, as the reports give it.
struct qvPostResult
{
    std::string m_toolPath;
    std::string m_tool;
    std::string m_machine;
    // 0 to 3 for 3 to 6 axes.
    int m_kind = 0;
    std::string m_configuration;
    std::vector<std::string> m_axisNames;
    std::string m_readingMode;
    std::string m_units;
    double m_origin[3] = {0.0, 0.0, 0.0};
    double m_toolLength = 0.0;
    int m_limits = 0;
    int m_interpolation = 0;

    // Set when the posting refused the run at its limits; nothing else
    // below the machine's lines is then known.
    bool m_refused = false;
    std::string m_refusal;

    size_t m_toolPathMoves = 0;
    size_t m_postedMoves = 0;
    size_t m_insertedMoves = 0;
    // Posted moves by type: 0 to 5 the link types, 6 cutting.
    std::map<int, size_t> m_byType;
    std::vector<qvPostAxisRange> m_ranges;
    // The library's text for the limits the moves pass; empty within them.
    std::string m_limitMessage;
    // Runs of inserted rapid moves over which a rotary axis turns 360
    // degrees or more.
    size_t m_rewinds = 0;
    // The other runs of inserted rapid moves: a retract and an approach
    // around a large angle jump.
    size_t m_retractApproachPairs = 0;
    // Runs of moves whose orientation is singular for the machine.
    size_t m_polePasses = 0;
    size_t m_primaryMoves = 0;
    size_t m_mirrorMoves = 0;
    size_t m_solutionSwitches = 0;
    bool m_hasSolutions = false;
    double m_machiningTime = 0.0;
    std::vector<qvPostStage> m_stages;
    double m_movesPerSecond = 0.0;
    // The post library the run used.
    std::string m_library;
};

// Exit statuses.
constexpr int kPostExitPosted = 0;
constexpr int kPostExitFailed = 1;
constexpr int kPostExitRefusedAtLimits = 2;

class qvHostProgressBar;
namespace post
{
class qvLTXParam;
class qvMachDef;
class qvPostedTP;
} // namespace post

// Fills the move counts, the ranges used (the result's ranges hold the
// machine's), the rewinds, the retract/approach pairs, the pole passes and
// the solution choices of the posted moves.
void AnalysePostedMoves(const post::qvPostedTP& posted, const post::qvMachDef& machine,
                        const post::qvLTXParam& parameters, qvPostResult& result,
                        qvHostProgressBar& bar);

// Posts the options' job and writes the outputs into the options' folder:
// all of them or none. Throws misc::qvException with a one-line text on
// failure; a run refused at the machine limits returns with m_refused set
// and its reports written.
qvPostResult RunPost(const qvPostOptions& options);

std::string PostReportText(const qvPostResult& result);
std::string PostReportJson(const qvPostResult& result);

// The command line as main sees it; returns the exit status.
int PostMain(int argc, const char* const* argv);
