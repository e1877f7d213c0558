// The verifier as its host sees it: a library loaded by path, three exports
// bound by name, and one object driven through the interface's table. This
// program links the foundation but not the verifier, and exports its own
// foundation types, so the library binds to them: a class thrown there is
// caught by class here, and the library's debug lines reach this sink.
#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "platform/qvSharedLibrary.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/api/qvThreadHandlerInterface.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/host/qvVerifierHost.h"
#include "verifier/render/qvvExtFieldRenderObserver.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/tests/qvvTextSink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_verifier_host
{

namespace
{

// Both paths are macros that the build must define for this program; the second names the library
// that reports another version.
const char* const kVerifierPath = QV_VERIFIER_PATH;
const char* const kOtherVersionPath = QV_OTHER_VERSION_VERIFIER_PATH;
// A piece of the error text by which a placeholder operation is told from one that really failed.
// The table test collects such calls and reports them together.
const char* const kNotBuilt = "is not built yet";

typedef qvVeskanVerifier V;
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTPoint2d<float> P2;
typedef MATH::Frame<float> Frame;

// The 16 floats of a selection transformation.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The rotation is default-constructed, so all poses made here share one orientation and differ
// only in where the tip stands.
Frame At(float x, float y, float z)
{
    return Frame(P3(x, y, z), MATH::Quaternion<float>());
}

// Only the diameter varies between the tools of the job, 10 and 6. Holder, arbor and the mill
// itself are given the same metric units, so no part of the tool is in another unit than the rest.
cadcam::qvConstToolPtr EndMill(double diameter)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return cadcam::qvConstToolPtr(
        new cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(30, 20, metric), 40, 20,
                              cadcam::qvArborDefinition<double>(16, 10, metric), metric));
}

// The host's side of the verifier's waits.
class CountingThreadHandler : public qvThreadHandlerInterface
{
public:
    void IdleHandler() override { ++m_idles; }
    void ExceptionHandler() override { ++m_exceptions; }
    int m_idles = 0;
    int m_exceptions = 0;
};

class CountingProgress : public qvVeskanVerifierProgressHandler
{
public:
    void SetStepKind(int32_t kind) override { m_kinds.push_back(kind); }
    void SetRange(uint32_t) override {}
    void SetPosition(uint32_t) override {}
    uint32_t Advance(uint32_t) override { return 1000; }
    // The answer is false each time, so this handler never asks for a running step to be stopped.
    bool IsCanceled() override { return false; }
    std::vector<int32_t> m_kinds;
};

class CountingRenderObserver : public Verifier::qvvExtFieldRenderObserver
{
public:
    void OnCellTriangles(int32_t, const Verifier::ObserverTriangle*, int32_t count) override
    {
        // Adds up the counts over all calls without reading the triangles. A cell that is reported
        // again is counted again, so the sum tells how much was delivered, not how many triangles
        // the stock has now.
        m_triangles += count;
    }
    void OnCellLines(int32_t, const Verifier::ObserverLine*, int32_t) override {}
    void OnCellCleared(int32_t) override {}
    long m_triangles = 0;
};

class VerifierHost : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the bodies can rely on
    // a loaded host. Each test gets a fixture of its own, and with it a host of its own, whose
    // destructor frees the verifiers a test left behind when an assertion ended it early.
    void SetUp() override { ASSERT_TRUE(m_host.Load(kVerifierPath)) << m_host.GetLastError(); }

    qvVerifierHost m_host;
};

} // namespace

// The version belongs to the library and not to a verifier, so it is asked for before the first
// one is made and again after the last one is gone. Freeing the last verifier must not unload the
// library.
TEST_F(VerifierHost, VersionBeforeAnyVerifierAndAfterAllAreFreed)
{
    // The same number in two notations: 0x0578 is 1400, and 1400 times 65536 is 91750400. The
    // decimal line guards the value as a host would see it in a plain integer.
    EXPECT_EQ(0x05780000, m_host.GetVersion());
    EXPECT_EQ(91750400, m_host.GetVersion());

    V* first = m_host.CreateVerifier();
    V* second = m_host.CreateVerifier();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, m_host.GetVerifierCount());
    // The host looks a verifier up in its list before freeing it, so any order is accepted; here
    // it is newest first. The count falls from 2 to 0.
    m_host.FreeVerifier(second);
    m_host.FreeVerifier(first);
    EXPECT_EQ(0u, m_host.GetVerifierCount());
    EXPECT_EQ(0x05780000, m_host.GetVersion());
}

// A null pointer skips the host's list and goes straight to the library, so neither the count nor
// the living verifier may change. It is done twice to show that the first call left nothing
// behind.
TEST_F(VerifierHost, FreeingNullIsHarmless)
{
    V* verifier = m_host.CreateVerifier();
    ASSERT_NE(nullptr, verifier);
    m_host.FreeVerifier(nullptr);
    m_host.FreeVerifier(nullptr);
    EXPECT_EQ(1u, m_host.GetVerifierCount());
    // The verifier is asked something after the null frees, as the count alone would not show
    // whether the object itself still answers.
    EXPECT_TRUE(verifier->IsAvailable());
    m_host.FreeVerifier(verifier);
}

// Walks through the refusals one after another: no library, a path that does not exist, a library
// without the exports, and a pointer the host never handed out. After each failed load the host
// must again count as not loaded.
TEST_F(VerifierHost, RefusesWhatItCannotUse)
{
    // A second host beside the fixture's loaded one. Being loaded is a state of each host object,
    // so this one must refuse although the library is already in the process.
    qvVerifierHost host;
    EXPECT_FALSE(host.IsLoaded());
    // Caught by hand and not with a throw macro, because the message is compared as well. The
    // failure after the call is reached only when nothing was thrown.
    try
    {
        host.CreateVerifier();
        ADD_FAILURE() << "created without a library";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("No verifier library is loaded.", e.GetErrorMessage());
    }

    // Fails at the first step of Load, before any export is looked up. The message comes from the
    // shared library class and has to name the path, so that a user can see which file was tried.
    EXPECT_FALSE(host.Load("/nonexistent/libqvVerifier.so"));
    EXPECT_NE(std::string::npos, host.GetLastError().find("/nonexistent/libqvVerifier.so"));
    EXPECT_FALSE(host.IsLoaded());

    // A library without the exports.
    EXPECT_FALSE(host.Load("libz.so.1"));
    // CreateVerifier is the first export that Load looks up, so its name is the one in the error;
    // the other two are not asked for any more.
    EXPECT_NE(std::string::npos, host.GetLastError().find("CreateVerifier")) << host.GetLastError();
    EXPECT_FALSE(host.IsLoaded());

    // Only this host's verifiers are freed through it.
    int notAVerifier = 0;
    try
    {
        // The address of a local integer stands for a foreign object. It is only compared with the
        // list and never read through, and the exception leaves FreeVerifier before the library's
        // free function is called. Without that check the library would destroy an object that
        // lies on this stack.
        m_host.FreeVerifier(reinterpret_cast<V*>(&notAVerifier));
        ADD_FAILURE() << "freed a foreign pointer";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("The verifier was not created by this host.", e.GetErrorMessage());
    }
}

