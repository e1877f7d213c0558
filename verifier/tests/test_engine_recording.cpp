/*
 * Exercises the engine's call log in both directions, recording calls to disk and replaying them
 * step by step. Recording tests look at the recorder's file name, the recording flag and the block
 * ids read back once a log is closed. Replay tests hand good, empty or damaged logs to NextStep
 * and watch its text, its exceptions and whether the player stays attached. Settings tests rewrite
 * a watched ini file and wait for a listener before they look at the engines. The last test joins
 * both halves and compares the recorded stock with the replayed one.
 */
#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/OribelInterFace.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineParamsHandlerOribil.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvEngineDebug.h"

#include "platform/qvAtomicFile.h"
#include "verifier/util/qvvEngineParamsListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test_engine_recording
{

namespace
{

using qvvtest::SettingsListener;
using Verifier::qvvBinRecorder;

// The engine with its call-log members in view.
class RecordingEngine : public Verifier::qvvEngine
{
public:
    using qvvEngine::GetCallLogFileName;

    // SetTarget can return before its job is done, so a test waits here before it asks for the
    // target workpiece.
    void WaitForTargetJob() { WaitForTarget(); }

    // The flag and the recorder are separate state. Tests use this to build the odd pairs: a flag
    // without a recorder, and a recorder whose flag is 0.
    uint8_t GetRecordingFlag() const { return m_recording; }
    void SetRecordingFlag(uint8_t flag) { m_recording = flag; }
    std::string GetRecorderFile() const
    {
        // No recorder reads as an empty name, which lets tests check presence and file with one
        // comparison.
        return m_recorder.IsNull() ? std::string() : m_recorder->GetFileName();
    }
};

// The block ids of a call log, in file order.
std::vector<uint32_t> ReadBlockIds(const std::string& path)
{
    VerifierUtil::qvvBinInputStream stream(path, true);
    std::vector<uint32_t> ids;
    // Two ways out: the read fails at the end of the data, or an id other than 12 turns up, whose
    // payload this loop cannot skip. A log closed without its end block gives {}, one stopped with
    // no calls in it gives {12}, and one that starts with SetPrecision gives {19}, whatever
    // follows.
    for (;;)
    {
        uint32_t id = 0;
        try
        {
            stream.GetBasicReader() >> id;
        }
        catch (const misc::qvException&)
        {
            return ids;
        }
        ids.push_back(id);
        // Only the end block is expected here: it has no payload.
        if (id != 12)
            return ids;
    }
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    // The names come in the iterator's order, which is not sorted. Sort them before comparing with
    // a fixed list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

bool HasLineWith(const qvvtest::DebugCapture& capture, const std::string& text)
{
    // Searches the lines captured since the last Clear, so a test clears first when an earlier
    // call could have written the same text.
    for (const std::string& line : capture.Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Raw blocks of a call log, for damage no recorder writes.
struct Bytes
{
    std::string m_bytes;
    template <class T> Bytes& Put(T value)
    {
        // The argument's type decides how many bytes are written: U32 and F32 add 4, P3 adds 24
        // and Frame adds 24 + 16 = 40. The bytes go in as they lie in memory, and returning the
        // object lets blocks be chained.
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    Bytes& U32(uint32_t v) { return Put(v); }
    Bytes& F32(float v) { return Put(v); }
    Bytes& P3(double x, double y, double z) { return Put(x).Put(y).Put(z); }
    // A frame: the position, then the quaternion w, x, y, z.
    Bytes& Frame(double x, double y, double z) { return P3(x, y, z).F32(1).F32(0).F32(0).F32(0); }
};

// A packed call log holding the bytes after the header.
void WriteLog(const std::string& path, const std::string& bytes)
{
    // The stream supplies the header, so the caller passes the blocks alone. The flag matches the
    // one ReadBlockIds opens its logs with.
    VerifierUtil::qvvBinOutputStream out(path, true);
    uint64_t count = bytes.size();
    out.GetBinStream().Write(bytes.data(), count);
    out.Close();
}

class EngineRecording : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return m_folder.File(name); }

    // Rewrites the watched settings file and waits until the listener has heard of it.
    static void ReloadSettings(const std::string& ini, const std::string& text,
                               qvvtest::SettingsListener& listener)
    {
        // Counted before the file is replaced. Counted afterwards, a quick notification could
        // already be included, and the wait would be for one that does not come.
        const int calls = listener.Calls();
        // These assertions return from this helper only: after a failure here the calling test
        // carries on with its next line.
        ASSERT_EQ(0, platform::ReplaceFileContent(ini, text, 0666));
        ASSERT_TRUE(listener.WaitBeyond(calls));
    }

    qvtest::TempFolder m_folder;
    // Part of the fixture, so it exists before a test body creates its engines. Their early lines
    // can be in it too.
    qvvtest::DebugCapture m_capture;
};

TEST_F(EngineRecording, EmptyNameOnlyWritesItsDebugLine)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    RecordingEngine engine;
    engine.StartRecord(File("first.csb"));
    // Drops the lines of the successful start, so the message looked for below can come from the
    // empty name alone.
    m_capture.Clear();

    // An empty name is refused without an exception, and the running recorder and its flag stay as
    // they are.
    engine.StartRecord("");
    EXPECT_TRUE(HasLineWith(m_capture, "can't start record: StartRecord(empty string)"));
    EXPECT_EQ(File("first.csb"), engine.GetRecorderFile());
    EXPECT_EQ(1, engine.GetRecordingFlag());

    engine.StopRecord();
    // The same call without a running log must not leave the engine looking as if it recorded.
    RecordingEngine idle;
    idle.StartRecord("");
    EXPECT_FALSE(idle.IsRecording());
    EXPECT_EQ(0, idle.GetRecordingFlag());
}

TEST_F(EngineRecording, SecondStartClosesTheFirstLogWithoutItsEndBlock)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    RecordingEngine engine;
    engine.StartRecord(File("one.csb"));
    EXPECT_TRUE(HasLineWith(m_capture, File("one.csb")));
    EXPECT_TRUE(engine.IsRecording());
    // Starting again without a stop swaps the recorder, and the engine goes on recording into the
    // new log.
    engine.StartRecord(File("two.csb"));
    EXPECT_EQ(File("two.csb"), engine.GetRecorderFile());
    EXPECT_TRUE(engine.IsRecording());
    // Closed by the replacement: a readable log without the end block.
    EXPECT_EQ(std::vector<uint32_t>(), ReadBlockIds(File("one.csb")));

    engine.StopRecord();
    EXPECT_FALSE(engine.IsRecording());
    EXPECT_EQ(0, engine.GetRecordingFlag());
    // The end block, id 12, comes from StopRecord. The log that was merely replaced above has
    // none.
    EXPECT_EQ(std::vector<uint32_t>({12}), ReadBlockIds(File("two.csb")));
}

TEST_F(EngineRecording, StopWithoutRecorderOnlyClearsTheFlag)
{
    RecordingEngine engine;
    // Sets the flag with no recorder behind it, so StopRecord has to cope with a null recorder.
    engine.SetRecordingFlag(1);
    engine.StopRecord();
    EXPECT_EQ(0, engine.GetRecordingFlag());
    EXPECT_EQ("", engine.GetRecorderFile());
    EXPECT_TRUE(FilesIn(m_folder.Path()).empty());
}

TEST_F(EngineRecording, LogThatCannotBeCreatedKeepsTheRunningRecorder)
{
    RecordingEngine engine;
    engine.StartRecord(File("kept.csb"));
    // The parent folder does not exist, so the new log cannot be opened. The old recorder must not
    // be let go before the new one stands, or the engine would be left with neither.
    EXPECT_THROW(engine.StartRecord(File("missing/folder/new.csb")), misc::qvException);
    EXPECT_EQ(File("kept.csb"), engine.GetRecorderFile());
    EXPECT_EQ(1, engine.GetRecordingFlag());
    engine.StopRecord();
    // The kept log still closes normally, which shows that the failed start did not damage it.
    EXPECT_EQ(std::vector<uint32_t>({12}), ReadBlockIds(File("kept.csb")));
}

// Only a recorded call opens the log the settings ask for; the question
// whether one runs opens none.
TEST_F(EngineRecording, AskingWhetherItRecordsStartsNoLog)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nCsbLogEnabled=1\nLogFilesLocation=" +
                                          m_folder.Path() + "\nCsbLogFileNameRoot=session\n");
    OribelInterFace facade;
    qvVeskanVerifier& verifier = facade;
    // The construction may have opened one through its own calls.
    verifier.StopRecord();
    // Taken after the stop, so that a log opened during construction counts as old and is left out
    // of the comparison.
    const std::vector<std::string> before = FilesIn(m_folder.Path());
    EXPECT_FALSE(verifier.IsRecording());
    EXPECT_FALSE(verifier.IsRecording());
    EXPECT_EQ(before, FilesIn(m_folder.Path()));

    // The first recorded call opens the log by itself, because the settings enable it. No
    // StartRecord is needed.
    verifier.SetPrecision(0.5f);
    EXPECT_TRUE(verifier.IsRecording());
    verifier.StopRecord();
    std::vector<std::string> made;
    for (const std::string& name : FilesIn(m_folder.Path()))
        if (std::find(before.begin(), before.end(), name) == before.end())
            made.push_back(name);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(0u, made[0].find("session")) << made[0];
    // "session" has 7 characters and ".csb" has 4, so a name longer than 11 must have something
    // between the root and the ending.
    ASSERT_GT(made[0].size(), 11u);
    EXPECT_EQ(".csb", made[0].substr(made[0].size() - 4));
    // The call that opened it comes first: SetPrecision is block 19.
    EXPECT_EQ(std::vector<uint32_t>({19}), ReadBlockIds(File(made[0])));
}

