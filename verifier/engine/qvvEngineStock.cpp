// Stock and target of the engine: the set-up of the workpiece and of the
// target from boxes, cylinders and meshes, the target job, the constrain
// area, the export of the stock and the target's display settings.
#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvMeshRepair.h"
#include "verifier/engine/qvvThread.h"
#include "verifier/engine/qvvZooming.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvEngineLog.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvMemoryStatus.h"
#include "verifier/util/qvvNcLogger.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvRotationalFieldSTLConverter.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <mutex>
#include <sstream>
#include <string>

namespace Verifier
{

namespace
{

// Progress kinds the host is told about.
constexpr int32_t kProgressTarget = 1;
constexpr int32_t kProgressStockMesh = 2;
// Segments around the axis of a turned stock written as STL.
constexpr int32_t kTurningStlSegments = 48;
// "Use3xGECalculationMode": never repair and never the distance tool, or
// always both.
constexpr int32_t kGeModeNever = 1;
constexpr int32_t kGeModeAlways = 2;
// The turning spindle modes that show the rotational view.
constexpr int32_t kSpindleAlwaysTurning = 1;
constexpr int32_t kSpindleTurningByWorkpiece = 2;

std::string Text(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string CornerText(float x, float y, float z)
{
    return "[" + Text(x) + "," + Text(y) + "," + Text(z) + "]";
}

// The triangle mesh of a triangulation, in the triangulation's units.
misc::qvAutoPointer<cadcam::qvTMesh<float>>
ToTriangleMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& triangulation)
{
    typedef cadcam::qvTMesh<float> Mesh;
    if (triangulation.IsNull())
        return misc::qvAutoPointer<Mesh>();
    misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList());
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    if (!triangulation->GetPointList().IsNull())
    {
        points->reserve(triangulation->GetPointList()->size());
        for (const qvvVertexDataPoint& point : *triangulation->GetPointList())
            points->push_back(cadcam::qvTPoint3d<float>(point.x, point.y, point.z));
    }
    if (!triangulation->GetTriangleList().IsNull())
        *triangles = *triangulation->GetTriangleList();
    return misc::qvAutoPointer<Mesh>(new Mesh(points, triangles, triangulation->GetUnits()));
}

// Exports every cell of the dexel block into the mesh or, without one, into
// the writer, which is the workpiece's triangle sink meanwhile. The sink and
// the manager's minimum cube size are put back however the export ends.
void ExportThroughRenderManager(qvvExtFieldWorkpiece& workpiece, cadcam::qvTMesh<float>* mesh,
                                const misc::qvAutoPointer<qvvBinarySTLWriter>& writer)
{
    class Restore
    {
    public:
        Restore(qvvExtFieldWorkpiece& workpiece,
                const misc::qvAutoPointer<qvvBinarySTLWriter>& sink)
            : m_workpiece(workpiece), m_sink(workpiece.GetTriangleSink()),
              m_cubeSize(workpiece.GetRenderManager().GetMinimumCubeSize())
        {
            m_workpiece.SetTriangleSink(sink);
            m_workpiece.GetRenderManager().SetMinimumCubeSize(1);
        }
        ~Restore()
        {
            m_workpiece.GetRenderManager().SetMinimumCubeSize(m_cubeSize);
            m_workpiece.SetTriangleSink(m_sink);
        }
        Restore(const Restore&) = delete;
        Restore& operator=(const Restore&) = delete;

    private:
        qvvExtFieldWorkpiece& m_workpiece;
        misc::qvAutoPointer<qvvBinarySTLWriter> m_sink;
        int32_t m_cubeSize;
    };
    const Restore restore(workpiece, writer);
    workpiece.GetRenderManager().UpdateRenderData(mesh, true, nullptr);
}

} // namespace

// Stock operations

void qvvEngine::SetStockCube(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    Trace() << "qvvEngine::SetStockCube"
            << "\n";
    QVV_DEBUG_LOG("SetStockCube()" + CornerText(minX, minY, minZ) + " / " +
                  CornerText(maxX, maxY, maxZ));
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetStockCube(minX, minY, minZ, maxX, maxY, maxZ);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogStockBox(minX, minY, minZ, maxX, maxY, maxZ);
    }

    qvvGeometry geometry;
    geometry.SetBox(qvvGeometry::Point(minX, minY, minZ), qvvGeometry::Point(maxX, maxY, maxZ));
    SetStock(geometry);
}

