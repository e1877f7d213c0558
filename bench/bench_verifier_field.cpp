// The height-field workpiece on a 200 mm stock: filling the grid from a stock
// mesh, cutting it with a mesh, its stream both ways, and chunk labelling on
// fields of many islands and of many merges.

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvBinStream.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bench_verifier_field
{

using namespace Verifier;

namespace
{

// Side of the square footprint and height of the stock. The terrain mesh and the box stock both
// take their footprint from kStock, so results at one precision cover the same area.
constexpr float kStock = 200.0f;
constexpr float kStockHeight = 50.0f;
// Benchmarks take an index into this table as their argument, not the precision itself: Arg(0)
// runs at 0.1, Arg(1) at 0.05. Half the spacing means about four times the nodes, roughly 4
// million against 16 million on this footprint.
const float kPrecisions[] = {0.1f, 0.05f};

// Peak resident set of the process so far, in bytes.
double PeakResidentBytes()
{
    // Where this file does not exist, the first read fails, the loop is never entered and the
    // result is 0.
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            double kilobytes = 0;
            status >> kilobytes;
            // The kernel gives the figure in units of 1024 bytes.
            return kilobytes * 1024.0;
        }
        // Drops the rest of the line, so that the next read starts at a key again and not at a
        // value of this line.
        status.ignore(1 << 20, '\n');
    }
    return 0.0;
}

typedef std::array<uint32_t, 3> Corners;

// A wavy top over the stock's footprint, n x n quads, with a flat bottom.
misc::qvAutoPointer<cadcam::qvTMesh<float>> TerrainMesh(int n)
{
    typedef cadcam::qvTMesh<float> Mesh;
    misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList());
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    const float step = kStock / static_cast<float>(n);
    // Points are stored row by row, x running fastest, and the triangle indices below rely on that
    // order. The heights stay between 35 and 45, under the 50 of the box stock.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
        {
            const float px = x * step;
            const float py = y * step;
            points->push_back(
                qvvPoint3f(px, py, 40.0f + 5.0f * std::sin(px * 0.05f) * std::cos(py * 0.07f)));
        }
    auto add = [&](uint32_t a, uint32_t b, uint32_t c)
    {
        const qvvPoint3f& p = (*points)[a];
        const qvvPoint3f u = (*points)[b] - p;
        const qvvPoint3f v = (*points)[c] - p;
        // Cross product of two edges, so the normal follows the order of the corners. The division
        // by its length needs a triangle with some area, which holds here because neighbouring
        // points are a full step apart in x or y.
        qvvPoint3f normal(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        normal = normal * (1.0f / normal.Length());
        triangles->push_back(cadcam::qvMeshTriangle<qvvPoint3f>(a, b, c, normal));
    };
    const uint32_t row = static_cast<uint32_t>(n + 1);
    for (uint32_t y = 0; y < static_cast<uint32_t>(n); ++y)
        for (uint32_t x = 0; x < static_cast<uint32_t>(n); ++x)
        {
            const uint32_t a = x + y * row;
            // Each quad is split along the diagonal from a to a + 1 + row. Both halves run
            // counter-clockwise seen from above, so their normals point up. With n = 400 a row has
            // 401 points, and the first quad uses the points 0, 1, 402 and 401.
            add(a, a + 1, a + 1 + row);
            add(a, a + 1 + row, a + row);
        }
    // Taken before the four bottom corners are appended, so base is the index of the first of
    // them: 401 * 401 = 160801 for n = 400.
    const uint32_t base = static_cast<uint32_t>(points->size());
    points->push_back(qvvPoint3f(0, 0, 0));
    points->push_back(qvvPoint3f(kStock, 0, 0));
    points->push_back(qvvPoint3f(kStock, kStock, 0));
    points->push_back(qvvPoint3f(0, kStock, 0));
    // The corners run clockwise seen from above, which agrees with the downward normal given by
    // hand.
    triangles->push_back(
        cadcam::qvMeshTriangle<qvvPoint3f>(base, base + 2, base + 1, qvvPoint3f(0, 0, -1)));
    triangles->push_back(
        cadcam::qvMeshTriangle<qvvPoint3f>(base, base + 3, base + 2, qvvPoint3f(0, 0, -1)));
    return misc::qvAutoPointer<Mesh>(new Mesh(points, triangles, measures::qvUnitsFactory::METRIC));
}