TEST_F(EngineRecording, LogsOfOneSecondGetTheCounter)
{
    // Tried again in a fresh folder when the clock ticks between the names.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nCsbLogFileNameRoot=run\n");
        RecordingEngine first;
        RecordingEngine second;
        const std::string folder = qvvEngineDebug::GetInstance()->LogFilesLocation;
        // The clock is read on both sides of the three names. If the two readings agree, all the
        // names were formed in that one second and the expected stamp is known.
        const std::time_t before = std::time(nullptr);
        first.StartRecordFromSettings();
        second.StartRecordFromSettings();
        // Only the name is asked for here; no third engine records.
        const std::string third = RecordingEngine::GetCallLogFileName();
        const std::time_t after = std::time(nullptr);
        const std::string firstName = first.GetRecorderFile();
        const std::string secondName = second.GetRecorderFile();
        first.StopRecord();
        second.StopRecord();
        // The second changed in between, so it is unknown which name carries which stamp. Both
        // logs are already stopped when the attempt is dropped.
        if (before != after)
            continue;
        // The counter follows the seconds with no separator. At second 1700000000 the names end in
        // run1700000000.csb, run17000000000.csb and run17000000001.csb: the first has no counter,
        // the second gets 0 and the third gets 1.
        const std::string stamp = folder + "run" + std::to_string(static_cast<int64_t>(before));
        EXPECT_EQ(stamp + ".csb", firstName);
        EXPECT_EQ(stamp + "0.csb", secondName);
        EXPECT_EQ(stamp + "1.csb", third);
        return;
    }
    FAIL() << "the clock ticked at every attempt";
}

