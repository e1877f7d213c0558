/*
 * Turns the call counters into one debug line and sets them back to zero. Report is const and
 * leaves the counts standing, so a new count starts only with Reset.
 */
#include "verifier/engine/CutMethodStats.h"

#include "verifier/util/qvvDebugLog.h"

#include <string>

namespace Verifier
{
namespace
{

const char* const kSourceName = "qvVerifierCore/src/qvvDebuggingStats";
constexpr int kSourceLine = 30;

void AppendCounter(std::string& text, const char* name, int32_t value)
{
    // With Cut at 3 and the others at 0 the line reads "CutMethodStats, Cut: 3".
    if (value == 0)
        return;
    text += ", ";
    text += name;
    text += ": ";
    text += std::to_string(value);
}

} // namespace

void CutMethodStats::Reset()
{
    *this = CutMethodStats();
}

void CutMethodStats::Report() const
{
    if (!qvvIsDebugLogOn())
        return;
    std::string text("CutMethodStats");
    AppendCounter(text, "Cut", Cut);
    AppendCounter(text, "BufferedCut", BufferedCut);
    AppendCounter(text, "CircularCut", CircularCut);
    AppendCounter(text, "BufferedCircularCut", BufferedCircularCut);
    AppendCounter(text, "WireCut", WireCut);
    AppendCounter(text, "SimulateBufferedCuts", SimulateBufferedCuts);
    qvvDebugLog(kSourceName, kSourceLine, text);
}

} // namespace Verifier
