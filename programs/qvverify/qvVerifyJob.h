#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One linear move of a job: the tool tip from one point to the next with
// the tool axis along `m_axis`, cut with the tool at `m_toolIndex`.
struct qvVerifyMove
{
    cadcam::qvTPoint3d<float> m_from;
    cadcam::qvTPoint3d<float> m_to;
    cadcam::qvTPoint3d<float> m_axis{0.0f, 0.0f, 1.0f};
    // A move that turns the tool starts along this axis instead.
    cadcam::qvTPoint3d<float> m_fromAxis{0.0f, 0.0f, 1.0f};
    bool m_hasFromAxis = false;
    int32_t m_toolIndex = 0;
    uint32_t m_moveId = 0;
    bool m_rapid = false;
};

struct qvVerifyToolEntry
{
    cadcam::qvConstToolPtr m_tool;
    int32_t m_toolId = 0;
    std::string m_name;
};

// Everything a run cuts: the stock box, the tools, the moves in order and
// the target part (null when there is none).
struct qvVerifyJob
{
    std::array<float, 6> m_stock{};
    std::vector<qvVerifyToolEntry> m_tools;
    std::vector<qvVerifyMove> m_moves;
    misc::qvAutoPointer<cadcam::qvTMesh<float>> m_target;
};

// The built-in part: a block with a pocket whose walls meet the floor in a
// fillet of the ball mill's radius and whose corners are rounded. D is the
// floor's flat region, a rounded rectangle; the pocket is everything within
// the ball radius of the ball centres over D, and straight up from there.
struct qvPocketDesign
{
    static constexpr float kStockX = 60.0f;
    static constexpr float kStockY = 50.0f;
    static constexpr float kStockZ = 25.0f;
    static constexpr float kCentreX = 30.0f;
    static constexpr float kCentreY = 25.0f;
    // The flat floor region D.
    static constexpr float kFloorLength = 36.0f;
    static constexpr float kFloorWidth = 26.0f;
    static constexpr float kFloorCornerRadius = 6.0f;
    static constexpr float kDepth = 8.0f;
    static constexpr float kBallRadius = 3.0f;
    static constexpr float kFlatRadius = 5.0f;
    // What roughing leaves on the floor for the ball mill.
    static constexpr float kFloorAllowance = 0.5f;
    static constexpr float kRoughStepDown = 2.0f;
    static constexpr float kRoughStepOver = 4.0f;
    static constexpr float kFinishStepOver = 0.25f;
    // Long moves are split into moves of at most this length.
    static constexpr float kSegmentLength = 0.25f;
    static constexpr float kSafeHeight = 5.0f;
    static constexpr int32_t kFlatToolId = 1;
    static constexpr int32_t kBallToolId = 2;

    // The volume the two tools should remove, in closed form.
    static double PocketVolume();
};

qvVerifyJob MakeBuiltInJob();

// The pocketed block as a closed mesh with outward normals.
misc::qvAutoPointer<cadcam::qvTMesh<float>> MakePocketedBlock();

// Move ids are the moves' positions in the verifier's move list, counted
// from 0: its gouge list looks a move up by the id the cut was given.
constexpr uint32_t kFirstMoveId = 0;
