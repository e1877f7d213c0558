#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvSIUndercutChecker.h"
#include "verifier/simulation/qvvPolygonSweeper.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstddef>
#include <vector>

namespace Verifier
{

class qvvGeneralLinearToolTrace;
class qvvListSurface;

// What a polygon intersector is made for; another record makes another one.
struct qvvPolygonIntersectorParameters
{
    misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> m_definition;
    qvvListSurface* m_view = nullptr;
    FieldInterleaving m_interleaving;

    bool operator==(const qvvPolygonIntersectorParameters& other) const
    {
        return m_definition.GetPointer() == other.m_definition.GetPointer() &&
               m_view == other.m_view && m_interleaving == other.m_interleaving;
    }
};

// Cuts an extruded insert swept as flat polygons (its contours) along
// straight traces on one view of an extended field, for helical thread
// cuts. The sweeps of consecutive moves gather in a reserved intermediate
// field while they keep their direction along x and y, so that every nail
// meets the gathered volume once; a reversal, an apply-at-once call or a
// flush writes them into the nails.
class qvvPolygonIntersector
{
public:
    typedef qvvPolygonIntersectorParameters Parameters;
    typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::LowNailSetter> LowContext;
    typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::HighNailSetter> HighContext;
    typedef qvvPolygonSweeper::Point2 Point2;

    // Throws "qvvPolygonIntersector can only handle extruded Solids!" for
    // another definition, and "Accessing QV_NULL pointer" without view or
    // definition.
    explicit qvvPolygonIntersector(const Parameters& parameters);
    // Writes what is still gathered and hands the field back; never throws.
    virtual ~qvvPolygonIntersector();
    qvvPolygonIntersector(const qvvPolygonIntersector&) = delete;
    qvvPolygonIntersector& operator=(const qvvPolygonIntersector&) = delete;

    bool HasParameters(const Parameters& parameters) const { return m_parameters == parameters; }

    // The trace lies in the view's coordinates, its nail coordinate measured
    // from the view's origin. The marker's value is the move number.
    qvvSolidIntersectionResult Intersect(const qvvGeneralLinearToolTrace& trace,
                                         const qvvCutMarker& marker,
                                         const qvvSolidIntersectorSubtractionOptions& options);
    // Closes the gathered sweeps and writes them; whether a nail changed.
    bool Flush();
    // Writes what is gathered; the next move starts the sweeps afresh.
    void Reset();

    bool IsPending() const { return m_pending; }
    const MATH::Frame<float>& GetPreviousFrame() const { return m_previousFrame; }
    float GetGridTolerance() const { return m_gridTolerance; }
    const qvvFieldScanContainer& GetContainer() const { return m_container; }
    const SI::qvvIntermediateDexelField& GetField() const { return *m_field; }
    size_t GetSweeperCount() const { return m_lowerSweepers.size(); }
    const qvvPolygonSweeper& GetLowerSweeper(size_t i) const { return *m_lowerSweepers[i]; }
    const qvvPolygonSweeper& GetUpperSweeper(size_t i) const { return *m_upperSweepers[i]; }
    const std::vector<Point2>& GetJoinedPolyline() const { return m_joinedPolyline; }

private:
    qvvFieldScanContainer m_container;
    float m_gridTolerance;
    qvvIntermediateFieldPool::Buffer m_field;
    qvvIntermediateFieldPool* m_pool;
    LowContext m_lowContext;
    HighContext m_highContext;
    qvvPolygonSweeper::LowScanner m_lowScanner;
    qvvPolygonSweeper::HighScanner m_highScanner;
    std::vector<misc::qvAutoPointer<qvvPolygonSweeper>> m_lowerSweepers;
    std::vector<misc::qvAutoPointer<qvvPolygonSweeper>> m_upperSweepers;
    Parameters m_parameters;
    qvvSolidIntersectorSubtractionOptions m_options;
    std::vector<Point2> m_joinedPolyline;
    qvvSIUndercutChecker_Polygon m_checker;
    MATH::Frame<float> m_previousFrame;
    bool m_hasPreviousMove = false;
    bool m_pending = false;
};

} // namespace Verifier
