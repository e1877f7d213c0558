// Saved simulations, and the stock and move-list files of the engine.
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvIniFileService.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvAtomicFile.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineTexts.h"
#include "verifier/simulation/qvvMoveListArchive.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace Verifier
{
namespace
{

const char* const kSection = "VerifierParameter";
const char* const kVersion = "1.10";
// Every value is read into a buffer of this size.
const unsigned kValueBufferSize = 255;
const unsigned kPrecisionDecimals = 8;
const char* const kDefaultMeshColor = "110,168,255,255";
const unsigned kColorChannelCount = 4;
const float kColorByteScale = 255.0f;
const unsigned kNewFileMode = 0666;

// Indexed by the data model.
const char* const kRepresentationNames[] = {nullptr, "QVV_FM_FIELD", "QVV_FM_EXTFIELD",
                                            "QVV_FM_DEXELBLOCK"};
const int kFirstRepresentation = qvVeskanVerifier::QVV_FM_FIELD;
const int kLastRepresentation = qvVeskanVerifier::QVV_FM_DEXELBLOCK;

const char* const kCorrupt = "Saved simulation file is corrupt.";
// The code of a text that does not convert to a number.
const uint32_t kNumberNotRead = 2579;

std::string ReadValue(const std::string& iniPath, const char* key, const std::string& defaultValue)
{
    return misc::qvIniFileService::GetIniString(kSection, key, defaultValue, iniPath,
                                                kValueBufferSize);
}

// The ini path with another extension. Only the file name is lower-cased:
// folders are opened under their real names.
std::string CompanionPath(const std::string& iniPath, const char* extension)
{
    misc::qvFileName name(iniPath, false);
    std::string coreName = name.GetFileCoreName();
    misc::ToLower(coreName);
    name.SetFileCoreName(coreName);
    name.SetFileExtention(extension);
    return name.GetFilePath();
}

int DrawModeFromName(const std::string& name)
{
    for (int mode = 0; mode < kDrawModeCount; ++mode)
        if (name == kDrawModeNames[mode])
            return mode;
    return qvVeskanVerifier::WDM_TOOL;
}

// 0 for a name that is no data model.
int RepresentationFromName(const std::string& name)
{
    for (int model = kFirstRepresentation; model <= kLastRepresentation; ++model)
        if (name == kRepresentationNames[model])
            return model;
    return 0;
}

// The text wholly a number and a usable cell size: 0.5mm is no precision 0.5.
bool ParsePrecision(const std::string& text, float& precision)
{
    float value = 0.0f;
    if (!misc::ReadNumber(text, value) || !(value > 0.0f))
        return false;
    precision = value;
    return true;
}

// A number of the file by the one rule; one that does not read is the
// conversion's own error.
template <class T> T ReadSavedNumber(const std::string& text)
{
    T value{};
    if (!misc::ReadNumber(text, value))
        throw qvmiscException(kNumberNotRead);
    return value;
}

// The stock a saved simulation names is built at the ini's precision before
// the saved one replaces it, so a precision far finer than the saved stock's
// grid would build a field of gigabytes from a few stored bytes. Every cell
// across the stock's x and y is stored with at least four bytes, whatever
// the model: a precision that asks for more cells than the stock file holds
// does not belong to it. A stock file that cannot be read is reported where
// the stock is read.
void CheckPrecisionFitsStoredStock(const std::string& workpiecePath, float precision)
{
    uint64_t readableBytes = 0;
    cadcam::qv3dBoundingBox<float> box;
    try
    {
        box = BinIO::ReadWorkpieceBox(workpiecePath, true, readableBytes);
    }
    catch (const misc::qvException&)
    {
        return;
    }
    const double across = std::floor((double(box.m_max.x) - box.m_min.x) / precision);
    const double along = std::floor((double(box.m_max.y) - box.m_min.y) / precision);
    const uint64_t kCellBytes = 4;
    if (across * along > static_cast<double>(readableBytes / kCellBytes))
        throw misc::qvException(0, kCorrupt, nullptr);
}

std::string BoolText(bool value)
{
    return value ? "true" : "false";
}

bool ReadWholeFile(const std::string& path, std::string& content)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    stream.close();
    return static_cast<bool>(stream);
}

// Writes the keys into a copy of the ini (other keys stay) and puts the copy
// in place in one rename, so that a failed save never leaves half the keys.
void WriteIniKeys(const std::string& iniPath,
                  const std::vector<std::pair<const char*, std::string>>& keys)
{
    const misc::qvFileName name(iniPath, false);
    const std::string scratch = misc::qvFileSystem::CreateUniqueFileName(
        name.GetFileDirectory(), "tmp", "." + name.GetFileName() + ".");
    std::string content;
    if (misc::qvFileSystem::FileExists(iniPath) && !ReadWholeFile(iniPath, content))
        throw misc::qvException(0, "Can't read file: " + iniPath, nullptr);

    bool written = WriteWholeFile(scratch, content);
    for (const auto& key : keys)
        written = written &&
                  misc::qvIniFileService::WriteIniString(kSection, key.first, key.second, scratch);
    written = written && ReadWholeFile(scratch, content);
    std::remove(scratch.c_str());
    if (!written || platform::ReplaceFileContent(iniPath, content, kNewFileMode) != 0)
        throw misc::qvException(0, "Can't write file: " + iniPath, nullptr);
}

} // namespace