void qvvEngine::SetStockCylinder(float height, float radius, cadcam::qvTPoint3d<float> basePoint,
                                 cadcam::qvTPoint3d<float> axis)
{
    Trace() << "qvvEngine::SetStockCylinder height=" << height << " radius=" << radius << "\n";
    QVV_DEBUG_LOG("SetStockCylinder()");
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetStockCylinder(height, radius, basePoint, axis);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogStockCylinder(height, radius, basePoint.x, basePoint.y, basePoint.z,
                                         axis.x, axis.y, axis.z);
    }

    // The geometry refuses a slanted axis before the old stock is touched.
    qvvGeometry geometry;
    geometry.SetCylinder(height, radius, basePoint, axis);
    SetStock(geometry);
}

void qvvEngine::SetMesh(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh)
{
    Trace() << "qvvEngine::SetMesh "
            << "\n";
    // Without a mesh there is no box to build on: refused while the old
    // stock still stands.
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    if (m_progressHandler != nullptr)
        m_progressHandler->SetStepKind(kProgressStockMesh);
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMesh(mesh);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogStockMesh(mesh);
    }
    if (qvvEngineDebug::GetInstance()->TryMeshRepair)
        qvvMeshRepair().CloseBorders(mesh);

    // The target job reads the gouge state: it must be done first.
    WaitForTarget();
    m_gougeList.clear();
    m_gougeListValid = false;
    QVV_DEBUG_LOG("qvvEngine::SetMesh ");
    qvvEngineLog::LogMesh(mesh, qvvEngineLog::WORKPIECE, "Stock");

    qvvGeometry geometry;
    geometry.SetMesh(mesh);
    SetStock(geometry);
}

int qvvEngine::SetStock(qvvGeometry geometry)
{
    m_storedStock = misc::qvAutoPointer<qvvGeometry>(new qvvGeometry(geometry));
    QVV_DEBUG_LOG("Begin - qvvEngine::SetStock()");
    misc::qvPerformanceTimer stopwatch;
    stopwatch.Start();

    // Built before anything is released, so that an unknown data model
    // leaves the old stock, target and moves as they were.
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    CreateWorkpiece(workpiece, m_settings.m_engineValue);

    m_output = misc::qvAutoPointer<qvv3DOutput>();
    m_simulationList.Clear();
    m_measurementPoints.clear();
    m_measurementDistances.clear();
    m_distancePending = false;
    ReleaseRenderInstances();
    ReleaseWorkpiece(m_target);
    const float oldPrecision = m_workpiece.IsNull() ? 1.0f : m_workpiece->GetRequestedPrecision();
    ReleaseWorkpiece(m_workpiece);
    // A zoom belongs to the stock it was made on: its full-size backups
    // would otherwise come back at the next zoom-out.
    m_zooming->ResetZoom();

    const qvvFloatBox box = geometry.GetBoundingBox();
    workpiece->SetPrecision(m_settings.m_precision);
    workpiece->SetTolerance(m_settings.m_initialStockTolerance);
    if (m_constrainEnabled)
        workpiece->SetConstraintBox(ConstrainCorner(m_constrainMin, box.m_min.z),
                                    ConstrainCorner(m_constrainMax, box.m_max.z));

    int memory = workpiece->CheckMemoryFor(m_settings.m_precision, box);
    // A coarser old grid needs fewer cells: only then is a retry worth it.
    if (memory == QVV_MEMORY_NOT_ENOUGH && oldPrecision > m_settings.m_precision)
    {
        ReportWarning("Not enough memory! Try old Precision");
        QVV_DEBUG_LOG("Old precision: " + Text(oldPrecision));
        m_settings.m_precision = oldPrecision;
        workpiece->SetPrecision(oldPrecision);
        LogMemoryStatus();
        memory = workpiece->CheckMemoryFor(oldPrecision, box);
    }
    if (memory == QVV_MEMORY_LOW)
        ReportWarning("Memory is low");
    else if (memory == QVV_MEMORY_CRITICAL)
        ReportWarning("Memory is critical");
    else if (memory == QVV_MEMORY_NOT_ENOUGH)
        Fail("Oribel: Not enough main memory for stock modell! Initialization canceled");

    m_settings.GetWorkpieceColorSchemes()->SetMeshColor(m_meshColor);
    workpiece->SetColorSchemes(m_settings.GetWorkpieceColorSchemes());
    // The step bound of the trace conversion, from the precision in use.
    workpiece->SetBasePrecisionValue(m_settings.m_precision * m_settings.m_precisionFactor);
    workpiece->SetGeometry(geometry);
    if (qvvExtFieldWorkpiece* extField =
            dynamic_cast<qvvExtFieldWorkpiece*>(workpiece.GetPointer()))
    {
        extField->GetRenderManager().SetNoRefinement(m_settings.m_stockFlagA ? 1 : 0);
        extField->GetRenderManager().SetSequential(m_settings.m_stockFlagB ? 1 : 0);
    }
    // Only a fully built stock becomes the active one.
    m_workpiece = workpiece;

    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    QVV_DEBUG_LOG("qvvEngine::SetGeometry() - done in " +
                  Text(float(stopwatch.GetElapsedSeconds())) + "sec.");
    return 0;
}

