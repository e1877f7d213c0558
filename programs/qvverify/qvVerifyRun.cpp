#include "programs/qvverify/qvVerifyRun.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvIniFileService.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/misc/qvWinRegParamStorage.h"
#include "foundation/opbuilder/qvBinaryToolRecords.h"
#include "foundation/post/qvToolPath.h"
#include "platform/qvFiles.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "platform/qvPrivateProfile.h"
#include "platform/qvProcess.h"
#include "platform/qvProcessorInfo.h"
#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/hostkit/qvHostOutputFolder.h"
#include "programs/hostkit/qvHostProgressBar.h"
#include "programs/qvverify/qvPngWriter.h"
#include "programs/qvverify/qvStlReader.h"
#include "programs/qvverify/qvVerifyReport.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/host/qvVerifierHost.h"
#include "verifier/host/qvVerifierJobParts.h"
#include "verifier/host/qvVerifierLibraryPath.h"


#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#ifndef QV_VERIFIER_DEFAULT_PATH
#define QV_VERIFIER_DEFAULT_PATH ""
#endif

namespace fs = std::filesystem;

namespace
{

typedef qvVeskanVerifier V;
typedef cadcam::qvTPoint3d<float> P3;

// Cuts handed to the verifier at once: big enough for its threads to share.
// A big job hands larger batches, each starting the threads and parting the
// moves once, yet still shows its progress in about 16 steps.
constexpr size_t kCutBatch = 4096;
constexpr size_t kLargestCutBatch = 65536;
constexpr size_t kCutBatchesShown = 16;
// A gouge shallower than this part of a cell is the grid's, not the path's.
constexpr float kGougeLimitCells = 0.2f;
constexpr float kMinimumGougeLimit = 0.05f;
constexpr double kInchToMillimetre = 25.4;

// The verifier's progress reports on the host's bar, with the share of
// moves handed over while cutting. The verifier reports from its own threads
// too (the target is prepared beside the cuts); the bar takes that.
class ProgressBar : public qvVeskanVerifierProgressHandler
{
public:
    explicit ProgressBar(qvHostProgressBar& bar) : m_bar(bar) {}

    void SetStepKind(int32_t kind) override
    {
        switch (kind)
        {
        case 1:
            m_bar.SetStep("target");
            break;
        case 2:
            m_bar.SetStep("stock mesh");
            break;
        case 3:
            m_bar.SetStep("comparison");
            break;
        case 7:
            m_bar.SetStep("cutting");
            break;
        default:
            m_bar.SetStep("working");
        }
    }
    void SetRange(uint32_t range) override { m_bar.SetRange(range); }
    void SetPosition(uint32_t position) override { m_bar.SetPosition(position); }
    uint32_t Advance(uint32_t steps) override
    {
        m_bar.Advance(steps);
        return 1000;
    }
    bool IsCanceled() override { return false; }

    void SetMoves(size_t done, size_t total) { m_bar.SetMoves(done, total); }
    void Finish() { m_bar.Finish(); }

private:
    qvHostProgressBar& m_bar;
};

// The verifier's debug and tuning settings file, in the folder the
// environment variable names, else beside the program.
const char* const kEngineSettingsFile = "DoduzuvoVozovo.ini";
const char* const kEngineSettingsVariable = "QV_ENGINE_SETTINGS_FOLDER";
const char* const kEngineSection = "DebugEngine";
// The cut's threads when its setting asks for the processor's: the
// physical cores, at most this many.
constexpr int kAutomaticCutThreads = 4;

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        const char* previous = std::getenv(name);
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious)
            m_previous = previous;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_hadPrevious)
            ::setenv(m_name, m_previous.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_hadPrevious = false;
    std::string m_previous;
};

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The folder the verifier reads its settings file from, ending with '/'.
fs::path EngineSettingsFolder()
{
    const char* named = std::getenv(kEngineSettingsVariable);
    if (named != nullptr && *named != '\0')
        return fs::path(named);
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path(error) : self.parent_path();
}

// The settings file in the folder, matched without regard to case as the
// verifier does; empty when there is none.
fs::path FindEngineSettings(const fs::path& folder)
{
    std::error_code error;
    const std::string wanted = Lowered(kEngineSettingsFile);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (Lowered(it->path().filename().string()) == wanted && it->is_regular_file(error))
            return it->path();
    return fs::path();
}

