#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvTool.h"
#include "verifier/api/qvVeskanVerifierOperations.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/api/qvvQuaternion.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#ifndef QVVKV_API
#define QVVKV_API __attribute__((visibility("default")))
#endif

namespace cadcam
{
template <class T> class qvTMesh;
template <class T> class qv3dContour;
} // namespace cadcam

namespace Verifier
{
class qvvExtFieldRenderObserver;
} // namespace Verifier

class ApiTraceStream;
class qvThreadHandlerInterface;
class qvVeskanVerifierColorScheme;
class qvVeskanVerifierProgressHandler;

// The interface through which a host drives a verifier. The host calls its
// operations through the table of virtual functions, so their order is
// binding; the types declared inside are shared by the whole verifier.
class qvVeskanVerifier
{
public:
    enum WorkpieceRepresentation : int32_t
    {
        QVV_FM_FIELD = 1,
        QVV_FM_EXTFIELD = 2,
        QVV_FM_DEXELBLOCK = 3
    };

    enum WorkpieceDrawModes : int32_t
    {
        WDM_SOLID = 0,
        WDM_DEVIATION = 1,
        WDM_TOOL = 2,
        WDM_OPERATION = 3,
        WDM_TOOL_PATH_SEGMENT_LENGTH = 4,
        WDM_HEIGHT_CHANGE = 5,
        WDM_ORIENTATION_CHANGE = 6,
        WDM_CHUNKS = 7
    };

    enum SelectionModes : int32_t
    {
        SM_NO_SELECTION = 0,
        SM_POINTS_SELECTION = 1,
        SM_DISTANCES_SELECTION = 2,
        SM_ZOOMBOX_SELECTION = 3,
        SM_CHUNK_KEEP_SELECTION = 4,
        SM_CHUNK_DEL_SELECTION = 5,
        SM_ZOOM_DYN_SELECTION = 6
    };

    // The axis a turning workpiece rotates about.
    enum TurningRotaryAxis : int32_t
    {
        TRA_X = 0,
        TRA_Y = 1,
        TRA_Z = 2
    };

    // One axis of a nail grid: nail i lies at m_origin + i * m_step.
    struct FieldCoordinateScaling
    {
        int32_t m_count = 0;
        float m_step = 0.0f;
        float m_length = 0.0f;
        float m_origin = 0.0f;
    };

    // One gouge finding as the host receives it.
    struct GougeReport
    {
        float deviation = 0.0f;
        cadcam::qvTPoint3d<float> position;
        uint32_t moveId = 0;
        std::string description;
        int32_t toolId = -1;
    };

    // One tool of a tool set and the host's id for it.
    struct ToolParameters
    {
        cadcam::qvConstToolPtr m_tool;
        int32_t m_toolId = 0;
    };
    typedef std::vector<ToolParameters> SetToolsParameters;

    // The outcome of one simulated move. The defaults are what a move gets
    // when simulation is switched off.
    struct VerificationResult
    {
        // Bit 0 cutting edge, 1 non-cutting edge, 2 arbor, 3 holder.
        int32_t m_collisionMask = 0;
        bool m_cut = false;
        float m_moveId = -1.0f;
        int32_t m_toolId = INT32_MIN;
    };
    typedef std::vector<VerificationResult> VerificationResultVector;

    // Which tool parts report their cuts; passed as one 32-bit word.
    struct CuttingResultToolParts
    {
        bool m_cuttingEdge = false;
        bool m_nonCuttingEdge = false;
        bool m_arbor = false;
        bool m_holder = false;
    };

    // The host's receiver of the cut results of one view; not owned.
    typedef std::vector<Verifier::qvvCuttingResultRecord> CuttingResultList;
    typedef std::vector<misc::qvAutoPointer<cadcam::qv3dContour<double>>> ContourList;
    // Per slice or ring: the angle ranges in contact, in increasing order.
    typedef std::vector<std::vector<std::pair<float, float>>> EngagementAngles;

#define QVV_DECLARE_DESTRUCTOR(slot, callLogSlot, name, block) virtual name() = default;
#define QVV_DECLARE_OPERATION(slot, callLogSlot, name, returnType, parameters, block)              \
    virtual QVVKV_API returnType name parameters = 0;

    QVV_VERIFIER_OPERATIONS(QVV_DECLARE_DESTRUCTOR, QVV_DECLARE_OPERATION)

#undef QVV_DECLARE_DESTRUCTOR
#undef QVV_DECLARE_OPERATION
};

static_assert(sizeof(qvVeskanVerifier::FieldCoordinateScaling) == 16,
              "a field scaling is four 32-bit fields");
static_assert(sizeof(qvVeskanVerifier::CuttingResultToolParts) == 4,
              "the tool-part selector is one 32-bit word");