// Neither pointer is kept by the test, so the host's own list is the only way left to free the two
// verifiers. Their destructor lines in the debug output are the proof that they were destroyed and
// not just forgotten when the count went to zero.
TEST_F(VerifierHost, UnloadFreesTheVerifiersStillAlive)
{
    qvvtest::DebugCapture capture;
    ASSERT_NE(nullptr, m_host.CreateVerifier());
    ASSERT_NE(nullptr, m_host.CreateVerifier());
    // Drops the lines written during creation, so that what is counted below comes from the unload
    // alone.
    capture.Clear();
    m_host.Unload();
    EXPECT_FALSE(m_host.IsLoaded());
    EXPECT_EQ(0u, m_host.GetVerifierCount());
    int destroyed = 0;
    // Each destroyed facade writes one such line. The tab in front and the line break behind are
    // part of the search text, so a longer message that merely contains the name is not counted.
    for (const std::string& line : capture.Lines())
        if (line.find("\t OribelInterFace::~OribelInterFace()\n") != std::string::npos)
            ++destroyed;
    EXPECT_EQ(2, destroyed);
}

// The version is checked when the library is bound, before any create.
TEST(VerifierHostVersion, AnotherVersionIsRefusedBeforeAnyCreate)
{
    // The library is opened here as well as by the host. This second hold keeps it in the process
    // after the host has let it go, so its create counter can still be read and has not started
    // again from zero.
    platform::qvSharedLibrary other;
    ASSERT_TRUE(other.Load(kOtherVersionPath)) << other.GetLastError();
    typedef int (*CreateCount)();
    const CreateCount creates =
        reinterpret_cast<CreateCount>(other.GetSymbol("OtherVersionCreateCount"));
    ASSERT_NE(nullptr, creates) << other.GetLastError();

    qvVerifierHost host;
    EXPECT_FALSE(host.Load(kOtherVersionPath));
    // The version found comes first and the required one second, both as eight hexadecimal digits.
    // The whole text is compared, so a change of the format in Load has to be made here too.
    EXPECT_EQ("verifier version 0x05790000 is not the required 0x05780000", host.GetLastError());
    EXPECT_FALSE(host.IsLoaded());
    // Load may call only the version function of a library it does not know yet; with another
    // version the layout of a verifier could differ. A count of 0 shows that it stopped there.
    EXPECT_EQ(0, creates());

    // The right library after a refused one.
    EXPECT_TRUE(host.Load(kVerifierPath)) << host.GetLastError();
    // The same host object is used again, which shows that a refused load leaves no handle or
    // function pointer that would get in the way of the next one.
    EXPECT_EQ(0x05780000, host.GetVersion());
}

// The library writes through the host's debug sink: the platform layer of this
// program is the one the library is bound to.
TEST_F(VerifierHost, BuildLinesAtCreationAndTheFacadeLineBeforeTheEngineLine)
{
    // Must exist before the verifier is created, because the lines of interest are written while
    // the constructor runs.
    qvvtest::DebugCapture capture;
    V* verifier = m_host.CreateVerifier();
    ASSERT_NE(nullptr, verifier);

    // The facade's lines in the order they must appear. The list is compared as a whole at the
    // end, so a missing, an extra or a swapped line fails the test.
    const std::vector<std::string> texts = {"OribelInterFace::OribelInterFace()",
                                            "DLL Version Info  ",
                                            "String : N/A@0-developer",
                                            "WPO : N/A",
                                            "WChar type : N/A",
                                            "Configuration : Release",
                                            "Platform : x86"};
    // The first group is the source line number, the second the text after the tab and one blank.
    // From "(120):", a tab and " WPO : N/A" it takes 120 and "WPO : N/A". The line break is
    // matched but left out of the text.
    const std::regex form("PLUGIN: OribelInterFace\\.cpp \\(([0-9]+)\\):\\t (.*)\\n");
    std::vector<std::string> found;
    // The numbers must rise strictly from one line to the next, so each text has a source line of
    // its own and they stand in the source in the order they are written.
    long lastLine = 0;
    bool engineBuilt = false;
    for (const std::string& line : capture.Lines())
    {
        // Looked for before the filter below, because the engine's line need not carry the prefix
        // and would be skipped there.
        if (line.find("):\t qvvEngine::qvvEngine()\n") != std::string::npos)
            engineBuilt = true;
        // Compares the first 8 characters, the length of the prefix. A shorter line is simply
        // unequal and is skipped as well.
        if (line.compare(0, 8, "PLUGIN: ") != 0)
            continue;
        // The engine is built before the facade writes its lines.
        EXPECT_TRUE(engineBuilt) << line;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, form)) << line;
        const long number = std::stol(match[1]);
        EXPECT_GT(number, lastLine) << line;
        lastLine = number;
        found.push_back(match[2]);
    }
    EXPECT_EQ(texts, found);

    capture.Clear();
    m_host.FreeVerifier(verifier);
    const std::vector<std::string> lines = capture.Lines();
    // The number of lines stands for "not found", as no index can reach it. The minimum then keeps
    // the first match: with hits at 3 and 7 the result is 3.
    size_t facade = lines.size();
    size_t engine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // The facade's line has to match from end to end, with any source line number, while the
        // engine's is searched for inside the line because its prefix is left open.
        if (std::regex_match(lines[i], std::regex("PLUGIN: OribelInterFace\\.cpp \\([0-9]+\\):\\t "
                                                  "OribelInterFace::~OribelInterFace\\(\\)\\n")))
            facade = std::min(facade, i);
        if (lines[i].find("):\t qvvEngine::~qvvEngine()\n") != std::string::npos)
            engine = std::min(engine, i);
    }
    ASSERT_LT(facade, lines.size()) << "no destructor line of the facade";
    ASSERT_LT(engine, lines.size()) << "no destructor line of the engine";
    // At the end the order is the reverse of creation: the facade announces its destruction first,
    // and the engine it uses follows.
    EXPECT_LT(facade, engine);
}