cadcam::qvTPoint3d<float> qvvEngine::ConstrainCorner(const cadcam::qvTPoint3d<float>& corner,
                                                     float z)
{
    // The area limits x and y only; z is the geometry's own.
    return cadcam::qvTPoint3d<float>(corner.x, corner.y, z);
}

// Target

int qvvEngine::SetTarget(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh, bool bTryToCloseBorders,
                         bool bAlwaysUseDistanceTool)
{
    Trace() << "qvvEngine::SetTarget bTryToCloseBorders=" << bTryToCloseBorders << "\n";
    // Checked here rather than in the job, so that the host learns of it.
    if (m_workpiece.IsNull() && !mesh.IsNull())
    {
        qvvGeometry geometry;
        geometry.SetMesh(mesh);
        m_storedTarget = misc::qvAutoPointer<qvvGeometry>(new qvvGeometry(geometry));
        ReportError("SetTarget: no stock present. Please set stock first.");
        return 3;
    }
    // The full-size target kept aside by a zoom would come back at the next
    // zoom-out: the new target is made for the full-size stock instead.
    if (m_zooming->GetZoomLevel() > 1 && !mesh.IsNull())
    {
        WaitForTarget();
        m_zooming->DecreaseZoom();
    }
    if (m_threadHandler == nullptr)
    {
        RunTargetJob(mesh, bTryToCloseBorders, bAlwaysUseDistanceTool);
        return 0;
    }
    WaitForTarget();
    misc::qvAutoPointer<misc::qvExceptionCatcher> job(new misc::qvExceptionCatcher(
        [this, mesh, bTryToCloseBorders, bAlwaysUseDistanceTool]()
        { RunTargetJob(mesh, bTryToCloseBorders, bAlwaysUseDistanceTool); }));
    misc::qvAutoPointer<qvvThread> thread = qvvThread::Create(job);
    m_targetThreads.Add(thread);
    thread->Start();
    return 0;
}

void qvvEngine::RunTargetJob(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh,
                             bool bTryToCloseBorders, bool bAlwaysUseDistanceTool)
{
    QVV_DEBUG_LOG("qvvEngine::SetTarget()- start ");
    misc::qvPerformanceTimer stopwatch;
    stopwatch.Start();
    if (mesh.IsNull())
    {
        QVV_DEBUG_LOG("qvvEngine::SetTarget() target mesh is null.  ");
        return;
    }
    if (m_progressHandler != nullptr)
        m_progressHandler->SetStepKind(kProgressTarget);
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTarget(mesh);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogTargetMesh(mesh);
    }
    qvvEngineLog::LogMesh(mesh, qvvEngineLog::TARGET, "");

    const int32_t geMode = qvvEngineDebug::GetInstance()->Use3xGECalculationMode;
    if (geMode != kGeModeNever && (geMode == kGeModeAlways || bTryToCloseBorders))
    {
        QVV_DEBUG_LOG("bTryToCloseBorders==true");
        qvvMeshRepair().CloseBorders(mesh);
    }
    else
    {
        QVV_DEBUG_LOG("bTryToCloseBorders==false");
    }
    if (geMode == kGeModeNever)
        m_alwaysUseDistanceTool = false;
    else if (geMode == kGeModeAlways)
        m_alwaysUseDistanceTool = true;
    else
        m_alwaysUseDistanceTool = bAlwaysUseDistanceTool;
    QVV_DEBUG_LOG(m_alwaysUseDistanceTool ? "SetAllwaysUseDistTool==true"
                                          : "SetAllwaysUseDistTool==false");

    qvvGeometry geometry;
    geometry.SetMesh(mesh);
    SetTarget(geometry);

    // Gouges found against the old target are stale.
    m_gougeList.clear();
    m_gougeListValid = false;
    // The comparer's set-up (the target mesh's query structures) belongs
    // to the target's preparation, on the job's thread.
    EnsureComparer();
    QVV_DEBUG_LOG("qvvEngine::SetTarget()- done in " + Text(float(stopwatch.GetElapsedSeconds())) +
                  "sec.");
}

