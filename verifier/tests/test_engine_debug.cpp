/*
 * Checks the engine's debug settings, which come from an ini file, and the watch that reloads them
 * while engines are attached. Tables list the keys with their section, member and default, and
 * most checks compare a whole record against them, so a value stored in the wrong member shows up.
 * The first tests read records directly; the later ones go through Acquire, GetInstance and
 * Release, which share one process-wide instance. The first Acquire reads the file and starts the
 * watch, a reload puts a new record in place and tells the listeners, and the last Release brings
 * the built-in defaults back. Every Acquire that succeeds therefore needs its Release.
 */
#include "verifier/util/qvvEngineDebug.h"

#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"
#include "testing/qvTempFolder.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/util/qvvEngineParamsListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_engine_debug
{

namespace
{

namespace fs = std::filesystem;
using qvvtest::ExpectQvError;
using qvvtest::SettingsListener;

// Stands in the tables as the default of the display limits, and is the bound in the tests of
// float range.
const float kFltMax = std::numeric_limits<float>::max();
// Generous: the watcher runs on threads of its own on a shared machine.
const std::chrono::seconds kTimeout(30);
// The name the watch looks for. The expected message in the test of a bad reload spells it out
// again, so the two must change together.
const char* const kIniName = "DoduzuvoVozovo.ini";

// One read of the settings file: its section, key, member and default.
template <class T> struct Setting
{
    const char* section;
    const char* key;
    // A pointer to member, so that one loop can read the field of any row with
    // record.*setting.member, whatever the field is called.
    T qvvEngineDebug::*member;
    // The default expected when the key is missing from its section.
    T value;
};

// The defaults of every key but "LogFilesLocation", in the file's order.
const Setting<bool> kBools[] = {
    {"DebugEngine", "ShowDebugMessages", &qvvEngineDebug::ShowDebugMessages, false},
    {"DebugEngine", "ShowNormals", &qvvEngineDebug::ShowNormals, false},
    {"DebugEngine", "NormalizedNormals", &qvvEngineDebug::NormalizedNormals, false},
    {"DebugEngine", "WireFrameWholeMesh", &qvvEngineDebug::WireFrameWholeMesh, false},
    {"DebugEngine", "WireFrameNewMesh", &qvvEngineDebug::WireFrameNewMesh, false},
    {"DebugEngine", "UseMeshVNorm", &qvvEngineDebug::UseMeshVNorm, false},
    {"DebugEngine", "ParallelTriangulation", &qvvEngineDebug::ParallelTriangulation, true},
    {"DebugEngine", "DisableExtruders", &qvvEngineDebug::DisableExtruders, false},
    {"DebugEngine", "LogMeshWorkpiece", &qvvEngineDebug::LogMeshWorkpiece, false},
    {"DebugEngine", "LogMeshTarget", &qvvEngineDebug::LogMeshTarget, false},
    {"DebugEngine", "LogMeshSweeps", &qvvEngineDebug::LogMeshSweeps, false},
    {"DebugEngine", "Show3xEdges", &qvvEngineDebug::Show3xEdges, false},
    {"DebugEngine", "PrintMemorySizes", &qvvEngineDebug::PrintMemorySizes, false},
    {"DebugEngine", "Use5xSolidStamping", &qvvEngineDebug::Use5xSolidStamping, true},
    {"DebugEngine", "PrintSolidStampingStats", &qvvEngineDebug::PrintSolidStampingStats, false},
    {"DebugEngine", "AlwaysUseSolidStamping", &qvvEngineDebug::AlwaysUseSolidStamping, false},
    {"DebugEngine", "GroupsEnabled", &qvvEngineDebug::GroupsEnabled, true},
    {"DebugEngine", "UseNew5xSolids", &qvvEngineDebug::UseNew5xSolids, true},
    {"DebugEngine", "UseNew5xSolidsOnly", &qvvEngineDebug::UseNew5xSolidsOnly, false},
    {"DebugEngine", "SIFullRaster", &qvvEngineDebug::SIFullRaster, false},
    {"DebugEngine", "PrintUndercutCount", &qvvEngineDebug::PrintUndercutCount, false},
    {"DebugEngine", "ColorizeUndercuts", &qvvEngineDebug::ColorizeUndercuts, false},
    {"DebugEngine", "OmitSolidCaps3Plus2", &qvvEngineDebug::OmitSolidCaps3Plus2, true},
    {"DebugEngine", "DontRepairEllipseScanning", &qvvEngineDebug::DontRepairEllipseScanning, false},
    {"DebugEngine", "PrintUndercutDetectionStats", &qvvEngineDebug::PrintUndercutDetectionStats,
     false},
    {"DebugEngine", "PrintSolidNailCuts", &qvvEngineDebug::PrintSolidNailCuts, false},
    {"DebugEngine", "TurnWorkpieceOff", &qvvEngineDebug::TurnWorkpieceOff, false},
    {"DebugEngine", "TurnTargetWorkpieceOn", &qvvEngineDebug::TurnTargetWorkpieceOn, false},
    {"DebugEngine", "TurnToolSweepOn", &qvvEngineDebug::TurnToolSweepOn, false},
    {"DebugEngine", "RotationalDebugView", &qvvEngineDebug::RotationalDebugView, false},
    {"DebugEngine", "RotationalConversionView", &qvvEngineDebug::RotationalConversionView, false},
    {"DebugEngine", "FullRotationalConversion", &qvvEngineDebug::FullRotationalConversion, true},
    {"DebugEngine", "DrawTracePolygon", &qvvEngineDebug::DrawTracePolygon, false},
    {"DebugEngine", "ConvexHullFallback", &qvvEngineDebug::ConvexHullFallback, true},
    {"DebugEngine", "DrawTurningBuffer", &qvvEngineDebug::DrawTurningBuffer, false},
    {"DebugEngine", "TurningSpindleAtEnd", &qvvEngineDebug::TurningSpindleAtEnd, false},
    {"DebugEngine", "UseOldXTurning", &qvvEngineDebug::UseOldXTurning, false},
    {"DebugEngine", "Heal", &qvvEngineDebug::Heal, true},
    {"DebugEngine", "HealAll", &qvvEngineDebug::HealAll, false},
    {"DebugEngine", "HealSafe", &qvvEngineDebug::HealSafe, true},
    {"DebugEngine", "ShowHealStats", &qvvEngineDebug::ShowHealStats, false},
    {"DebugEngine", "CycleCache", &qvvEngineDebug::CycleCache, true},
    {"DebugEngine", "UseFrustumZoom", &qvvEngineDebug::UseFrustumZoom, false},
    {"DebugEngine", "ShowZoomBox ", &qvvEngineDebug::ShowZoomBox, false},
    {"DebugEngine", "ShowWorkpieceBox", &qvvEngineDebug::ShowWorkpieceBox, false},
    {"DebugEngine", "CutWithFullCollisionElement", &qvvEngineDebug::CutWithFullCollisionElement,
     true},
    {"DebugEngine", "UseParallelSolidIntersection", &qvvEngineDebug::UseParallelSolidIntersection,
     true},
    {"DebugEngine", "PrintThreadTimes", &qvvEngineDebug::PrintThreadTimes, false},
    {"DebugEngine", "DisableGougeReport", &qvvEngineDebug::DisableGougeReport, false},
    {"Turning", "LogMesh", &qvvEngineDebug::LogMesh, false},
    {"Turning", "LogPoly", &qvvEngineDebug::LogPoly, false},
    {"Turning", "FailFast", &qvvEngineDebug::FailFast, false},
    {"Turning", "TurnDebugNailsOn", &qvvEngineDebug::TurnDebugNailsOn, false},
    {"Turning", "TurnDebugPolyOn", &qvvEngineDebug::TurnDebugPolyOn, false},
    {"Turning", "DrawTracePolygon", &qvvEngineDebug::TurningDrawTracePolygon, false},
    {"DebugEngine", "Use3Ortho", &qvvEngineDebug::Use3Ortho, false},
    {"DebugEngine", "ShowXNails", &qvvEngineDebug::ShowXNails, true},
    {"DebugEngine", "ShowYNails", &qvvEngineDebug::ShowYNails, true},
    {"DebugEngine", "ShowZNails", &qvvEngineDebug::ShowZNails, true},
    {"DebugEngine", "ShowPoints", &qvvEngineDebug::ShowPoints, false},
    {"DebugEngine", "ShowCrossSections", &qvvEngineDebug::ShowCrossSections, false},
    {"DebugEngine", "GenerateTriangles", &qvvEngineDebug::GenerateTriangles, true},
    {"DebugEngine", "ForceHelixThreads", &qvvEngineDebug::ForceHelixThreads, false},
    {"DebugEngine", "ClipDisplay", &qvvEngineDebug::ClipDisplay, false},
    {"DebugEngine", "PrintCubePoints", &qvvEngineDebug::PrintCubePoints, false},
    {"DebugEngine", "ShowTriangleNumber", &qvvEngineDebug::ShowTriangleNumber, false},
    {"DebugEngine", "DrawCubes", &qvvEngineDebug::DrawCubes, false},
    {"DebugEngine", "ShowUpdatedSubVolumes", &qvvEngineDebug::ShowUpdatedSubVolumes, false},
    {"DebugEngine", "ShowSubVolumes ", &qvvEngineDebug::ShowSubVolumes, false},
    {"DebugEngine", "ShowIgnoredSubVolumes", &qvvEngineDebug::ShowIgnoredSubVolumes, false},
    {"DebugEngine", "SmoothAnimation", &qvvEngineDebug::SmoothAnimation, false},
    {"DebugEngine", "Discrete5x", &qvvEngineDebug::Discrete5x, false},
    {"DebugEngine", "UseVBOs3Axis", &qvvEngineDebug::UseVBOs3Axis, true},
    {"DebugEngine", "UseVBOs5Axis", &qvvEngineDebug::UseVBOs5Axis, false},
    {"DebugEngine", "OpenGLCalls", &qvvEngineDebug::OpenGLCalls, true},
    {"DebugEngine", "DebugDrawings", &qvvEngineDebug::DebugDrawings, false},
    {"DebugEngine", "UseEdgesDbgColor", &qvvEngineDebug::UseEdgesDbgColor, false},
    {"DebugEngine", "ShowFilledTriangles", &qvvEngineDebug::ShowFilledTriangles, true},
    {"DebugEngine", "UseFlatShading", &qvvEngineDebug::UseFlatShading, false},
    {"DebugEngine", "ShowSegments", &qvvEngineDebug::ShowSegments, false},
    {"DebugEngine", "ShowDefects", &qvvEngineDebug::ShowDefects, false},
    {"DebugEngine", "ShowNailGroups", &qvvEngineDebug::ShowNailGroups, false},
    {"DebugEngine", "ShowTargetWorkpiece", &qvvEngineDebug::ShowTargetWorkpiece, false},
    {"DebugEngine", "ShowFieldData", &qvvEngineDebug::ShowFieldData, false},
    {"DebugEngine", "UseMCCollector", &qvvEngineDebug::UseMCCollector, true},
    {"DebugEngine", "NCLogEnabled", &qvvEngineDebug::NCLogEnabled, false},
    {"DebugEngine", "CsbLogEnabled", &qvvEngineDebug::CsbLogEnabled, false},
    {"DebugEngine", "ReduceChunks", &qvvEngineDebug::ReduceChunks, true},
    {"DebugEngine", "UseOldChunks", &qvvEngineDebug::UseOldChunks, false},
    {"DebugEngine", "AlwaysDrawTool", &qvvEngineDebug::AlwaysDrawTool, false},
    {"DebugEngine", "DisableMoveSimulation", &qvvEngineDebug::DisableMoveSimulation, false},
    {"DebugEngine", "DisableColResult", &qvvEngineDebug::DisableColResult, false},
    {"DebugEngine", "PrintIntersectorCreation", &qvvEngineDebug::PrintIntersectorCreation, false},
    {"DebugEngine", "DebugFieldBufferPool", &qvvEngineDebug::DebugFieldBufferPool, false},
    {"DebugEngine", "TryMeshRepair", &qvvEngineDebug::TryMeshRepair, false},
    {"DebugEngine", "GEUntouchedAreasAllwaysExcess", &qvvEngineDebug::GEUntouchedAreasAllwaysExcess,
     false},
    {"DebugEngine", "ClusterOnlyEqualOperationsInGougeList",
     &qvvEngineDebug::ClusterOnlyEqualOperationsInGougeList, true},
    {"DebugEngine", "3xGEShowDebug", &qvvEngineDebug::_3xGEShowDebug, false},
    {"DebugEngine", "ShowHTDebug", &qvvEngineDebug::ShowHTDebug, false},
    {"DebugEngine", "NormalOptimization", &qvvEngineDebug::NormalOptimization, true},
    {"DebugEngine", "UseThreadedInitialization", &qvvEngineDebug::UseThreadedInitialization, true},
};

// Values read as decimal text. One key ends in a blank, exactly as the settings class asks for it;
// the blank shows again in the debug lines.
const Setting<int32_t> kInts[] = {
    {"DebugEngine", "SmoothNormalsAlgorithm", &qvvEngineDebug::SmoothNormalsAlgorithm, 0},
    {"DebugEngine", "DumpNailSegmentsToTriangleLines ",
     &qvvEngineDebug::DumpNailSegmentsToTriangleLines, 0},
    {"DebugEngine", "DumpNailSkipStep", &qvvEngineDebug::DumpNailSkipStep, 0},
    {"DebugEngine", "GroupSize", &qvvEngineDebug::GroupSize, 10},
    {"DebugEngine", "ParallelSolidThreadCount", &qvvEngineDebug::ParallelSolidThreadCount, 0},
    {"DebugEngine", "ParallelSolidMovePacketSize", &qvvEngineDebug::ParallelSolidMovePacketSize,
     50000},
    {"DebugEngine", "MarkCubeIndexStart", &qvvEngineDebug::MarkCubeIndexStart, -1},
    {"DebugEngine", "MarkCubeIndexEnd", &qvvEngineDebug::MarkCubeIndexEnd, -1},
    {"DebugEngine", "SelectClipDisplay", &qvvEngineDebug::SelectClipDisplay, 0},
    {"DebugEngine", "SmoothAnimationMaxCuts", &qvvEngineDebug::SmoothAnimationMaxCuts, 10},
    {"DebugEngine", "SubVolumeSize", &qvvEngineDebug::SubVolumeSize, 32},
    {"DebugEngine", "SubvolumesUpdated", &qvvEngineDebug::SubvolumesUpdated, 0},
    {"DebugEngine", "Max3dSubVolumes", &qvvEngineDebug::Max3dSubVolumes, 1000},
    {"DebugEngine", "WireMinStep", &qvvEngineDebug::WireMinStep, -1},
    {"DebugEngine", "WireMaxStep", &qvvEngineDebug::WireMaxStep, -1},
    {"DebugEngine", "WireMinPartition", &qvvEngineDebug::WireMinPartition, -1},
    {"DebugEngine", "WireMaxPartition", &qvvEngineDebug::WireMaxPartition, -1},
    {"DebugEngine", "OpenGLShading", &qvvEngineDebug::OpenGLShading, 1},
    {"DebugEngine", "OrthoChunkNailStep", &qvvEngineDebug::OrthoChunkNailStep, 10},
    {"DebugEngine", "MaxFieldBuffers", &qvvEngineDebug::MaxFieldBuffers, 10},
    {"DebugEngine", "OrthoUseTriangulatorToRender", &qvvEngineDebug::OrthoUseTriangulatorToRender,
     1},
    {"DebugEngine", "ElementListRepairMode", &qvvEngineDebug::ElementListRepairMode, 2},
    {"DebugEngine", "UseGECalculationMode", &qvvEngineDebug::UseGECalculationMode, 5},
    {"DebugEngine", "MaxNumberOfGougesToReport", &qvvEngineDebug::MaxNumberOfGougesToReport, 100},
    {"DebugEngine", "Use3xGECalculationMode", &qvvEngineDebug::Use3xGECalculationMode, 0},
    {"DebugEngine", "DecimationNormalTestCubeSize", &qvvEngineDebug::DecimationNormalTestCubeSize,
     1},
};

// Stored as int32_t like the table above, but their text in the file is hexadecimal. They need a
// table of their own because the test must write them in that form.
const Setting<int32_t> kHexes[] = {
    {"Turning", "DebugNailsColor", &qvvEngineDebug::DebugNailsColor, 0xFF},
    {"Turning", "DebugPolyColor", &qvvEngineDebug::DebugPolyColor, 0xFF0000},
};

// The three tolerances default to 3e38, which is below the largest float of about 3.4e38, so the
// two limits are not interchangeable.
const Setting<float> kFloats[] = {
    {"DebugEngine", "5xSolidStampingMaxAngle", &qvvEngineDebug::_5xSolidStampingMaxAngle, 1.0f},
    {"DebugEngine", "CollisionTolerance", &qvvEngineDebug::CollisionTolerance, 3e38f},
    {"DebugEngine", "RapidCollisionTolerance", &qvvEngineDebug::RapidCollisionTolerance, 3e38f},
    {"DebugEngine", "RapidAccelerationTolerance", &qvvEngineDebug::RapidAccelerationTolerance,
     3e38f},
    {"DebugEngine", "DisplayMinX", &qvvEngineDebug::DisplayMinX, -kFltMax},
    {"DebugEngine", "DisplayMaxX", &qvvEngineDebug::DisplayMaxX, kFltMax},
    {"DebugEngine", "DisplayMinY", &qvvEngineDebug::DisplayMinY, -kFltMax},
    {"DebugEngine", "DisplayMaxY", &qvvEngineDebug::DisplayMaxY, kFltMax},
    {"DebugEngine", "DisplayMinZ", &qvvEngineDebug::DisplayMinZ, -kFltMax},
    {"DebugEngine", "DisplayMaxZ", &qvvEngineDebug::DisplayMaxZ, kFltMax},
    {"DebugEngine", "WireMaxStepAngle", &qvvEngineDebug::WireMaxStepAngle, 0.01f},
    {"DebugEngine", "DebugAngle", &qvvEngineDebug::DebugAngle, 85.0f},
    {"DebugEngine", "GESteepEdgeThresholdGouge", &qvvEngineDebug::GESteepEdgeThresholdGouge, 0.8f},
    {"DebugEngine", "GESteepEdgeThresholdExcess", &qvvEngineDebug::GESteepEdgeThresholdExcess,
     3.2f},
    {"DebugEngine", "GEMaxSearchArea", &qvvEngineDebug::GEMaxSearchArea, 10.0f},
    {"DebugEngine", "GEMaxSearchSteps", &qvvEngineDebug::GEMaxSearchSteps, 25.0f},
    {"DebugEngine", "3xGESteepEdgesFactorShortDist",
     &qvvEngineDebug::_3xGESteepEdgesFactorShortDist, 0.5f},
    {"DebugEngine", "3xGESteepEdgesFactorLongDist", &qvvEngineDebug::_3xGESteepEdgesFactorLongDist,
     1.0f},
    {"DebugEngine", "3xGEDistanceRecursionFactor", &qvvEngineDebug::_3xGEDistanceRecursionFactor,
     4.0f},
};

// The long value of WeakUCDetectionValue is 0.94 rounded to float and widened to double. Written
// as plain 0.94 it would fail the exact comparison.
const Setting<double> kDoubles[] = {
    {"DebugEngine", "NormalizedNormalsCoefficient", &qvvEngineDebug::NormalizedNormalsCoefficient,
     1.0},
    {"DebugEngine", "3xEdgesTreshold", &qvvEngineDebug::_3xEdgesTreshold, 0.2},
    {"DebugEngine", "WeakUCDetectionValue", &qvvEngineDebug::WeakUCDetectionValue,
     0.9399999976158142},
    {"DebugEngine", "ToolContourToleranceMultiplier",
     &qvvEngineDebug::ToolContourToleranceMultiplier, 0.1},
    {"Turning", "MeshTransparency", &qvvEngineDebug::MeshTransparency, 0.0},
    {"DebugEngine", "PolygonOffsetFactor", &qvvEngineDebug::PolygonOffsetFactor, 1.0},
    {"DebugEngine", "PolygonOffsetUnits", &qvvEngineDebug::PolygonOffsetUnits, 1.0},
};

// LogFilesLocation has no row because its default is not fixed: it is the folder that the record
// was made for. The tests check it on its own.
const Setting<std::string> kStrings[] = {
    {"DebugEngine", "LogMeshLocation", &qvvEngineDebug::LogMeshLocation, "."},
    {"DebugEngine", "NCLogFileNameRoot", &qvvEngineDebug::NCLogFileNameRoot, ""},
    {"DebugEngine", "NCLogFileType", &qvvEngineDebug::NCLogFileType, "NC"},
    {"DebugEngine", "CsbLogFileNameRoot", &qvvEngineDebug::CsbLogFileNameRoot, ""},
};

// A setting that a test changed, with the value it must read back.
struct Changed
{
    // The address of the changed row in its table. A key's name would not be enough, as
    // DrawTracePolygon stands in both sections. Null matches no row, so every default is expected.
    const void* entry = nullptr;
    // Of these values, the one whose type fits the changed row is used; the others keep their
    // initial state and are never compared.
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    std::string stringValue;
};

template <class T, size_t N>
void ExpectTable(const qvvEngineDebug& record, const Setting<T> (&table)[N], const Changed& changed,
                 const T& changedValue)
{
    // The length of the table is deduced from the array, so a new row is checked without any
    // change here.
    for (const Setting<T>& setting : table)
    {
        // Compares addresses, not contents, so exactly one row at most expects the changed value.
        const T& expected = &setting == changed.entry ? changedValue : setting.value;
        EXPECT_EQ(expected, record.*setting.member) << setting.section << "/" << setting.key;
    }
}

// Every setting at its default but the changed one.
void ExpectSettings(const qvvEngineDebug& record, const Changed& changed = Changed())
{
    // All six tables are checked whichever type has changed, so a key that also disturbs a setting
    // of another type is caught.
    ExpectTable(record, kBools, changed, changed.boolValue);
    ExpectTable(record, kInts, changed, changed.intValue);
    // Shares intValue with the table above. That is no conflict, since the address can match a row
    // in one of the two tables only.
    ExpectTable(record, kHexes, changed, changed.intValue);
    ExpectTable(record, kFloats, changed, changed.floatValue);
    ExpectTable(record, kDoubles, changed, changed.doubleValue);
    ExpectTable(record, kStrings, changed, changed.stringValue);
}

std::string ExecutableFolder()
{
    // The built-in record uses this folder for its logs. The slash at the end is part of the
    // expected text.
    return fs::path(platform::GetExecutablePath()).parent_path().string() + "/";
}

// Written beside and renamed over the target, so that a watcher sees one
// complete change.
void ReplaceFile(const std::string& path, const std::string& content)
{
    // Both names lie in the same folder, so the rename stays on one file system and swaps the
    // content in a single step.
    qvtest::WriteFileBytes(path + ".new", content);
    fs::rename(path + ".new", path);
}

// "(123)" becomes "(N)": line numbers of the library's statements are not
// the test's business.
std::string WithoutLineNumber(const std::string& line)
{
    // Looks for the blank and bracket before the number, and for the bracket, colon and tab after
    // it. A line without both is handed back unchanged.
    const size_t open = line.find(" (");
    const size_t close = line.find("):\t ");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return line;
    // For "x.cpp (57):" the close lies four characters after the open, and 4 - 2 leaves the two
    // digits.
    const std::string digits = line.substr(open + 2, close - open - 2);
    // Brackets around anything but digits belong to the message and must stay, or two different
    // lines could become equal.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return line;
    // Keeps the text up to and including the opening bracket, then N, then everything from the
    // closing bracket on.
    return line.substr(0, open + 2) + "N" + line.substr(close);
}

std::string SettingsLine(const std::string& text)
{
    // Gives the whole line with its line break, so the comparisons also catch text added at the
    // end.
    return "ORIBEL: qvvEngineDebug.cpp (N):\t " + text + "\n";
}

// The refused text follows after a colon and a blank, also when it is empty, in which case the
// message ends in that blank.
const char* const kIntError = "Error parsing ini file, incorrect syntax for 'int'";
const char* const kDoubleError = "Error parsing ini file, incorrect syntax for 'double'";

// ---------------------------------------------------------------------------

TEST(EngineDebugDefaults, BuiltInInstanceHoldsEveryDefault)
{
    // Asked for with no engine attached, so this is the built-in record and no file has been read.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    ASSERT_TRUE(settings);
    ExpectSettings(*settings);
    EXPECT_EQ(ExecutableFolder(), settings->LogFilesLocation);
    EXPECT_EQ(ExecutableFolder(), settings->GetLogFilesLocation());
    // An empty path is the sign of the built-in record. Later tests use it to tell whether a watch
    // is still held.
    EXPECT_EQ("", settings->GetFilePath());
    EXPECT_EQ("DebugEngine", settings->GetSectionName());
}

class EngineDebugFile : public ::testing::Test
{
protected:
    std::string IniPath() const { return m_folder.File(kIniName); }
    void Write(const std::string& content) { qvtest::WriteFileBytes(IniPath(), content); }
    // Writes the file, then reads it into a new record made for the folder of the test. A
    // malformed value throws out of here, so callers can wrap it in ExpectQvError.
    qvvEngineDebug Read(const std::string& content)
    {
        Write(content);
        qvvEngineDebug record(m_folder.Path());
        record.ReadIniFile(IniPath());
        return record;
    }

    qvtest::TempFolder m_folder;
};

TEST_F(EngineDebugFile, WithoutAFileEverySettingTakesItsDefault)
{
    qvvEngineDebug record(m_folder.Path());
    // Nothing has been written yet. A missing file is not an error: the read succeeds and the path
    // it was given is still remembered.
    record.ReadIniFile(IniPath());
    ExpectSettings(record);
    // The folder given to the constructor becomes the default place for logs, with a slash added.
    EXPECT_EQ(m_folder.Path() + "/", record.LogFilesLocation);
    EXPECT_EQ(IniPath(), record.GetFilePath());
    // The last key read is in "DebugEngine".
    EXPECT_EQ("DebugEngine", record.GetSectionName());
}

// One key at a time gets a value of its own in its section, and its default
// text in the other section: only that setting may change.
TEST_F(EngineDebugFile, EveryKeyIsReadFromItsOwnSectionIntoItsOwnSetting)
{
    // LogMeshLocation must name an existing folder, otherwise it would be stored empty and the
    // check of that key would fail.
    fs::create_directory(m_folder.File("meshes"));
    // Serves two ends: it makes the values of different keys distinct, and it counts the keys for
    // the check at the end.
    int index = 0;
    const auto check = [&](const char* section, const char* key, const std::string& defaultText,
                           const std::string& text, const Changed& changed)
    {
        SCOPED_TRACE(std::string(section) + "/" + key);
        // There are two sections, so the other one is whichever the key does not belong to.
        const std::string other = std::string(section) == "Turning" ? "DebugEngine" : "Turning";
        // The wrong section comes first in the file and holds another value. A reader that ignores
        // sections or asks for the wrong one would pick that up, and the changed setting would not
        // match.
        const qvvEngineDebug record = Read("[" + other + "]\n" + key + "=" + defaultText + "\n[" +
                                           section + "]\n" + key + "=" + text + "\n");
        ExpectSettings(record, changed);
        ++index;
    };
    for (const Setting<bool>& s : kBools)
    {
        Changed changed;
        changed.entry = &s;
        changed.boolValue = !s.value;
        // The key must be turned away from its default, so the text depends on it. The capitals
        // also check that case does not matter.
        check(s.section, s.key, s.value ? "true" : "false", s.value ? "false" : "TRUE", changed);
    }
    for (const Setting<int32_t>& s : kInts)
    {
        Changed changed;
        changed.entry = &s;
        // Moves the value at least 1000 away from the default. GroupSize, for example, becomes
        // 1010 plus the running index, which no other setting holds by default.
        changed.intValue = s.value + 1000 + index;
        check(s.section, s.key, std::to_string(s.value), std::to_string(changed.intValue), changed);
    }
    for (const Setting<int32_t>& s : kHexes)
    {
        Changed changed;
        changed.entry = &s;
        changed.intValue = s.value + 0x10 + index;
        // Room enough: 32 bits give at most eight hexadecimal digits and the closing zero.
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(changed.intValue));
        check(s.section, s.key, "0", text, changed);
    }
    for (const Setting<float>& s : kFloats)
    {
        Changed changed;
        changed.entry = &s;
        // A quarter and a small whole number are exact in float, and to_string writes six
        // decimals, so the text reads back as the very same value and can be compared exactly.
        changed.floatValue = 100.25f + static_cast<float>(index);
        check(s.section, s.key, "0", std::to_string(changed.floatValue), changed);
    }
    for (const Setting<double>& s : kDoubles)
    {
        Changed changed;
        changed.entry = &s;
        // The half is exact in binary too, so the way through text loses nothing.
        changed.doubleValue = 200.5 + index;
        check(s.section, s.key, "0", std::to_string(changed.doubleValue), changed);
    }
    for (const Setting<std::string>& s : kStrings)
    {
        Changed changed;
        changed.entry = &s;
        const std::string key = s.key;
        // The value must be one that the reader accepts: the folder made above for the mesh
        // location, and for the two name roots a plain word without separators.
        changed.stringValue = key == "LogMeshLocation" ? m_folder.File("meshes")
                              : key == "NCLogFileType" ? "CL"
                                                       : "root" + std::to_string(index);
        check(s.section, s.key, s.value, changed.stringValue, changed);
    }
    // Guards against rows that go missing: the tables hold 155 keys of the plain types and 4
    // strings. Adding a key means raising this number.
    EXPECT_EQ(159, index);

    fs::create_directory(m_folder.File("logs"));
    // The one key without a row. The content also ends without a line break, so the last line of a
    // file must be read in that form too.
    const qvvEngineDebug record = Read("[DebugEngine]\nLogFilesLocation=" + m_folder.File("logs"));
    ExpectSettings(record);
    // Stored as written: a slash is added to the default folder, not to one named in the file.
    EXPECT_EQ(m_folder.File("logs"), record.GetLogFilesLocation());
}

// The file trims blanks around its keys, so the three keys whose names end
// in a blank are found either way.
TEST_F(EngineDebugFile, KeysEndingInABlankAreFoundWithOrWithoutTheBlank)
{
    // The sign stands tight, after one blank, or among several blanks on both sides. The values 4,
    // 1 and 1 differ from the defaults, so a key that was not found would show.
    for (const char* separator : {"=", " =", "  =  "})
    {
        SCOPED_TRACE(separator);
        const std::string s = separator;
        const qvvEngineDebug record = Read("[DebugEngine]\nDumpNailSegmentsToTriangleLines" + s +
                                           "4\nShowZoomBox" + s + "1\nShowSubVolumes" + s + "1\n");
        EXPECT_EQ(4, record.DumpNailSegmentsToTriangleLines);
        EXPECT_TRUE(record.ShowZoomBox);
        EXPECT_TRUE(record.ShowSubVolumes);
    }
}

TEST_F(EngineDebugFile, BoolTextsTrueOrOneInAnyCase)
{
    // The whole text has to match once the blanks around it are gone, so "10" and "truely" are
    // false despite how they begin. Unlike a bad number, an unknown word is not refused but counts
    // as false.
    const struct
    {
        const char* text;
        bool value;
    } cases[] = {{"TRUE", true},  {"True", true}, {"tRuE", true},   {"1", true},
                 {"true ", true}, {"yes", false}, {"on", false},    {"", false},
                 {"0", false},    {"10", false},  {"truely", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(c.value, Read(std::string("[DebugEngine]\nShowNormals=") + c.text).ShowNormals);
    }
}

// The text of a refusal of a value read from the file.
std::string Refusal(int line, const char* error, const std::string& text)
{
    return std::string(kIniName) + ", line " + std::to_string(line) + ": " + error + ": " + text;
}

TEST_F(EngineDebugFile, IntTextsReadWhollyOrAreRefused)
{
    // A hexadecimal text fills the 32 bits as they are: 00FF00 is 255 * 256 = 65280, and FFFFFFFF
    // sets every bit, which is -1 as int32_t. The prefix 0x may be there or not.
    const struct
    {
        const char* text;
        bool hexadecimal;
        int32_t value;
    } cases[] = {
        {"42", false, 42},
        {"-5", false, -5},
        {"+7", false, 7},
        {"2147483647", false, std::numeric_limits<int32_t>::max()},
        {"-2147483648", false, std::numeric_limits<int32_t>::min()},
        {"00FF00", true, 65280},
        {"ff", true, 255},
        {"FF0000d", true, 0xFF0000D},
        {"0x10", true, 16},
        {"FFFFFFFF", true, -1},
        {"-2", true, -2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, qvvEngineDebug::GetInt(c.text, c.hexadecimal));
    }
    // Malformed, trailing junk, not finite, out of range, empty.
    const struct
    {
        // A fraction is refused and not cut off, and 0x10 is accepted only where hexadecimal is
        // asked for. 2147483648 is one above the largest int32_t, and hexadecimal 100000000 needs
        // 33 bits.
        const char* text;
        bool hexadecimal;
    } refused[] = {
        {"12abc", false},
        {"3.9", false},
        {"0x10", false},
        {"1.2.3", false},
        {"abc", false},
        {"nan", false},
        {"inf", false},
        {"1e999", false},
        {"2147483648", false},
        {"-99999999999", false},
        {"", false},
        {"-", false},
        {"12g", true},
        {"xyz", true},
        {"100000000", true},
        {"0x", true},
        {"", true},
        {"nan", true},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Called directly, the parser knows no file, so the message has neither the file name nor
        // a line number in front.
        ExpectQvError([&] { qvvEngineDebug::GetInt(c.text, c.hexadecimal); },
                      std::string(kIntError) + ": " + c.text);
    }

    // The same rules once more through a file, where the message gains the name and the line: the
    // bad GroupSize stands on the third line.
    EXPECT_EQ(12, Read("[DebugEngine]\nGroupSize=12").GroupSize);
    EXPECT_EQ(65280, Read("[Turning]\nDebugPolyColor=00FF00").DebugPolyColor);
    ExpectQvError([this] { Read("[DebugEngine]\nShowNormals=1\nGroupSize=12abc"); },
                  Refusal(3, kIntError, "12abc"));
    ExpectQvError([this] { Read("[Turning]\nDebugPolyColor=00FF00x"); },
                  Refusal(2, kIntError, "00FF00x"));
}

TEST_F(EngineDebugFile, DoubleAndFloatTextsReadWhollyOrAreRefused)
{
    // Exact comparison is fair here, because every value in the table can be held by a double
    // without rounding.
    const struct
    {
        const char* text;
        double value;
    } cases[] = {{"1e3", 1000.0}, {"+2.5", 2.5}, {"-0.125", -0.125}, {"7", 7.0}, {".5", 0.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, qvvEngineDebug::GetDouble(c.text));
    }
    // Besides malformed texts this covers numbers outside the range: 1e999 is too large for a
    // double and 1e-400 too small, and neither may silently become infinity or 0.
    for (const char* text : {"", "abc", ".", "e5", "0.5xyz", "3.5.1", "1.2.3", "nan", "inf", "-inf",
                             "1e999", "1e-400"})
    {
        SCOPED_TRACE(std::string("'") + text + "'");
        ExpectQvError([&] { qvvEngineDebug::GetDouble(text); },
                      std::string(kDoubleError) + ": " + text);
    }

    // A float setting says 'double' too.
    ExpectQvError([this] { Read("[DebugEngine]\nCollisionTolerance=abc"); },
                  Refusal(2, kDoubleError, "abc"));
    ExpectQvError([this] { Read("[DebugEngine]\n\nCollisionTolerance="); },
                  Refusal(3, kDoubleError, ""));
    ExpectQvError([this] { Read("[DebugEngine]\nGEMaxSearchArea=nan"); },
                  Refusal(2, kDoubleError, "nan"));

    // Up to half an ulp beyond the float range rounds to the largest float;
    // from there on it would be infinity, and is refused.
    const struct
    {
        const char* text;
        float value;
    } floats[] = {{"0.1", 0.1f}, {"3.4028235e38", kFltMax}, {"3.40282356e38", kFltMax}};
    for (const auto& c : floats)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, Read(std::string("[DebugEngine]\nDisplayMaxX=") + c.text).DisplayMaxX);
    }
    // Neighbouring floats at the top of the range lie about 2e31 apart, so rounding down to the
    // largest float ends near 3.40282357e38. The first text is just above that, while
    // 3.40282356e38 in the table before is just below.
    for (const char* text : {"3.4028236e38", "1e39", "-1e39"})
    {
        SCOPED_TRACE(text);
        ExpectQvError([&] { Read(std::string("[DebugEngine]\nDisplayMaxX=") + text); },
                      Refusal(2, kDoubleError, text));
    }
}

