/*
 * Feeds single tool lines to the CL parser commands and exposes the record they fill, so a test
 * needs no file on disk. One ToolLines holds one CL file, and every command it runs works on that
 * file, so earlier lines stay in effect and their order can matter. The free functions turn the
 * resulting profiles into plain coordinate pairs that compare with ==.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLToolCommands.h"
#include "post/library/qv3axMachDef.h"

namespace cl_tool_lines
{

typedef misc::qvAutoPointer<qvCimParserCommand<qvCLFile>> CommandPointer;
typedef std::vector<std::pair<double, double>> Points;

// Runs tool lines against one CL file as the reader would: the text up to
// the first space picks the command, which gets the whole line.
class ToolLines
{
public:
    // The units are set before any line can run. A command that is not added here is unknown to
    // Run.
    explicit ToolLines(int units = 1)
        : m_file(new qvCLFile(misc::qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef()),
                              cadcam::qvTPoint3d<double>(0.0, 0.0, 0.0),
                              post::qvLTXParam::MachineLimits(0)))
    {
        m_file->SetUnits(units);
        Add<qvCimParserCmdToolDefApt>("QV_TOOL_DEF_APT");
        Add<qvCimParserCmdToolDefHolder>("QV_TOOL_HLD_DEF");
        Add<qvCimParserCmdToolDefArbor>("QV_TOOL_ARB_DEF");
        Add<qvCimParserCmdToolDefNonCuttingPart>("QV_TOOL_NON_CUT_PART_DEF");
        Add<qvCimParserCmdToolDefCuttingPart>("QV_TOOL_CUT_PART_DEF");
        Add<qvCimParserCmdLatheToolCuttingPart>("QV_LATHE_TOOL_CUT_PART_DEF");
        Add<qvCimParserCmdLatheToolHolderPart>("QV_LATHE_TOOL_HOLDER_PART_DEF");
        Add<qvCimParserCmdExtrusionVector>("QV_EXTRUSION_VECTOR");
        Add<qvCimParserCmdContour>("QV_CONTOUR");
        Add<qvCimParserCmdPoint>("QV_POINT");
        Add<qvCimParserCmdWireDefinition>("QV_WIRE_DEFINITION");
    }

    void Run(const std::string& line)
    {
        // For a line without a space, find gives npos and substr returns the whole line as the
        // keyword.
        const auto found = m_commands.find(line.substr(0, line.find(' ')));
        // A logic_error tells a keyword missing from this table apart from an error thrown by a
        // command.
        if (found == m_commands.end())
            throw std::logic_error("no command for " + line);
        found->second->ParseLine(m_file, line);
    }

    void RunAll(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            Run(line);
    }

    // A reference into the file, not a copy, so it must not outlive this object.
    qvCLToolRecord& Record() { return m_file->GetCurrentToolRecord(); }

private:
    template <class Command> void Add(const char* keyword)
    {
        m_commands[keyword] = CommandPointer(new Command());
    }

    misc::qvAutoPointer<qvCLFile> m_file;
    std::map<std::string, CommandPointer> m_commands;
};

inline Points PolyLinePoints(const cadcam::qv2dPolyLine<double>& polyline)
{
    Points points;
    for (const auto& point : polyline.GetPoints())
        points.emplace_back(point->GetX(), point->GetY());
    return points;
}

// The profile of a part with a revolved solid.
inline Points ProfileOf(const cadcam::qvToolPartDefinition<double>& part)
{
    // The cast presumes a revolved solid, so a part with another kind of solid does not belong
    // here.
    return PolyLinePoints(cadcam::CastToRevolvedSolid(*part.GetSolidDefinition()).GetPolyLine());
}

} // namespace cl_tool_lines