bool SettingIsTrue(const std::string& text)
{
    const std::string lowered = Lowered(text);
    return lowered == "true" || lowered == "1";
}

// The cut's thread count the verifier takes from its settings file.
int EngineCutThreads(const fs::path& settings)
{
    const std::string file = settings.string();
    if (!settings.empty() && !SettingIsTrue(platform::GetPrivateProfileString(
                                 kEngineSection, "UseParallelSolidIntersection", "1", 64, file)))
        return 1;
    int count = 0;
    try
    {
        // Read as the verifier reads it: a count that does not read wholly
        // is refused, not taken as automatic.
        if (!settings.empty())
            count = misc::qvIniFileService::GetIniNumber(kEngineSection, "ParallelSolidThreadCount",
                                                         0, file);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse(e.GetErrorMessage());
    }
    if (count > 0)
        return count;
    return std::max(1, std::min(kAutomaticCutThreads, platform::GetPhysicalCoreCount()));
}

// With --threads every stage of the verifier runs on that many threads, for
// this run only: the OpenMP count in a settings home of its own, and the
// cut's count in a copy of the verifier's settings file, both given back
// when the run ends.
class ScopedThreadSetting
{
public:
    ScopedThreadSetting(int threads, const std::string& home)
    {
        const fs::path source = FindEngineSettings(EngineSettingsFolder());
        if (threads <= 0)
        {
            m_cutThreads = EngineCutThreads(source);
            return;
        }
        m_cutThreads = threads;
        fs::create_directories(home);
        m_home.reset(new ScopedVariable("QV_SETTINGS_HOME", home));
        misc::qvWinRegParamStorage storage("Quorvin", "velmarix", "OpenmpParams");
        storage.Write("ThreadCount", static_cast<uint32_t>(threads));

        const fs::path folder = fs::path(home) / "engine";
        fs::create_directories(folder);
        const fs::path copy = folder / kEngineSettingsFile;
        if (!source.empty())
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        const std::string file = copy.string();
        // The log folder's default is the settings file's folder: keep it
        // where the user's settings would put it.
        const std::string kUnset = "\x01";
        if (platform::GetPrivateProfileString(kEngineSection, "LogFilesLocation", kUnset, 4096,
                                              file) == kUnset)
            platform::WritePrivateProfileString(kEngineSection, "LogFilesLocation",
                                                EngineSettingsFolder().string() + "/", file);
        if (!platform::WritePrivateProfileString(kEngineSection, "ParallelSolidThreadCount",
                                                 std::to_string(threads), file))
            HostRefuse("cannot write the verifier's settings into " + file);
        m_folder.reset(new ScopedVariable(kEngineSettingsVariable, folder.string()));
    }

    // The thread count of the cut in this run.
    int CutThreads() const { return m_cutThreads; }

private:
    int m_cutThreads = 1;
    std::unique_ptr<ScopedVariable> m_home;
    std::unique_ptr<ScopedVariable> m_folder;
};

// A verifier of the host, freed on every path.
class VerifierHandle
{
public:
    explicit VerifierHandle(qvVerifierHost& host) : m_host(host), m_verifier(host.CreateVerifier())
    {
        if (m_verifier == nullptr)
            HostRefuse("the verifier library could not create a verifier");
    }
    ~VerifierHandle() { m_host.FreeVerifier(m_verifier); }
    VerifierHandle(const VerifierHandle&) = delete;
    VerifierHandle& operator=(const VerifierHandle&) = delete;
    V& operator*() const { return *m_verifier; }
    V* operator->() const { return m_verifier; }

private:
    qvVerifierHost& m_host;
    V* m_verifier;
};