int qvvEngine::SetTarget(qvvGeometry geometry)
{
    Trace() << "qvvEngine::SetTarget"
            << "\n";
    m_storedTarget = misc::qvAutoPointer<qvvGeometry>(new qvvGeometry(geometry));
    if (m_threadHandler != nullptr)
        WaitForDrawing();
    if (m_workpiece.IsNull())
    {
        ReportError("SetTarget: no stock present. Please set stock first.");
        return 3;
    }
    // The target lies on the stock's grid.
    geometry.SetBoundingBox(m_workpiece->GetGeometry().GetBoundingBox());
    const qvvFloatBox box = geometry.GetBoundingBox();

    misc::qvAutoPointer<qvvWorkpiece> target;
    CreateWorkpiece(target, m_settings.m_engineValue);
    ReleaseWorkpiece(m_target);
    if (m_constrainEnabled)
        target->SetConstraintBox(ConstrainCorner(m_constrainMin, box.m_min.z),
                                 ConstrainCorner(m_constrainMax, box.m_max.z));
    target->SetPrecision(m_settings.m_precision);

    const int memory = target->CheckMemoryFor(m_settings.m_precision, box);
    if (memory == QVV_MEMORY_LOW)
        ReportWarning("Memory is low");
    else if (memory == QVV_MEMORY_CRITICAL)
        ReportWarning("Memory is critical");
    else if (memory == QVV_MEMORY_NOT_ENOUGH)
    {
        ReportWarning("Memory is not available");
        Fail("Oribel: Not enough main memory for target modell! Initialization canceled");
    }

    target->SetComparerKind(m_alwaysUseDistanceTool ? 1 : 0);
    target->SetTarget(true);
    target->SetGeometry(geometry);
    m_target = target;
    m_targetDisplayListValid = 0;
    return 0;
}

// Constrain area and target display

void qvvEngine::SetConstrainArea(bool enabled, cadcam::qvTPoint2d<float> minimum,
                                 cadcam::qvTPoint2d<float> maximum)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetConstrainArea(enabled, minimum, maximum);
    m_constrainEnabled = enabled;
    m_constrainMin = cadcam::qvTPoint3d<float>(minimum.x, minimum.y, 0.0f);
    m_constrainMax = cadcam::qvTPoint3d<float>(maximum.x, maximum.y, 0.0f);
}

void qvvEngine::GetConstrainArea(bool& enabled, cadcam::qvTPoint2d<float>& minimum,
                                 cadcam::qvTPoint2d<float>& maximum)
{
    enabled = m_constrainEnabled;
    minimum = cadcam::qvTPoint2d<float>(m_constrainMin.x, m_constrainMin.y);
    maximum = cadcam::qvTPoint2d<float>(m_constrainMax.x, m_constrainMax.y);
}

int qvvEngine::SetTargetVisibility(bool visible)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTargetVisibility(visible);
    m_settings.m_showTarget = visible;
    return 0;
}

void qvvEngine::SetTargetColor(float red, float green, float blue, float alpha)
{
    const qvvColor colour(red, green, blue, alpha);
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = m_settings.GetTargetColorSchemes();
    if (schemes->GetMeshColor() == colour)
        return;
    schemes->SetMeshColor(colour);
    m_targetDisplayListValid = 0;
}

// Stock queries and changes

