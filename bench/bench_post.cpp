#include "post/library/qv5axBlending.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"
#include "post/machine/qvGeometryMeshLoader.h"
#include "post/machine/qvParserSTL.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace bench_post
{

namespace
{

constexpr int kAngles = 4096;

// Every posted move of a list has its angles fitted into the axis limits.
void BM_FitAngleToLimits(benchmark::State& state)
{
    std::vector<double> angles(kAngles);
    for (int i = 0; i < kAngles; ++i)
        angles[i] = -1000.0 + 2000.0 * i / kAngles;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double angle : angles)
            sum += post::FitAngleToLimits(angle, -120.0, 120.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngles);
}
BENCHMARK(BM_FitAngleToLimits);

// A limit error with an earlier error in its history, as the post kernel
// builds it, and the text it shows.
void BM_PostExceptionText(benchmark::State& state)
{
    const post::qvPostException cause(5021);
    post::qvPostLimitType limits;
    limits[post::qvPostLimitType::Z_MAX] = {512.0, true};
    for (auto _ : state)
    {
        const post::qvPostException e(5008, &cause, limits);
        std::string text = e.GetCompleteErrorMessage();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PostExceptionText);

// Every 5-axis move is solved and both of its machine positions computed.
void BM_Compute5axSolutions(benchmark::State& state)
{
    constexpr int kOrientations = 100000;
    using P = post::qvMachDef::Point;
    const post::qv5axMachDef definition(
        2, measures::qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, -1), P(0, -1, 0), P(10, 20, 0),
        P(0, 0, 150), -100000.0, -100000.0, 100000.0, 100000.0, P(-1e6, -1e6, -1e6),
        P(1e6, 1e6, 1e6), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), post::qvMachDef::MatrixPointer(),
        post::qvMachDef::MatrixPointer(), true);
    std::vector<P> orientations(kOrientations);
    for (int i = 0; i < kOrientations; ++i)
    {
        // A spiral over the upper hemisphere, clear of the pole.
        const double tilt = 0.05 + 1.4 * i / kOrientations;
        const double turn = 0.61803398875 * i;
        orientations[i] =
            P(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
    }
    const P origin(5, 5, 5), part(30, -40, 12);
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const P& t : orientations)
        {
            post::qvPosted5axTPCreator::qv5axSolutions r =
                post::Compute5axSolutions(definition, t, 0.01, 1e-10, true);
            r.position1 = post::Compute5axMachinePosition(definition, origin, 100.0, part,
                                                          r.firstAngle1, r.secondAngle1);
            r.position2 = post::Compute5axMachinePosition(definition, origin, 100.0, part,
                                                          r.firstAngle2, r.secondAngle2);
            sum += r.position1.x + r.position2.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kOrientations);
}
BENCHMARK(BM_Compute5axSolutions)->Unit(benchmark::kMillisecond);

constexpr int kPathMoves = 100000;
using Point = post::qvMachDef::Point;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;

// A spiral with steps of 2 to 4 (some moves get two inserted moves at the
// default linear step of 2.5) whose tool swings slowly about x.
std::vector<MovePointer> SpiralPath()
{
    std::vector<MovePointer> path;
    path.reserve(kPathMoves);
    double turn = 0.0;
    for (int i = 0; i < kPathMoves; ++i)
    {
        turn += (2.0 + i % 3) / 300.0;
        const double tilt = 60.0 * std::sin(i * 0.002) * 0.017453292519943295;
        cadcam::qv3axMove* move = new cadcam::qv3axMove;
        move->SetPosition(Point(300.0 * std::cos(turn), 300.0 * std::sin(turn), 0.001 * i));
        move->SetOrientation(Point(0.0, -std::sin(tilt), std::cos(tilt)));
        move->SetValue2(1000.0);
        path.push_back(MovePointer(move));
    }
    return path;
}