// One type identity across the edge: the library's exception is caught here
// by its class, and its dynamic type is the host's.
TEST_F(VerifierHost, LibraryExceptionsAreCaughtByClass)
{
    V* verifier = m_host.CreateVerifier();
    ASSERT_NE(nullptr, verifier);
    // The content plays no part: the stream overload has to refuse with its deprecation text, not
    // with a complaint about bad data.
    qvtest::MemoryInput input(std::string("no stock"));
    try
    {
        verifier->DeserializeCurrentStock(input);
        ADD_FAILURE() << "the stream overload returned";
    }
    catch (const misc::qvException& e)
    {
        // The very type-information object of this program, not an equal copy.
        EXPECT_EQ(&typeid(misc::qvException), &typeid(e));
        // The message begins with a blank, which belongs to the text that hosts receive and is
        // compared too.
        EXPECT_EQ(" DeserializeCurrentStock( qvStdInputStream& ) is deprecated. Use "
                  "DeserializeCurrentStock( const qvstring inputFileName ) instead.",
                  e.GetErrorMessage());
    }
    catch (...)
    {
        // Reached when something was thrown whose class this program does not recognise as its
        // own. That would happen if library and host each had their own copy of the exception's
        // type information.
        ADD_FAILURE() << "the library's exception was not caught by its class";
    }

    // An empty logger fails every traced operation, and the precision stays.
    verifier->SetLogger(misc::qvAutoPointer<ApiTraceStream>());
    try
    {
        verifier->SetPrecision(0.25f);
        ADD_FAILURE() << "traced without a logger";
    }
    catch (const misc::qvException& e)
    {
        // This comes from the engine and not from the facade, so the exception has passed through
        // both on its way here.
        EXPECT_EQ("Logger is null in qvvEngine", e.GetErrorMessage());
    }
    // A new verifier starts with a precision of 1. Still finding it shows that the failed call
    // gave up before 0.25 was stored.
    EXPECT_EQ(1.0f, verifier->GetPrecision());
    m_host.FreeVerifier(verifier);
}

// A host compiled against the published order calls each overload by its
// position: the three-flag SetMoveModes keeps the non-cutting-edge flag.
TEST_F(VerifierHost, OverloadsAnswerAtTheirOwnPositions)
{
    V* verifier = m_host.CreateVerifier();
    ASSERT_NE(nullptr, verifier);
    bool flags[4] = {false, false, false, false};
    // Sets the four flags to true, true, true, false. The three-flag call below then changes every
    // position it owns, so a value that stayed the same there would show.
    EXPECT_EQ(0, verifier->SetMoveModes(true, true, true, false));
    EXPECT_EQ(0, verifier->GetMoveModes(flags[0], flags[1], flags[2], flags[3]));
    EXPECT_TRUE(flags[0] && flags[1] && flags[2] && !flags[3]);
    // The three values go to positions 0, 2 and 3, giving false, false and true; position 1 keeps
    // the true from the first call. The result is false, true, false, true, which no other reading
    // of the arguments as positions would give.
    EXPECT_EQ(0, verifier->SetMoveModes(false, false, true));
    EXPECT_EQ(0, verifier->GetMoveModes(flags[0], flags[1], flags[2], flags[3]));
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]) << "the non-cutting edge is kept by the three-flag form";
    EXPECT_FALSE(flags[2]);
    EXPECT_TRUE(flags[3]);
    m_host.FreeVerifier(verifier);
}

