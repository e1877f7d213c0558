/*
 * Maps coordinates to grid cells and gives access to the nails of a dexel grid, whether owned as
 * one row or borrowed from a list surface. The cell search makes a fast guess and then corrects it
 * against borders computed like the line coordinates. A one-dimensional field owns its nails and
 * passes them on by move, while a view only points to its surface, and a line reads one row or
 * column of such a view. A bad index shows up at the nail getter, not when a line is built.
 */
#include "verifier/workpiece/qvvDexelField.h"

#include "foundation/misc/qvException.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <cmath>
#include <limits>

namespace Verifier
{
namespace
{

// Cell guesses stay this far inside int32, so that c - 1 and c + 1 exist.
constexpr float kLargestCellGuess = 1073741824.0f;

// One short of the int32 limits, so a caller can still step to the neighbouring cell. NaN fails
// the comparison and lands at the lower end.
int32_t SaturatedCell(float v)
{
    return v > 0.0f ? std::numeric_limits<int32_t>::max() - 1
                    : std::numeric_limits<int32_t>::min() + 1;
}

// Steps 2 and 3 of the cell search: move the guess while t lies beyond the
// borders of cell c as the line coordinates place them. One step is not
// always enough: for a negative t the truncated guess is a cell above floor
// already, and rounding of the borders can add one more.
constexpr int kMaxCellCorrections = 4;

int32_t CorrectedCell(int32_t c, float t, const qvVeskanVerifier::FieldCoordinateScaling& scaling)
{
    const float s = scaling.m_step;
    const float o = scaling.m_origin;
    auto border = [s, o](int32_t line)
    {
        // Adding and removing the origin looks redundant but repeats the rounding of the real line
        // coordinate; without it a point exactly on a line could fall into the cell below.
        const float coordinate = static_cast<float>(line) * s + o;
        return coordinate - o;
    };
    // With step 1, origin 0 and t = -0.5, a truncated guess of 0 is moved to -1, where border -1
    // <= t < border 0 ends the loop.
    for (int i = 0; i < kMaxCellCorrections; ++i)
    {
        if (t < border(c))
            --c;
        else if (t >= border(c + 1))
            ++c;
        else
            break;
    }
    return c;
}

} // namespace

int32_t CellIndexOf(float t, const qvVeskanVerifier::FieldCoordinateScaling& scaling)
{
    const float v = t / scaling.m_step;
    const float twice = 2.0f * v - 0.5f;
    if (!(std::fabs(twice) < kLargestCellGuess))
        return SaturatedCell(v);
    // floor(v) as the nearest integer of 2v - 0.5 (ties to even), halved.
    const int64_t nearest = static_cast<int64_t>(std::nearbyint(twice));
    // Clearing the lowest bit rounds an odd number down, also a negative one. v = 2.7 gives 4.9,
    // nearest 5, then 4 and cell 2; v = -0.3 gives -1.1, nearest -1, then -2 and cell -1.
    const int32_t guess = static_cast<int32_t>((nearest - (nearest & 1)) / 2);
    return CorrectedCell(guess, t, scaling);
}

int32_t CellIndexOfTruncated(float t, const qvVeskanVerifier::FieldCoordinateScaling& scaling)
{
    const float v = t / scaling.m_step;
    // The limit applies to v itself here and not to 2v, so this form saturates about twice as far
    // out as CellIndexOf.
    if (!(std::fabs(v) < kLargestCellGuess))
        return SaturatedCell(v);
    return CorrectedCell(static_cast<int32_t>(v), t, scaling);
}

qvvDexelField1d::qvvDexelField1d(const qvVeskanVerifier::FieldCoordinateScaling& scaling,
                                 float offset, float rangeMin, float rangeMax)
    : m_scaling(scaling), m_offset(offset), m_rangeMinimum(rangeMin), m_rangeMaximum(rangeMax)
{
    const int32_t count = scaling.m_count > 0 ? scaling.m_count : 0;
    m_scaling.m_count = count;
    // Reserved up front so that push_back cannot throw and lose a nail that was just allocated.
    m_nails.reserve(static_cast<size_t>(count));
    try
    {
        for (int32_t i = 0; i < count; ++i)
        {
            qvvSurfaceElementList* nail = new qvvSurfaceElementList();
            m_nails.push_back(nail);
            nail->reserve(2);
            // Entry and exit with normals pointing out of the material: a range of 0 to 50 gives
            // -1 at 0 and +1 at 50.
            nail->push_back(qvvSurfaceElement(rangeMin, 0.0f, 0.0f, -1.0f, 0));
            nail->push_back(qvvSurfaceElement(rangeMax, 0.0f, 0.0f, 1.0f, 0));
            nail->UpdateTopHeight();
        }
    }
    catch (...)
    {
        // The destructor does not run for a constructor that throws, so the nails made so far are
        // freed here.
        FreeNails();
        throw;
    }
}

qvvDexelField1d::~qvvDexelField1d()
{
    FreeNails();
}

qvvDexelField1d::qvvDexelField1d(qvvDexelField1d&& other) noexcept
    : m_scaling(other.m_scaling), m_offset(other.m_offset), m_nails(std::move(other.m_nails)),
      m_rangeMinimum(other.m_rangeMinimum), m_rangeMaximum(other.m_rangeMaximum)
{
    // Leaves the source a field of zero lines whose count matches its nails.
    other.m_nails.clear();
    other.m_scaling.m_count = 0;
}

qvvDexelField1d& qvvDexelField1d::operator=(qvvDexelField1d&& other) noexcept
{
    if (this != &other)
    {
        FreeNails();
        m_scaling = other.m_scaling;
        m_offset = other.m_offset;
        m_nails = std::move(other.m_nails);
        m_rangeMinimum = other.m_rangeMinimum;
        m_rangeMaximum = other.m_rangeMaximum;
        other.m_nails.clear();
        other.m_scaling.m_count = 0;
    }
    return *this;
}

void qvvDexelField1d::FreeNails()
{
    for (qvvSurfaceElementList* nail : m_nails)
        delete nail;
    m_nails.clear();
}

// Only the recorded range changes; nails already built keep their boundaries.
void qvvDexelField1d::SetRange(float minimum, float maximum)
{
    m_rangeMinimum = minimum;
    m_rangeMaximum = maximum;
}

qvvSurfaceElementList* qvvDexelField1d::GetNail(int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= m_nails.size())
        throw misc::qvException(0, "Index for 1d-dexelfield is out of range!", nullptr);
    return m_nails[static_cast<size_t>(i)];
}

