#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace Verifier
{
class qvvEngineParamsListener;
} // namespace Verifier

// Every setting of "DoduzuvoVozovo.ini", in the order the file is read:
// X(section, kind, member, key, default). The member is named after the key,
// without the trailing blank of three keys; keys that begin with a digit get
// a leading underscore, and the "DrawTracePolygon" of the section "Turning"
// is TurningDrawTracePolygon. Kinds: Bool, Int (read with "%d"), Hex (read
// with "%X"), Float and Double (read with "%lf"), String.
#define QVV_ENGINE_DEBUG_SETTINGS(X)                                                               \
    X(DebugEngine, Bool, ShowDebugMessages, "ShowDebugMessages", false)                            \
    X(DebugEngine, Bool, ShowNormals, "ShowNormals", false)                                        \
    X(DebugEngine, Bool, NormalizedNormals, "NormalizedNormals", false)                            \
    X(DebugEngine, Int, SmoothNormalsAlgorithm, "SmoothNormalsAlgorithm", 0)                       \
    X(DebugEngine, Double, NormalizedNormalsCoefficient, "NormalizedNormalsCoefficient", 1.0)      \
    X(DebugEngine, Bool, WireFrameWholeMesh, "WireFrameWholeMesh", false)                          \
    X(DebugEngine, Bool, WireFrameNewMesh, "WireFrameNewMesh", false)                              \
    X(DebugEngine, Int, DumpNailSegmentsToTriangleLines, "DumpNailSegmentsToTriangleLines ", 0)    \
    X(DebugEngine, Int, DumpNailSkipStep, "DumpNailSkipStep", 0)                                   \
    X(DebugEngine, Bool, UseMeshVNorm, "UseMeshVNorm", false)                                      \
    X(DebugEngine, Bool, ParallelTriangulation, "ParallelTriangulation", true)                     \
    X(DebugEngine, Bool, DisableExtruders, "DisableExtruders", false)                              \
    X(DebugEngine, Bool, LogMeshWorkpiece, "LogMeshWorkpiece", false)                              \
    X(DebugEngine, Bool, LogMeshTarget, "LogMeshTarget", false)                                    \
    X(DebugEngine, Bool, LogMeshSweeps, "LogMeshSweeps", false)                                    \
    X(DebugEngine, String, LogMeshLocation, "LogMeshLocation", ".")                                \
    X(DebugEngine, Bool, Show3xEdges, "Show3xEdges", false)                                        \
    X(DebugEngine, Double, _3xEdgesTreshold, "3xEdgesTreshold", 0.2)                               \
    X(DebugEngine, Bool, PrintMemorySizes, "PrintMemorySizes", false)                              \
    X(DebugEngine, Bool, Use5xSolidStamping, "Use5xSolidStamping", true)                           \
    X(DebugEngine, Float, _5xSolidStampingMaxAngle, "5xSolidStampingMaxAngle", 1.0f)               \
    X(DebugEngine, Bool, PrintSolidStampingStats, "PrintSolidStampingStats", false)                \
    X(DebugEngine, Bool, AlwaysUseSolidStamping, "AlwaysUseSolidStamping", false)                  \
    X(DebugEngine, Int, GroupSize, "GroupSize", 10)                                                \
    X(DebugEngine, Bool, GroupsEnabled, "GroupsEnabled", true)                                     \
    X(DebugEngine, Bool, UseNew5xSolids, "UseNew5xSolids", true)                                   \
    X(DebugEngine, Bool, UseNew5xSolidsOnly, "UseNew5xSolidsOnly", false)                          \
    X(DebugEngine, Bool, SIFullRaster, "SIFullRaster", false)                                      \
    X(DebugEngine, Bool, PrintUndercutCount, "PrintUndercutCount", false)                          \
    X(DebugEngine, Bool, ColorizeUndercuts, "ColorizeUndercuts", false)                            \
    X(DebugEngine, Bool, OmitSolidCaps3Plus2, "OmitSolidCaps3Plus2", true)                         \
    X(DebugEngine, Bool, DontRepairEllipseScanning, "DontRepairEllipseScanning", false)            \
    X(DebugEngine, Bool, PrintUndercutDetectionStats, "PrintUndercutDetectionStats", false)        \
    X(DebugEngine, Bool, PrintSolidNailCuts, "PrintSolidNailCuts", false)                          \
    X(DebugEngine, Bool, TurnWorkpieceOff, "TurnWorkpieceOff", false)                              \
    X(DebugEngine, Bool, TurnTargetWorkpieceOn, "TurnTargetWorkpieceOn", false)                    \
    X(DebugEngine, Bool, TurnToolSweepOn, "TurnToolSweepOn", false)                                \
    X(DebugEngine, Bool, RotationalDebugView, "RotationalDebugView", false)                        \
    X(DebugEngine, Bool, RotationalConversionView, "RotationalConversionView", false)              \
    X(DebugEngine, Bool, FullRotationalConversion, "FullRotationalConversion", true)               \
    X(DebugEngine, Bool, DrawTracePolygon, "DrawTracePolygon", false)                              \
    X(DebugEngine, Bool, ConvexHullFallback, "ConvexHullFallback", true)                           \
    X(DebugEngine, Bool, DrawTurningBuffer, "DrawTurningBuffer", false)                            \
    X(DebugEngine, Bool, TurningSpindleAtEnd, "TurningSpindleAtEnd", false)                        \
    X(DebugEngine, Bool, UseOldXTurning, "UseOldXTurning", false)                                  \
    X(DebugEngine, Bool, Heal, "Heal", true)                                                       \
    X(DebugEngine, Bool, HealAll, "HealAll", false)                                                \
    X(DebugEngine, Bool, HealSafe, "HealSafe", true)                                               \
    X(DebugEngine, Bool, ShowHealStats, "ShowHealStats", false)                                    \
    X(DebugEngine, Bool, CycleCache, "CycleCache", true)                                           \
    X(DebugEngine, Bool, UseFrustumZoom, "UseFrustumZoom", false)                                  \
    X(DebugEngine, Bool, ShowZoomBox, "ShowZoomBox ", false)                                       \
    X(DebugEngine, Bool, ShowWorkpieceBox, "ShowWorkpieceBox", false)                              \
    X(DebugEngine, Double, WeakUCDetectionValue, "WeakUCDetectionValue",                           \
      static_cast<double>(0.94f))                                                                  \
    X(DebugEngine, Double, ToolContourToleranceMultiplier, "ToolContourToleranceMultiplier", 0.1)  \
    X(DebugEngine, Float, CollisionTolerance, "CollisionTolerance", 3e38f)                         \
    X(DebugEngine, Float, RapidCollisionTolerance, "RapidCollisionTolerance", 3e38f)               \
    X(DebugEngine, Float, RapidAccelerationTolerance, "RapidAccelerationTolerance", 3e38f)         \
    X(DebugEngine, Bool, CutWithFullCollisionElement, "CutWithFullCollisionElement", true)         \
    X(DebugEngine, Bool, UseParallelSolidIntersection, "UseParallelSolidIntersection", true)       \
    X(DebugEngine, Int, ParallelSolidThreadCount, "ParallelSolidThreadCount", 0)                   \
    X(DebugEngine, Int, ParallelSolidMovePacketSize, "ParallelSolidMovePacketSize", 50000)         \
    X(DebugEngine, Bool, PrintThreadTimes, "PrintThreadTimes", false)                              \
    X(DebugEngine, Bool, DisableGougeReport, "DisableGougeReport", false)                          \
    X(Turning, Bool, LogMesh, "LogMesh", false)                                                    \
    X(Turning, Bool, LogPoly, "LogPoly", false)                                                    \
    X(Turning, Bool, FailFast, "FailFast", false)                                                  \
    X(Turning, Bool, TurnDebugNailsOn, "TurnDebugNailsOn", false)                                  \
    X(Turning, Bool, TurnDebugPolyOn, "TurnDebugPolyOn", false)                                    \
    X(Turning, Double, MeshTransparency, "MeshTransparency", 0.0)                                  \
    X(Turning, Hex, DebugNailsColor, "DebugNailsColor", 0xFF)                                      \
    X(Turning, Hex, DebugPolyColor, "DebugPolyColor", 0xFF0000)                                    \
    X(Turning, Bool, TurningDrawTracePolygon, "DrawTracePolygon", false)                           \
    X(DebugEngine, Bool, Use3Ortho, "Use3Ortho", false)                                            \
    X(DebugEngine, Bool, ShowXNails, "ShowXNails", true)                                           \
    X(DebugEngine, Bool, ShowYNails, "ShowYNails", true)                                           \
    X(DebugEngine, Bool, ShowZNails, "ShowZNails", true)                                           \
    X(DebugEngine, Bool, ShowPoints, "ShowPoints", false)                                          \
    X(DebugEngine, Bool, ShowCrossSections, "ShowCrossSections", false)                            \
    X(DebugEngine, Bool, GenerateTriangles, "GenerateTriangles", true)                             \
    X(DebugEngine, Int, MarkCubeIndexStart, "MarkCubeIndexStart", -1)                              \
    X(DebugEngine, Int, MarkCubeIndexEnd, "MarkCubeIndexEnd", -1)                                  \
    X(DebugEngine, Bool, ForceHelixThreads, "ForceHelixThreads", false)                            \
    X(DebugEngine, Bool, ClipDisplay, "ClipDisplay", false)                                        \
    X(DebugEngine, Int, SelectClipDisplay, "SelectClipDisplay", 0)                                 \
    X(DebugEngine, Float, DisplayMinX, "DisplayMinX", -kFloatMax)                                  \
    X(DebugEngine, Float, DisplayMaxX, "DisplayMaxX", kFloatMax)                                   \
    X(DebugEngine, Float, DisplayMinY, "DisplayMinY", -kFloatMax)                                  \
    X(DebugEngine, Float, DisplayMaxY, "DisplayMaxY", kFloatMax)                                   \
    X(DebugEngine, Float, DisplayMinZ, "DisplayMinZ", -kFloatMax)                                  \
    X(DebugEngine, Float, DisplayMaxZ, "DisplayMaxZ", kFloatMax)                                   \
    X(DebugEngine, Bool, PrintCubePoints, "PrintCubePoints", false)                                \
    X(DebugEngine, Bool, ShowTriangleNumber, "ShowTriangleNumber", false)                          \
    X(DebugEngine, Bool, DrawCubes, "DrawCubes", false)                                            \
    X(DebugEngine, Bool, ShowUpdatedSubVolumes, "ShowUpdatedSubVolumes", false)                    \
    X(DebugEngine, Bool, ShowSubVolumes, "ShowSubVolumes ", false)                                 \
    X(DebugEngine, Bool, ShowIgnoredSubVolumes, "ShowIgnoredSubVolumes", false)                    \
    X(DebugEngine, Bool, SmoothAnimation, "SmoothAnimation", false)                                \
    X(DebugEngine, Int, SmoothAnimationMaxCuts, "SmoothAnimationMaxCuts", 10)                      \
    X(DebugEngine, Int, SubVolumeSize, "SubVolumeSize", 32)                                        \
    X(DebugEngine, Int, SubvolumesUpdated, "SubvolumesUpdated", 0)                                 \
    X(DebugEngine, Int, Max3dSubVolumes, "Max3dSubVolumes", 1000)                                  \
    X(DebugEngine, Float, WireMaxStepAngle, "WireMaxStepAngle", 0.01f)                             \
    X(DebugEngine, Int, WireMinStep, "WireMinStep", -1)                                            \
    X(DebugEngine, Int, WireMaxStep, "WireMaxStep", -1)                                            \
    X(DebugEngine, Int, WireMinPartition, "WireMinPartition", -1)                                  \
    X(DebugEngine, Int, WireMaxPartition, "WireMaxPartition", -1)                                  \
    X(DebugEngine, Bool, Discrete5x, "Discrete5x", false)                                          \
    X(DebugEngine, Bool, UseVBOs3Axis, "UseVBOs3Axis", true)                                       \
    X(DebugEngine, Bool, UseVBOs5Axis, "UseVBOs5Axis", false)                                      \
    X(DebugEngine, Bool, OpenGLCalls, "OpenGLCalls", true)                                         \
    X(DebugEngine, Int, OpenGLShading, "OpenGLShading", 1)                                         \
    X(DebugEngine, Bool, DebugDrawings, "DebugDrawings", false)                                    \
    X(DebugEngine, Float, DebugAngle, "DebugAngle", 85.0f)                                         \
    X(DebugEngine, Bool, UseEdgesDbgColor, "UseEdgesDbgColor", false)                              \
    X(DebugEngine, Double, PolygonOffsetFactor, "PolygonOffsetFactor", 1.0)                        \
    X(DebugEngine, Double, PolygonOffsetUnits, "PolygonOffsetUnits", 1.0)                          \
    X(DebugEngine, Bool, ShowFilledTriangles, "ShowFilledTriangles", true)                         \
    X(DebugEngine, Bool, UseFlatShading, "UseFlatShading", false)                                  \
    X(DebugEngine, Bool, ShowSegments, "ShowSegments", false)                                      \
    X(DebugEngine, Bool, ShowDefects, "ShowDefects", false)                                        \
    X(DebugEngine, Bool, ShowNailGroups, "ShowNailGroups", false)                                  \
    X(DebugEngine, Bool, ShowTargetWorkpiece, "ShowTargetWorkpiece", false)                        \
    X(DebugEngine, Bool, ShowFieldData, "ShowFieldData", false)                                    \
    X(DebugEngine, Bool, UseMCCollector, "UseMCCollector", true)                                   \
    X(DebugEngine, Bool, NCLogEnabled, "NCLogEnabled", false)                                      \
    X(DebugEngine, String, NCLogFileNameRoot, "NCLogFileNameRoot", "")                             \
    X(DebugEngine, String, NCLogFileType, "NCLogFileType", "NC")                                   \
    X(DebugEngine, Bool, CsbLogEnabled, "CsbLogEnabled", false)                                    \
    X(DebugEngine, String, CsbLogFileNameRoot, "CsbLogFileNameRoot", "")                           \
    X(DebugEngine, String, LogFilesLocation, "LogFilesLocation", std::string())                    \
    X(DebugEngine, Int, OrthoChunkNailStep, "OrthoChunkNailStep", 10)                              \
    X(DebugEngine, Bool, ReduceChunks, "ReduceChunks", true)                                       \
    X(DebugEngine, Bool, UseOldChunks, "UseOldChunks", false)                                      \
    X(DebugEngine, Bool, AlwaysDrawTool, "AlwaysDrawTool", false)                                  \
    X(DebugEngine, Bool, DisableMoveSimulation, "DisableMoveSimulation", false)                    \
    X(DebugEngine, Bool, DisableColResult, "DisableColResult", false)                              \
    X(DebugEngine, Bool, PrintIntersectorCreation, "PrintIntersectorCreation", false)              \
    X(DebugEngine, Int, MaxFieldBuffers, "MaxFieldBuffers", 10)                                    \
    X(DebugEngine, Bool, DebugFieldBufferPool, "DebugFieldBufferPool", false)                      \
    X(DebugEngine, Int, OrthoUseTriangulatorToRender, "OrthoUseTriangulatorToRender", 1)           \
    X(DebugEngine, Int, ElementListRepairMode, "ElementListRepairMode", 2)                         \
    X(DebugEngine, Bool, TryMeshRepair, "TryMeshRepair", false)                                    \
    X(DebugEngine, Int, UseGECalculationMode, "UseGECalculationMode", 5)                           \
    X(DebugEngine, Bool, GEUntouchedAreasAllwaysExcess, "GEUntouchedAreasAllwaysExcess", false)    \
    X(DebugEngine, Float, GESteepEdgeThresholdGouge, "GESteepEdgeThresholdGouge", 0.8f)            \
    X(DebugEngine, Float, GESteepEdgeThresholdExcess, "GESteepEdgeThresholdExcess", 3.2f)          \
    X(DebugEngine, Float, GEMaxSearchArea, "GEMaxSearchArea", 10.0f)                               \
    X(DebugEngine, Float, GEMaxSearchSteps, "GEMaxSearchSteps", 25.0f)                             \
    X(DebugEngine, Int, MaxNumberOfGougesToReport, "MaxNumberOfGougesToReport", 100)               \
    X(DebugEngine, Bool, ClusterOnlyEqualOperationsInGougeList,                                    \
      "ClusterOnlyEqualOperationsInGougeList", true)                                               \
    X(DebugEngine, Int, Use3xGECalculationMode, "Use3xGECalculationMode", 0)                       \
    X(DebugEngine, Float, _3xGESteepEdgesFactorShortDist, "3xGESteepEdgesFactorShortDist", 0.5f)   \
    X(DebugEngine, Float, _3xGESteepEdgesFactorLongDist, "3xGESteepEdgesFactorLongDist", 1.0f)     \
    X(DebugEngine, Float, _3xGEDistanceRecursionFactor, "3xGEDistanceRecursionFactor", 4.0f)       \
    X(DebugEngine, Bool, _3xGEShowDebug, "3xGEShowDebug", false)                                   \
    X(DebugEngine, Bool, ShowHTDebug, "ShowHTDebug", false)                                        \
    X(DebugEngine, Bool, NormalOptimization, "NormalOptimization", true)                           \
    X(DebugEngine, Int, DecimationNormalTestCubeSize, "DecimationNormalTestCubeSize", 1)           \
    X(DebugEngine, Bool, UseThreadedInitialization, "UseThreadedInitialization", true)