namespace
{

// One call of the table: what it does, and the error the operation gives for this
// job (null when it must succeed).
struct OperationCall
{
    // Must be spelled as in the library's table of calls, because the coverage check compares the
    // names. An overloaded operation has one entry per overload under the same name.
    const char* m_name;
    // Holds references into the job, so it may run only while that job exists. The checks of the
    // results stand inside the call itself.
    std::function<void(V&)> m_call;
    const char* m_expectedError;
};

// What every call of the job needs to stay alive until the verifier is freed.
struct Job
{
    // Files written by one call are read by later ones, so the folder has to last as long as the
    // whole sequence. As the first member it is destroyed last.
    qvtest::TempFolder folder;
    CountingThreadHandler threadHandler;
    CountingProgress progress;
    CountingRenderObserver observer;
    // The API trace the library writes into the host's stream.
    misc::qvAutoPointer<qvvtest::TextSink> trace{new qvvtest::TextSink()};
    // Members are initialised in the order of their declaration, so the trace has to stand above
    // the logger that writes into it. The job keeps its own pointer to the trace to read the text
    // at the end.
    misc::qvAutoPointer<ApiTraceStream> logger{
        new ApiTraceStream(misc::qvAutoPointer<misc::qvTxtOutputStream>(trace))};
    cadcam::qvConstToolPtr tool = EndMill(10);
    cadcam::qvConstToolPtr secondTool = EndMill(6);
    // The verifier fills this vector in place and returns a reference to it.
    V::VerificationResultVector results;
    V::CuttingResultList cutResults;
    V::FieldCoordinateScaling scalings[3];
    std::vector<V::GougeReport> gouges;
    // Written by the stream form of SerializeCurrentStock and read again further down by the
    // stream form of DeserializeCurrentStock.
    qvtest::MemoryOutput stockStream;
    // The volume measured right after the stock is set, before any cut. Later volumes are compared
    // with it and not with the exact box, since both then carry the same error of the grid.
    float uncutVolume = 0.0f;
    // The last full count of the stock. ComputeStockVolume sets it, the chunk deletion renews it,
    // and the stocks read back from files are compared with it.
    float volume = 0.0f;
};

// The stock box and what the first cut alone removes from it: a slot through
// the box, 10 wide and 2 deep, less a margin for the dexel grid. Volumes are
// compared with the uncut stock's, which the grid approximates.
constexpr float kBoxVolume = 40.0f * 30.0f * 20.0f;
// The whole slot is 40 * 10 * 2 = 800; the factor 0.75 leaves 600 that must be gone at least.
constexpr float kSlotVolume = 40.0f * 10.0f * 2.0f * 0.75f;

// The job: a box stock, tools, a target, cuts, display and section settings,
// files saved and read back, a recording replayed, and the resets.
std::vector<OperationCall> JobCalls(Job& job)
{
    // The path is copied into the calls that need it. They run after this function has returned,
    // when a reference to this local string would dangle; the job is captured by reference because
    // the caller owns it.
    const std::string folder = job.folder.Path();
    return {
        {"IsAvailable", [](V& v) { EXPECT_TRUE(v.IsAvailable()); }, nullptr},
        {"SetLogger", [&job](V& v) { v.SetLogger(job.logger); }, nullptr},
        {"SetProgressHandler", [&job](V& v) { v.SetProgressHandler(&job.progress); }, nullptr},
        {"SuspendThreads", [](V& v) { v.SuspendThreads(); }, nullptr},
        {"ActivateThreadsWithHandler",
         [&job](V& v) { v.ActivateThreadsWithHandler(&job.threadHandler); }, nullptr},
        {"ForceDataModel", [](V& v) { EXPECT_EQ(0, v.ForceDataModel(V::QVV_FM_DEXELBLOCK)); },
         nullptr},
        {"GetDataModel", [](V& v) { EXPECT_EQ(V::QVV_FM_DEXELBLOCK, v.GetDataModel()); }, nullptr},
        {"SetPrecision", [](V& v) { v.SetPrecision(1.0f); }, nullptr},
        {"GetPrecision", [](V& v) { EXPECT_EQ(1.0f, v.GetPrecision()); }, nullptr},
        {"SetTargetTolerance", [](V& v) { v.SetTargetTolerance(0.01f); }, nullptr},
        {"GetTargetTolerance", [](V& v) { EXPECT_EQ(0.01f, v.GetTargetTolerance()); }, nullptr},
        {"SetCollisionTolerance", [](V& v) { v.SetCollisionTolerance(0.02f); }, nullptr},
        {"GetCollisionTolerance", [](V& v) { EXPECT_EQ(0.02f, v.GetCollisionTolerance()); },
         nullptr},
        {"SetRapidTolerance", [](V& v) { v.SetRapidTolerance(0.03f); }, nullptr},
        {"GetRapidTolerance", [](V& v) { EXPECT_EQ(0.03f, v.GetRapidTolerance()); }, nullptr},
        {"SetRapidAccelerationTolerance", [](V& v) { v.SetRapidAccelerationTolerance(0.04f); },
         nullptr},
        {"GetRapidAccelerationTolerance",
         [](V& v) { EXPECT_EQ(0.04f, v.GetRapidAccelerationTolerance()); }, nullptr},
        {"SetInitialStockTolerance", [](V& v) { v.SetInitialStockTolerance(0.0f); }, nullptr},
        {"GetInitialStockTolerance", [](V& v) { EXPECT_EQ(0.0f, v.GetInitialStockTolerance()); },
         nullptr},
        {"SetConstrainArea", [](V& v) { v.SetConstrainArea(false, P2(0, 0), P2(0, 0)); }, nullptr},
        {"GetConstrainArea",
         [](V& v)
         {
             // Starts as the opposite of what is expected, so a getter that leaves its arguments
             // untouched fails.
             bool enabled = true;
             P2 minimum, maximum;
             v.GetConstrainArea(enabled, minimum, maximum);
             EXPECT_FALSE(enabled);
         },
         nullptr},
        {"SetStockCube",
         [&job](V& v)
         {
             // The box holds 40 * 30 * 20 = 24000, and a tenth of that is allowed for the grid, so
             // 21600 to 26400 passes. The measured value is kept as the base for the comparisons
             // after the cuts.
             v.SetStockCube(0, 0, 0, 40, 30, 20);
             job.uncutVolume = v.GetStockVolume();
             EXPECT_NEAR(kBoxVolume, job.uncutVolume, 0.1f * kBoxVolume);
         },
         nullptr},
        {"IsWorkpieceRotational", [](V& v) { EXPECT_FALSE(v.IsWorkpieceRotational()); }, nullptr},
        {"SetMoveModes", [](V& v) { EXPECT_EQ(0, v.SetMoveModes(true, false, true, true)); },
         nullptr},
        {"SetMoveModes", [](V& v) { EXPECT_EQ(0, v.SetMoveModes(true, false, false)); }, nullptr},
        {"GetMoveModes",
         [](V& v)
         {
             // The result of the two calls before: the four-flag form set true, false, true, true,
             // then the three-flag form put true, false, false into positions 0, 2 and 3. That
             // leaves only the first flag set.
             bool e = false, n = true, a = true, h = false;
             EXPECT_EQ(0, v.GetMoveModes(e, n, a, h));
             EXPECT_TRUE(e && !n && !a && !h);
         },
         nullptr},
        {"SetCuttingPart", [](V& v) { EXPECT_EQ(0, v.SetCuttingPart(true, false, false, false)); },
         nullptr},
        {"GetCuttingPart",
         [](V& v)
         {
             // All four start as the opposite of the expected values, so each of them has to be
             // written by the call.
             bool e = false, n = true, a = true, h = true;
             EXPECT_EQ(0, v.GetCuttingPart(e, n, a, h));
             EXPECT_TRUE(e && !n && !a && !h);
         },
         nullptr},
        {"SetTools",
         [&job](V& v)
         {
             V::SetToolsParameters tools(2);
             tools[0].m_tool = job.tool;
             tools[0].m_toolId = 1;
             tools[1].m_tool = job.secondTool;
             tools[1].m_toolId = 2;
             v.SetTools(tools);
         },
         nullptr},
        {"SetCurrentCutTool", [](V& v) { v.SetCurrentCutTool(1); }, nullptr},
        {"SetCurrentToolMoveModes",
         [](V& v) { v.SetCurrentToolMoveModes(true, false, false, false); }, nullptr},
        {"SetCurrentToolCuttingPart",
         [](V& v) { v.SetCurrentToolCuttingPart(true, false, false, false); }, nullptr},
        {"SetTool", [&job](V& v) { v.SetTool(job.tool, 7); }, nullptr},
        {"SetToolColor",
         [](V& v) { v.SetToolColor(P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1), P3(1, 1, 1), 0.5f); },
         nullptr},
        {"SetToolColor", [](V& v) { v.SetToolColor(1, 0.5f, 0, 1); }, nullptr},
        {"SetToolVisibility", [](V& v) { v.SetToolVisibility(true); }, nullptr},
        {"SetToolPosition", [](V& v) { v.SetToolPosition(At(10, 10, 30)); }, nullptr},
        {"SetToolDrawOption", [](V& v) { v.SetToolDrawOption(false); }, nullptr},
        {"SetDisplayTool", [&job](V& v) { v.SetDisplayTool(job.tool); }, nullptr},
        {"SetOperation", [](V& v) { v.SetOperation(3); }, nullptr},
        {"SetOperationId", [](V& v) { v.SetOperationId(4); }, nullptr},
        {"SetFeed", [](V& v) { EXPECT_EQ(0, v.SetFeed(500)); }, nullptr},
        {"SetSpindleSpeed", [](V& v) { EXPECT_EQ(0, v.SetSpindleSpeed(8000)); }, nullptr},
        {"SetTurningRotaryAxis", [](V& v) { v.SetTurningRotaryAxis(V::TRA_Z); }, nullptr},
        {"GetTurningRotaryAxis", [](V& v) { EXPECT_EQ(V::TRA_Z, v.GetTurningRotaryAxis()); },
         nullptr},
        // The stock never turns: the cuts below mill it.
        {"SetTurningSpindleMode", [](V& v) { v.SetTurningSpindleMode(0); }, nullptr},
        {"GetTurningSpindleMode", [](V& v) { EXPECT_EQ(0, v.GetTurningSpindleMode()); }, nullptr},
        {"ResetTurningSpindleMode", [](V& v) { v.ResetTurningSpindleMode(); }, nullptr},
        {"SetTarget",
         [](V& v) {
             // The target ends at 15 under a stock 20 high. The lowest tool tip of the cuts below
             // stands at 17, so at least 2 stay above the target and the gouge list further down
             // must be empty. Lower cuts would break that check.
             EXPECT_EQ(
                 0, v.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(40, 30, 15)), false, false));
         },
         nullptr},
        {"SetTargetVisibility", [](V& v) { EXPECT_EQ(0, v.SetTargetVisibility(true)); }, nullptr},
        {"SetTargetColor", [](V& v) { v.SetTargetColor(0, 1, 0, 0.5f); }, nullptr},
        {"SetMoveID", [](V& v) { v.SetMoveID(1); }, nullptr},
        {"SetMoveDescription", [](V& v) { v.SetMoveDescription("first pass"); }, nullptr},
        {"SetRapidMode", [](V& v) { EXPECT_EQ(0, v.SetRapidMode(false)); }, nullptr},
        {"Cut", [](V& v) { v.Cut(At(-10, 10, 18), At(50, 10, 18)); }, nullptr},
        {"GetLastCutResult", [](V& v) { v.GetLastCutResult(); }, nullptr},
        {"CircularCut",
         [](V& v) { v.CircularCut(At(10, 20, 18), At(30, 20, 18), P3(20, 20, 18), P3(0, 0, 1)); },
         nullptr},
        {"ThreadCut", [](V& v) { v.ThreadCut(At(20, 15, 25), At(20, 15, 17), 1.0f, 0.0f, true); },
         nullptr},
        {"BufferedCut", [](V& v) { v.BufferedCut(At(-10, 5, 19), At(50, 5, 19)); }, nullptr},
        {"BufferedCircularCut",
         [](V& v)
         { v.BufferedCircularCut(At(10, 25, 19), At(30, 25, 19), P3(20, 25, 19), P3(0, 0, 1)); },
         nullptr},
        {"BufferedThreadCut",
         [](V& v) { v.BufferedThreadCut(At(5, 15, 25), At(5, 15, 18), 1.0f, 0.0f, true); },
         nullptr},
        {"SimulateBufferedCuts",
         [&job](V& v)
         {
             // The addresses are compared: the returned reference must be the caller's own vector
             // and not a copy.
             EXPECT_EQ(&job.results, &v.SimulateBufferedCuts(job.results));
             // One result per buffered move.
             EXPECT_EQ(3u, job.results.size());
         },
         nullptr},
        {"OnSimulationEnded", [](V& v) { v.OnSimulationEnded(); }, nullptr},
        {"CalculateGougeExcess", [](V& v) { v.CalculateGougeExcess(); }, nullptr},
        // The cuts stay above the target's top at 15.
        {"GetGougeList",
         [&job](V& v)
         {
             // One stale entry is put in first. An empty list afterwards then shows that the call
             // clears what it is given, not merely that it added nothing.
             job.gouges.resize(1);
             EXPECT_EQ(0, v.GetGougeList(-0.01f, job.gouges));
             EXPECT_TRUE(job.gouges.empty());
         },
         nullptr},
        {"SetDeviationOffset", [](V& v) { v.SetDeviationOffset(0.1f); }, nullptr},
        {"GetDeviationOffset", [](V& v) { EXPECT_EQ(0.1f, v.GetDeviationOffset()); }, nullptr},
        {"SetGougeVisibility", [](V& v) { v.SetGougeVisibility(true); }, nullptr},
        {"GetStockVolume", [&job](V& v) { EXPECT_LE(v.GetStockVolume(), job.uncutVolume); },
         nullptr},
        {"ComputeStockVolume",
         [&job](V& v)
         {
             // The first cut alone takes the slot; the other moves take more.
             job.volume = v.ComputeStockVolume();
             // With 24000 before the cuts, at most 23400 may be left. The bound above zero catches
             // a count that finds no stock at all, which the upper bound alone would let through.
             EXPECT_GT(job.volume, 0.0f);
             EXPECT_LE(job.volume, job.uncutVolume - kSlotVolume);
             // Compared exactly: the full count also becomes the running volume, so both calls
             // have to give the same number and not just a close one.
             EXPECT_EQ(job.volume, v.GetStockVolume());
         },
         nullptr},
        {"SetDrawMode", [](V& v) { v.SetDrawMode(V::WDM_DEVIATION); }, nullptr},
        {"SetMeshRenderMode", [](V& v) { v.SetMeshRenderMode(1); }, nullptr},
        {"SetWorkpieceVisibility", [](V& v) { v.SetWorkpieceVisibility(true); }, nullptr},
        {"SetMeshColor", [](V& v) { v.SetMeshColor(0.4f, 0.6f, 1.0f, 1.0f); }, nullptr},
        {"GetColorScheme", [](V& v) { v.GetColorScheme(V::WDM_DEVIATION); }, nullptr},
        {"GetColorSchemeExtent",
         [](V& v)
         {
             // No particular extent is required; the call only has to return without an exception.
             // The same holds for the getters of the edge colour and the section planes below.
             float low = 0, high = 0;
             v.GetColorSchemeExtent(V::WDM_DEVIATION, low, high);
         },
         nullptr},
        {"SetSharpEdgeColor", [](V& v) { v.SetSharpEdgeColor(0, 0, 0, 1); }, nullptr},
        {"GetSharpEdgeColor",
         [](V& v)
         {
             float r = 1, g = 1, b = 1, a = 0;
             v.GetSharpEdgeColor(r, g, b, a);
         },
         nullptr},
        {"SetMarkCollidingElements", [](V& v) { v.SetMarkCollidingElements(true); }, nullptr},
        {"GetMarkCollidingElements",
         [](V& v)
         {
             // Starts as false while the setter before it chose true, so the value has to come
             // from the call.
             bool mark = false;
             v.GetMarkCollidingElements(mark);
             EXPECT_TRUE(mark);
         },
         nullptr},
        {"SetMarkCollidingElementsOnly", [](V& v) { v.SetMarkCollidingElementsOnly(false); },
         nullptr},
        {"GetMarkCollidingElementsOnly",
         [](V& v)
         {
             bool only = true;
             v.GetMarkCollidingElementsOnly(only);
             EXPECT_FALSE(only);
         },
         nullptr},
        {"SetSectionPlane", [](V& v) { v.SetSectionPlane(P3(0, 0, 1), 10, false); }, nullptr},
        {"GetSectionPlane",
         [](V& v)
         {
             P3 normal;
             float offset = 0;
             bool enabled = true;
             v.GetSectionPlane(normal, offset, enabled);
         },
         nullptr},
        {"SetSecondarySectionPlane",
         [](V& v) { v.SetSecondarySectionPlane(P3(1, 0, 0), 20.0f, false); }, nullptr},
        {"GetSecondarySectionPlane",
         [](V& v)
         {
             P3 normal;
             float offset = 0;
             bool enabled = true;
             v.GetSecondarySectionPlane(normal, offset, enabled);
         },
         nullptr},
        {"SetSectionPlaneParameters",
         [](V& v) { v.SetSectionPlaneParameters(P3(1, 1, 0), 0.5f, true, false); }, nullptr},
        {"GetSectionPlaneParameters",
         [](V& v)
         {
             P3 colour;
             float alpha = 0;
             bool first = false, second = false;
             v.GetSectionPlaneParameters(colour, alpha, first, second);
         },
         nullptr},
        {"SetSectionMode", [](V& v) { v.SetSectionMode(V::SM_POINTS_SELECTION); }, nullptr},
        {"GetSectionMode", [](V& v) { EXPECT_EQ(V::SM_POINTS_SELECTION, v.GetSectionMode()); },
         nullptr},
        {"Draw", [](V& v) { v.Draw(); }, nullptr},
        {"Select",
         [](V& v)
         {
             P3 vertex;
             float deviation = 0, moveId = 0;
             // Nothing was drawn into a context: the pick finds nothing.
             EXPECT_FALSE(v.Select(-1, -1, vertex, deviation, moveId, kIdentity));
         },
         nullptr},
        {"SelectSurfaceInfo",
         [](V& v)
         {
             // As with the pick before, nothing is found. The three results are passed as pointers
             // and are not looked at, because they mean nothing when the call returns false.
             P3 position, normal;
             float moveId = 0;
             EXPECT_FALSE(v.SelectSurfaceInfo(-1, -1, kIdentity, &position, &normal, &moveId));
         },
         nullptr},
        {"IncreaseZoom", [](V& v) { v.IncreaseZoom(); }, nullptr},
        {"DecreaseZoom", [](V& v) { v.DecreaseZoom(); }, nullptr},
        {"DeleteMeasurementPoint", [](V& v) { v.DeleteMeasurementPoint(0); }, nullptr},
        {"DeleteMeasurementDistance", [](V& v) { v.DeleteMeasurementDistance(0); }, nullptr},
        {"SetLabelBackColor", [](V& v) { v.SetLabelBackColor(P3(1, 1, 1)); }, nullptr},
        {"SetLabelTextColor", [](V& v) { v.SetLabelTextColor(P3(0, 0, 0)); }, nullptr},
        {"SetLabelTransparency", [](V& v) { v.SetLabelTransparency(0.5f); }, nullptr},
        {"SetMeasurementVisibility", [](V& v) { v.SetMeasurementVisibility(true); }, nullptr},
        {"GetContourDistance",
         [](V& v)
         {
             // The list holds one contour without any elements, so the call has to cope with a
             // contour that offers nothing to measure.
             misc::qvAutoPointer<V::ContourList> contours(new V::ContourList());
             contours->push_back(misc::qvAutoPointer<cadcam::qv3dContour<double>>(
                 new cadcam::qv3dContour<double>()));
             v.GetContourDistance(P3(20, 15, 30), P3(0, 0, -1), contours);
         },
         nullptr},
        {"UpdateRenderBlocks", [&job](V& v) { v.UpdateRenderBlocks(&job.observer); }, nullptr},
        {"MarkChunks", [](V& v) { v.MarkChunks(); }, nullptr},
        {"DeleteChunk", [](V& v) { v.DeleteChunk(1000); }, nullptr},
        {"DeleteChunksNotTouching", [](V& v) { v.DeleteChunksNotTouching({P3(20, 15, 10)}, 1.0f); },
         nullptr},
        {"DeleteChunksTouching",
         [&job](V& v)
         {
             // The point lies far outside the 40 by 30 by 20 box, so a radius of 1 reaches no
             // piece of it. The call before was given a point in the middle of the block, below
             // all cuts, and so keeps the main piece.
             v.DeleteChunksTouching({P3(500, 500, 500)}, 1.0f);
             // A deletion recounts the whole stock; these deleted nothing,
             // so the recount stays within a hair of the running count.
             const float volume = v.ComputeStockVolume();
             EXPECT_NEAR(job.volume, volume, 1e-3f * job.volume);
             // From here on the recount is the reference, because the stocks read back from files
             // are compared far more tightly than the recount was.
             job.volume = volume;
         },
         nullptr},
        {"SetCuttingResultCallback_And_GetTransformationInfo",
         [&job](V& v)
         {
             // Only the cutting edge is switched on, on top of the defaults. The verifier keeps
             // reporting into the job's list until the second call passes null for it.
             V::CuttingResultToolParts parts;
             parts.m_cuttingEdge = true;
             v.SetCuttingResultCallback_And_GetTransformationInfo(
                 job.scalings, parts, &job.cutResults, nullptr, nullptr);
             // The scalings are filled during the call itself; a positive count shows that the
             // first of them was written.
             EXPECT_GT(job.scalings[0].m_count, 0);
             // Detached again before the tracker attaches itself.
             v.SetCuttingResultCallback_And_GetTransformationInfo(
                 job.scalings, V::CuttingResultToolParts(), nullptr, nullptr, nullptr);
         },
         nullptr},
        {"StartEngagmentTracking", [](V& v) { v.StartEngagmentTracking(1.0f); }, nullptr},
        {"GetEngagementTrackingValue", [](V& v) { v.GetEngagementTrackingValue(); }, nullptr},
        {"GetEngagementAngles",
         [](V& v)
         {
             // The values depend on the moves since tracking began, and none was cut here, so only
             // the return of the call matters. This has to stand before tracking is stopped.
             float volume = -1;
             V::EngagementAngles heights, radii;
             v.GetEngagementAngles(volume, heights, radii);
         },
         nullptr},
        {"StopEngagmentTracking", [](V& v) { v.StopEngagmentTracking(); }, nullptr},
        {"InitLinearCutInterpolation",
         [](V& v)
         { EXPECT_GT(v.InitLinearCutInterpolation(1.0f, At(0, 0, 30), At(10, 0, 30)), 0); },
         nullptr},
        {"GetNextInterpolationStep",
         [](V& v)
         {
             // Needs the interpolation that the entry before has started: 10 long with a step of
             // 1. At least one step must therefore be there to fetch, and the order of the two
             // entries matters.
             Frame from, to;
             EXPECT_TRUE(v.GetNextInterpolationStep(from, to));
         },
         nullptr},
        {"InitCircularCutInterpolation",
         [](V& v)
         {
             // Half a circle: both ends lie 10 from the centre (0, 0, 30) on opposite sides, so
             // the axis is needed to tell which way round the arc runs.
             EXPECT_GT(v.InitCircularCutInterpolation(1.0f, At(10, 0, 30), At(-10, 0, 30),
                                                      P3(0, 0, 30), P3(0, 0, 1), 0.01f),
                       0);
         },
         nullptr},
        {"SaveSimulation", [folder](V& v) { v.SaveSimulation(folder + "/run.ini"); }, nullptr},
        {"GetStockMesh",
         [folder](V& v)
         {
             // Given a file name, the mesh goes into the file and the returned pointer is null.
             // The next entry passes no name and must get the mesh itself.
             const std::string file = folder + "/stock.stl";
             EXPECT_TRUE(v.GetStockMesh(&file).IsNull());
             EXPECT_TRUE(std::filesystem::exists(file));
         },
         nullptr},
        {"GetStockMesh", [](V& v) { EXPECT_FALSE(v.GetStockMesh(nullptr).IsNull()); }, nullptr},
        {"SerializeCurrentStock",
         [folder](V& v) { v.SerializeCurrentStock(folder + "/stock.bin", true); }, nullptr},
        {"SerializeCurrentStock",
         [&job](V& v)
         {
             // Kept in memory for the later entry that offers these bytes to the stream form of
             // the reading call.
             v.SerializeCurrentStock(job.stockStream);
             EXPECT_FALSE(job.stockStream.Bytes().empty());
         },
         nullptr},
        {"DeserializeCurrentStock",
         [folder, &job](V& v)
         {
             // Reads the file written two entries earlier, with the same flag. The volume may
             // differ by 24000 * 1e-4 = 2.4 from the last full count.
             v.DeserializeCurrentStock(folder + "/stock.bin", true);
             EXPECT_NEAR(job.volume, v.GetStockVolume(), 1e-4f * kBoxVolume);
         },
         nullptr},
        {"DeserializeCurrentStock",
         [&job](V& v)
         {
             // The bytes are a stock the library wrote itself, and the call must still refuse
             // them: the deprecated form fails whatever it is given. The stock read from the file
             // before stays the current one.
             qvtest::MemoryInput input(job.stockStream.Bytes());
             v.DeserializeCurrentStock(input);
         },
         " DeserializeCurrentStock( qvStdInputStream& ) is deprecated. Use "
         "DeserializeCurrentStock( const qvstring inputFileName ) instead."},
        {"SerializeSimulatedMoveList",
         [folder](V& v) { v.SerializeSimulatedMoveList(folder + "/moves.bin", true); }, nullptr},
        {"DeserializeSimulatedMoveList",
         [folder](V& v) { v.DeserializeSimulatedMoveList(folder + "/moves.bin", true); }, nullptr},
        {"LoadSimulation",
         [folder, &job](V& v)
         {
             // The run was saved before the stock files were written and read, and nothing was cut
             // since the last count. The loaded simulation must therefore come back to the same
             // volume, again within 2.4.
             v.LoadSimulation(folder + "/run.ini");
             EXPECT_NEAR(job.volume, v.GetStockVolume(), 1e-4f * kBoxVolume);
         },
         nullptr},
        {"StartRecord", [folder](V& v) { v.StartRecord(folder + "/calls.csb"); }, nullptr},
        {"IsRecording", [](V& v) { EXPECT_TRUE(v.IsRecording()); }, nullptr},
        {"SetReset", [](V& v) { EXPECT_EQ(0, v.SetReset()); }, nullptr},
        {"StopRecord", [](V& v) { v.StopRecord(); }, nullptr},
        {"StartReplay", [folder](V& v) { v.StartReplay(folder + "/calls.csb"); }, nullptr},
        {"IsReplaying", [](V& v) { EXPECT_TRUE(v.IsReplaying()); }, nullptr},
        {"NextStep",
         [](V& v)
         {
             // The recorded reset is issued again and described.
             EXPECT_FALSE(v.NextStep().empty());
         },
         nullptr},
        {"StopReplay",
         [](V& v)
         {
             // The replay held the reset recorded above. It has to be ended before the next
             // recording begins, and the flag shows that it was.
             v.StopReplay();
             EXPECT_FALSE(v.IsReplaying());
         },
         nullptr},
        {"StartRecordFromSettings",
         [](V& v)
         {
             // The default call-log folder is this program's: the file made
             // there is removed again.
             const std::filesystem::path folder =
                 std::filesystem::read_symlink("/proc/self/exe").parent_path();
             // Remembers what lay in the folder before, so that only a call log made by this entry
             // is removed and one that was already there stays.
             std::set<std::string> before;
             for (const auto& entry : std::filesystem::directory_iterator(folder))
                 before.insert(entry.path().string());
             v.StartRecordFromSettings();
             // The recording is ended before the folder is listed again, so its file is no longer
             // being written when it is removed.
             v.StopRecord();
             for (const auto& entry : std::filesystem::directory_iterator(folder))
                 if (entry.path().extension() == ".csb" && !before.count(entry.path().string()))
                     std::filesystem::remove(entry.path());
         },
         nullptr},
        {"ResetToInitialStock", [](V& v) { v.ResetToInitialStock(); }, nullptr},
        {"SetStockCylinder", [](V& v) { v.SetStockCylinder(20, 10, P3(0, 0, 0), P3(0, 0, 1)); },
         nullptr},
        {"SetMesh", [](V& v) { v.SetMesh(qvvtest::MakeBoxMesh(P3(-5, -5, -5), P3(5, 5, 5))); },
         nullptr},
        {"Combine", [](V& v) { v.Combine(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(8, 8, 8))); },
         nullptr},
        {"ActivateThreads", [](V& v) { v.ActivateThreads(); }, nullptr},
    };
}

} // namespace

