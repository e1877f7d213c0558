/*
 * Wraps one engine object, m_engine, in the verifier interface. A call takes the same path
 * throughout: the arguments go unchanged to the engine method of the same name, and its result, if
 * it has one, comes straight back. No argument is checked, no setting is kept and nothing is
 * locked or caught here, so the rules on valid input, call order and threads are the engine's, and
 * its exceptions reach the caller. Only construction and destruction add something of their own, a
 * few log lines.
 */
#include "verifier/engine/OribelInterFace.h"

#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qvTMesh.h"
#include "verifier/util/qvvDebugLog.h"

namespace
{

// Handed to the log call as a separate argument, so the message texts themselves stay free of it.
const char* const kPluginDebugLinePrefix = "PLUGIN: ";

} // namespace

// Build-information lines go out whatever the debug settings say.
#define ORIBEL_PLUGIN_LINE(text)                                                                   \
    qvvDebugLogAlways(__FILE__, __LINE__, (text), kPluginDebugLinePrefix)

// Members are built before the constructor body runs, so the engine is complete by now and
// anything it logs while being built comes before these lines. If its constructor throws, none of
// them appears.
OribelInterFace::OribelInterFace()
{
    ORIBEL_PLUGIN_LINE("OribelInterFace::OribelInterFace()");
    ORIBEL_PLUGIN_LINE("DLL Version Info  ");
    // The std::string is needed because two string literals cannot be joined with +. The result
    // here is "String : N/A@0-developer"; the values are fixed text, not read from the running
    // module.
    ORIBEL_PLUGIN_LINE(std::string("String : ") + "N/A@0-developer");
    ORIBEL_PLUGIN_LINE(std::string("WPO : ") + "N/A");
    ORIBEL_PLUGIN_LINE(std::string("WChar type : ") + "N/A");
    ORIBEL_PLUGIN_LINE(std::string("Configuration : ") + "Release");
    ORIBEL_PLUGIN_LINE(std::string("Platform : ") + "x86");
}

// The engine is destroyed after this line, as a member.
OribelInterFace::~OribelInterFace()
{
    ORIBEL_PLUGIN_LINE("OribelInterFace::~OribelInterFace()");
}

// The int is handed on just as the engine gave it. This holds for the other setters that return an
// int too: their codes get no meaning in this class, so a caller has to read them by the engine's
// rules.
int OribelInterFace::ForceDataModel(WorkpieceRepresentation representation)
{
    return m_engine.ForceDataModel(representation);
}

// The return type needs its class qualifier because it stands before the class name; in a
// parameter list, which comes after it, the plain name is already looked up in class scope. The
// getters are not const, so they cannot be called through a const reference.
qvVeskanVerifier::WorkpieceRepresentation OribelInterFace::GetDataModel()
{
    return m_engine.GetDataModel();
}

void OribelInterFace::SetPrecision(float precision)
{
    m_engine.SetPrecision(precision);
}

float OribelInterFace::GetPrecision()
{
    return m_engine.GetPrecision();
}

void OribelInterFace::SetMesh(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh)
{
    m_engine.SetMesh(mesh);
}

// Height comes before radius, and both are floats, so the compiler accepts them the wrong way
// round. A cylinder 50 high with radius 10 is passed as 50, 10.
void OribelInterFace::SetStockCylinder(float height, float radius,
                                       cadcam::qvTPoint3d<float> basePoint,
                                       cadcam::qvTPoint3d<float> axis)
{
    m_engine.SetStockCylinder(height, radius, basePoint, axis);
}

// The three minimum values come first, then the three maximum values, not pairs per axis. A box
// from (0, 0, 0) to (100, 50, 20) is passed as 0, 0, 0, 100, 50, 20.
void OribelInterFace::SetStockCube(float minX, float minY, float minZ, float maxX, float maxY,
                                   float maxZ)
{
    m_engine.SetStockCube(minX, minY, minZ, maxX, maxY, maxZ);
}

void OribelInterFace::SetConstrainArea(bool enabled, cadcam::qvTPoint2d<float> minimum,
                                       cadcam::qvTPoint2d<float> maximum)
{
    m_engine.SetConstrainArea(enabled, minimum, maximum);
}

