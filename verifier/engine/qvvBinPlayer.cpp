/*
 * Replays a recorded call log against a verifier, one block per call of NextStep. A step reads a
 * block id, ReplayBlock reads that block's payload through Payload and repeats the recorded call,
 * and the step returns a numbered line of text; an empty string tells the caller to stop. Blocks
 * follow one another with nothing to resynchronise on, so each payload must be read completely and
 * in stored order. The flag m_inPayload tells a failure inside the payload, which ends the replay,
 * from a failure of the repeated call, after which the next step can go on.
 */
#include "verifier/engine/qvvBinPlayer.h"

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/engine/qvvCallLogPointList.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint2d<float> Point2;
typedef cadcam::qvTPoint3d<float> Point3;
typedef MATH::Frame<float> Frame;
typedef misc::qvAutoPointer<cadcam::qvTMesh<float>> MeshPtr;

// Applies only to logs opened by file name; a stream handed to the second constructor keeps the
// setting it was made with.
constexpr bool kCallLogCompressed = true;
// Blocks 5 and 6 do not store the alpha value.
constexpr float kReplayToolAlpha = 0.5f;
// Blocks 78 and 79: every measurement.
constexpr int kAllMeasurements = -1;
// OrientationOfAxis needs this because acos gives radians while the angle is handed to
// FromAngleAxis in degrees.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Ones sit at indices 0, 5, 10 and 15, so the matrix reads the same by rows or by columns. Blocks
// 33 and 77 pick through it.
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments of each call against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // Long enough for ordinary step texts, so the heap buffer below is used just for the rare long
    // ones.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    // vsnprintf reports an encoding error with a negative length; the text is then empty.
    if (length < 0)
        return std::string();
    // The length excludes the terminating zero, so 511 characters still fit and 512 do not: that
    // result was cut off and has to be formatted again.
    if (static_cast<size_t>(length) < sizeof(buffer))
        return std::string(buffer, static_cast<size_t>(length));
    // Values like 1e38 with six decimals need more room.
    std::vector<char> large(static_cast<size_t>(length) + 1);
    // The first vsnprintf used up the argument list, so it has to be started afresh before a
    // second pass.
    va_start(arguments, format);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    va_end(arguments);
    return std::string(large.data(), static_cast<size_t>(length));
}

// The payload values of the block encodings.
class Payload
{
public:
    // Keeps a reference to the stream and no position of its own: every read moves the player's
    // stream forward, and the stream must outlive this object.
    explicit Payload(VerifierUtil::qvvBinInputStream& stream) : m_stream(stream) {}