TEST_F(EngineRecording, NextStepWithoutPlayerIsEmpty)
{
    RecordingEngine engine;
    EXPECT_FALSE(engine.IsReplaying());
    EXPECT_EQ("", engine.NextStep());
    EXPECT_FALSE(engine.IsReplaying());
}

TEST_F(EngineRecording, ReplayOfAnUnreadableLogKeepsThePreviousPlayer)
{
    {
        // The inner scope destroys the recorder, which closes the log. What is left is a valid log
        // without any block.
        qvvBinRecorder recorder(File("empty.csb"));
    }
    qvtest::WriteFileBytes(File("text.csb"), "not a call log");
    RecordingEngine engine;
    engine.StartReplay(File("empty.csb"));
    // A log without blocks is accepted; its end shows at the first step, not at the start.
    EXPECT_TRUE(engine.IsReplaying());
    // One file exists but is no call log, the other does not exist. Both must fail before the
    // current player is replaced.
    EXPECT_THROW(engine.StartReplay(File("text.csb")), misc::qvException);
    EXPECT_THROW(engine.StartReplay(File("absent.csb")), misc::qvException);
    EXPECT_TRUE(engine.IsReplaying());
    engine.StopReplay();
    EXPECT_FALSE(engine.IsReplaying());
}

TEST_F(EngineRecording, EndOfTheLogDetachesThePlayer)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    {
        qvvBinRecorder recorder(File("empty.csb"));
    }
    RecordingEngine engine;
    engine.StartReplay(File("empty.csb"));
    m_capture.Clear();
    // Empty text is the sign for the end of the log, and the same call detaches the player.
    EXPECT_EQ("", engine.NextStep());
    EXPECT_FALSE(engine.IsReplaying());
    EXPECT_TRUE(HasLineWith(m_capture, "NextStep: Record end"));
    // This call finds no player any more and gives the same empty answer, so a caller may ask once
    // too often.
    EXPECT_EQ("", engine.NextStep());
}