void qvvEngine::LoadSimulation(std::string file)
{
    // Steps 1 to 3 and the model name are checked before anything changes.
    if (!misc::qvFileSystem::FileExists(file))
        throw misc::qvException(0, "File don't exist.", nullptr);
    if (ReadValue(file, "Version", std::string()) != kVersion)
        throw misc::qvException(0, "Wrong Version.", nullptr);

    const std::string precisionText = ReadValue(file, "Precision", "1.0");
    float precision = m_settings.m_precision;
    if (!precisionText.empty() && !ParsePrecision(precisionText, precision))
        throw misc::qvException(0, kCorrupt, nullptr);

    // A missing or empty name keeps the current model.
    const std::string representationText = ReadValue(file, "WorkPieceRepresentation", "");
    const int representation = RepresentationFromName(representationText);
    if (!representationText.empty() && representation == 0)
        throw misc::qvException(0, kCorrupt, nullptr);
    CheckPrecisionFitsStoredStock(CompanionPath(file, "wp"), precision);

    m_settings.m_precision = precision;
    m_settings.m_showWorkpiece = ReadValue(file, "ShowWorkpiece", "true") != "false";
    m_settings.m_showTarget = ReadValue(file, "ShowTarget", "false") == "true";
    m_settings.m_showTool = ReadValue(file, "ShowTool", "false") == "true";

    SetDrawMode(static_cast<WorkpieceDrawModes>(
        DrawModeFromName(ReadValue(file, "WorkpieceDrawMode", std::string()))));

    const std::string colorText = ReadValue(file, "MeshColor", kDefaultMeshColor);
    if (colorText.empty())
    {
        SetMeshColor(0.43f, 0.66f, 1.0f, 1.0f);
    }
    else
    {
        misc::qvStringTokenizer tokens(",", "", true);
        tokens.Parse(colorText);
        if (tokens.GetSize() != kColorChannelCount)
            throw misc::qvException(
                0, "Unexpected number of color-values while deserializing MeshColor!", nullptr);
        try
        {
            float channels[kColorChannelCount];
            for (unsigned k = 0; k < kColorChannelCount; ++k)
            {
                const int value = ReadSavedNumber<int>(tokens[k]);
                channels[k] = static_cast<float>(value) / kColorByteScale;
            }
            SetMeshColor(channels[0], channels[1], channels[2], channels[3]);
        }
        catch (const misc::qvException& error)
        {
            throw misc::qvException(
                0, "MeshColor corrupt in simulation file. " + error.GetErrorMessage(), nullptr);
        }
    }

    if (representation != 0 && representation != GetDataModel())
        ForceDataModel(static_cast<WorkpieceRepresentation>(representation));

    const std::string workpiecePath = CompanionPath(file, "wp");
    const cadcam::qv3dBoundingBox<float> box = BinIO::ReadWorkpieceBox(workpiecePath, true);
    SetStockCube(box.m_min.x, box.m_min.y, box.m_min.z, box.m_max.x, box.m_max.y, box.m_max.z);
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kCorrupt, nullptr);
    {
        VerifierUtil::qvvBinInputStream input(workpiecePath, true);
        m_workpiece->Deserialize(input);
    }

    const std::string targetPath = CompanionPath(file, "target");
    if (misc::qvFileSystem::FileExists(targetPath))
    {
        misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh;
        {
            VerifierUtil::qvvBinInputStream input(targetPath, true);
            ReadMesh(input, mesh);
        }
        SetTarget(mesh, false, false);
    }

    // The save writes "MoveID"; older files carry only "MoveNumber".
    std::string moveText = ReadValue(file, "MoveID", std::string());
    if (moveText.empty())
        moveText = ReadValue(file, "MoveNumber", "0");
    if (!moveText.empty())
    {
        try
        {
            SetMoveID(ReadSavedNumber<float>(moveText));
            DeserializeSimulatedMoveList(CompanionPath(file, "mov"), true);
        }
        catch (...)
        {
            m_simulationList.Clear();
            ReportError("Can't load moves.");
        }
    }

    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
}