// Every operation of the table is called on one small job; each succeeds or
// throws the error the operation gives for it. A placeholder's text fails the test.
TEST_F(VerifierHost, EveryOperationThroughTheTable)
{
    // Declared before the calls, which refer into it, so it is also destroyed after them.
    Job job;
    const std::vector<OperationCall> calls = JobCalls(job);

    // The job covers the table, overloads counted once per position.
    std::map<std::string, int> expected;
    // Counts how many positions of the table share each name; slot 0 is left out and has no entry
    // in the job. Two positions named SetMoveModes, for instance, need two entries in the job.
    for (size_t slot = 1; slot < Verifier::kVerifierSlotCount; ++slot)
        ++expected[Verifier::kCallLogBlocks[slot].m_name];
    std::map<std::string, int> covered;
    for (const OperationCall& call : calls)
        ++covered[call.m_name];
    // GetStockMesh is called once with a file and once without.
    --covered["GetStockMesh"];
    // Whole maps are compared, so an operation without a call fails here just as a call without an
    // operation does, and an overload that was forgotten shows as a lower count.
    EXPECT_EQ(expected, covered);

    V* verifier = m_host.CreateVerifier();
    ASSERT_NE(nullptr, verifier);
    std::vector<std::string> notBuilt;
    // The calls run in the order of the list on one verifier, and many need what earlier ones
    // left: a stock before the cuts, a saved file before it is read, a recording before its
    // replay. Entries cannot be moved freely.
    for (const OperationCall& call : calls)
    {
        // Adds the operation's name to each failure reported from inside the call, where the check
        // alone would not say which entry it belongs to.
        SCOPED_TRACE(call.m_name);
        std::string error;
        // Kept apart from the text, so that an exception with an empty message is not taken for
        // success.
        bool thrown = false;
        try
        {
            call.m_call(*verifier);
        }
        catch (const misc::qvException& e)
        {
            thrown = true;
            error = e.GetErrorMessage();
        }
        catch (const std::exception& e)
        {
            // Operations report their errors with the foundation's class only, so another kind of
            // exception is a failure even where an error is expected. The loop goes on, and one
            // run shows all failing operations.
            ADD_FAILURE() << call.m_name << " threw a standard exception: " << e.what();
            continue;
        }
        if (thrown && error.find(kNotBuilt) != std::string::npos)
        {
            // Collected and not reported at once, so the summary below gives their number and
            // names in one message. Such a call skips the comparison with its expected error.
            notBuilt.push_back(call.m_name);
            continue;
        }
        // When an error is expected but nothing was thrown, the text is still empty and differs
        // from it, so the second branch also catches a call that wrongly succeeds.
        if (call.m_expectedError == nullptr)
            EXPECT_FALSE(thrown) << call.m_name << ": " << error;
        else
            EXPECT_EQ(call.m_expectedError, error) << call.m_name;
    }
    std::string list;
    for (const std::string& name : notBuilt)
        list += " " + name;
    EXPECT_TRUE(notBuilt.empty()) << notBuilt.size() << " operations are not built yet:" << list;

    // Freed while the job still exists, because the verifier was handed its logger, its progress
    // and thread handlers and its observer.
    m_host.FreeVerifier(verifier);
    // Read after the verifier is gone, so whatever it traced up to its end is included. The text
    // itself is not compared; it only has to have arrived in the stream that this program made.
    EXPECT_FALSE(job.trace->Take().empty()) << "the API trace did not reach the host's stream";
}

} // namespace test_verifier_host
