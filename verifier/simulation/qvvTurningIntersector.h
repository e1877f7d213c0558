#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/collision/kblProfilePolygon.h"
#include "verifier/simulation/qvvTListSurface_NailSetAdapter.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvGeneralLinearToolTrace;
class qvvTurningIntersectionBuffer;

// What a turning intersector is made for.
struct qvvTurningIntersectorParameters
{
    misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> m_definition;
    qvvExtFieldWorkpiece* m_workpiece = nullptr;
    int32_t m_turningAxis = 0;
    FieldInterleaving m_interleaving;
    // 0, or minus a tolerance: the sign chooses the offset's side.
    float m_contourOffset = 0.0f;
    // Largest chord deviation allowed when a tool rotation is cut into steps.
    float m_chordTolerance = 0.0f;

    // The fields whose change makes the map build a new intersector.
    bool HasSameKey(const qvvTurningIntersectorParameters& other) const
    {
        return m_turningAxis == other.m_turningAxis && m_contourOffset == other.m_contourOffset &&
               m_definition.GetPointer() == other.m_definition.GetPointer() &&
               m_workpiece == other.m_workpiece;
    }
};

// One convex part of the lathe tool's contour; the placed and swept polygons
// are in (axial, radial) coordinates of the current step.
struct qvvTurningContourPart
{
    Korbel::ProfilePolygon m_basePolygon;
    Korbel::ProfilePolygon m_sweptPolygon;
    Korbel::ProfilePolygon m_placedPolygon;
    float m_startPoint[2] = {0.0f, 0.0f};
    float m_endPoint[2] = {0.0f, 0.0f};
};

// Whether a cut changed the material, and the world box of the swept region.
struct qvvTurningIntersectionResult
{
    bool m_changed = false;
    float m_minimum[3] = {3e38f, 3e38f, 3e38f};
    float m_maximum[3] = {-3e38f, -3e38f, -3e38f};

    bool IsEmpty() const { return m_minimum[0] > m_maximum[0]; }
    void Merge(const qvvTurningIntersectionResult& other);
};

// Cuts what one lathe-tool element's contour sweeps over a full turn of the
// spindle out of an extended-field workpiece. Work is done in the system
// whose turning axis is x; the contour is split into convex parts once.
// Three views cut the rotational field and collect the polygons in a buffer
// whose flush updates the views; one view (or "UseOldXTurning") cuts the
// nails directly as rays through the revolved polygons.
class qvvTurningIntersector
{
public:
    typedef qvvTurningIntersectorParameters Parameters;

    // Throws "Unknown turning-axis!" for an axis other than 0, 1, 2 and
    // "Accessing QV_NULL pointer" without workpiece or definition.
    explicit qvvTurningIntersector(const Parameters& parameters);
    // Prints the statistics; never throws.
    ~qvvTurningIntersector();
    qvvTurningIntersector(const qvvTurningIntersector&) = delete;
    qvvTurningIntersector& operator=(const qvvTurningIntersector&) = delete;

    // The trace in world axes; new boundaries carry the marker's value and
    // first flag.
    qvvTurningIntersectionResult Intersect(const qvvGeneralLinearToolTrace& trace,
                                           const qvvCutMarker& marker,
                                           const qvvSolidIntersectorSubtractionOptions& options);
    // The buffer's flush; false without a buffer.
    bool Flush();
    // The turning-intersector map keeps an intersector while its key fields
    // stay; nothing is held per move, so a reset has nothing to drop.
    bool HasParameters(const Parameters& parameters) const
    {
        return m_parameters.HasSameKey(parameters);
    }
    void Reset() {}
    // Debug drawing; GL context current.
    void Draw();

    const Parameters& GetParameters() const { return m_parameters; }
    const std::vector<qvvTurningContourPart>& GetContourParts() const { return m_contourParts; }
    float GetZAngleStep() const { return m_zAngleStep; }
    float GetXAngleStep() const { return m_xAngleStep; }
    bool HasIntersectionBuffer() const { return !m_buffer.IsNull(); }
    // Per turning-system axis of the nail direction.
    uint32_t GetNailTests(int axis) const { return m_nailTests[axis]; }
    uint32_t GetNailHits(int axis) const { return m_nailHits[axis]; }
    uint32_t GetFlushCount() const { return m_flushCount; }

private:
    typedef misc::qvAutoPointer<qvvListSurfaceNailSetAdapter> AdapterPointer;

    void InitializeToolContour(const cadcam::qvSolidDefinition<double>& definition,
                               float contourOffset);
    void InitializeStepAngles();
    void InitializeIntersectionBuffer();
    qvvTurningIntersectionResult Step(const MATH::Frame<float>& from, const MATH::Frame<float>& to,
                                      const qvvCutMarker& marker);
    void PlaceParts(const MATH::Frame<float>& from, const MATH::Frame<float>& to);
    bool CutRotational(const Korbel::ProfilePolygon& polygon, const qvvCutMarker& marker);
    bool CutNails(const Korbel::ProfilePolygon& polygon);
    void PrintStatistics() const;

    std::vector<qvvTurningContourPart> m_contourParts;
    Parameters m_parameters;
    AdapterPointer m_viewAdapters[3];
    AdapterPointer m_turningAdapters[3];
    float m_zAngleStep = 0.0f;
    float m_xAngleStep = 0.0f;
    misc::qvAutoPointer<qvvTurningIntersectionBuffer> m_buffer;
    uint32_t m_nailTests[3] = {0, 0, 0};
    uint32_t m_nailHits[3] = {0, 0, 0};
    uint32_t m_flushCount = 0;
};

} // namespace Verifier