// The job of --toolpath, --tool, --stock and --target.
qvVerifyJob LoadFileJob(const qvVerifyOptions& options)
{
    RequireHostReadableFile("tool", options.m_tool);
    RequireHostReadableFile("tool path", options.m_toolPath);
    if (!options.m_target.empty())
        RequireHostReadableFile("target", options.m_target);

    qvVerifyJob job;
    job.m_stock = options.m_stock;
    misc::qvAutoPointer<cadcam::qvTool> tool;
    try
    {
        misc::qvStdInputStream stream(options.m_tool);
        ReadBinaryToolRecord(stream, tool);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read tool " + options.m_tool + ": " + HostErrorText(e));
    }
    job.m_tools.push_back({cadcam::qvConstToolPtr(tool), 1, "tool of " + options.m_tool});

    cadcam::qvToolPath path(measures::qvUnitsFactory::METRIC);
    try
    {
        misc::qvStdInputStream stream(options.m_toolPath);
        ReadBinaryToolPathRecord(stream, path);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read tool path " + options.m_toolPath + ": " + HostErrorText(e));
    }
    const double scale =
        path.GetUnits() == measures::qvUnitsFactory::INCH ? kInchToMillimetre : 1.0;
    bool first = true;
    P3 at;
    for (cadcam::qvToolPath::const_iterator it = path.Begin(); it != path.End(); ++it)
    {
        const cadcam::qvCNCMove& move = **it;
        const cadcam::qvTPoint3d<double>& p = move.GetPosition();
        const cadcam::qvTPoint3d<double>& o = move.GetOrientation();
        const P3 position(float(p.x * scale), float(p.y * scale), float(p.z * scale));
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
            HostRefuse("the tool path " + options.m_toolPath +
                       " holds a position that is not a number");
        const double length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
        if (!first)
        {
            qvVerifyMove cut;
            cut.m_from = at;
            cut.m_to = position;
            if (length > 1e-9 && std::isfinite(length))
                cut.m_axis = P3(float(o.x / length), float(o.y / length), float(o.z / length));
            cut.m_rapid = move.GetFlag();
            cut.m_moveId = kFirstMoveId + static_cast<uint32_t>(job.m_moves.size());
            job.m_moves.push_back(cut);
        }
        first = false;
        at = position;
    }
    if (job.m_moves.empty())
        HostRefuse("the tool path " + options.m_toolPath + " holds no move");
    return job;
}

// The verifier reports no progress of buffered cuts: the batches handed to
// it are shown on the same bar.
void CutJob(V& verifier, const qvVerifyJob& job, qvVerifyResult& result, ProgressBar* bar)
{
    verifier.SetStockCube(job.m_stock[0], job.m_stock[1], job.m_stock[2], job.m_stock[3],
                          job.m_stock[4], job.m_stock[5]);
    result.m_precision = verifier.GetPrecision();
    result.m_initialVolume = verifier.GetStockVolume();
    V::SetToolsParameters tools;
    for (const qvVerifyToolEntry& entry : job.m_tools)
    {
        V::ToolParameters parameters;
        parameters.m_tool = entry.m_tool;
        parameters.m_toolId = entry.m_toolId;
        tools.push_back(parameters);
    }
    verifier.SetTools(tools);
    if (!job.m_target.IsNull())
        verifier.SetTarget(job.m_target, false, false);

    size_t handed = 0;
    V::VerificationResultVector results;
    size_t buffered = 0;
    const size_t batch =
        std::clamp(job.m_moves.size() / kCutBatchesShown, kCutBatch, kLargestCutBatch);
    auto simulate = [&]()
    {
        if (buffered == 0)
            return;
        results.clear();
        verifier.SimulateBufferedCuts(results);
        for (const V::VerificationResult& r : results)
            if (r.m_collisionMask != 0)
            {
                ++result.m_collidingMoves;
                result.m_collidingMoveIds.push_back(
                    r.m_moveId >= 0.0f ? static_cast<uint32_t>(r.m_moveId) : 0u);
            }
        handed += buffered;
        if (bar != nullptr)
            bar->SetMoves(handed, job.m_moves.size());
        buffered = 0;
    };
    int32_t tool = -1;
    int rapid = -1;
    for (const qvVerifyMove& move : job.m_moves)
    {
        if (move.m_toolIndex != tool)
        {
            // Each batch is cut with one tool.
            simulate();
            verifier.SetCurrentCutTool(move.m_toolIndex);
            tool = move.m_toolIndex;
        }
        // Each move keeps the rapid flag it was appended with: a switch
        // needs no end of the batch.
        if (int(move.m_rapid) != rapid)
        {
            verifier.SetRapidMode(move.m_rapid);
            rapid = int(move.m_rapid);
        }
        verifier.SetMoveID(static_cast<float>(move.m_moveId));
        verifier.BufferedCut(
            VerifierToolFrame(move.m_from, move.m_hasFromAxis ? move.m_fromAxis : move.m_axis),
            VerifierToolFrame(move.m_to, move.m_axis));
        if (++buffered == batch)
            simulate();
    }
    simulate();
    verifier.OnSimulationEnded();
    if (bar != nullptr)
        bar->Finish();
}