// A UV sphere of radius r at the origin: 2 * rings * segments triangles.
misc::qvAutoPointer<qvvVertexDataMesh> SphereMesh(float r, int rings, int segments)
{
    misc::qvAutoPointer<qvvVertexDataMesh::PointList> points(new qvvVertexDataMesh::PointList());
    misc::qvAutoPointer<qvvVertexDataMesh::TriangleList> triangles(
        new qvvVertexDataMesh::TriangleList());
    const double pi = 3.14159265358979323846;
    // Both poles are stored as a whole ring of points at practically one place, so every ring has
    // the same number of points and the index formula needs no special case. 50 rings of 50
    // segments give 51 * 50 = 2550 points.
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const double theta = pi * i / rings;
            const double phi = 2.0 * pi * j / segments;
            qvvVertexDataPoint p;
            p.x = static_cast<float>(r * std::sin(theta) * std::cos(phi));
            p.y = static_cast<float>(r * std::sin(theta) * std::sin(phi));
            p.z = static_cast<float>(r * std::cos(theta));
            points->push_back(p);
        }
    // The modulo closes the seam: with 50 segments, at(3, 50) is 150, the same point as at(3, 0).
    auto at = [segments](int i, int j)
    { return static_cast<uint32_t>(i * segments + j % segments); };
    auto add = [&](uint32_t a, uint32_t b, uint32_t c)
    {
        const qvvVertexDataPoint& pa = (*points)[a];
        const qvvVertexDataPoint& pb = (*points)[b];
        const qvvVertexDataPoint& pc = (*points)[c];
        qvvPoint3f centre((pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3,
                          (pa.z + pb.z + pc.z) / 3);
        // The direction from the origin to the centroid serves as the outward normal. A cross
        // product would fail at the poles, where one triangle of each quad has two corners in one
        // place and no usable area. This works only while the sphere is centred on the origin, so
        // it has to be built first and moved afterwards.
        centre = centre * (1.0f / centre.Length());
        triangles->push_back(qvvMeshTriangle(a, b, c, centre));
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return misc::qvAutoPointer<qvvVertexDataMesh>(
        new qvvVertexDataMesh(points, triangles, measures::qvUnitsFactory::METRIC));
}

// Shifts the points in place. The triangle normals are left alone, since a translation does not
// change them.
void MoveMesh(qvvVertexDataMesh& mesh, const qvvPoint3f& by)
{
    for (qvvVertexDataPoint& p : *mesh.GetPointList())
    {
        p.x += by.x;
        p.y += by.y;
        p.z += by.z;
    }
}

void SetBoxStock(qvvFieldWorkpiece& workpiece, float precision)
{
    qvvGeometry geometry;
    geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(kStock, kStock, kStockHeight));
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(geometry);
}

double Nodes(const qvvFieldWorkpiece& workpiece)
{
    return static_cast<double>(workpiece.GetGrid().GetElements().size());
}