// The engine writes straight into the caller's variables. Nothing is given a default here, so
// whatever the engine leaves untouched keeps the value the caller put there. The other getters
// with reference parameters work the same way.
void OribelInterFace::GetConstrainArea(bool& enabled, cadcam::qvTPoint2d<float>& minimum,
                                       cadcam::qvTPoint2d<float>& maximum)
{
    m_engine.GetConstrainArea(enabled, minimum, maximum);
}

// The file name travels as a pointer and is not dereferenced on the way, so a null one reaches the
// engine as null.
misc::qvAutoPointer<cadcam::qvTMesh<float>>
OribelInterFace::GetStockMesh(const std::string* fileName)
{
    return m_engine.GetStockMesh(fileName);
}

void OribelInterFace::SetTool(cadcam::qvConstToolPtr pTool, int toolId)
{
    m_engine.SetTool(pTool, toolId);
}

void OribelInterFace::SetTools(const SetToolsParameters& tools)
{
    m_engine.SetTools(tools);
}

// Four colours, one for each tool part, share a single alpha. The overload is chosen by the
// argument types: points select this one, plain floats the one below.
void OribelInterFace::SetToolColor(cadcam::qvTPoint3d<float> edge,
                                   cadcam::qvTPoint3d<float> nonCuttingEdge,
                                   cadcam::qvTPoint3d<float> arbor,
                                   cadcam::qvTPoint3d<float> holder, float alpha)
{
    m_engine.SetToolColor(edge, nonCuttingEdge, arbor, holder, alpha);
}

// One colour given as separate channels, with no way to tell the tool parts apart; use the
// overload above when they need different colours.
void OribelInterFace::SetToolColor(float red, float green, float blue, float alpha)
{
    m_engine.SetToolColor(red, green, blue, alpha);
}

void OribelInterFace::SetToolVisibility(bool visible)
{
    m_engine.SetToolVisibility(visible);
}

void OribelInterFace::SetToolPosition(const MATH::Frame<float>& position)
{
    m_engine.SetToolPosition(position);
}

void OribelInterFace::SetToolDrawOption(bool option)
{
    m_engine.SetToolDrawOption(option);
}

void OribelInterFace::SetDisplayTool(cadcam::qvConstToolPtr pTool)
{
    m_engine.SetDisplayTool(pTool);
}

void OribelInterFace::SetOperation(int operation)
{
    m_engine.SetOperation(operation);
}

void OribelInterFace::SetOperationId(int operationId)
{
    m_engine.SetOperationId(operationId);
}

int OribelInterFace::SetFeed(float feed)
{
    return m_engine.SetFeed(feed);
}

int OribelInterFace::SetSpindleSpeed(float speed)
{
    return m_engine.SetSpindleSpeed(speed);
}

void OribelInterFace::SetTurningRotaryAxis(TurningRotaryAxis axis)
{
    m_engine.SetTurningRotaryAxis(axis);
}

qvVeskanVerifier::TurningRotaryAxis OribelInterFace::GetTurningRotaryAxis()
{
    return m_engine.GetTurningRotaryAxis();
}

void OribelInterFace::SetTurningSpindleMode(int mode)
{
    m_engine.SetTurningSpindleMode(mode);
}

int OribelInterFace::GetTurningSpindleMode()
{
    return m_engine.GetTurningSpindleMode();
}

void OribelInterFace::ResetTurningSpindleMode()
{
    m_engine.ResetTurningSpindleMode();
}

bool OribelInterFace::IsWorkpieceRotational()
{
    return m_engine.IsWorkpieceRotational();
}

// The two flags are both bool, so swapping them compiles. Closing the borders comes first, the
// distance tool second.
int OribelInterFace::SetTarget(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh,
                               bool bTryToCloseBorders, bool bAlwaysUseDistanceTool)
{
    return m_engine.SetTarget(mesh, bTryToCloseBorders, bAlwaysUseDistanceTool);
}

int OribelInterFace::SetTargetVisibility(bool visible)
{
    return m_engine.SetTargetVisibility(visible);
}

void OribelInterFace::SetTargetColor(float red, float green, float blue, float alpha)
{
    m_engine.SetTargetColor(red, green, blue, alpha);
}

void OribelInterFace::CalculateGougeExcess()
{
    m_engine.CalculateGougeExcess();
}