// A bad value anywhere leaves the record as it was: no half-read settings.
TEST_F(EngineDebugFile, BadValueThrowsAndChangesNothing)
{
    // Both values differ from their defaults, so the checks below can tell a kept record from one
    // that was set back.
    qvvEngineDebug record = Read("[DebugEngine]\nShowNormals=1\nGroupSize=13\n");
    const std::string firstPath = record.GetFilePath();
    const struct
    {
        // In every case a good line with ShowNormals=0 comes before the bad one. A reader that
        // stored values as it went along would have switched the flag off before it threw.
        const char* content;
        std::string error;
    } cases[] = {
        {"[DebugEngine]\nShowNormals=0\nGroupSize=\nUseThreadedInitialization=0\n",
         Refusal(3, kIntError, "")},
        {"[DebugEngine]\nShowNormals=0\nGroupSize=20\nMaxFieldBuffers=many\n",
         Refusal(4, kIntError, "many")},
        {"[DebugEngine]\nShowNormals=0\nGEMaxSearchSteps=lots\n", Refusal(3, kDoubleError, "lots")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        Write(c.content);
        ExpectQvError([&] { record.ReadIniFile(IniPath()); }, c.error);
        EXPECT_TRUE(record.ShowNormals);
        EXPECT_EQ(13, record.GroupSize);
        // Its line comes after the bad one in the first case, so the reader must not carry on and
        // store it either.
        EXPECT_TRUE(record.UseThreadedInitialization);
        EXPECT_EQ(firstPath, record.GetFilePath());
    }
}

class EngineDebugLines : public EngineDebugFile
{
protected:
    std::vector<std::string> ReadLogged(const std::string& content)
    {
        // Drops what earlier reads have logged, so the lines returned belong to this content
        // alone.
        m_capture.Clear();
        Read(content);
        std::vector<std::string> lines;
        for (const std::string& line : m_capture.Lines())
            lines.push_back(WithoutLineNumber(line));
        return lines;
    }

    qvvtest::DebugCapture m_capture;
};

TEST_F(EngineDebugLines, EveryKeyButTheStringsIsLoggedWhenShowDebugMessagesIsOn)
{
    const std::vector<std::string> lines =
        ReadLogged("[DebugEngine]\nShowDebugMessages=TRUE\nGroupSize=12\n"
                   "GEMaxSearchArea=2.71828\nToolContourToleranceMultiplier=0.123456789\n"
                   "[Turning]\nDebugPolyColor=00FF00\n");
    // 160 reads less the five strings.
    ASSERT_EQ(155u, lines.size());
    EXPECT_EQ(SettingsLine("ShowDebugMessages is on"), lines[0]);
    EXPECT_EQ(SettingsLine("ShowNormals is off"), lines[1]);
    // The lines keep the order in which the keys are read, so an index here is the place of the
    // key, counted from 0.
    EXPECT_EQ(SettingsLine("SmoothNormalsAlgorithm = 0"), lines[3]);
    EXPECT_EQ(SettingsLine("NormalizedNormalsCoefficient = 1.00000"), lines[4]);
    // The two blanks before the sign are right: one belongs to the key's own name.
    EXPECT_EQ(SettingsLine("DumpNailSegmentsToTriangleLines  = 0"), lines[7]);
    // For the keys further down the content matters and not the place, so they are looked up in a
    // set.
    const std::set<std::string> all(lines.begin(), lines.end());
    // Floats are written with three decimals and doubles with five, so 2.71828 becomes 2.718 and
    // 0.123456789 becomes 0.12346. Colours are read as hexadecimal but logged in decimal: FF gives
    // 255.
    for (const char* text : {"GroupSize = 12", "DebugPolyColor = 65280", "DebugNailsColor = 255",
                             "GEMaxSearchArea = 2.718", "ToolContourToleranceMultiplier = 0.12346",
                             "ShowZoomBox  is off", "MarkCubeIndexStart = -1",
                             "5xSolidStampingMaxAngle = 1.000", "UseThreadedInitialization is on"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(1u, all.count(SettingsLine(text)));
    }
    EXPECT_EQ(SettingsLine("UseThreadedInitialization is on"), lines.back());
}

TEST_F(EngineDebugLines, NothingIsLoggedWhenShowDebugMessagesIsOff)
{
    // Any text that does not read as true keeps the log silent, words such as "yes" and "on"
    // included.
    for (const char* value : {"0", "yes", "on", ""})
    {
        SCOPED_TRACE(value);
        EXPECT_TRUE(
            ReadLogged(std::string("[DebugEngine]\nShowDebugMessages=") + value + "\nGroupSize=3")
                .empty());
    }
}

// Folders must exist and name roots may not leave the folder: a refused value
// is stored empty and switches its outputs off.
TEST_F(EngineDebugLines, RefusedFoldersAndRootsSwitchTheirOutputsOff)
{
    fs::create_directory(m_folder.File("logs"));
    const std::string logs = m_folder.File("logs");
    const std::string missing = m_folder.File("missing");
    // One bit for each group of outputs, because a single bad value can switch off more than one:
    // without a log folder both kCsb and kNc go off.
    enum Outputs
    {
        kNone = 0,
        kCsb = 1,
        kNc = 2,
        kMesh = 4
    };
    // A folder is refused if it is empty or does not exist, and backslashes in an accepted one
    // become slashes. A root is refused for a separator of either kind or for two dots in a row,
    // even at its end as in "x..", while the single dot of "nc.log" is kept.
    const struct
    {
        std::string line;
        std::string key;
        std::string stored;
        int off;
    } cases[] = {
        {"LogFilesLocation=" + missing, "LogFilesLocation", "", kCsb | kNc},
        {"LogFilesLocation=", "LogFilesLocation", "", kCsb | kNc},
        {"LogFilesLocation=" + m_folder.Path() + "\\logs\\", "LogFilesLocation", logs + "/", kNone},
        {"LogFilesLocation=" + logs, "LogFilesLocation", logs, kNone},
        {"LogMeshLocation=" + missing, "LogMeshLocation", "", kMesh},
        {"LogMeshLocation=" + logs, "LogMeshLocation", logs, kNone},
        {"CsbLogFileNameRoot=../up", "CsbLogFileNameRoot", "", kCsb},
        {"CsbLogFileNameRoot=..", "CsbLogFileNameRoot", "", kCsb},
        {"CsbLogFileNameRoot=a/b", "CsbLogFileNameRoot", "", kCsb},
        {"CsbLogFileNameRoot=a\\b", "CsbLogFileNameRoot", "", kCsb},
        {"CsbLogFileNameRoot=" + logs + "/x", "CsbLogFileNameRoot", "", kCsb},
        {"CsbLogFileNameRoot=run_1", "CsbLogFileNameRoot", "run_1", kNone},
        {"NCLogFileNameRoot=x..", "NCLogFileNameRoot", "", kNc},
        {"NCLogFileNameRoot=sub\\n", "NCLogFileNameRoot", "", kNc},
        {"NCLogFileNameRoot=nc.log", "NCLogFileNameRoot", "nc.log", kNone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // All five outputs are switched on in the file, so one that is off afterwards was switched
        // off by the refusal.
        std::string content = "[DebugEngine]\n" + c.line +
                              "\nCsbLogEnabled=1\nNCLogEnabled=1\nLogMeshWorkpiece=1\n"
                              "LogMeshTarget=1\nLogMeshSweeps=1\n";
        m_capture.Clear();
        const qvvEngineDebug record = Read(content);
        // Picks the member that belongs to the key of this case, so that one table can serve four
        // keys.
        const std::string stored = c.key == "LogFilesLocation"     ? record.LogFilesLocation
                                   : c.key == "LogMeshLocation"    ? record.LogMeshLocation
                                   : c.key == "CsbLogFileNameRoot" ? record.GetCsbLogFileNameRoot()
                                                                   : record.NCLogFileNameRoot;
        EXPECT_EQ(c.stored, stored);
        // The output must be on exactly when its bit is not set in the case. The three mesh
        // switches share one bit and go off together.
        EXPECT_EQ(!(c.off & kCsb), record.CsbLogEnabled);
        EXPECT_EQ(!(c.off & kNc), record.NCLogEnabled);
        EXPECT_EQ(!(c.off & kMesh), record.LogMeshWorkpiece);
        EXPECT_EQ(!(c.off & kMesh), record.LogMeshTarget);
        EXPECT_EQ(!(c.off & kMesh), record.LogMeshSweeps);
        const std::vector<std::string> lines = m_capture.Lines();
        if (c.off == kNone)
            EXPECT_TRUE(lines.empty());
        else
        {
            // One line for one refused value, even when it switches off several outputs.
            // ShowDebugMessages is not set here, so this line does not depend on it.
            ASSERT_EQ(1u, lines.size());
            EXPECT_NE(std::string::npos, lines[0].find(c.key + " refused: "));
        }
    }
}

// ---------------------------------------------------------------------------

std::function<bool(const qvvEngineDebug&)> GroupSizeIs(int32_t size)
{
    // The size is captured by value, because the returned function is used after this call has
    // ended.
    return [size](const qvvEngineDebug& settings) { return settings.GroupSize == size; };
}

class EngineDebugWatch : public ::testing::Test
{
protected:
    // Must come before the first Acquire, which decides where to look for the file.
    void SetUp() override { qvvEngineDebug::SetSettingsFolder(m_folder.Path()); }
    void TearDown() override
    {
        // The folder is shared by the whole process, so it is cleared for the next test. The empty
        // path then proves that every Acquire had its Release; an engine left attached would pass
        // its watch on to later tests.
        qvvEngineDebug::SetSettingsFolder(std::string());
        EXPECT_EQ("", qvvEngineDebug::GetInstance()->GetFilePath()) << "an engine was left";
    }

    std::string IniPath() const { return m_folder.File(kIniName); }

    qvtest::TempFolder m_folder;
    qvvtest::DebugCapture m_capture;
};

TEST_F(EngineDebugWatch, WithoutAFileTheMonitoringLineIsTheOnlyLine)
{
    SettingsListener listener;
    qvvEngineDebug::Acquire(&listener, false);
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    // Attaching without a file gives the defaults, as a direct read does, but the path already
    // names the file that is being waited for.
    ExpectSettings(*settings);
    EXPECT_EQ(m_folder.Path() + "/", settings->LogFilesLocation);
    EXPECT_EQ(IniPath(), settings->GetFilePath());
    const std::vector<std::string> lines = m_capture.Lines();
    // Debug messages are off by default, so this line is written regardless of that setting.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(SettingsLine(" qvvEngineDebug: Monitoring " + IniPath()),
              WithoutLineNumber(lines[0]));

    // The last engine goes, and with it the record made for the test folder.
    qvvEngineDebug::Release(&listener);
    EXPECT_EQ(ExecutableFolder(), qvvEngineDebug::GetInstance()->LogFilesLocation);
    // Neither Acquire nor Release calls the listener, so an engine has to fetch the first settings
    // itself.
    EXPECT_EQ(0, listener.Calls());
}

// A host gives one run settings of its own through the environment; a
// folder set in code still wins.
TEST_F(EngineDebugWatch, TheEnvironmentNamesTheFolderWhenNoneIsSet)
{
    // Two folders with different sizes, 14 and 15, so the value read tells which folder was
    // chosen.
    qvtest::TempFolder named;
    qvtest::WriteFileBytes(named.File(kIniName), "[DebugEngine]\nGroupSize=14\n");
    qvtest::WriteFileBytes(IniPath(), "[DebugEngine]\nGroupSize=15\n");
    // Takes the variable back in its destructor, so it is gone however the test is left. The
    // environment belongs to the process and would redirect later tests.
    struct Variable
    {
        explicit Variable(const std::string& value)
        {
            ::setenv(qvvEngineDebug::kSettingsFolderVariable, value.c_str(), 1);
        }
        ~Variable() { ::unsetenv(qvvEngineDebug::kSettingsFolderVariable); }
    } variable(named.Path());

    const struct
    {
        bool setInCode;
        int32_t groupSize;
        std::string folder;
    } cases[] = {{false, 14, named.Path() + "/"}, {true, 15, m_folder.Path() + "/"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setInCode ? "set in code" : "from the environment");
        // An empty string counts as no folder set, which is what lets the variable take effect in
        // the first case.
        qvvEngineDebug::SetSettingsFolder(c.setInCode ? m_folder.Path() : std::string());
        // A null listener is accepted: the settings are held and nobody is told about reloads.
        qvvEngineDebug::Acquire(nullptr, false);
        EXPECT_EQ(c.groupSize, qvvEngineDebug::GetInstance()->GroupSize);
        EXPECT_EQ(c.folder, qvvEngineDebug::GetInstance()->LogFilesLocation);
        EXPECT_EQ(c.folder + kIniName, qvvEngineDebug::GetInstance()->GetFilePath());
        // Needed in every round. With the watch still held, the next Acquire would not be the
        // first one and the new folder would not be looked up.
        qvvEngineDebug::Release(nullptr);
    }
}

TEST_F(EngineDebugWatch, WrittenFileIsSeenWhileEarlierSnapshotsStayWhole)
{
    qvtest::WriteFileBytes(IniPath(), "[DebugEngine]\nGroupSize=11\nHeal=0\n");
    SettingsListener listener;
    qvvEngineDebug::Acquire(&listener, false);
    // Holding the pointer keeps this record alive after a reload has replaced it. The checks on
    // "before" further down depend on that.
    const std::shared_ptr<const qvvEngineDebug> before = qvvEngineDebug::GetInstance();
    EXPECT_EQ(11, before->GroupSize);
    EXPECT_FALSE(before->Heal);

    // Written in place, as a plain editor does.
    qvtest::WriteFileBytes(IniPath(), "[DebugEngine]\nGroupSize=12\nHeal=0\n");
    // Waits for the wanted value and not just for the next call, since a write in place is not a
    // single step and may be noticed more than once.
    EXPECT_TRUE(listener.WaitFor(0, GroupSizeIs(12)));
    EXPECT_EQ(11, before->GroupSize);

    // A removed key takes its default again.
    const int calls = listener.Calls();
    ReplaceFile(IniPath(), "[DebugEngine]\nGroupSize=12\n");
    // Heal is true by default and its line is gone from the file, so a reload must start from the
    // defaults and not from the record before it.
    EXPECT_TRUE(listener.WaitFor(calls, [](const qvvEngineDebug& s) { return s.Heal; }));
    EXPECT_FALSE(before->Heal);

    qvvEngineDebug::Release(&listener);
    // 10 is the default of GroupSize: the values of the file leave together with the last engine.
    EXPECT_EQ(10, qvvEngineDebug::GetInstance()->GroupSize);
}

TEST_F(EngineDebugWatch, BadReloadKeepsTheWholeRecordAndTellsNoOne)
{
    ReplaceFile(IniPath(), "[DebugEngine]\nShowNormals=1\nGroupSize=13\n");
    SettingsListener listener;
    qvvEngineDebug::Acquire(&listener, false);
    ASSERT_EQ(13, qvvEngineDebug::GetInstance()->GroupSize);

    // Ends in a colon and a blank because the refused text is empty.
    const std::string failure = "Exception raised in qvvDirectoryChangeHandler::On_FileModified: "
                                "DoduzuvoVozovo.ini, line 3: Error parsing ini file, incorrect "
                                "syntax for 'int': ";
    // Started before the file changes, or the line could be written before anyone collects it.
    testing::internal::CaptureStderr();
    ReplaceFile(IniPath(), "[DebugEngine]\nShowNormals=0\nGroupSize=\nHeal=0\n");
    // The debug line comes after the line on stderr.
    const bool reported = m_capture.WaitForLineWith(failure, kTimeout);
    // The capture is closed before the fatal check below, so a failure there does not leave stderr
    // redirected for later tests.
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reported);
    EXPECT_NE(std::string::npos, errors.find(failure + "\n"));
    const std::shared_ptr<const qvvEngineDebug> kept = qvvEngineDebug::GetInstance();
    // The file had ShowNormals=0 before the bad line and Heal=0 after it. Neither may have taken
    // effect.
    EXPECT_TRUE(kept->ShowNormals);
    EXPECT_EQ(13, kept->GroupSize);
    EXPECT_TRUE(kept->Heal);
    // Listeners hear of new settings only. A failed reload has none to offer.
    EXPECT_EQ(0, listener.Calls());

    // Still watching.
    ReplaceFile(IniPath(), "[DebugEngine]\nGroupSize=14\n");
    EXPECT_TRUE(listener.WaitFor(0, GroupSizeIs(14)));
    // This file does not mention ShowNormals, so it falls back to false. The record that was kept
    // is not the base of the next one.
    EXPECT_FALSE(qvvEngineDebug::GetInstance()->ShowNormals);
    qvvEngineDebug::Release(&listener);
}

TEST_F(EngineDebugWatch, EveryAttachedEngineHearsReloadsUntilItDetaches)
{
    SettingsListener first;
    SettingsListener second;
    qvvEngineDebug::Acquire(&first, false);
    // Joins the watch that is already running. Both listeners must then hear of the same reload.
    qvvEngineDebug::Acquire(&second, false);

    ReplaceFile(IniPath(), "[DebugEngine]\nGroupSize=21\n");
    EXPECT_TRUE(first.WaitFor(0, GroupSizeIs(21)));
    EXPECT_TRUE(second.WaitFor(0, GroupSizeIs(21)));

    // The first engine goes: the watch stays for the second.
    qvvEngineDebug::Release(&first);
    // Both counts are taken once the first engine is detached and before the file changes, so any
    // later call to it shows as a difference.
    const int firstCalls = first.Calls();
    const int secondCalls = second.Calls();
    EXPECT_EQ(IniPath(), qvvEngineDebug::GetInstance()->GetFilePath());
    ReplaceFile(IniPath(), "[DebugEngine]\nGroupSize=22\n");
    EXPECT_TRUE(second.WaitFor(secondCalls, GroupSizeIs(22)));
    // Checked after the second listener has heard of 22, by which time that reload had its chance
    // to reach the first one.
    EXPECT_EQ(firstCalls, first.Calls());

    qvvEngineDebug::Release(&second);
    EXPECT_EQ(10, qvvEngineDebug::GetInstance()->GroupSize);
    EXPECT_EQ("", qvvEngineDebug::GetInstance()->GetFilePath());

    // A new first engine starts over.
    SettingsListener third;
    qvvEngineDebug::Acquire(&third, false);
    // The file still holds 22 from the last write, so the value shows that the file is read again
    // and that nothing is left over from the earlier watch.
    EXPECT_EQ(22, qvvEngineDebug::GetInstance()->GroupSize);
    qvvEngineDebug::Release(&third);
}

// Each file pairs two settings; a reader that met a record read halfway
// would see them differ.
TEST_F(EngineDebugWatch, ReadersNeverSeeAHalfReloadedRecord)
{
    // Writes the same number to both keys. Their defaults, 10 and 32, differ, so a record with
    // just one of them stored, or with neither, counts as a mismatch.
    const auto content = [](int k)
    {
        return "[DebugEngine]\nGroupSize=" + std::to_string(k) +
               "\nSubVolumeSize=" + std::to_string(k) + "\n";
    };
    // Must be in place before the engine attaches, or the readers would meet the defaults and
    // report mismatches of their own.
    ReplaceFile(IniPath(), content(1));
    SettingsListener listener;
    qvvEngineDebug::Acquire(&listener, false);

    // Shared between the threads without a lock, hence atomic.
    std::atomic<bool> stop(false);
    std::atomic<int> mismatches(0);
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back(
            [&]
            {
                while (!stop)
                {
                    // Both values come from one record held by one pointer. Asking for the
                    // instance twice could fall on either side of a reload and give a false
                    // mismatch.
                    const std::shared_ptr<const qvvEngineDebug> s = qvvEngineDebug::GetInstance();
                    if (s->GroupSize != s->SubVolumeSize)
                        ++mismatches;
                }
            });
    // Nineteen reloads, each awaited before the next, so none is merged with its successor while
    // the readers keep running.
    for (int k = 2; k <= 20; ++k)
    {
        const int calls = listener.Calls();
        ReplaceFile(IniPath(), content(k));
        EXPECT_TRUE(listener.WaitFor(calls, GroupSizeIs(k))) << k;
    }
    // The readers are stopped and joined before Release, because the built-in defaults that come
    // back have different values in the two keys.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, mismatches.load());
    qvvEngineDebug::Release(&listener);
}

// A listener that throws is reported like a bad file; the others are told.
TEST_F(EngineDebugWatch, FailingListenerIsReportedAndTheOthersAreStillTold)
{
    class Throwing : public Verifier::qvvEngineParamsListener
    {
    public:
        void OnParametersChanged() override
        {
            // Thrown inside the callback of a reload, so it must be caught there and must not end
            // the watch.
            throw misc::qvException(5, "listener broke", nullptr);
        }
    };
    Throwing throwing;
    SettingsListener listener;
    // Attached ahead of the good listener, so that if listeners are told in the order of
    // attaching, the failure comes first.
    qvvEngineDebug::Acquire(&throwing, false);
    qvvEngineDebug::Acquire(&listener, false);

    // The report goes to stderr as well. It is captured to keep it out of the test's output and
    // then dropped, as the debug line is what gets checked.
    testing::internal::CaptureStderr();
    ReplaceFile(IniPath(), "[DebugEngine]\nGroupSize=41\n");
    // Both waits finish before the capture is closed, and their outcome is judged only afterwards.
    const bool told = listener.WaitFor(0, GroupSizeIs(41));
    const bool reported = m_capture.WaitForLineWith(
        "Exception raised in qvvDirectoryChangeHandler::On_FileModified: listener broke", kTimeout);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(told);
    EXPECT_TRUE(reported);

    qvvEngineDebug::Release(&throwing);
    qvvEngineDebug::Release(&listener);
}

TEST_F(EngineDebugWatch, BadValueAtTheFirstAcquireFailsItAndCountsNothing)
{
    qvtest::WriteFileBytes(IniPath(), "[DebugEngine]\nGroupSize=abc\n");
    SettingsListener listener;
    // Here the error reaches the caller, whereas a bad value in a later reload is only reported.
    // An engine whose Acquire has thrown is not attached and must not call Release.
    ExpectQvError([&] { qvvEngineDebug::Acquire(&listener, false); }, Refusal(2, kIntError, "abc"));
    // The built-in record is still in place, so the failed attempt has left no path behind.
    EXPECT_EQ("", qvvEngineDebug::GetInstance()->GetFilePath());

    qvtest::WriteFileBytes(IniPath(), "[DebugEngine]\nGroupSize=5\n");
    // The same listener may try again once the file has been mended.
    qvvEngineDebug::Acquire(&listener, false);
    EXPECT_EQ(5, qvvEngineDebug::GetInstance()->GroupSize);
    qvvEngineDebug::Release(&listener);
    // One Release is enough to bring back the defaults. Had the failed Acquire been counted, the
    // record with 5 would still be held here.
    EXPECT_EQ(10, qvvEngineDebug::GetInstance()->GroupSize);
}

TEST_F(EngineDebugWatch, FileNameIsMatchedWithoutRegardToCase)
{
    // The same name in small letters, on a file system that may tell the two spellings apart.
    const std::string lowered = m_folder.File("doduzuvovozovo.ini");
    qvtest::WriteFileBytes(lowered, "[DebugEngine]\nGroupSize=31\n");
    // Begins like the right name but goes on after it. The whole name has to match, so its value
    // of 1 must not be read.
    qvtest::WriteFileBytes(m_folder.File("DoduzuvoVozovo.ini.bak"), "[DebugEngine]\nGroupSize=1\n");
    SettingsListener listener;
    qvvEngineDebug::Acquire(&listener, false);
    EXPECT_EQ(31, qvvEngineDebug::GetInstance()->GroupSize);
    // The path carries the spelling found in the folder, not the one in the code.
    EXPECT_EQ(lowered, qvvEngineDebug::GetInstance()->GetFilePath());
    // Fatal when empty, because the next check takes the first line by index.
    ASSERT_FALSE(m_capture.Lines().empty());
    EXPECT_EQ(SettingsLine(" qvvEngineDebug: Monitoring " + lowered),
              WithoutLineNumber(m_capture.Lines()[0]));

    // The watch must recognise the other spelling as well, not just the search at the first
    // Acquire.
    ReplaceFile(lowered, "[DebugEngine]\nGroupSize=32\n");
    EXPECT_TRUE(listener.WaitFor(0, GroupSizeIs(32)));
    qvvEngineDebug::Release(&listener);
}

} // namespace

} // namespace test_engine_debug