bool qvvEngine::Combine(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordCombine(mesh);
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    // The vertex data of a united mesh: smoothed across edges of up to 15
    // degrees, made by no move, in no chunk.
    constexpr double kCombineCreaseAngle = 15.0;
    constexpr float kCombineVertexValue = -1.0f;
    constexpr float kCombineVertexMarker = -2147483648.0f;
    // The triangles turned to face out of the volume.
    const cadcam::qvTMeshVNorm<float> smooth(*mesh, kCombineCreaseAngle, true);
    const misc::qvAutoPointer<qvvVertexDataMesh> united = ConvertToVertexDataMesh(smooth);
    const std::vector<qvvPoint3f>& normals = smooth.GetVertexNormals();
    qvvVertexDataMesh::PointList& points = *united->GetPointList();
    for (size_t i = 0; i < points.size(); ++i)
    {
        qvvVertexData& data = points[i].m_data;
        if (i < normals.size())
        {
            data.m_normalX = normals[i].x;
            data.m_normalY = normals[i].y;
            data.m_normalZ = normals[i].z;
        }
        data.m_value = kCombineVertexValue;
        data.m_marker = kCombineVertexMarker;
    }
    m_lastCutResult = 0;
    if (!m_workpiece.IsNull() && m_workpiece->CombineMesh(united))
        m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_CHANGED_BLOCKS);
    return true;
}

misc::qvAutoPointer<cadcam::qvTMesh<float>> qvvEngine::GetStockMesh(const std::string* fileName)
{
    typedef misc::qvAutoPointer<cadcam::qvTMesh<float>> MeshPointer;
    if (m_workpiece.IsNull())
        return MeshPointer();
    ApplyBufferedCuts();
    qvvWorkpiece& workpiece = *m_workpiece;

    if (qvvExtFieldWorkpiece* extField = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece))
    {
        const qvvTurningSpindleState& state = extField->GetTurningSpindleState();
        const bool turning = m_turningSpindleMode == kSpindleAlwaysTurning ||
                             (m_turningSpindleMode == kSpindleTurningByWorkpiece &&
                              (state.m_initialised || state.m_atEnd));
        if (turning && fileName != nullptr)
        {
            const float tolerance =
                1.0f - static_cast<float>(qvvEngineDebug::GetInstance()->_3xEdgesTreshold);
            qvvDexelField2d& field =
                extField->GetRotationalFieldInstance().GetUpdatedRotationalFieldInstance(
                    m_turningRotaryAxis, true);
            qvvRotationalFieldSTLConverter::SaveSTL(field, m_turningRotaryAxis, *fileName,
                                                    tolerance, kTurningStlSegments);
            return MeshPointer();
        }
        if (extField->HasThreeViews())
        {
            extField->FlushAllIntersectionStructures();
            // The render manager's export gives the surface that is drawn:
            // untouched cells as their piece of the stock box, the others
            // meshed at the finest cube size.
            if (fileName != nullptr)
            {
                misc::qvAutoPointer<qvvBinarySTLWriter> writer(new qvvBinarySTLWriter(*fileName));
                ExportThroughRenderManager(*extField, nullptr, writer);
                writer->Close();
                return MeshPointer();
            }
            MeshPointer mesh(new cadcam::qvTMesh<float>(GetWorkpieceUnits(*extField)));
            ExportThroughRenderManager(*extField, mesh.GetPointer(),
                                       misc::qvAutoPointer<qvvBinarySTLWriter>());
            return mesh;
        }
    }

    // A triangulator that keeps its own tessellation (the height field's)
    // takes the cuts made since it was last asked.
    workpiece.RefreshTriangulator();
    if (fileName == nullptr)
        return ToTriangleMesh(workpiece.GetSubVolumeMeshInWorld(-1));
    qvvBinarySTLWriter writer(*fileName);
    const float* origin = workpiece.GetOrigin();
    const qvvPoint3f position(origin[0], origin[1], origin[2]);
    const misc::qvAutoPointer<qvvWorkpiece::RenderBlocks>& blocks = workpiece.GetSubVolumeList();
    if (blocks.IsNull() || blocks->empty())
        workpiece.TriangulateSubvolume(&writer, position, -1);
    else
        for (size_t block = 0; block < blocks->size(); ++block)
            workpiece.TriangulateSubvolume(&writer, position, static_cast<int32_t>(block));
    writer.Close();
    return MeshPointer();
}

bool qvvEngine::IsWorkpieceRotational()
{
    qvvExtFieldWorkpiece* extField = dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer());
    if (extField == nullptr)
        return false;
    extField->FlushAllIntersectionStructures();
    return qvvConvert3dToRotational::IsRotational(*extField, m_turningRotaryAxis);
}

} // namespace Verifier
