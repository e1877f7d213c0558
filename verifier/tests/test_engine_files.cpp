/*
 * Checks what the engine writes to and reads from files: the simulation ini with its stock (.wp),
 * move list (.mov) and optional target mesh (.target) beside it, and the separate calls for a
 * stock or a move list. FilesEngine opens the engine's state to the tests, so they can set a
 * value, save, and compare the ini text, the file names or the stock bytes. EngineFiles supplies
 * the folder, and EngineLoad adds a saved sample whose ini is edited and then loaded into a new
 * engine. SaveSample has to run before m_savedStock is compared, as it fills that field. The last
 * tests feed damaged or crafted files, some under a memory cap so that an oversized allocation
 * fails the test.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvIniFileService.h"
#include "fuzz/fuzz_engine_files_inputs.h"
#include "testing/qvAddressSpaceCap.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test_engine_files
{

namespace
{

using qvvtest::ExpectQvError;
using qvvtest::P3;
using Verifier::qvvColor;
using Verifier::qvvFieldWorkpiece;
using Verifier::qvvWorkpiece;

const char* const kSection = "VerifierParameter";
const char* const kNoWorkpiece = "Oribel: Active workpiece is not initialized!";
const char* const kCorrupt = "Saved simulation file is corrupt.";

// The engine with the state the saved simulation holds in view.
class FilesEngine : public Verifier::qvvEngine
{
public:
    // Puts the workpiece straight into the engine and leaves the settings alone, so the precision
    // in the settings can differ from the one the workpiece was built with.
    void SetWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece)
    {
        m_workpiece = workpiece;
    }
    void SetTargetWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& target) { m_target = target; }
    void SetDrawModeValue(int32_t mode) { m_drawMode = mode; }
    int32_t GetDrawModeValue() const { return m_drawMode; }
    void SetMeshColorValue(const qvvColor& color) { m_meshColor = color; }
    const qvvColor& GetMeshColorValue() const { return m_meshColor; }
    void SetMoveIdValue(float moveId) { m_moveId = moveId; }
    float GetMoveIdValue() const { return m_moveId; }

    // The stock as SerializeCurrentStock writes it to a stream.
    std::string StockBytes()
    {
        // The bytes let two stocks be compared as a whole. The engine needs a workpiece here,
        // otherwise SerializeCurrentStock throws and nothing is returned.
        qvtest::MemoryOutput output;
        SerializeCurrentStock(output);
        return output.Bytes();
    }
};

// Counts the surface-move resets asked of it.
class CountingWorkpiece : public qvvFieldWorkpiece
{
public:
    // Does not call the base method, so the count is the only trace that a reset leaves on this
    // object.
    void ResetSurfaceMoves() override { ++m_resets; }
    int m_resets = 0;
};

// Takes over the workpiece it is given: the returned pointer holds it, so a caller must pass a
// heap object and must not delete it. The default argument is evaluated at each call, so stocks
// made without one do not share a workpiece. The precision goes in before the geometry, as in
// OctahedronStock.
misc::qvAutoPointer<qvvWorkpiece> BoxStock(const P3& lo, const P3& hi, float precision,
                                           qvvFieldWorkpiece* workpiece = new qvvFieldWorkpiece())
{
    Verifier::qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    workpiece->SetPrecision(precision);
    workpiece->SetGeometry(geometry);
    return misc::qvAutoPointer<qvvWorkpiece>(workpiece);
}

// An octahedron in the box (3, 2, 0) .. (7, 6, 4): the grid of that box,
// other heights.
const P3 kStockLo(3, 2, 0);
const P3 kStockHi(7, 6, 4);

// The centre (5, 4, 2) with a reach of 2 spans 3 to 7 in x, 2 to 6 in y and 0 to 4 in z, which is
// the box from kStockLo to kStockHi. Moving the centre or the reach means changing those two
// corners as well.
misc::qvAutoPointer<cadcam::qvTMesh<float>> StockMesh()
{
    return qvvtest::MakeOctahedron(P3(5, 4, 2), 2);
}

// At equal precision this stock and a box stock from kStockLo to kStockHi have the same grid and
// differ in their heights, so the file of one can be loaded over the other.
misc::qvAutoPointer<qvvWorkpiece> OctahedronStock(float precision)
{
    Verifier::qvvGeometry geometry;
    geometry.SetMesh(StockMesh());
    qvvFieldWorkpiece* workpiece = new qvvFieldWorkpiece();
    workpiece->SetPrecision(precision);
    workpiece->SetGeometry(geometry);
    return misc::qvAutoPointer<qvvWorkpiece>(workpiece);
}

// A directory iterator promises no order, so the names are sorted before a test compares them with
// a fixed list. Folders directly inside are named too, but their contents are not.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The fallback text marks a key that is absent, so a test can tell a key that was not written from
// one that holds a wrong value.
std::string IniValue(const std::string& ini, const std::string& key)
{
    return misc::qvIniFileService::GetIniString(kSection, key, "<missing>", ini, 255);
}

// ASSERT_TRUE returns from this helper only, which is why it must return void. After a failed
// write the calling test is marked as failed but runs on.
void SetIniValue(const std::string& ini, const std::string& key, const std::string& value)
{
    ASSERT_TRUE(misc::qvIniFileService::WriteIniString(kSection, key, value, ini));
}

// Expects a list without tools, because the moves name their tool by index 0 and the tool must be
// there before them. The moves join end to end along x: move i runs from x = i to x = i + 1, so
// the last of three moves ends at x = 3.
void FillMoveList(Verifier::qvvToolMoveSimulationList& list, size_t moves)
{
    list.AppendTool(qvvtest::MakeTool());
    list.SetActiveTool(0);
    Verifier::qvvAdditionalMoveParameters parameters;
    parameters.m_toolIndex = 0;
    for (size_t i = 0; i < moves; ++i)
        list.AppendMove(
            new Verifier::qvvToolMove(new Verifier::qvvGeneralLinearToolTrace(
                                          qvvtest::FrameAt(static_cast<float>(i), 0, 0),
                                          qvvtest::FrameAt(static_cast<float>(i + 1), 0, 0)),
                                      parameters));
}

// gtest builds a new fixture object for each test, so each test starts with its own folder and the
// same file name can be used in several of them.
class EngineFiles : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return m_folder.File(name); }

    qvtest::TempFolder m_folder;
};

TEST_F(EngineFiles, SaveWritesTheKeysThenLeavesOtherKeysAlone)
{
    std::filesystem::create_directory(File("Sim"));
    const std::string ini = File("Sim/Part1.ini");
    // The ini exists before the save, with another section, an extra key and a different version.
    // The save must replace Version and still keep the Keep and Extra entries checked below.
    qvtest::WriteFileBytes(ini, "[Other]\nKeep=1\n[VerifierParameter]\nExtra=x\nVersion=0.9\n");

    FilesEngine engine;
    engine.SetWorkpiece(BoxStock(P3(0, 0, 0), P3(4, 3, 2), 0.5f));
    Verifier::qvvEngineSettings& settings = engine.GetSettings();
    // The settings say 0.25 while the stock was built at 0.5, so the expected "0.25000000" shows
    // that the ini takes its precision from the settings. The three flags and the model are also
    // different from what a new engine saves, so a value that was not carried over would show.
    settings.m_precision = 0.25f;
    settings.m_showWorkpiece = false;
    settings.m_showTarget = true;
    settings.m_showTool = true;
    settings.m_engineValue = qvVeskanVerifier::QVV_FM_EXTFIELD;
    engine.SetDrawModeValue(qvVeskanVerifier::WDM_HEIGHT_CHANGE);
    engine.SetMeshColorValue(qvvColor(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40)));
    engine.SetMoveIdValue(12.5f);
    engine.SaveSimulation(ini);

    EXPECT_EQ("1.10", IniValue(ini, "Version"));
    EXPECT_EQ("12.500000", IniValue(ini, "MoveID"));
    EXPECT_EQ("0.25000000", IniValue(ini, "Precision"));
    EXPECT_EQ("false", IniValue(ini, "ShowWorkpiece"));
    EXPECT_EQ("true", IniValue(ini, "ShowTarget"));
    EXPECT_EQ("true", IniValue(ini, "ShowTool"));
    EXPECT_EQ("WDM_HEIGHT_CHANGE", IniValue(ini, "WorkpieceDrawMode"));
    EXPECT_EQ("10,20,30,40", IniValue(ini, "MeshColor"));
    EXPECT_EQ("QVV_FM_EXTFIELD", IniValue(ini, "WorkPieceRepresentation"));
    EXPECT_EQ("x", IniValue(ini, "Extra"));
    EXPECT_EQ("1", misc::qvIniFileService::GetIniString("Other", "Keep", "", ini, 255));

    // Only the file name is lower-cased; no target, no target file; no
    // scratch file left.
    EXPECT_EQ(std::vector<std::string>({"Part1.ini", "part1.mov", "part1.wp"}),
              FilesIn(File("Sim")));
    // The companion stock has to equal, byte for byte, what the separate stock call writes with
    // compression on. A change to one of the two writers alone breaks this.
    engine.SerializeCurrentStock(File("stock.wp"), true);
    EXPECT_EQ(qvtest::ReadFileBytes(File("stock.wp")), qvtest::ReadFileBytes(File("Sim/part1.wp")));
}

// Compares the whole file, so it fixes what the lookups by key cannot see: the order of the keys,
// the section line at the top, six decimals for MoveID and eight for Precision. MoveID, the three
// flags and the model are not set here, so their lines show what a new engine starts with.
TEST_F(EngineFiles, SaveWritesTheKeysInTableOrder)
{
    FilesEngine engine;
    engine.SetWorkpiece(BoxStock(P3(0, 0, 0), P3(4, 3, 2), 0.5f));
    engine.GetSettings().m_precision = 1.0f;
    engine.SetDrawModeValue(qvVeskanVerifier::WDM_TOOL);
    engine.SetMeshColorValue(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(127)));
    engine.SaveSimulation(File("fresh.ini"));
    EXPECT_EQ("[VerifierParameter]\nVersion=1.10\nMoveID=0.000000\nPrecision=1.00000000\n"
              "ShowWorkpiece=true\nShowTarget=false\nShowTool=false\nWorkpieceDrawMode=WDM_TOOL\n"
              "MeshColor=0,0,0,127\nWorkPieceRepresentation=QVV_FM_FIELD\n",
              qvtest::ReadFileBytes(File("fresh.ini")));
}

TEST_F(EngineFiles, SaveNamesOnlyKnownModesAndModels)
{
    struct Case
    {
        int32_t drawMode;
        int32_t model;
        const char* drawModeText;
        const char* modelText;
    };
    // A draw mode without a name is saved as WDM_TOOL, as for 8 and -1, while a model without a
    // name, 0 or 4, gets no key at all. The ini's name is made from the model, so the cases must
    // keep different models, or an older file's key could stand in for a missing one.
    const Case cases[] = {{0, 1, "WDM_SOLID", "QVV_FM_FIELD"},
                          {7, 3, "WDM_CHUNKS", "QVV_FM_DEXELBLOCK"},
                          {8, 0, "WDM_TOOL", "<missing>"},
                          {-1, 4, "WDM_TOOL", "<missing>"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.drawMode);
        const std::string ini = File("modes" + std::to_string(c.model) + ".ini");
        FilesEngine engine;
        engine.SetWorkpiece(BoxStock(P3(0, 0, 0), P3(2, 2, 2), 1.0f));
        engine.SetDrawModeValue(c.drawMode);
        engine.GetSettings().m_engineValue = c.model;
        engine.SaveSimulation(ini);
        EXPECT_EQ(c.drawModeText, IniValue(ini, "WorkpieceDrawMode"));
        EXPECT_EQ(c.modelText, IniValue(ini, "WorkPieceRepresentation"));
    }
}

TEST_F(EngineFiles, SaveWithoutWorkpieceWritesNothing)
{
    FilesEngine engine;
    ExpectQvError([&] { engine.SaveSimulation(File("none.ini")); }, "No Workpiece.");
    // The folder must stay empty: a refused save leaves neither an ini nor a companion behind.
    EXPECT_TRUE(FilesIn(m_folder.Path()).empty());
}

// The ini names a complete set of companions: it is written last.
TEST_F(EngineFiles, SaveThatCannotWriteACompanionWritesNoIni)
{
    const std::string ini = File("blocked.ini");
    FilesEngine engine;
    engine.SetWorkpiece(BoxStock(P3(0, 0, 0), P3(2, 2, 2), 1.0f));
    for (const char* companion : {"blocked.wp", "blocked.mov"})
    {
        SCOPED_TRACE(companion);
        // A folder that bears the companion's name keeps a file from being written there. It is
        // removed at the end of each pass, so that the next pass has a single blocked name and the
        // save after the loop has none.
        std::filesystem::create_directory(File(companion));
        EXPECT_THROW(engine.SaveSimulation(ini), misc::qvException);
        EXPECT_FALSE(misc::qvFileSystem::FileExists(ini));
        std::filesystem::remove(File(companion));
    }
    engine.SaveSimulation(ini);
    EXPECT_EQ("1.10", IniValue(ini, "Version"));
}

TEST_F(EngineFiles, SaveWritesTheTargetMesh)
{
    const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh =
        qvvtest::MakeBoxMesh(P3(1, 1, 0), P3(3, 2, 1.5f));
    FilesEngine engine;
    engine.SetWorkpiece(BoxStock(P3(0, 0, 0), P3(4, 3, 2), 0.5f));
    misc::qvAutoPointer<qvvWorkpiece> target(new qvvFieldWorkpiece());
    engine.SetTargetWorkpiece(target);

    // Without a mesh the file holds the header only.
    engine.SaveSimulation(File("bare.ini"));
    {
        // The header is already consumed when the stream has been opened, so the first word asked
        // for lies past the end and the read throws.
        VerifierUtil::qvvBinInputStream input(File("bare.target"), true);
        uint32_t word = 0;
        EXPECT_THROW(input.GetBasicReader() >> word, misc::qvException);
    }

    // The engine holds the same workpiece as target, so a mesh set here is found by the next save
    // without handing the target over again.
    target->GetGeometry().SetMesh(mesh);
    engine.SaveSimulation(File("meshed.ini"));
    VerifierUtil::qvvBinInputStream input(File("meshed.target"), true);
    misc::qvAutoPointer<cadcam::qvTMesh<float>> back;
    Verifier::ReadMesh(input, back);
    ASSERT_FALSE(back.IsNull());
    // A differing count must end the test here, since the loop below uses the written mesh's count
    // to index the points that were read. The coordinates are then compared without a tolerance,
    // as storing a float must not change it.
    ASSERT_EQ(mesh->GetNumberOfPoints(), back->GetNumberOfPoints());
    for (unsigned i = 0; i < mesh->GetNumberOfPoints(); ++i)
    {
        SCOPED_TRACE(i);
        const P3& written = (*mesh->GetPointList())[i];
        const P3& read = (*back->GetPointList())[i];
        EXPECT_EQ(written.x, read.x);
        EXPECT_EQ(written.y, read.y);
        EXPECT_EQ(written.z, read.z);
    }
    EXPECT_EQ(mesh->GetNumberOfTriangles(), back->GetNumberOfTriangles());
}

// Refused before anything of the engine changes.
TEST_F(EngineFiles, LoadRefusesBadFilesBeforeItChangesAnything)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* error;
    };
    // Each text asks for ShowTarget=true, the reverse of a new engine's flag, so a refusal that
    // came after the flags were taken over would show. The version has to match as text: "1.1" is
    // the same number as 1.10 and is still refused, and the quotes keep the trailing blank in the
    // third case. The value 1e39 is a well-formed number but lies above the largest float, about
    // 3.4e38.
    const Case cases[] = {
        {"no version", "[VerifierParameter]\nShowTarget=true\n", "Wrong Version."},
        {"short version", "[VerifierParameter]\nVersion=1.1\nShowTarget=true\n", "Wrong Version."},
        {"trailing blank", "[VerifierParameter]\nVersion=\"1.10 \"\nShowTarget=true\n",
         "Wrong Version."},
        {"zero precision", "[VerifierParameter]\nVersion=1.10\nPrecision=0\nShowTarget=true\n",
         kCorrupt},
        {"negative precision",
         "[VerifierParameter]\nVersion=1.10\nPrecision=-0.5\nShowTarget=true\n", kCorrupt},
        {"text precision", "[VerifierParameter]\nVersion=1.10\nPrecision=fine\nShowTarget=true\n",
         kCorrupt},
        {"infinite precision",
         "[VerifierParameter]\nVersion=1.10\nPrecision=inf\nShowTarget=true\n", kCorrupt},
        {"nan precision", "[VerifierParameter]\nVersion=1.10\nPrecision=nan\nShowTarget=true\n",
         kCorrupt},
        // Wholly a number or none: no leading part is taken.
        {"precision with a unit",
         "[VerifierParameter]\nVersion=1.10\nPrecision=0.5mm\nShowTarget=true\n", kCorrupt},
        {"precision with two points",
         "[VerifierParameter]\nVersion=1.10\nPrecision=0.5.1\nShowTarget=true\n", kCorrupt},
        {"precision beyond a float",
         "[VerifierParameter]\nVersion=1.10\nPrecision=1e39\nShowTarget=true\n", kCorrupt},
        {"unknown model",
         "[VerifierParameter]\nVersion=1.10\nWorkPieceRepresentation=QVV_FM_VOXELS\n"
         "ShowTarget=true\n",
         kCorrupt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::WriteFileBytes(File("bad.ini"), c.text);
        FilesEngine engine;
        // No case names 0.75, so finding it after the load means that the precision was not
        // touched.
        engine.GetSettings().m_precision = 0.75f;
        ExpectQvError([&] { engine.LoadSimulation(File("bad.ini")); }, c.error);
        EXPECT_EQ(0.75f, engine.GetSettings().m_precision);
        EXPECT_FALSE(engine.GetSettings().m_showTarget);
        EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
    }

    FilesEngine engine;
    ExpectQvError([&] { engine.LoadSimulation(File("absent.ini")); }, "File don't exist.");
}

TEST_F(EngineFiles, StockWithoutWorkpieceAndTheStreamLoad)
{
    FilesEngine engine;
    // Both forms of the call must notice the missing workpiece before they produce output: the
    // stream stays empty and the file is not created.
    ExpectQvError([&] { engine.SerializeCurrentStock(File("stock.wp"), true); }, kNoWorkpiece);
    qvtest::MemoryOutput output;
    ExpectQvError([&] { engine.SerializeCurrentStock(output); }, kNoWorkpiece);
    EXPECT_TRUE(output.Bytes().empty());
    EXPECT_FALSE(misc::qvFileSystem::FileExists(File("stock.wp")));

    // Writing a stock to a stream works, but reading one back from a stream is refused with this
    // message; a stock is loaded by file name.
    qvtest::MemoryInput input("");
    ExpectQvError([&] { engine.DeserializeCurrentStock(input); },
                  " DeserializeCurrentStock( qvStdInputStream& ) is deprecated. Use "
                  "DeserializeCurrentStock( const qvstring inputFileName ) instead.");
}

TEST_F(EngineFiles, StockFileReplacesTheNailsOfAnExistingWorkpiece)
{
    FilesEngine source;
    source.SetWorkpiece(OctahedronStock(0.5f));
    const std::string octahedron = source.StockBytes();
    for (const bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed);
        source.SerializeCurrentStock(File("octahedron.wp"), compressed);
        FilesEngine target;
        target.SetWorkpiece(BoxStock(kStockLo, kStockHi, 0.5f));
        // Kept as a bare address to show that the load fills the workpiece the engine already has.
        // Code that holds on to the active workpiece would otherwise be left with the old one.
        const qvvWorkpiece* kept = target.GetActiveWorkpiece().GetPointer();
        // The two stocks must differ before the load, or the equality checked after it would hold
        // even if nothing had been read.
        ASSERT_NE(octahedron, target.StockBytes());
        target.DeserializeCurrentStock(File("octahedron.wp"), compressed);
        EXPECT_EQ(kept, target.GetActiveWorkpiece().GetPointer());
        EXPECT_EQ(octahedron, target.StockBytes());
    }
}

TEST_F(EngineFiles, MoveListFilesRoundTrip)
{
    FilesEngine source;
    FillMoveList(source.GetSimulationList(), 3);
    for (const bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed);
        source.SerializeSimulatedMoveList(File("moves.mov"), compressed);
        FilesEngine target;
        // The target starts with more moves than the file holds. A load that appended would leave
        // 8 moves and 2 tools instead of 3 and 1, and one that overwrote in place would leave 5
        // moves.
        FillMoveList(target.GetSimulationList(), 5);
        target.DeserializeSimulatedMoveList(File("moves.mov"), compressed);
        const Verifier::qvvToolMoveSimulationList& list = target.GetSimulationList();
        ASSERT_EQ(3u, list.GetMoveCount());
        EXPECT_EQ(1u, list.GetTools().size());
        EXPECT_EQ(3.0f, list.GetMove(2)->GetTrace()->GetEndFrame().m_position.x);
    }
}

TEST_F(EngineFiles, MissingMoveListKeepsTheListAndResetsSurfaceMoves)
{
    // A missing move list raises no exception, so the debug message is what reports it. Messages
    // have to be switched on and the capture started before the load, or there would be no line to
    // find.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    FilesEngine engine;
    FillMoveList(engine.GetSimulationList(), 2);
    // BoxStock passes the object on to the engine, which keeps it alive, so this pointer may be
    // read while the engine exists but must not be deleted.
    CountingWorkpiece* workpiece = new CountingWorkpiece();
    engine.SetWorkpiece(BoxStock(P3(0, 0, 0), P3(2, 2, 2), 1.0f, workpiece));

    EXPECT_NO_THROW(engine.DeserializeSimulatedMoveList(File("absent.mov"), true));
    EXPECT_EQ(2u, engine.GetSimulationList().GetMoveCount());
    EXPECT_EQ(1, workpiece->m_resets);
    bool found = false;
    for (const std::string& line : capture.Lines())
        found = found || line.find("DeserializeSimulatedMoveList: file not found: " +
                                   File("absent.mov")) != std::string::npos;
    EXPECT_TRUE(found);
}

// ---- loads through the engine's own operations ----------------------------

class EngineLoad : public EngineFiles
{
protected:
    // A saved simulation of a stock built through the interface, with a
    // block united to it: nails that a fresh box does not have.
    std::string SaveSample(const std::string& name)
    {
        // The precision is set first so that the stock is made from the mesh at 0.5. A test that
        // loads the stock file alone sets the same value.
        FilesEngine engine;
        engine.SetPrecision(0.5f);
        engine.SetMesh(StockMesh());
        // The block fills the box's corner from (3, 2, 0) to (4, 3, 1). Its point nearest to the
        // octahedron's centre is (4, 3, 1), at 1 + 1 + 1 = 3 along the axes against a reach of 2,
        // so the block lies wholly outside and the union really changes the stock.
        engine.Combine(qvvtest::MakeBoxMesh(kStockLo, P3(4, 3, 1)));
        FillMoveList(engine.GetSimulationList(), 2);
        engine.SetMoveIdValue(7.0f);
        // Taken from the engine that also writes the files, after the last change to its stock, so
        // a later load can be compared with exactly what was saved.
        m_savedStock = engine.StockBytes();
        const std::string ini = File(name);
        engine.SaveSimulation(ini);
        return ini;
    }

    std::string m_savedStock;
};

TEST_F(EngineLoad, SaveThenLoadGivesTheSameStockAndMoves)
{
    const std::string ini = SaveSample("Sample.ini");
    // This engine has no workpiece and an empty move list, so the stock and the moves compared
    // below can only come from the files.
    FilesEngine engine;
    engine.LoadSimulation(ini);
    EXPECT_EQ(0.5f, engine.GetSettings().m_precision);
    EXPECT_EQ(m_savedStock, engine.StockBytes());
    EXPECT_EQ(2u, engine.GetSimulationList().GetMoveCount());
    EXPECT_EQ(7.0f, engine.GetMoveIdValue());
    EXPECT_EQ(qvVeskanVerifier::WDM_TOOL, engine.GetDrawModeValue());
}

TEST_F(EngineLoad, FlagsAndDrawModeFollowTheirExactNames)
{
    const std::string ini = SaveSample("flags.ini");
    struct Case
    {
        const char* workpiece;
        const char* target;
        const char* tool;
        const char* drawMode;
        bool showWorkpiece;
        bool showTarget;
        bool showTool;
        int32_t mode;
    };
    // Each flag falls back to its own default unless the text matches exactly. ShowWorkpiece is on
    // unless the value is "false", so "no" and "FALSE" leave it on; ShowTarget and ShowTool are
    // off unless the value is "true", so "TRUE", "True" and "yes" leave them off. A draw mode that
    // is empty or in the wrong case gives mode 2.
    const Case cases[] = {
        {"no", "TRUE", "true", "WDM_CHUNKS", true, false, true, 7},
        {"false", "true", "True", "WDM_SOLID", false, true, false, 0},
        {"", "", "", "", true, false, false, 2},
        {"FALSE", "yes", "false", "wdm_solid", true, false, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.drawMode);
        SetIniValue(ini, "ShowWorkpiece", c.workpiece);
        SetIniValue(ini, "ShowTarget", c.target);
        SetIniValue(ini, "ShowTool", c.tool);
        SetIniValue(ini, "WorkpieceDrawMode", c.drawMode);
        // A new engine for each case, so a flag that an earlier case switched on cannot pass for
        // one that was read now.
        FilesEngine engine;
        engine.LoadSimulation(ini);
        EXPECT_EQ(c.showWorkpiece, engine.GetSettings().m_showWorkpiece);
        EXPECT_EQ(c.showTarget, engine.GetSettings().m_showTarget);
        EXPECT_EQ(c.showTool, engine.GetSettings().m_showTool);
        EXPECT_EQ(c.mode, engine.GetDrawModeValue());
    }
}

TEST_F(EngineLoad, MeshColorValues)
{
    const std::string ini = SaveSample("color.ini");
    const qvvColor unchanged(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4));
    struct Case
    {
        const char* text;
        const char* error;
        qvvColor color;
    };
    // An empty value is no error and gives the default colour, while any other text must have
    // exactly four parts. Blanks around a part are accepted. The last channel of
    // "1,2,3,99999999999" consists of digits only, yet exceeds the largest 32-bit integer,
    // 2147483647, and counts as a failed conversion.
    const Case cases[] = {
        {"10,20,30,40", nullptr, qvvColor(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40))},
        {"", nullptr, qvvColor(0.43f, 0.66f, 1.0f, 1.0f)},
        {"1,2,3", "Unexpected number of color-values while deserializing MeshColor!", unchanged},
        {"1,2,3,4,5", "Unexpected number of color-values while deserializing MeshColor!",
         unchanged},
        {"1,x,3,4", "MeshColor corrupt in simulation file. Conversion from string to value failed.",
         unchanged},
        // A channel is wholly an integer: neither a leading part nor a real.
        {"1,2x,3,4",
         "MeshColor corrupt in simulation file. Conversion from string to value failed.",
         unchanged},
        {"1,2.5,3,4",
         "MeshColor corrupt in simulation file. Conversion from string to value failed.",
         unchanged},
        {"1,2,3,99999999999",
         "MeshColor corrupt in simulation file. Conversion from string to value failed.",
         unchanged},
        {" 10, 20 ,30,40", nullptr, qvvColor(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SetIniValue(ini, "MeshColor", c.text);
        FilesEngine engine;
        // A refused text must leave this colour in place. A text that loads must replace it, also
        // when the value is empty and the default applies.
        engine.SetMeshColorValue(unchanged);
        if (c.error == nullptr)
            engine.LoadSimulation(ini);
        else
            ExpectQvError([&] { engine.LoadSimulation(ini); }, c.error);
        EXPECT_EQ(c.color, engine.GetMeshColorValue());
    }
}

// Moves that do not load are reported, the list emptied, and the stock still
// loads: a move list that does not read, or a move id that is not wholly a
// number, whose leading part would place the simulation at a move the user
// never saved.
TEST_F(EngineLoad, CorruptMovesAreReportedAndTheLoadGoesOn)
{
    const std::string ini = SaveSample("moves.ini");
    const std::string moves = qvtest::ReadFileBytes(File("moves.mov"));
    const std::string savedId = IniValue(ini, "MoveID");
    const struct
    {
        const char* moveList; // nullptr: the saved one
        const char* moveId;   // nullptr: the saved one
    } cases[] = {
        {"not a move list", nullptr},
        {nullptr, "7x"},
        {nullptr, "7.0.0"},
        {nullptr, "nan"},
        {nullptr, "inf"},
        {nullptr, "1e999"},
        {nullptr, "abc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.moveList ? c.moveList : c.moveId);
        // Both the move list and the id are written again on each pass, with the saved content
        // where the case has nullptr. Each pass therefore has one defect, and nothing of the
        // previous pass remains.
        qvtest::WriteFileBytes(File("moves.mov"), c.moveList ? c.moveList : moves);
        SetIniValue(ini, "MoveID", c.moveId ? c.moveId : savedId);
        FilesEngine engine;
        // Four moves are present beforehand, so a count of 0 shows that the list was emptied and
        // not merely left unfilled.
        FillMoveList(engine.GetSimulationList(), 4);
        const std::string output = qvvtest::OutputOf([&] { engine.LoadSimulation(ini); });
        EXPECT_EQ("ERROR: Can't load moves.\n", output);
        EXPECT_EQ(0u, engine.GetSimulationList().GetMoveCount());
        // The stock is compared in full because the failed moves must not cost the user the
        // workpiece: the load returns normally and the saved stock is there.
        EXPECT_EQ(m_savedStock, engine.StockBytes());
    }
}

TEST_F(EngineLoad, MoveIdComesFromMoveIdElseMoveNumber)
{
    const std::string ini = SaveSample("ids.ini");
    {
        FilesEngine engine;
        engine.LoadSimulation(ini);
        EXPECT_EQ(7.0f, engine.GetMoveIdValue());
    }
    // A file of the older form.
    const std::string old = File("old.ini");
    std::string text = qvtest::ReadFileBytes(ini);
    // The length 15 is that of "MoveID=7.000000", 7 characters for the key with its sign and 8 for
    // the value. It has to change with the id in SaveSample or with the number of decimals. With
    // MoveID gone, MoveNumber is the only source of the id.
    text.replace(text.find("MoveID=7.000000"), 15, "MoveNumber=3.5");
    qvtest::WriteFileBytes(old, text);
    // The companions are looked up by the ini's base name, so old.ini needs its own old.wp and
    // old.mov.
    std::filesystem::copy_file(File("ids.wp"), File("old.wp"));
    std::filesystem::copy_file(File("ids.mov"), File("old.mov"));
    FilesEngine engine;
    engine.LoadSimulation(old);
    EXPECT_EQ(3.5f, engine.GetMoveIdValue());
    EXPECT_EQ(2u, engine.GetSimulationList().GetMoveCount());
}

TEST_F(EngineLoad, MissingModelKeepsTheCurrentOne)
{
    const std::string ini = SaveSample("model.ini");
    std::string text = qvtest::ReadFileBytes(ini);
    // Erases to the end of the text, which removes this one key only because the save writes it
    // last. A key added after it would be lost here too.
    text.erase(text.find("WorkPieceRepresentation="));
    qvtest::WriteFileBytes(ini, text);
    FilesEngine engine;
    engine.LoadSimulation(ini);
    EXPECT_EQ(qvVeskanVerifier::QVV_FM_FIELD, engine.GetDataModel());
    EXPECT_EQ(m_savedStock, engine.StockBytes());
}

TEST_F(EngineLoad, StockFileCreatesTheMissingWorkpiece)
{
    SaveSample("fresh.ini");
    FilesEngine engine;
    // The engine has no workpiece yet, and this call does not create the one compared below from a
    // mesh or a box: the stock load has to. The precision is the one SaveSample used.
    engine.SetPrecision(0.5f);
    engine.DeserializeCurrentStock(File("fresh.wp"), true);
    EXPECT_EQ(m_savedStock, engine.StockBytes());
}

// ---- damaged and crafted files through the interface -----------------------

// A host's verifier on a 10 x 8 x 6 stock at precision 1 of the model.
qvfuzz::EngineVerifier HostVerifier(int model)
{
    // The release function travels with the pointer, so a verifier from CreateVerifier is given
    // back through FreeVerifier when its holder goes, also when a test leaves early.
    qvfuzz::EngineVerifier verifier(CreateVerifier(), &FreeVerifier);
    // The model and the precision are chosen before the stock is made, so that the cube is built
    // with both of them.
    verifier->ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
    verifier->SetPrecision(1);
    verifier->SetStockCube(0, 0, 0, 10, 8, 6);
    return verifier;
}

// The 90 bytes of a damaged move list: its tool entries claim to be tracked
// and name an object id never read, then a tool pointer whose class id is
// negative, with which boost indexed its tables.
TEST_F(EngineFiles, DamagedMoveListClassIdIsRefusedWithTheArchiveError)
{
    const std::string damaged = qvtest::ReadFileBytes(
        std::string(QV_FUZZ_DIR) +
        "/regressions/fuzz_engine_files/crash-5fafce800268b8d46149dba7cd2bd55380da0cf4");
    // Makes sure that the stored input is the one described above. A file that was cut or replaced
    // might be refused for a different reason and hide a change.
    ASSERT_EQ(90u, damaged.size());
    qvtest::WriteFileBytes(File("damaged.mov"), damaged);
    qvfuzz::EngineVerifier verifier = HostVerifier(qvVeskanVerifier::QVV_FM_FIELD);
    // Written out as a try block because the type alone is not enough: the error's code has to be
    // checked as well. An exception of another type leaves the test body and fails it.
    try
    {
        verifier->DeserializeSimulatedMoveList(File("damaged.mov"), false);
        ADD_FAILURE() << "no exception";
    }
    catch (const boost::archive::archive_exception& error)
    {
        EXPECT_EQ(boost::archive::archive_exception::pointer_conflict, error.code);
    }
}

// A stock file names its grid before its nails: a three-view stock of the
// box at precision 0.001 in a file of 152 bytes would have the grid take
// hundreds of megabytes before the nails are missed. Every cell is stored
// with its count, so the file's bytes bound the grid, and the short stream is
// refused as such before the grid is built (under the cap the grid would fail
// as an allocation).
TEST_F(EngineFiles, StockFileNamingMoreCellsThanItHoldsIsRefusedBeforeTheGrid)
{
    const std::string path = File("crafted.wp");
    {
        VerifierUtil::qvvBinOutputStream output(path, false);
        misc::qvBOBasicTypes& w = output.GetBasicWriter();
        w << std::string("Verifier ext-field-workpiece ");
        for (float value : {0.0f, 0.0f, 0.0f, 10.0f, 8.0f, 6.0f})
            w << value;
        w << true;
        w << 0.001f;
        for (float value : {0.0f, 0.0f, 0.0f, 10.0f, 8.0f, 6.0f})
            w << value;
        // The first view's cell count, then the counts of a few cells.
        w << uint32_t(10000u * 8000u);
        // These 13 counts are all that follows the claim of 80,000,000 cells, so the stream ends
        // long before the first view is complete.
        for (int cell = 0; cell < 13; ++cell)
            w << uint32_t(0);
        // Closed before the size is checked and the file is read, so that all that was written has
        // reached it.
        output.Close();
    }
    ASSERT_EQ(152u, qvtest::ReadFileBytes(path).size());
    qvfuzz::EngineVerifier verifier = HostVerifier(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
    // Taken before the load, to be compared at the end: a refused file must leave the host's stock
    // as it was.
    const double volume = verifier->GetStockVolume();
    {
        // The cap is 256 x 1,048,576 = 268,435,456 bytes. At precision 0.001 the 10 x 8 side has
        // 10,000 x 8,000 = 80,000,000 cells, and four bytes for each would already take
        // 320,000,000 bytes, so the grid cannot be built under it.
        qvtest::AddressSpaceCap cap(256u << 20);
        // Without a working cap the grid might be allocated unnoticed and the test could pass for
        // the wrong reason, so it stops here.
        ASSERT_TRUE(cap.IsSet());
        try
        {
            verifier->DeserializeCurrentStock(path, false);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& error)
        {
            EXPECT_EQ(2018u, error.GetErrorCode());
            EXPECT_EQ("Unexpected end of binary log stream!", error.GetErrorMessage());
        }
        catch (const std::bad_alloc&)
        {
            ADD_FAILURE() << "the stored grid was allocated";
        }
    }
    EXPECT_DOUBLE_EQ(volume, verifier->GetStockVolume());
}

// A saved simulation's stock is built at the ini's precision before the
// saved stock replaces it: 0.00034 would build a field of gigabytes for the
// 10 x 8 x 6 stock whose file holds a grid at 1. Such a precision does not
// belong to the stock file and is refused before anything changes.
TEST_F(EngineFiles, SavedSimulationPrecisionFinerThanItsStockFileIsRefused)
{
    for (int model : {qvVeskanVerifier::QVV_FM_FIELD, qvVeskanVerifier::QVV_FM_DEXELBLOCK})
    {
        SCOPED_TRACE(model);
        const std::string ini = File("fine" + std::to_string(model) + ".ini");
        // The verifier that saves is a temporary and is gone after this statement. The one that
        // loads is made separately below, so it has only the files in common with it.
        HostVerifier(model)->SaveSimulation(ini);
        std::string text = qvtest::ReadFileBytes(ini);
        const size_t at = text.find("Precision=");
        ASSERT_NE(std::string::npos, at);
        // Replaces the whole line up to its end, whatever the length of the saved value. The text
        // before the position does not change, so the same position still marks the key when the
        // precision is put back below.
        text.replace(at, text.find('\n', at) - at, "Precision=0.00034");
        qvtest::WriteFileBytes(ini, text);

        qvfuzz::EngineVerifier verifier = HostVerifier(model);
        {
            // At 0.00034 the 10 x 8 side would have about 29,412 x 23,529 cells, some 692 million,
            // against 80 at precision 1. Under the cap, an attempt to build that field ends as
            // std::bad_alloc and is reported as a failure.
            qvtest::AddressSpaceCap cap(256u << 20);
            ASSERT_TRUE(cap.IsSet());
            try
            {
                verifier->LoadSimulation(ini);
                ADD_FAILURE() << "no exception";
            }
            catch (const misc::qvException& error)
            {
                // Code 0 with the corrupt-file message marks a refusal of the ini's value. A stock
                // stream that ends too early would carry code 2018, as in the test before.
                EXPECT_EQ(0u, error.GetErrorCode());
                EXPECT_EQ(kCorrupt, error.GetErrorMessage());
            }
            catch (const std::bad_alloc&)
            {
                ADD_FAILURE() << "the field of the precision was allocated";
            }
        }
        // The ini as saved loads.
        text.replace(at, text.find('\n', at) - at, "Precision=1.00000000");
        qvtest::WriteFileBytes(ini, text);
        // The same verifier is used again after the refusal, which must not have left it unable to
        // load a good file.
        EXPECT_NO_THROW(verifier->LoadSimulation(ini));
        // The saved stock is the full cube, 10 x 8 x 6 = 480.
        EXPECT_NEAR(480.0, verifier->GetStockVolume(), 1e-3);
    }
}

// What the engine-files fuzz target once failed on, and its seeds: read or
// refused with an error of the system, never a crash.
TEST(EngineFuzzInputs, AreReadOrRefused)
{
    const std::filesystem::path root(QV_FUZZ_DIR);
    qvtest::TempFolder folder;
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
    {
        // A kind without a folder is skipped in silence. The count after the loops makes up for
        // it: if neither folder yields an input, as with a wrong QV_FUZZ_DIR, the test fails.
        const std::filesystem::path inputs = root / kind / "fuzz_engine_files";
        if (!std::filesystem::is_directory(inputs))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(inputs))
        {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = qvtest::ReadFileBytes(entry.path().string());
            // Refusals that are expected have to be dealt with inside ReadEngineFiles. Whatever
            // exception leaves it fails this input, which the trace names by its path, and the
            // loop goes on with the next one.
            EXPECT_NO_THROW(qvfuzz::ReadEngineFiles(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    bytes.size(), folder.Path()));
            ++count;
        }
    }
    EXPECT_GT(count, 0u) << "no inputs under " << root;
}

} // namespace

} // namespace test_engine_files
