#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <cstdint>
#include <string>

#ifndef QVVKV_API
#define QVVKV_API __attribute__((visibility("default")))
#endif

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

    virtual ~qvVeskanVerifier() = default;
};

static_assert(sizeof(qvVeskanVerifier::FieldCoordinateScaling) == 16,
              "a field scaling is four 32-bit fields");