void qvvEngine::SaveSimulation(std::string file)
{
    // The target job may still be building the target.
    WaitForTarget();
    if (m_workpiece.IsNull())
        throw misc::qvException(0, "No Workpiece.", nullptr);

    // The companions first: the ini names a complete set only once they are
    // written.
    {
        VerifierUtil::qvvBinOutputStream output(CompanionPath(file, "wp"), true);
        ApplyBufferedCuts();
        m_workpiece->Serialize(output);
        output.Close();
    }
    if (!m_target.IsNull())
    {
        VerifierUtil::qvvBinOutputStream output(CompanionPath(file, "target"), true);
        const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = m_target->GetGeometry().GetMesh();
        if (!mesh.IsNull())
            WriteMesh(output, *mesh);
        output.Close();
    }
    SerializeSimulatedMoveList(CompanionPath(file, "mov"), true);

    const int drawMode =
        m_drawMode >= 0 && m_drawMode < kDrawModeCount ? m_drawMode : qvVeskanVerifier::WDM_TOOL;
    char color[32];
    std::snprintf(color, sizeof(color), "%d,%d,%d,%d", m_meshColor.GetRedByte(),
                  m_meshColor.GetGreenByte(), m_meshColor.GetBlueByte(),
                  m_meshColor.GetAlphaByte());

    std::vector<std::pair<const char*, std::string>> keys = {
        {"Version", kVersion},
        {"MoveID", misc::from_value(m_moveId, 0)},
        {"Precision", misc::from_value(m_settings.m_precision, kPrecisionDecimals)},
        {"ShowWorkpiece", BoolText(m_settings.m_showWorkpiece)},
        {"ShowTarget", BoolText(m_settings.m_showTarget)},
        {"ShowTool", BoolText(m_settings.m_showTool)},
        {"WorkpieceDrawMode", kDrawModeNames[drawMode]},
        {"MeshColor", color}};
    const int representation = GetDataModel();
    if (representation >= kFirstRepresentation && representation <= kLastRepresentation)
        keys.emplace_back("WorkPieceRepresentation", kRepresentationNames[representation]);
    WriteIniKeys(file, keys);
}

void qvvEngine::SerializeCurrentStock(std::string file, bool compressed)
{
    WaitForTarget();
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    VerifierUtil::qvvBinOutputStream output(file, compressed);
    ApplyBufferedCuts();
    m_workpiece->Serialize(output);
    output.Close();
}

void qvvEngine::SerializeCurrentStock(misc::qvBinOutputStream& stream)
{
    WaitForTarget();
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    VerifierUtil::qvvBinOutputStream output(stream);
    ApplyBufferedCuts();
    m_workpiece->Serialize(output);
    output.Close();
}

void qvvEngine::DeserializeCurrentStock(std::string file, bool compressed)
{
    // The target job builds on the stock's grid.
    WaitForTarget();
    if (m_workpiece.IsNull())
    {
        const cadcam::qv3dBoundingBox<float> box = BinIO::ReadWorkpieceBox(file, compressed);
        SetStockCube(box.m_min.x, box.m_min.y, box.m_min.z, box.m_max.x, box.m_max.y, box.m_max.z);
        if (m_workpiece.IsNull())
            throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    }
    VerifierUtil::qvvBinInputStream input(file, compressed);
    m_workpiece->Deserialize(input);
}

void qvvEngine::DeserializeCurrentStock(misc::qvBinInputStream&)
{
    throw misc::qvException(0,
                            " DeserializeCurrentStock( qvStdInputStream& ) is deprecated. Use "
                            "DeserializeCurrentStock( const qvstring inputFileName ) instead.",
                            nullptr);
}

void qvvEngine::SerializeSimulatedMoveList(std::string file, bool compressed)
{
    VerifierUtil::qvvBinOutputStream output(file, compressed);
    SaveMoveList(output, m_simulationList);
    output.Close();
}

void qvvEngine::DeserializeSimulatedMoveList(std::string file, bool compressed)
{
    if (!misc::qvFileSystem::FileExists(file))
    {
        QVV_DEBUG_LOG("DeserializeSimulatedMoveList: file not found: " + file);
        if (!m_workpiece.IsNull())
            m_workpiece->ResetSurfaceMoves();
        return;
    }
    VerifierUtil::qvvBinInputStream input(file, compressed);
    LoadMoveList(input, m_simulationList);
}

} // namespace Verifier
