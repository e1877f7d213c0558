// Tools of the engine: the tool entries of the simulation list, the active
// tool set, the tool of the next move, the tested and cutting tool parts, the
// tool colours and the separately displayed tool.
#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvNcLogger.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <mutex>
#include <string>

namespace Verifier
{

namespace
{

// The element order of the flags and colours.
enum ToolPart : int
{
    // These values index m_cuttingParts, m_moveModes and m_toolColors. The local flag and colour
    // arrays below list the parts in the same order without naming the constants, so a renumbering
    // has to change them too.
    kEdge = 0,
    kNonCuttingEdge = 1,
    kArbor = 2,
    kHolder = 3
};

// The cutting-edge colour set alone always gets this alpha byte.
constexpr uint8_t kCuttingEdgeAlpha = 127;

// Writes one tool to the NC log, and does nothing without a logger or for a null tool. The null
// test comes before the lock, so a call with nothing to log never waits for the mutex.
void LogToolToNc(std::mutex& mutex, qvvNcLogger* logger, const cadcam::qvConstToolPtr& tool)
{
    if (logger == nullptr || tool.IsNull())
        return;
    // The target job may be writing its mesh into the log.
    std::lock_guard<std::mutex> lock(mutex);
    // The log only reads the tool; its visitor interface is not const.
    logger->LogTool(misc::qvAutoPointer<cadcam::qvTool>(
        tool.GetBlock(), const_cast<cadcam::qvTool*>(tool.GetPointer())));
}

void CopyFlags(const bool (&from)[4], qvvTool::ElementFlags& to)
{
    for (int part = 0; part < 4; ++part)
        to[static_cast<size_t>(part)] = from[part];
}

} // namespace

// Wraps the tool and gives it a copy of the engine's current cutting-part and move-mode flags, so
// later changes reach it only through ApplyFlagsToActiveTools or the setters for the current tool.
// A null tool throws before the list is touched.
void qvvEngine::AppendTool(const cadcam::qvConstToolPtr& tool, int toolId)
{
    if (tool.IsNull())
        throw misc::qvException(0, "A pointer to a tool is 0. Could not set active tools!",
                                nullptr);
    misc::qvAutoPointer<qvvTool> wrapped(new qvvTool(tool));
    wrapped->SetToolId(toolId);
    CopyFlags(m_cuttingParts, wrapped->GetCuttingPartFlags());
    CopyFlags(m_moveModes, wrapped->GetMoveModeFlags());
    // The size before the append is the position the new tool will take: with three tools in the
    // list it gets index 3.
    const int32_t index = static_cast<int32_t>(m_simulationList.GetTools().size());
    wrapped->SetToolIndex(index);
    m_simulationList.AppendTool(wrapped);
    QVV_DEBUG_LOG("Tool No.: " + std::to_string(index));
    QVV_DEBUG_LOG("Tool ID.: " + std::to_string(toolId));
}

// Makes the tools from firstTool to the end of the list the active set and tells the workpiece, if
// there is one. Call it after the tools are appended.
void qvvEngine::ActivateToolsFrom(uint32_t firstTool)
{
    m_simulationList.SetActiveTool(firstTool);
    if (!m_workpiece.IsNull())
        m_workpiece->OnToolChange(static_cast<int32_t>(firstTool), FieldInterleaving(1, 0));
}

// Replaces the active set with one tool. Earlier tools stay in the list: with three entries
// present, the new one is appended at index 3 and the active base moves to 3. A null tool appends
// nothing and puts the base one past the last entry, so GetCurrentCutTool throws until tools are
// set again.
void qvvEngine::SetTool(cadcam::qvConstToolPtr pTool, int toolId)
{
    Trace() << "qvvEngine::SetTool toolId=" << toolId << "\n";
    QVV_DEBUG_LOG(
        "\tvoid QVVKV_API qvvEngine::SetTool( cadcam::qvConstToolPtr pTool, int toolId )");
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTool(pTool, toolId);
    LogToolToNc(m_ncLogMutex, m_ncLogger.GetPointer(), pTool);

    m_currentCutTool = 0;
    // Has to be read before AppendTool, which makes the list longer.
    const uint32_t firstTool = static_cast<uint32_t>(m_simulationList.GetTools().size());
    if (!pTool.IsNull())
    {
        AppendTool(pTool, toolId);
        ActivateToolsFrom(firstTool);
        m_currentCutTool = 0;
    }
    else
    {
        // No tool is active: the next move fails with the tool-index text.
        m_simulationList.SetActiveTool(firstTool);
    }
    m_smoothAnimation.SetToolCount(1);
}

// Appends the tools as one block and makes that block the active set. With three tools in the list
// and two passed in, the new ones get indices 3 and 4 and the base becomes 3. The current cut tool
// is an offset into this block, so it goes back to 0.
void qvvEngine::SetTools(const SetToolsParameters& tools)
{
    Trace() << "qvvEngine::SetTools"
            << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTools(tools);
    for (const ToolParameters& tool : tools)
        LogToolToNc(m_ncLogMutex, m_ncLogger.GetPointer(), tool.m_tool);

    m_currentCutTool = 0;
    const uint32_t firstTool = static_cast<uint32_t>(m_simulationList.GetTools().size());
    for (const ToolParameters& tool : tools)
        AppendTool(tool.m_tool, tool.m_toolId);
    ActivateToolsFrom(firstTool);
    m_currentCutTool = 0;
    m_smoothAnimation.SetToolCount(static_cast<uint32_t>(tools.size()));
}

// Picks the cutting tool by its offset from the active base. With base 3 and five tools in the
// list, offset 1 selects entry 4, while offset 2 would be entry 5 and throws. A refused offset
// leaves the previous choice in place.
void qvvEngine::SetCurrentCutTool(int indexInArray)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetCurrentCutTool(indexInArray);
    // Offset 0 is accepted without looking at the list, so it can be set even while no tool is
    // active.
    if (indexInArray != 0)
    {
        // The sum is made in 64 bits, so a large offset cannot overflow before the comparison.
        const int64_t tool =
            static_cast<int64_t>(m_simulationList.GetActiveToolBaseIndex()) + indexInArray;
        if (indexInArray < 0 || tool >= static_cast<int64_t>(m_simulationList.GetTools().size()))
            throw misc::qvException(0,
                                    "The current-cut-tool-index is too big and can't be set! Not "
                                    "enough tools were defined by SetTools(...).",
                                    nullptr);
    }
    m_currentCutTool = indexInArray;
}

