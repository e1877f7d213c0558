/*
 * Formats a finished qvPostResult as text for a reader and as JSON for programs. Both functions
 * read the result without changing it and build the whole report in memory; writing it to a file
 * is left to the caller. They share the small helpers for kinds, numbers and quoting, and follow
 * the same order of sections. A refused run takes a short path in both: job, machine and refusal
 * are given, and the sections on moves, limits and times are left out because nothing was posted.
 */
#include "programs/qvpost/qvPostRun.h"

#include "programs/hostkit/qvHostReportText.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{

// Indexed by the number-of-axes value, which starts at 0 for three axes, so kind 2 is "5-axis".
const char* const kKindNames[] = {"3-axis", "4-axis", "5-axis", "6-axis"};

std::string KindName(int kind)
{
    return kind >= 0 && kind <= 3 ? kKindNames[kind] : "unknown";
}

// JSON has no way to write infinity or NaN, so such a value becomes 0 and the report stays
// parseable.
std::string Fixed(double value, int decimals)
{
    return std::isfinite(value) ? HostFixed(value, decimals) : "0";
}

// Returns the text with its surrounding quotes, ready to stand as a JSON string. Bytes from 0x80
// up pass unchanged, so UTF-8 input stays UTF-8.
std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // A plain char may be signed, and a UTF-8 byte would then compare as negative and be
            // taken for a control character; the cast prevents that.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                out += code;
            }
            else
                out += c;
        }
    }
    return out + "\"";
}

// Type 6 is the cutting move; another type keeps its number, so type 2 reads "link 2".
std::string TypeName(int type)
{
    return type == 6 ? "cutting" : "link " + std::to_string(type);
}

} // namespace

std::string PostReportText(const qvPostResult& r)
{
    std::ostringstream out;
    out << "qvpost report\n\n";
    out << "job\n";
    out << "  tool path            " << r.m_toolPath << "\n";
    out << "  tool                 " << r.m_tool << "\n";
    out << "  part origin          " << Fixed(r.m_origin[0], 6) << ", " << Fixed(r.m_origin[1], 6)
        << ", " << Fixed(r.m_origin[2], 6) << "\n";
    out << "  tool length          " << Fixed(r.m_toolLength, 6) << "\n";
    out << "  limit mode           " << r.m_limits << "\n";
    out << "  interpolation        " << r.m_interpolation << "\n\n";
    out << "machine\n";
    out << "  file                 " << r.m_machine << "\n";
    out << "  kind                 " << KindName(r.m_kind) << "\n";
    out << "  configuration        " << r.m_configuration << "\n";
    out << "  axes                 ";
    // The separator goes before a name except the first, so the line has no trailing blank.
    for (size_t i = 0; i < r.m_axisNames.size(); ++i)
        out << (i ? " " : "") << r.m_axisNames[i];
    out << "\n";
    out << "  reading mode         " << r.m_readingMode << "\n";
    out << "  units                " << r.m_units << "\n\n";
    // The refusal text replaces the remaining sections, whose counters a refused run leaves at
    // their initial values.
    if (r.m_refused)
    {
        out << "refused at the machine limits\n" << r.m_refusal << "\n";
        return out.str();
    }
    out << "moves\n";
    out << "  tool path            " << r.m_toolPathMoves << "\n";
    out << "  posted               " << r.m_postedMoves << "\n";
    out << "  inserted             " << r.m_insertedMoves << "\n";
    for (const auto& type : r.m_byType)
    {
        std::string label = TypeName(type.first);
        // Pads to 21 characters, which with the two leading blanks puts the value in column 23
        // like the fixed labels. A longer label is cut to that width so the columns hold.
        label.resize(21, ' ');
        out << "  " << label << type.second << "\n";
    }
    out << "\nlimits                 used                 machine\n";
    for (const qvPostAxisRange& a : r.m_ranges)
    {
        std::string name = a.m_name;
        name.resize(21, ' ');
        std::string used = Fixed(a.m_min, 3) + " .. " + Fixed(a.m_max, 3);
        // The used range is padded in the same way, so the machine range starts under its heading.
        // A range such as 0.000 .. 90.000 takes 15 characters and gets 6 blanks.
        used.resize(21, ' ');
        out << "  " << name << used << Fixed(a.m_machineMin, 3) << " .. "
            << Fixed(a.m_machineMax, 3) << "\n";
    }
    // An empty message is the sign that no limit was passed; RunPost fills it after AnyReached
    // finds one.
    if (r.m_limitMessage.empty())
        out << "  within the machine limits\n";
    else
        out << r.m_limitMessage << "\n";
    out << "\nrotary axes\n";
    out << "  rewinds              " << r.m_rewinds << "\n";
    out << "  retract/approach     " << r.m_retractApproachPairs << "\n";
    out << "  pole passes          " << r.m_polePasses << "\n";
    // Primary and mirror solutions are counted for five-axis machines, so other kinds leave these
    // lines out.
    if (r.m_hasSolutions)
    {
        out << "  primary solution     " << r.m_primaryMoves << "\n";
        out << "  mirror solution      " << r.m_mirrorMoves << "\n";
        out << "  solution switches    " << r.m_solutionSwitches << "\n";
    }
    out << "\ntime\n";
    out << "  machining            " << Fixed(r.m_machiningTime, 3) << " s\n";
    for (const qvPostStage& s : r.m_stages)
    {
        std::string name = "wall, " + s.m_name;
        name.resize(21, ' ');
        out << "  " << name << Fixed(s.m_seconds, 3) << " s\n";
    }
    out << "  moves per second     " << Fixed(r.m_movesPerSecond, 0) << "\n";
    out << "\nlibrary                " << r.m_library << "\n";
    return out.str();
}

