// The comparison of the stock with the target: the comparer that fits the
// stock, deviations, the cached gouge list and its markers in the scene.
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvColorSchemeIface.h"
#include "verifier/engine/qvvDistToolComparer.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvExtFieldWorkpieceComparer.h"
#include "verifier/engine/qvvFieldWorkpieceComparer.h"
#include "verifier/engine/qvvLabelText.h"
#include "verifier/engine/qvvWorkpieceComparer.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace Verifier
{

namespace
{

// What the host is told a gouge list is.
constexpr int32_t kGougeListStepKind = 3;
// Markers beyond this many gouges are not drawn.
constexpr size_t kMaxGougeMarkers = 1000;
// Markers point up, their label this many pixels away.
constexpr float kGougeMarkerSize = 20.0f;

template <class T> std::string Text(T value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// The representation the stock was built in: a later ForceDataModel only
// concerns the next stock, and a comparer of another kind cannot read it.
int32_t RepresentationOf(qvvWorkpiece& stock, int32_t requested)
{
    // The kind is found by casting, because the concrete class of the stock decides which comparer
    // can read it, whatever is requested.
    if (dynamic_cast<qvvFieldWorkpiece*>(&stock) != nullptr)
        return qvVeskanVerifier::QVV_FM_FIELD;
    // One class serves two representations, so the cast alone does not settle it and the number of
    // views decides.
    if (const qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(&stock))
        return ext->HasThreeViews() ? qvVeskanVerifier::QVV_FM_DEXELBLOCK
                                    : qvVeskanVerifier::QVV_FM_EXTFIELD;
    // A stock of neither class falls back to the requested value, which CreateWorkpieceComparer
    // then accepts or refuses.
    return requested;
}

// A move id truncated toward zero into the record's unsigned field; ids
// that no 64-bit integer holds give 0.
uint32_t TruncatedMoveId(float moveId)
{
    const double truncated = std::trunc(static_cast<double>(moveId));
    // The test is negated so that NaN, which fails every comparison, also ends here. The bound
    // lies just below 2^63 (about 9.22e18), which keeps the cast to int64_t defined.
    if (!(std::fabs(truncated) < 9.0e18))
        return 0;
    // Going through int64_t lets negative ids wrap instead of being converted from floating point
    // straight to unsigned, which is undefined. 12.7 gives 12, and -1.5 gives -1 and then
    // 4294967295.
    return static_cast<uint32_t>(static_cast<int64_t>(truncated));
}

} // namespace

// ---- the comparer of the stock ----------------------------------------------------

misc::qvAutoPointer<qvvWorkpieceComparer>
CreateWorkpieceComparer(int32_t representation, const misc::qvAutoPointer<qvvWorkpiece>& stock,
                        const misc::qvAutoPointer<qvvWorkpiece>& target,
                        qvvToolMoveSimulationList* simulationList)
{
    typedef misc::qvAutoPointer<qvvWorkpieceComparer> Comparer;
    // Both pointers are checked before the switch because the FIELD branch dereferences the target
    // at once. The code relies on Fail not returning, here as well as in the default branch, which
    // has no return value.
    if (stock.IsNull())
        Fail("No Stock specified for comparer");
    if (target.IsNull())
        Fail("No Target specified for comparer");
    switch (representation)
    {
    case qvVeskanVerifier::QVV_FM_FIELD:
        // Here the target, not the stock, selects the comparer: any kind other than 0 takes the
        // distance tool variant.
        if (target->GetComparerKind() != 0)
            return Comparer(new qvvFieldWorkPieceComparerDistTool(stock, target, simulationList));
        return Comparer(new qvvFieldWorkpieceComparer(stock, target, simulationList));
    case qvVeskanVerifier::QVV_FM_EXTFIELD:
        return Comparer(new qvvExtFieldWorkpieceComparer(stock, target, simulationList));
    case qvVeskanVerifier::QVV_FM_DEXELBLOCK:
        // Any non-zero mode selects the distance tool comparer; with 0 a three-view stock shares
        // the comparer of the EXTFIELD case.
        if (qvvEngineDebug::GetInstance()->UseGECalculationMode != 0)
            return Comparer(new qvvDistToolComparer(stock, target, simulationList));
        return Comparer(new qvvExtFieldWorkpieceComparer(stock, target, simulationList));
    default:
        Fail("SPECIFIED REPRESENTATION HAS NO COMPARER");
    }
}

// Builds the comparer on first need and keeps it until ReleaseComparer drops it. With the stock or
// the target missing it returns silently without one, so callers test m_comparer again before they
// use it.
void qvvEngine::EnsureComparer()
{
    if (!m_comparer.IsNull() || m_workpiece.IsNull() || m_target.IsNull())
        return;
    const int32_t representation = RepresentationOf(*m_workpiece, m_settings.m_engineValue);
    // Unsigned distances never gouge: a settings file left beside the program
    // must not hide every gouge unnoticed.
    if (representation == QVV_FM_DEXELBLOCK &&
        qvvEngineDebug::GetInstance()->UseGECalculationMode == 4 && !m_unsignedGougeWarned)
    {
        // The flag is set before the warning goes out, so comparers built later for other stocks
        // or targets do not repeat it.
        m_unsignedGougeWarned = true;
        ReportWarning("\"UseGECalculationMode\" 4 measures unsigned distances: no gouges are "
                      "reported.");
    }
    // The comparer is handed the address of the engine's own move list. If creation fails,
    // m_comparer stays null and the next call tries again.
    m_comparer = CreateWorkpieceComparer(representation, m_workpiece, m_target, &m_simulationList);
    m_gougeList.clear();
    m_gougeListValid = false;
}

// Has to run when the stock or the target is exchanged: EnsureComparer keeps an existing comparer
// without checking which pair it was built for.
void qvvEngine::ReleaseComparer()
{
    m_comparer = misc::qvAutoPointer<qvvWorkpieceComparer>();
    // Gouges of another stock or target are not this pair's.
    m_gougeList.clear();
    m_gougeListValid = false;
}

// Brings stock and target up to date and lets the comparer measure them. The order matters:
// m_target is tested only after the wait, and the buffered cuts are applied before the stock is
// compared. A missing stock or target ends the call without an error.
void qvvEngine::ComputeDeviations()
{
    WaitForTarget();
    if (m_workpiece.IsNull() || m_target.IsNull())
        return;
    ApplyBufferedCuts();
    EnsureComparer();
    if (m_comparer.IsNull())
        misc::ThrowNullPointerAccess();
    m_comparer->CalculateDeviations(m_progressHandler);
}

// Measures a single point against the target, with the same preparation as ComputeDeviations. A
// missing stock or target answers 0, which the caller cannot tell from a point lying exactly on
// the target.
float qvvEngine::CalcDistanceToTarget(const cadcam::qvTPoint3d<float>& point,
                                      const cadcam::qvTPoint3d<float>& normal, float moveIndex)
{
    if (m_workpiece.IsNull())
        return 0.0f;
    WaitForTarget();
    if (m_target.IsNull())
        return 0.0f;
    ApplyBufferedCuts();
    EnsureComparer();
    if (m_comparer.IsNull())
        misc::ThrowNullPointerAccess();
    // A comparer without a value answers the unset marker: the caller keeps
    // the stored deviation then.
    return m_comparer->CalcDistance(point, normal, moveIndex);
}

// ---- gouge and excess ----------------------------------------------------------

float qvvEngine::GetDeviationOffset()
{
    QVV_DEBUG_LOG("qvvEngine::GetDeviationOffset()");
    return m_deviationOffset;
}

void qvvEngine::SetDeviationOffset(float offset)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetDeviationOffset(offset);
    QVV_DEBUG_LOG("qvvEngine::SetDeviationOffset(" + Text(offset) + ")");
    // The cached records hold their deviations minus the offset: with
    // another offset they are built again.
    if (offset != m_deviationOffset)
    {
        WaitForTarget();
        m_gougeListValid = false;
    }
    m_deviationOffset = offset;
}

// Only the deviations are computed here; the gouge list is built separately, on the next
// GetGougeList.
void qvvEngine::CalculateGougeExcess()
{
    QVV_DEBUG_LOG("Begin -  qvvEngine::CalculateGougeExcess()");
    ComputeDeviations();
    QVV_DEBUG_LOG("qvvEngine::CalculateGougeExcess() - Done");
}

// Hands out the cached gouge list and rebuilds it when the threshold, the offset or the comparer
// has changed. The answer is 0, or 3 without a target; a missing stock fails instead. Only the
// path to the end of the method writes to the caller's list.
int qvvEngine::GetGougeList(float maxIgnoredGouge, std::vector<GougeReport>& list)
{
    if (qvvEngineDebug::GetInstance()->DisableGougeReport)
    {
        if (!m_gougeReportOffWarned)
        {
            m_gougeReportOffWarned = true;
            ReportWarning("Gouge reports are switched off by \"DisableGougeReport\"; no gouges "
                          "are listed.");
        }
        return 0;
    }
    WaitForTarget();
    qvVeskanVerifierColorScheme* deviation = m_settings.GetColorSchemeIface(WDM_DEVIATION);
    // The threshold is also stored in the deviation colour scheme, from which DrawGougeMarkers
    // reads it back, so that markers and list agree.
    deviation->SetLimit(maxIgnoredGouge);
    deviation->SetOffset(m_deviationOffset);
    // The threshold decides which records the comparer delivers, so a list made with another one
    // cannot be reused or filtered afterwards.
    if (maxIgnoredGouge != m_lastMaxIgnoredGouge)
    {
        m_gougeList.clear();
        m_gougeListValid = false;
    }
    m_lastMaxIgnoredGouge = maxIgnoredGouge;
    if (m_progressHandler != nullptr)
        m_progressHandler->SetStepKind(kGougeListStepKind);
    if (m_workpiece.IsNull())
        Fail("No Workpiece.");
    if (m_target.IsNull())
        return 3;
    ApplyBufferedCuts();

    if (!m_gougeListValid)
    {
        QVV_DEBUG_LOG("Begin - GetGougeList(" + Text(maxIgnoredGouge) + " )");
        misc::qvPerformanceTimer stopwatch;
        stopwatch.Start();
        EnsureComparer();
        if (m_comparer.IsNull())
            misc::ThrowNullPointerAccess();
        // A cancelled or failed report must not leave half a list behind.
        m_gougeList.clear();
        // The comparer writes straight into the member list, so records may already be there when
        // it throws.
        try
        {
            m_comparer->GetGougeReport(maxIgnoredGouge, m_gougeList, m_progressHandler);
        }
        catch (...)
        {
            m_gougeList.clear();
            throw;
        }
        // From here on the records hold relative deviations; GougeLabel adds the offset again to
        // show the absolute one.
        for (GougeReport& record : m_gougeList)
            record.deviation -= m_deviationOffset;
        // Records of one move keep the comparer's order.
        std::stable_sort(m_gougeList.begin(), m_gougeList.end(),
                         [](const GougeReport& a, const GougeReport& b)
                         { return a.moveId < b.moveId; });
        if (m_gougeList.empty())
            QVV_DEBUG_LOG("no gouges found !!!");
        // The cast makes a setting of -1 the limit 4294967295, which in practice shortens nothing,
        // while 0 empties the list.
        const uint32_t limit =
            static_cast<uint32_t>(qvvEngineDebug::GetInstance()->MaxNumberOfGougesToReport);
        if (m_gougeList.size() > limit)
        {
            QVV_DEBUG_LOG(" The number of " + Text(m_gougeList.size()) +
                          "extends the maxlimit of " + Text(limit) +
                          " gouges, shortening the list.");
            // The list is already sorted by move, so the records of the earliest moves survive,
            // not the largest gouges: of 1500 records with a limit of 1000, the last 500 in move
            // order are dropped.
            m_gougeList.resize(limit);
        }
        QVV_DEBUG_LOG("GetGougeList( ) - Done in " + Text(stopwatch.GetElapsedSeconds()) + "sec.");
        // Valid only once complete: a failed look-up must not leave records
        // that still hold move indices.
        try
        {
            // Runs after sorting and shortening, because it replaces the move indices used as the
            // sort key and because dropped records need no look-up.
            CompleteGougeList();
        }
        catch (...)
        {
            m_gougeList.clear();
            throw;
        }
        m_gougeListValid = true;
    }
    list = m_gougeList;
    return 0;
}

// Turns the comparer's move index in moveId into the id the host gave the move, and adds
// description and tool. It must run just once for each freshly built list: a second pass would
// take host ids for indices.
void qvvEngine::CompleteGougeList()
{
    for (size_t i = 0; i < m_gougeList.size(); ++i)
    {
        GougeReport& record = m_gougeList[i];
        const float index = static_cast<float>(record.moveId);
        // A record whose index matches no move keeps its number, and its description and tool id
        // as the comparer left them.
        if (m_simulationList.IsValidMovePosition(index))
        {
            const qvvToolMove& move =
                *m_simulationList.GetMove(m_simulationList.GetMoveIndex(index));
            record.description = move.GetParameters().m_description;
            record.toolId = m_simulationList.GetTool(move)->GetToolId();
            record.moveId = TruncatedMoveId(move.GetParameters().m_moveId);
        }
        QVV_DEBUG_LOG("GOUGE (" + Text(i) + ") size:" + Text(record.deviation) +
                      " move:" + Text(record.moveId) + " " + " desc:" + record.description + " ");
    }
}

// ---- gouge markers -------------------------------------------------------------

std::string qvvEngine::GougeLabel(const GougeReport& gouge) const
{
    // Each format starts with a %s that has no argument in the calls below; AppendLabelText
    // supplies it.
    std::string text;
    AppendLabelText(text, "%spnt : %0.3f/%0.3f/%0.3f ;", static_cast<double>(gouge.position.x),
                    static_cast<double>(gouge.position.y), static_cast<double>(gouge.position.z));
    // Undoes the subtraction made in GetGougeList: a stored 0.4 with an offset of 0.1 is shown as
    // 0.5000.
    AppendLabelText(text, "%sdev (abs) : %0.4f ;",
                    static_cast<double>(m_deviationOffset + gouge.deviation));
    // Without an offset the relative value equals the absolute one, so the line is left out.
    if (m_deviationOffset != 0.0f)
        AppendLabelText(text, "%sdev (rel) : %0.4f ;", static_cast<double>(gouge.deviation));
    const std::string token = FirstLabelToken(gouge.description);
    if (token.empty())
        // The block is the unsigned move id.
        AppendLabelText(text, "%stool: %d;blk : %u;", static_cast<int>(gouge.toolId),
                        static_cast<unsigned>(gouge.moveId));
    else
        AppendLabelText(text, "%stool: %d;blk : %s;", static_cast<int>(gouge.toolId),
                        token.c_str());
    return text;
}

// Draws one label for each listed gouge, up to the marker limit. It goes through GetGougeList, so
// drawing may apply buffered cuts and build the list, while later draws with unchanged settings
// use the cache.
void qvvEngine::DrawGougeMarkers()
{
    if (m_gougeMarkers == 0 || m_workpiece.IsNull() || m_output.IsNull())
        return;
    if (m_target.IsNull())
    {
        QVV_DEBUG_LOG("Not target part for gouge calculation");
        return;
    }
    const float maxIgnoredGouge = m_settings.GetColorSchemeIface(WDM_DEVIATION)->GetLimit();
    std::vector<GougeReport> gouges;
    // The return value is not needed: with gouge reports switched off the local vector stays empty
    // and no marker is drawn.
    GetGougeList(maxIgnoredGouge, gouges);
    const qvvColor background(uint8_t(255), uint8_t(191), uint8_t(127), uint8_t(127));
    const qvvColor text(uint8_t(127), uint8_t(63), uint8_t(0), uint8_t(127));
    const cadcam::qvTPoint3d<float> up(0.0f, 0.0f, 1.0f);
    // This limit is separate from the one on the list: 1500 listed gouges give 1000 markers, those
    // of the earliest moves.
    const size_t count = std::min(gouges.size(), kMaxGougeMarkers);
    for (size_t i = 0; i < count; ++i)
    {
        m_output->SetLabelBackgroundColor(background);
        m_output->SetLabelTextColor(text);
        m_output->SetLabelTransparency(m_labelTransparency);
        m_output->DrawPointLabel(gouges[i].position, up, kGougeMarkerSize, GougeLabel(gouges[i]));
    }
}

} // namespace Verifier