float OribelInterFace::GetTargetTolerance()
{
    return m_engine.GetTargetTolerance();
}

void OribelInterFace::SetTargetTolerance(float tol)
{
    m_engine.SetTargetTolerance(tol);
}

void OribelInterFace::SetCollisionTolerance(float tol)
{
    m_engine.SetCollisionTolerance(tol);
}

float OribelInterFace::GetCollisionTolerance()
{
    return m_engine.GetCollisionTolerance();
}

void OribelInterFace::SetRapidTolerance(float tol)
{
    m_engine.SetRapidTolerance(tol);
}

float OribelInterFace::GetRapidTolerance()
{
    return m_engine.GetRapidTolerance();
}

void OribelInterFace::SetRapidAccelerationTolerance(float tol)
{
    m_engine.SetRapidAccelerationTolerance(tol);
}

float OribelInterFace::GetRapidAccelerationTolerance()
{
    return m_engine.GetRapidAccelerationTolerance();
}

float OribelInterFace::GetInitialStockTolerance()
{
    return m_engine.GetInitialStockTolerance();
}

void OribelInterFace::SetInitialStockTolerance(float tol)
{
    m_engine.SetInitialStockTolerance(tol);
}

// One call here is exactly one engine cut. The two frames have the same type, so exchanging them
// would compile and describe the move in the opposite direction.
bool OribelInterFace::Cut(const MATH::Frame<float>& from, const MATH::Frame<float>& to)
{
    return m_engine.Cut(from, to);
}

// Takes an index into an array, whereas SetTool takes a toolId. Both are int and no translation
// between them happens here, so the caller must not mix them up.
void OribelInterFace::SetCurrentCutTool(int indexInArray)
{
    m_engine.SetCurrentCutTool(indexInArray);
}

uint32_t OribelInterFace::GetLastCutResult()
{
    return m_engine.GetLastCutResult();
}

// Has no return value, unlike Cut, so a caller cannot branch on the outcome of the move at this
// point.
void OribelInterFace::BufferedCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to)
{
    m_engine.BufferedCut(from, to);
}

// The reference returned is the one the engine gives back, not a copy, so it must not be used
// after the vector behind it is gone.
qvVeskanVerifier::VerificationResultVector&
OribelInterFace::SimulateBufferedCuts(VerificationResultVector& results)
{
    return m_engine.SimulateBufferedCuts(results);
}

void OribelInterFace::OnSimulationEnded()
{
    m_engine.OnSimulationEnded();
}

// The flags run from the cutting edge up to the holder: edge, non-cutting edge, arbor, holder.
// SetCuttingPart and the getters use the same order, which has to be kept because four bools give
// the compiler nothing to check.
int OribelInterFace::SetMoveModes(bool checkEdge, bool checkNCEdge, bool checkArbor,
                                  bool checkHolder)
{
    return m_engine.SetMoveModes(checkEdge, checkNCEdge, checkArbor, checkHolder);
}

// With three flags the second one is the arbor, not the non-cutting edge. Dropping the last
// argument of a four-flag call therefore still compiles but shifts the meaning: the old second
// flag now stands for the arbor and the old third for the holder. How the non-cutting edge is
// treated is left to the engine's own three-flag overload.
int OribelInterFace::SetMoveModes(bool checkEdge, bool checkArbor, bool checkHolder)
{
    return m_engine.SetMoveModes(checkEdge, checkArbor, checkHolder);
}

// Returns nothing, unlike SetMoveModes, so there is no code to test after the call.
void OribelInterFace::SetCurrentToolMoveModes(bool checkEdge, bool checkNCEdge, bool checkArbor,
                                              bool checkHolder)
{
    m_engine.SetCurrentToolMoveModes(checkEdge, checkNCEdge, checkArbor, checkHolder);
}

int OribelInterFace::GetMoveModes(bool& checkEdge, bool& checkNCEdge, bool& checkArbor,
                                  bool& checkHolder)
{
    return m_engine.GetMoveModes(checkEdge, checkNCEdge, checkArbor, checkHolder);
}

int OribelInterFace::SetCuttingPart(bool bEdge, bool bNCEdge, bool bArbor, bool bHolder)
{
    return m_engine.SetCuttingPart(bEdge, bNCEdge, bArbor, bHolder);
}