// What a 3-axis posting run does per move: post it, then the moves between it
// and the previous one.
void BM_Post3axPath(benchmark::State& state)
{
    const std::vector<MovePointer> path = SpiralPath();
    const post::qv3axMachDef definition;
    const post::qv3axMovePoster poster(
        definition, post::qvLTXParam(measures::qvUnitsFactory::METRIC), Point(5, 5, 5), 100.0);
    int64_t posted = 0;
    for (auto _ : state)
    {
        post::qvPosted3axMove previous =
            poster.PostMove(path[0], post::qvPostedMove::Types(0), 0, false, false);
        ++posted;
        for (int i = 1; i < kPathMoves; ++i)
        {
            post::qvPosted3axMove move =
                poster.PostMove(path[i], post::qvPostedMove::Types(0), i, false, false);
            const misc::qvAutoPointer<post::qvPosted3axMoveList> inserted =
                poster.Interpolate(previous, move, false);
            posted += 1 + (inserted.IsNull() ? 0 : static_cast<int64_t>(inserted->size()));
            previous = move;
        }
        benchmark::DoNotOptimize(previous.GetMachinePosition().x);
    }
    state.SetItemsProcessed(posted);
}
BENCHMARK(BM_Post3axPath)->Unit(benchmark::kMillisecond);

// The same path on an A-table machine: the angle of every move from its tool
// orientation, the moves between at the default linear and angle steps.
void BM_Post4axPath(benchmark::State& state)
{
    const std::vector<MovePointer> path = SpiralPath();
    const post::qv4axMachDef definition(
        1, measures::qvUnitsFactory::METRIC, Point(0, 0, 1), Point(1, 0, 0), Point(0, 10, -20),
        -100000.0, 100000.0, Point(-1e6, -1e6, -1e6), Point(1e6, 1e6, 1e6), Point(1, 0, 0),
        Point(0, 1, 0), Point(0, 0, 1), post::qvMachDef::MatrixPointer(),
        post::qvMachDef::MatrixPointer(), true);
    const post::qv4axMovePoster poster(
        definition, post::qvLTXParam(measures::qvUnitsFactory::METRIC), Point(5, 5, 5), 100.0);
    int64_t posted = 0;
    for (auto _ : state)
    {
        post::qvPosted4axMove previous =
            poster.PostMove(path[0], post::qvPostedMove::Types(0), 0, false, 1e308, false);
        ++posted;
        for (int i = 1; i < kPathMoves; ++i)
        {
            post::qvPosted4axMove move =
                poster.PostMove(path[i], post::qvPostedMove::Types(0), i, false, 1e308, false);
            const misc::qvAutoPointer<post::qvPosted4axMoveList> inserted =
                poster.Interpolate(previous, move);
            posted += 1 + (inserted.IsNull() ? 0 : static_cast<int64_t>(inserted->size()));
            previous = move;
        }
        benchmark::DoNotOptimize(previous.GetMachinePosition().x);
    }
    state.SetItemsProcessed(posted);
}
BENCHMARK(BM_Post4axPath)->Unit(benchmark::kMillisecond);
// A posted list of 10,000 runs through the pole, each turning the table by 30
// degrees over 40 mm, blended linearly (2) or along cubics (3).
void BM_BlendPoleRuns(benchmark::State& state)
{
    constexpr int kRuns = 10000;
    constexpr int kPoleMoves = 3;
    constexpr double kRunLength = 40.0;
    // Within the default pole tolerance of 0.01 degrees.
    constexpr double kTilt = 0.005;
    constexpr double kDegToRad = 0.017453292519943295;
    using P = post::qvMachDef::Point;
    const post::qv5axMachDef definition;
    post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    parameters.SetInterpolationType(static_cast<int32_t>(state.range(0)));
    const P origin(5, 5, 5);
    const double toolLength = 100.0;

    const auto makeMove = [&](double s, double first, double second, int32_t index)
    {
        const P part(s, 0.1 * s, 0.0);
        const P orientation =
            post::Compute5axToolOrientation(definition, first * kDegToRad, second * kDegToRad);
        const P machine =
            post::Compute5axMachinePosition(definition, origin, toolLength, part, first, second);
        return post::qvPosted5axMove(machine, part, orientation, first, second, 0, 1000.0, false,
                                     post::qvPostedMove::CONTOUR, P(), P(0, 0, 1), 0, false, index,
                                     false);
    };
    const misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(post::qvPosted5axList::GetNodeSize(), 0x40000));
    size_t moves = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        misc::qvAutoPointer<post::qvPosted5axList> list(new post::qvPosted5axList(pool));
        int32_t index = 0;
        for (int run = 0; run <= kRuns; ++run)
        {
            const double s = run * kRunLength;
            const double angle = run % 2 == 0 ? 0.0 : 30.0;
            list->Append(makeMove(s, angle, kTilt, index++));
            if (run == kRuns)
                break;
            for (int k = 1; k <= kPoleMoves; ++k)
                list->Append(makeMove(s + k * kRunLength / (kPoleMoves + 1), angle, 0.0, index++));
        }
        state.ResumeTiming();
        post::BlendPostedList(list, parameters, definition, origin, toolLength);
        state.PauseTiming();
        moves = list->GetCount();
        list = misc::qvAutoPointer<post::qvPosted5axList>();
        state.ResumeTiming();
    }
    state.counters["moves after"] = static_cast<double>(moves);
    state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_BlendPoleRuns)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