// Copies one of the two engine flag sets, move modes or cutting parts, to the tools from the
// active base to the end of the list. Tools of earlier sets keep their flags, and with no active
// tool the loop does not run.
void qvvEngine::ApplyFlagsToActiveTools(bool moveModes)
{
    qvvToolMoveSimulationList::ToolContainer& tools = m_simulationList.GetTools();
    for (size_t i = m_simulationList.GetActiveToolBaseIndex(); i < tools.size(); ++i)
    {
        if (tools[i].m_tool.IsNull())
            misc::ThrowNullPointerAccess();
        if (moveModes)
            CopyFlags(m_moveModes, tools[i].m_tool->GetMoveModeFlags());
        else
            CopyFlags(m_cuttingParts, tools[i].m_tool->GetCuttingPartFlags());
    }
}

// Resolves active base plus current offset to a tool. It throws when that position is past the
// end, as after SetTool with a null tool, so callers may use the reference without a test.
qvvTool& qvvEngine::GetCurrentCutTool()
{
    qvvToolMoveSimulationList::ToolContainer& tools = m_simulationList.GetTools();
    const int64_t index =
        static_cast<int64_t>(m_simulationList.GetActiveToolBaseIndex()) + m_currentCutTool;
    if (index < 0 || index >= static_cast<int64_t>(tools.size()) ||
        tools[static_cast<size_t>(index)].m_tool.IsNull())
        misc::ThrowNullPointerAccess();
    return *tools[static_cast<size_t>(index)].m_tool;
}

// Stores the flags for tools appended later and also pushes them to the active ones, which
// overwrites anything set through SetCurrentToolMoveModes.
int qvvEngine::SetMoveModes(bool checkEdge, bool checkNCEdge, bool checkArbor, bool checkHolder)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMoveModes(checkEdge, checkNCEdge, checkArbor, checkHolder);
    m_moveModes[kEdge] = checkEdge;
    m_moveModes[kNonCuttingEdge] = checkNCEdge;
    m_moveModes[kArbor] = checkArbor;
    m_moveModes[kHolder] = checkHolder;
    ApplyFlagsToActiveTools(true);
    return 0;
}

// Leaves the stored non-cutting-edge flag as it was. That old value is still copied to the active
// tools together with the three new ones.
int qvvEngine::SetMoveModes(bool checkEdge, bool checkArbor, bool checkHolder)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMoveModes(checkEdge, checkArbor, checkHolder);
    m_moveModes[kEdge] = checkEdge;
    m_moveModes[kArbor] = checkArbor;
    m_moveModes[kHolder] = checkHolder;
    ApplyFlagsToActiveTools(true);
    return 0;
}