// The verifier's debug and tuning settings. A record is never changed once it
// is published: a reload of the file builds a new one and swaps it in whole.
class qvvEngineDebug
{
public:
    typedef bool BoolSetting;
    typedef int32_t IntSetting;
    typedef int32_t HexSetting;
    typedef float FloatSetting;
    typedef double DoubleSetting;
    typedef std::string StringSetting;

    static constexpr float kFloatMax = std::numeric_limits<float>::max();

    static const char* const kFileName;
    static const char* const kSettingsFolderVariable;
    static const char* const kDebugEngineSection;
    static const char* const kTurningSection;

#define QVV_ENGINE_DEBUG_MEMBER(section, kind, member, key, value) kind##Setting member = value;
    QVV_ENGINE_DEBUG_SETTINGS(QVV_ENGINE_DEBUG_MEMBER)
#undef QVV_ENGINE_DEBUG_MEMBER

    // Every setting at its default; "LogFilesLocation" is the host program's
    // folder ending with '/'. Reads nothing.
    qvvEngineDebug();
    // The same with `folder` as the default of "LogFilesLocation" ('/' added
    // when missing).
    explicit qvvEngineDebug(const std::string& folder);

    // Reads every key from the file at `path`; a missing file or key gives
    // the default. All or nothing: on a value that does not convert it throws
    // misc::qvException and leaves the record as it was.
    //
    // Folders ("LogFilesLocation", "LogMeshLocation") must name an existing
    // folder ('\' is read as '/') and name roots ("CsbLogFileNameRoot",
    // "NCLogFileNameRoot") hold neither '/', '\' nor "..". A refused value is
    // stored empty and the outputs that use it are switched off
    // ("CsbLogEnabled", "NCLogEnabled", "LogMeshWorkpiece", "LogMeshTarget",
    // "LogMeshSweeps"), with a debug line: users that check their switch
    // never meet a refused path.
    void ReadIniFile(const std::string& path);

