/*
 * Fixes the byte format of saved move lists and the way damaged files are refused. Save and Load
 * run the bare archive on memory, while SaveFile and LoadFile take the file path with its stream
 * header and final checks. Bytes spells out a stream field by field, and a test either compares it
 * with saved output or puts it behind FileHeader and loads it. Class and object ids in these
 * streams follow the order in which classes and objects first appear, so a change to what is
 * written earlier shifts the ids after it. The refusal tests patch or cut a stream and then check
 * both the error and the emptied list.
 */
#include "verifier/simulation/qvvArchiveRegistrations.h"
#include "verifier/simulation/qvvMoveListArchive.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvLostDataList.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/util/qvvBinStreams.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test_move_archive
{

namespace
{

using qvvtest::FrameAt;
using Verifier::qvvToolMoveSimulationList;
typedef qvvToolMoveSimulationList::Event Event;

// Little-endian fixture bytes.
struct Bytes
{
    // A std::string holds zero bytes as well as others, so the whole stream can be compared with
    // the output of Save and cut with substr.
    std::string m_bytes;
    // Each writer returns the object itself, so a stream reads as one chain in file order.
    Bytes& U8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    // Low byte first, whatever the byte order of the machine: 0x0102 becomes 02 01.
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    // Low half first, and each half again low byte first: 0xFFFFFFF0 becomes F0 FF FF FF.
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& F32(float v)
    {
        // The bits of the float are copied, not its value converted, and then written as a 32-bit
        // word. For 1.0f the word is 0x3F800000 and the bytes are 00 00 80 3F.
        uint32_t word = 0;
        std::memcpy(&word, &v, 4);
        return U32(word);
    }
    Bytes& Str(const std::string& text)
    {
        // The length comes first as 32 bits and the characters follow without a terminator:
        // "finish" takes 4 + 6 = 10 bytes.
        U32(static_cast<uint32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    // A class preamble: tracking flag, version.
    Bytes& Preamble(bool tracked = false, uint16_t version = 0) { return U8(tracked).U16(version); }
    // A frame's values: position, then w, x, y, z.
    Bytes& Frame(float x, float y, float z)
    {
        // The rotation is fixed to the identity, w = 1. No preambles are written here, so this
        // fits only a frame that follows an earlier one in the same stream, where the classes of
        // frame, point and quaternion have already had theirs.
        return F32(x).F32(y).F32(z).F32(1).F32(0).F32(0).F32(0);
    }
    Bytes& Add(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
};

// The 33 bytes of a list without moves and tools up to its events: its
// preamble, two empty vectors, the two indices.
Bytes ListHead(uint32_t next = 0, uint32_t active = 0)
{
    // The list's preamble takes 3 bytes, each empty vector 3 + 4 + 4 = 11 (preamble, count, item
    // version) and the indices 8, so 3 + 11 + 11 + 8 = 33. The count of the moves thus sits at
    // offset 6, which the tests that patch it rely on.
    Bytes b;
    b.Preamble();
    b.Preamble().U32(0).U32(0);
    b.Preamble().U32(0).U32(0);
    return b.U32(next).U32(active);
}

// A verifier archive on memory, without the stream header.
template <class T> std::string Save(const T& object)
{
    // All three writers get the same output, so basic values, geometry and the archive's own ids
    // land in it in the order they are written.
    qvtest::MemoryOutput output;
    misc::qvBOBasicTypes basic(output, false);
    cadcam::qvBOCadcamTypes cadcam(output, false);
    Verifier::qvvBOBoostArchive archive(output, basic, cadcam);
    archive << object;
    return output.Bytes();
}

// The counterpart of Save. The bytes carry no stream header, so the file version is passed in as
// the current constant. When T is a pointer, boost creates the object and the caller has to delete
// it.
template <class T> void Load(const std::string& bytes, T& object)
{
    qvtest::MemoryInput input(bytes);
    misc::qvBIBasicTypes basic(input, false, false, false);
    cadcam::LostDataList lost;
    cadcam::qvBICadcamTypes2 cadcam(input, VerifierUtil::kBinFileVersion, false, lost, false,
                                    false);
    Verifier::qvvBIBoostArchive archive(input, basic, cadcam);
    archive >> object;
}

// The move-list file path: stream header, archive, check.
std::string SaveFile(const qvvToolMoveSimulationList& list)
{
    // Compared with Save this puts the stream header in front; for an empty list the rest is the
    // same bytes, as EmptyListIs44Bytes checks.
    qvtest::MemoryOutput output;
    VerifierUtil::qvvBinOutputStream stream(output);
    Verifier::SaveMoveList(stream, list);
    return output.Bytes();
}

void LoadFile(const std::string& bytes, qvvToolMoveSimulationList& list)
{
    // The stream takes ownership of the memory input. LoadMoveList runs its consistency checks
    // after the archive has been read, so tests of those checks must come through here and not
    // through Load.
    VerifierUtil::qvvBinInputStream stream(
        std::unique_ptr<misc::qvBinInputStream>(new qvtest::MemoryInput(bytes)), "moves");
    Verifier::LoadMoveList(stream, list);
}

std::string FileHeader()
{
    // The header is cut from a real file and not spelled out, so a hand-built archive behind it
    // passes the header check and the test reaches the part it is about.
    return SaveFile(qvvToolMoveSimulationList()).substr(0, VerifierUtil::kBinFileHeaderSize);
}

misc::qvAutoPointer<Event> Applied(Event* event, bool applied)
{
    // Sets the flag before the event is wrapped, so an event can be built, marked and handed to
    // AddEvent in one expression.
    event->SetApplied(applied);
    return misc::qvAutoPointer<Event>(event);
}

TEST(MoveArchive, EmptyListIs44Bytes)
{
    qvvToolMoveSimulationList list;
    // The events container adds another 3 + 4 + 4 = 11 bytes to the 33 of the head, which makes
    // 44.
    const std::string expected = ListHead().Preamble().U32(0).U32(0).m_bytes;
    // Checks the fixture itself first; if its size were off, the byte comparisons below would
    // blame the archive.
    ASSERT_EQ(expected.size(), 44u);
    EXPECT_EQ(Save(list), expected);
    EXPECT_EQ(SaveFile(list), FileHeader() + expected);

    // The target starts with a tool and a move, so the empty result shows that loading replaces
    // the old content and does not append to it.
    qvvToolMoveSimulationList loaded;
    loaded.AppendTool(qvvtest::MakeTool());
    loaded.AppendMove(qvvtest::MakeMove(0));
    LoadFile(FileHeader() + expected, loaded);
    EXPECT_EQ(loaded.GetMoveCount(), 0u);
    EXPECT_TRUE(loaded.GetTools().empty());
    EXPECT_TRUE(loaded.GetEvents().empty());
}

// Events through their base: the key with the first of a kind only, then the
// class id alone; every object gets the next object id.
TEST(MoveArchive, EventsCarryTheirKeyOnce)
{
    // The keys are spelled out as text, so a renamed registration shows up here as changed bytes.
    // Files already written hold the old key.
    const std::string toolChange = "qvvToolMoveSimulationList::ToolChangeEvent";
    const std::string reset = "qvvToolMoveSimulationList::ResetTurningSpindleModeEvent";
    Bytes b = ListHead();
    b.Preamble().U32(3).U32(0);
    // Entry: preamble, index; the shared pointer: preamble; the pointer:
    // class id 6 (five classes came before), key, tracked, version, object id;
    // Event's preamble (Event takes class id 7); applied.
    b.Preamble().U32(0).Preamble().U16(6).Str(toolChange).Preamble(true).U32(0).Preamble().U8(0);
    // Entry and shared pointer had their preambles with the first event, so only the index
    // precedes the class id. The id is 8 because Event took 7, and Event's preamble is not
    // repeated before the applied flag.
    b.U32(0).U16(8).Str(reset).Preamble(true).U32(1).U8(1);
    // The first kind again: class id 6 without key, tracking flag or version, then the next object
    // id, 2, and the applied flag.
    b.U32(0).U16(6).U32(2).U8(0);

    qvvToolMoveSimulationList list;
    list.AddEvent(0, Applied(new qvvToolMoveSimulationList::ToolChangeEvent(), false));
    list.AddEvent(0, Applied(new qvvToolMoveSimulationList::ResetTurningSpindleModeEvent(), true));
    list.AddEvent(0, Applied(new qvvToolMoveSimulationList::ToolChangeEvent(), false));
    EXPECT_EQ(Save(list), b.m_bytes);

    qvvToolMoveSimulationList loaded;
    LoadFile(FileHeader() + b.m_bytes, loaded);
    ASSERT_EQ(loaded.GetEvents().size(), 3u);
    // All three events share move index 0, so this pattern also checks that events of one index
    // keep the order in which they were added.
    const bool applied[] = {false, true, false};
    int i = 0;
    for (const auto& indexed : loaded.GetEvents())
    {
        EXPECT_EQ(indexed.m_event->IsApplied(), applied[i]);
        // Only the middle event may have the other type; this shows that the third one, stored
        // with nothing but class id 6, comes back as the kind of the first.
        EXPECT_EQ(dynamic_cast<const qvvToolMoveSimulationList::ResetTurningSpindleModeEvent*>(
                      indexed.m_event.GetPointer()) != nullptr,
                  i == 1);
        ++i;
    }
}

TEST(MoveArchive, ChunkEventKeepsItsConstructionData)
{
    // The event's constructor arguments stand before its own data in the stream, because a loader
    // needs them to build the object before it can read the Event part into it.
    Bytes b = ListHead();
    b.Preamble().U32(1).U32(0);
    b.Preamble().U32(0).Preamble().U16(6).Str("qvvToolMoveSimulationList::DeleteOrKeepChunksEvent");
    b.Preamble(true).U32(0);
    // Spindle state word, axis, points (count, item version, a point), distance, keep.
    b.Preamble().U32(2).U32(1).Preamble().U32(1).U32(0).Preamble().F32(1).F32(2).F32(3);
    b.F32(0.5f).U8(1);
    // Then the Event part.
    b.Preamble().U8(1);

    Verifier::qvvTurningSpindleState state;
    // Matches the U32(2) after the first preamble of the construction data; the axis TRA_Y is the
    // U32(1) that follows it.
    state.m_mode = 2;
    qvvToolMoveSimulationList list;
    list.AddEvent(0, Applied(new qvvToolMoveSimulationList::DeleteOrKeepChunksEvent(
                                 state, qvVeskanVerifier::TRA_Y,
                                 {cadcam::qvTPoint3d<float>(1, 2, 3)}, 0.5f, true),
                             true));
    EXPECT_EQ(Save(list), b.m_bytes);

    qvvToolMoveSimulationList loaded;
    LoadFile(FileHeader() + b.m_bytes, loaded);
    ASSERT_EQ(loaded.GetEvents().size(), 1u);
    // The list hands out events by their base, so the cast checks the restored type and gives
    // access to the construction data.
    const auto* event = dynamic_cast<const qvvToolMoveSimulationList::DeleteOrKeepChunksEvent*>(
        loaded.GetEvents().begin()->m_event.GetPointer());
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->IsApplied());
    EXPECT_EQ(event->GetSpindleState().m_mode, 2);
    EXPECT_EQ(event->GetAxis(), qvVeskanVerifier::TRA_Y);
    ASSERT_EQ(event->GetPoints().size(), 1u);
    EXPECT_EQ(event->GetPoints()[0].z, 3.0f);
    EXPECT_EQ(event->GetDistance(), 0.5f);
    EXPECT_TRUE(event->GetKeep());
}

// A thread trace as the one object: version 1 adds the no-helix flag;
// version 0 is still read, as a helical thread.
TEST(MoveArchive, ThreadTraceVersions)
{
    // Builds the stream up to the axis, which is where version 0 ends. For version 1 the caller
    // appends the flag byte; a loader that asked for the flag in version 0 data would find no byte
    // left.
    const auto thread = [](uint16_t version)
    {
        Bytes b;
        b.U16(0).Str("qvvThreadToolTrace").Preamble(true, version).U32(0);
        // The base, the frames (their preambles, then the point's and the
        // quaternion's), pitch, offset, axis.
        b.Preamble().Preamble().Preamble().F32(1).F32(2).F32(3).Preamble().F32(1).F32(0).F32(0).F32(
            0);
        // The end frame has bare values, since the start frame above already carried the preambles
        // of frame, point and quaternion. Then come pitch, offset and the axis, where 2 is TRA_Z.
        b.Frame(1, 2, 13).F32(2.5f).F32(0.75f).U32(2);
        return b;
    };
    const Verifier::qvvThreadToolTrace trace(FrameAt(1, 2, 3), FrameAt(1, 2, 13), 2.5f, 0.75f,
                                             qvVeskanVerifier::TRA_Z, true);
    // Saved through a pointer to the base on purpose: this makes boost write the class id, the key
    // and an object id. Saving the trace by value would write none of these before its data.
    const Verifier::qvvToolTrace* pointer = &trace;
    EXPECT_EQ(Save(pointer), thread(1).U8(1).m_bytes);

    const struct
    {
        std::string bytes;
        bool noHelix;
    } cases[] = {{thread(0).m_bytes, false},
                 {thread(1).U8(1).m_bytes, true},
                 {thread(1).U8(0).m_bytes, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.noHelix);
        Verifier::qvvToolTrace* loaded = nullptr;
        Load(c.bytes, loaded);
        // Loading a raw pointer leaves the new object to the caller. The owner is set up before
        // the first ASSERT, which would otherwise leave the test with the trace still allocated.
        std::unique_ptr<Verifier::qvvToolTrace> owner(loaded);
        const auto* back = dynamic_cast<const Verifier::qvvThreadToolTrace*>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->IsNoHelix(), c.noHelix);
        EXPECT_EQ(back->GetPitch(), 2.5f);
        EXPECT_EQ(back->GetOffset(), 0.75f);
        EXPECT_EQ(back->GetTurningAxis(), qvVeskanVerifier::TRA_Z);
        // The start frame has z = 3 and the end frame z = 13, so mixing up the two frames would
        // fail here.
        EXPECT_EQ(back->GetStoredEndFrame().m_position.z, 13.0f);
    }
}

// A null pointer takes only two bytes, FF FF, which is -1 as a signed 16-bit class id. No key,
// preamble or object id follows.
TEST(MoveArchive, NullPointerIsClassIdMinusOne)
{
    const Verifier::qvvToolTrace* none = nullptr;
    EXPECT_EQ(Save(none), Bytes().U16(0xFFFF).m_bytes);
    Verifier::qvvToolTrace* loaded = nullptr;
    Load(Bytes().U16(0xFFFF).m_bytes, loaded);
    EXPECT_EQ(loaded, nullptr);
}

TEST(MoveArchive, ToolElementVersions)
{
    const misc::qvAutoPointer<Verifier::qvvTool> tool = qvvtest::MakeTool();
    // The reference points into the tool, so the pointer above must stay in scope for the whole
    // test.
    Verifier::qvvToolElement& element = *tool->GetElement(1);
    // In version 0 the stored base 5 becomes 5 x 12 = 60 and the word 77 has to be skipped; if it
    // were not, the diameter would be read from it. Version 1 keeps 5 as it is.
    const struct
    {
        std::string bytes;
        int32_t base;
    } cases[] = {
        // Version 0: base, a dropped word, then base x 12.
        {Bytes().Preamble(false, 0).U32(5).U32(77).F32(8).F32(9).F32(10).m_bytes, 60},
        {Bytes().Preamble(false, 1).U32(5).F32(8).F32(9).F32(10).m_bytes, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.base);
        Load(c.bytes, element);
        EXPECT_EQ(element.GetInstanceIdBase(), c.base);
        EXPECT_EQ(element.GetDiameter(), 8.0f);
        EXPECT_EQ(element.GetHeight(), 9.0f);
        EXPECT_EQ(element.GetDistanceToTip(), 10.0f);
    }
    // Both cases load into the same element, so this saves what the last one left, base 5. A new
    // case added at the end would change the expected bytes. Saving writes version 1.
    EXPECT_EQ(Save(element), Bytes().Preamble(false, 1).U32(5).F32(8).F32(9).F32(10).m_bytes);
}

// Every kind saved and loaded through a move-list file.
TEST(MoveArchive, FullListRoundTrips)
{
    qvvToolMoveSimulationList list;
    // This tool differs from the default one in front of it, so the comparisons at the end would
    // notice if the two tools changed places.
    const misc::qvAutoPointer<Verifier::qvvTool> tool = qvvtest::MakeTool(6.0);
    tool->SetToolId(41);
    tool->SetToolIndex(1);
    list.AppendTool(qvvtest::MakeTool());
    list.AppendTool(tool);
    list.SetActiveTool(1);
    // Each field checked after loading gets a value of its own kind here, so that a field left out
    // or read at the wrong place shows.
    Verifier::qvvAdditionalMoveParameters parameters;
    parameters.m_sequenceNumber = 7;
    parameters.m_moveId = 2.5f;
    parameters.m_description = "finish";
    parameters.m_toolIndex = 1;
    parameters.m_operation = 3;
    parameters.m_rapid = true;
    const cadcam::qvTPoint3d<float> z(0, 0, 1);
    // One trace of each kind, plus a second linear one so that a repeated class occurs. The moves
    // take the pointers over, but the array is still read after loading, so the saved list must
    // live until then.
    Verifier::qvvToolTrace* traces[] = {
        new Verifier::qvvGeneralLinearToolTrace(FrameAt(0, 0, 0), FrameAt(1, 0, 0)),
        new Verifier::qvvGeneralLinearToolTrace(FrameAt(1, 0, 0), FrameAt(2, 0, 0)),
        new Verifier::qvvRevolvedLinearToolTrace(cadcam::qvTPoint3d<float>(2, 0, 0), z,
                                                 cadcam::qvTPoint3d<float>(3, 0, 0), z),
        new Verifier::qvvHelixToolTrace(FrameAt(3, 0, 0), FrameAt(5, 0, 0),
                                        cadcam::qvTPoint3d<float>(4, 0, 0), z),
        new Verifier::qvvThreadToolTrace(FrameAt(5, 0, 0), FrameAt(5, 0, 9), 1.5f, 0.0f,
                                         qvVeskanVerifier::TRA_Z, true)};
    for (Verifier::qvvToolTrace* trace : traces)
        list.AppendMove(new Verifier::qvvToolMove(trace, parameters));
    // Move 4 ends at z = 9 and names tool 1; the last position of that tool is checked against
    // this after loading.
    list.UpdateLastToolPosition(*list.GetMove(4));
    list.SetNextMoveToSimulate(3);
    list.AddEvent(4, Applied(new qvvToolMoveSimulationList::ResetTurningSpindleModeEvent(), true));

    const std::string bytes = SaveFile(list);
    // Two moves of one kind: the key is written once.
    size_t keys = 0;
    // Searching on from one character past each hit counts every occurrence in the file. The
    // second linear move has to refer to the class by its id alone.
    for (size_t at = bytes.find("qvvGeneralLinearToolTrace"); at != std::string::npos;
         at = bytes.find("qvvGeneralLinearToolTrace", at + 1))
        ++keys;
    EXPECT_EQ(keys, 1u);

    qvvToolMoveSimulationList loaded;
    LoadFile(bytes, loaded);
    ASSERT_EQ(loaded.GetMoveCount(), 5u);
    EXPECT_EQ(loaded.GetNextMoveToSimulate(), 3u);
    EXPECT_EQ(loaded.GetActiveToolBaseIndex(), 1u);
    // The test adds only one event itself; the other one comes from the calls that built the list.
    EXPECT_EQ(loaded.GetEvents().size(), 2u);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const Verifier::qvvToolMove& move = *loaded.GetMove(i);
        EXPECT_EQ(move.GetCutState(), -1);
        // typeid compares the exact dynamic type, where a dynamic_cast would also accept a derived
        // one.
        EXPECT_EQ(typeid(*move.GetTrace()), typeid(*traces[i]));
        EXPECT_EQ(move.GetTrace()->GetEndFrame().m_position.x,
                  list.GetMove(i)->GetTrace()->GetEndFrame().m_position.x);
        const Verifier::qvvAdditionalMoveParameters& back = move.GetParameters();
        EXPECT_EQ(back.m_sequenceNumber, 7u);
        EXPECT_EQ(back.m_moveId, 2.5f);
        EXPECT_EQ(back.m_description, "finish");
        EXPECT_EQ(back.m_toolIndex, 1);
        EXPECT_EQ(back.m_operation, 3u);
        EXPECT_TRUE(back.m_rapid);
    }
    EXPECT_TRUE(dynamic_cast<const Verifier::qvvThreadToolTrace&>(*loaded.GetMove(4)->GetTrace())
                    .IsNoHelix());

    ASSERT_EQ(loaded.GetTools().size(), 2u);
    const qvvToolMoveSimulationList::ToolContainerEntry& entry = loaded.GetTools()[1];
    EXPECT_EQ(entry.m_lastToolPosition.m_position.z, 9.0f);
    EXPECT_EQ(entry.m_tool->GetToolId(), 41);
    EXPECT_EQ(entry.m_tool->GetToolIndex(), 1);
    for (int32_t type = 0; type < Verifier::kToolElementCount; ++type)
    {
        SCOPED_TRACE(type);
        const Verifier::qvvToolElement& saved = *tool->GetElement(type);
        const Verifier::qvvToolElement& back = *entry.m_tool->GetElement(type);
        EXPECT_EQ(back.GetInstanceIdBase(), saved.GetInstanceIdBase());
        EXPECT_EQ(back.GetDiameter(), saved.GetDiameter());
        EXPECT_EQ(back.GetHeight(), saved.GetHeight());
        EXPECT_EQ(back.GetDistanceToTip(), saved.GetDistanceToTip());
    }
    // Checks the dynamic type of the foundation tool behind the pointer, which the element values
    // above say nothing about.
    EXPECT_EQ(typeid(*entry.m_tool->GetTool()), typeid(*tool->GetTool()));
}

// A list that does not hold together is cleared and refused.
TEST(MoveArchive, InconsistentListsAreRefused)
{
    // One move without tools, then the tail: no tools, indices, no events.
    qvvToolMoveSimulationList one;
    // The parameters keep their defaults and the list has no tools, so the saved bytes can be read
    // but fail the tool index check. The case "no tool for the move" uses them unchanged.
    Verifier::qvvAdditionalMoveParameters noTool;
    one.AppendMove(new Verifier::qvvToolMove(
        new Verifier::qvvGeneralLinearToolTrace(FrameAt(0, 0, 0), FrameAt(1, 0, 0)), noTool));
    const std::string single = Save(one);
    // Tools 11 bytes, the two indices 8 and events 11: 30 in all. Cutting there leaves movePart
    // ending right after the first move, which is where a second one can be put in.
    const size_t tailSize = 30;
    const std::string movePart = single.substr(0, single.size() - tailSize);
    const std::string tail = single.substr(single.size() - tailSize);
    const auto withMoves = [&](uint32_t count, const std::string& extra)
    {
        std::string bytes = movePart + extra + tail;
        // Offset 6 lies behind the preambles of the list and of the move vector. The count must
        // grow with the inserted bytes, or the loader would read the second move as the start of
        // the tools.
        bytes.replace(6, 4, Bytes().U32(count).m_bytes);
        return bytes;
    };
    // Move parameters with all values zero, 21 bytes. The case "trace twice" needs them to make
    // its second move complete, so that the reused trace is the one thing wrong with it.
    const std::string parameters = Bytes().U32(0).F32(0).Str("").U32(0).U32(0).U8(0).m_bytes;

    // The streams can all be read; what fails is the meaning. "move twice" names object 0 again,
    // and the second place then counts as a missing move. The last three cases use index 1 in a
    // list without moves or tools, where index 0 is accepted, as the empty list and the event
    // tests above show.
    const struct
    {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"null move",
         Bytes()
             .Preamble()
             .Preamble()
             .U32(1)
             .U32(0)
             .U16(0xFFFF)
             .Preamble()
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .Preamble()
             .U32(0)
             .U32(0)
             .m_bytes,
         "Move list is corrupt: a move is missing."},
        {"move twice", withMoves(2, Bytes().U16(2).U32(0).m_bytes),
         "Move list is corrupt: a move is missing."},
        // A second move (object 2) naming the first move's trace (object 1).
        {"trace twice", withMoves(2, Bytes().U16(2).U32(2).U16(3).U32(1).m_bytes + parameters),
         "Move list is corrupt: a move has no trace."},
        {"no tool for the move", single, "Move list is corrupt: a move's tool index is not valid."},
        {"next move", ListHead(1, 0).Preamble().U32(0).U32(0).m_bytes,
         "Move list is corrupt: the next move to simulate is out of range."},
        {"active tool", ListHead(0, 1).Preamble().U32(0).U32(0).m_bytes,
         "Move list is corrupt: the active tool index is out of range."},
        {"event index",
         ListHead()
             .Preamble()
             .U32(1)
             .U32(0)
             .Preamble()
             .U32(1)
             .Preamble()
             .U16(6)
             .Str("qvvToolMoveSimulationList::ToolChangeEvent")
             .Preamble(true)
             .U32(0)
             .Preamble()
             .U8(0)
             .m_bytes,
         "Move list is corrupt: an event's move index is out of range."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvToolMoveSimulationList list;
        // Gives the list old content, so the checks after the error show that a refused file
        // empties the list and does not leave the previous state.
        list.AppendTool(qvvtest::MakeTool());
        qvvtest::ExpectQvError([&] { LoadFile(FileHeader() + c.bytes, list); }, c.text);
        EXPECT_EQ(list.GetMoveCount(), 0u);
        EXPECT_TRUE(list.GetTools().empty());
        EXPECT_TRUE(list.GetEvents().empty());
    }
}

// Class and object ids come from the file: each is checked against the
// classes and objects read so far before boost indexes its tables with it.
// The second of two moves names a class or an object it may not.
TEST(MoveArchive, ClassAndObjectIdsAreCheckedBeforeBoostUsesThem)
{
    qvvToolMoveSimulationList one;
    Verifier::qvvAdditionalMoveParameters noTool;
    one.AppendMove(new Verifier::qvvToolMove(
        new Verifier::qvvGeneralLinearToolTrace(FrameAt(0, 0, 0), FrameAt(1, 0, 0)), noTool));
    const std::string single = Save(one);
    // The same 30 bytes as in InconsistentListsAreRefused: empty tools, two indices, empty events.
    const size_t tailSize = 30;
    const std::string movePart = single.substr(0, single.size() - tailSize);
    const std::string tail = single.substr(single.size() - tailSize);
    // Puts the extra bytes in the place of a second move and sets the count to 2. They need not
    // form a complete move, since the load has to stop at the bad id.
    const auto secondMove = [&](const Bytes& extra)
    {
        std::string bytes = movePart + extra.m_bytes + tail;
        bytes.replace(6, 4, Bytes().U32(2).m_bytes);
        return bytes;
    };
    typedef boost::archive::archive_exception Error;
    // Read as signed 16 bits, 0xFFFE is -2, just below the -1 of a null pointer. Ids 0 and 1 do
    // exist but belong to classes that were read by value and never through a pointer. Object 1 is
    // the trace where a move is expected, and 7 skips past 2, the next free object id.
    const struct
    {
        const char* name;
        std::string bytes;
        Error::exception_code code;
    } cases[] = {
        // Classes: 0 the list, 1 its moves, 2 the move, 3 the trace.
        {"class id below null", secondMove(Bytes().U16(0xFFFE)), Error::unregistered_class},
        {"class id far beyond the classes read", secondMove(Bytes().U16(0x7FFF)),
         Error::unregistered_class},
        {"class read only by value", secondMove(Bytes().U16(1)), Error::unregistered_class},
        {"the list's class", secondMove(Bytes().U16(0)), Error::unregistered_class},
        // Objects: 0 the first move, 1 its trace; the second move is 2.
        {"object of another class", secondMove(Bytes().U16(2).U32(1)), Error::pointer_conflict},
        {"object id beyond the next", secondMove(Bytes().U16(2).U32(7)), Error::pointer_conflict},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvToolMoveSimulationList list;
        list.AppendTool(qvvtest::MakeTool());
        try
        {
            LoadFile(FileHeader() + c.bytes, list);
            ADD_FAILURE() << "no exception";
        }
        catch (const Error& error)
        {
            // The code tells the two checks apart: a bad class id gives unregistered_class, a bad
            // object id pointer_conflict. Running out of data would be a different exception type
            // and would not be caught here.
            EXPECT_EQ(error.code, c.code);
        }
        EXPECT_EQ(list.GetMoveCount(), 0u);
        EXPECT_TRUE(list.GetTools().empty());
    }
}

// Counts far beyond the data end at the first short read, with the stream's
// error; a class name over 127 characters is boost's error.
TEST(MoveArchive, CorruptDataIsRefusedWithoutACrash)
{
    // The stream ends right after the count and the item version, so the first of the announced
    // moves already finds no data.
    const std::string hugeMoves = Bytes().Preamble().Preamble().U32(0xFFFFFFFFu).U32(0).m_bytes;
    // The count stands inside the construction data of an event. Taken at its word, 0xFFFFFFF0
    // points of three floats would need about 51 GB, so memory must not be reserved from the count
    // alone.
    const std::string hugePoints = ListHead()
                                       .Preamble()
                                       .U32(1)
                                       .U32(0)
                                       .Preamble()
                                       .U32(0)
                                       .Preamble()
                                       .U16(6)
                                       .Str("qvvToolMoveSimulationList::DeleteOrKeepChunksEvent")
                                       .Preamble(true)
                                       .U32(0)
                                       .Preamble()
                                       .U32(0)
                                       .U32(0)
                                       .Preamble()
                                       .U32(0xFFFFFFF0u)
                                       .U32(0)
                                       .m_bytes;
    for (const std::string& bytes : {hugeMoves, hugePoints})
    {
        qvvToolMoveSimulationList list;
        list.AppendTool(qvvtest::MakeTool());
        try
        {
            LoadFile(FileHeader() + bytes, list);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& error)
        {
            // The error code of a short read shows that the load ended at the missing data and
            // not, say, at a failed allocation.
            EXPECT_EQ(error.GetErrorCode(), 2018u);
        }
        EXPECT_TRUE(list.GetTools().empty());
    }

    // With 128 characters the name is one over the limit. All of them are present in the stream,
    // so the length is what gets refused and not a short read.
    const std::string longName = ListHead()
                                     .Preamble()
                                     .U32(1)
                                     .U32(0)
                                     .Preamble()
                                     .U32(0)
                                     .Preamble()
                                     .U16(6)
                                     .Str(std::string(128, 'q'))
                                     .m_bytes;
    qvvToolMoveSimulationList list;
    try
    {
        LoadFile(FileHeader() + longName, list);
        ADD_FAILURE() << "no exception";
    }
    catch (const boost::archive::archive_exception& error)
    {
        EXPECT_EQ(error.code, boost::archive::archive_exception::invalid_class_name);
    }
}

// A file cut inside the construction data of a move (its parameters), a
// tool (its foundation tool) or a chunk-deletion event (its points), or
// after an event was built from them, is refused and leaves the list empty;
// what the archive took for the unfinished object is given back (the
// sanitizer build and valgrind read the leaks).
TEST(MoveArchive, ACutInsideConstructionDataLeavesNothingBehind)
{
    qvvToolMoveSimulationList list;
    list.AppendTool(qvvtest::MakeTool(7.25));
    Verifier::qvvAdditionalMoveParameters parameters;
    // The text serves as a marker that halfway searches for in the file, so it must occur there
    // first as this description. The tool diameter 7.25 and the point coordinate 1234.5 are
    // unusual values for the same reason.
    parameters.m_description = "moveparameters";
    parameters.m_toolIndex = 0;
    list.AppendMove(new Verifier::qvvToolMove(
        new Verifier::qvvGeneralLinearToolTrace(FrameAt(0, 0, 0), FrameAt(1, 0, 0)), parameters));
    const std::vector<cadcam::qvTPoint3d<float>> points = {cadcam::qvTPoint3d<float>(1234.5f, 2, 3),
                                                           cadcam::qvTPoint3d<float>(4, 5, 6)};
    list.AddEvent(0, Applied(new qvvToolMoveSimulationList::DeleteOrKeepChunksEvent(
                                 Verifier::qvvTurningSpindleState(), qvVeskanVerifier::TRA_X,
                                 points, 0.5f, true),
                             true));
    const std::string bytes = SaveFile(list);
    {
        // The uncut file has to load first; otherwise the refusals below could have a cause other
        // than the cut.
        qvvToolMoveSimulationList whole;
        LoadFile(bytes, whole);
        ASSERT_EQ(whole.GetMoveCount(), 1u);
        ASSERT_EQ(whole.GetTools().size(), 1u);
        ASSERT_EQ(whole.GetEvents().size(), 1u);
    }
    // Must equal the value given to MakeTool above. Its eight bytes in memory are the marker for
    // the place where the foundation tool is stored.
    double diameter = 7.25;
    std::string diameterBytes(sizeof diameter, '\0');
    std::memcpy(&diameterBytes[0], &diameter, sizeof diameter);
    const auto halfway = [&bytes](const std::string& marker)
    {
        // Cuts in the middle of the marker, so a read has begun and cannot finish: 7 of 14
        // characters, 4 of 8 bytes of the double, 2 of 4 bytes of the float. A marker that is not
        // found is passed on as npos.
        const size_t at = bytes.find(marker);
        return at == std::string::npos ? at : at + marker.size() / 2;
    };
    const struct
    {
        const char* name;
        size_t cut;
    } cases[] = {
        {"move", halfway("moveparameters")},
        {"tool", halfway(diameterBytes)},
        {"event", halfway(Bytes().F32(1234.5f).m_bytes)},
        // The event is the file's last object: its last byte is read after
        // the event is built from its construction data.
        {"event, built", bytes.size() - 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With npos, substr would return the whole file and the load would succeed, so a lost
        // marker is reported here as what it is.
        ASSERT_NE(c.cut, std::string::npos);
        qvvToolMoveSimulationList loaded;
        loaded.AppendTool(qvvtest::MakeTool());
        try
        {
            LoadFile(bytes.substr(0, c.cut), loaded);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& error)
        {
            EXPECT_EQ(error.GetErrorCode(), 2018u);
        }
        EXPECT_EQ(loaded.GetMoveCount(), 0u);
        EXPECT_TRUE(loaded.GetTools().empty());
        EXPECT_TRUE(loaded.GetEvents().empty());
    }
}

// Every object a list file holds built and then cut off at each byte in
// turn: each cut is refused, the list stays empty and nothing the archive
// built is left (the sanitizer build and valgrind read the leaks).
TEST(MoveArchive, EveryCutOfAListIsRefusedAndLeavesNothingBehind)
{
    qvvToolMoveSimulationList list;
    list.AppendTool(qvvtest::MakeTool(6.0));
    Verifier::qvvAdditionalMoveParameters parameters;
    parameters.m_toolIndex = 0;
    const cadcam::qvTPoint3d<float> z(0, 0, 1);
    // One move of each trace kind, all with tool 0, and below one event of each kind, so the cuts
    // fall into the data of every object type these tests save.
    for (Verifier::qvvToolTrace* trace : std::vector<Verifier::qvvToolTrace*>{
             new Verifier::qvvGeneralLinearToolTrace(FrameAt(0, 0, 0), FrameAt(1, 0, 0)),
             new Verifier::qvvRevolvedLinearToolTrace(cadcam::qvTPoint3d<float>(1, 0, 0), z,
                                                      cadcam::qvTPoint3d<float>(3, 0, 0), z),
             new Verifier::qvvHelixToolTrace(FrameAt(3, 0, 0), FrameAt(5, 0, 0),
                                             cadcam::qvTPoint3d<float>(4, 0, 0), z),
             new Verifier::qvvThreadToolTrace(FrameAt(5, 0, 0), FrameAt(5, 0, 9), 1.5f, 0.0f,
                                              qvVeskanVerifier::TRA_Z, true)})
        list.AppendMove(new Verifier::qvvToolMove(trace, parameters));
    list.AddEvent(1, Applied(new qvvToolMoveSimulationList::ToolChangeEvent(), true));
    list.AddEvent(2, Applied(new qvvToolMoveSimulationList::DeleteOrKeepChunksEvent(
                                 Verifier::qvvTurningSpindleState(), qvVeskanVerifier::TRA_X,
                                 {cadcam::qvTPoint3d<float>(1, 2, 3)}, 0.5f, false),
                             true));
    list.AddEvent(3, Applied(new qvvToolMoveSimulationList::ResetTurningSpindleModeEvent(), true));
    const std::string bytes = SaveFile(list);
    {
        // Shows that the full length loads, which is also why the loop stops one byte short of it.
        qvvToolMoveSimulationList whole;
        LoadFile(bytes, whole);
        ASSERT_EQ(whole.GetMoveCount(), 4u);
        ASSERT_EQ(whole.GetEvents().size(), 3u);
    }
    // Starts at 0, an empty file, and goes through the stream header as well. Each round loads
    // from the start again, so the work grows with the square of the file size; keep the list
    // small.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        // A new empty list in each round: anything found in it afterwards can only come from the
        // cut file.
        qvvToolMoveSimulationList loaded;
        bool refused = false;
        try
        {
            LoadFile(bytes.substr(0, cut), loaded);
        }
        catch (const misc::qvException&)
        {
            // Which of the two exception types appears depends on where the cut falls, so both
            // count as a refusal and no error code is checked.
            refused = true;
        }
        catch (const boost::archive::archive_exception&)
        {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(loaded.GetMoveCount(), 0u);
        EXPECT_TRUE(loaded.GetTools().empty());
        EXPECT_TRUE(loaded.GetEvents().empty());
    }
}

TEST(MoveArchive, EmptySharedPointerIsNotSaved)
{
    qvvToolMoveSimulationList list;
    list.AppendTool(qvvtest::MakeTool());
    // Replaces the tool of an existing entry with an empty pointer. A raw null pointer is written
    // as class id -1, but an empty shared pointer makes Save throw.
    list.GetTools()[0].m_tool = misc::qvAutoPointer<Verifier::qvvTool>();
    qvvtest::ExpectQvError([&] { Save(list); }, "Accessing QV_NULL pointer");
}

} // namespace

} // namespace test_move_archive
