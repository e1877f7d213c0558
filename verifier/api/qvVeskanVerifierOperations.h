/*
 * Holds the operations of the verifier interface as one list macro, which calls one of two given
 * macros for each entry, and expands it into a compile-time table of call-log blocks. The
 * interface class expands the same list into its virtual functions, so a row's place fixes both
 * the order of declaration and the index in the table. Each user keeps the fields it needs: the
 * class drops slots and blocks, the table drops return types and parameters. Two static assertions
 * then check the numbering and the count wherever the header is included, and a list that fails
 * either does not compile.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The operations of qvVeskanVerifier in their binding order, as one list, so
// that the declaration of the interface and the call-log block table cannot
// drift apart.
//
// DESTRUCTOR(slot, callLogSlot, name, block)
// OPERATION(slot, callLogSlot, name, returnType, parameters, block)
//
// slot: the position in the interface, counted from 1 (the destructor is 1).
// callLogSlot: the same position counted from 0, as the call log counts it.
// block: the call-log block an operation's call writes, or kNoCallLogBlock.
// Overloads keep their order: a host compiled against it calls by position.
#define QVV_VERIFIER_OPERATIONS(DESTRUCTOR, OPERATION)                                             \
    DESTRUCTOR(1, 0, ~qvVeskanVerifier, kNoCallLogBlock)                                           \
    OPERATION(2, 1, ForceDataModel, int, (WorkpieceRepresentation representation), 42)             \
    OPERATION(3, 2, GetDataModel, WorkpieceRepresentation, (), kNoCallLogBlock)                    \
    OPERATION(4, 3, SetPrecision, void, (float precision), 19)                                     \
    OPERATION(5, 4, GetPrecision, float, (), kNoCallLogBlock)                                      \
    OPERATION(6, 5, SetMesh, void, (misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh), 1)          \
    OPERATION(7, 6, SetStockCylinder, void,                                                        \
              (float height, float radius, cadcam::qvTPoint3d<float> basePoint,                    \
               cadcam::qvTPoint3d<float> axis),                                                    \
              60)                                                                                  \
    OPERATION(8, 7, SetStockCube, void,                                                            \
              (float minX, float minY, float minZ, float maxX, float maxY, float maxZ), 61)        \
    OPERATION(                                                                                     \
        9, 8, SetConstrainArea, void,                                                              \
        (bool enabled, cadcam::qvTPoint2d<float> minimum, cadcam::qvTPoint2d<float> maximum), 2)   \
    OPERATION(                                                                                     \
        10, 9, GetConstrainArea, void,                                                             \
        (bool& enabled, cadcam::qvTPoint2d<float>& minimum, cadcam::qvTPoint2d<float>& maximum),   \
        kNoCallLogBlock)                                                                           \
    OPERATION(11, 10, GetStockMesh, misc::qvAutoPointer<cadcam::qvTMesh<float>>,                   \
              (const std::string* fileName), kNoCallLogBlock)                                      \
    OPERATION(12, 11, SetTool, void, (cadcam::qvConstToolPtr pTool, int toolId), 43)               \
    OPERATION(13, 12, SetTools, void, (const SetToolsParameters& tools), 51)                       \
    OPERATION(14, 13, SetToolColor, void,                                                          \
              (cadcam::qvTPoint3d<float> edge, cadcam::qvTPoint3d<float> nonCuttingEdge,           \
               cadcam::qvTPoint3d<float> arbor, cadcam::qvTPoint3d<float> holder, float alpha),    \
              6)                                                                                   \
    OPERATION(15, 14, SetToolColor, void, (float red, float green, float blue, float alpha), 5)    \
    OPERATION(16, 15, SetToolVisibility, void, (bool visible), kNoCallLogBlock)                    \
    OPERATION(17, 16, SetToolPosition, void, (const MATH::Frame<float>& position),                 \
              kNoCallLogBlock)                                                                     \
    OPERATION(18, 17, SetToolDrawOption, void, (bool option), kNoCallLogBlock)                     \
    OPERATION(19, 18, SetDisplayTool, void, (cadcam::qvConstToolPtr pTool), kNoCallLogBlock)       \
    OPERATION(20, 19, SetOperation, void, (int operation), 3)                                      \
    OPERATION(21, 20, SetOperationId, void, (int operationId), 4)                                  \
    OPERATION(22, 21, SetFeed, int, (float feed), 15)                                              \
    OPERATION(23, 22, SetSpindleSpeed, int, (float speed), 16)                                     \
    OPERATION(24, 23, SetTurningRotaryAxis, void, (TurningRotaryAxis axis), 75)                    \
    OPERATION(25, 24, GetTurningRotaryAxis, TurningRotaryAxis, (), kNoCallLogBlock)                \
    OPERATION(26, 25, SetTurningSpindleMode, void, (int mode), 76)                                 \
    OPERATION(27, 26, GetTurningSpindleMode, int, (), kNoCallLogBlock)                             \
    OPERATION(28, 27, ResetTurningSpindleMode, void, (), kNoCallLogBlock)                          \
    OPERATION(29, 28, IsWorkpieceRotational, bool, (), kNoCallLogBlock)                            \
    OPERATION(30, 29, SetTarget, int,                                                              \
              (misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh, bool bTryToCloseBorders,          \
               bool bAlwaysUseDistanceTool),                                                       \
              20)                                                                                  \
    OPERATION(31, 30, SetTargetVisibility, int, (bool visible), 21)                                \
    OPERATION(32, 31, SetTargetColor, void, (float red, float green, float blue, float alpha),     \
              kNoCallLogBlock)                                                                     \
    OPERATION(33, 32, CalculateGougeExcess, void, (), kNoCallLogBlock)                             \
    OPERATION(34, 33, GetTargetTolerance, float, (), kNoCallLogBlock)                              \
    OPERATION(35, 34, SetTargetTolerance, void, (float tol), 62)                                   \
    OPERATION(36, 35, SetCollisionTolerance, void, (float tol), 53)                                \
    OPERATION(37, 36, GetCollisionTolerance, float, (), kNoCallLogBlock)                           \
    OPERATION(38, 37, SetRapidTolerance, void, (float tol), 100)                                   \
    OPERATION(39, 38, GetRapidTolerance, float, (), kNoCallLogBlock)                               \
    OPERATION(40, 39, SetRapidAccelerationTolerance, void, (float tol), 101)                       \
    OPERATION(41, 40, GetRapidAccelerationTolerance, float, (), kNoCallLogBlock)                   \
    OPERATION(42, 41, GetInitialStockTolerance, float, (), kNoCallLogBlock)                        \
    OPERATION(43, 42, SetInitialStockTolerance, void, (float tol), kNoCallLogBlock)                \
    OPERATION(44, 43, Cut, bool, (const MATH::Frame<float>& from, const MATH::Frame<float>& to),   \
              44)                                                                                  \
    OPERATION(45, 44, SetCurrentCutTool, void, (int indexInArray), 52)                             \
    OPERATION(46, 45, GetLastCutResult, uint32_t, (), kNoCallLogBlock)                             \
    OPERATION(47, 46, BufferedCut, void,                                                           \
              (const MATH::Frame<float>& from, const MATH::Frame<float>& to), 45)                  \
    OPERATION(48, 47, SimulateBufferedCuts, VerificationResultVector&,                             \
              (VerificationResultVector & results), 46)                                            \
    OPERATION(49, 48, OnSimulationEnded, void, (), 48)                                             \
    OPERATION(50, 49, SetMoveModes, int,                                                           \
              (bool checkEdge, bool checkNCEdge, bool checkArbor, bool checkHolder), 27)           \
    OPERATION(51, 50, SetMoveModes, int, (bool checkEdge, bool checkArbor, bool checkHolder), 26)  \
    OPERATION(52, 51, SetCurrentToolMoveModes, void,                                               \
              (bool checkEdge, bool checkNCEdge, bool checkArbor, bool checkHolder),               \
              kNoCallLogBlock)                                                                     \
    OPERATION(53, 52, GetMoveModes, int,                                                           \
              (bool& checkEdge, bool& checkNCEdge, bool& checkArbor, bool& checkHolder),           \
              kNoCallLogBlock)                                                                     \
    OPERATION(54, 53, SetCuttingPart, int, (bool bEdge, bool bNCEdge, bool bArbor, bool bHolder),  \
              49)                                                                                  \
    OPERATION(55, 54, SetCurrentToolCuttingPart, void,                                             \
              (bool bEdge, bool bNCEdge, bool bArbor, bool bHolder), kNoCallLogBlock)              \
    OPERATION(56, 55, GetCuttingPart, int,                                                         \
              (bool& bEdge, bool& bNCEdge, bool& bArbor, bool& bHolder), kNoCallLogBlock)          \
    OPERATION(57, 56, SetRapidMode, int, (bool rapid), 28)                                         \
    OPERATION(58, 57, Combine, bool, (misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh), 10)       \
    OPERATION(59, 58, CircularCut, bool,                                                           \
              (const MATH::Frame<float>& from, const MATH::Frame<float>& to,                       \
               const cadcam::qvTPoint3d<float>& centre, const cadcam::qvTPoint3d<float>& normal),  \
              11)                                                                                  \
    OPERATION(60, 59, BufferedCircularCut, void,                                                   \
              (const MATH::Frame<float>& from, const MATH::Frame<float>& to,                       \
               const cadcam::qvTPoint3d<float>& centre, const cadcam::qvTPoint3d<float>& normal),  \
              47)                                                                                  \
    OPERATION(61, 60, ThreadCut, bool,                                                             \
              (const MATH::Frame<float>& from, const MATH::Frame<float>& to, float pitch,          \
               float offset, bool helical),                                                        \
              67)                                                                                  \
    OPERATION(62, 61, BufferedThreadCut, void,                                                     \
              (const MATH::Frame<float>& from, const MATH::Frame<float>& to, float pitch,          \
               float offset, bool helical),                                                        \
              68)                                                                                  \
    OPERATION(63, 62, SetReset, int, (), 65)                                                       \
    OPERATION(64, 63, ResetToInitialStock, void, (), 66)                                           \
    OPERATION(65, 64, Draw, void, (), 64)                                                          \
    OPERATION(66, 65, SetDrawMode, void, (WorkpieceDrawModes mode), 37)                            \
    OPERATION(67, 66, SetMeshRenderMode, int, (int renderMode), 17)                                \
    OPERATION(68, 67, UpdateRenderBlocks, void, (Verifier::qvvExtFieldRenderObserver * receiver),  \
              kNoCallLogBlock)                                                                     \
    OPERATION(69, 68, SetWorkpieceVisibility, int, (bool visible), 30)                             \
    OPERATION(70, 69, SetMeshColor, void, (float red, float green, float blue, float alpha), 14)   \
    OPERATION(71, 70, GetColorScheme, qvVeskanVerifierColorScheme*, (WorkpieceDrawModes mode), 97) \
    OPERATION(72, 71, GetColorSchemeExtent, void,                                                  \
              (WorkpieceDrawModes mode, float& min, float& max), kNoCallLogBlock)                  \
    OPERATION(73, 72, SetSharpEdgeColor, void, (float red, float green, float blue, float alpha),  \
              69)                                                                                  \
    OPERATION(74, 73, GetSharpEdgeColor, void,                                                     \
              (float& red, float& green, float& blue, float& alpha), kNoCallLogBlock)              \
    OPERATION(75, 74, SetMarkCollidingElements, void, (bool mark), 94)                             \
    OPERATION(76, 75, GetMarkCollidingElements, void, (bool& mark), kNoCallLogBlock)               \
    OPERATION(77, 76, SetMarkCollidingElementsOnly, void, (bool markOnly), 98)                     \
    OPERATION(78, 77, GetMarkCollidingElementsOnly, void, (bool& markOnly), kNoCallLogBlock)       \
    OPERATION(79, 78, IsAvailable, bool, (), kNoCallLogBlock)                                      \
    OPERATION(80, 79, SetSectionPlane, void,                                                       \
              (cadcam::qvTPoint3d<float> normal, float offset, bool enabled), 31)                  \
    OPERATION(81, 80, GetSectionPlane, void,                                                       \
              (cadcam::qvTPoint3d<float> & normal, float& offset, bool& enabled), kNoCallLogBlock) \
    /* The log has no block of its own for the second plane. */                                    \
    OPERATION(82, 81, SetSecondarySectionPlane, void,                                              \
              (const cadcam::qvTPoint3d<float>& normal, const float& offset, const bool& enabled), \
              31)                                                                                  \
    OPERATION(83, 82, GetSecondarySectionPlane, void,                                              \
              (cadcam::qvTPoint3d<float> & normal, float& offset, bool& enabled), kNoCallLogBlock) \
    OPERATION(84, 83, SetSectionPlaneParameters, void,                                             \
              (const cadcam::qvTPoint3d<float>& colour, const float& alpha,                        \
               const bool& firstOption, const bool& secondOption),                                 \
              kNoCallLogBlock)                                                                     \
    OPERATION(                                                                                     \
        85, 84, GetSectionPlaneParameters, void,                                                   \
        (cadcam::qvTPoint3d<float> & colour, float& alpha, bool& firstOption, bool& secondOption), \
        kNoCallLogBlock)                                                                           \
    OPERATION(86, 85, SetSectionMode, void, (int sectionMode), 32)                                 \
    OPERATION(87, 86, GetSectionMode, int, (), kNoCallLogBlock)                                    \
    OPERATION(88, 87, Select, bool,                                                                \
              (int x, int y, cadcam::qvTPoint3d<float>& vertex, float& deviation, float& moveId,   \
               const float* matrix),                                                               \
              33)                                                                                  \
    OPERATION(89, 88, SelectSurfaceInfo, bool,                                                     \
              (int x, int y, const float* matrix, cadcam::qvTPoint3d<float>* position,             \
               cadcam::qvTPoint3d<float>* normal, float* moveId),                                  \
              77)                                                                                  \
    OPERATION(90, 89, IncreaseZoom, void, (), 54)                                                  \
    OPERATION(91, 90, DecreaseZoom, void, (), 55)                                                  \
    OPERATION(92, 91, DeleteMeasurementPoint, void, (int index), kNoCallLogBlock)                  \
    OPERATION(93, 92, DeleteMeasurementDistance, void, (int index), kNoCallLogBlock)               \
    OPERATION(94, 93, SetLabelBackColor, void, (const cadcam::qvTPoint3d<float>& colour), 34)      \
    OPERATION(95, 94, SetLabelTextColor, void, (const cadcam::qvTPoint3d<float>& colour), 35)      \
    OPERATION(96, 95, SetLabelTransparency, void, (float transparency), 36)                        \
    OPERATION(97, 96, GetContourDistance, float,                                                   \
              (cadcam::qvTPoint3d<float> point, cadcam::qvTPoint3d<float> direction,               \
               misc::qvAutoPointer<ContourList> contours),                                         \
              kNoCallLogBlock)                                                                     \
    OPERATION(98, 97, GetStockVolume, float, (), kNoCallLogBlock)                                  \
    OPERATION(99, 98, ComputeStockVolume, float, (), kNoCallLogBlock)                              \
    OPERATION(100, 99, SetMeasurementVisibility, int, (bool visible), kNoCallLogBlock)             \
    OPERATION(101, 100, GetDeviationOffset, float, (), kNoCallLogBlock)                            \
    OPERATION(102, 101, SetDeviationOffset, void, (float offset), 25)                              \
    OPERATION(103, 102, GetGougeList, int,                                                         \
              (float maxIgnoredGouge, std::vector<GougeReport>& list), kNoCallLogBlock)            \
    OPERATION(104, 103, SetMoveID, void, (float moveId), 63)                                       \
    OPERATION(105, 104, SetMoveDescription, void, (std::string description), 39)                   \
    OPERATION(106, 105, SetGougeVisibility, void, (bool visible), kNoCallLogBlock)                 \
    OPERATION(107, 106, MarkChunks, int, (), 56)                                                   \
    OPERATION(108, 107, DeleteChunk, int, (int chunk), 40)                                         \
    OPERATION(109, 108, DeleteChunksNotTouching, void,                                             \
              (const std::vector<cadcam::qvTPoint3d<float>>& points, float distance), 95)          \
    OPERATION(110, 109, DeleteChunksTouching, void,                                                \
              (const std::vector<cadcam::qvTPoint3d<float>>& points, float distance), 96)          \
    OPERATION(111, 110, StartRecord, void, (std::string file), kNoCallLogBlock)                    \
    OPERATION(112, 111, StartRecordFromSettings, void, (), kNoCallLogBlock)                        \
    OPERATION(113, 112, StopRecord, void, (), 12)                                                  \
    OPERATION(114, 113, IsRecording, bool, (), kNoCallLogBlock)                                    \
    OPERATION(115, 114, StartReplay, void, (std::string file), kNoCallLogBlock)                    \
    OPERATION(116, 115, IsReplaying, bool, (), kNoCallLogBlock)                                    \
    OPERATION(117, 116, NextStep, std::string, (), kNoCallLogBlock)                                \
    OPERATION(118, 117, StopReplay, void, (), kNoCallLogBlock)                                     \
    OPERATION(119, 118, LoadSimulation, void, (std::string file), kNoCallLogBlock)                 \
    OPERATION(120, 119, SaveSimulation, void, (std::string file), kNoCallLogBlock)                 \
    OPERATION(121, 120, SerializeCurrentStock, void, (std::string file, bool compressed),          \
              kNoCallLogBlock)                                                                     \
    OPERATION(122, 121, SerializeCurrentStock, void, (misc::qvBinOutputStream & stream),           \
              kNoCallLogBlock)                                                                     \
    OPERATION(123, 122, DeserializeCurrentStock, void, (std::string file, bool compressed),        \
              kNoCallLogBlock)                                                                     \
    OPERATION(124, 123, DeserializeCurrentStock, void, (misc::qvBinInputStream & stream),          \
              kNoCallLogBlock)                                                                     \
    OPERATION(125, 124, SerializeSimulatedMoveList, void, (std::string file, bool compressed),     \
              kNoCallLogBlock)                                                                     \
    OPERATION(126, 125, DeserializeSimulatedMoveList, void, (std::string file, bool compressed),   \
              kNoCallLogBlock)                                                                     \
    OPERATION(127, 126, ActivateThreadsWithHandler, void, (qvThreadHandlerInterface * handler),    \
              73)                                                                                  \
    OPERATION(128, 127, ActivateThreads, void, (), 72)                                             \
    OPERATION(129, 128, SuspendThreads, void, (), 74)                                              \
    OPERATION(130, 129, SetCuttingResultCallback_And_GetTransformationInfo, int,                   \
              (FieldCoordinateScaling * scalings, CuttingResultToolParts toolParts,                \
               CuttingResultList * resultsXYZ, CuttingResultList * resultsZXY,                     \
               CuttingResultList * resultsYZX),                                                    \
              kNoCallLogBlock)                                                                     \
    OPERATION(131, 130, StartEngagmentTracking, void, (float sliceThickness), 88)                  \
    OPERATION(132, 131, GetEngagementTrackingValue, float, (), kNoCallLogBlock)                    \
    OPERATION(133, 132, GetEngagementAngles, void,                                                 \
              (float& volume, EngagementAngles& heightAngles, EngagementAngles& radiusAngles), 99) \
    OPERATION(134, 133, StopEngagmentTracking, void, (), 89)                                       \
    OPERATION(135, 134, InitLinearCutInterpolation, int,                                           \
              (float stepLength, const MATH::Frame<float>& from, const MATH::Frame<float>& to),    \
              kNoCallLogBlock)                                                                     \
    OPERATION(136, 135, InitCircularCutInterpolation, int,                                         \
              (float stepLength, const MATH::Frame<float>& from, const MATH::Frame<float>& to,     \
               const cadcam::qvTPoint3d<float>& centre, const cadcam::qvTPoint3d<float>& normal,   \
               float chordTolerance),                                                              \
              kNoCallLogBlock)                                                                     \
    OPERATION(137, 136, GetNextInterpolationStep, bool,                                            \
              (MATH::Frame<float> & from, MATH::Frame<float> & to), kNoCallLogBlock)               \
    OPERATION(138, 137, SetLogger, void, (const misc::qvAutoPointer<ApiTraceStream>& logger),      \
              kNoCallLogBlock)                                                                     \
    OPERATION(139, 138, SetProgressHandler, void, (qvVeskanVerifierProgressHandler * handler),     \
              kNoCallLogBlock)