void OribelInterFace::SetCurrentToolCuttingPart(bool bEdge, bool bNCEdge, bool bArbor, bool bHolder)
{
    m_engine.SetCurrentToolCuttingPart(bEdge, bNCEdge, bArbor, bHolder);
}

int OribelInterFace::GetCuttingPart(bool& bEdge, bool& bNCEdge, bool& bArbor, bool& bHolder)
{
    return m_engine.GetCuttingPart(bEdge, bNCEdge, bArbor, bHolder);
}

int OribelInterFace::SetRapidMode(bool rapid)
{
    return m_engine.SetRapidMode(rapid);
}

bool OribelInterFace::Combine(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh)
{
    return m_engine.Combine(mesh);
}

// Centre and normal are the same type although one is a position and the other a direction; their
// order must match the engine's, since a swap would go through unnoticed by the compiler.
bool OribelInterFace::CircularCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to,
                                  const cadcam::qvTPoint3d<float>& centre,
                                  const cadcam::qvTPoint3d<float>& normal)
{
    return m_engine.CircularCut(from, to, centre, normal);
}

void OribelInterFace::BufferedCircularCut(const MATH::Frame<float>& from,
                                          const MATH::Frame<float>& to,
                                          const cadcam::qvTPoint3d<float>& centre,
                                          const cadcam::qvTPoint3d<float>& normal)
{
    m_engine.BufferedCircularCut(from, to, centre, normal);
}

// Pitch comes before offset, both as float. BufferedThreadCut takes the same arguments in the same
// order but gives no result back.
bool OribelInterFace::ThreadCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to,
                                float pitch, float offset, bool helical)
{
    return m_engine.ThreadCut(from, to, pitch, offset, helical);
}

void OribelInterFace::BufferedThreadCut(const MATH::Frame<float>& from,
                                        const MATH::Frame<float>& to, float pitch, float offset,
                                        bool helical)
{
    m_engine.BufferedThreadCut(from, to, pitch, offset, helical);
}

int OribelInterFace::SetReset()
{
    return m_engine.SetReset();
}

void OribelInterFace::ResetToInitialStock()
{
    m_engine.ResetToInitialStock();
}

void OribelInterFace::Draw()
{
    m_engine.Draw();
}

void OribelInterFace::SetDrawMode(WorkpieceDrawModes mode)
{
    m_engine.SetDrawMode(mode);
}

int OribelInterFace::SetMeshRenderMode(int renderMode)
{
    return m_engine.SetMeshRenderMode(renderMode);
}

// The observer is a raw pointer that this class neither stores nor deletes, so it stays the
// caller's object as far as this layer goes.
void OribelInterFace::UpdateRenderBlocks(Verifier::qvvExtFieldRenderObserver* receiver)
{
    m_engine.UpdateRenderBlocks(receiver);
}

int OribelInterFace::SetWorkpieceVisibility(bool visible)
{
    return m_engine.SetWorkpieceVisibility(visible);
}

void OribelInterFace::SetMeshColor(float red, float green, float blue, float alpha)
{
    m_engine.SetMeshColor(red, green, blue, alpha);
}

// Passes on the engine's raw pointer without a null test and without taking ownership.
qvVeskanVerifierColorScheme* OribelInterFace::GetColorScheme(WorkpieceDrawModes mode)
{
    return m_engine.GetColorScheme(mode);
}

void OribelInterFace::GetColorSchemeExtent(WorkpieceDrawModes mode, float& min, float& max)
{
    m_engine.GetColorSchemeExtent(mode, min, max);
}

void OribelInterFace::SetSharpEdgeColor(float red, float green, float blue, float alpha)
{
    m_engine.SetSharpEdgeColor(red, green, blue, alpha);
}

void OribelInterFace::GetSharpEdgeColor(float& red, float& green, float& blue, float& alpha)
{
    m_engine.GetSharpEdgeColor(red, green, blue, alpha);
}

// This flag and the one of SetMarkCollidingElementsOnly are sent separately. Nothing here ties
// them together, so setting one does not make this layer touch the other.
void OribelInterFace::SetMarkCollidingElements(bool mark)
{
    m_engine.SetMarkCollidingElements(mark);
}

void OribelInterFace::GetMarkCollidingElements(bool& mark)
{
    m_engine.GetMarkCollidingElements(mark);
}