// Binary post types: 1,000,000 posted 5-axis moves in lists of 10,000 (a
// compact list holds at most 65,535), written and read in each mode.
constexpr int kListMoves = 10000;
constexpr int kLists = 100;
// One arena holds a whole list, so that emptying it returns no memory.
constexpr uint32_t kListArena = 1u << 23;

// Sinks and sources over memory, so that the figures are the records' own.
// The sink's memory is touched before the timing: first touches of fresh
// pages would otherwise dominate.
class BenchOutput : public misc::qvBinOutputStream
{
public:
    explicit BenchOutput(size_t capacity) : m_buffer(capacity) {}
    void Write(const void* buffer, uint64_t& count) override
    {
        if (m_size + count > m_buffer.size())
            m_buffer.resize(2 * (m_size + count));
        std::memcpy(m_buffer.data() + m_size, buffer, count);
        m_size += count;
    }
    void Rewind() { m_size = 0; }
    std::vector<char> Bytes() const
    {
        return std::vector<char>(m_buffer.begin(), m_buffer.begin() + m_size);
    }
    size_t Size() const { return m_size; }

private:
    std::vector<char> m_buffer;
    size_t m_size = 0;
};

class BenchInput : public misc::qvBinInputStream
{
public:
    explicit BenchInput(const std::vector<char>& bytes) : m_bytes(bytes) {}
    void Read(void* buffer, uint64_t& count) override
    {
        const uint64_t left = m_bytes.size() - m_position;
        if (count > left)
            count = left;
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
    }

private:
    const std::vector<char>& m_bytes;
    size_t m_position = 0;
};

post::qvPosted5axListPointer NewBenchList()
{
    misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(post::qvPosted5axList::GetNodeSize(), kListArena));
    return post::qvPosted5axListPointer(new post::qvPosted5axList(pool));
}

// One list of moves as a 5-axis posting run leaves them: a record without
// extra data, the source index, no arc.
post::qvPosted5axListPointer BenchMoves()
{
    post::qvPosted5axListPointer list = NewBenchList();
    for (int i = 0; i < kListMoves; ++i)
    {
        const double t = 0.001 * i;
        post::qvPosted5axMove move(post::qvPostedPoint(100.0 * std::cos(t), 100.0 * std::sin(t), t),
                                   post::qvPostedPoint(50.0 + t, -20.0, 3.0 * t),
                                   post::qvPostedPoint(0.0, std::sin(t), std::cos(t)), 10.0 * t,
                                   -30.0 + t, 0, 1500.0, false,
                                   static_cast<post::qvPostedMove::Types>(6), post::qvPostedPoint(),
                                   post::qvPostedPoint(), 0, false, i, false);
        move.SetTime(0.01 * t);
        list->Append(move);
    }
    return list;
}

