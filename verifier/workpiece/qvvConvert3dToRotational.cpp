/*
 * Decides whether the nails of a three-view workpiece describe a body of revolution, and supplies
 * the steps that turn such nails into a two-field rotational model. The workpiece test wraps each
 * view in adapters, sorts them by turning axis and hands two of them to the per-adapter test,
 * which compares radii. For conversion, one function sizes the two crossed fields from scalings
 * alone, and another copies the nails nearest the axis into one field at a time. That copy throws
 * without a central nail line, which a caller can ask about beforehand. No state is kept between
 * calls.
 */
#include "verifier/workpiece/qvvConvert3dToRotational.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvAssignViewsByTurningAxis.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvRadialRange.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Verifier
{
namespace qvvConvert3dToRotational
{
namespace
{

// The rotational test never accepts less than this share of the radial
// extent of a view as its tolerance.
constexpr float kRelativeRotationalTolerance = 0.001f;
// Field and adapter steps must agree this closely to copy nails one to one.
constexpr float kEqualStepTolerance = 1e-6f;

// Works on a copy, so the nail that is read keeps its own normal order.
qvvVertexData ReadData(const qvvVertexData& data, bool swapped)
{
    qvvVertexData result = data;
    if (swapped)
        std::swap(result.m_normalX, result.m_normalY);
    return result;
}

} // namespace

float Radius(float u, float v)
{
    return SafeHypot(u, v);
}

// Turns the adapter's null into an exception, so the loops here can use the result unchecked.
const qvvSurfaceElementList& GetAdapterNail(const qvvListSurfaceView& adapter, int32_t i, int32_t j)
{
    const qvvSurfaceElementList* nail = adapter.GetNail(i, j);
    if (nail == nullptr)
        throw misc::qvException(0, "Could not get dexel from dexelfield! Coordinates out of range!",
                                nullptr);
    return *nail;
}

template <class TOrientation> bool IsRotational(const qvvListSurfaceView& adapter, float tolerance)
{
    const qvVeskanVerifier::FieldCoordinateScaling& xs = adapter.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& ys = adapter.GetYScaling();
    // The larger limit wins: a Y length of 200 gives 0.2, which overrides a passed tolerance of
    // 0.05.
    const float t = std::max(kRelativeRotationalTolerance * ys.m_length, tolerance);
    const float zOffset = adapter.GetZOffset();
    std::vector<float> radii;
    for (int32_t i = 0; i < xs.m_count; ++i)
    {
        // Reference radii hold for one X line only, so the profile may change freely along the
        // axis.
        radii.clear();
        for (int32_t j = 0; j < ys.m_count; ++j)
        {
            const float y = std::fabs(static_cast<float>(j) * ys.m_step + ys.m_origin);
            const qvvSurfaceElementList& nail = GetAdapterNail(adapter, i, j);
            const size_t n = nail.size();
            // A nail with an unpaired boundary is logged and left out; it neither sets a reference
            // radius nor fails the test.
            if ((n & 1) != 0)
            {
                QVV_DEBUG_LOG("Invalid element in dexelfield while in "
                              "qvvConvert3dToRotational::IsRotational");
                continue;
            }
            // Boundaries pair from the outside in: with four of them, 0 goes with 3 and 1 with 2.
            // An empty nail passes.
            for (size_t k = 0; k < n / 2; ++k)
            {
                // The offset moves heights into coordinates measured from the axis. At y = 3,
                // shifted heights of -4 and 4 both give radius 5, matching a nail at y = 0 that
                // runs from -5 to 5.
                const float rf = Radius(y, nail[k].m_height + zOffset);
                const float rb = Radius(y, nail[n - 1 - k].m_height + zOffset);
                if (std::fabs(rf - rb) > t)
                    return false;
                // The first nail that reaches depth k sets the reference for the rest of the line,
                // so small deviations cannot add up from nail to nail. Nails with fewer pairs are
                // compared only as deep as they go.
                if (k == radii.size())
                    radii.push_back(rf);
                else if (std::fabs(rf - radii[k]) > t)
                    return false;
            }
        }
    }
    return true;
}

bool IsRotational(qvvExtFieldWorkpiece& workpiece, int32_t turningAxis)
{
    if (!workpiece.HasThreeViews())
        throw misc::qvException(
            0, "Please use 3ortho field for qvvConvert3dToRotational::IsRotational!", nullptr);
    typedef misc::qvAutoPointer<qvvListSurfaceView> Adapter;
    Adapter direct[3];
    Adapter swapped[3];
    for (int v = 0; v < 3; ++v)
    {
        qvvListSurface& surface =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        direct[v] = Adapter(new qvvListSurfaceView(surface, qvvListSurfaceView::DIRECT));
        swapped[v] = Adapter(new qvvListSurfaceView(surface, qvvListSurfaceView::SWAPPED));
    }
    Adapter main, parallel, side, mainSwapped, parallelSwapped, sideSwapped;
    // Both sets are sorted with the same axis, so a direct adapter and its swapped twin land in
    // the same role.
    AssignViewsByTurningAxis(direct[0], direct[1], direct[2], main, parallel, side, turningAxis);
    AssignViewsByTurningAxis(swapped[0], swapped[1], swapped[2], mainSwapped, parallelSwapped,
                             sideSwapped, turningAxis);
    const float t = workpiece.GetTolerance();
    return IsRotational<DirectOrientation>(*main, t) &&
           IsRotational<SwappedOrientation>(*sideSwapped, t);
}

namespace
{

// Floor and ceiling of the Y index of coordinate 0, each when in the grid.
int32_t CentralCandidates(const qvvListSurfaceView& adapter, int32_t candidates[2])
{
    const qvVeskanVerifier::FieldCoordinateScaling& ys = adapter.GetYScaling();
    // Origin -10 with step 4 gives 2.5, hence candidates 2 and 3; step 5 gives exactly 2, and the
    // duplicate is dropped below.
    const float u = (0.0f - ys.m_origin) / ys.m_step;
    const float lower = std::floor(u);
    const float upper = std::ceil(u);
    int32_t found = 0;
    for (float c : {lower, upper})
    {
        // Compared as floats before the cast, because converting an out-of-range float to an
        // integer is undefined; the negated form also rejects NaN.
        if (!(c >= 0.0f && c < static_cast<float>(ys.m_count)))
            continue;
        const int32_t index = static_cast<int32_t>(c);
        if (found == 1 && candidates[0] == index)
            continue;
        candidates[found++] = index;
    }
    return found;
}

} // namespace

bool HasCentralNailLine(const qvvListSurfaceView& adapter)
{
    int32_t candidates[2];
    return CentralCandidates(adapter, candidates) > 0;
}

int32_t GetCentralNailLine(const qvvListSurfaceView& adapter)
{
    int32_t candidates[2];
    const int32_t found = CentralCandidates(adapter, candidates);
    if (found == 0)
        throw misc::qvException(0, "Cannot convert without central nail-line!", nullptr);
    if (found == 1)
        return candidates[0];
    const qvVeskanVerifier::FieldCoordinateScaling& ys = adapter.GetYScaling();
    const float lower = std::fabs(static_cast<float>(candidates[0]) * ys.m_step + ys.m_origin);
    const float upper = std::fabs(static_cast<float>(candidates[1]) * ys.m_step + ys.m_origin);
    // Relies on the floor being stored first. With origin -10 and step 4, indices 2 and 3 lie at
    // -2 and 2, and the strict comparison picks 3.
    return lower < upper ? candidates[0] : candidates[1];
}

template <class TOrientation>
void SetRotational_From_DexelLine(const qvvListSurfaceView& adapter, qvvDexelField1d& field)
{
    const qvVeskanVerifier::FieldCoordinateScaling& xs = adapter.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& fs = field.GetScaling();
    // With equal steps the source nails advance one field line at a time; otherwise lines could be
    // missed or filled twice.
    if (std::fabs(fs.m_step - xs.m_step) > kEqualStepTolerance)
        throw misc::qvException(0,
                                "Scalings don't have equal scaling in "
                                "qvvConvert3dToRotational::SetRotational_From_DexelLine!",
                                nullptr);
    const int32_t central = GetCentralNailLine(adapter);
    // Adapter height plus its offset is the coordinate from the axis; subtracting the field's
    // offset gives the field's own height.
    const float shift = adapter.GetZOffset() - field.GetOffset();
    for (int32_t i = 0; i < xs.m_count; ++i)
    {
        const qvvSurfaceElementList& source = GetAdapterNail(adapter, i, central);
        const float x = static_cast<float>(i) * xs.m_step + xs.m_origin;
        const float k = std::floor((x + fs.m_step / 2.0f - fs.m_origin) / fs.m_step);
        if (k < 0.0f)
            continue;
        // Throws for an index beyond the last line.
        qvvSurfaceElementList* target = field.GetNail(
            k < static_cast<float>(fs.m_count) ? static_cast<int32_t>(k) : fs.m_count);
        // Intervals join whatever the target already holds, since nothing is cleared here.
        for (size_t e = 0; e + 1 < source.size(); e += 2)
            target->AddInterval(source[e].m_height + shift, source[e + 1].m_height + shift,
                                ReadData(source[e].m_data, TOrientation::kSwapped),
                                ReadData(source[e + 1].m_data, TOrientation::kSwapped));
        // The source nail can cross the axis, so the part outside the field's range is cut: with a
        // range of 0 to 50, an interval from -30 to 30 becomes 0 to 30.
        target->ClipBetween(field.GetRangeMinimum(), field.GetRangeMaximum());
    }
}

misc::qvAutoPointer<qvvDexelField2d> BuildRotationalField(const qvvListSurfaceView& mainAdapter,
                                                          const qvvListSurfaceView& parallelAdapter)
{
    const qvVeskanVerifier::FieldCoordinateScaling axial = mainAdapter.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling radial =
        GetRadialRange(parallelAdapter.GetXScaling(), parallelAdapter.GetYScaling());
    // Each field's nails span the other's scaling: axial length 100 and radial length 40, both
    // from origin 0, give axial nails from 0 to 40 and radial nails from 0 to 100.
    qvvDexelField1d axialField(axial, 0.0f, radial.m_origin, radial.m_origin + radial.m_length);
    qvvDexelField1d radialField(radial, 0.0f, axial.m_origin, axial.m_origin + axial.m_length);
    return misc::qvAutoPointer<qvvDexelField2d>(
        new qvvDexelField2d(std::move(axialField), std::move(radialField)));
}

// The template bodies live only here and the header declares these instances extern, so another
// orientation needs its own instantiation to link.
template bool IsRotational<DirectOrientation>(const qvvListSurfaceView&, float);
template bool IsRotational<SwappedOrientation>(const qvvListSurfaceView&, float);
template void SetRotational_From_DexelLine<DirectOrientation>(const qvvListSurfaceView&,
                                                              qvvDexelField1d&);
template void SetRotational_From_DexelLine<SwappedOrientation>(const qvvListSurfaceView&,
                                                               qvvDexelField1d&);

} // namespace qvvConvert3dToRotational
} // namespace Verifier