std::string PostReportJson(const qvPostResult& r)
{
    std::ostringstream out;
    out << "{\n";
    out << "  \"job\": {\"toolpath_file\": " << JsonText(r.m_toolPath)
        << ", \"tool_file\": " << JsonText(r.m_tool) << ", \"origin\": [" << Fixed(r.m_origin[0], 6)
        << ", " << Fixed(r.m_origin[1], 6) << ", " << Fixed(r.m_origin[2], 6)
        << "], \"tool_length\": " << Fixed(r.m_toolLength, 6) << ", \"limit_mode\": " << r.m_limits
        << ", \"interpolation\": " << r.m_interpolation << "},\n";
    out << "  \"machine\": {\"file\": " << JsonText(r.m_machine)
        << ", \"kind\": " << JsonText(KindName(r.m_kind))
        << ", \"configuration\": " << JsonText(r.m_configuration) << ", \"axes\": [";
    for (size_t i = 0; i < r.m_axisNames.size(); ++i)
        out << (i ? ", " : "") << JsonText(r.m_axisNames[i]);
    out << "], \"reading_mode\": " << JsonText(r.m_readingMode)
        << ", \"units\": " << JsonText(r.m_units) << "},\n";
    out << "  \"refused\": " << (r.m_refused ? "true" : "false") << ",\n";
    // The object is closed here as well, so a refused run still gives a complete JSON document. A
    // reader has to test "refused" before it looks for "moves" or "limits".
    if (r.m_refused)
    {
        out << "  \"refusal\": " << JsonText(r.m_refusal) << ",\n";
        out << "  \"library\": " << JsonText(r.m_library) << "\n}\n";
        return out.str();
    }
    out << "  \"moves\": {\"toolpath\": " << r.m_toolPathMoves
        << ", \"posted\": " << r.m_postedMoves << ", \"inserted\": " << r.m_insertedMoves
        << ", \"by_type\": {";
    bool first = true;
    for (const auto& type : r.m_byType)
    {
        // JSON keys must be strings, so the numeric type is written in quotes, as in "6": 120.
        out << (first ? "" : ", ") << JsonText(std::to_string(type.first)) << ": " << type.second;
        first = false;
    }
    out << "}},\n";
    out << "  \"limits\": {\"axes\": [";
    for (size_t i = 0; i < r.m_ranges.size(); ++i)
    {
        const qvPostAxisRange& a = r.m_ranges[i];
        out << (i ? ", " : "") << "{\"name\": " << JsonText(a.m_name)
            << ", \"min\": " << Fixed(a.m_min, 6) << ", \"max\": " << Fixed(a.m_max, 6)
            << ", \"machine_min\": " << Fixed(a.m_machineMin, 6)
            << ", \"machine_max\": " << Fixed(a.m_machineMax, 6) << "}";
    }
    // Derived from the message alone, so the flag and the text cannot contradict each other.
    out << "], \"exceeded\": " << (r.m_limitMessage.empty() ? "false" : "true")
        << ", \"message\": " << JsonText(r.m_limitMessage) << "},\n";
    out << "  \"rewinds\": " << r.m_rewinds << ",\n";
    out << "  \"retract_approach_pairs\": " << r.m_retractApproachPairs << ",\n";
    out << "  \"pole_passes\": " << r.m_polePasses << ",\n";
    // The key is missing, not zero, when the machine has no pair of solutions to choose from.
    if (r.m_hasSolutions)
        out << "  \"solutions\": {\"primary\": " << r.m_primaryMoves
            << ", \"mirror\": " << r.m_mirrorMoves << ", \"switches\": " << r.m_solutionSwitches
            << "},\n";
    out << "  \"machining_time\": " << Fixed(r.m_machiningTime, 6) << ",\n";
    out << "  \"stages\": [";
    for (size_t i = 0; i < r.m_stages.size(); ++i)
        out << (i ? ", " : "") << "{\"name\": " << JsonText(r.m_stages[i].m_name)
            << ", \"seconds\": " << Fixed(r.m_stages[i].m_seconds, 6) << "}";
    // The last stage is written without a comma, since JSON does not allow one before the closing
    // bracket.
    out << "],\n";
    out << "  \"moves_per_second\": " << Fixed(r.m_movesPerSecond, 1) << ",\n";
    out << "  \"library\": " << JsonText(r.m_library) << "\n}\n";
    return out.str();
}
