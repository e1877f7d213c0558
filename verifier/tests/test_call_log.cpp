// The call log: every block the recorder writes comes back through the
// player as the same call with the same arguments and its step text; the
// player's ends, failures and file-name rules; recording from two threads.
#include "fuzz/fuzz_call_log_inputs.h"

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/qvvBinPlayer.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvCallLogPointList.h"
#include "verifier/simulation/qvvArchiveRegistrations.h"
#include "verifier/util/qvvBinStreams.h"

#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_call_log
{

namespace
{

typedef cadcam::qvTPoint2d<float> P2;
typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Frame<float> Frame;
typedef MATH::Quaternion<float> Quat;
typedef cadcam::qvTMesh<float> FloatMesh;
typedef misc::qvAutoPointer<FloatMesh> MeshPtr;
typedef Verifier::qvvBinRecorder Recorder;
typedef Verifier::qvvBinPlayer Player;

const char* const kUnknownBlock = "Unknown function Block-Id read in qvvBinPlayer::Deserialize";

// ------------------------------------------------------------ formatting

std::string Str(float value)
{
    // Nine significant digits are enough to tell any two different float values apart, so equal
    // text means equal values. 0.1f becomes 0.100000001, which is why the expected texts below
    // carry such digits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}
std::string Str(int value)
{
    return std::to_string(value);
}
std::string Str(bool value)
{
    return value ? "1" : "0";
}
std::string Str(const std::string& value)
{
    // The quotes mark where the text starts and ends, so an empty string still shows. Quotes
    // inside the value are not escaped: G1 X10 "a" is written as "G1 X10 "a"".
    return "\"" + value + "\"";
}
std::string Str(const P2& p)
{
    return "(" + Str(p.x) + "," + Str(p.y) + ")";
}
std::string Str(const P3& p)
{
    return "(" + Str(p.x) + "," + Str(p.y) + "," + Str(p.z) + ")";
}
std::string Str(const Frame& f)
{
    // The quaternion is written with w first, the same order as in the Quat constructor calls of
    // kFrom and kTo.
    const Quat& q = f.m_orientation;
    return "[" + Str(f.m_position) + " q(" + Str(q.w) + "," + Str(q.x) + "," + Str(q.y) + "," +
           Str(q.z) + ")]";
}
std::string Str(const MeshPtr& mesh)
{
    // A null mesh has to be caught here, since the lines below dereference the pointer.
    if (mesh.IsNull())
        return "null";
    // Writes the units, then the points in list order, then per triangle its three indices and its
    // normal. A change in any of these, or in their order, changes the text; kMeshText shows a
    // full example.
    std::string text = "mesh(" + Str(static_cast<int>(mesh->GetUnits()));
    for (const P3& point : *mesh->GetPointList())
        text += Str(point);
    for (const auto& triangle : *mesh->GetTriangleList())
        text += "<" + Str(static_cast<int>(triangle.m_vertexIndex[0])) + " " +
                Str(static_cast<int>(triangle.m_vertexIndex[1])) + " " +
                Str(static_cast<int>(triangle.m_vertexIndex[2])) + " " + Str(triangle.m_normal) +
                ">";
    return text + ")";
}
std::string Str(const cadcam::qvConstToolPtr& tool)
{
    // Tested before the cast so that a missing tool and a tool of another type give different
    // texts, "null" and "tool".
    if (tool.IsNull())
        return "null";
    // The values of a wire tool alone are written out. For any other type the comparison shows
    // only that some tool arrived, so the tests use wire tools where the content matters.
    const cadcam::qvWireTool* wire = dynamic_cast<const cadcam::qvWireTool*>(tool.GetPointer());
    if (wire == nullptr)
        return "tool";
    return "wire(" + Str(wire->GetFirstValue()) + "," + Str(wire->GetSecondValue()) + "," +
           Str(static_cast<int>(wire->GetUnits())) + ")";
}
std::string Str(const qvVeskanVerifier::VerificationResultVector& results)
{
    // Writes all four fields of each result, also those a block does not store. Those then show
    // the defaults of a new result, as in the row for block 46.
    std::string text = "{";
    for (const auto& r : results)
        text += "[" + Str(r.m_collisionMask) + " " + Str(r.m_cut) + " " + Str(r.m_moveId) + " " +
                Str(r.m_toolId) + "]";
    return text + "}";
}
std::string Str(const qvVeskanVerifier::SetToolsParameters& tools)
{
    std::string text = "{";
    for (const auto& t : tools)
        text += "[" + Str(t.m_tool) + " " + Str(t.m_toolId) + "]";
    return text + "}";
}
std::string Str(const std::vector<P3>& points)
{
    std::string text = "{";
    for (const P3& p : points)
        text += Str(p);
    return text + "}";
}
// Only the identity is ever replayed.
std::string Str(const float* matrix)
{
    if (matrix == nullptr)
        return "null";
    // The diagonal of a 4 x 4 matrix in a flat array lies at 0, 5, 10 and 15, the indices
    // divisible by 5. The comparison is exact, so a matrix with the slightest deviation is written
    // as "matrix".
    for (int i = 0; i < 16; ++i)
        if (matrix[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return "matrix";
    return "identity";
}
template <class T> std::string Given(const T* pointer)
{
    // For output pointers only null or not null is of interest, so the target is never read. The
    // result is a std::string that Call passes through Str, hence the quotes in the expected "out"
    // and "null".
    return pointer != nullptr ? "out" : "null";
}

// ------------------------------------------------------------ the fake

// Writes down each call it gets, with its arguments, in order. Throws on the
// operation named in m_failOn.
class RecordingVerifier : public qvfuzz::SilentVerifier
{
public:
    // Grows until a test clears it. Tests that replay several logs with one fixture clear it
    // before each replay.
    std::vector<std::string> m_calls;
    // Compared with the bare method name, without arguments. While it is empty no call fails,
    // because each call passes a non-empty name.
    std::string m_failOn;
    // The answer of GetLastCutResult. It reaches the step texts of Cut and CircularCut as
    // "returned 6" when a test sets 6 here.
    uint32_t m_lastCutResult = 0;
    qvVeskanVerifier::VerificationResultVector m_buffered;

    // Turns a call into text such as SetFeed(100) and stores it. The Str overloads must stand
    // above this template: for built-in types, and for types whose own namespace has no Str, only
    // the overloads declared before it are found.
    template <class... A> void Call(const char* name, const A&... args)
    {
        // The fold over the comma operator runs from left to right, so the arguments appear in
        // call order and the comma is put before each one but the first. With no arguments the
        // result is just the name and "()".
        std::string text = std::string(name) + "(";
        bool first = true;
        ((text += (first ? "" : ","), text += Str(args), first = false), ...);
        // Stored before the failure check, so a call that throws is still found in m_calls.
        m_calls.push_back(text + ")");
        if (m_failOn == name)
            throw misc::qvException(77, std::string("failed ") + name, nullptr);
    }

    using qvfuzz::SilentVerifier::DeserializeCurrentStock;
    using qvfuzz::SilentVerifier::SerializeCurrentStock;

    int ForceDataModel(WorkpieceRepresentation r) override
    {
        // Call returns nothing; the comma operator then supplies the method's own result. The
        // other overrides with a return value work the same way.
        return Call("ForceDataModel", int(r)), 0;
    }
    void SetPrecision(float p) override { Call("SetPrecision", p); }
    void SetMesh(MeshPtr mesh) override { Call("SetMesh", mesh); }
    void SetStockCylinder(float h, float r, P3 b, P3 a) override
    {
        Call("SetStockCylinder", h, r, b, a);
    }
    void SetStockCube(float a, float b, float c, float d, float e, float f) override
    {
        Call("SetStockCube", a, b, c, d, e, f);
    }
    void SetConstrainArea(bool e, P2 a, P2 b) override { Call("SetConstrainArea", e, a, b); }
    void SetTool(cadcam::qvConstToolPtr t, int id) override { Call("SetTool", t, id); }
    void SetTools(const SetToolsParameters& t) override { Call("SetTools", t); }
    void SetToolColor(P3 a, P3 b, P3 c, P3 d, float alpha) override
    {
        Call("SetToolColor", a, b, c, d, alpha);
    }
    // Both overloads log the same name, so only the arguments tell them apart: four colours and an
    // alpha here above, four plain numbers in this one.
    void SetToolColor(float r, float g, float b, float a) override
    {
        Call("SetToolColor", r, g, b, a);
    }
    void SetToolVisibility(bool v) override { Call("SetToolVisibility", v); }
    void SetOperation(int o) override { Call("SetOperation", o); }
    void SetOperationId(int o) override { Call("SetOperationId", o); }
    int SetFeed(float f) override { return Call("SetFeed", f), 0; }
    int SetSpindleSpeed(float s) override { return Call("SetSpindleSpeed", s), 0; }
    void SetTurningRotaryAxis(TurningRotaryAxis a) override
    {
        Call("SetTurningRotaryAxis", int(a));
    }
    void SetTurningSpindleMode(int m) override { Call("SetTurningSpindleMode", m); }
    int SetTarget(MeshPtr m, bool a, bool b) override { return Call("SetTarget", m, a, b), 0; }
    int SetTargetVisibility(bool v) override { return Call("SetTargetVisibility", v), 0; }
    void CalculateGougeExcess() override { Call("CalculateGougeExcess"); }
    void SetTargetTolerance(float t) override { Call("SetTargetTolerance", t); }
    void SetCollisionTolerance(float t) override { Call("SetCollisionTolerance", t); }
    void SetRapidTolerance(float t) override { Call("SetRapidTolerance", t); }
    void SetRapidAccelerationTolerance(float t) override
    {
        Call("SetRapidAccelerationTolerance", t);
    }
    void SetInitialStockTolerance(float t) override { Call("SetInitialStockTolerance", t); }
    bool Cut(const Frame& a, const Frame& b) override { return Call("Cut", a, b), true; }
    void SetCurrentCutTool(int i) override { Call("SetCurrentCutTool", i); }
    // The question itself is logged too. This is how the expected calls of blocks 11 and 44 show
    // that the player asks for the result after the cut.
    uint32_t GetLastCutResult() override { return Call("GetLastCutResult"), m_lastCutResult; }
    void BufferedCut(const Frame& a, const Frame& b) override { Call("BufferedCut", a, b); }
    VerificationResultVector& SimulateBufferedCuts(VerificationResultVector& r) override
    {
        // Logs the vector as it was handed in, before any simulation could fill it. The text
        // therefore shows what the player read from the log.
        Call("SimulateBufferedCuts", r);
        return r;
    }
    void OnSimulationEnded() override { Call("OnSimulationEnded"); }
    int SetMoveModes(bool a, bool b, bool c, bool d) override
    {
        return Call("SetMoveModes", a, b, c, d), 0;
    }
    // The version without the second flag of the longer overload. Blocks 26 and 27 must each reach
    // the right one, and the number of logged flags shows which was called.
    int SetMoveModes(bool a, bool b, bool c) override { return Call("SetMoveModes", a, b, c), 0; }
    void SetCurrentToolMoveModes(bool a, bool b, bool c, bool d) override
    {
        Call("SetCurrentToolMoveModes", a, b, c, d);
    }
    int SetCuttingPart(bool a, bool b, bool c, bool d) override
    {
        return Call("SetCuttingPart", a, b, c, d), 0;
    }
    void SetCurrentToolCuttingPart(bool a, bool b, bool c, bool d) override
    {
        Call("SetCurrentToolCuttingPart", a, b, c, d);
    }
    int SetRapidMode(bool r) override { return Call("SetRapidMode", r), 0; }
    bool Combine(MeshPtr m) override { return Call("Combine", m), true; }
    bool CircularCut(const Frame& a, const Frame& b, const P3& c, const P3& n) override
    {
        return Call("CircularCut", a, b, c, n), true;
    }
    void BufferedCircularCut(const Frame& a, const Frame& b, const P3& c, const P3& n) override
    {
        Call("BufferedCircularCut", a, b, c, n);
    }
    bool ThreadCut(const Frame& a, const Frame& b, float p, float o, bool h) override
    {
        return Call("ThreadCut", a, b, p, o, h), true;
    }
    void BufferedThreadCut(const Frame& a, const Frame& b, float p, float o, bool h) override
    {
        Call("BufferedThreadCut", a, b, p, o, h);
    }
    int SetReset() override { return Call("SetReset"), 0; }
    void ResetToInitialStock() override { Call("ResetToInitialStock"); }
    void Draw() override { Call("Draw"); }
    void SetDrawMode(WorkpieceDrawModes m) override { Call("SetDrawMode", int(m)); }
    int SetMeshRenderMode(int m) override { return Call("SetMeshRenderMode", m), 0; }
    int SetWorkpieceVisibility(bool v) override { return Call("SetWorkpieceVisibility", v), 0; }
    void SetMeshColor(float r, float g, float b, float a) override
    {
        Call("SetMeshColor", r, g, b, a);
    }
    qvVeskanVerifierColorScheme* GetColorScheme(WorkpieceDrawModes m) override
    {
        // Returns a null scheme, so the replay of block 97 has to produce its text without one.
        return Call("GetColorScheme", int(m)), nullptr;
    }
    void SetSharpEdgeColor(float r, float g, float b, float a) override
    {
        Call("SetSharpEdgeColor", r, g, b, a);
    }
    void SetMarkCollidingElements(bool m) override { Call("SetMarkCollidingElements", m); }
    void SetMarkCollidingElementsOnly(bool m) override { Call("SetMarkCollidingElementsOnly", m); }
    void SetSectionPlane(P3 n, float o, bool e) override { Call("SetSectionPlane", n, o, e); }
    void SetSectionMode(int m) override { Call("SetSectionMode", m); }
    bool Select(int x, int y, P3& v, float& d, float& m, const float* matrix) override
    {
        // The reference parameters are logged with the values they come in with. Block 33 stores a
        // vertex and a deviation, and these must arrive here; the values are not changed and the
        // answer is "nothing selected".
        return Call("Select", x, y, v, d, m, matrix), false;
    }
    bool SelectSurfaceInfo(int x, int y, const float* matrix, P3* p, P3* n, float* m) override
    {
        // The matrix is compared by value through Str, the three output pointers by presence
        // alone, because block 77 stores only whether each was given.
        return Call("SelectSurfaceInfo", x, y, matrix, Given(p), Given(n), Given(m)), false;
    }
    void IncreaseZoom() override { Call("IncreaseZoom"); }
    void DecreaseZoom() override { Call("DecreaseZoom"); }
    void DeleteMeasurementPoint(int i) override { Call("DeleteMeasurementPoint", i); }
    void DeleteMeasurementDistance(int i) override { Call("DeleteMeasurementDistance", i); }
    void SetLabelBackColor(const P3& c) override { Call("SetLabelBackColor", c); }
    void SetLabelTextColor(const P3& c) override { Call("SetLabelTextColor", c); }
    void SetLabelTransparency(float t) override { Call("SetLabelTransparency", t); }
    void SetDeviationOffset(float o) override { Call("SetDeviationOffset", o); }
    void SetMoveID(float m) override { Call("SetMoveID", m); }
    void SetMoveDescription(std::string d) override { Call("SetMoveDescription", d); }
    int MarkChunks() override { return Call("MarkChunks"), 0; }
    int DeleteChunk(int c) override { return Call("DeleteChunk", c), 0; }
    void DeleteChunksNotTouching(const std::vector<P3>& p, float d) override
    {
        Call("DeleteChunksNotTouching", p, d);
    }
    void DeleteChunksTouching(const std::vector<P3>& p, float d) override
    {
        Call("DeleteChunksTouching", p, d);
    }
    void LoadSimulation(std::string f) override { Call("LoadSimulation", f); }
    void SaveSimulation(std::string f) override { Call("SaveSimulation", f); }
    // Overriding one overload hides any others of that name in the base class. The using
    // declarations at the top of the class bring them back.
    void SerializeCurrentStock(std::string f, bool c) override
    {
        Call("SerializeCurrentStock", f, c);
    }
    void DeserializeCurrentStock(std::string f, bool c) override
    {
        Call("DeserializeCurrentStock", f, c);
    }
    void SerializeSimulatedMoveList(std::string f, bool c) override
    {
        Call("SerializeSimulatedMoveList", f, c);
    }
    void DeserializeSimulatedMoveList(std::string f, bool c) override
    {
        Call("DeserializeSimulatedMoveList", f, c);
    }
    void ActivateThreadsWithHandler(qvThreadHandlerInterface*) override
    {
        // The handler is not logged, but the name differs from ActivateThreads. A replay of block
        // 73 that called this method instead of the plain one would be noticed.
        Call("ActivateThreadsWithHandler");
    }
    void ActivateThreads() override { Call("ActivateThreads"); }
    void SuspendThreads() override { Call("SuspendThreads"); }
    void StartEngagmentTracking(float s) override { Call("StartEngagmentTracking", s); }
    void GetEngagementAngles(float& v, EngagementAngles& h, EngagementAngles& r) override
    {
        // The parameters are pure outputs, so there is nothing worth logging. The fixed answer,
        // volume 2.5 with three height angles and one radius angle, comes back in the step text of
        // block 99.
        Call("GetEngagementAngles");
        v = 2.5f;
        h.assign(3, {});
        r.assign(1, {});
    }
    void StopEngagmentTracking() override { Call("StopEngagmentTracking"); }
};

// ------------------------------------------------------------ fixtures

MeshPtr MakeMesh()
{
    // The coordinates are picked to expose lost precision: values with no exact binary form, a
    // very small and a very large one, and a negative zero, which Str writes as -0. kMeshText must
    // be changed together with these numbers.
    misc::qvAutoPointer<FloatMesh::PointList> points(new FloatMesh::PointList{
        P3(0.1f, -2.7f, 3e-8f), P3(1e30f, 0.3f, -0.0f), P3(-5.5f, 7.25f, 1.0f / 3.0f)});
    misc::qvAutoPointer<FloatMesh::TriangleList> triangles(
        new FloatMesh::TriangleList{{0, 1, 2, P3(0.6f, 0.0f, 0.8f)}});
    // INCH appears as the 2 at the start of kMeshText.
    return MeshPtr(new FloatMesh(points, triangles, measures::qvUnitsFactory::INCH));
}

// Makes a tool whose content Str can show. Wire(2.5f, 7.0f, INCH) is written as wire(2.5,7,2), and
// METRIC gives a 1 in the last place.
cadcam::qvConstToolPtr Wire(float first, float second, measures::qvUnitsFactory::Units units)
{
    return cadcam::qvConstToolPtr(new cadcam::qvWireTool(first, second, units));
}

// Both orientations have length 1: four times 0.25 here, and 0.36 + 0.64 in kTo. All position
// values have an exact binary form, so they appear unrounded in the texts.
const Frame kFrom(P3(1.25f, -2.5f, 3.0f), Quat(0.5f, 0.5f, 0.5f, 0.5f));
const Frame kTo(P3(4.0f, 5.5f, -6.125f), Quat(0.0f, 0.6f, 0.0f, 0.8f));
// The two frames as Str writes them, for the expected calls. 0.6 and 0.8 have no exact float form
// and show as 0.600000024 and 0.800000012.
const std::string kFromText = "[(1.25,-2.5,3) q(0.5,0.5,0.5,0.5)]";
const std::string kToText = "[(4,5.5,-6.125) q(0,0.600000024,0,0.800000012)]";
const std::string kMeshText =
    "mesh(2(0.100000001,-2.70000005,2.99999989e-08)(1.00000002e+30,0.300000012,-0)"
    "(-5.5,7.25,0.333333343)<0 1 2 (0.600000024,0,0.800000012)>)";
// The same two frames as the player's step texts show them: positions only, with four decimals. It
// is shared by the rows for Cut, BufferedCut, ThreadCut and BufferedThreadCut, so it starts
// directly with the bracket.
const char* const kCutText = "(from (1.2500/-2.5000/3.0000), to(4.0000/5.5000/-6.1250))";

// The payload of a verifier file: the header is 10 bytes, then the blocks.
std::string Header()
{
    // The lengths are passed explicitly because the bytes contain zeros. Taken as a plain C
    // string, the middle part would stop after its second byte and the header would come out too
    // short.
    return std::string("QVOR", 4) + std::string("\x7c\x01\x00\x00", 4) + std::string(2, '\0');
}

// Raw blocks as bytes, for the blocks no recorder writes and for damage.
struct Bytes
{
    // The bytes so far, without the file header; PlayBytes puts that in front. Each method appends
    // and returns the object, so that a block can be written as one chain.
    std::string m_bytes;
    Bytes& U32(uint32_t v)
    {
        // Copies the value in the machine's own byte order. The test that cuts an id apart expects
        // the low byte first: id 16 starts with the byte 0x10.
        m_bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& F32(float v)
    {
        m_bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& F64(double v)
    {
        m_bytes.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    // A point as three doubles, 24 bytes. Block 7 stores its positions and axes this way.
    Bytes& P3d(double x, double y, double z) { return F64(x).F64(y).F64(z); }
    Bytes& Byte(unsigned char v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& Text(const std::string& t)
    {
        // The length as four bytes, then the characters without a terminating zero. "run.sim"
        // gives the number 7 and seven characters, 11 bytes in all.
        U32(static_cast<uint32_t>(t.size()));
        m_bytes += t;
        return *this;
    }
};

// A player over an uncompressed log in memory; file names resolve in `folder`.
std::unique_ptr<Player> PlayBytes(const std::string& payload, qvVeskanVerifier* verifier,
                                  const Verifier::qvvBinPlayerOptions& options = {})
{
    // The payload must not bring its own header, since one is added here. The stream objects are
    // handed on by unique_ptr until the player owns them; the verifier stays with the caller and
    // has to live as long as the player steps.
    std::unique_ptr<misc::qvBinInputStream> memory(new qvtest::MemoryInput(Header() + payload));
    // The name does not open a file. It gives the player the folder /replay, against which the
    // file-name tests compare.
    std::unique_ptr<VerifierUtil::qvvBinInputStream> in(
        new VerifierUtil::qvvBinInputStream(std::move(memory), "/replay/log.csb"));
    return std::unique_ptr<Player>(new Player(std::move(in), verifier, options));
}

// The blocks of a recorded log as bytes (the file is packed).
std::string PayloadOf(const std::string& path)
{
    // The stream has dealt with the packing and the header once it is built, so the result starts
    // with the id of the first block. It can be shortened and given to PlayBytes or WriteRaw,
    // where the header is added again.
    VerifierUtil::qvvBinInputStream in(path, true);
    std::string bytes;
    try
    {
        // The loop has no exit of its own. The exception thrown when the data run out is the
        // normal end, and the bytes collected up to then are the result.
        for (;;)
        {
            char byte = 0;
            in.GetBasicReader() >> byte;
            bytes.push_back(byte);
        }
    }
    catch (const misc::qvException&)
    {
    }
    return bytes;
}

// Appends bytes as they are, with no length or id. The stream supplies the file header itself, so
// the bytes must begin with a block.
void WriteRaw(VerifierUtil::qvvBinOutputStream& out, const std::string& bytes)
{
    uint64_t count = bytes.size();
    out.GetBinStream().Write(bytes.data(), count);
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and with no
// logged calls. Within one test the log path stays the same and a second Record replaces the first
// log.
class CallLog : public ::testing::Test
{
protected:
    std::string LogPath() const { return m_folder.File("log.csb"); }

    // Records the calls into a new log ended by StopRecord.
    void Record(const std::function<void(Recorder&)>& calls, bool stop = true)
    {
        // With stop set to false the log has no end block. It then ends like one whose recording
        // broke off between two blocks.
        Recorder recorder(LogPath());
        calls(recorder);
        if (stop)
            recorder.RecordStopRecord();
        // Closed here so that the file is complete before the caller opens a player on the same
        // path.
        recorder.Close();
    }

    qvtest::TempFolder m_folder;
    // Players made in a test hold a plain pointer to this. As local variables of the test they are
    // gone before the fixture is destroyed.
    RecordingVerifier m_verifier;
};

// ------------------------------------------------------------ every block

struct WrittenBlock
{
    // The block id as text. It only labels a failure; the id that counts is the one the recorder
    // writes.
    const char* m_name;
    std::function<void(Recorder&)> m_record;
    // The calls expected on the verifier, joined with a bar when there is more than one. An empty
    // text means that the replay makes no call at all.
    std::string m_call;
    // Empty: the block keeps the previous text.
    std::string m_text;
};

// A new recorder method needs a row here to have its replay checked. The row names the recording,
// the calls it must lead to and the step text without its number.
const std::vector<WrittenBlock>& WrittenBlocks()
{
    typedef qvVeskanVerifier V;
    // Some rows are less plain. Blocks 64 and 69 are read and give a text, but no call. Block 5
    // stores three colour values and the replay adds an alpha of 0.5. The text of block 14 rounds
    // to two decimals, so 0.125 shows as 0.12 and 0.999 as 1.00, while the call still gets the
    // full values.
    static const std::vector<WrittenBlock> blocks = {
        {"1", [](Recorder& r) { r.RecordSetMesh(MakeMesh()); }, "SetMesh(" + kMeshText + ")",
         "SetMesh(mesh)"},
        {"2", [](Recorder& r) { r.RecordSetConstrainArea(true, P2(-1.5f, 2.0f), P2(3.0f, 1e-7f)); },
         "SetConstrainArea(1,(-1.5,2),(3,1.00000001e-07))", "SetConstrainArea(bool, min, max)"},
        {"3", [](Recorder& r) { r.RecordSetOperation(-7); }, "SetOperation(-7)",
         "SetOperation(toolID)"},
        {"4", [](Recorder& r) { r.RecordSetOperationId(123456); }, "SetOperationId(123456)",
         "SetOperationID(ID)"},
        {"5", [](Recorder& r) { r.RecordSetToolColor(0.25f, 0.5f, 1.0f); },
         "SetToolColor(0.25,0.5,1,0.5)", "SetToolColor(float, float, float)"},
        {"6",
         [](Recorder& r)
         { r.RecordSetToolColor(P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1), P3(0.5f, 0.25f, 0.125f)); },
         "SetToolColor((1,0,0),(0,1,0),(0,0,1),(0.5,0.25,0.125),0.5)",
         "SetToolColor(edgeColor, ncEdgeColor, arborColor, holderColor)"},
        {"10", [](Recorder& r) { r.RecordCombine(MakeMesh()); }, "Combine(" + kMeshText + ")",
         "Combine(mesh)"},
        {"11", [](Recorder& r) { r.RecordCircularCut(kFrom, kTo, P3(1, 2, 3), P3(0, 0, -1)); },
         "CircularCut(" + kFromText + "," + kToText + ",(1,2,3),(0,0,-1))|GetLastCutResult()",
         "CircularCut(from (1.2500/-2.5000/3.0000), to(4.0000/5.5000/-6.1250), "
         "point(1.0000/2.0000/3.0000), normal(0.0000/0.0000/-1.0000)) returned 6"},
        {"14", [](Recorder& r) { r.RecordSetMeshColor(0.125f, 0.5f, 0.999f, 1.0f); },
         "SetMeshColor(0.125,0.5,0.999000013,1)", "SetMeshColor(0.12,0.50,1.00,1.00)"},
        {"15", [](Recorder& r) { r.RecordSetFeed(100.0f); }, "SetFeed(100)", "SetFeed(100.000000)"},
        {"16", [](Recorder& r) { r.RecordSetSpindleSpeed(2500.5f); }, "SetSpindleSpeed(2500.5)",
         "SetSpindleSpeed(2500.500000)"},
        {"17", [](Recorder& r) { r.RecordSetMeshRenderMode(3); }, "SetMeshRenderMode(3)",
         "SetMeshRenderMode(3)"},
        {"19", [](Recorder& r) { r.RecordSetPrecision(0.025f); }, "SetPrecision(0.0250000004)",
         "SetPrecision(0.025000)"},
        {"20", [](Recorder& r) { r.RecordSetTarget(MakeMesh()); },
         "SetTarget(" + kMeshText + ",1,1)", "SetTarget(mesh)"},
        {"21", [](Recorder& r) { r.RecordSetTargetVisibility(true); }, "SetTargetVisibility(1)",
         "SetTargetVisibility(1)"},
        {"25", [](Recorder& r) { r.RecordSetDeviationOffset(-0.5f); }, "SetDeviationOffset(-0.5)",
         "SetDeviationOffset(-0.500000)"},
        {"26", [](Recorder& r) { r.RecordSetMoveModes(true, false, true); }, "SetMoveModes(1,0,1)",
         "SetMoveModes(checkEdge=1, checkArbor=0, checkHolder=1)"},
        {"27", [](Recorder& r) { r.RecordSetMoveModes(false, true, true, false); },
         "SetMoveModes(0,1,1,0)",
         "SetMoveModes(checkEdge=0, checkNCEdge=1, checkArbor=1, checkHolder=0)"},
        {"28", [](Recorder& r) { r.RecordSetRapidMode(true); }, "SetRapidMode(1)",
         "SetRapidMode(1)"},
        {"30", [](Recorder& r) { r.RecordSetWorkpieceVisibility(false); },
         "SetWorkpieceVisibility(0)", "SetWorkpieceVisibility(bool)"},
        {"31", [](Recorder& r) { r.RecordSetSectionPlane(P3(0, 0.6f, 0.8f), 12.5f, true); },
         "SetSectionPlane((0,0.600000024,0.800000012),12.5,1)",
         "SetSectionPlane(normalDirection, float, bool)"},
        {"32", [](Recorder& r) { r.RecordSetSectionMode(5); }, "SetSectionMode(5)",
         "SetSectionMode(5)"},
        {"33", [](Recorder& r) { r.RecordSelect(640, -3, P3(1, 2, 3), 0.75f); },
         "Select(640,-3,(1,2,3),0.75,0,identity)", "Select(x, y, vertex, deviation, matrix)"},
        {"34", [](Recorder& r) { r.RecordSetLabelBackColor(P3(0.1f, 0.2f, 0.3f)); },
         "SetLabelBackColor((0.100000001,0.200000003,0.300000012))",
         "SetLabelBackColor(Point3d color)"},
        {"35", [](Recorder& r) { r.RecordSetLabelTextColor(P3(1, 1, 0)); },
         "SetLabelTextColor((1,1,0))", "SetLabelTextColor(Point3d color)"},
        {"36", [](Recorder& r) { r.RecordSetLabelTransparency(0.3f); },
         "SetLabelTransparency(0.300000012)", "SetLabelTransparency(0.300000)"},
        {"37", [](Recorder& r) { r.RecordSetDrawMode(V::WDM_CHUNKS); }, "SetDrawMode(7)",
         "SetDrawMode(7)"},
        {"39", [](Recorder& r) { r.RecordSetMoveDescription("G1 X10 \"a\""); },
         "SetMoveDescription(\"G1 X10 \"a\"\")", "SetMoveDescription(\"G1 X10 \"a\"\")"},
        {"40", [](Recorder& r) { r.RecordDeleteChunk(42); }, "DeleteChunk(42)", "DeleteChunk(42)"},
        {"42", [](Recorder& r) { r.RecordForceDataModel(V::QVV_FM_DEXELBLOCK); },
         "ForceDataModel(3)", "ForceDataModel(3)"},
        {"43",
         [](Recorder& r) { r.RecordSetTool(Wire(2.5f, 7.0f, measures::qvUnitsFactory::INCH), 17); },
         "SetTool(wire(2.5,7,2),17)", "SetTool(tool,17)"},
        {"44", [](Recorder& r) { r.RecordCut(kFrom, kTo); },
         "Cut(" + kFromText + "," + kToText + ")|GetLastCutResult()",
         std::string("Cut") + kCutText + " returned 6"},
        {"45", [](Recorder& r) { r.RecordBufferedCut(kFrom, kTo); },
         "BufferedCut(" + kFromText + "," + kToText + ")", std::string("BufferedCut") + kCutText},
        {"46",
         [](Recorder& r)
         {
             // The two results differ in mask and cut flag, so swapped or repeated entries would
             // show. The fields the block leaves out come back as -1 and -2147483648.
             V::VerificationResultVector results(2);
             results[0].m_collisionMask = 5;
             results[0].m_cut = true;
             results[0].m_moveId = 12.0f; // not stored
             results[1].m_collisionMask = 8;
             r.RecordSimulateBufferedCuts(results);
         },
         "SimulateBufferedCuts({[5 1 -1 -2147483648][8 0 -1 -2147483648]})",
         "SimulateBufferedCuts(VerificationResultVector)"},
        {"47",
         [](Recorder& r) { r.RecordBufferedCircularCut(kFrom, kTo, P3(7, 8, 9), P3(1, 0, 0)); },
         "BufferedCircularCut(" + kFromText + "," + kToText + ",(7,8,9),(1,0,0))",
         "BufferedCircularCut(from (1.2500/-2.5000/3.0000), to (4.0000/5.5000/-6.1250))"},
        {"48", [](Recorder& r) { r.RecordOnSimulationEnded(); }, "OnSimulationEnded()",
         "OnSimulationEnded()"},
        {"49", [](Recorder& r) { r.RecordSetCuttingPart(true, true, false, true); },
         "SetCuttingPart(1,1,0,1)", "SetCuttingPart(bEdge=1, bNCEdge=1, bArbor=0, bHolder=1)"},
        {"51",
         [](Recorder& r)
         {
             // Different units and a negative id, so that mixing up the two entries or reading the
             // id as unsigned would change the text.
             r.RecordSetTools({{Wire(1, 2, measures::qvUnitsFactory::METRIC), 3},
                               {Wire(4, 5, measures::qvUnitsFactory::INCH), -9}});
         },
         "SetTools({[wire(1,2,1) 3][wire(4,5,2) -9]})",
         "SetTools(qvVeskanVerifier::SetToolsParameters)"},
        {"52", [](Recorder& r) { r.RecordSetCurrentCutTool(2); }, "SetCurrentCutTool(2)",
         "SetCurrentCutTool(indexInArray=2)"},
        {"53", [](Recorder& r) { r.RecordSetCollisionTolerance(0.01f); },
         "SetCollisionTolerance(0.00999999978)", "SetCollisionTolerance(0.010000)"},
        {"54", [](Recorder& r) { r.RecordIncreaseZoom(); }, "IncreaseZoom()", "IncreaseZoom()"},
        {"55", [](Recorder& r) { r.RecordDecreaseZoom(); }, "DecreaseZoom()", "DecreaseZoom()"},
        {"56", [](Recorder& r) { r.RecordMarkChunks(); }, "MarkChunks()", "MarkChunks()"},
        {"60", [](Recorder& r) { r.RecordSetStockCylinder(50, 12.5f, P3(1, 2, 3), P3(0, 1, 0)); },
         "SetStockCylinder(50,12.5,(1,2,3),(0,1,0))", "SetStockCylinder"},
        {"61", [](Recorder& r) { r.RecordSetStockCube(-1, -2, -3, 4, 5, 6.5f); },
         "SetStockCube(-1,-2,-3,4,5,6.5)", "SetStockCube"},
        {"62", [](Recorder& r) { r.RecordSetTargetTolerance(0.002f); },
         "SetTargetTolerance(0.00200000009)", "SetTargetTolerance(0.002000)"},
        {"63", [](Recorder& r) { r.RecordSetMoveID(1234.5f); }, "SetMoveID(1234.5)",
         "SetMoveID(1234.500000)"},
        {"64", [](Recorder& r) { r.RecordDraw(); }, "", "Draw() (skipped)"},
        {"65", [](Recorder& r) { r.RecordSetReset(); }, "SetReset()", "Reset()"},
        {"66", [](Recorder& r) { r.RecordResetToInitialStock(); }, "ResetToInitialStock()",
         "ResetToInitialStock()"},
        {"67", [](Recorder& r) { r.RecordThreadCut(kFrom, kTo, 1.5f, 0.25f, true); },
         "ThreadCut(" + kFromText + "," + kToText + ",1.5,0.25,1)",
         std::string("ThreadCut") + kCutText},
        {"68", [](Recorder& r) { r.RecordBufferedThreadCut(kFrom, kTo, 2.0f, -0.5f, false); },
         "BufferedThreadCut(" + kFromText + "," + kToText + ",2,-0.5,0)",
         std::string("BufferedThreadCut") + kCutText},
        {"69", [](Recorder& r) { r.RecordSetSharpEdgeColor(0.1f, 0.2f, 0.3f, 0.4f); }, "",
         "SetSharpEdgeColor(0.1000,0.2000,0.3000,0.4000)"},
        {"72", [](Recorder& r) { r.RecordActivateThreads(); }, "ActivateThreads()", ""},
        {"73", [](Recorder& r) { r.RecordActivateThreadsWithHandler(); }, "ActivateThreads()",
         "ActivateThreadsWithHandler_Deserialize with handler address: 0"},
        {"74", [](Recorder& r) { r.RecordSuspendThreads(); }, "SuspendThreads()", ""},
        {"75", [](Recorder& r) { r.RecordSetTurningRotaryAxis(V::TRA_Z); },
         "SetTurningRotaryAxis(2)", ""},
        {"76", [](Recorder& r) { r.RecordSetTurningSpindleMode(1); }, "SetTurningSpindleMode(1)",
         "SetTurningSpindleMode 1"},
        {"77",
         [](Recorder& r)
         {
             // A matrix scaled by 2 goes in, yet the expected call holds the identity. The replay
             // passes a matrix of its own, whatever was recorded, and this input proves it.
             const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
             r.RecordSelectSurfaceInfo(10, 20, matrix, true, false, true);
         },
         "SelectSurfaceInfo(10,20,identity,\"out\",\"null\",\"out\")", "SelectSurfaceInfo(...)"},
        {"88", [](Recorder& r) { r.RecordStartEngagmentTracking(0.5f); },
         "StartEngagmentTracking(0.5)", "StartEngagmentTracking: 0.500000"},
        {"89", [](Recorder& r) { r.RecordStopEngagmentTracking(); }, "StopEngagmentTracking()",
         "StopEngagmentTracking: "},
        {"94", [](Recorder& r) { r.RecordSetMarkCollidingElements(true); },
         "SetMarkCollidingElements(1)", ""},
        {"95",
         [](Recorder& r) {
             // The second point has negative and fractional values, and the distance follows the
             // list in the call. The row for block 96 covers the empty list.
             r.RecordDeleteChunksNotTouching({P3(1, 2, 3), P3(-4, 5.5f, 6)}, 0.25f);
         },
         "DeleteChunksNotTouching({(1,2,3)(-4,5.5,6)},0.25)", "DeleteChunksNotTouching(0.250000) "},
        {"96", [](Recorder& r) { r.RecordDeleteChunksTouching({}, 3.0f); },
         "DeleteChunksTouching({},3)", "DeleteChunksTouching(3.000000) "},
        {"97", [](Recorder& r) { r.RecordGetColorScheme(V::WDM_DEVIATION); }, "GetColorScheme(1)",
         "GetColorScheme(1)"},
        {"98", [](Recorder& r) { r.RecordSetMarkCollidingElementsOnly(true); },
         "SetMarkCollidingElementsOnly(1)", "SetMarkCollidingElementsOnly(1)"},
        {"99", [](Recorder& r) { r.RecordGetEngagementAngles(); }, "GetEngagementAngles()",
         "GetEngagementAngles: volume=2.500000, heightAngles=3, radiusAngles=1"},
        {"100", [](Recorder& r) { r.RecordSetRapidTolerance(0.125f); }, "SetRapidTolerance(0.125)",
         "SetRapidTolerance(0.125000)"},
        {"101", [](Recorder& r) { r.RecordSetRapidAccelerationTolerance(2.0f); },
         "SetRapidAccelerationTolerance(2)", "SetRapidAccelerationTolerance(2.000000)"},
    };
    return blocks;
}

std::vector<std::string> Split(const std::string& calls)
{
    std::vector<std::string> parts;
    // Without this an empty text would give one empty part, and a row without calls would wrongly
    // expect a call named "".
    if (calls.empty())
        return parts;
    size_t start = 0;
    for (;;)
    {
        // When no bar is left the result is npos, and substr then takes everything up to the end.
        // "Cut(a)|GetLastCutResult()" gives two parts, "Cut(a)" and "GetLastCutResult()".
        const size_t bar = calls.find('|', start);
        parts.push_back(calls.substr(start, bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

// Each block after a SetFeed block, so that a block that keeps the text
// shows the renumbered first text.
TEST_F(CallLog, EveryWrittenBlockReplaysAsTheSameCallWithItsText)
{
    // Any value other than the default 0 would do. It proves that the "returned 6" in the texts of
    // blocks 11 and 44 comes from the verifier and not from the log.
    m_verifier.m_lastCutResult = 6;
    for (const WrittenBlock& block : WrittenBlocks())
    {
        SCOPED_TRACE(std::string("block ") + block.m_name);
        Record(
            [&](Recorder& r)
            {
                r.RecordSetFeed(1.0f);
                block.m_record(r);
            });
        // The verifier is shared by all rows, so the calls of the previous row have to go before
        // the comparison.
        m_verifier.m_calls.clear();
        Player player(LogPath(), &m_verifier);
        EXPECT_EQ("1: SetFeed(1.000000)", player.NextStep());
        // A block without a text of its own leaves the previous text in place, including its
        // number. Step 2 then reads "2: 1: SetFeed(1.000000)".
        const std::string text = block.m_text.empty() ? "1: SetFeed(1.000000)" : block.m_text;
        EXPECT_EQ("2: " + text, player.NextStep());
        // The whole list is compared, not just its end, so an extra call made by a block is found
        // as well.
        std::vector<std::string> expected = {"SetFeed(1)"};
        for (const std::string& call : Split(block.m_call))
            expected.push_back(call);
        EXPECT_EQ(expected, m_verifier.m_calls);
        // The end block gives the empty text and calls OnSimulationEnded, but it does not count as
        // a step. The count below therefore stays at 2.
        EXPECT_EQ("", player.NextStep());
        EXPECT_EQ("OnSimulationEnded()", m_verifier.m_calls.back());
        EXPECT_EQ(2u, player.GetStepCount());
    }
}

// Blocks that only a replay reads, written byte by byte.
struct ReadOnlyBlock
{
    const char* m_name;
    // The complete block with its id in front, as it would stand in a log.
    Bytes m_bytes;
    // At most one call here, so no bar is needed. Empty again means that no call is expected.
    std::string m_call;
    std::string m_text;
};

TEST_F(CallLog, BlocksWithoutWriterReplay)
{
    // In block 7 only the direction of an axis counts: (0,0,2) gives no rotation and (0,0,-3) the
    // half turn about x. In the two "other" rows a number outside the known values still leads to
    // a call: axis 9 becomes 0, and spindle mode 7 becomes 2 while the text keeps the 7.
    const std::vector<ReadOnlyBlock> blocks = {
        {"7 along z", Bytes().U32(7).P3d(1, 2, 3).P3d(4, 5, 6).P3d(0, 0, 2).P3d(0, 0, -3),
         "Cut([(1,2,3) q(1,0,0,0)],[(4,5,6) q(0,1,0,0)])",
         "Cut(from (1.0000/2.0000/3.0000), to(4.0000/5.0000/6.0000))"},
        {"8", Bytes().U32(8).P3d(1, 2, 3).P3d(4, 5, 6).P3d(7, 8, 9).P3d(1, 1, 1), "",
         "WireCut(startXYZ, endXYZ, startUV, endUV)"},
        {"18", Bytes().U32(18).Byte(1), "SetToolVisibility(1)", "SetToolVisibility(1)"},
        {"38", Bytes().U32(38).U32(static_cast<uint32_t>(-12)), "SetMoveID(-12)",
         "SetMoveNumber(-12)"},
        {"71", Bytes().U32(71).F32(0.5f), "SetInitialStockTolerance(0.5)",
         "SetInitialStockTolerance(0.500000)"},
        {"75 other axis", Bytes().U32(75).U32(9), "SetTurningRotaryAxis(0)", ""},
        {"75 y", Bytes().U32(75).U32(1), "SetTurningRotaryAxis(1)", ""},
        {"76 other mode", Bytes().U32(76).U32(7), "SetTurningSpindleMode(2)",
         "SetTurningSpindleMode 7"},
        {"78", Bytes().U32(78), "DeleteMeasurementPoint(-1)", ""},
        {"79", Bytes().U32(79), "DeleteMeasurementDistance(-1)", ""},
        {"80", Bytes().U32(80), "CalculateGougeExcess()", ""},
        {"81", Bytes().U32(81).Byte(1).Byte(0).Byte(0).Byte(1), "SetCurrentToolMoveModes(1,0,0,1)",
         ""},
        {"82", Bytes().U32(82).Byte(0).Byte(1).Byte(1).Byte(0),
         "SetCurrentToolCuttingPart(0,1,1,0)", ""},
        {"87", Bytes().U32(87).Byte(1).Byte(0).Byte(0).Byte(1).Byte(1).Byte(0).Byte(1), "",
         "SetCuttingResultCallback_And_GetTransformationInfotool_part_selector.IsArborPart(): 1"
         "; tool_part_selector.IsCuttingPart(): 0; tool_part_selector.IsHolderPart(): 0"
         "; tool_part_selector.IsNonCuttingPart(): 1; pResultsForXYZ: 1; pResultsForZXY: 0"
         "; pResultsForYZX: 1"},
        {"90", Bytes().U32(90), "", "SerializeCurrentStock (stream)"},
        {"92", Bytes().U32(92), "", "DeserializeCurrentStock(stream)"},
    };
    for (const ReadOnlyBlock& block : blocks)
    {
        SCOPED_TRACE(std::string("block ") + block.m_name);
        m_verifier.m_calls.clear();
        // No end block is added, so the log stops right behind the tested block.
        std::unique_ptr<Player> player =
            PlayBytes(Bytes().U32(15).F32(1).m_bytes + block.m_bytes.m_bytes, &m_verifier);
        EXPECT_EQ("1: SetFeed(1.000000)", player->NextStep());
        const std::string text = block.m_text.empty() ? "1: SetFeed(1.000000)" : block.m_text;
        EXPECT_EQ("2: " + text, player->NextStep());
        std::vector<std::string> expected = {"SetFeed(1)"};
        // Needed because an empty text would otherwise be expected as a call of its own.
        if (!block.m_call.empty())
            expected.push_back(block.m_call);
        EXPECT_EQ(expected, m_verifier.m_calls);
        // This also checks the length of the block. If the player had left four or more bytes
        // unread, it would take them for the next id instead of finding the end.
        EXPECT_EQ("", player->NextStep()); // the data end after the block
    }
}

// ------------------------------------------------------------ the ends

TEST_F(CallLog, OneSetFeedThenTheEndBlock)
{
    Record([](Recorder& r) { r.RecordSetFeed(100.0f); });
    Player player(LogPath(), &m_verifier);
    EXPECT_EQ("1: SetFeed(100.000000)", player.NextStep());
    EXPECT_EQ("", player.NextStep());
    // The end block adds OnSimulationEnded to the calls, while the step count stays at 1 and the
    // player does not count as failed.
    EXPECT_EQ((std::vector<std::string>{"SetFeed(100)", "OnSimulationEnded()"}),
              m_verifier.m_calls);
    EXPECT_EQ(1u, player.GetStepCount());
    EXPECT_FALSE(player.HasFailed());
}

TEST_F(CallLog, BlockThirteenEndsLikeTwelve)
{
    // The SetFeed block behind the 13 is there to show that the step stops at the end block. Its
    // call must not appear.
    std::unique_ptr<Player> player = PlayBytes(Bytes().U32(13).U32(15).F32(1).m_bytes, &m_verifier);
    EXPECT_EQ("", player->NextStep());
    EXPECT_EQ((std::vector<std::string>{"OnSimulationEnded()"}), m_verifier.m_calls);
}

// A log whose recorder went without StopRecord, and one cut inside the next id.
TEST_F(CallLog, CutBetweenBlocksEndsWithEmptyText)
{
    Record([](Recorder& r) { r.RecordSetFeed(5.0f); }, false);
    Player player(LogPath(), &m_verifier);
    EXPECT_EQ("1: SetFeed(5.000000)", player.NextStep());
    // Asked twice, since the end must be stable: a further step neither throws nor starts again.
    // OnSimulationEnded is missing from the calls because only an end block brings it.
    EXPECT_EQ("", player.NextStep());
    EXPECT_EQ("", player.NextStep());
    EXPECT_EQ((std::vector<std::string>{"SetFeed(5)"}), m_verifier.m_calls);

    // Up to three bytes of an id count as a normal end, not as damage. The first four bytes
    // decide: once an id is complete, missing data make the player fail, as the payload test
    // further down shows.
    for (size_t idBytes : {1u, 2u, 3u})
    {
        SCOPED_TRACE(idBytes);
        std::unique_ptr<Player> cut = PlayBytes(
            Bytes().U32(15).F32(2).m_bytes + std::string("\x10\0\0", idBytes), &m_verifier);
        EXPECT_EQ("1: SetFeed(2.000000)", cut->NextStep());
        EXPECT_EQ("", cut->NextStep());
        EXPECT_FALSE(cut->HasFailed());
    }
}

TEST_F(CallLog, KeptTextsNestTheirNumbers)
{
    // Block 64 has no payload, and 76 and 75 carry one number each. Block 75 has no text, so step
    // 3 puts its number before the finished text of step 2, number included.
    std::unique_ptr<Player> player =
        PlayBytes(Bytes().U32(64).U32(76).U32(1).U32(75).U32(2).m_bytes, &m_verifier);
    EXPECT_EQ("1: Draw() (skipped)", player->NextStep());
    EXPECT_EQ("2: SetTurningSpindleMode 1", player->NextStep());
    EXPECT_EQ("3: 2: SetTurningSpindleMode 1", player->NextStep());
}

// ------------------------------------------------------------ failures

void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    // Expects a qvException with exactly this code and text. A call that returns normally is
    // reported but does not stop the test, and an exception of another type passes on to
    // GoogleTest.
    try
    {
        call();
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

// Every cut inside the payload of a cut block: that step fails, the count
// stays, and the bytes after the damage are never read as a block.
TEST_F(CallLog, CutInPayloadFailsWithoutMovingTheCounter)
{
    // Recorded without an end block so that the point list is the last thing in the payload.
    // Dropping bytes from the end then damages a real block.
    Record(
        [](Recorder& r)
        {
            r.RecordSetFeed(1.0f);
            r.RecordCut(kFrom, kTo);
            r.RecordSetTool(Wire(1, 2, measures::qvUnitsFactory::METRIC), 4);
            r.RecordDeleteChunksTouching({P3(1, 2, 3)}, 1.0f);
        },
        false);
    const std::string payload = PayloadOf(LogPath());
    // The SetFeed block: four bytes for the id and four for the number.
    const size_t feed = 8;
    // The id plus two frames of 24 bytes for the position and 16 for the orientation: 4 + 80 = 84
    // bytes.
    const size_t cut = 4 + 2 * (24 + 16);
    // Makes sure that the cut block is really there in full, with more data behind it, before
    // pieces of it are kept.
    ASSERT_GT(payload.size(), feed + cut);
    // Steps of three give 1, 4, 7 and so on up to 82. That covers one cut inside the id, one right
    // behind it and many inside and between the numbers.
    for (size_t keep = 1; keep < cut; keep += 3)
    {
        SCOPED_TRACE(keep);
        m_verifier.m_calls.clear();
        // A SetFeed block follows the damage: it must never be replayed.
        std::unique_ptr<Player> player = PlayBytes(payload.substr(0, feed + keep), &m_verifier);
        EXPECT_EQ("1: SetFeed(1.000000)", player->NextStep());
        if (keep < 4)
        {
            EXPECT_EQ("", player->NextStep()); // cut inside the id
            continue;
        }
        // With the id complete, the end of the data is an error. At 4 kept bytes the payload is
        // missing altogether, and this must fail just like a half-read number.
        ExpectError([&] { player->NextStep(); }, 2018, "Unexpected end of binary log stream!");
        EXPECT_EQ(1u, player->GetStepCount());
        EXPECT_TRUE(player->HasFailed());
        // Once failed, the player gives empty texts and does not throw again. Callers that need to
        // tell this from a regular end have to ask HasFailed.
        EXPECT_EQ("", player->NextStep());
        // No Cut appears, not even with 82 of 84 bytes present, because the block is read
        // completely before the verifier is called.
        EXPECT_EQ((std::vector<std::string>{"SetFeed(1)"}), m_verifier.m_calls);
    }
    // The tool and the point list cut short, read from the packed file.
    for (size_t drop : {1u, 9u, 30u})
    {
        SCOPED_TRACE(drop);
        const std::string shortened = payload.substr(0, payload.size() - drop);
        {
            // The inner scope ends the output stream before the player below opens the same file.
            VerifierUtil::qvvBinOutputStream out(m_folder.File("cut.csb"), true);
            WriteRaw(out, shortened);
            out.Close();
        }
        Player player(m_folder.File("cut.csb"), &m_verifier);
        EXPECT_EQ("1: SetFeed(1.000000)", player.NextStep());
        // The cut is still whole here, because the bytes are dropped at the far end. It returned 0
        // because this test leaves m_lastCutResult at its default.
        EXPECT_EQ(std::string("2: Cut") + kCutText + " returned 0", player.NextStep());
        std::string failure;
        // Steps until the first failure, at most three times. The test does not fix which block
        // fails or with which message, only that one does before the log seems to end normally.
        for (int step = 0; step < 3 && failure.empty(); ++step)
        {
            try
            {
                player.NextStep();
            }
            catch (const misc::qvException& e)
            {
                failure = e.GetErrorMessage();
            }
        }
        EXPECT_NE("", failure);
        EXPECT_TRUE(player.HasFailed());
        EXPECT_EQ("", player.NextStep());
    }
}

TEST_F(CallLog, UnknownIdFailsThePlayer)
{
    // Zero, numbers with no block between the known ones, the first number after the last known
    // block, and the largest value an id can have. A number that gets a block later must be
    // removed from this list.
    for (uint32_t id :
         {0u, 9u, 22u, 23u, 24u, 29u, 41u, 50u, 57u, 58u, 59u, 70u, 102u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(id);
        m_verifier.m_calls.clear();
        // Two good blocks follow the unknown id. The player cannot skip to them, because an
        // unknown id does not tell how long its block is, so neither may be replayed.
        std::unique_ptr<Player> player = PlayBytes(
            Bytes().U32(15).F32(1).U32(id).U32(15).F32(2).U32(15).F32(3).m_bytes, &m_verifier);
        EXPECT_EQ("1: SetFeed(1.000000)", player->NextStep());
        ExpectError([&] { player->NextStep(); }, 0, kUnknownBlock);
        // The failed step takes no number: the count is still that of the SetFeed before it.
        EXPECT_EQ(1u, player->GetStepCount());
        EXPECT_EQ("", player->NextStep());
        EXPECT_EQ("", player->NextStep());
        EXPECT_EQ((std::vector<std::string>{"SetFeed(1)"}), m_verifier.m_calls);
    }
}

// The block is read whole before the frames are built, so the log stays in
// step after the refusal.
TEST_F(CallLog, LinearCutOfAxesWithZeroAxisGives2189)
{
    // The second axis is the zero vector, which has no direction, so no orientation can be made
    // from it.
    std::unique_ptr<Player> player = PlayBytes(
        Bytes().U32(7).P3d(1, 2, 3).P3d(4, 5, 6).P3d(0, 0, 1).P3d(0, 0, 0).U32(15).F32(2).m_bytes,
        &m_verifier);
    // The exception is caught as qvcadcamException and only its code is compared, which is why
    // ExpectError is not used here.
    try
    {
        player->NextStep();
        ADD_FAILURE() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
    }
    // Unlike a damaged log, a refused block leaves the player usable. It takes no number either,
    // so the next step is number 1.
    EXPECT_EQ(0u, player->GetStepCount());
    EXPECT_FALSE(player->HasFailed());
    EXPECT_EQ("1: SetFeed(2.000000)", player->NextStep());
    EXPECT_EQ((std::vector<std::string>{"SetFeed(2)"}), m_verifier.m_calls);
}

// The orientation turns the tool's z axis into the stored axis (checked by
// rotating z with the quaternion in long double).
TEST_F(CallLog, LinearCutOfAxesTurnsZIntoTheAxis)
{
    // Most of these are not of unit length, since the player has to normalise them. The fourth
    // lies close to -z, near the half turn where the direction of the rotation axis is hardest to
    // find.
    const double axes[][3] = {{1, 0, 0}, {0, -3, 0}, {1, 1, 1}, {-0.2, 0.1, -5}, {3, -4, 0.01}};
    for (const auto& axis : axes)
    {
        SCOPED_TRACE(std::to_string(axis[0]) + " " + std::to_string(axis[1]) + " " +
                     std::to_string(axis[2]));
        // Keeps the end frame as numbers instead of text, so that the rotation can be calculated
        // from it. Its Cut writes nothing to m_calls.
        struct Capture : RecordingVerifier
        {
            Frame m_to;
            bool Cut(const Frame&, const Frame& to) override
            {
                m_to = to;
                return true;
            }
        } capture;
        std::unique_ptr<Player> player = PlayBytes(Bytes()
                                                       .U32(7)
                                                       .P3d(0, 0, 0)
                                                       .P3d(1, 1, 1)
                                                       .P3d(0, 0, 1)
                                                       .P3d(axis[0], axis[1], axis[2])
                                                       .m_bytes,
                                                   &capture);
        player->NextStep();
        const long double w = capture.m_to.m_orientation.w, x = capture.m_to.m_orientation.x,
                          y = capture.m_to.m_orientation.y, z = capture.m_to.m_orientation.z;
        // R(q) applied to (0, 0, 1): the third column of the rotation matrix.
        const long double rx = 2 * (x * z + w * y);
        const long double ry = 2 * (y * z - w * x);
        // For the half turn about x, the quaternion (0,1,0,0), the three values are 0, 0 and 1 - 2
        // = -1, so z is turned into -z.
        const long double rz = 1 - 2 * (x * x + y * y);
        // The rotated z axis has length 1, so the stored axis must be divided by its length before
        // the two can be compared.
        const long double length =
            std::sqrt((long double)axis[0] * axis[0] + (long double)axis[1] * axis[1] +
                      (long double)axis[2] * axis[2]);
        // The tolerance allows for the single precision in which the frame holds its quaternion.
        EXPECT_NEAR(axis[0] / length, rx, 1e-5);
        EXPECT_NEAR(axis[1] / length, ry, 1e-5);
        EXPECT_NEAR(axis[2] / length, rz, 1e-5);
        // The rotation formulas above hold for quaternions of length 1 only, so this condition is
        // checked as well.
        EXPECT_NEAR(1.0, w * w + x * x + y * y + z * z, 1e-5);
    }
}

// A changed size in the packed container: refused before anything is read.
TEST_F(CallLog, CorruptedRawSizeIsRefusedAtTheStart)
{
    Record([](Recorder& r) { r.RecordSetFeed(1.0f); });
    const std::string good = qvtest::ReadFileBytes(LogPath());
    // Stops the test if the file is not the packed container. The position patched below would
    // then mean something else.
    ASSERT_EQ("ZLIB", good.substr(0, 4));
    for (uint32_t size : {0u, 1u, 17u, 100000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(size);
        std::string bad = good;
        // Overwrites the four bytes at offsets 8 to 11, where the container keeps the size, and
        // leaves the packed data as they are. The sizes tried range from zero to the largest
        // 32-bit value, so both too small and too large ones occur.
        std::memcpy(&bad[8], &size, 4);
        qvtest::WriteFileBytes(m_folder.File("bad.csb"), bad);
        // The error comes from the constructor, so there is never a player that could make a step.
        // The empty call list at the end confirms it.
        ExpectError([&] { Player player(m_folder.File("bad.csb"), &m_verifier); }, 0,
                    "Failed to decompress data");
    }
    EXPECT_TRUE(m_verifier.m_calls.empty());
}

TEST_F(CallLog, WrongMarkerIsRefusedAtTheStart)
{
    // Only the fourth letter of the marker is wrong; the rest of the header is the normal one.
    std::unique_ptr<misc::qvBinInputStream> memory(
        new qvtest::MemoryInput("QVOX" + Header().substr(4)));
    std::unique_ptr<VerifierUtil::qvvBinInputStream> in;
    // The marker is checked while the stream is built, before a player exists. The pointer is
    // declared outside so that the lambda can hold the construction alone.
    ExpectError([&]
                { in.reset(new VerifierUtil::qvvBinInputStream(std::move(memory), "log.csb")); },
                0, "Binary marker not found while deserializing verifier binary file");
    ExpectError([&] { Player player(m_folder.File("missing.csb"), &m_verifier); }, 0,
                "File open failed.\n");
}

TEST_F(CallLog, PlayerWithoutVerifierRefusesToStep)
{
    // A player can be built without a verifier; only the step is refused.
    std::unique_ptr<Player> player = PlayBytes(Bytes().U32(15).F32(1).m_bytes, nullptr);
    ExpectError([&] { player->NextStep(); }, 0, "Verifier==QV_NULL in qvvBinPlayer::NextStep");
}

// A count beyond the data fails at the first missing byte, without taking
// the memory the count asks for.
TEST_F(CallLog, CountsAreBoundedByTheData)
{
    // Each block announces billions of entries and holds one at most: a single result for 46, no
    // tool for 51, no point for 95. The counts come from the file, so nothing may be allocated on
    // their word.
    const std::vector<std::pair<const char*, Bytes>> blocks = {
        {"46", Bytes().U32(46).U32(0xFFFFFFFFu).U32(1).Byte(1)},
        {"51", Bytes().U32(51).U32(0x7FFFFFFFu)},
        {"95", Bytes().U32(95).F32(1).Byte(0).U32(0).U32(0xFFFFFFF0u).U32(0)},
    };
    for (const auto& block : blocks)
    {
        SCOPED_TRACE(block.first);
        std::unique_ptr<Player> player = PlayBytes(block.second.m_bytes, &m_verifier);
        // Only the type of the exception is checked. What matters is that the read ends at the
        // missing data and that the player is then marked as failed.
        EXPECT_THROW(player->NextStep(), misc::qvException);
        EXPECT_TRUE(player->HasFailed());
        EXPECT_EQ("", player->NextStep());
    }
    EXPECT_TRUE(m_verifier.m_calls.empty());
}

// A failing call leaves the step with its exception; the log stays in step.
TEST_F(CallLog, NextStepEndingOnAFailingCall)
{
    Record(
        [](Recorder& r)
        {
            r.RecordSetPrecision(0.5f);
            r.RecordSetFeed(3.0f);
            r.RecordSetSpindleSpeed(10.0f);
        });
    m_verifier.m_failOn = "SetFeed";
    Player player(LogPath(), &m_verifier);
    EXPECT_EQ("1: SetPrecision(0.500000)", player.NextStep());
    // Code 77 and the text come from the fake verifier, so the exception passes through the player
    // unchanged.
    ExpectError([&] { player.NextStep(); }, 77, "failed SetFeed");
    EXPECT_EQ(1u, player.GetStepCount());
    // The block had been read completely before the call failed, so the next one starts at the
    // right place. The failed step gets no number, and SetSpindleSpeed becomes step 2.
    EXPECT_FALSE(player.HasFailed());
    EXPECT_EQ("2: SetSpindleSpeed(10.000000)", player.NextStep());
    EXPECT_EQ("", player.NextStep());
}

// The failures of these three become their texts.
TEST_F(CallLog, FileCallsThatFailBecomeTheirTexts)
{
    const std::vector<std::pair<uint32_t, const char*>> blocks = {
        {83, "LoadSimulation"}, {91, "SerializeCurrentStock"}, {93, "DeserializeCurrentStock"}};
    for (const auto& block : blocks)
    {
        SCOPED_TRACE(block.second);
        // Makes the fake throw in just the call that this block leads to.
        m_verifier.m_failOn = block.second;
        std::unique_ptr<Player> player =
            PlayBytes(Bytes().U32(block.first).Text("dir\\run.sim").m_bytes, &m_verifier);
        // The exception does not leave the step. The text takes a number like a normal step, and
        // it shows the name as stored in the log, not the path it was resolved to.
        EXPECT_EQ(std::string("1: Could not execute ") + block.second + "(dir\\run.sim)",
                  player->NextStep());
    }
}

// ------------------------------------------------------------ file names

struct FileBlock
{
    uint32_t m_id;
    const char* m_call;
    // True for calls that write a file. Their names resolve in the output folder, those of reading
    // calls in the folder of the log.
    bool m_writes;
    // True if the verifier's method takes a bool after the name, which then appears in the logged
    // call.
    bool m_flag;
};

TEST_F(CallLog, FileNamesStayInsideTheReplayFolders)
{
    const std::vector<FileBlock> blocks = {
        {83, "LoadSimulation", false, false},
        {84, "SaveSimulation", true, false},
        {85, "SerializeSimulatedMoveList", true, true},
        {86, "DeserializeSimulatedMoveList", false, true},
        {91, "SerializeCurrentStock", true, true},
        {93, "DeserializeCurrentStock", false, true},
    };
    Verifier::qvvBinPlayerOptions options;
    // Set to something other than the log's folder, so that a name resolved in the wrong one of
    // the two is noticed.
    options.m_outputFolder = "/out";
    for (const FileBlock& block : blocks)
    {
        SCOPED_TRACE(block.m_call);
        // Builds a log of one block with the given name, replays it and returns the text of that
        // step. The calls are cleared first, so afterwards m_calls holds those of this replay
        // alone.
        auto play = [&](const std::string& name, const Verifier::qvvBinPlayerOptions& o)
        {
            m_verifier.m_calls.clear();
            Bytes bytes;
            bytes.U32(block.m_id).Text(name);
            // Only blocks 85 and 86 store a byte for the flag. Leaving it out would make the step
            // fail at the end of the data.
            if (block.m_id == 85 || block.m_id == 86)
                bytes.Byte(1);
            return PlayBytes(bytes.m_bytes, &m_verifier, o)->NextStep();
        };
        const std::string folder = block.m_writes ? "/out" : "/replay";
        // Blocks 85 and 86 pass on the stored 1. Blocks 91 and 93 store no flag and the player
        // passes 0.
        const std::string flag =
            block.m_flag ? (block.m_id == 91 || block.m_id == 93 ? ",0" : ",1") : "";
        // Folders in a harmless name are dropped: "sub/run.sim" ends up as /out/run.sim or
        // /replay/run.sim, the same as "run.sim". A name with a drive letter is refused.
        for (const char* name : {"run.sim", "sub/run.sim", "C:\\cam\\run.sim"})
        {
            SCOPED_TRACE(name);
            const std::string text = play(name, options);
            if (std::string(name).find(':') != std::string::npos)
            {
                EXPECT_EQ(std::string("1: ") + block.m_call + "(" + name +
                              ") refused: the file name leaves the replay folder",
                          text);
                EXPECT_TRUE(m_verifier.m_calls.empty());
                continue;
            }
            EXPECT_EQ((std::vector<std::string>{std::string(block.m_call) + "(\"" + folder +
                                                "/run.sim\"" + flag + ")"}),
                      m_verifier.m_calls);
        }
        // Ways to leave the folder: a step up with either slash, one hidden in the middle of the
        // path, an absolute path, a server name and the bare "..". Backslashes must count on each
        // platform, as the log may come from another one.
        for (const char* name :
             {"../x", "..\\x", "a/../../x", "/etc/passwd", "\\\\server\\x", ".."})
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(std::string("1: ") + block.m_call + "(" + name +
                          ") refused: the file name leaves the replay folder",
                      play(name, options));
            // A refusal takes place before the verifier is involved, so there is no call, only the
            // text.
            EXPECT_TRUE(m_verifier.m_calls.empty());
        }
        Verifier::qvvBinPlayerOptions foreign;
        // With this option the name goes to the verifier exactly as it stands in the log, neither
        // refused nor moved to a folder.
        foreign.m_allowForeignPaths = true;
        play("../x", foreign);
        EXPECT_EQ((std::vector<std::string>{std::string(block.m_call) + "(\"../x\"" + flag + ")"}),
                  m_verifier.m_calls);
    }
}

TEST_F(CallLog, ReplayFolderDefaultsToTheLogsFolder)
{
    {
        VerifierUtil::qvvBinOutputStream out(LogPath(), true);
        // Block 83 is written by hand here, as a real file is needed: the folder has to come from
        // the path the player was given.
        const std::string block = Bytes().U32(83).Text("saved.sim").m_bytes;
        WriteRaw(out, block);
        out.Close();
    }
    Player player(LogPath(), &m_verifier);
    // Without options, both folders are the one that holds the log, for reading and for writing.
    EXPECT_EQ(m_folder.Path(), player.GetReplayFolder());
    EXPECT_EQ(m_folder.Path(), player.GetOutputFolder());
    player.NextStep();
    EXPECT_EQ((std::vector<std::string>{"LoadSimulation(\"" + m_folder.File("saved.sim") + "\")"}),
              m_verifier.m_calls);
}

// ------------------------------------------------------------ the recorder

TEST_F(CallLog, MissingObjectsAreRefusedBeforeTheBlock)
{
    Recorder recorder(LogPath());
    const std::vector<std::function<void()>> calls = {
        [&] { recorder.RecordSetMesh(MeshPtr()); },
        [&] { recorder.RecordCombine(MeshPtr()); },
        [&] { recorder.RecordSetTarget(MeshPtr()); },
        [&] { recorder.RecordSetTool(cadcam::qvConstToolPtr(), 1); },
        [&] {
            // The first tool is valid and the second is missing. The list must therefore be
            // checked as a whole before its first byte is written, or half a block would stay in
            // the log.
            recorder.RecordSetTools({{Wire(1, 2, measures::qvUnitsFactory::METRIC), 1}, {}});
        },
    };
    for (const auto& call : calls)
        ExpectError(call, 0, "Accessing QV_NULL pointer");
    recorder.RecordSetFeed(4.0f);
    recorder.RecordStopRecord();
    recorder.Close();
    // The proof that nothing was written: SetFeed comes back as step 1, directly followed by the
    // end.
    Player player(LogPath(), &m_verifier);
    EXPECT_EQ("1: SetFeed(4.000000)", player.NextStep());
    EXPECT_EQ("", player.NextStep());
}

// Two threads record at once: every block comes back whole, each thread's
// blocks in its own order.
TEST_F(CallLog, ConcurrentRecordingGivesWholeBlocks)
{
    const int kPerThread = 400;
    {
        Recorder recorder(LogPath());
        std::thread first(
            [&]
            {
                for (int i = 0; i < kPerThread; ++i)
                    recorder.RecordSetFeed(static_cast<float>(i));
            });
        std::thread second(
            [&]
            {
                for (int i = 0; i < kPerThread; ++i)
                    recorder.RecordSetMoveDescription("move " + std::to_string(i));
            });
        // Both threads must be finished before the end block is written, because the player reads
        // nothing behind it.
        first.join();
        second.join();
        recorder.RecordStopRecord();
    }
    Player player(LogPath(), &m_verifier);
    // Each replayed block gives a text with at least its number, so an empty one means the end. A
    // torn block would show up as an exception here or as a wrong text below.
    while (!player.NextStep().empty())
    {
    }
    EXPECT_FALSE(player.HasFailed());
    // 400 blocks from each thread and the OnSimulationEnded of the end block: 801 calls.
    ASSERT_EQ(static_cast<size_t>(2 * kPerThread + 1), m_verifier.m_calls.size());
    int feeds = 0;
    int moves = 0;
    for (const std::string& call : m_verifier.m_calls)
    {
        // rfind with position 0 looks at the start only, so this asks whether the text begins with
        // the name.
        if (call.rfind("SetFeed(", 0) == 0)
        {
            // Each kind of call has its own counter, so the two threads may mix in any way, but
            // within one thread the numbers must rise by one without gaps.
            EXPECT_EQ("SetFeed(" + Str(static_cast<float>(feeds++)) + ")", call);
        }
        else if (call.rfind("SetMoveDescription(", 0) == 0)
        {
            EXPECT_EQ("SetMoveDescription(\"move " + std::to_string(moves++) + "\")", call);
        }
    }
    EXPECT_EQ(kPerThread, feeds);
    EXPECT_EQ(kPerThread, moves);
}

TEST_F(CallLog, FileThatCannotBeCreatedIsReported)
{
    // The error may come from the constructor or from Close; the test accepts both.
    EXPECT_THROW(Recorder(m_folder.File("no/such/folder/log.csb")).Close(), misc::qvException);
}

// The point list has the layout boost gives the vector in the verifier's
// archive.
TEST(CallLogPointList, HasTheLayoutOfTheArchivedVector)
{
    // An empty list, a single point and several points, as the layout includes a count and
    // possibly details that depend on it.
    for (const std::vector<P3>& points :
         {std::vector<P3>{}, std::vector<P3>{P3(1, 2, 3)},
          std::vector<P3>{P3(1, 2, 3), P3(-0.5f, 1e30f, 0), P3(7, 8, 9)}})
    {
        SCOPED_TRACE(points.size());
        qvtest::MemoryOutput ours;
        {
            // The stream goes out of scope before the bytes are compared, so that nothing is left
            // unwritten in it.
            VerifierUtil::qvvBinOutputStream out(ours);
            Verifier::WriteCallLogPointList(out, points);
        }
        qvtest::MemoryOutput theirs;
        {
            VerifierUtil::qvvBinOutputStream out(theirs);
            // The archive writes through the stream and the writers of out, so both results get
            // the same file header and only the encoding of the list can differ.
            Verifier::qvvBOBoostArchive archive(out.GetBinStream(), out.GetBasicWriter(),
                                                out.GetCadcamWriter());
            archive << points;
        }
        // Compared byte by byte. A change to the list format or to how the archive stores a vector
        // breaks this, and with it the reading of existing logs.
        EXPECT_EQ(theirs.Bytes(), ours.Bytes());
        std::unique_ptr<misc::qvBinInputStream> memory(new qvtest::MemoryInput(ours.Bytes()));
        VerifierUtil::qvvBinInputStream in(std::move(memory), "points");
        std::vector<P3> read;
        Verifier::ReadCallLogPointList(in, read);
        // The points are compared as text. With nine digits per number that is as strict as
        // comparing the values.
        EXPECT_EQ(Str(points), Str(read));
    }
}

// ------------------------------------------------------------ fuzz inputs

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    // A missing folder gives an empty list instead of an exception, so either of the two input
    // folders may be absent. Subfolders are not searched.
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    return files;
}

TEST(CallLogFuzzInputs, ReplayWithoutFault)
{
    const std::filesystem::path root(QV_FUZZ_DIR);
    qvtest::TempFolder folder;
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const auto& file : InputsIn(root / kind / "fuzz_call_log"))
        {
            SCOPED_TRACE(file.string());
            const std::string bytes = qvtest::ReadFileBytes(file.string());
            // Inputs may be damaged in any way, so a refused log is a good result here. What must
            // not happen is an exception leaving ReplayCallLog. The files it needs go into the
            // temporary folder.
            EXPECT_NO_THROW(qvfuzz::ReplayCallLog(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                  bytes.size(), folder.File("input.csb"),
                                                  folder.Path()));
            ++count;
        }
    // Without this check a wrong path would let the test pass without having replayed anything.
    EXPECT_GT(count, 0u) << "no inputs under " << root;
}

} // namespace

} // namespace test_call_log
