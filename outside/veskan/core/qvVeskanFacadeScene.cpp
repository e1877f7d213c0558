// What the facade hands its view to draw.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "outside/veskan/core/qvVeskanCoreTolerances.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/qvVeskanVerificationJob.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"

namespace
{

// One NaN or infinite coordinate fails the whole point. The tool path, the tool pose and the box
// offset are tested with this before they go into the scene, so a pose that cannot be worked out
// is left out and not drawn at a meaningless place.
bool IsFinite(const cadcam::qvTPoint3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Poses are worked out in double and narrowed only here, at the hand-over to the scene, so
// rounding to float does not build up through the matrix products.
cadcam::qvTPoint3d<float> ToFloat(const cadcam::qvTPoint3d<double>& p)
{
    return cadcam::qvTPoint3d<float>(static_cast<float>(p.x), static_cast<float>(p.y),
                                     static_cast<float>(p.z));
}

typedef qvVeskanMDefNode Node;
typedef qvVeskanViewScene::Matrix Matrix;

// What the view takes of one model object: the frame it makes (axes and
// transforms) or the mesh it is drawn with.
class SceneObjectReader : public veskan::mkdKOConstVisitor
{
public:
    // Set only by the two axis visits. The reader owns the copy until ReadSceneMachine moves it
    // into the frame record.
    std::unique_ptr<veskan::mkdAxis> m_axis;
    // True for axes and transforms alike. PlaceSceneMachine tests the axis first, so m_local
    // counts only when this is set and there is no axis.
    bool m_frame = false;
    veskan::mkdMatrix m_local = veskan::IdentityMatrix();
    veskan::mkdMeshPointer m_mesh;

    // The bodies share one helper: none of them changes the frame, so a body is drawn in the frame
    // it inherits from its parent.
    void Visit(const veskan::mkdWireEDMHead& object) override { Mesh(object); }
    void Visit(const veskan::mkdInitialStock& object) override { Mesh(object); }
    void Visit(const veskan::mkdStockGeometry& object) override { Mesh(object); }
    void Visit(const veskan::mkdFixture& object) override { Mesh(object); }
    void Visit(const veskan::mkdWorkPiece& object) override { Mesh(object); }
    // Copies: the definition's objects are shared and never moved.
    void Visit(const veskan::mkdTranslationalAxis& object) override
    {
        m_axis.reset(new veskan::mkdTranslationalAxis(object));
        m_frame = true;
    }
    void Visit(const veskan::mkdRotationalAxis& object) override
    {
        m_axis.reset(new veskan::mkdRotationalAxis(object));
        m_frame = true;
    }
    void Visit(const veskan::mkdCoordinateTransform& object) override
    {
        m_local = object.GetInitialValue();
        m_frame = true;
    }
    // The tool drawn is the operation's, at the pose the kinematics give.
    void Visit(const veskan::mkdHeldTool&) override {}
    // Nothing is taken from the model's own tool path object, because the path in the scene is
    // built from the posted moves in UpdateViewToolpath.
    void Visit(const veskan::mkdToolpathGeometry&) override {}
    void Visit(const veskan::mkdPolygonalGeometry& object) override { Mesh(object); }
    // An object of no more specific kind gives neither frame nor mesh. Its node still keeps its
    // place in the list, which the parent indices of other nodes rely on, and passes its parent's
    // frame on unchanged.
    void Visit(const veskan::mkdKinematicObject&) override {}

private:
    void Mesh(const veskan::mkdPolygonalGeometry& object)
    {
        // An empty mesh is treated like a missing one: m_mesh stays null, and UpdateViewParts and
        // TakeMachineStock then pass the node over.
        if (!object.GetMesh().IsNull() && object.GetMesh()->GetNumberOfTriangles() > 0)
            m_mesh = object.GetMesh();
    }
};

// The scene's matrix is a flat array stored column by column, while mkdMatrix is addressed by row
// and column. Element (row, column) goes to column * 4 + row, so the shift in m(0, 3), m(1, 3),
// m(2, 3) lands at 12, 13 and 14.
Matrix ToColumns(const veskan::mkdMatrix& m)
{
    Matrix columns;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            columns[column * 4 + row] = m(row, column);
    return columns;
}

// The inverse of a turn and a shift: the turn transposed.
veskan::mkdMatrix RigidInverse(const veskan::mkdMatrix& m)
{
    veskan::mkdMatrix inverse = veskan::IdentityMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse(r, c) = m(c, r);
    // This loop reads the turn part of the inverse, so the transpose above has to be complete
    // first.
    for (int r = 0; r < 3; ++r)
        inverse(r, 3) =
            -(inverse(r, 0) * m(0, 3) + inverse(r, 1) * m(1, 3) + inverse(r, 2) * m(2, 3));
    return inverse;
}

// Turns a percentage into a fraction and keeps it in range: 25 gives 0.25, 150 gives 1 and -5
// gives 0.
float Clear(float percent)
{
    return std::clamp(percent / 100.0f, 0.0f, 1.0f);
}

// Fills in the look only. The diameter and length are left alone here, and UpdateViewParts puts
// them in from the scene when it copies the look over.
qvVeskanViewScene::ToolPart ToolPartOf(const Node& record)
{
    qvVeskanViewScene::ToolPart part;
    part.m_shown = record.m_visible;
    part.m_color = Node::ToColor(record.m_color);
    part.m_transparency = Clear(record.m_transparency);
    return part;
}

// A revolved part's largest radius and its height.
template <class Definition>
void SizeOf(const Definition& definition, float& diameter, float& length)
{
    diameter = static_cast<float>(2.0 * definition.GetBoundingRectangle().m_max.x);
    length = static_cast<float>(definition.GetHeight());
    if (!std::isfinite(diameter) || !std::isfinite(length) || diameter < 0.0f || length < 0.0f)
        diameter = length = 0.0f;
}

} // namespace

// The facade's own flattened copy of the machine definition, kept so that placing the machine does
// not visit the model objects again. It is tied to one definition revision, and ReadSceneMachine
// replaces it as a whole when that revision changes.
struct qvVeskanFacade::SceneMachine
{
    struct Frame
    {
        // Index into m_nodes, or -1 for a node that hangs directly on the machine's frame. A
        // parent has to stand before its children, because PlaceSceneMachine goes through the list
        // once from front to back.
        int m_parent = -1;
        std::string m_id;
        // Shared and not unique, so that a Frame can be copied into m_nodes. It also lets
        // PlaceSceneMachine set the axis value through a const SceneMachine, since the constness
        // does not reach the object pointed to.
        std::shared_ptr<veskan::mkdAxis> m_axis;
        bool m_frame = false;
        veskan::mkdMatrix m_local;
        // Bodies: the record's look.
        int m_kind = Node::kGeometry;
        bool m_visible = true;
        mmedia::qvColor m_color;
        float m_transparency = 0.0f;
        veskan::mkdMeshPointer m_mesh;
    };
    std::vector<Frame> m_nodes;
    // The node whose frame the tool path lies in, -1 for the machine's.
    int m_workpiece = -1;
    uint32_t m_revision = 0;
    // Kept apart from m_revision so that a change of the definition which leaves the kinematics
    // revision alone, for example, does not make the camera fit again.
    uint32_t m_kinematicsRevision = 0;
    // The kinematics revision the view's camera last fitted, -1 for none.
    int64_t m_fittedRevision = -1;
    bool m_hasToolLook = false;
    // In drawing order: 0 is the cutting part, 1 the shank, 2 the holder. UpdateViewTool fills the
    // sizes by the same indices, so the two must stay in step.
    std::array<qvVeskanViewScene::ToolPart, 3> m_toolParts;
};

// Returns false when the copy at hand already matches the definition's revision, true after
// building a new one. The new copy is assigned to m_sceneMachine only once it is complete, so an
// exception while reading leaves the former one in place.
bool qvVeskanFacade::ReadSceneMachine()
{
    if (m_sceneMachine && m_sceneMachine->m_revision == m_mdef.GetRevision())
        return false;
    std::shared_ptr<SceneMachine> machine = std::make_shared<SceneMachine>();
    machine->m_revision = m_mdef.GetRevision();
    machine->m_kinematicsRevision = m_mdef.GetKinematicsRevision();
    bool namedWorkpiece = false;
    for (const qvVeskanMDef::SceneNode& node : m_mdef.GetSceneNodes())
    {
        SceneMachine::Frame frame;
        frame.m_parent = node.m_parent;
        frame.m_id = node.m_record.m_id;
        frame.m_kind = node.m_record.m_kind;
        frame.m_visible = node.m_record.m_visible;
        frame.m_color = Node::ToColor(node.m_record.m_color);
        frame.m_transparency = Clear(node.m_record.m_transparency);
        SceneObjectReader reader;
        // The visitor sorts the object by its type and leaves the result in the reader. A fresh
        // reader per node keeps one node's axis or mesh from carrying over to the next.
        node.m_object->Accept(reader);
        frame.m_axis = std::move(reader.m_axis);
        // The copy is detached from an observer, since PlaceSceneMachine sets its value merely to
        // work out where things are drawn.
        if (frame.m_axis)
            frame.m_axis->SetObserver(nullptr);
        frame.m_frame = reader.m_frame;
        frame.m_local = reader.m_local;
        frame.m_mesh = reader.m_mesh;
        const int index = static_cast<int>(machine->m_nodes.size());
        // The workpiece the post library prefers, else the first.
        if (frame.m_kind == Node::kWorkpiece && !namedWorkpiece &&
            (machine->m_workpiece < 0 || frame.m_id == "workpiece"))
        {
            machine->m_workpiece = index;
            namedWorkpiece = frame.m_id == "workpiece";
        }
        // The size test guards the fixed indices below. The first tool with four parts sets the
        // look, and a later one replaces it only if its id is "tool".
        if (frame.m_kind == Node::kTool && node.m_parts.size() == 4 &&
            (!machine->m_hasToolLook || frame.m_id == "tool"))
        {
            // Parts: extension, holder, cutting, shank.
            machine->m_hasToolLook = true;
            // The definition's order differs from the scene's, hence the crossed indices. The
            // extension, part 0, has no counterpart in the scene and is dropped.
            machine->m_toolParts[0] = ToolPartOf(node.m_parts[2]);
            machine->m_toolParts[1] = ToolPartOf(node.m_parts[3]);
            machine->m_toolParts[2] = ToolPartOf(node.m_parts[1]);
        }
        machine->m_nodes.push_back(frame);
    }
    // The last fitted revision outlives the rebuild. Without this, a mere change of colour would
    // make a new copy with -1 and move the camera.
    if (m_sceneMachine)
        machine->m_fittedRevision = m_sceneMachine->m_fittedRevision;
    m_sceneMachine = machine;
    return true;
}

// Gives one matrix per node, in node order, that takes the node's coordinates into the machine's
// frame. It brings the machine copy up to date first, so m_sceneMachine is set when it returns.
// With atZero the axes are placed at 0 and not at their present values.
std::vector<veskan::mkdMatrix> qvVeskanFacade::PlaceSceneMachine(bool atZero)
{
    ReadSceneMachine();
    const SceneMachine& machine = *m_sceneMachine;
    std::vector<veskan::mkdMatrix> world(machine.m_nodes.size());
    for (size_t i = 0; i < machine.m_nodes.size(); ++i)
    {
        const SceneMachine::Frame& node = machine.m_nodes[i];
        // Reads a result of this same loop, which is right only because the parent's index is
        // smaller than i.
        const veskan::mkdMatrix parent =
            node.m_parent >= 0 ? world[node.m_parent] : veskan::IdentityMatrix();
        world[i] = parent;
        if (node.m_axis)
        {
            // Stays 0 both for atZero and when GetAxisValue throws, so one unknown axis does not
            // stop the rest of the machine from being placed.
            double value = 0.0;
            try
            {
                if (!atZero)
                    value = GetAxisValue(node.m_id);
            }
            catch (const misc::qvException&)
            {
                // An axis no move names stands at 0.
            }
            // The axis copies are shared state that keeps the value of the last placement. Setting
            // it anew right before GetMotionMatrix makes the result independent of earlier calls,
            // such as one made with atZero.
            node.m_axis->SetValue(value);
            // The parent stands on the left, so the motion is applied in the parent's frame. A
            // table moved 50 along X carries its children by 50 as well.
            world[i] = veskan::MultiplyMatrices(parent, node.m_axis->GetMotionMatrix());
        }
        else if (node.m_frame)
            world[i] = veskan::MultiplyMatrices(parent, node.m_local);
    }
    return world;
}

// Rebuilds the scene's bodies, workpiece frame and tool look at the present axis values. It starts
// from a copy of the scene, so what the other update methods put there, such as the tool path and
// the machine box, is kept.
void qvVeskanFacade::UpdateViewParts()
{
    const std::vector<veskan::mkdMatrix> world = PlaceSceneMachine();
    SceneMachine& machine = *m_sceneMachine;
    // The camera fits the machine anew when its shape changed.
    const bool refit = machine.m_fittedRevision != int64_t(machine.m_kinematicsRevision);
    machine.m_fittedRevision = machine.m_kinematicsRevision;
    qvVeskanViewScene scene = m_view->GetScene();
    // The list is built anew and not patched, so parts of a definition no longer loaded do not
    // linger.
    scene.m_parts.clear();
    for (size_t i = 0; i < machine.m_nodes.size(); ++i)
    {
        // Hidden parts are still handed over, with their flag. Only nodes without a mesh are left
        // out, so the positions in scene.m_parts do not match the node indices.
        const SceneMachine::Frame& node = machine.m_nodes[i];
        if (node.m_mesh.IsNull())
            continue;
        qvVeskanViewScene::Part part;
        part.m_id = node.m_id;
        part.m_kind = node.m_kind;
        part.m_mesh = node.m_mesh;
        part.m_matrix = ToColumns(world[i]);
        part.m_color = node.m_color;
        part.m_transparency = node.m_transparency;
        part.m_visible = node.m_visible;
        scene.m_parts.push_back(part);
    }
    // The tool path is given in the workpiece's frame. This matrix brings it into the machine's,
    // and the identity serves when no workpiece was found.
    scene.m_workpieceFrame = machine.m_workpiece >= 0 ? ToColumns(world[machine.m_workpiece])
                                                      : qvVeskanViewScene::Identity();
    scene.m_hasToolLook = machine.m_hasToolLook;
    for (size_t k = 0; k < scene.m_toolParts.size(); ++k)
    {
        // The sizes are the operation's tool's.
        const qvVeskanViewScene::ToolPart sized = scene.m_toolParts[k];
        scene.m_toolParts[k] = machine.m_toolParts[k];
        scene.m_toolParts[k].m_diameter = sized.m_diameter;
        scene.m_toolParts[k].m_length = sized.m_length;
    }
    // The version is raised only for a new kinematics revision. Ordinary axis motion also comes
    // through here and must not make the camera jump.
    if (refit)
        ++scene.m_partsVersion;
    m_view->SetScene(scene);
}

// Gives the job its stock and, if the workpiece has a mesh, the target shape, both as new meshes
// in the workpiece's frame. If the machine has no stock with a mesh, the job is left as it came.
void qvVeskanFacade::TakeMachineStock(qvVeskanVerificationJob& job)
{
    const std::vector<veskan::mkdMatrix> world = PlaceSceneMachine();
    const SceneMachine& machine = *m_sceneMachine;
    int stock = -1;
    for (size_t i = 0; i < machine.m_nodes.size(); ++i)
    {
        const SceneMachine::Frame& node = machine.m_nodes[i];
        // A kStock node beats a kInitialStock node. With meshes on an initial stock at 2 and
        // stocks at 5 and 7, the choice goes to 2, then to 5, and 7 no longer replaces it. With
        // initial stocks alone, the last one stands.
        const bool better = node.m_kind == Node::kStock ||
                            (node.m_kind == Node::kInitialStock &&
                             (stock < 0 || machine.m_nodes[stock].m_kind != Node::kStock));
        if (!node.m_mesh.IsNull() && better &&
            (stock < 0 || machine.m_nodes[stock].m_kind != Node::kStock))
            stock = static_cast<int>(i);
    }
    if (stock < 0)
        return;
    // Into the workpiece's frame, where the verifier cuts.
    const veskan::mkdMatrix toWorkpiece = machine.m_workpiece >= 0
                                              ? RigidInverse(world[machine.m_workpiece])
                                              : veskan::IdentityMatrix();
    // Goes from the node to the machine and on to the workpiece in one matrix. The point list is
    // copied before it is changed, because the mesh belongs to the machine definition and is also
    // the one being drawn. The triangles refer to points by position, so they carry over as they
    // are.
    const auto inWorkpiece = [&](const SceneMachine::Frame& node, size_t index)
    {
        const veskan::mkdMatrix m = veskan::MultiplyMatrices(toWorkpiece, world[index]);
        const cadcam::qvTMesh<float>& mesh = *node.m_mesh;
        misc::qvAutoPointer<cadcam::qvTMesh<float>::PointList> points(
            new cadcam::qvTMesh<float>::PointList(*mesh.GetPointList()));
        for (cadcam::qvTPoint3d<float>& p : *points)
            p = cadcam::qvTPoint3d<float>(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                                          m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                                          m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
        misc::qvAutoPointer<cadcam::qvTMesh<float>::TriangleList> triangles(
            new cadcam::qvTMesh<float>::TriangleList(*mesh.GetTriangleList()));
        return misc::qvAutoPointer<cadcam::qvTMesh<float>>(
            new cadcam::qvTMesh<float>(points, triangles, mesh.GetUnits()));
    };
    const SceneMachine::Frame& node = machine.m_nodes[stock];
    job.m_stockMesh = inWorkpiece(node, stock);
    job.m_stockColor = node.m_color;
    job.m_stockTransparency = node.m_transparency;
    // The smallest x, y, z come first, then the largest x, y, z. An empty point list leaves a box
    // of zeros.
    std::array<float, 6> box = {0, 0, 0, 0, 0, 0};
    bool first = true;
    for (const cadcam::qvTPoint3d<float>& p : *job.m_stockMesh->GetPointList())
        for (int k = 0; k < 3; ++k)
        {
            box[k] = first ? p[k] : std::min(box[k], p[k]);
            box[k + 3] = first ? p[k] : std::max(box[k + 3], p[k]);
            // The flag has to last through all three coordinates of the first point: it is still
            // true while k is 0, 1 and 2, and turns false only after z. Cleared any earlier, y and
            // z would be compared with the starting zeros, and a stock lying from 20 to 60 would
            // seem to begin at 0.
            first = first && k < 2;
        }
    job.m_stock = box;
    job.m_hasStock = true;
    // The stock is handed over even when there is no target. A workpiece node without a mesh still
    // served above as the frame.
    if (machine.m_workpiece >= 0 && !machine.m_nodes[machine.m_workpiece].m_mesh.IsNull())
    {
        const SceneMachine::Frame& target = machine.m_nodes[machine.m_workpiece];
        job.m_targetMesh = inWorkpiece(target, machine.m_workpiece);
        job.m_targetColor = target.m_color;
        job.m_targetTransparency = target.m_transparency;
    }
}

// Compares what the scene was last built from with the present state and redoes only the parts
// that differ. It covers the machine copy, the verifier and the tool path colours, in that order.
void qvVeskanFacade::RefreshView()
{
    if (!m_sceneMachine || m_sceneMachine->m_revision != m_mdef.GetRevision())
        UpdateViewParts();
    // The stock as cut while there is one.
    qvVeskanVerifier* const material =
        IsVerifying() && m_verificationStarted && m_verificationJob && m_verificationJob->m_hasStock
            ? m_verifier
            : nullptr;
    if (m_view->GetScene().m_verifier != material)
    {
        qvVeskanViewScene scene = m_view->GetScene();
        scene.m_verifier = material;
        m_view->SetScene(scene);
    }
    const int mode =
        m_toolpathManager.IsNull() ? 0 : m_toolpathManager->GetGraphicIniParams().GetDrawMode();
    const tpgraphic::qvToolpathColorScheme scheme = GetToolpathColorScheme(mode);
    // ToolpathColors records the mode and scheme it used, even when it returns no colours. An
    // unchanged scheme therefore ends here, and the walk over all moves is not repeated at each
    // refresh.
    if (mode == m_toolpathDrawMode && m_toolpathScheme && *m_toolpathScheme == scheme)
        return;
    qvVeskanViewScene scene = m_view->GetScene();
    scene.m_toolpathColors = ToolpathColors();
    m_view->SetScene(scene);
}

void qvVeskanFacade::UpdateViewMachine()
{
    qvVeskanViewScene scene = m_view->GetScene();
    scene.m_hasMachineBox = IsMachineLoaded();
    scene.m_machineMin = cadcam::qvTPoint3d<float>();
    scene.m_machineMax = cadcam::qvTPoint3d<float>();
    // The first three linear axes, in the order of the axis list, give the box its three
    // directions. Further linear axes are left out, and directions without an axis stay at 0.
    int side = 0;
    for (const qvVeskanAxis& axis : m_machineAxes)
        if (axis.GetAxisType() == qvVeskanAxis::Linear && side < 3)
        {
            scene.m_machineMin[side] = static_cast<float>(axis.GetMinValue());
            scene.m_machineMax[side] = static_cast<float>(axis.GetMaxValue());
            ++side;
        }
    // The axes' travel is drawn where it takes the spindle's tool point
    // (a tool of no length): the parts, the tool and the tool path are in
    // the machine's frame, not in axis values. With every axis at 0 the
    // point stands at the offset the travel starts from.
    if (m_kinematics)
    {
        try
        {
            const std::vector<double> zero(m_machineAxes.size(), 0.0);
            // The pose comes out in the workpiece's frame, while the box is drawn in the
            // machine's. That is why the tip goes through the workpiece's matrix below, taken with
            // the axes at 0 as well.
            const veskan::qvToolPose pose = ToolPoseFrom(zero.data(), zero.size(), 0.0);
            const std::vector<veskan::mkdMatrix> world = PlaceSceneMachine(true);
            const int workpiece = m_sceneMachine ? m_sceneMachine->m_workpiece : -1;
            const veskan::mkdMatrix frame =
                workpiece >= 0 ? world[workpiece] : veskan::IdentityMatrix();
            cadcam::qvTPoint3d<double> tip;
            for (int r = 0; r < 3; ++r)
                tip[r] = frame(r, 0) * pose.m_tip.x + frame(r, 1) * pose.m_tip.y +
                         frame(r, 2) * pose.m_tip.z + frame(r, 3);
            // With a travel from 0 to 500 and the tip at 100, the box reaches from 100 to 600. A
            // tip that is not finite leaves the plain travel values.
            if (IsFinite(tip))
                for (int k = 0; k < side; ++k)
                {
                    scene.m_machineMin[k] += static_cast<float>(tip[k]);
                    scene.m_machineMax[k] += static_cast<float>(tip[k]);
                }
        }
        catch (const misc::qvException&)
        {
            // Kinematics the stand-in lacks: the travel in axis values.
        }
    }
    m_view->SetScene(scene);
}

// Works out one tip position per posted move, over all operations in order, and puts the resulting
// points and fresh colours into the scene together. It does not use the present playing position.
void qvVeskanFacade::UpdateViewToolpath()
{
    typedef qvVeskanViewScene::Points Points;
    std::shared_ptr<Points> points = std::make_shared<Points>();
    const auto& operations = m_operations.GetStore()->GetOperations();
    try
    {
        // An upper bound: moves without a finite tip add no point.
        points->reserve(m_operations.GetNumberOfMoves());
        // Declared outside the loops so that their storage is reused from move to move.
        std::vector<double> values;
        std::vector<double> machine;
        for (size_t o = 0; o < operations.size(); ++o)
        {
            if (operations[o].m_moves.empty())
                continue;
            // Per operation, not per move: a path may have a million moves.
            const std::vector<size_t> sources = AxisSources(o);
            const double length = ToolLength(o);
            for (const cadcam::qvEnrichedPostedMove* move : operations[o].m_moves)
            {
                values.resize(move->GetAxisCount());
                for (size_t i = 0; i < values.size(); ++i)
                    values[i] = move->GetAxisValue(i);
                veskan::qvToolPose pose;
                if (m_kinematics)
                {
                    // With kinematics, the posted values are first arranged by the operation's
                    // axis sources, the form ToolPoseFrom is given in that case. Without
                    // kinematics the posted values go in as they are.
                    MachineValuesFrom(sources, values.data(), values.size(), machine);
                    pose = ToolPoseFrom(machine.data(), machine.size(), length);
                }
                else
                    pose = ToolPoseFrom(values.data(), values.size(), length);
                // A move without a value has no place to draw.
                if (IsFinite(pose.m_tip))
                    points->push_back(ToFloat(pose.m_tip));
            }
        }
    }
    catch (const misc::qvException&)
    {
        // Kinematics the stand-in lacks: the moves play, the path is not drawn.
        points->clear();
    }
    qvVeskanViewScene scene = m_view->GetScene();
    // An empty path is handed over as null, not as a list of no points, so a failed or missing
    // path looks the same to the view.
    scene.m_toolpath = points->empty() ? nullptr : points;
    scene.m_toolpathColors = ToolpathColors();
    m_view->SetScene(scene);
}

// Lets the tool be marked stale and worked out once when it is needed, however often it was marked
// in between.
void qvVeskanFacade::FreshenViewTool()
{
    if (m_viewToolStale)
        UpdateViewTool();
}

// Puts the tool of the current operation into the scene at its present pose, then places the
// machine parts. The tool counts as absent until its size and pose have both been worked out.
void qvVeskanFacade::UpdateViewTool()
{
    // Cleared before the work, so a tool that cannot be shown is not tried again until it is
    // marked stale anew.
    m_viewToolStale = false;
    qvVeskanViewScene scene = m_view->GetScene();
    scene.m_hasTool = false;
    const auto& operations = m_operations.GetStore()->GetOperations();
    const size_t o = m_position.m_operation;
    // The position may lie past the last operation or in one without tools. The scene then goes
    // out with no tool, but the machine parts are still updated.
    if (!IsMoveListEmpty() && o < operations.size() && !operations[o].m_tools.empty())
    {
        try
        {
            // The operation's first tool is the one that cuts.
            double diameter = operations[o].m_tools.front().GetDiameter();
            const auto& tool = operations[o].m_operation.GetTools().front().GetTool();
            double length = tool.IsNull() ? 0.0 : tool->GetShoulderLength();
            // Written as a negation so that NaN is caught along with 0 and negative lengths. A
            // tool of diameter 10 without a usable shoulder length is drawn 10 long.
            if (!(length > 0.0))
                length = diameter;
            // The machine works in millimetres.
            if (m_kinematics && m_toolPathUnits == kInch)
            {
                diameter *= veskan::kMillimetresPerInch;
                length *= veskan::kMillimetresPerInch;
            }
            const veskan::qvToolPose pose = CurrentToolPose();
            const double scale =
                m_kinematics && m_toolPathUnits == kInch ? veskan::kMillimetresPerInch : 1.0;
            scene.m_toolParts[0].m_diameter = static_cast<float>(diameter);
            scene.m_toolParts[0].m_length = static_cast<float>(length);
            if (!tool.IsNull())
            {
                SizeOf(tool->GetArbor(), scene.m_toolParts[1].m_diameter,
                       scene.m_toolParts[1].m_length);
                SizeOf(tool->GetHolder(), scene.m_toolParts[2].m_diameter,
                       scene.m_toolParts[2].m_length);
                // Starts at 1 because the cutting part got its already converted sizes above.
                // Including it would scale an inch tool twice.
                for (size_t k = 1; k < scene.m_toolParts.size(); ++k)
                {
                    scene.m_toolParts[k].m_diameter *= static_cast<float>(scale);
                    scene.m_toolParts[k].m_length *= static_cast<float>(scale);
                }
            }
            // A NaN diameter also fails this test. The pose needs both a finite tip and a finite
            // axis, since the tool is placed by one and aligned by the other.
            if (diameter > 0.0 && IsFinite(pose.m_tip) && IsFinite(pose.m_axis))
            {
                scene.m_hasTool = true;
                scene.m_toolTip = ToFloat(pose.m_tip);
                scene.m_toolAxis = ToFloat(pose.m_axis);
                scene.m_toolDiameter = static_cast<float>(diameter);
                scene.m_toolLength = static_cast<float>(length);
            }
        }
        catch (const misc::qvException&)
        {
            scene.m_hasTool = false;
        }
    }
    // The scene has to be stored before UpdateViewParts runs, because that method fetches it again
    // and takes the tool sizes from it. In the other order the machine's tool look would carry the
    // former tool's sizes.
    m_view->SetScene(scene);
    UpdateViewParts();
}

namespace
{

typedef tpgraphic::qvToolpathColorScheme Scheme;

// The colour list uses points as plain triples: x is red, y is green, z is blue.
cadcam::qvTPoint3d<float> ToPoint(const mmedia::qvColor& color)
{
    return cadcam::qvTPoint3d<float>(color.GetRed(), color.GetGreen(), color.GetBlue());
}

// The colours of the values below the first threshold and from the last
// one up, as the colour lists show them; the last entry's own colour for
// the axis pole.
void OpenColors(int mode, const Scheme& scheme, mmedia::qvColor& below, mmedia::qvColor& above)
{
    switch (mode)
    {
    case Scheme::kAngleChangeAxis1:
    case Scheme::kAngleChangeAxis2:
    case Scheme::kToolAxisChange:
        below = mmedia::qvColor(0.204f, 0.929f, 0.443f);
        above = mmedia::qvColor(1.0f, 0.0f, 0.0f);
        break;
    case Scheme::kOrientationChange:
    case Scheme::kSegmentLength:
        below = mmedia::qvColor(0.188f, 0.89f, 0.286f);
        above = mmedia::qvColor(0.0f, 0.201f, 0.808f);
        break;
    case Scheme::kAxisPole:
        below = mmedia::qvColor(1.0f, 0.0f, 0.0f);
        above = (scheme.GetListEnd() - 1)->second;
        break;
    default:
        below = mmedia::qvColor(1.0f, 0.0f, 0.0f);
        above = mmedia::qvColor(0.0f, 0.071f, 0.698f);
        break;
    }
}

// An entry paints the values from its threshold up to the next one.
mmedia::qvColor IntervalColor(int mode, const Scheme& scheme, double value)
{
    mmedia::qvColor below, above;
    OpenColors(mode, scheme, below, above);
    const mmedia::qvColor* found = &below;
    size_t passed = 0;
    for (auto entry = scheme.GetListBegin(); entry != scheme.GetListEnd(); ++entry)
    {
        double threshold = 0.0;
        try
        {
            misc::StringToDouble(entry->first, threshold);
        }
        catch (const misc::qvException&)
        {
            // An entry whose text is not a number is passed over and not counted.
            continue;
        }
        if (value < threshold)
            break;
        ++passed;
        found = &entry->second;
    }
    // The count equals the size only when each entry was read and passed, which means the value
    // lies at or beyond the last threshold.
    return passed == scheme.Size() ? above : *found;
}

// Machine values hold the rotary axes from index 3 on, so the first is at 3 and the second at 4.
constexpr size_t kFirstRotaryAxis = 3;

// In degrees, for vectors of length 1. Rounding can push the product of two equal axes slightly
// past 1, where acos gives NaN, hence the clamp.
double AngleBetween(const cadcam::qvTPoint3d<double>& a, const cadcam::qvTPoint3d<double>& b)
{
    const double cosine = std::clamp(a.Dot(b), -1.0, 1.0);
    return std::acos(cosine) * 180.0 / 3.14159265358979323846;
}

// The move record's kind is the posted move type plus one: 7 is the
// contour, 2 and 5 the entry and exit, the others the posting's links; 0
// (no kind recorded) falls back on the rapid flag.
constexpr int32_t kContourKind = 7;

std::string LeadLinkKey(const cadcam::qvEnrichedPostedMove& move)
{
    const int32_t kind = move.GetKind();
    // Tested before the rapid flag, so an entry or exit move posted as a rapid still counts as a
    // lead.
    if (kind == 2 || kind == 5)
        return "lead";
    if (move.GetRapid() || (kind != 0 && kind != kContourKind))
        return "link";
    return "cut";
}

// An axis reverses at a move when it travels against the way it last
// travelled; a move that leaves it still keeps the earlier way.
bool Reverses(double delta, double& lastWay)
{
    constexpr double kStill = 1e-6; // posted values are floats
    if (std::fabs(delta) <= kStill)
        return false;
    const double way = delta > 0.0 ? 1.0 : -1.0;
    const bool reversed = lastWay != 0.0 && way != lastWay;
    lastWay = way;
    return reversed;
}

} // namespace

// The smallest angle in degrees between the tool axis and the line of a rotary axis: 0 where they
// are parallel, 90 where they stand square. Without kinematics or rotary axes it stays at 90.
double qvVeskanFacade::PoleAngle(const std::vector<double>& machine) const
{
    double nearest = 90.0;
    if (!m_kinematics)
        return nearest;
    // Turning an axis turns the tool axis about that axis's line, in
    // whatever frame the pose is given: the chord of a turn by step is
    // 2 sin(step / 2) sin(angle to the line), so no frame need be known.
    constexpr double kStep = 1.0;
    // The chord for a tool axis square to the turning line, about 0.01745 for one degree. Dividing
    // a measured chord by it leaves the sine: the full chord gives 1 and 90 degrees, half of it
    // gives 0.5 and 30 degrees.
    const double chordPerSine = 2.0 * std::sin(kStep / 2.0 * 3.14159265358979323846 / 180.0);
    const veskan::qvToolPose pose = ToolPoseFrom(machine.data(), machine.size(), 0.0);
    std::vector<double> turned = machine;
    for (size_t k = 0; k < m_machineAxes.size() && k < machine.size(); ++k)
    {
        if (m_machineAxes[k].GetAxisType() != qvVeskanAxis::Rotary)
            continue;
        turned[k] = machine[k] + kStep;
        const cadcam::qvTPoint3d<double> d =
            ToolPoseFrom(turned.data(), turned.size(), 0.0).m_axis - pose.m_axis;
        // Put back before the next axis, so that each is turned alone from the same starting
        // position.
        turned[k] = machine[k];
        // Rounding can lift the quotient just above 1, where asin has no value. The sine cannot
        // tell 80 from 100 degrees, which suits a measure of nearness to the line in either
        // direction.
        const double sine = std::clamp(std::sqrt(d.Dot(d)) / chordPerSine, 0.0, 1.0);
        nearest = std::min(nearest, std::asin(sine) * 180.0 / 3.14159265358979323846);
    }
    return nearest;
}

// Builds the colours in move order for the present draw mode. Returns null when the scheme is
// empty, the mode is not handled here, or the kinematics throw. The mode and scheme are stored
// before those exits, for RefreshView to compare with.
std::shared_ptr<const std::vector<cadcam::qvTPoint3d<float>>> qvVeskanFacade::ToolpathColors()
{
    typedef std::vector<cadcam::qvTPoint3d<float>> Colors;
    const int mode =
        m_toolpathManager.IsNull() ? 0 : m_toolpathManager->GetGraphicIniParams().GetDrawMode();
    const Scheme scheme = GetToolpathColorScheme(mode);
    m_toolpathDrawMode = mode;
    m_toolpathScheme = std::make_shared<Scheme>(scheme);
    const bool perOperation =
        mode == Scheme::kByTool || mode == Scheme::kByOperation || mode == Scheme::kSequence;
    const bool interval = mode == Scheme::kSegmentLength || mode == Scheme::kOrientationChange ||
                          mode == Scheme::kAngleChangeAxis1 || mode == Scheme::kAngleChangeAxis2 ||
                          mode == Scheme::kAngleScaleAxis1 || mode == Scheme::kAngleScaleAxis2 ||
                          mode == Scheme::kAxisPole || mode == Scheme::kToolAxisChange;
    const bool keyed = mode == Scheme::kMoveKind || mode == Scheme::kRotaryReversalAxis1 ||
                       mode == Scheme::kRotaryReversalAxis2 || mode == Scheme::kLinearReversal ||
                       mode == Scheme::kLeadLink || mode == Scheme::kCutting;
    if (scheme.Empty() || !(perOperation || interval || keyed))
        return nullptr;
    // The first or second rotary axis of the modes that name one.
    const size_t rotary =
        kFirstRotaryAxis + (mode == Scheme::kAngleChangeAxis2 || mode == Scheme::kAngleScaleAxis2 ||
                                    mode == Scheme::kRotaryReversalAxis2
                                ? 1
                                : 0);
    std::shared_ptr<Colors> colors = std::make_shared<Colors>();
    const auto& operations = m_operations.GetStore()->GetOperations();
    std::vector<veskan::qvToolPose> poses;
    try
    {
        for (size_t o = 0; o < operations.size(); ++o)
        {
            // Also the fallback: it stays when no record names this operation or, in the keyed
            // modes, when no entry has the move's key. The scheme is known to have a first entry
            // at this point.
            mmedia::qvColor operationColor = scheme.GetListBegin()->second;
            if (mode == Scheme::kSequence)
                operationColor = (scheme.GetListBegin() + o % scheme.Size())->second;
            else if (perOperation)
            {
                // The record of the operation names its entry.
                std::string key;
                float r = 0, g = 0, b = 0;
                for (const Scheme::OpInfoStruct& record : scheme.GetOpInfoList())
                    if (record.m_operationIndex == static_cast<int>(o) &&
                        scheme.GetRGB(record.m_toolIndex, key, r, g, b))
                        operationColor = mmedia::qvColor(r, g, b);
            }
            const auto& moves = operations[o].m_moves;
            // Per axis the way it last travelled: +1, -1, or 0 before it moved.
            std::vector<double> lastWays;
            std::vector<double> before, values;
            // Per operation, not per move: a path may have a million moves.
            const std::vector<size_t> sources = AxisSources(o);
            for (size_t m = 0; m < moves.size(); ++m)
            {
                mmedia::qvColor color = operationColor;
                // Colouring by operation needs no axis values, so the work per move is spared in
                // those modes.
                if (!perOperation)
                {
                    const std::vector<double> posted = PostedValues(*moves[m]);
                    MachineValuesFrom(sources, posted.data(), posted.size(), values);
                }
                if (keyed)
                {
                    std::string key;
                    if (mode == Scheme::kMoveKind)
                        key = moves[m]->GetRapid() ? "rapid" : "feed";
                    else if (mode == Scheme::kLeadLink)
                        key = LeadLinkKey(*moves[m]);
                    else if (mode == Scheme::kCutting)
                        key = LeadLinkKey(*moves[m]) == "cut" ? "cutting" : "not cutting";
                    else
                    {
                        lastWays.resize(values.size(), 0.0);
                        bool reversed = false;
                        // The first move has nothing to be compared with. The bounds also hold
                        // when two neighbouring moves differ in their number of values.
                        for (size_t k = 0; m > 0 && k < values.size() && k < before.size(); ++k)
                        {
                            const bool wanted =
                                mode == Scheme::kLinearReversal
                                    ? m_machineAxes[k].GetAxisType() == qvVeskanAxis::Linear
                                    : k == rotary;
                            // Every axis keeps its way, asked for or not.
                            if (Reverses(values[k] - before[k], lastWays[k]) && wanted)
                                reversed = true;
                        }
                        key = reversed ? "reversal" : "no reversal";
                    }
                    for (auto entry = scheme.GetListBegin(); entry != scheme.GetListEnd(); ++entry)
                        if (entry->first == key)
                            color = entry->second;
                }
                else if (interval)
                {
                    // Stays 0 for the first move of an operation in the modes that measure a
                    // change, and also when MovePoses gives nothing to measure.
                    double value = 0.0;
                    if (mode == Scheme::kAngleScaleAxis1 || mode == Scheme::kAngleScaleAxis2)
                        value = rotary < values.size() ? values[rotary] : 0.0;
                    else if (mode == Scheme::kAxisPole)
                        value = PoleAngle(values);
                    else if (m > 0 && MovePoses(o, m, poses))
                    {
                        // Only the first and last pose of the move are compared, so the segment
                        // length is the straight distance between its ends, whatever lies between
                        // them.
                        const veskan::qvToolPose& from = poses.front();
                        const veskan::qvToolPose& to = poses.back();
                        if (mode == Scheme::kSegmentLength)
                        {
                            const cadcam::qvTPoint3d<double> d = to.m_tip - from.m_tip;
                            value = std::sqrt(d.Dot(d));
                        }
                        else if (mode == Scheme::kOrientationChange ||
                                 mode == Scheme::kToolAxisChange)
                            // The workpiece's frame is a rigid turn of the
                            // machine's: the angle between two tool axes is
                            // the same in both, so both modes measure it, each
                            // against its own scheme.
                            value = AngleBetween(from.m_axis, to.m_axis);
                        else
                            // The change of the first or second rotary axis.
                            value = rotary < values.size() && rotary < before.size()
                                        ? std::fabs(values[rotary] - before[rotary])
                                        : 0.0;
                    }
                    color = IntervalColor(mode, scheme, value);
                }
                colors->push_back(ToPoint(color));
                // Hands this move's values on as the earlier ones for the next move without
                // copying them. It must come after the colour is settled, as the comparisons above
                // need both sets.
                before.swap(values);
            }
        }
    }
    catch (const misc::qvException&)
    {
        // Colours gathered so far are dropped as a whole, so the view gets either a complete list
        // or none.
        return nullptr;
    }
    return colors;
}