namespace Verifier
{

// The block id of an operation whose calls are not written to the call log.
constexpr uint32_t kNoCallLogBlock = 0;

// One row of the call-log block table: an interface operation and the block
// its call writes.
struct qvvCallLogBlock
{
    // Runs from 1 for the destructor to 139 for SetProgressHandler. The row macros fill the
    // members by position, so a change in the order of the members needs the same change in both
    // macros. This member and the next have the same type, so exchanging them is no type error;
    // the numbering check finds it at the first row, which would then hold 0 where 1 is expected.
    // A new operation belongs after the last row, because one put in the middle moves all later
    // ones, and a host compiled earlier would then reach the wrong function.
    int32_t m_slot;
    // One less than m_slot, which makes it the row's own index: the row of SetPrecision is {4, 3,
    // "SetPrecision", 19} and stands at kCallLogBlocks[3]. It counts declarations and is not an
    // offset into the compiled table of virtual functions. Under the Itanium C++ ABI, which GCC
    // and Clang follow on Linux, a virtual destructor takes two entries there, so ForceDataModel,
    // with call-log slot 1, is the third entry.
    int32_t m_callLogSlot;
    // Points to a string literal made from the list's name field, so it lasts as long as the
    // program and nobody frees it. The text keeps the list's spelling exactly, as in
    // StartEngagmentTracking, and a rename in the list changes the declared function and this text
    // together. It is no unique key: SetToolColor, SetMoveModes, SerializeCurrentStock and
    // DeserializeCurrentStock each fill two rows. The overloads can differ in their block, too:
    // SetToolColor has 6 at slot 14 and 5 at slot 15. A row is identified by its slot.
    const char* m_name;
    // Holds 0 for an operation without a block, such as GetPrecision. The other numbers do not
    // follow the slots: SetPrecision at slot 4 has 19, SetMesh at slot 6 has 1. They are not
    // unique either, since SetSectionPlane and SetSecondarySectionPlane both have 31, so that
    // number alone does not tell which of the two was called. The assertions below do not look at
    // this member; a changed number compiles without notice. Only a negative one is refused, as a
    // narrowing conversion inside the braces.
    uint32_t m_block;
};

// Makes the destructor's row, {1, 0, "~qvVeskanVerifier", 0}. The destructor needs a macro of its
// own because its entry has four fields, without return type and parameters, and because the class
// declares it as defaulted while the operations are pure virtual. Its row must stay although it
// names no block: without it each later row would move down by one, and index and call-log slot
// would no longer agree. The comma at the end is needed because the list puts nothing between its
// entries.
#define QVV_CALL_LOG_ROW_OF_DESTRUCTOR(slot, callLogSlot, name, block)                             \
    {slot, callLogSlot, #name, block},
// Drops the return type and the parameters, so the types they name need no declaration here. The
// preprocessor splits arguments at each comma outside round brackets. A parameter list therefore
// keeps its brackets, and a return type with a comma between angle brackets needs a typedef first.
// A remark within the list must be a block comment: the backslashes join the lines before comments
// are removed, so a // would swallow the entries after it. The comma left after the last row is
// allowed in a braced list.
#define QVV_CALL_LOG_ROW(slot, callLogSlot, name, returnType, parameters, block)                   \
    {slot, callLogSlot, #name, block},

// Indexed by the interface slot minus one (the call-log slot).
inline constexpr qvvCallLogBlock kCallLogBlocks[] = {
    QVV_VERIFIER_OPERATIONS(QVV_CALL_LOG_ROW_OF_DESTRUCTOR, QVV_CALL_LOG_ROW)};

#undef QVV_CALL_LOG_ROW_OF_DESTRUCTOR
#undef QVV_CALL_LOG_ROW

// Taken from the table itself, as the size of the whole array over the size of one row, so it
// follows the list without an edit. It includes the destructor: 139 rows stand for 138 operations,
// and valid indices run from 0 to 138. Indexing the array checks no bounds, so code that starts
// from an interface slot must make sure that it lies between 1 and this count before it reads
// kCallLogBlocks[slot - 1]; slot 139 gives index 138, the row of SetProgressHandler, while slot 0
// would wrap or fall before the table.
inline constexpr size_t kVerifierSlotCount = sizeof(kCallLogBlocks) / sizeof(kCallLogBlocks[0]);

// The list must count its slots without gaps in both numberings.
constexpr bool CallLogSlotsAreConsecutive()
{
    // Compares both numbers of each row with the row's place. At i = 0 the destructor must hold 1
    // and 0, at i = 43 Cut must hold 44 and 43, at i = 138 the last row must hold 139 and 138. A
    // repeated number fails where it stands: a second row with 45 and 44 after SetCurrentCutTool
    // lies at i = 45, where 46 and 45 are expected. A gap fails at the first row behind it. The
    // casts bring the index to the members' signed type, so that signed and unsigned values are
    // not mixed in the comparison.
    for (size_t i = 0; i < kVerifierSlotCount; ++i)
        if (kCallLogBlocks[i].m_slot != static_cast<int32_t>(i) + 1 ||
            kCallLogBlocks[i].m_callLogSlot != static_cast<int32_t>(i))
            return false;
    // Reached when no row differs from its place. The answer covers the numbers only, not which
    // operation holds them: two operations exchanged and then renumbered still give true, although
    // a host compiled against the earlier order would call one in place of the other. The order of
    // the names has to be kept by whoever edits the list.
    return true;
}

// The class takes only the order from the list and ignores the numbers, so a mistyped slot would
// leave the interface as it was and make just the table wrong; this assertion turns it into a
// compile error. It must stand after the body of the function, because a constexpr function can be
// evaluated in a constant expression only once it is defined. The check costs nothing at run time.
static_assert(CallLogSlotsAreConsecutive(), "the operation list skips or repeats a slot");
// Covers what the numbering check cannot see, a change at the end of the list. Without
// SetProgressHandler the rows would still run from 1 to 138 without a gap, and with one more row
// from 1 to 140. An operation added on purpose therefore needs its row, numbered 140 and 139,
// together with a new count in this condition and in its message. It also becomes a pure virtual
// function of the interface, so a class derived from qvVeskanVerifier must implement it before
// objects of that class can be made.
static_assert(kVerifierSlotCount == 139, "the interface has 138 operations and its destructor");

} // namespace Verifier