void BM_PostTypesWrite5axMoves(benchmark::State& state)
{
    const bool compact = state.range(0) != 0;
    const post::qvPosted5axListPointer list = BenchMoves();
    BenchOutput out(130u * kListMoves * kLists);
    for (auto _ : state)
    {
        out.Rewind();
        post::qvBOPostTypes writer(out, compact);
        for (int i = 0; i < kLists; ++i)
            writer << list;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.Size()));
    state.SetItemsProcessed(state.iterations() * kListMoves * kLists);
}
BENCHMARK(BM_PostTypesWrite5axMoves)
    ->ArgName("compact")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_PostTypesRead5axMoves(benchmark::State& state)
{
    const bool compact = state.range(0) != 0;
    std::vector<char> bytes;
    {
        BenchOutput out(130u * kListMoves * kLists);
        const post::qvPosted5axListPointer list = BenchMoves();
        post::qvBOPostTypes writer(out, compact);
        for (int i = 0; i < kLists; ++i)
            writer << list;
        bytes = out.Bytes();
    }
    // One list, emptied after each read, so that its pool keeps its arenas.
    post::qvPosted5axListPointer list = NewBenchList();
    for (auto _ : state)
    {
        BenchInput in(bytes);
        cadcam::LostDataList notes;
        post::qvBIPostTypes reader(in, post::kPostTypesVersion, compact, notes, false, false);
        for (int i = 0; i < kLists; ++i)
        {
            reader >> list;
            benchmark::DoNotOptimize(list->GetCount());
            list->Clear();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * kListMoves * kLists);
}
BENCHMARK(BM_PostTypesRead5axMoves)
    ->ArgName("compact")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
// Reads a text in place, so that a large fixture is not copied per run.
class TextBuffer : public std::streambuf
{
public:
    explicit TextBuffer(const std::string& text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

// An ASCII STL text as exporters write it: a strip of facets, seven lines each.
const std::string& AsciiSTLText(int triangles)
{
    static std::string s_text;
    static int s_triangles = -1;
    if (s_triangles != triangles)
    {
        s_text.clear();
        s_text.reserve(std::size_t(triangles) * 220);
        s_text += "solid strip\n";
        char line[128];
        for (int t = 0; t < triangles; ++t)
        {
            const double x = 0.001 * (t / 2);
            const double y = (t % 2) * 1.25;
            std::snprintf(line, sizeof(line), "  facet normal %e %e %e\n", 0.0, 0.0, 1.0);
            s_text += line;
            s_text += "    outer loop\n";
            std::snprintf(line, sizeof(line), "      vertex %e %e %e\n", x, y, 0.5);
            s_text += line;
            std::snprintf(line, sizeof(line), "      vertex %e %e %e\n", x + 0.001, 0.625, 0.5);
            s_text += line;
            std::snprintf(line, sizeof(line), "      vertex %e %e %e\n", x, 1.25 - y, 0.5);
            s_text += line;
            s_text += "    endloop\n  endfacet\n";
        }
        s_text += "endsolid strip\n";
        s_triangles = triangles;
    }
    return s_text;
}

// ASCII STL reading of a whole machine part, weld of the corners included.
template <class T> void BM_ReadASCIISTL(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    const std::string& text = AsciiSTLText(triangles);
    const int64_t lines = 7 * int64_t(triangles) + 2;
    for (auto _ : state)
    {
        TextBuffer buffer(text);
        std::istream stream(&buffer);
        cadcam::qvContainerMesh<T> mesh(measures::qvUnitsFactory::METRIC);
        cadcam::ReadASCIISTL(stream, mesh);
        benchmark::DoNotOptimize(mesh.GetNumberOfTriangles());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.counters["lines"] = double(lines);
}
BENCHMARK_TEMPLATE(BM_ReadASCIISTL, float)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadASCIISTL, double)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A binary STL of a grid of squares, two triangles each, so that every inner
// corner is shared by six triangles as in a machine part's surface.
std::string BinarySTLGrid(int columns, int rows)
{
    const uint32_t count = uint32_t(2 * columns * rows);
    std::string bytes(80, ' ');
    bytes.reserve(84 + 50 * std::size_t(count));
    const auto putUint32 = [&](uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    const auto putFloat = [&](float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        putUint32(bits);
    };
    // Normal (0, 0, 1), three corners (x, y) at z = 0.5, no attribute.
    const auto putFacet = [&](const std::array<float, 6>& corners)
    {
        putFloat(0.0f);
        putFloat(0.0f);
        putFloat(1.0f);
        for (int k = 0; k < 3; ++k)
        {
            putFloat(corners[2 * k]);
            putFloat(corners[2 * k + 1]);
            putFloat(0.5f);
        }
        bytes += std::string(2, '\0');
    };
    putUint32(count);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const float x = 0.5f * c, y = 0.5f * r, d = 0.5f;
            putFacet({x, y, x + d, y, x, y + d});
            putFacet({x + d, y, x + d, y + d, x, y + d});
        }
    return bytes;
}

// A machine part read from a binary STL file by name, kind test, reading and
// the weld of the corners included.
void BM_ReadBinarySTLFile(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0)) / 2000;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "qvbench-binary-grid.stl";
    {
        const std::string bytes = BinarySTLGrid(1000, rows);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    unsigned int points = 0;
    for (auto _ : state)
    {
        cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
        veskan::qvGeometryMeshLoader::ReadSTLFile(path.string(), mesh);
        points = mesh.GetNumberOfPoints();
        benchmark::DoNotOptimize(mesh.GetNumberOfTriangles());
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["vertices"] = double(points);
}
BENCHMARK(BM_ReadBinarySTLFile)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_post
