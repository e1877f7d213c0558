#include "post/library/qv5axKinematics.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"
#include "post/machine/qvParserSTL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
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

} // namespace

} // namespace bench_post