void OribelInterFace::SetMarkCollidingElementsOnly(bool markOnly)
{
    m_engine.SetMarkCollidingElementsOnly(markOnly);
}

void OribelInterFace::GetMarkCollidingElementsOnly(bool& markOnly)
{
    m_engine.GetMarkCollidingElementsOnly(markOnly);
}

bool OribelInterFace::IsAvailable()
{
    return m_engine.IsAvailable();
}

void OribelInterFace::SetSectionPlane(cadcam::qvTPoint3d<float> normal, float offset, bool enabled)
{
    m_engine.SetSectionPlane(normal, offset, enabled);
}

void OribelInterFace::GetSectionPlane(cadcam::qvTPoint3d<float>& normal, float& offset,
                                      bool& enabled)
{
    m_engine.GetSectionPlane(normal, offset, enabled);
}

// The offset and the flag are const references here, while SetSectionPlane takes them by value.
// For the caller both forms read the same, and temporaries such as literals can be passed to
// either.
void OribelInterFace::SetSecondarySectionPlane(const cadcam::qvTPoint3d<float>& normal,
                                               const float& offset, const bool& enabled)
{
    m_engine.SetSecondarySectionPlane(normal, offset, enabled);
}

void OribelInterFace::GetSecondarySectionPlane(cadcam::qvTPoint3d<float>& normal, float& offset,
                                               bool& enabled)
{
    m_engine.GetSecondarySectionPlane(normal, offset, enabled);
}

// The two options are known only by position, so their order must stay the same here, in the
// getter below and in the engine.
void OribelInterFace::SetSectionPlaneParameters(const cadcam::qvTPoint3d<float>& colour,
                                                const float& alpha, const bool& firstOption,
                                                const bool& secondOption)
{
    m_engine.SetSectionPlaneParameters(colour, alpha, firstOption, secondOption);
}

void OribelInterFace::GetSectionPlaneParameters(cadcam::qvTPoint3d<float>& colour, float& alpha,
                                                bool& firstOption, bool& secondOption)
{
    m_engine.GetSectionPlaneParameters(colour, alpha, firstOption, secondOption);
}

void OribelInterFace::SetSectionMode(int sectionMode)
{
    m_engine.SetSectionMode(sectionMode);
}

int OribelInterFace::GetSectionMode()
{
    return m_engine.GetSectionMode();
}

// The matrix is the last argument here but the third in SelectSurfaceInfo. The hit data comes back
// through references, so the caller must supply variables for the vertex, the deviation and the
// move id.
bool OribelInterFace::Select(int x, int y, cadcam::qvTPoint3d<float>& vertex, float& deviation,
                             float& moveId, const float* matrix)
{
    return m_engine.Select(x, y, vertex, deviation, moveId, matrix);
}

// The outputs are pointers instead of references and go on untested, so a null one is for the
// engine to deal with. The position comes before the normal, and the two share a type.
bool OribelInterFace::SelectSurfaceInfo(int x, int y, const float* matrix,
                                        cadcam::qvTPoint3d<float>* position,
                                        cadcam::qvTPoint3d<float>* normal, float* moveId)
{
    return m_engine.SelectSurfaceInfo(x, y, matrix, position, normal, moveId);
}

void OribelInterFace::IncreaseZoom()
{
    m_engine.IncreaseZoom();
}

void OribelInterFace::DecreaseZoom()
{
    m_engine.DecreaseZoom();
}

// The index is not range-checked here, and the void return leaves no way to report a bad one; the
// same applies to the distances below.
void OribelInterFace::DeleteMeasurementPoint(int index)
{
    m_engine.DeleteMeasurementPoint(index);
}

void OribelInterFace::DeleteMeasurementDistance(int index)
{
    m_engine.DeleteMeasurementDistance(index);
}

void OribelInterFace::SetLabelBackColor(const cadcam::qvTPoint3d<float>& colour)
{
    m_engine.SetLabelBackColor(colour);
}

void OribelInterFace::SetLabelTextColor(const cadcam::qvTPoint3d<float>& colour)
{
    m_engine.SetLabelTextColor(colour);
}

void OribelInterFace::SetLabelTransparency(float transparency)
{
    m_engine.SetLabelTransparency(transparency);
}