    uint32_t U32()
    {
        uint32_t value = 0;
        m_stream.GetBasicReader() >> value;
        return value;
    }
    int32_t I32()
    {
        int32_t value = 0;
        m_stream.GetBasicReader() >> value;
        return value;
    }
    float F32()
    {
        float value = 0.0f;
        m_stream.GetBasicReader() >> value;
        return value;
    }
    bool Byte()
    {
        bool value = false;
        m_stream.GetBasicReader() >> value;
        return value;
    }
    // 4 bytes, or 8 when the file has 64-bit sizes.
    uint32_t Size() { return m_stream.GetBasicReader().ReadSize(); }
    double F64()
    {
        double value = 0.0;
        m_stream.GetBasicReader() >> value;
        return value;
    }
    // Two stored doubles narrowed to floats. They are read into named locals because C++ does not
    // fix the order in which function arguments are evaluated; reading inside the constructor call
    // could swap x and y.
    Point2 P2()
    {
        const double x = F64();
        const double y = F64();
        return Point2(static_cast<float>(x), static_cast<float>(y));
    }
    // Three stored doubles, read one statement at a time for the same reason as in P2. Blocks that
    // store a point as floats, such as 60, cannot use this.
    Point3 P3()
    {
        const double x = F64();
        const double y = F64();
        const double z = F64();
        return Point3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    // The position comes first as three doubles, then the quaternion as four floats with w
    // leading. The order of the statements is the order in the log.
    Frame FrameValue()
    {
        Frame frame;
        frame.m_position = P3();
        frame.m_orientation.w = F32();
        frame.m_orientation.x = F32();
        frame.m_orientation.y = F32();
        frame.m_orientation.z = F32();
        return frame;
    }
    std::string Text()
    {
        std::string text;
        m_stream.GetBasicReader() >> text;
        return text;
    }
    // The mesh is read from the stream itself by ReadMesh, not through the basic reader.
    MeshPtr Mesh()
    {
        MeshPtr mesh;
        ReadMesh(m_stream, mesh);
        return mesh;
    }
    // The units of the tool, then the tool read with them as its default.
    cadcam::qvConstToolPtr Tool()
    {
        int32_t units = 0;
        m_stream.GetCadcamReader().ReadUnits(units);
        misc::qvAutoPointer<cadcam::qvTool> tool;
        m_stream.GetCadcamReader().ReadTool(tool, units);
        return cadcam::qvConstToolPtr(tool);
    }
    // Starts from an empty list that ReadCallLogPointList fills; blocks 95 and 96 use it after
    // their distance.
    std::vector<Point3> Points()
    {
        std::vector<Point3> points;
        ReadCallLogPointList(m_stream, points);
        return points;
    }
    // Stored as arbor, cutting, holder, non-cutting; given back as cutting,
    // non-cutting, arbor, holder.
    std::array<bool, 4> ToolParts()
    {
        std::array<bool, 4> flags = {true, true, true, true};
        m_stream.GetCadcamReader().ReadFourFlags(flags);
        return flags;
    }

private:
    // Not owned; the player's m_stream holds the object.
    VerifierUtil::qvvBinInputStream& m_stream;
};

// The orientation that turns the tool's z axis into the stored tool axis,
// for the frames of the earliest linear-cut block.
MATH::Quaternion<float> OrientationOfAxis(const Point3& stored)
{
    // A zero vector has no direction, and dividing by its length below would give NaN components.
    // Block 7 calls this after its payload is read, so this exception leaves the log in step.
    if (stored.x == 0.0f && stored.y == 0.0f && stored.z == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    const float length = std::sqrt(stored.x * stored.x + stored.y * stored.y + stored.z * stored.z);
    const Point3 axis(stored.x / length, stored.y / length, stored.z / length);
    // An axis along z makes the turning axis used below, (-y, x, 0), a zero vector. The two poles
    // are therefore answered directly: no turn for +z, a half turn about x for -z.
    if (axis.z == 1.0f)
        return MATH::Quaternion<float>(1, 0, 0, 0);
    if (axis.z == -1.0f)
        return MATH::Quaternion<float>(0, 1, 0, 0);
    // The angle between z and a unit axis is acos of its z component. Rounding in the division can
    // push that component slightly past 1, where acos returns NaN; the clamp prevents this.
    const float degrees =
        static_cast<float>(std::acos(std::clamp(axis.z, -1.0f, 1.0f)) * kDegreesPerRadian);
    // The turning axis is the cross product of (0, 0, 1) and the tool axis. For a stored (0, 3, 4)
    // the length is 5 and the axis (0, 0.6, 0.8), so the turn is about 36.87 degrees around (-0.6,
    // 0, 0), which tips z towards +y.
    return MATH::Quaternion<float>::FromAngleAxis(degrees, Point3(-axis.y, axis.x, 0.0f));
}

// Builds the text shared by the straight, buffered and thread cuts, showing positions but no
// orientations. The separator goes between "to" and its bracket: an empty one gives "to(", a blank
// gives "to (".
std::string FromTo(const char* name, const char* separator, const Frame& from, const Frame& to)
{
    return Format("%s(from (%1.4f/%1.4f/%1.4f), to%s(%1.4f/%1.4f/%1.4f))", name, from.m_position.x,
                  from.m_position.y, from.m_position.z, separator, to.m_position.x, to.m_position.y,
                  to.m_position.z);
}

// True for a name that would leave a folder it is joined to: absolute
// (either separator, or a drive) or with a ".." part.
bool LeavesFolder(const std::string& name)
{
    if (name.empty())
        return false;
    // The second character is tested only when there is one, and a colon there counts as a drive
    // even without a separator after it, as in "C:part".
    if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'))
        return true;
    // Walks the name part by part, splitting at both kinds of separator whatever the platform.
    // Only a whole part equal to ".." counts: "a/../b" is caught at its second part, while "a..b"
    // is one part and passes. A trailing separator yields one last empty part, and then start
    // passes the end and the loop stops.
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Gives "logs" for "logs/run.bin". A bare "run.bin" has no parent and gives ".", since joining an
// empty folder with "/" and a name would point at the root directory.
std::string FolderOf(const std::string& fileName)
{
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

// Opens the log by name; its folder becomes the default place for files named inside the log. The
// verifier pointer is stored without a check here, NextStep tests it.
qvvBinPlayer::qvvBinPlayer(const std::string& fileName, qvVeskanVerifier* verifier,
                           const Options& options)
    : m_stream(new VerifierUtil::qvvBinInputStream(fileName, kCallLogCompressed)),
      m_verifier(verifier)
{
    SetFolders(fileName, options);
}

// Takes over a stream that is already open. The test is on m_stream because the parameter is empty
// after the move, and it must come before the stream is asked for its file name.
qvvBinPlayer::qvvBinPlayer(std::unique_ptr<VerifierUtil::qvvBinInputStream> stream,
                           qvVeskanVerifier* verifier, const Options& options)
    : m_stream(std::move(stream)), m_verifier(verifier)
{
    if (!m_stream)
        misc::ThrowNullPointerAccess();
    SetFolders(m_stream->GetFileName(), options);
}

// Defaulted here, where the stream's header is included, because unique_ptr needs the complete
// type to delete it.
qvvBinPlayer::~qvvBinPlayer() = default;

// The replay folder is settled first because the output folder falls back on it. With log
// "logs/run.bin" and no options both are "logs"; with just the replay folder set to "in", both are
// "in".
void qvvBinPlayer::SetFolders(const std::string& logName, const Options& options)
{
    m_replayFolder = options.m_replayFolder.empty() ? FolderOf(logName) : options.m_replayFolder;
    m_outputFolder = options.m_outputFolder.empty() ? m_replayFolder : options.m_outputFolder;
    m_allowForeignPaths = options.m_allowForeignPaths;
}

// Replays one block and returns its numbered text, or an empty string at the end of the log, at an
// end block, or after a damaged block. An exception from the payload or from the repeated call is
// passed on to the caller, who may call again: after a payload failure the next call returns an
// empty string, after a failed call it continues with the next block.
std::string qvvBinPlayer::NextStep()
{
    if (m_verifier == nullptr)
        throw misc::qvException(0, "Verifier==QV_NULL in qvvBinPlayer::NextStep", nullptr);
    // Past a damaged block every byte may be payload: the log ends there.
    if (m_failed)
        return std::string();

    uint32_t id = 0;
    try
    {
        // Running out of data is expected here, between two blocks, so a qvException from this
        // read means the end of the log and is not passed on.
        m_stream->GetBasicReader() >> id;
    }
    catch (const misc::qvException&)
    {
        m_text.clear();
        return std::string();
    }

    // These end blocks are handled before ReplayBlock: the verifier is told, the counter stays as
    // it is, and the empty result stops the caller. Block 48 makes the same call but returns a
    // numbered text, so the replay goes on past it.
    if (id == 12 || id == 13)
    {
        m_verifier->OnSimulationEnded();
        return std::string();
    }

    // Raised before the payload is touched; each case of ReplayBlock lowers it through read(). An
    // exception while it is still up means the stream stands somewhere inside a block.
    m_inPayload = true;
    try
    {
        ReplayBlock(id);
    }
    catch (...)
    {
        // Without this mark the next step would take leftover payload bytes for a block id.
        if (m_inPayload)
            m_failed = true;
        m_inPayload = false;
        throw;
    }
    // Reached only when ReplayBlock returns, so a block that throws takes no number. With the
    // counter at 4, "Reset()" comes back as "5: Reset()".
    ++m_counter;
    m_text = std::to_string(m_counter) + ": " + m_text;
    return m_text;
}

// Turns a file name from the log into the path to use, returning false if it is refused. The
// recorded folder is dropped and the bare name is joined to the output or replay folder: with
// "logs" as the folder, "stock.bin" gives "logs/stock.bin", while "../stock.bin" is refused. On
// refusal path stays unset and m_text holds the reason, so callers must break without writing
// their own text.
bool qvvBinPlayer::ResolvePath(const std::string& recorded, bool forWriting, std::string& path,
                               const char* operation)
{
    // With foreign paths allowed, the recorded path is used exactly as it stands and none of the
    // checks below run.
    if (m_allowForeignPaths)
    {
        path = recorded;
        return true;
    }
    const std::string name = misc::ExtractFileName(recorded.c_str());
    // The whole recorded name is tested, not just its last part, because the extraction would hide
    // a leading drive or a "..". An empty or dot name is refused as well, since it would denote a
    // folder and not a file.
    if (LeavesFolder(recorded) || name.empty() || name == "." || name == "..")
    {
        m_text = std::string(operation) + "(" + recorded +
                 ") refused: the file name leaves the replay folder";
        return false;
    }
    path = (forWriting ? m_outputFolder : m_replayFolder) + "/" + name;
    return true;
}

// Each case has the same three stages: read the payload into locals, call read(), then call the
// verifier and set the text. A new case must read every stored value, even unused ones, and must
// not read after read(), or a short read would no longer mark the log as damaged.
void qvvBinPlayer::ReplayBlock(uint32_t id)
{
    Payload in(*m_stream);
    qvVeskanVerifier& v = *m_verifier;
    // Called once the payload is read: from here on a failure is the call's,
    // and the log is still in step.
    auto read = [this]() { m_inPayload = false; };

    switch (id)
    {
    case 1:
    {
        MeshPtr mesh = in.Mesh();
        read();
        v.SetMesh(mesh);
        m_text = "SetMesh(mesh)";
        break;
    }
    case 2:
    {
        const bool enabled = in.Byte();
        const Point2 minimum = in.P2();
        const Point2 maximum = in.P2();
        read();
        v.SetConstrainArea(enabled, minimum, maximum);
        m_text = "SetConstrainArea(bool, min, max)";
        break;
    }
    case 3:
    {
        const int32_t operation = in.I32();
        read();
        v.SetOperation(operation);
        m_text = "SetOperation(toolID)";
        break;
    }
    case 4:
    {
        const int32_t operationId = in.I32();
        read();
        v.SetOperationId(operationId);
        m_text = "SetOperationID(ID)";
        break;
    }
    case 5:
    {
        const float red = in.F32();
        const float green = in.F32();
        const float blue = in.F32();
        read();
        v.SetToolColor(red, green, blue, kReplayToolAlpha);
        m_text = "SetToolColor(float, float, float)";
        break;
    }
    case 6:
    {
        const Point3 edge = in.P3();
        const Point3 nonCuttingEdge = in.P3();
        const Point3 arbor = in.P3();
        const Point3 holder = in.P3();
        read();
        v.SetToolColor(edge, nonCuttingEdge, arbor, holder, kReplayToolAlpha);
        m_text = "SetToolColor(edgeColor, ncEdgeColor, arborColor, holderColor)";
        break;
    }
    // The earliest linear cut stores both positions, then both axes, not two whole frames. The
    // axes are converted after read(), so an unusable axis fails this step alone.
    case 7:
    {
        Frame from;
        Frame to;
        from.m_position = in.P3();
        to.m_position = in.P3();
        const Point3 fromAxis = in.P3();
        const Point3 toAxis = in.P3();
        read();
        from.m_orientation = OrientationOfAxis(fromAxis);
        to.m_orientation = OrientationOfAxis(toAxis);
        v.Cut(from, to);
        m_text = FromTo("Cut", "", from, to);
        break;
    }
    // The four points are read and dropped just to reach the next block; no verifier call is made.
    case 8:
    {
        for (int i = 0; i < 4; ++i)
            in.P3();
        read();
        QVV_DEBUG_LOG("Warning: wire-cut method no longer exists in verifier-interface!");
        m_text = "WireCut(startXYZ, endXYZ, startUV, endUV)";
        break;
    }
    case 10:
    {
        MeshPtr mesh = in.Mesh();
        read();
        v.Combine(mesh);
        m_text = "Combine(mesh)";
        break;
    }
    case 11:
    {
        const Frame from = in.FrameValue();
        const Frame to = in.FrameValue();
        const Point3 centre = in.P3();
        const Point3 normal = in.P3();
        read();
        v.CircularCut(from, to, centre, normal);
        // The result is asked for straight after the cut, so that it belongs to this cut and not
        // to a later one.
        const int result = static_cast<int>(v.GetLastCutResult());
        m_text = Format("CircularCut(from (%1.4f/%1.4f/%1.4f), to(%1.4f/%1.4f/%1.4f), "
                        "point(%1.4f/%1.4f/%1.4f), normal(%1.4f/%1.4f/%1.4f)) returned %d",
                        from.m_position.x, from.m_position.y, from.m_position.z, to.m_position.x,
                        to.m_position.y, to.m_position.z, centre.x, centre.y, centre.z, normal.x,
                        normal.y, normal.z, result);
        break;
    }
    case 14:
    {
        const float red = in.F32();
        const float green = in.F32();
        const float blue = in.F32();
        const float alpha = in.F32();
        read();
        v.SetMeshColor(red, green, blue, alpha);
        m_text = Format("SetMeshColor(%1.2f,%1.2f,%1.2f,%1.2f)", red, green, blue, alpha);
        break;
    }
    case 15:
    {
        const float feed = in.F32();
        read();
        v.SetFeed(feed);
        m_text = Format("SetFeed(%f)", feed);
        break;
    }
    case 16:
    {
        const float speed = in.F32();
        read();
        v.SetSpindleSpeed(speed);
        m_text = Format("SetSpindleSpeed(%f)", speed);
        break;
    }
    case 17:
    {
        const int32_t mode = in.I32();
        read();
        v.SetMeshRenderMode(mode);
        m_text = Format("SetMeshRenderMode(%d)", mode);
        break;
    }
    case 18:
    {
        const bool visible = in.Byte();
        read();
        v.SetToolVisibility(visible);
        m_text = Format("SetToolVisibility(%d)", visible ? 1 : 0);
        break;
    }
    case 19:
    {
        const float precision = in.F32();
        read();
        v.SetPrecision(precision);
        m_text = Format("SetPrecision(%f)", precision);
        break;
    }
    // The block stores nothing but the mesh; both flags are fixed to true for every replayed
    // target.
    case 20:
    {
        MeshPtr mesh = in.Mesh();
        read();
        v.SetTarget(mesh, true, true);
        m_text = "SetTarget(mesh)";
        break;
    }
    case 21:
    {
        const bool visible = in.Byte();
        read();
        v.SetTargetVisibility(visible);
        m_text = Format("SetTargetVisibility(%d)", visible ? 1 : 0);
        break;
    }
    case 25:
    {
        const float offset = in.F32();
        read();
        v.SetDeviationOffset(offset);
        m_text = Format("SetDeviationOffset(%f)", offset);
        break;
    }
    case 26:
    {
        const bool edge = in.Byte();
        const bool arbor = in.Byte();
        const bool holder = in.Byte();
        read();
        v.SetMoveModes(edge, arbor, holder);
        m_text = Format("SetMoveModes(checkEdge=%d, checkArbor=%d, checkHolder=%d)", edge, arbor,
                        holder);
        // The older three-flag form without the non-cutting edge; block 27 stores four flags and
        // calls the four-flag overload.
        break;
    }
    case 27:
    {
        const bool edge = in.Byte();
        const bool nonCuttingEdge = in.Byte();
        const bool arbor = in.Byte();
        const bool holder = in.Byte();
        read();
        v.SetMoveModes(edge, nonCuttingEdge, arbor, holder);
        m_text = Format("SetMoveModes(checkEdge=%d, checkNCEdge=%d, checkArbor=%d, checkHolder=%d)",
                        edge, nonCuttingEdge, arbor, holder);
        break;
    }
    case 28:
    {
        const bool rapid = in.Byte();
        read();
        v.SetRapidMode(rapid);
        m_text = Format("SetRapidMode(%d)", rapid ? 1 : 0);
        break;
    }
    case 30:
    {
        const bool visible = in.Byte();
        read();
        v.SetWorkpieceVisibility(visible);
        m_text = "SetWorkpieceVisibility(bool)";
        break;
    }
    case 31:
    {
        const Point3 normal = in.P3();
        const float offset = in.F32();
        const bool enabled = in.Byte();
        read();
        v.SetSectionPlane(normal, offset, enabled);
        m_text = "SetSectionPlane(normalDirection, float, bool)";
        break;
    }
    case 32:
    {
        const int32_t mode = in.I32();
        read();
        v.SetSectionMode(mode);
        m_text = Format("SetSectionMode(%d)", mode);
        break;
    }
    case 33:
    {
        const int32_t x = in.I32();
        const int32_t y = in.I32();
        Point3 vertex = in.P3();
        float deviation = in.F32();
        read();
        // The block holds no move id, so a local takes its place, and what the call leaves in it
        // is dropped.
        float moveId = 0.0f;
        v.Select(x, y, vertex, deviation, moveId, kIdentityMatrix);
        m_text = "Select(x, y, vertex, deviation, matrix)";
        break;
    }
    case 34:
    {
        const Point3 colour = in.P3();
        read();
        v.SetLabelBackColor(colour);
        m_text = "SetLabelBackColor(Point3d color)";
        break;
    }
    case 35:
    {
        const Point3 colour = in.P3();
        read();
        v.SetLabelTextColor(colour);
        m_text = "SetLabelTextColor(Point3d color)";
        break;
    }
    case 36:
    {
        const float transparency = in.F32();
        read();
        v.SetLabelTransparency(transparency);
        m_text = Format("SetLabelTransparency(%f)", transparency);
        break;
    }
    case 37:
    {
        const int32_t mode = in.I32();
        read();
        v.SetDrawMode(static_cast<qvVeskanVerifier::WorkpieceDrawModes>(mode));
        m_text = Format("SetDrawMode(%d)", mode);
        break;
    }
    // An older form of block 63 with a whole move number. It goes to the same SetMoveID as a
    // float, which holds whole numbers exactly up to 16777216, while the text prints the recorded
    // integer.
    case 38:
    {
        const int32_t moveNumber = in.I32();
        read();
        v.SetMoveID(static_cast<float>(moveNumber));
        m_text = Format("SetMoveNumber(%d)", moveNumber);
        break;
    }
    case 39:
    {
        const std::string description = in.Text();
        read();
        v.SetMoveDescription(description);
        m_text = "SetMoveDescription(\"" + description + "\")";
        break;
    }
    case 40:
    {
        const int32_t chunk = in.I32();
        read();
        v.DeleteChunk(chunk);
        m_text = Format("DeleteChunk(%d)", chunk);
        break;
    }
    case 42:
    {
        const int32_t model = in.I32();
        read();
        v.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
        m_text = Format("ForceDataModel(%d)", model);
        break;
    }
    case 43:
    {
        const int32_t toolId = in.I32();
        cadcam::qvConstToolPtr tool = in.Tool();
        read();
        v.SetTool(tool, toolId);
        m_text = Format("SetTool(tool,%d)", toolId);
        break;
    }
    // Unlike block 7 this one stores complete frames with quaternions, and its text ends with the
    // cut's result.
    case 44:
    {
        const Frame from = in.FrameValue();
        const Frame to = in.FrameValue();
        read();
        v.Cut(from, to);
        const int result = static_cast<int>(v.GetLastCutResult());
        m_text = FromTo("Cut", "", from, to) + Format(" returned %d", result);
        break;
    }
    // A buffered cut has no result in its text; the results recorded for the buffer are in block
    // 46.
    case 45:
    {
        const Frame from = in.FrameValue();
        const Frame to = in.FrameValue();
        read();
        v.BufferedCut(from, to);
        m_text = FromTo("BufferedCut", "", from, to);
        break;
    }
    case 46:
    {
        // Taken as the bytes hold them: a count beyond the data ends at the
        // short read, before it can size anything.
        const uint32_t count = in.Size();
        qvVeskanVerifier::VerificationResultVector results;
        for (uint32_t i = 0; i < count; ++i)
        {
            qvVeskanVerifier::VerificationResult result;
            result.m_collisionMask = in.I32();
            result.m_cut = in.Byte();
            // The block stores just the mask and the cut flag of each entry, so the other two
            // fields get fixed placeholder values.
            result.m_moveId = -1.0f;
            result.m_toolId = INT32_MIN;
            results.push_back(result);
        }
        read();
        v.SimulateBufferedCuts(results);
        m_text = "SimulateBufferedCuts(VerificationResultVector)";
        break;
    }
    case 47:
    {
        const Frame from = in.FrameValue();
        const Frame to = in.FrameValue();
        const Point3 centre = in.P3();
        const Point3 normal = in.P3();
        read();
        v.BufferedCircularCut(from, to, centre, normal);
        m_text = FromTo("BufferedCircularCut", " ", from, to);
        break;
    }
    case 48:
        read();
        v.OnSimulationEnded();
        m_text = "OnSimulationEnded()";
        break;
    case 49:
    {
        const bool edge = in.Byte();
        const bool nonCuttingEdge = in.Byte();
        const bool arbor = in.Byte();
        const bool holder = in.Byte();
        read();
        v.SetCuttingPart(edge, nonCuttingEdge, arbor, holder);
        m_text = Format("SetCuttingPart(bEdge=%d, bNCEdge=%d, bArbor=%d, bHolder=%d)", edge,
                        nonCuttingEdge, arbor, holder);
        break;
    }
    case 51:
    {
        // The list grows entry by entry and nothing is reserved from the count, as in block 46.
        // Each entry is an id followed by its tool, the same order as in block 43.
        const uint32_t count = in.Size();
        qvVeskanVerifier::SetToolsParameters tools;
        for (uint32_t i = 0; i < count; ++i)
        {
            qvVeskanVerifier::ToolParameters tool;
            tool.m_toolId = in.I32();
            tool.m_tool = in.Tool();
            tools.push_back(tool);
        }
        read();
        v.SetTools(tools);
        m_text = "SetTools(qvVeskanVerifier::SetToolsParameters)";
        break;
    }
    case 52:
    {
        // Stored as a size, so it takes 4 or 8 bytes depending on the file; reading it with I32
        // would lose step in files with 64-bit sizes.
        const int index = static_cast<int>(in.Size());
        read();
        v.SetCurrentCutTool(index);
        m_text = Format("SetCurrentCutTool(indexInArray=%d)", index);
        break;
    }
    case 53:
    {
        const float tol = in.F32();
        read();
        v.SetCollisionTolerance(tol);
        m_text = Format("SetCollisionTolerance(%f)", tol);
        break;
    }
    case 54:
        read();
        v.IncreaseZoom();
        m_text = "IncreaseZoom()";
        break;
    case 55:
        read();
        v.DecreaseZoom();
        m_text = "DecreaseZoom()";
        break;
    case 56:
        read();
        v.MarkChunks();
        m_text = "MarkChunks()";
        break;
    case 60:
    {
        // The points are stored as floats here, so all eight values are read in one run: two
        // scalars, then the first point at 2 to 4 and the second at 5 to 7.
        float values[8];
        for (float& value : values)
            value = in.F32();
        read();
        v.SetStockCylinder(values[0], values[1], Point3(values[2], values[3], values[4]),
                           Point3(values[5], values[6], values[7]));
        m_text = "SetStockCylinder";
        break;
    }
    case 61:
    {
        float values[6];
        for (float& value : values)
            value = in.F32();
        read();
        v.SetStockCube(values[0], values[1], values[2], values[3], values[4], values[5]);
        m_text = "SetStockCube";
        break;
    }
    case 62:
    {
        const float tol = in.F32();
        read();
        v.SetTargetTolerance(tol);
        m_text = Format("SetTargetTolerance(%f)", tol);
        break;
    }
    case 63:
    {
        const float moveId = in.F32();
        read();
        v.SetMoveID(moveId);
        m_text = Format("SetMoveID(%.6f)", moveId);
        break;
    }
    // Drawing is not repeated; the block has no payload and only leaves a line in the output.
    case 64:
        read();
        m_text = "Draw() (skipped)";
        break;
    case 65:
        read();
        v.SetReset();
        m_text = "Reset()";
        break;
    case 66:
        read();
        v.ResetToInitialStock();
        m_text = "ResetToInitialStock()";
        break;
    case 67:
    // Both thread cuts share one payload layout, and the id alone decides between the direct and
    // the buffered call.
    case 68:
    {
        const Frame from = in.FrameValue();
        const Frame to = in.FrameValue();
        const float pitch = in.F32();
        const float offset = in.F32();
        const bool helical = in.Byte();
        read();
        if (id == 67)
            v.ThreadCut(from, to, pitch, offset, helical);
        else
            v.BufferedThreadCut(from, to, pitch, offset, helical);
        m_text = FromTo(id == 67 ? "ThreadCut" : "BufferedThreadCut", "", from, to);
        break;
    }
    // The colour is read to stay in step and shown in the text, but no verifier call follows.
    case 69:
    {
        const float red = in.F32();
        const float green = in.F32();
        const float blue = in.F32();
        const float alpha = in.F32();
        read();
        m_text = Format("SetSharpEdgeColor(%1.4f,%1.4f,%1.4f,%1.4f)", red, green, blue, alpha);
        break;
    }
    case 71:
    {
        const float tol = in.F32();
        read();
        v.SetInitialStockTolerance(tol);
        m_text = Format("SetInitialStockTolerance(%f)", tol);
        break;
    }
    case 72:
        read();
        v.ActivateThreads();
        break;
    case 73:
    {
        // The recorded handler belonged to the recording host.
        const int32_t address = in.I32();
        read();
        v.ActivateThreads();
        m_text = "ActivateThreadsWithHandler_Deserialize with handler address: " +
                 std::to_string(address);
        break;
    }
    case 74:
        read();
        v.SuspendThreads();
        break;
    case 75:
    {
        const uint32_t value = in.U32();
        read();
        // 1 selects Y and 2 selects Z; any other value, 0 or 7 alike, selects X.
        v.SetTurningRotaryAxis(value == 1   ? qvVeskanVerifier::TRA_Y
                               : value == 2 ? qvVeskanVerifier::TRA_Z
                                            : qvVeskanVerifier::TRA_X);
        break;
    }
    case 76:
    {
        const int32_t value = in.I32();
        read();
        // Values other than 0 and 1 are passed on as 2, while the text keeps the recorded number:
        // a stored 5 calls with 2 and prints 5.
        v.SetTurningSpindleMode(value == 0 ? 0 : value == 1 ? 1 : 2);
        m_text = "SetTurningSpindleMode " + std::to_string(value);
        break;
    }
    case 77:
    {
        const int32_t x = in.I32();
        const int32_t y = in.I32();
        in.F32(); // the recording's matrix; the replay picks through the identity
        const bool wantPosition = in.Byte();
        const bool wantNormal = in.Byte();
        const bool wantMoveId = in.Byte();
        read();
        Point3 position;
        Point3 normal;
        float moveId = 0.0f;
        // An output the recording did not ask for is passed as null, so the call has the same
        // shape as the recorded one. What it finds is discarded.
        v.SelectSurfaceInfo(x, y, kIdentityMatrix, wantPosition ? &position : nullptr,
                            wantNormal ? &normal : nullptr, wantMoveId ? &moveId : nullptr);
        m_text = "SelectSurfaceInfo(...)";
        break;
    }
    case 78:
        read();
        v.DeleteMeasurementPoint(kAllMeasurements);
        break;
    case 79:
        read();
        v.DeleteMeasurementDistance(kAllMeasurements);
        break;
    case 80:
        read();
        v.CalculateGougeExcess();
        break;
    case 81:
    case 82:
    {
        const bool edge = in.Byte();
        const bool nonCuttingEdge = in.Byte();
        const bool arbor = in.Byte();
        const bool holder = in.Byte();
        read();
        if (id == 81)
            v.SetCurrentToolMoveModes(edge, nonCuttingEdge, arbor, holder);
        else
            v.SetCurrentToolCuttingPart(edge, nonCuttingEdge, arbor, holder);
        break;
    }
    case 83:
    case 91:
    // Of these three, only 91 writes a file, so it alone resolves against the output folder; the
    // other two read from the replay folder.
    case 93:
    {
        const std::string recorded = in.Text();
        read();
        const char* operation = id == 83   ? "LoadSimulation"
                                : id == 91 ? "SerializeCurrentStock"
                                           : "DeserializeCurrentStock";
        std::string path;
        // A refused name still counts as a completed step: the refusal text is numbered and the
        // replay goes on.
        if (!ResolvePath(recorded, id == 91, path, operation))
            break;
        // Anything thrown here is turned into a text, so a stock or simulation file that cannot be
        // handled does not stop the replay. Blocks 84 to 86 have no such guard, and their
        // exceptions reach the caller of NextStep.
        try
        {
            if (id == 83)
                v.LoadSimulation(path);
            else if (id == 91)
                v.SerializeCurrentStock(path, false);
            else
                v.DeserializeCurrentStock(path, false);
        }
        catch (...)
        {
            m_text = std::string("Could not execute ") + operation + "(" + recorded + ")";
        }
        break;
    }
    case 84:
    {
        const std::string recorded = in.Text();
        read();
        std::string path;
        if (ResolvePath(recorded, true, path, "SaveSimulation"))
            v.SaveSimulation(path);
        break;
    }
    case 85:
    case 86:
    {
        const std::string recorded = in.Text();
        const bool compressed = in.Byte();
        read();
        // Block 85 writes the move list to the output folder and 86 reads one from the replay
        // folder; the flag picks the folder, the name in a refusal and the call.
        const bool writing = id == 85;
        std::string path;
        if (!ResolvePath(recorded, writing, path,
                         writing ? "SerializeSimulatedMoveList" : "DeserializeSimulatedMoveList"))
            break;
        if (writing)
            v.SerializeSimulatedMoveList(path, compressed);
        else
            v.DeserializeSimulatedMoveList(path, compressed);
        break;
    }
    case 87:
    {
        // The callback itself cannot be replayed; the block only reports.
        const std::array<bool, 4> parts = in.ToolParts();
        const bool forXYZ = in.Byte();
        const bool forZXY = in.Byte();
        const bool forYZX = in.Byte();
        read();
        // The labels run arbor, cutting, holder, non-cutting, but ToolParts returns cutting,
        // non-cutting, arbor, holder, hence the indices 2, 0, 3, 1.
        m_text = Format("SetCuttingResultCallback_And_GetTransformationInfo"
                        "tool_part_selector.IsArborPart(): %d"
                        "; tool_part_selector.IsCuttingPart(): %d"
                        "; tool_part_selector.IsHolderPart(): %d"
                        "; tool_part_selector.IsNonCuttingPart(): %d"
                        "; pResultsForXYZ: %d; pResultsForZXY: %d; pResultsForYZX: %d",
                        parts[2], parts[0], parts[3], parts[1], forXYZ, forZXY, forYZX);
        break;
    }
    case 88:
    {
        const float sliceThickness = in.F32();
        read();
        v.StartEngagmentTracking(sliceThickness);
        m_text = Format("StartEngagmentTracking: %f", sliceThickness);
        break;
    }
    case 89:
        read();
        v.StopEngagmentTracking();
        m_text = "StopEngagmentTracking: ";
        break;
    // The stream variants, here and in block 92, carry no file name to work with, so they are
    // reported and not repeated.
    case 90:
        read();
        m_text = "SerializeCurrentStock (stream)";
        break;
    case 92:
        read();
        m_text = "DeserializeCurrentStock(stream)";
        break;
    case 94:
    {
        const bool mark = in.Byte();
        read();
        v.SetMarkCollidingElements(mark);
        break;
    }
    case 95:
    case 96:
    {
        const float distance = in.F32();
        // The distance is stored before the points, although the calls take it last.
        const std::vector<Point3> points = in.Points();
        read();
        if (id == 95)
            v.DeleteChunksNotTouching(points, distance);
        else
            v.DeleteChunksTouching(points, distance);
        m_text = Format("%s(%f) ", id == 95 ? "DeleteChunksNotTouching" : "DeleteChunksTouching",
                        distance);
        break;
    }
    case 97:
    {
        const int32_t mode = in.I32();
        read();
        v.GetColorScheme(static_cast<qvVeskanVerifier::WorkpieceDrawModes>(mode));
        m_text = Format("GetColorScheme(%d)", mode);
        break;
    }
    case 98:
    {
        const bool markOnly = in.Byte();
        read();
        v.SetMarkCollidingElementsOnly(markOnly);
        m_text = Format("SetMarkCollidingElementsOnly(%d)", markOnly ? 1 : 0);
        break;
    }
    case 99:
    {
        read();
        // The outputs exist for the text alone, which shows the volume and how many angles each
        // list holds.
        float volume = 0.0f;
        qvVeskanVerifier::EngagementAngles heightAngles;
        qvVeskanVerifier::EngagementAngles radiusAngles;
        v.GetEngagementAngles(volume, heightAngles, radiusAngles);
        m_text =
            Format("GetEngagementAngles: volume=%f, heightAngles=%d, radiusAngles=%d", volume,
                   static_cast<int>(heightAngles.size()), static_cast<int>(radiusAngles.size()));
        break;
    }
    case 100:
    {
        const float tol = in.F32();
        read();
        v.SetRapidTolerance(tol);
        m_text = Format("SetRapidTolerance(%f)", tol);
        break;
    }
    case 101:
    {
        const float tol = in.F32();
        read();
        v.SetRapidAccelerationTolerance(tol);
        m_text = Format("SetRapidAccelerationTolerance(%f)", tol);
        break;
    }
    default:
        // The length of an unknown payload cannot be known, so the block cannot be skipped. The
        // exception leaves before read() is called, which makes NextStep treat the log as damaged
        // from here on.
        throw misc::qvException(0, "Unknown function Block-Id read in qvvBinPlayer::Deserialize",
                                nullptr);
    }
}

} // namespace Verifier
