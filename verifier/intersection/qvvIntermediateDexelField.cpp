/*
 * Turns the envelope heights collected in the cells into one interval subtraction per nail of the
 * list surface. The setters enter a cell in the touched list when its first height arrives; the
 * application walks that list, fetches each nail, cuts it and clears the cell's flags, so the same
 * field can collect the next moves. Columns are those of the surface, while rows are local to the
 * thread until the y scaling maps them back. Cut marker and result context are used as they stand
 * when a height is taken or a nail is cut, so both have to be set beforehand.
 */
#include "verifier/intersection/qvvIntermediateDexelField.h"

#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <sstream>

namespace Verifier
{
namespace SI
{

namespace
{

bool MemoryLinesOn()
{
    return qvvIsDebugLogOn() && qvvEngineDebug::GetInstance()->PrintMemorySizes;
}

} // namespace

// The setters only store the pointer to this field here and touch cells no earlier than SetNail.
// They point back at their field, which a copied field would get wrong.
qvvIntermediateDexelField::qvvIntermediateDexelField(
    qvvListSurface& surface, qvvNailGroupField* groups,
    const qvVeskanVerifier::FieldCoordinateScaling& x, const qvvInterleavedFieldScaling& y)
    : m_surface(&surface), m_xScaling(x), m_yScaling(y), m_groups(groups),
      m_columns(std::max<int32_t>(0, x.m_count)), m_rows(std::max<int32_t>(0, y.m_count)),
      m_lowSetter(this), m_highSetter(this)
{
    const float* origin = surface.GetOrigin();
    const float* extent = surface.GetExtent();
    m_tolerance = qvvSurfaceElementList::ComputeBoxTolerance(
        cadcam::qvTPoint3d<float>(origin[0], origin[1], origin[2]),
        cadcam::qvTPoint3d<float>(origin[0] + extent[0], origin[1] + extent[1],
                                  origin[2] + extent[2]));
    // Widened before multiplying: 50000 x 50000 cells would overflow 32 bits. The counts were
    // clamped to zero, so no negative number reaches the cast.
    m_cells.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
    if (MemoryLinesOn())
        QVV_DEBUG_LOG("Allocating intermediate-field of size " + SizeText());
}

qvvIntermediateDexelField::~qvvIntermediateDexelField()
{
    AddToGlobalNailStats(m_stats);
    try
    {
        if (MemoryLinesOn())
            QVV_DEBUG_LOG("Freeing intermediate-field of size " + SizeText());
    }
    catch (...)
    {
        // A debug line is not worth a terminated process.
    }
}

// Uses the fixed kLoggedCellBytes, not sizeof(Cell), so this is a reporting figure: 100 x 50 cells
// give 320000 bytes.
std::string qvvIntermediateDexelField::SizeText() const
{
    std::ostringstream text;
    text << m_columns << " x " << m_rows << " x " << kLoggedCellBytes << " = "
         << int64_t(m_columns) * int64_t(m_rows) * kLoggedCellBytes << " bytes";
    return text.str();
}

void qvvIntermediateDexelField::DropCachedNails()
{
    // Heights and flags stay, so pending cells survive and look their nail up again when applied.
    for (Cell& cell : m_cells)
        cell.m_nail = nullptr;
}

qvvSurfaceElementList* qvvIntermediateDexelField::NailFor(Cell& cell, int32_t column,
                                                          int32_t globalRow)
{
    const qvvListSurface& surface = *m_surface;
    const int64_t countX = surface.GetXScaling().m_count;
    // Row-major index: with 200 columns, column 5 of row 3 is 605. The column test below keeps a
    // too large column from landing in the next row. The cached pointer is only compared, not
    // followed, until the surface's cell confirms it.
    const int64_t index = int64_t(column) + int64_t(globalRow) * countX;
    // Still the cell's own nail: the surface may have replaced or freed it.
    if (cell.m_nail != nullptr && column < countX && index < int64_t(surface.size()) &&
        surface[static_cast<size_t>(index)] == cell.m_nail)
        return cell.m_nail;
    cell.m_nail = m_surface->GetNailForWrite(column, globalRow);
    return cell.m_nail;
}

void qvvIntermediateDexelField::ApplyToListSurface(const qvvExtFieldRenderUpdateProxy& proxy)
{
    // A private copy, because column and row are rewritten for each nail.
    qvvExtFieldRenderUpdateProxy cellProxy = proxy;
    const bool colorize = qvvEngineDebug::GetInstance()->ColorizeUndercuts;
    // Lives outside the try block so that the handler knows which cell failed.
    size_t done = 0;
    try
    {
        for (; done < m_touched.size(); ++done)
        {
            const int32_t column = m_touched[done].first;
            const int32_t row = m_touched[done].second;
            Cell& cell = m_cells[CellIndex(column, row)];
            // Read before the flags are cleared. Clearing them ahead of the cut keeps flags and
            // touched list in step even if the cut throws: a cell without flags is entered anew by
            // the next height.
            const bool both = cell.m_hasLow != 0 && cell.m_hasHigh != 0;
            // One envelope alone bounds nothing: the cell is dropped.
            cell.m_hasLow = 0;
            cell.m_hasHigh = 0;
            if (!both)
                continue;
            const int32_t globalRow = m_yScaling.ToBaseIndex(row);
            m_context.m_column = column;
            m_context.m_row = globalRow;
            cellProxy.m_column = column;
            cellProxy.m_row = globalRow;
            qvvSurfaceElementList* nail = NailFor(cell, column, globalRow);
            if (nail == nullptr)
            {
                ++m_stats.m_subtractionsWithoutEffect;
                continue;
            }
            // Each end carries the normal and marker stored with its own height, so the two may
            // come from different moves.
            qvvVertexData lower;
            lower.m_normalX = cell.m_lowNormal[0];
            lower.m_normalY = cell.m_lowNormal[1];
            lower.m_normalZ = cell.m_lowNormal[2];
            lower.m_value = cell.m_lowValue;
            lower.m_marker = kUnsetMarker;
            lower.m_flag = cell.m_lowFlags[0];
            lower.m_pending = cell.m_lowFlags[1];
            qvvVertexData upper;
            upper.m_normalX = cell.m_highNormal[0];
            upper.m_normalY = cell.m_highNormal[1];
            upper.m_normalZ = cell.m_highNormal[2];
            upper.m_value = cell.m_highValue;
            upper.m_marker = kUnsetMarker;
            upper.m_flag = cell.m_highFlags[0];
            upper.m_pending = cell.m_highFlags[1];
            // A false result leaves the change flag and the nail group as they were.
            if (!nail->SubtractInterval(cell.m_lowHeight, cell.m_highHeight, lower, upper,
                                        m_context, cellProxy, m_tolerance))
            {
                ++m_stats.m_subtractionsWithoutEffect;
                continue;
            }
            ++m_stats.m_effectiveSubtractions;
            m_changed = true;
            // The group field counts this thread's rows: the local row, not
            // the global one, names the group.
            if (m_groups != nullptr)
                m_groups->MarkGroupDirty(column, row);
            if (colorize)
            {
                // Two elements bound one interval: 6 elements are 3 intervals and give the marker
                // 2, a single interval gives 0. The marker goes to the whole nail, not just to the
                // new ends.
                const int64_t intervals = static_cast<int64_t>(nail->size() / 2);
                const float extra = static_cast<float>(std::max<int64_t>(0, intervals - 1));
                for (qvvSurfaceElement& element : *nail)
                    element.m_data.m_marker = extra;
            }
        }
    }
    catch (...)
    {
        // The cells handled so far are not applied a second time.
        m_touched.erase(m_touched.begin(), m_touched.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   done + 1, m_touched.size())));
        throw;
    }
    m_touched.clear();
}

void qvvIntermediateDexelField::PrintStatistics() const
{
    QVV_DEBUG_LOG(m_stats.GetText());
}

// The first counter is the sum of the other three: nails with 1, 2, 3 and 5 intervals give 3, 1, 1
// and 1. Empty and missing nails count nowhere.
qvvUndercutCounts qvvIntermediateDexelField::CountUndercuts() const
{
    qvvUndercutCounts counts;
    for (const qvvSurfaceElementList* nail : *m_surface)
    {
        if (nail == nullptr)
            continue;
        const size_t intervals = nail->size() / 2;
        if (intervals > 1)
            ++counts.m_moreThanOne;
        if (intervals == 2)
            ++counts.m_two;
        else if (intervals == 3)
            ++counts.m_three;
        else if (intervals >= 4)
            ++counts.m_fourOrMore;
    }
    return counts;
}

} // namespace SI
} // namespace Verifier