    // The section last read ("DebugEngine" or "Turning") and the file path.
    const std::string& GetSectionName() const
    {
        return m_sectionName;
    }
    const std::string& GetFilePath() const
    {
        return m_filePath;
    }

    std::string GetCsbLogFileNameRoot() const
    {
        return CsbLogFileNameRoot;
    }
    std::string GetLogFilesLocation() const
    {
        return LogFilesLocation;
    }

    // Conversions of the file's texts. Bool: "true" or "1" in any case, else
    // false. Int: wholly one decimal number of the range (misc::ReadNumber),
    // or when hexadecimal an optional sign, an optional "0x" and at most 32
    // bits of hexadecimal digits; any other text (empty, trailing junk, out
    // of range) throws misc::qvException 0 "Error parsing ini file, incorrect
    // syntax for 'int': <text>". Double: wholly one finite decimal number
    // (misc::ReadNumber), else "... for 'double': <text>". Float: a double
    // within the float range, with the 'double' text. A setting read from
    // the file refuses with "<file name>, line <n>: " in front.
    static bool GetBool(const std::string& text);
    static int32_t GetInt(const std::string& text, bool hexadecimal);
    static double GetDouble(const std::string& text);
    static float GetFloat(const std::string& text);

    // The current settings: those of the watched file while an engine
    // exists, else the built-in defaults. Never empty. A reload never
    // changes a record that has been handed out, so no lock is needed to
    // read one, strings included; hold the pointer itself (not a reference
    // into it) for as long as the record is read.
    static std::shared_ptr<const qvvEngineDebug> GetInstance();
    // The same record without taking a share in it (the count of a shared
    // pointer is one cache line that every thread writes): for settings read
    // at once. The reference holds until this thread asks for the settings
    // again.
    static const qvvEngineDebug& Current();