// Changes the current cut tool only. The engine's own flags stay, so GetMoveModes does not show
// this change and the next SetMoveModes replaces it.
void qvvEngine::SetCurrentToolMoveModes(bool checkEdge, bool checkNCEdge, bool checkArbor,
                                        bool checkHolder)
{
    const bool flags[4] = {checkEdge, checkNCEdge, checkArbor, checkHolder};
    CopyFlags(flags, GetCurrentCutTool().GetMoveModeFlags());
}

int qvvEngine::GetMoveModes(bool& checkEdge, bool& checkNCEdge, bool& checkArbor, bool& checkHolder)
{
    checkEdge = m_moveModes[kEdge];
    checkNCEdge = m_moveModes[kNonCuttingEdge];
    checkArbor = m_moveModes[kArbor];
    checkHolder = m_moveModes[kHolder];
    return 0;
}

// Works like SetMoveModes, but on the flags for the parts that cut: stored for later tools and
// copied to the active set.
int qvvEngine::SetCuttingPart(bool bEdge, bool bNCEdge, bool bArbor, bool bHolder)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetCuttingPart(bEdge, bNCEdge, bArbor, bHolder);
    m_cuttingParts[kEdge] = bEdge;
    m_cuttingParts[kNonCuttingEdge] = bNCEdge;
    m_cuttingParts[kArbor] = bArbor;
    m_cuttingParts[kHolder] = bHolder;
    ApplyFlagsToActiveTools(false);
    return 0;
}

// Overrides the flags of the current cut tool alone; GetCuttingPart goes on returning the
// engine-wide values.
void qvvEngine::SetCurrentToolCuttingPart(bool bEdge, bool bNCEdge, bool bArbor, bool bHolder)
{
    const bool flags[4] = {bEdge, bNCEdge, bArbor, bHolder};
    CopyFlags(flags, GetCurrentCutTool().GetCuttingPartFlags());
}

int qvvEngine::GetCuttingPart(bool& bEdge, bool& bNCEdge, bool& bArbor, bool& bHolder)
{
    bEdge = m_cuttingParts[kEdge];
    bNCEdge = m_cuttingParts[kNonCuttingEdge];
    bArbor = m_cuttingParts[kArbor];
    bHolder = m_cuttingParts[kHolder];
    return 0;
}

// Sets all four part colours with one common alpha, unlike the overload below, which changes only
// the cutting edge.
void qvvEngine::SetToolColor(cadcam::qvTPoint3d<float> edge,
                             cadcam::qvTPoint3d<float> nonCuttingEdge,
                             cadcam::qvTPoint3d<float> arbor, cadcam::qvTPoint3d<float> holder,
                             float alpha)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetToolColor(edge, nonCuttingEdge, arbor, holder);
    const cadcam::qvTPoint3d<float> colours[4] = {edge, nonCuttingEdge, arbor, holder};
    for (int part = 0; part < 4; ++part)
        m_toolColors[part] = qvvColor(colours[part].x, colours[part].y, colours[part].z, alpha);
}

void qvvEngine::SetToolColor(float red, float green, float blue, float alpha)
{
    QVV_DEBUG_LOG("qvvEngine::SetToolColor(" + std::to_string(red) + "/" + std::to_string(green) +
                  "/" + std::to_string(blue) + ") a = " + std::to_string(alpha));
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetToolColor(red, green, blue);
    m_toolColors[kEdge] = qvvColor(qvvColor::ToByte(red), qvvColor::ToByte(green),
                                   qvvColor::ToByte(blue), kCuttingEdgeAlpha);
}

void qvvEngine::SetToolVisibility(bool visible)
{
    m_settings.m_showTool = visible;
}

void qvvEngine::SetToolPosition(const MATH::Frame<float>& position)
{
    m_settings.m_toolFrame = position;
}

void qvvEngine::SetToolDrawOption(bool option)
{
    m_settings.m_customToolDrawing = option;
}

void qvvEngine::SetDisplayTool(cadcam::qvConstToolPtr pTool)
{
    // Built first, so that a refused tool leaves the previous one.
    misc::qvAutoPointer<qvvTool> tool(new qvvTool(pTool));
    // Only the settings change: the displayed tool enters neither the simulation list nor the
    // active set.
    m_settings.m_tool = tool;
}

} // namespace Verifier