// Replays the log step by step; a step the player refused, a damaged block
// or a replayed call that fails ends the run.
void ReplayLog(V& verifier, const std::string& log, qvVerifyResult& result)
{
    try
    {
        verifier.StartReplay(log);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot replay " + log + ": " + HostErrorText(e));
    }
    std::string step;
    bool stockSeen = false;
    // Steps replayed so far: a failing step gets the next number.
    size_t steps = 0;
    while (verifier.IsReplaying())
    {
        const float asked = verifier.GetPrecision();
        try
        {
            step = verifier.NextStep();
        }
        catch (const misc::qvException& e)
        {
            verifier.StopReplay();
            HostRefuse("cannot replay " + log + ": step " + std::to_string(steps + 1) + ": " +
                       HostErrorText(e));
        }
        if (step.empty())
            break;
        ++steps;
        if (step.find("Cut(") != std::string::npos)
            ++result.m_moves;
        if (step.find(" refused: ") != std::string::npos)
        {
            verifier.StopReplay();
            HostRefuse("cannot replay " + log + ": step " + step);
        }
        // The uncut volume of the last stock the log sets.
        if (step.find(": SetStock") != std::string::npos)
        {
            result.m_requestedPrecision = asked;
            result.m_precision = verifier.GetPrecision();
            result.m_initialVolume = verifier.GetStockVolume();
            stockSeen = true;
        }
    }
    if (!stockSeen)
        HostRefuse("cannot replay " + log + ": it sets no stock");
}

void Compare(V& verifier, qvVerifyResult& result)
{
    result.m_gougeLimit = std::max(kMinimumGougeLimit, kGougeLimitCells * result.m_precision);
    verifier.CalculateGougeExcess();
    std::vector<V::GougeReport> list;
    // The list takes the deepest deviation it ignores, a negative one.
    const int status = verifier.GetGougeList(-result.m_gougeLimit, list);
    // 3: there is no target to compare with.
    if (status == 3)
        return;
    result.m_compared = true;
    for (const V::GougeReport& report : list)
    {
        qvVerifyFinding finding;
        finding.m_deviation = report.deviation;
        finding.m_position[0] = report.position.x;
        finding.m_position[1] = report.position.y;
        finding.m_position[2] = report.position.z;
        finding.m_moveId = report.moveId;
        finding.m_toolId = report.toolId;
        finding.m_description = report.description;
        result.m_gouges.push_back(finding);
    }
    // The list holds gouges only; the excess shows in the extent.
    verifier.GetColorSchemeExtent(V::WDM_DEVIATION, result.m_deviationMin, result.m_deviationMax);
}

// The lights are the host's: the renderer lights what it draws. One light
// from slightly above and behind the viewer keeps the colours readable and
// shades walls apart from floors. Set with the modelview at identity, it
// stays where it is relative to the viewer in every view.
void SetUpLight(const platform::gl::GLApi& gl)
{
    const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
    const GLfloat diffuse[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    gl.Enable(GL_LIGHT0);
    gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, ambient);
}

void ClearPicture(const platform::gl::GLApi& gl)
{
    gl.Viewport(0, 0, kVerifyImageWidth, kVerifyImageHeight);
    gl.ClearColor(kVerifyBackground[0] / 255.0f, kVerifyBackground[1] / 255.0f,
                  kVerifyBackground[2] / 255.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_DEPTH_TEST);
}

// Only the stock, in the given mode. Solid mode draws in the stock colour,
// which is the host's to give: the verifier's own is black. Shading alone
// shows the shape; the sharp edges would draw black lines over it. The
// extended field hands GL the normals of the cut as they were made, a ball's
// radius long: unnormalised, the light saturates on them and a ball-milled
// floor comes out white. Deviation pictures are drawn as they always were.
void DrawStockOnly(V& verifier, V::WorkpieceDrawModes mode)
{
    verifier.SetWorkpieceVisibility(true);
    verifier.SetTargetVisibility(false);
    verifier.SetToolVisibility(false);
    if (mode == V::WDM_SOLID)
    {
        verifier.SetMeshColor(kVerifyStockGrey, kVerifyStockGrey, kVerifyStockGrey, 1.0f);
        verifier.SetMeshRenderMode(0);
        platform::gl::SystemApi().Enable(GL_NORMALIZE);
    }
    verifier.SetDrawMode(mode);
    verifier.Draw();
}

