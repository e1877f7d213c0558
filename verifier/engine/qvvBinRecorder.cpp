/*
 * Turns each recorded verifier call into one block of a compressed call log. A Record method
 * builds a Block, whose constructor takes the recorder's mutex and writes the id; the Block's
 * helpers then append the arguments, and the mutex is released when the Block is destroyed. A
 * block carries neither a length nor an end mark, so the id alone tells a reader what follows.
 * Ids, value types and value order are therefore the file format, and a change to one of them here
 * needs the same change in whatever reads the log.
 */
#include "verifier/engine/qvvBinRecorder.h"

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvCallLogPointList.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvDebugLog.h"

namespace Verifier
{

namespace
{

// The call log is always compressed.
constexpr bool kCallLogCompressed = true;

// Call this before a Block is constructed, because the Block's constructor already writes the id.
// It takes any qvAutoPointer, so meshes and tools share the one check.
template <class T> void RequireObject(const misc::qvAutoPointer<T>& pointer)
{
    if (pointer.IsNull())
        misc::ThrowNullPointerAccess();
}

} // namespace

// Holds the recorder's lock from the block id to the last payload value.
class qvvBinRecorder::Block
{
public:
    // The members are initialised in declaration order, so the mutex is held before the stream is
    // touched. The mutex is not recursive: a second Block, or a call to Close, on the same thread
    // while this one lives would lock it twice.
    Block(qvvBinRecorder& recorder, uint32_t id)
        : m_lock(recorder.m_mutex), m_stream(*recorder.m_stream)
    {
        U32(id);
    }