TEST_F(EngineRecording, StepAfterTheLastRecordDetachesThePlayer)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    {
        qvvBinRecorder recorder(File("precision.csb"));
        // Written through the recorder directly, so the log holds this one block and nothing an
        // engine might add.
        recorder.RecordSetPrecision(0.5f);
    }
    RecordingEngine engine;
    engine.StartReplay(File("precision.csb"));
    m_capture.Clear();
    // Steps are counted from 1 and the value is printed with six decimals. The precision check
    // below shows that the step also carries out the call and does not just describe it.
    EXPECT_EQ("1: SetPrecision(0.500000)", engine.NextStep());
    EXPECT_TRUE(engine.IsReplaying());
    EXPECT_TRUE(HasLineWith(m_capture, "NextStep: 1: SetPrecision(0.500000)"));
    EXPECT_FLOAT_EQ(0.5f, engine.GetPrecision());
    // Reading the last record does not detach the player. That takes one more step, which finds
    // nothing left.
    EXPECT_EQ("", engine.NextStep());
    EXPECT_FALSE(engine.IsReplaying());
}

const char* const kUnknownBlock = "Unknown function Block-Id read in qvvBinPlayer::Deserialize";

struct FailingStep
{
    // Also names the log, so it has to be unique in the table and usable as a file name.
    const char* m_name;
    // The block that fails, after a SetFeed(1) and before a SetFeed(2).
    std::string m_block;
    // The code and text expected in the exception. Code 0 goes with errors that are told apart by
    // their text alone.
    uint32_t m_code;
    std::string m_text;
    // False: the block is damaged and the log ends after it.
    bool m_inStep;
};

// A damaged block or a replayed call that fails leaves NextStep with its
// exception instead of passing for the end of a good log; the player stays.
TEST_F(EngineRecording, FailingStepLeavesNextStepWithItsError)
{
    // The cases differ in where reading stops. An unknown id or a cut-off payload leaves no place
    // to go on from. The zero axis and the refused cut have complete payloads, so the block is
    // consumed before the call fails and the next one can still be read.
    const std::vector<FailingStep> cases = {
        {"UnknownId", Bytes().U32(9).m_bytes, 0, kUnknownBlock, false},
        {"ZeroToolAxis", Bytes().U32(7).P3(1, 2, 3).P3(4, 5, 6).P3(0, 0, 1).P3(0, 0, 0).m_bytes,
         2189, "Can't normalize null vector.", true},
        // A SetFeed whose value stops after two bytes, at the end of the
        // packed data.
        {"EndInsidePayload", Bytes().U32(15).Put(uint16_t(0)).m_bytes, 0,
         "Not enough data in stream left", false},
        // No stock: the engine refuses the cut.
        {"CutWithoutStock", Bytes().U32(44).Frame(0, 0, 0).Frame(1, 0, 0).m_bytes, 0,
         "Oribel: Active workpiece is not initialized!", true},
    };
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    for (const FailingStep& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        const std::string log = File(std::string(c.m_name) + ".csb");
        // A good SetFeed comes first, so the failure hits a replay already under way. For
        // CutWithoutStock the log holds 8 + (4 + 2 * 40) + 8 = 100 bytes after the header.
        std::string bytes = Bytes().U32(15).F32(1).m_bytes + c.m_block;
        if (c.m_inStep)
            bytes += Bytes().U32(15).F32(2).m_bytes;
        WriteLog(log, bytes);

        OribelInterFace facade;
        qvVeskanVerifier& verifier = facade;
        verifier.StartReplay(log);
        EXPECT_EQ("1: SetFeed(1.000000)", verifier.NextStep());
        // The good step wrote its own "NextStep: " line. Without this the check that the failing
        // step writes none could not pass.
        m_capture.Clear();
        try
        {
            verifier.NextStep();
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(c.m_code, e.GetErrorCode());
            EXPECT_EQ(c.m_text, e.GetErrorMessage());
        }
        EXPECT_TRUE(verifier.IsReplaying());
        EXPECT_FALSE(HasLineWith(m_capture, "NextStep: "));
        if (c.m_inStep)
        {
            // The failed block took no step number: the SetFeed behind it is step 2, not step 3.
            EXPECT_EQ("2: SetFeed(2.000000)", verifier.NextStep());
        }
        // Nothing after the damage is read: the log ends.
        EXPECT_EQ("", verifier.NextStep());
        EXPECT_FALSE(verifier.IsReplaying());
        EXPECT_TRUE(HasLineWith(m_capture, "NextStep: Record end"));
    }
}