// Writes what was drawn; returns the count of pixels that are not background.
size_t WritePicture(platform::gl::OffscreenContext& context, const std::string& file)
{
    platform::gl::SystemApi().Finish();
    const std::vector<uint8_t> rgba = context.ReadPixelsRGBA();
    size_t stock = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i] != kVerifyBackground[0] || rgba[i + 1] != kVerifyBackground[1] ||
            rgba[i + 2] != kVerifyBackground[2])
            ++stock;
    WritePng(file, kVerifyImageWidth, kVerifyImageHeight, rgba);
    return stock;
}

// Looks down the z axis onto the whole stock.
void DrawTopView(V& verifier, const std::array<float, 6>& box, V::WorkpieceDrawModes mode)
{
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    ClearPicture(gl);
    const double sizeX = box[3] - box[0], sizeY = box[4] - box[1];
    const double cx = 0.5 * (box[0] + box[3]), cy = 0.5 * (box[1] + box[4]);
    const double usableX = kVerifyImageWidth - 2 * kVerifyImageMargin;
    const double usableY = kVerifyImageHeight - 2 * kVerifyImageMargin;
    const double perPixel = std::max(sizeX / usableX, sizeY / usableY);
    const double halfX = 0.5 * kVerifyImageWidth * perPixel;
    const double halfY = 0.5 * kVerifyImageHeight * perPixel;
    const double depth = (box[5] - box[2]) + 10.0;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(cx - halfX, cx + halfX, cy - halfY, cy + halfY, -(box[5] + depth), -(box[2] - depth));
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    SetUpLight(gl);
    DrawStockOnly(verifier, mode);
}

// Isometric from the front right, above, onto the stock's centre; the box
// fits with the margin of the top view.
void DrawObliqueView(V& verifier, const std::array<float, 6>& box)
{
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    ClearPicture(gl);
    // The eye's axes in stock coordinates: right, up, towards the viewer.
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    const double axes[3][3] = {
        {1 / r2, 1 / r2, 0}, {-1 / r6, 1 / r6, 2 / r6}, {1 / r3, -1 / r3, 1 / r3}};
    const double centre[3] = {0.5 * (box[0] + box[3]), 0.5 * (box[1] + box[4]),
                              0.5 * (box[2] + box[5])};
    // The corners' reach from the centre along each eye axis.
    double reach[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k)
            reach[axis] += 0.5 * (box[k + 3] - box[k]) * std::fabs(axes[axis][k]);
    const double usableX = kVerifyImageWidth - 2 * kVerifyImageMargin;
    const double usableY = kVerifyImageHeight - 2 * kVerifyImageMargin;
    const double perPixel = std::max(2 * reach[0] / usableX, 2 * reach[1] / usableY);
    const double halfX = 0.5 * kVerifyImageWidth * perPixel;
    const double halfY = 0.5 * kVerifyImageHeight * perPixel;
    const double depth = reach[2] + 10.0;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(-halfX, halfX, -halfY, halfY, -depth, depth);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    SetUpLight(gl);
    // Column-major: the rows of the rotation are the eye's axes.
    GLdouble view[16] = {0};
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k)
        {
            view[4 * k + axis] = axes[axis][k];
            view[12 + axis] -= axes[axis][k] * centre[k];
        }
    view[15] = 1;
    gl.LoadMatrixd(view);
    DrawStockOnly(verifier, V::WDM_SOLID);
}

// The top view, in deviation colours when compared with a target, and the
// oblique view of the stock's shape, from one context: the verifier keeps
// its render data in the context it drew in.
void DrawStock(V& verifier, const std::array<float, 6>& box, const std::string& topFile,
               const std::string& obliqueFile, qvVerifyResult& result)
{
    if (!platform::gl::OffscreenContext::DisplayAvailable())
        HostRefuse("no offscreen GL display for the picture (EGL surfaceless)");
    platform::gl::OffscreenContext context(kVerifyImageWidth, kVerifyImageHeight);
    if (!context.MakeCurrent())
        HostRefuse("cannot make the offscreen GL context current");
    DrawTopView(verifier, box, result.m_compared ? V::WDM_DEVIATION : V::WDM_SOLID);
    result.m_imageStockPixels = WritePicture(context, topFile);
    DrawObliqueView(verifier, box);
    result.m_obliqueImageStockPixels = WritePicture(context, obliqueFile);
    result.m_imageWidth = kVerifyImageWidth;
    result.m_imageHeight = kVerifyImageHeight;
}