    // Called by each engine as it is made. The first one starts watching the
    // settings file in the host's folder and reads it (a bad value there
    // throws and the engine is not made); every one adds its listener, which
    // is told after each successful reload until Release. Notifications come
    // on the watcher's notification thread whatever `ownNotificationThread`
    // says: no thread here dispatches window messages.
    static void Acquire(Verifier::qvvEngineParamsListener* listener, bool ownNotificationThread);
    // Called by each engine as it goes, with the listener it gave. The last
    // one stops the watch; GetInstance gives the built-in defaults again.
    // When it returns, the listener is not being called and will not be. A
    // listener must not release the last engine from its own notification:
    // stopping the watch waits for the thread that notifies it.
    static void Release(Verifier::qvvEngineParamsListener* listener);

    // The folder that holds the settings file and gives the default of
    // "LogFilesLocation" to the watched settings; empty means the folder the
    // environment variable kSettingsFolderVariable names, else the host
    // program's folder. Used by the next first Acquire.
    static void SetSettingsFolder(const std::string& folder);

private:
    void ReadBool(bool& setting, const char* key, bool defaultValue);
    void ReadInt(int32_t& setting, const char* key, int32_t defaultValue, bool hexadecimal);
    void ReadFloat(float& setting, const char* key, float defaultValue);
    void ReadDouble(double& setting, const char* key, double defaultValue);
    void ReadString(std::string& setting, const char* key, const std::string& defaultValue);
    std::string Query(const char* key, const std::string& defaultText) const;
    // The whole value of the key in the current section, and its line.
    bool Find(const char* key, std::string& text, size_t& line) const;
    void CheckOutputPaths();

    std::string m_sectionName;
    std::string m_filePath;
    // The default of "LogFilesLocation".
    std::string m_defaultLogFilesLocation;
};