const qvvSurfaceElementList* qvvDexelField1d::GetNail(int32_t i) const
{
    return const_cast<qvvDexelField1d*>(this)->GetNail(i);
}

qvvListSurfaceView::qvvListSurfaceView(qvvListSurface& surface)
    : qvvListSurfaceView(surface, DIRECT)
{
}

// Scalings and offset are copied here, so a later change of the surface's grid does not reach the
// view.
qvvListSurfaceView::qvvListSurfaceView(qvvListSurface& surface, Orientation orientation)
    : m_xScaling(orientation == SWAPPED ? surface.GetYScaling() : surface.GetXScaling()),
      m_yScaling(orientation == SWAPPED ? surface.GetXScaling() : surface.GetYScaling()),
      m_zOffset(surface.GetOrigin()[2]), m_surface(&surface), m_orientation(orientation)
{
}

const qvvSurfaceElementList* qvvListSurfaceView::GetNail(int32_t i, int32_t j) const
{
    return m_orientation == SWAPPED ? m_surface->GetNail(j, i) : m_surface->GetNail(i, j);
}

qvvSurfaceElementList* qvvListSurfaceView::GetNailForWrite(int32_t i, int32_t j) const
{
    return m_orientation == SWAPPED ? m_surface->GetNailForWrite(j, i)
                                    : m_surface->GetNailForWrite(i, j);
}

qvvListSurfaceLine::qvvListSurfaceLine(const qvvListSurfaceView& view, Direction direction,
                                       int32_t fixedIndex)
    : m_scaling(direction == ROW ? view.GetXScaling() : view.GetYScaling()),
      m_offset(view.GetZOffset()), m_fixedIndex(fixedIndex), m_view(&view), m_direction(direction)
{
}

qvvSurfaceElementList* qvvListSurfaceLine::GetNail(int32_t i) const
{
    // Even a plain read goes through the write form and so makes a shared nail private.
    qvvSurfaceElementList* nail = m_direction == ROW ? m_view->GetNailForWrite(i, m_fixedIndex)
                                                     : m_view->GetNailForWrite(m_fixedIndex, i);
    if (nail == nullptr)
        throw misc::qvException(0, "Could not get dexel from dexelfield! Coordinates out of range!",
                                nullptr);
    return nail;
}

} // namespace Verifier