// The stock mesh's triangle count from its binary header, as written.
uint32_t StlTriangles(const std::string& path, uint64_t& bytes)
{
    std::error_code error;
    bytes = fs::file_size(path, error);
    if (error || bytes < 84)
        HostRefuse("the verifier wrote no stock mesh into " + path);
    std::ifstream in(path, std::ios::binary);
    char header[84];
    in.read(header, sizeof header);
    uint32_t count = 0;
    std::memcpy(&count, header + 80, 4);
    if (!in || bytes != 84 + 50ull * count)
        HostRefuse("the stock mesh " + path + " is not a binary STL");
    return count;
}

} // namespace

std::string FindVerifierLibrary()
{
    const std::string beside = FindVerifierLibraryBeside(platform::GetExecutablePath());
    return beside.empty() ? QV_VERIFIER_DEFAULT_PATH : beside;
}

namespace
{

qvVerifyResult RunVerifyWith(const qvVerifyOptions& options, const qvVerifyJob* givenJob,
                             const qvVerifyRunOutputs& outputs)
{
    qvVerifyResult result;
    result.m_model = options.m_model;
    result.m_precision = options.m_precision;
    result.m_requestedPrecision = options.m_precision;

    qvVerifyJob fileJob;
    const qvVerifyJob* job = givenJob;
    if (!options.m_replay.empty())
    {
        RequireHostReadableFile("call log", options.m_replay);
        result.m_job = "replay of " + options.m_replay;
    }
    else if (job == nullptr && !options.m_toolPath.empty())
    {
        fileJob = LoadFileJob(options);
        if (!options.m_target.empty())
            fileJob.m_target = ReadStlMesh(options.m_target);
        job = &fileJob;
        result.m_job = "tool path " + options.m_toolPath;
    }
    else if (job == nullptr)
    {
        fileJob = MakeBuiltInJob();
        job = &fileJob;
        result.m_job = "built-in pocket";
        result.m_designedRemovedVolume = qvPocketDesign::PocketVolume();
    }
    else
    {
        result.m_job = "given job";
    }
    if (!options.m_record.empty())
    {
        const fs::path record(options.m_record);
        std::error_code error;
        const fs::path parent = record.has_parent_path() ? record.parent_path() : fs::path(".");
        if (!fs::is_directory(parent, error))
            HostRefuse("cannot record into " + options.m_record + ": no folder " + parent.string());
    }

    std::set<std::string> outputNames = {"stock.stl", "report.txt", "report.json"};
    if (outputs.m_drawPictures)
        outputNames.insert({"deviation.png", "stock.png"});
    qvHostOutputFolder staging(options.m_outDir, outputNames);
    const ScopedThreadSetting threadSetting(options.m_threads, staging.File("settings"));
    result.m_threads =
        options.m_threads > 0 ? options.m_threads : platform::GetLogicalProcessorCount();
    // The triangulation and the comparison run on the OpenMP thread count
    // of the settings home this run reads.
    const int openMPThreads =
        options.m_threads > 0 ? options.m_threads : int(qvOpenMPParams::GetThreadCount());

    qvVerifierHost host;
    const std::string library = FindVerifierLibrary();
    if (!host.Load(library))
        HostRefuse("cannot load the verifier: " + host.GetLastError());
    {
        VerifierHandle verifier(host);
        qvHostProgressBar hostBar(qvHostProgressBar::IsWanted());
        ProgressBar bar(hostBar);
        const bool showProgress = hostBar.IsShown();
        if (showProgress)
            verifier->SetProgressHandler(&bar);
        try
        {
            if (!options.m_record.empty())
                verifier->StartRecord(staging.File("calls.csb"));
            verifier->ForceDataModel(static_cast<V::WorkpieceRepresentation>(options.m_model));
            verifier->SetPrecision(options.m_precision);

            auto start = std::chrono::steady_clock::now();
            std::array<float, 6> box{};
            if (job != nullptr)
            {
                result.m_moves = job->m_moves.size();
                result.m_tools = job->m_tools.size();
                CutJob(*verifier, *job, result, showProgress ? &bar : nullptr);
                box = job->m_stock;
            }
            else
            {
                ReplayLog(*verifier, options.m_replay, result);
            }
            if (verifier->IsRecording())
                verifier->StopRecord();
            result.m_stockVolume = verifier->ComputeStockVolume();
            result.m_removedVolume = result.m_initialVolume - result.m_stockVolume;
            result.m_stages.push_back({"cut", HostSecondsSince(start), threadSetting.CutThreads()});

            start = std::chrono::steady_clock::now();
            const std::string stl = staging.File("stock.stl");
            verifier->GetStockMesh(&stl);
            result.m_stlTriangles = StlTriangles(stl, result.m_stlBytes);
            result.m_stages.push_back({"triangulation", HostSecondsSince(start), openMPThreads});

            start = std::chrono::steady_clock::now();
            Compare(*verifier, result);
            result.m_stages.push_back({"comparison", HostSecondsSince(start), openMPThreads});

            if (job == nullptr && outputs.m_drawPictures)
            {
                // A replay's stock box: the extent of the mesh it made.
                misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = verifier->GetStockMesh(nullptr);
                if (mesh.IsNull() || mesh->GetPointList().IsNull() || mesh->GetPointList()->empty())
                    HostRefuse("cannot replay " + options.m_replay + ": it leaves no stock");
                box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
                for (const P3& p : *mesh->GetPointList())
                {
                    const float c[3] = {p.x, p.y, p.z};
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        box[axis] = std::min(box[axis], c[axis]);
                        box[axis + 3] = std::max(box[axis + 3], c[axis]);
                    }
                }
            }
            bar.Finish();
            if (outputs.m_drawPictures)
            {
                start = std::chrono::steady_clock::now();
                DrawStock(*verifier, box, staging.File("deviation.png"), staging.File("stock.png"),
                          result);
                // Drawn on the calling thread.
                result.m_stages.push_back({"drawing", HostSecondsSince(start), 1});
            }
        }
        catch (...)
        {
            bar.Finish();
            if (verifier->IsRecording())
            {
                try
                {
                    verifier->StopRecord();
                }
                catch (const misc::qvException&)
                {
                }
            }
            throw;
        }
    }
    host.Unload();