// Only a log that the reaction started itself is stopped by it.
TEST_F(EngineRecording, SettingsReactionStopsOnlyTheLogItStarted)
{
    const std::string ini = File("DoduzuvoVozovo.ini");
    qvtest::WriteFileBytes(ini, "[DebugEngine]\nCsbLogEnabled=0\n");
    qvvEngineDebug::SetSettingsFolder(m_folder.Path());
    {
        // The inner scope ends the engine and the listener before the settings folder is switched
        // back.
        RecordingEngine engine;
        // Told after the engine that was made before it.
        SettingsListener after;
        qvvEngineDebug::Acquire(&after, false);
        const auto reload = [&](const std::string& text) { ReloadSettings(ini, text, after); };

        // A log the host started stays the host's.
        engine.StartRecord(File("host.csb"));
        // Switching the log on while the host records must neither replace the host's log nor mark
        // it as the reaction's own, or the switch-off below would stop it.
        reload("[DebugEngine]\nCsbLogEnabled=1\nCsbLogFileNameRoot=query\n");
        EXPECT_EQ(File("host.csb"), engine.GetRecorderFile());
        reload("[DebugEngine]\nCsbLogEnabled=0\n");
        EXPECT_EQ(File("host.csb"), engine.GetRecorderFile());
        engine.StopRecord();

        // A recorder that does not record: the reaction starts a log itself.
        engine.StartRecord(File("paused.csb"));
        // A recorder is attached but does not count as running, so this time the switch makes the
        // engine open a log of its own.
        engine.SetRecordingFlag(0);
        reload("[DebugEngine]\nCsbLogEnabled=1\nCsbLogFileNameRoot=reaction\n");
        const std::string started = engine.GetRecorderFile();
        EXPECT_NE(std::string::npos, started.find("reaction"));
        EXPECT_EQ(1, engine.GetRecordingFlag());
        // The switch stays on and another key changes. The running log must go on under the same
        // name instead of being started afresh at each reload.
        reload("[DebugEngine]\nCsbLogEnabled=1\nCsbLogFileNameRoot=reaction\nGroupSize=11\n");
        EXPECT_EQ(started, engine.GetRecorderFile());
        reload("[DebugEngine]\nCsbLogEnabled=0\n");
        EXPECT_EQ("", engine.GetRecorderFile());
        EXPECT_EQ(0, engine.GetRecordingFlag());
        // No call was recorded in between, so the end block is the whole content, and it shows
        // that the log was stopped and not merely dropped.
        EXPECT_EQ(std::vector<uint32_t>({12}), ReadBlockIds(started));

        // The listener is a local object, so it is taken off before it goes out of scope.
        qvvEngineDebug::Release(&after);
    }
    qvvEngineDebug::SetSettingsFolder(std::string());
}