float OribelInterFace::GetContourDistance(cadcam::qvTPoint3d<float> point,
                                          cadcam::qvTPoint3d<float> direction,
                                          misc::qvAutoPointer<ContourList> contours)
{
    return m_engine.GetContourDistance(point, direction, contours);
}

// Kept apart from ComputeStockVolume on purpose of the interface: the two reach different engine
// methods, so one must not be redirected to the other.
float OribelInterFace::GetStockVolume()
{
    return m_engine.GetStockVolume();
}

float OribelInterFace::ComputeStockVolume()
{
    return m_engine.ComputeStockVolume();
}

int OribelInterFace::SetMeasurementVisibility(bool visible)
{
    return m_engine.SetMeasurementVisibility(visible);
}

float OribelInterFace::GetDeviationOffset()
{
    return m_engine.GetDeviationOffset();
}

void OribelInterFace::SetDeviationOffset(float offset)
{
    m_engine.SetDeviationOffset(offset);
}

// The list is not cleared here, so entries it already holds are still there when the engine
// receives it. The int comes back beside the list and is not compared with its size.
int OribelInterFace::GetGougeList(float maxIgnoredGouge, std::vector<GougeReport>& list)
{
    return m_engine.GetGougeList(maxIgnoredGouge, list);
}

// The id is a float, which holds whole numbers without gaps only up to 16777216; an id of 16777217
// would arrive as 16777216.
void OribelInterFace::SetMoveID(float moveId)
{
    m_engine.SetMoveID(moveId);
}

void OribelInterFace::SetMoveDescription(std::string description)
{
    m_engine.SetMoveDescription(description);
}

void OribelInterFace::SetGougeVisibility(bool visible)
{
    m_engine.SetGougeVisibility(visible);
}

int OribelInterFace::MarkChunks()
{
    return m_engine.MarkChunks();
}

int OribelInterFace::DeleteChunk(int chunk)
{
    return m_engine.DeleteChunk(chunk);
}

// Has the same parameters as DeleteChunksTouching but the opposite choice of chunks, so mixing up
// the two names compiles and would remove the wrong ones.
void OribelInterFace::DeleteChunksNotTouching(const std::vector<cadcam::qvTPoint3d<float>>& points,
                                              float distance)
{
    m_engine.DeleteChunksNotTouching(points, distance);
}

void OribelInterFace::DeleteChunksTouching(const std::vector<cadcam::qvTPoint3d<float>>& points,
                                           float distance)
{
    m_engine.DeleteChunksTouching(points, distance);
}

// The file name is taken by value, so the caller's string is never changed by the call. The other
// methods that take a file name do the same.
void OribelInterFace::StartRecord(std::string file)
{
    m_engine.StartRecord(file);
}

void OribelInterFace::StartRecordFromSettings()
{
    m_engine.StartRecordFromSettings();
}

void OribelInterFace::StopRecord()
{
    m_engine.StopRecord();
}

bool OribelInterFace::IsRecording()
{
    return m_engine.IsRecording();
}

void OribelInterFace::StartReplay(std::string file)
{
    m_engine.StartReplay(file);
}

bool OribelInterFace::IsReplaying()
{
    return m_engine.IsReplaying();
}

std::string OribelInterFace::NextStep()
{
    return m_engine.NextStep();
}

void OribelInterFace::StopReplay()
{
    m_engine.StopReplay();
}

void OribelInterFace::LoadSimulation(std::string file)
{
    m_engine.LoadSimulation(file);
}

void OribelInterFace::SaveSimulation(std::string file)
{
    m_engine.SaveSimulation(file);
}

// Nothing here remembers the compressed flag, so a caller that reads the file back later has to
// supply the flag for DeserializeCurrentStock itself.
void OribelInterFace::SerializeCurrentStock(std::string file, bool compressed)
{
    m_engine.SerializeCurrentStock(file, compressed);
}

// The stream overload has no compressed flag. The stream is passed by reference and is not opened,
// flushed or closed at this level.
void OribelInterFace::SerializeCurrentStock(misc::qvBinOutputStream& stream)
{
    m_engine.SerializeCurrentStock(stream);
}

void OribelInterFace::DeserializeCurrentStock(std::string file, bool compressed)
{
    m_engine.DeserializeCurrentStock(file, compressed);
}