    if (outputs.m_writeReports)
        outputs.m_writeReports(result, staging);
    else
    {
        WriteHostTextFile(staging.File("report.txt"), VerifyReportText(result));
        WriteHostTextFile(staging.File("report.json"), VerifyReportJson(result));
    }
    std::error_code error;
    fs::remove_all(staging.File("settings"), error);
    if (!options.m_record.empty())
        staging.MoveOut("calls.csb", options.m_record);
    staging.Commit();
    return result;
}

} // namespace

qvVerifyResult RunVerify(const qvVerifyOptions& options, const qvVerifyJob* job)
{
    return RunVerifyWith(options, job, qvVerifyRunOutputs());
}

qvVerifyResult RunVerifyJob(const qvVerifyOptions& options, const qvVerifyJob& job,
                            const qvVerifyRunOutputs& outputs)
{
    return RunVerifyWith(options, &job, outputs);
}

int VerifyMain(int argc, const char* const* argv)
{
    // The verifier's OpenMP threads wait for work asleep unless the user
    // asks otherwise: spinning threads starve the working ones whenever the
    // machine has other work. The run time may already have read it: the
    // program links parts of the foundation that bring OpenMP in.
    platform::RestartWithEnvironment("OMP_WAIT_POLICY", "passive", argc, argv);
    platform::KeepFreedMemory();
    return RunHostMain(
        "qvverify", 1,
        [&]() -> int
        {
            const qvVerifyOptions options = ParseVerifyOptions(argc - 1, argv + 1);
            if (options.m_help)
            {
                std::cout << VerifyUsage();
                return 0;
            }
            const qvVerifyResult result = RunVerify(options);
            std::cout << "qvverify: removed " << result.m_removedVolume << " mm3; outputs in "
                      << options.m_outDir
                      << "/ (stock.stl, deviation.png, stock.png, report.txt, report.json)\n";
            return 0;
        });
}