// Switching "CsbLogEnabled" on and off in the settings file opens a log in
// each engine and puts each on the disk with its end block.
TEST_F(EngineRecording, SettingsSwitchClosesTheLogOfEachEngine)
{
    // The logs get a subfolder of their own, so the count of files there is not disturbed by the
    // ini file.
    const std::string logs = File("logs");
    std::filesystem::create_directory(logs);
    const std::string ini = File("DoduzuvoVozovo.ini");
    const std::string where = "LogFilesLocation=" + logs + "\n";
    qvtest::WriteFileBytes(ini, "[DebugEngine]\nCsbLogEnabled=0\n" + where);
    qvvEngineDebug::SetSettingsFolder(m_folder.Path());
    {
        OribelInterFace first;
        OribelInterFace second;
        qvVeskanVerifier* const verifiers[] = {&first, &second};
        SettingsListener after;
        // Added after both engines, so once it has been told of a reload, both have already
        // reacted.
        qvvEngineDebug::Acquire(&after, false);
        const auto reload = [&](const std::string& text) { ReloadSettings(ini, text, after); };

        reload("[DebugEngine]\nCsbLogEnabled=1\nCsbLogFileNameRoot=switch\n" + where);
        for (qvVeskanVerifier* verifier : verifiers)
            EXPECT_TRUE(verifier->IsRecording());
        // Two files mean that the engines did not share a name, even if both logs were opened in
        // the same second.
        EXPECT_EQ(2u, FilesIn(logs).size());
        reload("[DebugEngine]\nCsbLogEnabled=0\n" + where);
        // Gathered over both engines: if one of them still records, the loop below gets an empty
        // list and opens no log.
        bool stopped = true;
        for (qvVeskanVerifier* verifier : verifiers)
            stopped = stopped && !verifier->IsRecording();
        EXPECT_TRUE(stopped);
        const std::vector<std::string> names = FilesIn(logs);
        EXPECT_EQ(2u, names.size());
        // A log still open is not on the disk yet.
        for (const std::string& name : stopped ? names : std::vector<std::string>())
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(0u, name.find("switch"));
            EXPECT_EQ(std::vector<uint32_t>({12}), ReadBlockIds(logs + "/" + name));
        }
        qvvEngineDebug::Release(&after);
    }
    qvvEngineDebug::SetSettingsFolder(std::string());
}

// A stock built by recorded calls comes back in a fresh engine.
TEST_F(EngineRecording, RecordThenReplayGivesTheSameStock)
{
    RecordingEngine recorded;
    recorded.StartRecord(File("stock.csb"));
    recorded.SetPrecision(0.5f);
    recorded.SetMesh(qvvtest::MakeOctahedron(qvvtest::P3(5, 4, 2), 2));
    // Measured before Combine, so the check after it proves that the block really changed the
    // stock. Without that, replaying a call with no effect would prove little.
    const float octahedron = recorded.GetStockVolume();
    // A block in a corner of the box, outside the octahedron.
    recorded.Combine(qvvtest::MakeBoxMesh(qvvtest::P3(3, 2, 0), qvvtest::P3(4, 3, 1)));
    EXPECT_GT(recorded.GetStockVolume(), octahedron) << "the block joined the stock";
    // Stopped at once: the target job's block still reaches the log first.
    recorded.SetTarget(qvvtest::MakeBoxMesh(qvvtest::P3(4, 3, 1), qvvtest::P3(6, 5, 3)), false,
                       false);
    recorded.StopRecord();

    RecordingEngine replayed;
    replayed.StartReplay(File("stock.csb"));
    std::vector<std::string> steps;
    // The first empty text ends the loop, and it also detaches the player. The four steps are
    // SetPrecision, SetMesh, Combine and SetTarget: neither the volume queries nor the end block
    // shows up as a step.
    for (std::string text = replayed.NextStep(); !text.empty(); text = replayed.NextStep())
        steps.push_back(text);
    ASSERT_EQ(4u, steps.size());
    EXPECT_EQ(0u, steps[0].find("1: SetPrecision")) << steps[0];
    EXPECT_EQ(0u, steps[3].find("4: SetTarget")) << steps[3];
    EXPECT_FALSE(replayed.IsReplaying());
    // The replayed SetTarget may still be working in the background, so the target is looked at
    // only after this wait.
    replayed.WaitForTargetJob();
    EXPECT_FALSE(replayed.GetTargetWorkpiece().IsNull());

    qvtest::MemoryOutput first;
    qvtest::MemoryOutput second;
    recorded.SerializeCurrentStock(first);
    replayed.SerializeCurrentStock(second);
    // Two outputs holding nothing but a header would also be equal, so the size check makes sure
    // that there is stock data to compare.
    EXPECT_GT(first.Bytes().size(), VerifierUtil::kBinFileHeaderSize);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    // Compared without a tolerance: the same calls in the same order have to give exactly the same
    // volume.
    EXPECT_EQ(recorded.GetStockVolume(), replayed.GetStockVolume());
}

} // namespace

} // namespace test_engine_recording