void OribelInterFace::DeserializeCurrentStock(misc::qvBinInputStream& stream)
{
    m_engine.DeserializeCurrentStock(stream);
}

void OribelInterFace::SerializeSimulatedMoveList(std::string file, bool compressed)
{
    m_engine.SerializeSimulatedMoveList(file, compressed);
}

void OribelInterFace::DeserializeSimulatedMoveList(std::string file, bool compressed)
{
    m_engine.DeserializeSimulatedMoveList(file, compressed);
}

// The handler is passed as a raw pointer and not kept here; ActivateThreads is the form for
// callers that have none to give.
void OribelInterFace::ActivateThreadsWithHandler(qvThreadHandlerInterface* handler)
{
    m_engine.ActivateThreadsWithHandler(handler);
}

void OribelInterFace::ActivateThreads()
{
    m_engine.ActivateThreads();
}

void OribelInterFace::SuspendThreads()
{
    m_engine.SuspendThreads();
}

// Despite the name no function is passed, only pointers for the scalings and the three result
// lists. The lists share one type and go in the order XYZ, ZXY, YZX; exchanging two of them would
// compile and send results to the wrong list.
int OribelInterFace::SetCuttingResultCallback_And_GetTransformationInfo(
    FieldCoordinateScaling* scalings, CuttingResultToolParts toolParts,
    CuttingResultList* resultsXYZ, CuttingResultList* resultsZXY, CuttingResultList* resultsYZX)
{
    return m_engine.SetCuttingResultCallback_And_GetTransformationInfo(
        scalings, toolParts, resultsXYZ, resultsZXY, resultsYZX);
}

// The spelling of this name and of StopEngagmentTracking matches the engine's methods, while the
// two getters between them are spelled differently. A rename has to cover both sides, or the
// forwarding call no longer compiles.
void OribelInterFace::StartEngagmentTracking(float sliceThickness)
{
    m_engine.StartEngagmentTracking(sliceThickness);
}

float OribelInterFace::GetEngagementTrackingValue()
{
    return m_engine.GetEngagementTrackingValue();
}

// The height angles come before the radius angles, and both have the same type, so the order is
// the only thing that tells them apart.
void OribelInterFace::GetEngagementAngles(float& volume, EngagementAngles& heightAngles,
                                          EngagementAngles& radiusAngles)
{
    m_engine.GetEngagementAngles(volume, heightAngles, radiusAngles);
}

void OribelInterFace::StopEngagmentTracking()
{
    m_engine.StopEngagmentTracking();
}

// The step length comes first, ahead of the two frames, here and in the circular form.
int OribelInterFace::InitLinearCutInterpolation(float stepLength, const MATH::Frame<float>& from,
                                                const MATH::Frame<float>& to)
{
    return m_engine.InitLinearCutInterpolation(stepLength, from, to);
}

// Besides the arc's centre and normal this form takes a chord tolerance as its last argument,
// which the linear form has no counterpart for.
int OribelInterFace::InitCircularCutInterpolation(float stepLength, const MATH::Frame<float>& from,
                                                  const MATH::Frame<float>& to,
                                                  const cadcam::qvTPoint3d<float>& centre,
                                                  const cadcam::qvTPoint3d<float>& normal,
                                                  float chordTolerance)
{
    return m_engine.InitCircularCutInterpolation(stepLength, from, to, centre, normal,
                                                 chordTolerance);
}

// Both frames are outputs despite their names, which the cut methods use for inputs. No path is
// passed in, so the steps have to come from what the engine already holds, and one of the two Init
// methods must run first. The bool is the engine's and goes back unchanged.
bool OribelInterFace::GetNextInterpolationStep(MATH::Frame<float>& from, MATH::Frame<float>& to)
{
    return m_engine.GetNextInterpolationStep(from, to);
}

// The smart pointer is passed by const reference, so this layer makes no copy of it and adds no
// owner.
void OribelInterFace::SetLogger(const misc::qvAutoPointer<ApiTraceStream>& logger)
{
    m_engine.SetLogger(logger);
}

// Unlike the logger, the handler is a raw pointer, so the call itself does nothing to keep it
// alive.
void OribelInterFace::SetProgressHandler(qvVeskanVerifierProgressHandler* handler)
{
    m_engine.SetProgressHandler(handler);
}