    // The parameter type picks the writer's overload, so the type in the file is fixed by the
    // helper and not by what the caller passes. Signed callers cast first: -1 goes out as
    // 4294967295 and has to be cast back when read.
    void U32(uint32_t value) { m_stream.GetBasicWriter() << value; }
    void I32(int32_t value) { m_stream.GetBasicWriter() << value; }
    void F32(float value) { m_stream.GetBasicWriter() << value; }
    void Byte(bool value) { m_stream.GetBasicWriter() << value; }
    // Coordinates are floats in memory but doubles in the log. Widening is exact, so narrowing
    // back to float returns the recorded value.
    void P2(const Point2& point)
    {
        m_stream.GetBasicWriter() << static_cast<double>(point.x);
        m_stream.GetBasicWriter() << static_cast<double>(point.y);
    }
    void P3(const Point3& point)
    {
        m_stream.GetBasicWriter() << static_cast<double>(point.x);
        m_stream.GetBasicWriter() << static_cast<double>(point.y);
        m_stream.GetBasicWriter() << static_cast<double>(point.z);
    }
    // Mixes widths: three doubles for the position, then four floats for the orientation with w in
    // front of x, y and z. A reader that expects one width or puts w last goes out of step or gets
    // a wrong rotation.
    void FrameValue(const Frame& frame)
    {
        P3(frame.m_position);
        F32(frame.m_orientation.w);
        F32(frame.m_orientation.x);
        F32(frame.m_orientation.y);
        F32(frame.m_orientation.z);
    }
    void Text(const std::string& text) { m_stream.GetBasicWriter() << text; }
    void Mesh(const cadcam::qvTMesh<float>& mesh) { WriteMesh(m_stream, mesh); }
    // The units go in front of the tool data and through the same cadcam writer, so a reader has
    // them before it meets the tool.
    void Tool(const cadcam::qvTool& tool)
    {
        m_stream.GetCadcamWriter() << tool.GetUnits();
        m_stream.GetCadcamWriter().WriteTool(tool);
    }
    void Points(const std::vector<Point3>& points) { WriteCallLogPointList(m_stream, points); }

private:
    // Declared ahead of the stream reference so that it is initialised first and released last;
    // keep the two in this order.
    std::lock_guard<std::mutex> m_lock;
    VerifierUtil::qvvBinOutputStream& m_stream;
};

// If opening the stream throws, the object was never constructed and its destructor does not run.
// The other methods can therefore use m_stream without a null check.
qvvBinRecorder::qvvBinRecorder(const std::string& fileName)
    : m_fileName(fileName),
      m_stream(new VerifierUtil::qvvBinOutputStream(fileName, kCallLogCompressed))
{
}

qvvBinRecorder::~qvvBinRecorder()
{
    // An exception that leaves a destructor ends the program, so a failed close is caught and
    // logged here. Callers who need to know about the failure must call Close themselves.
    try
    {
        // Also runs after an explicit Close, in which case the stream's own Close is called a
        // second time.
        Close();
    }
    catch (const misc::qvException& e)
    {
        QVV_DEBUG_LOG("qvvBinRecorder: call log " + m_fileName +
                      " not written: " + e.GetCompleteErrorMessage());
    }
}

void qvvBinRecorder::Close()
{
    // Waits for a block being written on another thread, so the stream is not closed between an id
    // and its payload.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stream->Close();
}

void qvvBinRecorder::RecordSetMesh(const MeshPtr& mesh)
{
    RequireObject(mesh);
    // The unnamed Block lives until the end of the full statement, so the lock covers the id and
    // the whole mesh. The one-line methods below rely on this; those that write several values
    // need a named Block to keep the lock between them.
    Block(*this, 1).Mesh(*mesh);
}

void qvvBinRecorder::RecordSetConstrainArea(bool enabled, Point2 minimum, Point2 maximum)
{
    Block block(*this, 2);
    block.Byte(enabled);
    block.P2(minimum);
    block.P2(maximum);
}

void qvvBinRecorder::RecordSetOperation(int operation)
{
    Block(*this, 3).U32(static_cast<uint32_t>(operation));
}

void qvvBinRecorder::RecordSetOperationId(int operationId)
{
    Block(*this, 4).U32(static_cast<uint32_t>(operationId));
}

void qvvBinRecorder::RecordSetToolColor(float red, float green, float blue)
{
    Block block(*this, 5);
    block.F32(red);
    block.F32(green);
    block.F32(blue);
}

// Unlike the overload above, which writes three floats, this one sends its colours through P3, so
// the payload is twelve doubles. The two need different ids because the reader cannot tell them
// apart otherwise.
void qvvBinRecorder::RecordSetToolColor(Point3 edge, Point3 nonCuttingEdge, Point3 arbor,
                                        Point3 holder)
{
    Block block(*this, 6);
    block.P3(edge);
    block.P3(nonCuttingEdge);
    block.P3(arbor);
    block.P3(holder);
}

void qvvBinRecorder::RecordCombine(const MeshPtr& mesh)
{
    RequireObject(mesh);
    Block(*this, 10).Mesh(*mesh);
}

void qvvBinRecorder::RecordCircularCut(const Frame& from, const Frame& to, const Point3& centre,
                                       const Point3& normal)
{
    Block block(*this, 11);
    block.FrameValue(from);
    block.FrameValue(to);
    block.P3(centre);
    block.P3(normal);
}

void qvvBinRecorder::RecordStopRecord()
{
    // Constructing and dropping the Block is the whole write: the id goes out and the lock is
    // released at the semicolon. Calls without arguments are all recorded this way.
    Block(*this, 12);
}

void qvvBinRecorder::RecordSetMeshColor(float red, float green, float blue, float alpha)
{
    Block block(*this, 14);
    block.F32(red);
    block.F32(green);
    block.F32(blue);
    block.F32(alpha);
}

void qvvBinRecorder::RecordSetFeed(float feed)
{
    Block(*this, 15).F32(feed);
}

void qvvBinRecorder::RecordSetSpindleSpeed(float speed)
{
    Block(*this, 16).F32(speed);
}

void qvvBinRecorder::RecordSetMeshRenderMode(int renderMode)
{
    Block(*this, 17).U32(static_cast<uint32_t>(renderMode));
}

void qvvBinRecorder::RecordSetPrecision(float precision)
{
    Block(*this, 19).F32(precision);
}

void qvvBinRecorder::RecordSetTarget(const MeshPtr& mesh)
{
    RequireObject(mesh);
    Block(*this, 20).Mesh(*mesh);
}

void qvvBinRecorder::RecordSetTargetVisibility(bool visible)
{
    Block(*this, 21).Byte(visible);
}

void qvvBinRecorder::RecordSetDeviationOffset(float offset)
{
    Block(*this, 25).F32(offset);
}

void qvvBinRecorder::RecordSetMoveModes(bool checkEdge, bool checkArbor, bool checkHolder)
{
    Block block(*this, 26);
    block.Byte(checkEdge);
    block.Byte(checkArbor);
    block.Byte(checkHolder);
}

// The second flag here is the non-cutting edge, while in the three-flag overload it is the arbor.
// Blocks 26 and 27 thus differ in meaning as well as in length.
void qvvBinRecorder::RecordSetMoveModes(bool checkEdge, bool checkNCEdge, bool checkArbor,
                                        bool checkHolder)
{
    Block block(*this, 27);
    block.Byte(checkEdge);
    block.Byte(checkNCEdge);
    block.Byte(checkArbor);
    block.Byte(checkHolder);
}

void qvvBinRecorder::RecordSetRapidMode(bool rapid)
{
    Block(*this, 28).Byte(rapid);
}

void qvvBinRecorder::RecordSetWorkpieceVisibility(bool visible)
{
    Block(*this, 30).Byte(visible);
}

void qvvBinRecorder::RecordSetSectionPlane(const Point3& normal, float offset, bool enabled)
{
    Block block(*this, 31);
    block.P3(normal);
    block.F32(offset);
    block.Byte(enabled);
}

void qvvBinRecorder::RecordSetSectionMode(int sectionMode)
{
    Block(*this, 32).U32(static_cast<uint32_t>(sectionMode));
}

void qvvBinRecorder::RecordSelect(int x, int y, const Point3& vertex, float deviation)
{
    Block block(*this, 33);
    block.U32(static_cast<uint32_t>(x));
    block.U32(static_cast<uint32_t>(y));
    block.P3(vertex);
    block.F32(deviation);
}

void qvvBinRecorder::RecordSetLabelBackColor(const Point3& colour)
{
    Block(*this, 34).P3(colour);
}

void qvvBinRecorder::RecordSetLabelTextColor(const Point3& colour)
{
    Block(*this, 35).P3(colour);
}

void qvvBinRecorder::RecordSetLabelTransparency(float transparency)
{
    Block(*this, 36).F32(transparency);
}

void qvvBinRecorder::RecordSetDrawMode(qvVeskanVerifier::WorkpieceDrawModes mode)
{
    // The enumerator's number goes into the file, so renumbering the enum would change what
    // existing logs mean. The same holds for the other enum arguments recorded here.
    Block(*this, 37).U32(static_cast<uint32_t>(mode));
}

void qvvBinRecorder::RecordSetMoveDescription(const std::string& description)
{
    Block(*this, 39).Text(description);
}

void qvvBinRecorder::RecordDeleteChunk(int chunk)
{
    Block(*this, 40).U32(static_cast<uint32_t>(chunk));
}

void qvvBinRecorder::RecordForceDataModel(qvVeskanVerifier::WorkpieceRepresentation model)
{
    Block(*this, 42).U32(static_cast<uint32_t>(model));
}

void qvvBinRecorder::RecordSetTool(const cadcam::qvConstToolPtr& tool, int toolId)
{
    RequireObject(tool);
    Block block(*this, 43);
    // The id precedes the tool, the reverse of the parameter order. RecordSetTools writes each of
    // its entries in the same layout.
    block.U32(static_cast<uint32_t>(toolId));
    block.Tool(*tool);
}

void qvvBinRecorder::RecordCut(const Frame& from, const Frame& to)
{
    Block block(*this, 44);
    block.FrameValue(from);
    block.FrameValue(to);
}

// Has the same payload as RecordCut, two frames; only the block id tells a buffered cut from a
// direct one.
void qvvBinRecorder::RecordBufferedCut(const Frame& from, const Frame& to)
{
    Block block(*this, 45);
    block.FrameValue(from);
    block.FrameValue(to);
}

void qvvBinRecorder::RecordSimulateBufferedCuts(
    const qvVeskanVerifier::VerificationResultVector& results)
{
    Block block(*this, 46);
    // The count comes first because nothing marks the end of the list. Two results give 2, mask,
    // flag, mask, flag; an empty vector gives just 0.
    block.U32(static_cast<uint32_t>(results.size()));
    for (const qvVeskanVerifier::VerificationResult& result : results)
    {
        block.U32(static_cast<uint32_t>(result.m_collisionMask));
        block.Byte(result.m_cut);
    }
}

void qvvBinRecorder::RecordBufferedCircularCut(const Frame& from, const Frame& to,
                                               const Point3& centre, const Point3& normal)
{
    Block block(*this, 47);
    block.FrameValue(from);
    block.FrameValue(to);
    block.P3(centre);
    block.P3(normal);
}

void qvvBinRecorder::RecordOnSimulationEnded()
{
    Block(*this, 48);
}

void qvvBinRecorder::RecordSetCuttingPart(bool edge, bool nonCuttingEdge, bool arbor, bool holder)
{
    Block block(*this, 49);
    block.Byte(edge);
    block.Byte(nonCuttingEdge);
    block.Byte(arbor);
    block.Byte(holder);
}

void qvvBinRecorder::RecordSetTools(const qvVeskanVerifier::SetToolsParameters& tools)
{
    // Checks every tool before the block is opened. With a null second tool out of three, a check
    // inside the write loop would leave a block that announces three tools and holds one.
    for (const qvVeskanVerifier::ToolParameters& tool : tools)
        RequireObject(tool.m_tool);
    Block block(*this, 51);
    block.U32(static_cast<uint32_t>(tools.size()));
    for (const qvVeskanVerifier::ToolParameters& tool : tools)
    {
        block.U32(static_cast<uint32_t>(tool.m_toolId));
        block.Tool(*tool.m_tool);
    }
}

void qvvBinRecorder::RecordSetCurrentCutTool(int indexInArray)
{
    Block(*this, 52).U32(static_cast<uint32_t>(indexInArray));
}

void qvvBinRecorder::RecordSetCollisionTolerance(float tol)
{
    Block(*this, 53).F32(tol);
}

void qvvBinRecorder::RecordIncreaseZoom()
{
    Block(*this, 54);
}

void qvvBinRecorder::RecordDecreaseZoom()
{
    Block(*this, 55);
}

void qvvBinRecorder::RecordMarkChunks()
{
    Block(*this, 56);
}

void qvvBinRecorder::RecordSetStockCylinder(float height, float radius, const Point3& basePoint,
                                            const Point3& axis)
{
    Block block(*this, 60);
    // Writes eight plain floats, height and radius first. The points are spelled out by coordinate
    // instead of going through P3, which would write doubles and change the layout.
    for (float value :
         {height, radius, basePoint.x, basePoint.y, basePoint.z, axis.x, axis.y, axis.z})
        block.F32(value);
}

void qvvBinRecorder::RecordSetStockCube(float minX, float minY, float minZ, float maxX, float maxY,
                                        float maxZ)
{
    Block block(*this, 61);
    // Six floats, the three minimums before the three maximums, not minimum and maximum paired by
    // axis.
    for (float value : {minX, minY, minZ, maxX, maxY, maxZ})
        block.F32(value);
}

void qvvBinRecorder::RecordSetTargetTolerance(float tol)
{
    Block(*this, 62).F32(tol);
}

void qvvBinRecorder::RecordSetMoveID(float moveId)
{
    Block(*this, 63).F32(moveId);
}

void qvvBinRecorder::RecordDraw()
{
    Block(*this, 64);
}

void qvvBinRecorder::RecordSetReset()
{
    Block(*this, 65);
}

void qvvBinRecorder::RecordResetToInitialStock()
{
    Block(*this, 66);
}

void qvvBinRecorder::RecordThreadCut(const Frame& from, const Frame& to, float pitch, float offset,
                                     bool helical)
{
    Block block(*this, 67);
    block.FrameValue(from);
    block.FrameValue(to);
    block.F32(pitch);
    block.F32(offset);
    block.Byte(helical);
}

void qvvBinRecorder::RecordBufferedThreadCut(const Frame& from, const Frame& to, float pitch,
                                             float offset, bool helical)
{
    // Same layout as block 67, so a change to the thread payload has to be made in both methods.
    Block block(*this, 68);
    block.FrameValue(from);
    block.FrameValue(to);
    block.F32(pitch);
    block.F32(offset);
    block.Byte(helical);
}

void qvvBinRecorder::RecordSetSharpEdgeColor(float red, float green, float blue, float alpha)
{
    Block block(*this, 69);
    block.F32(red);
    block.F32(green);
    block.F32(blue);
    block.F32(alpha);
}

void qvvBinRecorder::RecordActivateThreads()
{
    Block(*this, 72);
}

void qvvBinRecorder::RecordActivateThreadsWithHandler()
{
    // The block is more than its id: one signed 32-bit zero follows, and a reader must consume it
    // to reach the next block.
    Block(*this, 73).I32(0);
}

void qvvBinRecorder::RecordSuspendThreads()
{
    Block(*this, 74);
}

void qvvBinRecorder::RecordSetTurningRotaryAxis(qvVeskanVerifier::TurningRotaryAxis axis)
{
    Block(*this, 75).U32(static_cast<uint32_t>(axis));
}

void qvvBinRecorder::RecordSetTurningSpindleMode(int mode)
{
    Block(*this, 76).U32(static_cast<uint32_t>(mode));
}

void qvvBinRecorder::RecordSelectSurfaceInfo(int x, int y, const float* matrix, bool position,
                                             bool normal, bool moveId)
{
    Block block(*this, 77);
    block.U32(static_cast<uint32_t>(x));
    block.U32(static_cast<uint32_t>(y));
    // Reads only the first element, and only when there is a matrix. A matrix that starts with 0
    // is recorded just like a missing one.
    block.F32(matrix != nullptr ? matrix[0] : 0.0f);
    block.Byte(position);
    block.Byte(normal);
    block.Byte(moveId);
}

void qvvBinRecorder::RecordStartEngagmentTracking(float sliceThickness)
{
    Block(*this, 88).F32(sliceThickness);
}

void qvvBinRecorder::RecordStopEngagmentTracking()
{
    Block(*this, 89);
}

void qvvBinRecorder::RecordSetMarkCollidingElements(bool mark)
{
    Block(*this, 94).Byte(mark);
}

void qvvBinRecorder::RecordDeleteChunksNotTouching(const std::vector<Point3>& points,
                                                   float distance)
{
    Block block(*this, 95);
    // The distance is written ahead of the points, the reverse of the parameter order.
    // RecordDeleteChunksTouching uses the same layout under id 96.
    block.F32(distance);
    block.Points(points);
}

void qvvBinRecorder::RecordDeleteChunksTouching(const std::vector<Point3>& points, float distance)
{
    Block block(*this, 96);
    block.F32(distance);
    block.Points(points);
}

void qvvBinRecorder::RecordGetColorScheme(qvVeskanVerifier::WorkpieceDrawModes mode)
{
    Block(*this, 97).U32(static_cast<uint32_t>(mode));
}

void qvvBinRecorder::RecordSetMarkCollidingElementsOnly(bool markOnly)
{
    Block(*this, 98).Byte(markOnly);
}

void qvvBinRecorder::RecordGetEngagementAngles()
{
    // Records that the query was made, not the angles it returned.
    Block(*this, 99);
}

void qvvBinRecorder::RecordSetRapidTolerance(float tol)
{
    Block(*this, 100).F32(tol);
}

void qvvBinRecorder::RecordSetRapidAccelerationTolerance(float tol)
{
    Block(*this, 101).F32(tol);
}

} // namespace Verifier
