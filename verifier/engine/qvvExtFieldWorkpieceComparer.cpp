/*
 * Measures how far the simulated stock deviates from the target and reports the gouges.
 * CalculateDeviations runs once per comparer and goes through one or three views, nail by nail.
 * Each stock element still unset gets a signed distance in its marker, positive for excess
 * material and negative for a gouge. The distance starts as the height difference on the element's
 * own nail and shrinks as a search over neighbouring nails finds the target closer by.
 * GetGougeReport triggers that calculation, then collects points from the XYZ view and merges them
 * by move and move group.
 */
#include "verifier/engine/qvvExtFieldWorkpieceComparer.h"

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/util/ProgressThrottle.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_map>

namespace Verifier
{
namespace
{

// Where a target nail holds no boundary in the element's direction, the
// boundary is taken this far away.
constexpr float kMissingBoundaryDistance = 10000.0f;
// Move index of an element that no move touched.
constexpr float kUntouchedMove = -1.0f;
// The ring search never walks further than a grid can be wide.
constexpr double kMaxRing = 1073741824.0;
// The gouge report keeps this many records and reports this many steps.
constexpr size_t kMaxGougeRecords = 100;
constexpr uint32_t kGougeProgressSteps = 100;

// Ring directions: the four edge neighbours, then the diagonals.
constexpr int32_t kDirections[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                       {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Uses the stream's default format, so 0.1 reads "0.1" and not "0.100000" as with std::to_string.
std::string Text(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// The material interval of a nail met from height `from` towards `towards`:
// towards lower heights the top of the interval holding `from` or of the
// highest one below, towards higher heights the bottom of the interval
// holding `from` or of the lowest one above. `otherEnd` is that interval's
// other boundary. No nail, or none found: false.
bool FindMaterialInterval(const qvvSurfaceElementList* nail, float from, float towards,
                          float& boundary, float& otherEnd)
{
    if (nail == nullptr)
        return false;
    // The limit must not cut the search short: the whole nail counts.
    const float limit = from <= towards ? -kMissingHeight : kMissingHeight;
    // The call needs somewhere to put the vertex data; only the two heights are passed on.
    qvvVertexData data;
    return qvvListSurface::FindNeighbourSegment(*nail, from, towards, limit, boundary, otherEnd,
                                                data);
}

// Index of the first group holding each move id, for the merge of
// candidates: two ids belong together when that group is the same.
class FirstGroups
{
public:
    // emplace keeps an entry that already exists, so an id listed in several groups stays with the
    // first. For the groups {3, 5} and {5, 7}, ids 3 and 5 map to 0 and id 7 maps to 1.
    explicit FirstGroups(const qvvListSurface::IdGroups& groups)
    {
        for (size_t g = 0; g < groups.size(); ++g)
            for (int32_t id : groups[g])
                m_first.emplace(id, static_cast<int64_t>(g));
    }

    // Returns -1 for an id in no group. Callers must not treat two such ids as belonging together.
    int64_t Of(uint32_t moveId) const
    {
        const auto found = m_first.find(static_cast<int32_t>(moveId));
        return found == m_first.end() ? -1 : found->second;
    }

private:
    std::unordered_map<int32_t, int64_t> m_first;
};

} // namespace

// The cast results are not tested here. GetExtStock and GetExtTarget test them on each use and
// throw if a pointer is null.
qvvExtFieldWorkpieceComparer::qvvExtFieldWorkpieceComparer(
    const misc::qvAutoPointer<qvvWorkpiece>& stock, const misc::qvAutoPointer<qvvWorkpiece>& target,
    qvvToolMoveSimulationList* simulationList)
    : qvvWorkpieceComparer(stock, simulationList),
      m_extStock(misc::DynamicPointerCast<qvvExtFieldWorkpiece>(stock)),
      m_extTarget(misc::DynamicPointerCast<qvvExtFieldWorkpiece>(target))
{
}

qvvExtFieldWorkpieceComparer::~qvvExtFieldWorkpieceComparer() = default;

qvvExtFieldWorkpiece& qvvExtFieldWorkpieceComparer::GetExtStock() const
{
    if (m_extStock.IsNull())
        misc::ThrowNullPointerAccess();
    return *m_extStock;
}

qvvExtFieldWorkpiece& qvvExtFieldWorkpieceComparer::GetExtTarget() const
{
    if (m_extTarget.IsNull())
        misc::ThrowNullPointerAccess();
    return *m_extTarget;
}

// Fills the markers of all views and does nothing on later calls. m_calculated is set only at the
// end, so a pass that was left by an exception is not taken for a finished one.
void qvvExtFieldWorkpieceComparer::CalculateDeviations(qvVeskanVerifierProgressHandler* handler)
{
    if (m_calculated)
        return;
    qvvExtFieldWorkpiece& stock = GetExtStock();
    qvvExtFieldWorkpiece& target = GetExtTarget();
    ResetDeviations();
    // Cuts still buffered after an earlier reset would otherwise reach the
    // nails only after their deviations were computed.
    stock.FlushAllIntersectionStructures();

    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    // Read once before the first view, so that all views are measured with the same limits and
    // thresholds.
    const SearchSettings settings = {debug->GEUntouchedAreasAllwaysExcess, debug->GEMaxSearchArea,
                                     debug->GEMaxSearchSteps, debug->GESteepEdgeThresholdGouge,
                                     debug->GESteepEdgeThresholdExcess};

    const bool threeViews = stock.HasThreeViews();
    QVV_DEBUG_LOG(threeViews ? "3+2-axis (prismatic) CalculateDeviations"
                             : "5-axis CalculateDeviations");
    CompareView(stock.GetView(qvvExtFieldWorkpiece::VIEW_XYZ),
                target.GetView(qvvExtFieldWorkpiece::VIEW_XYZ), handler, settings);
    QVV_DEBUG_LOG(" CalculateDeviations Surface Z - Done");
    if (!threeViews)
    {
        m_calculated = true;
        return;
    }
    CompareView(stock.GetView(qvvExtFieldWorkpiece::VIEW_YZX),
                target.GetView(qvvExtFieldWorkpiece::VIEW_YZX), handler, settings);
    QVV_DEBUG_LOG(" CalculateDeviations Surface X - Done");
    CompareView(stock.GetView(qvvExtFieldWorkpiece::VIEW_ZXY),
                target.GetView(qvvExtFieldWorkpiece::VIEW_ZXY), handler, settings);
    QVV_DEBUG_LOG(" CalculateDeviations Surface Y - Done");
    m_calculated = true;
}

// Visits each nail of the stock view once. The same column and row are used for the target view,
// so both grids have to line up.
void qvvExtFieldWorkpieceComparer::CompareView(qvvListSurface& stockView,
                                               const qvvListSurface& targetView,
                                               qvVeskanVerifierProgressHandler* handler,
                                               const SearchSettings& settings)
{
    const int32_t columns = stockView.GetXScaling().m_count;
    const int32_t rows = stockView.GetYScaling().m_count;
    // The product is formed as a double and capped at the largest uint32_t, because converting a
    // larger value would be undefined.
    const double reports = static_cast<double>(stockView.GetCountX()) * stockView.GetCountY();
    ProgressThrottle throttle;
    throttle.Start(
        handler,
        static_cast<uint32_t>(std::min<double>(reports, std::numeric_limits<uint32_t>::max())),
        true);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
        {
            ElementDeviations(column, row, stockView, targetView, settings);
            throttle.Step();
        }
}

// Computes the deviation of the unset elements on one nail. It fixes the sign from the nail's own
// heights, then searches eight directions in growing rings for a nearer point of the target.
// Elements that already have a deviation are kept.
void qvvExtFieldWorkpieceComparer::ElementDeviations(int32_t column, int32_t row,
                                                     qvvListSurface& stockView,
                                                     const qvvListSurface& targetView,
                                                     const SearchSettings& settings)
{
    // A nail without unset elements is not unshared for nothing.
    const qvvSurfaceElementList* shared = stockView.GetNail(column, row);
    if (shared == nullptr || std::none_of(shared->begin(), shared->end(),
                                          [](const qvvSurfaceElement& element)
                                          { return element.m_data.m_marker == kUnsetDeviation; }))
        return;
    qvvSurfaceElementList* nail = stockView.GetNailForWrite(column, row);
    const qvvSurfaceElementList* targetNail = targetView.GetNail(column, row);
    const float w = targetView.GetPrecision();
    const float countX = targetView.GetCountX();
    const float countY = targetView.GetCountY();

    for (qvvSurfaceElement& element : *nail)
    {
        if (element.m_data.m_marker != kUnsetDeviation)
            continue;
        const float g = element.m_height;
        const float nz = element.m_data.m_normalZ;
        // The sign of the normal's z tells whether the element is the top or the bottom of
        // material. The search for a boundary runs from its height into the material: down for a
        // top, up for a bottom.
        const bool up = nz >= 0.0f;
        // The far end of the element's direction.
        const float away = up ? -kMissingHeight : kMissingHeight;

        float t0 = 0.0f;
        float t0Other = 0.0f;
        if (!FindMaterialInterval(targetNail, g, away, t0, t0Other))
            t0 = up ? g - kMissingBoundaryDistance : g + kMissingBoundaryDistance;
        // For a top at g = 10 over a target at t0 = 8, diff is 2 and the element is excess; at g =
        // 7 diff is -1 and it is a gouge. For a bottom the test turns round: g = 3 under a target
        // bottom at 5 gives -2, which is excess.
        const float diff = g - t0;
        bool excess = (diff >= 0.0f) == (nz > 0.0f);
        if (element.m_data.m_value == kUntouchedMove && settings.untouchedExcess)
            excess = true;
        // When both surfaces lie below height 0, the element counts as having no deviation and no
        // search is made.
        if (g < 0.0f && t0 < 0.0f)
        {
            element.m_data.m_marker = 0.0f;
            continue;
        }

        // Squared distance, starting with the purely vertical one. From here on it is only ever
        // lowered, so a 0 set in the first ring is final.
        double best = static_cast<double>(diff) * diff;
        const float distance = std::fabs(diff);
        // Search radius in cells. A target point farther away sideways than the vertical distance
        // cannot be nearer, so the search ends there; for excess, maxSearchArea limits it further.
        // A distance of 2 with w = 0.5 gives 4 cells, so rings 1 to 3 are visited.
        const float r0 = (excess ? std::min(distance, settings.maxSearchArea) : distance) / w;
        // Wide searches skip rings to keep the number of steps bounded. With a radius of 400 cells
        // and maxSearchSteps of 100 the step is 4, giving rings 1, 5, 9 and so on up to 397.
        const float ringStep = std::max(1.0f, r0 / settings.maxSearchSteps);
        // At least 2, because the loop runs while i < lastRing: ring 1 is then visited even for a
        // tiny deviation.
        const float reach = std::max(r0, 2.0f);
        // A target view without spacing gives no number here: one ring then.
        const int64_t step =
            static_cast<int64_t>(ringStep >= 1.0f ? std::min<double>(ringStep, kMaxRing) : 1.0);
        const int64_t lastRing =
            static_cast<int64_t>(reach >= 2.0f ? std::min<double>(reach, kMaxRing) : 2.0);

        // A direction that has ended stays closed for all larger rings; the others go on.
        bool stopped[8] = {false, false, false, false, false, false, false, false};
        for (int64_t i = 1; i < lastRing; i += step)
        {
            const bool firstRing = i == 1;
            for (int d = 0; d < 8; ++d)
            {
                if (stopped[d])
                    continue;
                const int64_t dx = kDirections[d][0];
                const int64_t dy = kDirections[d][1];
                const int64_t nc = column + i * dx;
                const int64_t nr = row + i * dy;
                const double hx = static_cast<double>(i * dx) * w;
                const double hy = static_cast<double>(i * dy) * w;
                // The squared sideways distance to the neighbour; for the diagonals it counts both
                // axes.
                const double horiz2 = hx * hx + hy * hy;

                if (IsOutsideGrid(static_cast<float>(nc), static_cast<float>(nr), countX, countY))
                {
                    // An element next to the grid's border gets deviation 0. Farther in, the
                    // border limits a gouge to the sideways distance to it, while excess keeps its
                    // value.
                    if (firstRing)
                        best = 0.0;
                    if (!excess)
                        best = std::min(best, horiz2);
                    stopped[d] = true;
                    continue;
                }
                const int nci = static_cast<int>(nc);
                const int nri = static_cast<int>(nr);

                float s1 = 0.0f;
                float s1Other = 0.0f;
                // The stock's own surface at the neighbour, searched from the element's height.
                // Without material there the direction ends, and directly beside the element this
                // makes the deviation 0.
                if (!FindMaterialInterval(stockView.GetNail(nci, nri), g, away, s1, s1Other))
                {
                    stopped[d] = true;
                    if (firstRing)
                        best = 0.0;
                    continue;
                }
                float t1 = 0.0f;
                float t1Other = 0.0f;
                // The target is searched from the stock surface at this neighbour into the stock's
                // material, not from g, so that the boundary found belongs to the surface being
                // followed.
                if (!FindMaterialInterval(targetView.GetNail(nci, nri), s1, s1Other, t1, t1Other))
                {
                    // For excess, a neighbour without target material is passed over and the next
                    // ring may still find some. For a gouge it is the target's side edge, so the
                    // sideways distance to it counts.
                    if (excess)
                        continue;
                    stopped[d] = true;
                    best = firstRing ? 0.0 : std::min(best, horiz2);
                    continue;
                }

                // The stock at the neighbour lies on the other side of the
                // target: this ring is the direction's last.
                if (excess ? ((t0 >= s1) != !up) : ((t0 <= s1) != !up))
                    stopped[d] = true;

                // Tells whether the neighbour's target surface is still on the same side of the
                // element as its own. For a top with excess at g = 10, t1 = 9.5 is a candidate,
                // whereas t1 = 11 means the target wall was crossed.
                const bool candidate = excess ? (up ? g > t1 : g < t1) : (up ? g < t1 : g > t1);
                if (!candidate)
                {
                    // The target surface passes between the two nails.
                    stopped[d] = true;
                    bool steep = false;
                    if (firstRing)
                    {
                        // Only the nearest ring can show a steep edge: the target height changes
                        // by at least the threshold times the cell width within one step. With w =
                        // 0.5 and steepExcess = 3 that is a rise of 1.5. The element then lies on
                        // a wall and gets 0 instead of the distance to it.
                        if (excess)
                            steep = up ? t0 <= t1 - w * settings.steepExcess
                                       : t0 >= t1 + w * settings.steepExcess;
                        else
                            steep = up ? t0 >= t1 + w * settings.steepGouge
                                       : t0 <= t1 - w * settings.steepGouge;
                    }
                    best = steep ? 0.0 : std::min(best, horiz2);
                    continue;
                }
                const double vertical2 = static_cast<double>(g - t1) * (g - t1);
                // For g = 10, t0 = 8 and w = 0.5, best starts at 4. A neighbour two cells away
                // with t1 = 9.5 gives 1 + 0.25 = 1.25, so the deviation drops from 2 to about
                // 1.12.
                const double d2 = horiz2 + vertical2;
                if (d2 < best)
                    best = firstRing ? vertical2 : d2;
            }
        }
        const float deviation = static_cast<float>(std::sqrt(best));
        element.m_data.m_marker = excess ? deviation : -deviation;
    }
}

float qvvExtFieldWorkpieceComparer::CalcDistance(const Point&, const Point&, float)
{
    QVV_DEBUG_LOG("qvvExtFieldWorkpieceComparer is deprecated, can't use calc distance.");
    // No distance here: the caller keeps the element's stored deviation.
    return kUnsetDeviation;
}

// Fills the list with at most kMaxGougeRecords gouges, one for each move or group of moves. The
// previous content is dropped, and the deviations are calculated first if that has not happened
// yet.
void qvvExtFieldWorkpieceComparer::GetGougeReport(float maxIgnoredGouge, GougeList& list,
                                                  qvVeskanVerifierProgressHandler* handler)
{
    QVV_DEBUG_LOG("void qvvExtFieldWorkpiece::GetGougeReport(float maxIgnoredGouge=" +
                  Text(maxIgnoredGouge) + ",std::vector<qvVeskanVerifier::GougeReport>& list))");
    CalculateDeviations(handler);
    list.clear();

    qvvListSurface::IdGroups groups;
    GougeList candidates;
    GetExtStock()
        .GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
        .CollectDeviationPoints(maxIgnoredGouge, groups, candidates);
    const FirstGroups firstGroups(groups);

    // Candidates of one move, or of moves of one group, become one record:
    // the deepest.
    GougeList kept;
    std::vector<int64_t> keptGroups;
    // Candidates per progress step, at least 1 so that the modulo below never divides by zero when
    // there are few of them.
    const size_t interval = std::max<size_t>(1, candidates.size() / kMaxGougeRecords);
    uint32_t advances = 0;
    for (size_t j = 0; j < candidates.size() && kept.size() < kMaxGougeRecords; ++j)
    {
        const qvVeskanVerifier::GougeReport& candidate = candidates[j];
        const int64_t group = firstGroups.Of(candidate.moveId);
        bool matched = false;
        for (size_t k = 0; k < kept.size(); ++k)
        {
            qvVeskanVerifier::GougeReport& record = kept[k];
            // Records match by equal move id or by a shared group. The test for group < 0 keeps
            // two moves without a group apart, although both carry -1.
            if (record.moveId != candidate.moveId && (group < 0 || keptGroups[k] != group))
                continue;
            matched = true;
            // Gouges are negative, so the smaller value is the deeper one: -0.5 replaces -0.2.
            // Move id, position and group change with it, which keeps the record describing a
            // single point.
            if (record.deviation > candidate.deviation)
            {
                record.deviation = candidate.deviation;
                record.moveId = candidate.moveId;
                record.position = candidate.position;
                keptGroups[k] = group;
            }
        }
        if (!matched)
        {
            kept.push_back(candidate);
            keptGroups.push_back(group);
        }
        if (handler != nullptr && (j + 1) % interval == 0)
        {
            handler->Advance(1);
            ++advances;
        }
    }
    // Makes up the steps that the loop did not report: 40 candidates give 40 steps in the loop and
    // 60 here. This also covers an empty list and a loop that ended early.
    if (handler != nullptr && advances < kGougeProgressSteps)
        handler->Advance(kGougeProgressSteps - advances);

    for (const qvVeskanVerifier::GougeReport& record : kept)
    {
        if (list.size() >= kMaxGougeRecords)
            break;
        list.push_back(record);
    }
    QVV_DEBUG_LOG("Get gouge report done .. ");
}

} // namespace Verifier
