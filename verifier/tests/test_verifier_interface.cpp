// The verifier interface as a host sees it: which table position each
// operation binds to, which call-log block each call writes, and the values
// of the enumerations a host passes in.
#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qvTMesh.h"
#include "testing/qvRecordingVerifier.h"
#include "verifier/api/qvThreadHandlerInterface.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvVeskanVerifierColorScheme.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/render/qvvExtFieldRenderObserver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test_verifier_interface
{

namespace
{

typedef qvVeskanVerifier V;
typedef cadcam::qvTPoint3d<float> P3;

// The table position a pointer to a virtual member designates (the Itanium
// C++ ABI: one plus the byte offset of the entry). The virtual destructor
// takes entries 0 and 1, so an operation in slot n (counting the destructor
// as slot 1) sits in entry n.
template <class F> long VtableEntry(F member)
{
    // Mirrors how this ABI lays out a member function pointer: the function word first, then the
    // adjustment of this. Only the first word is evaluated.
    struct Representation
    {
        uintptr_t m_pointer;
        ptrdiff_t m_adjustment;
    };
    // Stops the build where member pointers have another size, since the copy below would then
    // read past the pointer or miss part of it.
    static_assert(sizeof(F) == sizeof(Representation), "a member pointer is two words");
    Representation r;
    // Copying the bytes avoids reading the member pointer through an unrelated type, which would
    // be undefined behaviour.
    std::memcpy(&r, &member, sizeof r);
    // The added one marks a virtual member. With 8-byte pointers, entry 2 is stored as 1 + 16 =
    // 17, which leaves remainder 1 and gives (17 - 1) / 8 = 2.
    EXPECT_EQ(1u, r.m_pointer % sizeof(void*)) << "not a virtual member";
    return static_cast<long>((r.m_pointer - 1) / sizeof(void*));
}

// Sets the expected slot beside the table entry found in the compiled interface. The entry comes
// from the member pointer itself, so reordering the declarations changes m_entry and not m_slot.
struct SlotCase
{
    int m_slot;
    const char* m_name;
    long m_entry;
};

// Text and member pointer are made from the same token, so a name in the table cannot drift away
// from the function it stands for.
#define SLOT(slot, name)                                                                           \
    {                                                                                              \
        slot, #name, VtableEntry(&V::name)                                                         \
    }
// Taking the address of an overloaded member is ambiguous without a target type, which the cast
// supplies. The commas in the parameter lists sit inside parentheses, so the preprocessor still
// sees three arguments.
#define OVERLOAD(slot, name, type)                                                                 \
    {                                                                                              \
        slot, #name, VtableEntry(static_cast<type>(&V::name))                                      \
    }

// The published order, with the parameter types of each overload pair.
const std::vector<SlotCase>& PublishedOrder()
{
    // Built once, on the first call, and shared by the tests that use it. The VtableEntry checks
    // run at that moment, so a failure among them is reported in whichever test asks first.
    static const std::vector<SlotCase> cases = {
        SLOT(2, ForceDataModel),
        SLOT(3, GetDataModel),
        SLOT(4, SetPrecision),
        SLOT(5, GetPrecision),
        SLOT(6, SetMesh),
        SLOT(7, SetStockCylinder),
        SLOT(8, SetStockCube),
        SLOT(9, SetConstrainArea),
        SLOT(10, GetConstrainArea),
        SLOT(11, GetStockMesh),
        SLOT(12, SetTool),
        SLOT(13, SetTools),
        OVERLOAD(14, SetToolColor, void(V::*)(P3, P3, P3, P3, float)),
        OVERLOAD(15, SetToolColor, void(V::*)(float, float, float, float)),
        SLOT(16, SetToolVisibility),
        SLOT(17, SetToolPosition),
        SLOT(18, SetToolDrawOption),
        SLOT(19, SetDisplayTool),
        SLOT(20, SetOperation),
        SLOT(21, SetOperationId),
        SLOT(22, SetFeed),
        SLOT(23, SetSpindleSpeed),
        SLOT(24, SetTurningRotaryAxis),
        SLOT(25, GetTurningRotaryAxis),
        SLOT(26, SetTurningSpindleMode),
        SLOT(27, GetTurningSpindleMode),
        SLOT(28, ResetTurningSpindleMode),
        SLOT(29, IsWorkpieceRotational),
        SLOT(30, SetTarget),
        SLOT(31, SetTargetVisibility),
        SLOT(32, SetTargetColor),
        SLOT(33, CalculateGougeExcess),
        SLOT(34, GetTargetTolerance),
        SLOT(35, SetTargetTolerance),
        SLOT(36, SetCollisionTolerance),
        SLOT(37, GetCollisionTolerance),
        SLOT(38, SetRapidTolerance),
        SLOT(39, GetRapidTolerance),
        SLOT(40, SetRapidAccelerationTolerance),
        SLOT(41, GetRapidAccelerationTolerance),
        SLOT(42, GetInitialStockTolerance),
        SLOT(43, SetInitialStockTolerance),
        SLOT(44, Cut),
        SLOT(45, SetCurrentCutTool),
        SLOT(46, GetLastCutResult),
        SLOT(47, BufferedCut),
        SLOT(48, SimulateBufferedCuts),
        SLOT(49, OnSimulationEnded),
        OVERLOAD(50, SetMoveModes, int(V::*)(bool, bool, bool, bool)),
        OVERLOAD(51, SetMoveModes, int(V::*)(bool, bool, bool)),
        SLOT(52, SetCurrentToolMoveModes),
        SLOT(53, GetMoveModes),
        SLOT(54, SetCuttingPart),
        SLOT(55, SetCurrentToolCuttingPart),
        SLOT(56, GetCuttingPart),
        SLOT(57, SetRapidMode),
        SLOT(58, Combine),
        SLOT(59, CircularCut),
        SLOT(60, BufferedCircularCut),
        SLOT(61, ThreadCut),
        SLOT(62, BufferedThreadCut),
        SLOT(63, SetReset),
        SLOT(64, ResetToInitialStock),
        SLOT(65, Draw),
        SLOT(66, SetDrawMode),
        SLOT(67, SetMeshRenderMode),
        SLOT(68, UpdateRenderBlocks),
        SLOT(69, SetWorkpieceVisibility),
        SLOT(70, SetMeshColor),
        SLOT(71, GetColorScheme),
        SLOT(72, GetColorSchemeExtent),
        SLOT(73, SetSharpEdgeColor),
        SLOT(74, GetSharpEdgeColor),
        SLOT(75, SetMarkCollidingElements),
        SLOT(76, GetMarkCollidingElements),
        SLOT(77, SetMarkCollidingElementsOnly),
        SLOT(78, GetMarkCollidingElementsOnly),
        SLOT(79, IsAvailable),
        SLOT(80, SetSectionPlane),
        SLOT(81, GetSectionPlane),
        SLOT(82, SetSecondarySectionPlane),
        SLOT(83, GetSecondarySectionPlane),
        SLOT(84, SetSectionPlaneParameters),
        SLOT(85, GetSectionPlaneParameters),
        SLOT(86, SetSectionMode),
        SLOT(87, GetSectionMode),
        SLOT(88, Select),
        SLOT(89, SelectSurfaceInfo),
        SLOT(90, IncreaseZoom),
        SLOT(91, DecreaseZoom),
        SLOT(92, DeleteMeasurementPoint),
        SLOT(93, DeleteMeasurementDistance),
        SLOT(94, SetLabelBackColor),
        SLOT(95, SetLabelTextColor),
        SLOT(96, SetLabelTransparency),
        SLOT(97, GetContourDistance),
        SLOT(98, GetStockVolume),
        SLOT(99, ComputeStockVolume),
        SLOT(100, SetMeasurementVisibility),
        SLOT(101, GetDeviationOffset),
        SLOT(102, SetDeviationOffset),
        SLOT(103, GetGougeList),
        SLOT(104, SetMoveID),
        SLOT(105, SetMoveDescription),
        SLOT(106, SetGougeVisibility),
        SLOT(107, MarkChunks),
        SLOT(108, DeleteChunk),
        SLOT(109, DeleteChunksNotTouching),
        SLOT(110, DeleteChunksTouching),
        SLOT(111, StartRecord),
        SLOT(112, StartRecordFromSettings),
        SLOT(113, StopRecord),
        SLOT(114, IsRecording),
        SLOT(115, StartReplay),
        SLOT(116, IsReplaying),
        SLOT(117, NextStep),
        SLOT(118, StopReplay),
        SLOT(119, LoadSimulation),
        SLOT(120, SaveSimulation),
        OVERLOAD(121, SerializeCurrentStock, void(V::*)(std::string, bool)),
        OVERLOAD(122, SerializeCurrentStock, void(V::*)(misc::qvBinOutputStream&)),
        OVERLOAD(123, DeserializeCurrentStock, void(V::*)(std::string, bool)),
        OVERLOAD(124, DeserializeCurrentStock, void(V::*)(misc::qvBinInputStream&)),
        SLOT(125, SerializeSimulatedMoveList),
        SLOT(126, DeserializeSimulatedMoveList),
        SLOT(127, ActivateThreadsWithHandler),
        SLOT(128, ActivateThreads),
        SLOT(129, SuspendThreads),
        SLOT(130, SetCuttingResultCallback_And_GetTransformationInfo),
        SLOT(131, StartEngagmentTracking),
        SLOT(132, GetEngagementTrackingValue),
        SLOT(133, GetEngagementAngles),
        SLOT(134, StopEngagmentTracking),
        SLOT(135, InitLinearCutInterpolation),
        SLOT(136, InitCircularCutInterpolation),
        SLOT(137, GetNextInterpolationStep),
        SLOT(138, SetLogger),
        SLOT(139, SetProgressHandler),
    };
    return cases;
}

#undef SLOT
#undef OVERLOAD

// Notes the slots it runs and its own end.
class RecordingVerifier : public qvtest::RecordingVerifier
{
public:
    // The flag belongs to the caller and must outlive this object, since the destructor writes to
    // it.
    explicit RecordingVerifier(bool* destroyed) : m_destroyed(destroyed) {}
    // Shows that deleting through the interface pointer reaches the derived class, which depends
    // on the interface having a virtual destructor.
    ~RecordingVerifier() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class NullOutput : public misc::qvBinOutputStream
{
public:
    // Drops the data and leaves the count as it was passed in, so the caller sees no shortfall.
    void Write(const void*, uint64_t&) override {}
};

class NullInput : public misc::qvBinInputStream
{
public:
    // Sets the count to 0 to report that nothing was read; the buffer stays untouched.
    void Read(void*, uint64_t& count) override { count = 0; }
};

// The call takes the interface type, so it is dispatched through the virtual table as a host's
// call would be and not bound directly to the recording class.
struct CallCase
{
    int m_slot;
    const char* m_call;
    std::function<void(V&)> m_run;
};

} // namespace

TEST(VerifierInterface, OperationsSitInTheirPublishedTablePositions)
{
    // Slots 2 to 139 make 138 operations. The fixed count catches an entry dropped from the table,
    // which the loop alone would pass over.
    ASSERT_EQ(138u, PublishedOrder().size());
    for (const SlotCase& c : PublishedOrder())
    {
        SCOPED_TRACE(c.m_name);
        EXPECT_EQ(c.m_slot, c.m_entry);
    }
}

TEST(VerifierInterface, OperationListNamesEverySlotInOrder)
{
    // The 138 operations plus the destructor, which the published order leaves out and which is
    // therefore checked by itself below.
    ASSERT_EQ(139u, Verifier::kVerifierSlotCount);
    EXPECT_STREQ("~qvVeskanVerifier", Verifier::kCallLogBlocks[0].m_name);
    EXPECT_EQ(1, Verifier::kCallLogBlocks[0].m_slot);
    // Two countings meet here: m_slot starts at 1 and m_callLogSlot at 0, so the destructor is 1
    // in one and 0 in the other.
    EXPECT_EQ(0, Verifier::kCallLogBlocks[0].m_callLogSlot);
    for (const SlotCase& c : PublishedOrder())
    {
        SCOPED_TRACE(c.m_name);
        // The rows are stored in slot order without gaps, so slot n is at index n - 1; slot 44,
        // for instance, is row 43.
        const Verifier::qvvCallLogBlock& row = Verifier::kCallLogBlocks[c.m_slot - 1];
        EXPECT_STREQ(c.m_name, row.m_name);
        EXPECT_EQ(c.m_slot, row.m_slot);
        EXPECT_EQ(c.m_slot - 1, row.m_callLogSlot);
    }
}

TEST(VerifierInterface, CallsThroughTheInterfaceReachTheSlotOfTheList)
{
    bool destroyed = false;
    std::unique_ptr<V> verifier(new RecordingVerifier(&destroyed));
    // Used for reading the recorded calls. The operations themselves go through the interface
    // reference, otherwise the test would not exercise the virtual dispatch.
    RecordingVerifier& recorder = static_cast<RecordingVerifier&>(*verifier);

    const MATH::Frame<float> from;
    const MATH::Frame<float> to(P3(1, 2, 3), MATH::Quaternion<float>());
    // The values matter little, since the arguments mainly have to select the right overload.
    // Several lambdas below hold references to these locals, so they are declared before the cases
    // and live as long.
    NullOutput output;
    NullInput input;
    V::VerificationResultVector results;
    V::FieldCoordinateScaling scalings[3];
    V::CuttingResultList xyz;
    misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh;

    // A selection, not the full list. It includes both members of each overload pair, where a
    // wrong order is hardest to spot because the names are equal.
    const std::vector<CallCase> cases = {
        {2, "ForceDataModel", [](V& v) { v.ForceDataModel(V::QVV_FM_DEXELBLOCK); }},
        {6, "SetMesh", [&](V& v) { v.SetMesh(mesh); }},
        {14, "SetToolColor(4 colours, alpha)",
         [](V& v) { v.SetToolColor(P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1), P3(1, 1, 1), 0.5f); }},
        {15, "SetToolColor(r, g, b, a)", [](V& v) { v.SetToolColor(1.0f, 0.0f, 0.0f, 0.5f); }},
        {30, "SetTarget", [&](V& v) { v.SetTarget(mesh, true, false); }},
        {44, "Cut", [&](V& v) { v.Cut(from, to); }},
        {48, "SimulateBufferedCuts", [&](V& v) { v.SimulateBufferedCuts(results); }},
        {50, "SetMoveModes(4)", [](V& v) { v.SetMoveModes(true, false, false, true); }},
        {51, "SetMoveModes(3)", [](V& v) { v.SetMoveModes(true, false, true); }},
        {61, "ThreadCut", [&](V& v) { v.ThreadCut(from, to, 2.0f, 0.0f, true); }},
        {79, "IsAvailable", [](V& v) { v.IsAvailable(); }},
        {82, "SetSecondarySectionPlane",
         [](V& v) { v.SetSecondarySectionPlane(P3(0, 0, 1), 5.0f, true); }},
        {121, "SerializeCurrentStock(file)", [](V& v) { v.SerializeCurrentStock("a.wp", true); }},
        {122, "SerializeCurrentStock(stream)", [&](V& v) { v.SerializeCurrentStock(output); }},
        {123, "DeserializeCurrentStock(file)",
         [](V& v) { v.DeserializeCurrentStock("a.wp", false); }},
        {124, "DeserializeCurrentStock(stream)", [&](V& v) { v.DeserializeCurrentStock(input); }},
        {130, "SetCuttingResultCallback_And_GetTransformationInfo",
         [&](V& v)
         {
             v.SetCuttingResultCallback_And_GetTransformationInfo(
                 scalings, V::CuttingResultToolParts(), &xyz, nullptr, nullptr);
         }},
        {139, "SetProgressHandler", [](V& v) { v.SetProgressHandler(nullptr); }},
    };
    for (const CallCase& c : cases)
    {
        SCOPED_TRACE(c.m_call);
        // Cleared in every round, so that the list compared below holds this one call.
        recorder.m_calls.clear();
        c.m_run(*verifier);
        // Comparing the whole list catches a call that reached no slot, a different one or more
        // than one.
        EXPECT_EQ(std::vector<int>{c.m_slot}, recorder.m_calls);
    }

    // The host frees a verifier through the interface.
    verifier.reset();
    // The flag was set by the derived destructor, reached through the interface pointer held by
    // the unique_ptr.
    EXPECT_TRUE(destroyed);
}

TEST(VerifierInterface, RecordedOperationsWriteTheirCallLogBlocks)
{
    // Slots counted from 0, as the call log counts them; every operation not
    // listed writes nothing.
    struct BlockCase
    {
        // One lower than the slots in PublishedOrder: ForceDataModel is 2 there and 1 here.
        int m_callLogSlot;
        const char* m_name;
        uint32_t m_block;
    };
    // Block numbers follow no slot order and are not unique, since both section plane setters
    // write block 31. Names repeat as well, as with the two SetToolColor rows that write blocks 6
    // and 5. The slot is therefore the only usable key.
    const BlockCase cases[] = {
        {1, "ForceDataModel", 42},
        {3, "SetPrecision", 19},
        {5, "SetMesh", 1},
        {6, "SetStockCylinder", 60},
        {7, "SetStockCube", 61},
        {8, "SetConstrainArea", 2},
        {11, "SetTool", 43},
        {12, "SetTools", 51},
        {13, "SetToolColor", 6},
        {14, "SetToolColor", 5},
        {19, "SetOperation", 3},
        {20, "SetOperationId", 4},
        {21, "SetFeed", 15},
        {22, "SetSpindleSpeed", 16},
        {23, "SetTurningRotaryAxis", 75},
        {25, "SetTurningSpindleMode", 76},
        {29, "SetTarget", 20},
        {30, "SetTargetVisibility", 21},
        {34, "SetTargetTolerance", 62},
        {35, "SetCollisionTolerance", 53},
        {37, "SetRapidTolerance", 100},
        {39, "SetRapidAccelerationTolerance", 101},
        {43, "Cut", 44},
        {44, "SetCurrentCutTool", 52},
        {46, "BufferedCut", 45},
        {47, "SimulateBufferedCuts", 46},
        {48, "OnSimulationEnded", 48},
        {49, "SetMoveModes", 27},
        {50, "SetMoveModes", 26},
        {53, "SetCuttingPart", 49},
        {56, "SetRapidMode", 28},
        {57, "Combine", 10},
        {58, "CircularCut", 11},
        {59, "BufferedCircularCut", 47},
        {60, "ThreadCut", 67},
        {61, "BufferedThreadCut", 68},
        {62, "SetReset", 65},
        {63, "ResetToInitialStock", 66},
        {64, "Draw", 64},
        {65, "SetDrawMode", 37},
        {66, "SetMeshRenderMode", 17},
        {68, "SetWorkpieceVisibility", 30},
        {69, "SetMeshColor", 14},
        {70, "GetColorScheme", 97},
        {72, "SetSharpEdgeColor", 69},
        {74, "SetMarkCollidingElements", 94},
        {76, "SetMarkCollidingElementsOnly", 98},
        {79, "SetSectionPlane", 31},
        {81, "SetSecondarySectionPlane", 31},
        {85, "SetSectionMode", 32},
        {87, "Select", 33},
        {88, "SelectSurfaceInfo", 77},
        {89, "IncreaseZoom", 54},
        {90, "DecreaseZoom", 55},
        {93, "SetLabelBackColor", 34},
        {94, "SetLabelTextColor", 35},
        {95, "SetLabelTransparency", 36},
        {101, "SetDeviationOffset", 25},
        {103, "SetMoveID", 63},
        {104, "SetMoveDescription", 39},
        {106, "MarkChunks", 56},
        {107, "DeleteChunk", 40},
        {108, "DeleteChunksNotTouching", 95},
        {109, "DeleteChunksTouching", 96},
        {112, "StopRecord", 12},
        {126, "ActivateThreadsWithHandler", 73},
        {127, "ActivateThreads", 72},
        {128, "SuspendThreads", 74},
        {130, "StartEngagmentTracking", 88},
        {132, "GetEngagementAngles", 99},
        {133, "StopEngagmentTracking", 89},
    };

    // Collects the slots checked in the first loop, so that the second can find the rows left
    // over.
    std::set<int> recorded;
    for (const BlockCase& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Guards the array access that follows. The cast turns a negative slot into a huge number,
        // so the one comparison covers both ends. An assertion is needed here because a plain
        // expectation would carry on and read out of bounds.
        ASSERT_LT(static_cast<size_t>(c.m_callLogSlot), Verifier::kVerifierSlotCount);
        const Verifier::qvvCallLogBlock& row = Verifier::kCallLogBlocks[c.m_callLogSlot];
        EXPECT_STREQ(c.m_name, row.m_name);
        EXPECT_EQ(c.m_callLogSlot, row.m_callLogSlot);
        EXPECT_EQ(c.m_block, row.m_block);
        recorded.insert(c.m_callLogSlot);
    }
    // Makes the table above complete: a row it does not list must carry the no-block value. Giving
    // another operation a block thus fails here until the table is extended. The destructor's row
    // is covered too.
    for (const Verifier::qvvCallLogBlock& row : Verifier::kCallLogBlocks)
        if (recorded.count(row.m_callLogSlot) == 0)
        {
            SCOPED_TRACE(row.m_name);
            EXPECT_EQ(Verifier::kNoCallLogBlock, row.m_block);
        }
}

TEST(VerifierInterface, EnumerationsCarryTheirPublishedValues)
{
    struct EnumCase
    {
        const char* m_name;
        // The enumerators are converted to plain integers, so one table can hold values of
        // different enumerations and a failure prints numbers.
        int32_t m_value;
        int32_t m_expected;
    };
    const EnumCase cases[] = {
        {"QVV_FM_FIELD", V::QVV_FM_FIELD, 1},
        {"QVV_FM_EXTFIELD", V::QVV_FM_EXTFIELD, 2},
        {"QVV_FM_DEXELBLOCK", V::QVV_FM_DEXELBLOCK, 3},
        {"WDM_SOLID", V::WDM_SOLID, 0},
        {"WDM_DEVIATION", V::WDM_DEVIATION, 1},
        {"WDM_TOOL", V::WDM_TOOL, 2},
        {"WDM_OPERATION", V::WDM_OPERATION, 3},
        {"WDM_TOOL_PATH_SEGMENT_LENGTH", V::WDM_TOOL_PATH_SEGMENT_LENGTH, 4},
        {"WDM_HEIGHT_CHANGE", V::WDM_HEIGHT_CHANGE, 5},
        {"WDM_ORIENTATION_CHANGE", V::WDM_ORIENTATION_CHANGE, 6},
        {"WDM_CHUNKS", V::WDM_CHUNKS, 7},
        {"SM_NO_SELECTION", V::SM_NO_SELECTION, 0},
        {"SM_POINTS_SELECTION", V::SM_POINTS_SELECTION, 1},
        {"SM_DISTANCES_SELECTION", V::SM_DISTANCES_SELECTION, 2},
        {"SM_ZOOMBOX_SELECTION", V::SM_ZOOMBOX_SELECTION, 3},
        {"SM_CHUNK_KEEP_SELECTION", V::SM_CHUNK_KEEP_SELECTION, 4},
        {"SM_CHUNK_DEL_SELECTION", V::SM_CHUNK_DEL_SELECTION, 5},
        {"SM_ZOOM_DYN_SELECTION", V::SM_ZOOM_DYN_SELECTION, 6},
        {"TRA_X", V::TRA_X, 0},
        {"TRA_Y", V::TRA_Y, 1},
        {"TRA_Z", V::TRA_Z, 2},
    };
    for (const EnumCase& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A host passes these as numbers, so inserting or reordering enumerators would change the
        // meaning of its calls without any compile error.
        EXPECT_EQ(c.m_expected, c.m_value);
    }
    // They cross the interface as 32-bit words.
    EXPECT_EQ(4u, sizeof(V::WorkpieceRepresentation));
    // The underlying type of an enumeration can change its size, which would shift how a host's
    // arguments and records are laid out even with the values unchanged.
    EXPECT_EQ(4u, sizeof(V::WorkpieceDrawModes));
    EXPECT_EQ(4u, sizeof(V::TurningRotaryAxis));
}

TEST(VerifierInterface, RecordsHoldWhatTheHostExpects)
{
    // A move that was not simulated reports no collision, no cut and no ids.
    const V::VerificationResult unsimulated;
    // The record is created without arguments, so these checks are about its default values. A
    // host can then tell an untouched record from a result.
    EXPECT_EQ(0, unsimulated.m_collisionMask);
    EXPECT_FALSE(unsimulated.m_cut);
    EXPECT_EQ(-1.0f, unsimulated.m_moveId);
    // This is the smallest 32-bit integer. The suffix matters because 2147483648 does not fit a
    // 32-bit int and the minus sign is applied only afterwards.
    EXPECT_EQ(-2147483648LL, unsimulated.m_toolId);

    // The tool-part selector travels as one word, one byte a part in the
    // order cutting edge, non-cutting edge, arbor, holder.
    V::CuttingResultToolParts parts;
    // Sets the third of the four flags and leaves the others at their defaults, so the bytes below
    // show both the order of the parts and that they start out false.
    parts.m_arbor = true;
    uint8_t bytes[4];
    // Copies the raw bytes as a host would see them. Reading single bytes keeps the check
    // independent of the machine's byte order, which a comparison as one 32-bit number would not.
    std::memcpy(bytes, &parts, sizeof bytes);
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0, bytes[1]);
    // The arbor is third in order and so lands in byte 2. Had the flags been reordered, the 1
    // would turn up in another byte and two of these checks would fail.
    EXPECT_EQ(1, bytes[2]);
    EXPECT_EQ(0, bytes[3]);
}

} // namespace test_verifier_interface
