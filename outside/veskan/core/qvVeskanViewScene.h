#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvColor.h"

class qvVeskanVerifier;

// What the core's view draws, as the facade hands it over: plain numbers in
// machine coordinates, and the tool path, the tool and the stock in
// workpiece coordinates, which the workpiece frame places on the machine.
// The tool path and the meshes are shared, so handing over a new tool
// position copies no points.
struct qvVeskanViewScene
{
    typedef std::vector<cadcam::qvTPoint3d<float>> Points;
    // Column by column, as GL takes it.
    typedef std::array<float, 16> Matrix;
    static Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

    // The box of the machine's linear axis limits; none without a machine.
    bool m_hasMachineBox = false;
    cadcam::qvTPoint3d<float> m_machineMin;
    cadcam::qvTPoint3d<float> m_machineMax;

    // A body of the machine where the current axis values put it.
    struct Part
    {
        std::string m_id;
        // The machine definition's node kind: housing 3, workpiece 6, stock
        // 7, initial stock 9, fixture 13.
        int m_kind = 3;
        misc::qvAutoPointer<cadcam::qvTMesh<float>> m_mesh;
        // Body to machine coordinates.
        Matrix m_matrix = Identity();
        mmedia::qvColor m_color;
        // 0 opaque to 1 clear.
        float m_transparency = 0.0f;
        // Hidden parts still count for the camera's fit.
        bool m_visible = true;
    };
    std::vector<Part> m_parts;
    // Changes when the machine's kinematics change (not when the parts move
    // or change their looks): the camera fits them anew.
    unsigned m_partsVersion = 0;
    // Workpiece (tool-path) to machine coordinates.
    Matrix m_workpieceFrame = Identity();

    // The tool tips at the ends of the loaded moves, in their order; null
    // without moves. Colours, one per tip, colour the path leading to the
    // tip; null draws it in one colour.
    std::shared_ptr<const Points> m_toolpath;
    std::shared_ptr<const Points> m_toolpathColors;

    // The tool at the current position; none without one of positive
    // diameter. The axis runs from the tip into the spindle.
    bool m_hasTool = false;
    cadcam::qvTPoint3d<float> m_toolTip;
    cadcam::qvTPoint3d<float> m_toolAxis = cadcam::qvTPoint3d<float>(0.0f, 0.0f, 1.0f);
    float m_toolDiameter = 0.0f;
    float m_toolLength = 0.0f;

    // How the machine definition's tool shows the tool's parts; without one
    // the tool is its cutting part in the view's own colour.
    struct ToolPart
    {
        bool m_shown = true;
        mmedia::qvColor m_color;
        float m_transparency = 0.0f;
        float m_diameter = 0.0f;
        float m_length = 0.0f;
    };
    bool m_hasToolLook = false;
    // Cutting part, shank and holder, from the tip up; the cutting part's
    // size is the tool's above.
    std::array<ToolPart, 3> m_toolParts;

    // The verifier that draws the stock as cut, in workpiece coordinates;
    // null outside material mode. Not owned.
    qvVeskanVerifier* m_verifier = nullptr;
};
