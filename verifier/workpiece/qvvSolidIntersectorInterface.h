#pragma once

#include "verifier/api/qvvCuttingResult.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"

#include <cstdint>

namespace Verifier
{

class qvvRevolvedLinearToolTrace;

// What one Intersect call did.
struct qvvSolidIntersectionResult
{
    bool m_changed = false;
    // No intersector sets it; results are ORed with it all the same.
    bool m_reserved = false;
    bool m_buffered = false;
    bool m_skipped = false;
    bool m_sweepOpen = false;
};

// Stamped into the boundaries a cut creates or lowers.
struct qvvCutMarker
{
    float m_value = 0.0f;
    uint8_t m_flag1 = 0;
    uint8_t m_flag2 = 0;
};

// What Flush reports.
struct qvvSolidIntersectorFlushResult
{
    bool m_changed = false;
};

// The options an intersector is built with and keeps.
struct qvvSolidIntersectorStaticOptions
{
    FieldInterleaving m_interleaving;
    float m_toolOffset = 0.0f;
    float m_auxValue = 0.0f;
    float m_stampStepLength = 0.0f;
    uint8_t m_alwaysApplyImmediately = 0;
    uint8_t m_threeAxisMove = 0;
};

// The options of one Intersect call: the static part, then the call's own.
struct qvvSolidIntersectorSubtractionOptions : public qvvSolidIntersectorStaticOptions
{
    qvvSolidIntersectorSubtractionOptions() = default;
    qvvSolidIntersectorSubtractionOptions(const qvvSolidIntersectorStaticOptions& staticOptions,
                                          bool applyImmediately,
                                          const qvvCuttingResultContext& cuttingResult,
                                          const qvvExtFieldRenderUpdateProxy& renderUpdate)
        : qvvSolidIntersectorStaticOptions(staticOptions),
          m_applyImmediately(applyImmediately ? 1u : 0u), m_cuttingResult(cuttingResult),
          m_renderUpdate(renderUpdate)
    {
    }

    // Whether an intersector built with s can serve calls with o: the same
    // interleaving, stamp step and tool offset (within 1e-6, on the same side
    // of 0); one built to always apply serves both kinds of call, one built
    // for 3-axis moves serves only 3-axis calls. auxValue is not compared.
    static bool HasSameStaticOptions(const qvvSolidIntersectorStaticOptions& s,
                                     const qvvSolidIntersectorStaticOptions& o);
    // A copy that suits an intersector built with s; throws when s cannot
    // serve these options.
    qvvSolidIntersectorSubtractionOptions
    CreateConformToStaticOptions(const qvvSolidIntersectorStaticOptions& s) const;
    // A copy with alwaysApplyImmediately set.
    qvvSolidIntersectorSubtractionOptions ForceApplyImmediately() const;

    uint32_t m_applyImmediately = 0;
    qvvCuttingResultContext m_cuttingResult;
    qvvExtFieldRenderUpdateProxy m_renderUpdate;
};

// Removes from a dexel workpiece the material one tool element sweeps along
// one move. Owned by whoever made it (the intersector maps), deleted through
// this interface.
class qvvSolidIntersectorInterface
{
public:
    explicit qvvSolidIntersectorInterface(const qvvSolidIntersectorStaticOptions& options)
        : m_staticOptions(options)
    {
    }
    virtual ~qvvSolidIntersectorInterface() = default;

    virtual qvvSolidIntersectionResult
    Intersect(qvvSolidIntersectionResult& result, const qvvRevolvedLinearToolTrace& move,
              const qvvCutMarker* marker, qvvSolidIntersectorSubtractionOptions& options) = 0;
    // Writes whatever is still held into the nails and finishes an open sweep.
    virtual qvvSolidIntersectorFlushResult Flush() = 0;

    const qvvSolidIntersectorStaticOptions& GetStaticOptions() const { return m_staticOptions; }

protected:
    qvvSolidIntersectorStaticOptions m_staticOptions;
};

} // namespace Verifier