// Set-up and mode-2 fill of a 200 x 200 mm stock mesh (terrain top of
// 2 * 400^2 triangles), volume included.
void BM_FieldMeshFill(benchmark::State& state)
{
    const float precision = kPrecisions[state.range(0)];
    const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = TerrainMesh(400);
    const double triangles = mesh->GetNumberOfTriangles();
    qvvGeometry geometry;
    geometry.SetMesh(mesh);
    double nodes = 0.0;
    for (auto _ : state)
    {
        // A new workpiece in each pass, so that every pass pays for the allocation and the fill of
        // an empty grid. The mesh is built once, outside the timing.
        qvvFieldWorkpiece workpiece;
        workpiece.SetPrecision(precision);
        workpiece.SetGeometry(geometry);
        nodes = Nodes(workpiece);
        benchmark::DoNotOptimize(workpiece.GetVolume());
    }
    // The value is the work of a single pass; the library multiplies it by the number of
    // iterations before dividing by the time.
    state.counters["triangles/s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["nodes/s"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["nodes"] = nodes;
    state.counters["gridMB"] = nodes * sizeof(qvvSurfaceElement) / 1048576.0;
    // The peak belongs to the whole process and does not fall between benchmarks, so a run after a
    // larger one shows at least the larger one's figure.
    state.counters["peakRssMB"] = PeakResidentBytes() / 1048576.0;
}
BENCHMARK(BM_FieldMeshFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Cuts of a sphere of 10 mm radius (5,000 triangles) along a line through a
// box stock, half of it below the top. Footprint nodes: the nodes under the
// sphere's disc, met by both hemispheres.
void BM_FieldCutWithMesh(benchmark::State& state)
{
    const float precision = kPrecisions[state.range(0)];
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, precision);
    const float r = 10.0f;
    misc::qvAutoPointer<qvvVertexDataMesh> sphere = SphereMesh(r, 50, 50);
    const double triangles = sphere->GetNumberOfTriangles();
    // The centre lies on the top face, so the lower hemisphere is inside the stock.
    MoveMesh(*sphere, qvvPoint3f(20, 100, kStockHeight));
    // Twice the disc's area over the area of one cell: 2 * 3.14159 * 100 / 0.01 is about 62,800
    // nodes at 0.1, and four times that at 0.05.
    const double footprint = 2.0 * 3.14159265 * r * r / (precision * precision);
    float x = 20.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(workpiece.CutWithMesh(sphere));
        // Half a radius on, back to the start at the far side.
        const float step = x < 170.0f ? 5.0f : -150.0f;
        // x repeats the centre's position: 20, 25 and so on up to 170, then 20 again, which makes
        // 31 places. The sphere stays within 10 to 180 and never leaves the stock. The stock is
        // not refilled, so from the 32nd cut on the sphere follows its own groove. The move itself
        // is part of the timed pass.
        MoveMesh(*sphere, qvvPoint3f(step, 0, 0));
        x += step;
    }
    state.counters["triangles/s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["footprintNodes/s"] =
        benchmark::Counter(footprint, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peakRssMB"] = PeakResidentBytes() / 1048576.0;
}
BENCHMARK(BM_FieldCutWithMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The dry run of the same sphere.
void BM_FieldTestMeshPenetration(benchmark::State& state)
{
    const float precision = kPrecisions[state.range(0)];
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, precision);
    misc::qvAutoPointer<qvvVertexDataMesh> sphere = SphereMesh(10.0f, 50, 50);
    const double triangles = sphere->GetNumberOfTriangles();
    // Placed once in the middle of the top face and not moved again, so each pass tests the same
    // position.
    MoveMesh(*sphere, qvvPoint3f(100, 100, kStockHeight));
    for (auto _ : state)
        benchmark::DoNotOptimize(workpiece.TestMeshPenetration(sphere));
    state.counters["triangles/s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FieldTestMeshPenetration)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A sink that has its room before the stream starts, so that the write is
// timed and not the growth of the buffer.
class ReservedOutput : public misc::qvBinOutputStream
{
public:
    explicit ReservedOutput(size_t bytes) { m_bytes.reserve(bytes); }
    void Write(const void* buffer, uint64_t& count) override
    {
        // Takes the whole buffer or throws, so count can stay as the caller set it. The explicit
        // length keeps zero bytes in the data.
        m_bytes.append(static_cast<const char*>(buffer), count);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

std::string SaveToMemory(qvvFieldWorkpiece& workpiece)
{
    // The reserve is only an estimate from the node count. A longer stream would still be stored
    // whole, at the price of the string growing.
    ReservedOutput sink(workpiece.GetGrid().GetElements().size() * 25 + 1024);
    {
        // The inner scope ends the stream before the sink is read, so nothing it might still hold
        // back is missing from the bytes.
        VerifierUtil::qvvBinOutputStream out(sink);
        workpiece.Serialize(out);
    }
    return sink.Bytes();
}

void BM_FieldStreamWrite(benchmark::State& state)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, 0.1f);
    double bytes = 0.0;
    for (auto _ : state)
    {
        // Each pass needs an empty sink, because writes append. Allocating it is kept out of the
        // timing; its size follows the same estimate as in SaveToMemory, and the two should change
        // together.
        state.PauseTiming();
        std::unique_ptr<ReservedOutput> sink(
            new ReservedOutput(workpiece.GetGrid().GetElements().size() * 25 + 1024));
        state.ResumeTiming();
        {
            VerifierUtil::qvvBinOutputStream out(*sink);
            workpiece.Serialize(out);
        }
        bytes = static_cast<double>(sink->Bytes().size());
        benchmark::DoNotOptimize(sink->Bytes().data());
    }
    state.counters["MB/s"] =
        benchmark::Counter(bytes / 1048576.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = bytes / 1048576.0;
}
BENCHMARK(BM_FieldStreamWrite)->Unit(benchmark::kMillisecond);

void BM_FieldStreamRead(benchmark::State& state)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, 0.1f);
    const std::string saved = SaveToMemory(workpiece);
    // Shared by all passes, so from the second one on the stream is read into a workpiece that
    // already holds a field.
    qvvFieldWorkpiece target;
    for (auto _ : state)
    {
        // Reading uses up the input, so each pass opens a new one over the same saved bytes and
        // hands its ownership to the stream.
        std::unique_ptr<misc::qvBinInputStream> input(new qvtest::MemoryInput(saved));
        VerifierUtil::qvvBinInputStream stream(std::move(input), "memory");
        target.Deserialize(stream);
    }
    state.counters["MB/s"] =
        benchmark::Counter(saved.size() / 1048576.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FieldStreamRead)->Unit(benchmark::kMillisecond);

// Chunk labelling. Arg 0: a checkerboard of single-node islands; arg 1: a
// comb (columns joined only along the last row), one label merge per
// column, where rewriting every node at each merge costs nodes x columns.
void BM_FieldLabelChunks(benchmark::State& state)
{
    qvvFieldWorkpiece workpiece;
    qvvGeometry geometry;
    geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(200, 200, 1));
    workpiece.SetPrecision(0.1f);
    workpiece.SetGeometry(geometry);
    const int32_t nx = workpiece.GetXScaling().m_count;
    const int32_t ny = workpiece.GetYScaling().m_count;
    // The pattern is written straight into the nodes, without any cutting: a height of 1 is the
    // full box, 0 is no material.
    qvvNailVector& nodes = workpiece.GetGrid().GetElements();
    for (int32_t y = 0; y < ny; ++y)
        for (int32_t x = 0; x < nx; ++x)
        {
            // In the checkerboard a node has material only if x and y are both even, so islands do
            // not touch even diagonally: (0, 0) and (2, 2) are filled, (1, 1) is empty. In the
            // comb the even columns stay apart until the last row, which is filled throughout and
            // joins them into one piece.
            const bool material =
                state.range(0) == 0 ? (x % 2 == 0 && y % 2 == 0) : (x % 2 == 0 || y == ny - 1);
            nodes[static_cast<size_t>(x) + static_cast<size_t>(y) * nx].m_height =
                material ? 1.0f : 0.0f;
        }
    int32_t chunks = 0;
    for (auto _ : state)
        chunks = workpiece.LabelChunks();
    // The result of the last pass. It tells the two patterns apart: about a quarter of the nodes
    // are islands in the checkerboard, while the comb is one connected piece.
    state.counters["chunks"] = chunks;
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FieldLabelChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_field
