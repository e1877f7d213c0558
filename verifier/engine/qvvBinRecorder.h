#pragma once

#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VerifierUtil
{
class qvvBinOutputStream;
} // namespace VerifierUtil

namespace Verifier
{

// The call log being written: one block per recorded interface call, a
// 32-bit block id followed by the call's arguments, in a compressed verifier
// binary file. The engine owns it while recording and calls the write of a
// block at the start of each recorded operation.
//
// Blocks are written whole under one lock, since the target block comes from
// an engine worker thread. Missing objects are refused before a byte of the
// block is written, so a refused call leaves the log readable.
class qvvBinRecorder
{
public:
    typedef cadcam::qvTPoint2d<float> Point2;
    typedef cadcam::qvTPoint3d<float> Point3;
    typedef MATH::Frame<float> Frame;
    typedef misc::qvAutoPointer<cadcam::qvTMesh<float>> MeshPtr;

    // Creates the file and writes its header; a file that cannot be created
    // throws the stream's error.
    explicit qvvBinRecorder(const std::string& fileName);
    // Puts the file on the disk without an end block; failures are only
    // written as a debug line.
    ~qvvBinRecorder();

    qvvBinRecorder(const qvvBinRecorder&) = delete;
    qvvBinRecorder& operator=(const qvvBinRecorder&) = delete;

    // Puts the file on the disk and reports a failure; nothing may be
    // recorded afterwards.
    void Close();

    const std::string& GetFileName() const { return m_fileName; }

    void RecordSetMesh(const MeshPtr& mesh);                                   // 1
    void RecordSetConstrainArea(bool enabled, Point2 minimum, Point2 maximum); // 2
    void RecordSetOperation(int operation);                                    // 3
    void RecordSetOperationId(int operationId);                                // 4
    void RecordSetToolColor(float red, float green, float blue);               // 5
    void RecordSetToolColor(Point3 edge, Point3 nonCuttingEdge, Point3 arbor,
                            Point3 holder);  // 6
    void RecordCombine(const MeshPtr& mesh); // 10
    void RecordCircularCut(const Frame& from, const Frame& to, const Point3& centre,
                           const Point3& normal);                               // 11
    void RecordStopRecord();                                                    // 12
    void RecordSetMeshColor(float red, float green, float blue, float alpha);   // 14
    void RecordSetFeed(float feed);                                             // 15
    void RecordSetSpindleSpeed(float speed);                                    // 16
    void RecordSetMeshRenderMode(int renderMode);                               // 17
    void RecordSetPrecision(float precision);                                   // 19
    void RecordSetTarget(const MeshPtr& mesh);                                  // 20
    void RecordSetTargetVisibility(bool visible);                               // 21
    void RecordSetDeviationOffset(float offset);                                // 25
    void RecordSetMoveModes(bool checkEdge, bool checkArbor, bool checkHolder); // 26
    void RecordSetMoveModes(bool checkEdge, bool checkNCEdge, bool checkArbor,
                            bool checkHolder);       // 27
    void RecordSetRapidMode(bool rapid);             // 28
    void RecordSetWorkpieceVisibility(bool visible); // 30
    // The primary and the secondary plane share the block.
    void RecordSetSectionPlane(const Point3& normal, float offset, bool enabled); // 31
    void RecordSetSectionMode(int sectionMode);                                   // 32
    // The values passed in, before the selection fills them.
    void RecordSelect(int x, int y, const Point3& vertex, float deviation);     // 33
    void RecordSetLabelBackColor(const Point3& colour);                         // 34
    void RecordSetLabelTextColor(const Point3& colour);                         // 35
    void RecordSetLabelTransparency(float transparency);                        // 36
    void RecordSetDrawMode(qvVeskanVerifier::WorkpieceDrawModes mode);          // 37
    void RecordSetMoveDescription(const std::string& description);              // 39
    void RecordDeleteChunk(int chunk);                                          // 40
    void RecordForceDataModel(qvVeskanVerifier::WorkpieceRepresentation model); // 42
    void RecordSetTool(const cadcam::qvConstToolPtr& tool, int toolId);         // 43
    void RecordCut(const Frame& from, const Frame& to);                         // 44
    void RecordBufferedCut(const Frame& from, const Frame& to);                 // 45
    void
    RecordSimulateBufferedCuts(const qvVeskanVerifier::VerificationResultVector& results); // 46
    void RecordBufferedCircularCut(const Frame& from, const Frame& to, const Point3& centre,
                                   const Point3& normal);                               // 47
    void RecordOnSimulationEnded();                                                     // 48
    void RecordSetCuttingPart(bool edge, bool nonCuttingEdge, bool arbor, bool holder); // 49
    void RecordSetTools(const qvVeskanVerifier::SetToolsParameters& tools);             // 51
    void RecordSetCurrentCutTool(int indexInArray);                                     // 52
    void RecordSetCollisionTolerance(float tol);                                        // 53
    void RecordIncreaseZoom();                                                          // 54
    void RecordDecreaseZoom();                                                          // 55
    void RecordMarkChunks();                                                            // 56
    void RecordSetStockCylinder(float height, float radius, const Point3& basePoint,
                                const Point3& axis); // 60
    void RecordSetStockCube(float minX, float minY, float minZ, float maxX, float maxY,
                            float maxZ);      // 61
    void RecordSetTargetTolerance(float tol); // 62
    void RecordSetMoveID(float moveId);       // 63
    void RecordDraw();                        // 64
    void RecordSetReset();                    // 65
    void RecordResetToInitialStock();         // 66
    void RecordThreadCut(const Frame& from, const Frame& to, float pitch, float offset,
                         bool helical); // 67
    void RecordBufferedThreadCut(const Frame& from, const Frame& to, float pitch, float offset,
                                 bool helical);                                    // 68
    void RecordSetSharpEdgeColor(float red, float green, float blue, float alpha); // 69
    void RecordActivateThreads();                                                  // 72
    // The handler's address is not kept: a replay cannot use it, and a
    // pointer does not belong in a file.
    void RecordActivateThreadsWithHandler();                                   // 73
    void RecordSuspendThreads();                                               // 74
    void RecordSetTurningRotaryAxis(qvVeskanVerifier::TurningRotaryAxis axis); // 75
    void RecordSetTurningSpindleMode(int mode);                                // 76
    // The first matrix value (0 without a matrix) and whether each output is
    // asked for.
    void RecordSelectSurfaceInfo(int x, int y, const float* matrix, bool position, bool normal,
                                 bool moveId);                                             // 77
    void RecordStartEngagmentTracking(float sliceThickness);                               // 88
    void RecordStopEngagmentTracking();                                                    // 89
    void RecordSetMarkCollidingElements(bool mark);                                        // 94
    void RecordDeleteChunksNotTouching(const std::vector<Point3>& points, float distance); // 95
    void RecordDeleteChunksTouching(const std::vector<Point3>& points, float distance);    // 96
    void RecordGetColorScheme(qvVeskanVerifier::WorkpieceDrawModes mode);                  // 97
    void RecordSetMarkCollidingElementsOnly(bool markOnly);                                // 98
    void RecordGetEngagementAngles();                                                      // 99
    void RecordSetRapidTolerance(float tol);                                               // 100
    void RecordSetRapidAccelerationTolerance(float tol);                                   // 101

private:
    // The writers of one block, given out only under the lock.
    class Block;

    std::string m_fileName;
    std::mutex m_mutex;
    std::unique_ptr<VerifierUtil::qvvBinOutputStream> m_stream;
};

} // namespace Verifier
