// The turning road of a lathe tool: the turning intersector over traces that
// turn the insert further and further (each turn is cut into more steps),
// and the turning buffer's flush into the three views, whole and by its two
// conversions (the radial views' nails across the axis, the axial view's
// nails along it), on 1, 2, 4 and all threads.

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "verifier/collision/kblProfilePolygon.h"
#include "verifier/simulation/qvvConvertRotationalTo3d.h"
#include "verifier/simulation/qvvTurningIntersectionBuffer.h"
#include "verifier/simulation/qvvTurningIntersector.h"
#include "verifier/tests/qvvTurnedStock.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvChunkOperations.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace bench_verifier_turning
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Quaternion<float> Q;
typedef MATH::Frame<float> Frame;
typedef Korbel::Vector<double, 2> V2;

const double kPi = 3.14159265358979323846;

// A cylinder about x, 20 long and of radius 5.
constexpr float kLength = 20.0f;
constexpr float kRadius = 5.0f;

// Arguments of the thread count: 0 stands for all the machine's processors.
constexpr int64_t kAllThreads = 0;

class ThreadCount
{
public:
    explicit ThreadCount(int64_t threads) : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(threads == kAllThreads ? omp_get_num_procs()
                                                   : static_cast<int>(threads));
    }
    ~ThreadCount() { omp_set_num_threads(m_previous); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int m_previous;
};

struct Stock
{
    qvvExtFieldWorkpiece workpiece;

    explicit Stock(float precision)
    {
        qvvtest::SetUpWorkpiece(workpiece, P3(0.0f, -kRadius, -kRadius),
                                P3(kLength, kRadius, kRadius), precision);
        Refill();
    }

    void Refill() { qvvtest::FillTurned(workpiece, qvvtest::Turned{0.0f, kLength, 0.0f, kRadius}); }

    qvvListSurface& View(int v)
    {
        return workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
    }

    double NailCount(int v)
    {
        return static_cast<double>(View(v).GetXScaling().m_count) *
               static_cast<double>(View(v).GetYScaling().m_count);
    }
};

// The three views with the adapters of the turning buffer: first radial
// view XYZ, axial view YZX, second radial view ZXY.
struct AdaptedStock : Stock
{
    std::unique_ptr<qvvListSurfaceNailSetAdapter> adapters[3];

    explicit AdaptedStock(float precision) : Stock(precision)
    {
        for (int v = 0; v < 3; ++v)
        {
            qvvListSurfaceGridXY grid;
            grid.m_x = View(v).GetXScaling();
            grid.m_y =
                qvvListSurfaceInterleavedScaling(View(v).GetYScaling(), FieldInterleaving(1, 0));
            adapters[v].reset(new qvvListSurfaceNailSetAdapter(View(v), nullptr, grid, 0.0f));
        }
    }
};

Korbel::ProfilePolygon Rectangle(double u0, double v0, double u1, double v1)
{
    Korbel::ProfilePolygon polygon;
    polygon.AddEdge(V2(u0, v0), V2(u1, v0), 1);
    polygon.AddEdge(V2(u1, v0), V2(u1, v1), 2);
    polygon.AddEdge(V2(u1, v1), V2(u0, v1), 3);
    polygon.AddEdge(V2(u0, v1), V2(u0, v0), 4);
    return polygon;
}

qvvCutMarker Marker()
{
    qvvCutMarker marker;
    marker.m_value = 7.0f;
    marker.m_flag1 = 1;
    return marker;
}

// A stepped shaft turned out of the stock: what one flush has to bring
// into the views. Every nail that crosses the cylinder loses material.
void CutSteps(qvvTurningIntersectionBuffer& buffer)
{
    buffer.AddPolygon(Rectangle(1.0, 4.0, 19.0, kRadius + 1.0), Marker());
    buffer.AddPolygon(Rectangle(4.0, 2.5, 16.0, kRadius + 1.0), Marker());
    buffer.AddPolygon(Rectangle(8.0, 1.0, 12.0, kRadius + 1.0), Marker());
}

void CutSteps(qvvDexelField2d& field)
{
    SubtractPolygonFromRotationalField(field, Rectangle(1.0, 4.0, 19.0, kRadius + 1.0), Marker());
    SubtractPolygonFromRotationalField(field, Rectangle(4.0, 2.5, 16.0, kRadius + 1.0), Marker());
    SubtractPolygonFromRotationalField(field, Rectangle(8.0, 1.0, 12.0, kRadius + 1.0), Marker());
    qvvChunkOperations::MarkChunksInRotationalField(field);
}

float PrecisionOf(const benchmark::State& state)
{
    return static_cast<float>(state.range(0)) * 1e-3f;
}

// The nails a run converts, and how many per second.
void ReportNails(benchmark::State& state, double nails)
{
    state.counters["nails"] = nails;
    state.counters["nails/s"] = benchmark::Counter(nails * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// Arguments: precision in micrometres, threads (0: all). Nails per second
// counts the nails of all three views.
void BM_TurningBufferFlush(benchmark::State& state)
{
    AdaptedStock stock(PrecisionOf(state));
    const ThreadCount threads(state.range(1));
    qvvTurningIntersectionBuffer buffer(*stock.adapters[0], *stock.adapters[1], *stock.adapters[2]);
    for (auto _ : state)
    {
        state.PauseTiming();
        stock.Refill();
        CutSteps(buffer);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buffer.Flush());
    }
    const double nails = stock.NailCount(0) + stock.NailCount(1) + stock.NailCount(2);
    ReportNails(state, nails);
}

// The conversion into the two radial views, nails across the axis.
void BM_RotationalTo3dRadialNails(benchmark::State& state)
{
    AdaptedStock stock(PrecisionOf(state));
    const ThreadCount threads(state.range(1));
    misc::qvAutoPointer<qvvDexelField2d> field = qvvConvert3dToRotational::BuildRotationalField(
        qvvListSurfaceView(stock.View(0)), qvvListSurfaceView(stock.View(1)));
    CutSteps(*field);
    for (auto _ : state)
    {
        state.PauseTiming();
        stock.Refill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_YorZNails(
                *field, *stock.adapters[0]));
        qvvListSurfaceNailSetAdapterExchanged exchanged(*stock.adapters[2]);
        benchmark::DoNotOptimize(
            qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_YorZNails(*field,
                                                                                  exchanged));
    }
    const double nails = stock.NailCount(0) + stock.NailCount(2);
    ReportNails(state, nails);
}

// The conversion into the axial view, nails along the axis.
void BM_RotationalTo3dAxialNails(benchmark::State& state)
{
    AdaptedStock stock(PrecisionOf(state));
    const ThreadCount threads(state.range(1));
    misc::qvAutoPointer<qvvDexelField2d> field = qvvConvert3dToRotational::BuildRotationalField(
        qvvListSurfaceView(stock.View(0)), qvvListSurfaceView(stock.View(1)));
    CutSteps(*field);
    for (auto _ : state)
    {
        state.PauseTiming();
        stock.Refill();
        state.ResumeTiming();
        qvvListSurfaceNailSetAdapterExchanged exchanged(*stock.adapters[1]);
        benchmark::DoNotOptimize(
            qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_XNails(*field, exchanged));
    }
    const double nails = stock.NailCount(1);
    ReportNails(state, nails);
}

misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> SquareInsert()
{
    cadcam::qv2dPolyLine<double> contour;
    contour.AddPoint(cadcam::qv2dPoint<double>(0.0, 0.0));
    contour.AddPoint(cadcam::qv2dPoint<double>(0.5, 0.0));
    contour.AddPoint(cadcam::qv2dPoint<double>(0.5, 1.0));
    contour.AddPoint(cadcam::qv2dPoint<double>(0.0, 1.0));
    contour.AddPoint(cadcam::qv2dPoint<double>(0.0, 0.0));
    cadcam::qvExtrudedContourSet<double> set;
    set.m_contours.push_back(contour);
    auto* definition =
        new cadcam::qvExtrudedSolidDefinition<double>(measures::qvUnitsFactory::METRIC);
    definition->SetContourSet(set);
    return misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(definition);
}

// Argument: the insert's turn over the trace in degrees, about the normal of
// the profile plane. The trace also travels 4 along the axis at radius 3.
// The counter "steps" is the number of steps the turn is cut into. The
// buffer is never flushed: after the first call every step meets material
// already taken, as a repeated pass does, and costs the same polygon work.
void BM_TurningIntersectorTrace(benchmark::State& state)
{
    Stock stock(0.05f);
    qvvTurningIntersectorParameters parameters;
    parameters.m_definition = SquareInsert();
    parameters.m_workpiece = &stock.workpiece;
    parameters.m_turningAxis = 0;
    parameters.m_interleaving = FieldInterleaving(1, 0);
    parameters.m_chordTolerance = 0.01f;
    qvvTurningIntersector intersector(parameters);

    const double half = static_cast<double>(state.range(0)) * kPi / 360.0;
    const Q turned(static_cast<float>(std::cos(half)), 0.0f, static_cast<float>(std::sin(half)),
                   0.0f);
    const qvvGeneralLinearToolTrace trace(Frame(P3(8.0f, 0.0f, 3.0f), Q()),
                                          Frame(P3(12.0f, 0.0f, 3.0f), turned));
    const qvvSolidIntersectorSubtractionOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(intersector.Intersect(trace, Marker(), options));
    // The turn about y turns the insert's x and z axes alike; the finer of
    // the two angle steps decides.
    const double angle = static_cast<double>(state.range(0));
    const double step = std::min(intersector.GetXAngleStep(), intersector.GetZAngleStep());
    state.counters["steps"] = angle > 0.0 ? std::floor(angle / step) + 1.0 : 1.0;
    state.counters["traces/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_TurningIntersectorTrace)
    ->Arg(0)
    ->Arg(5)
    ->Arg(15)
    ->Arg(45)
    ->Arg(90)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurningBufferFlush)
    ->ArgsProduct({{50, 20}, {1, 2, 4, kAllThreads}})
    ->ArgNames({"precision_um", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RotationalTo3dRadialNails)
    ->ArgsProduct({{50, 20}, {1, 2, 4, kAllThreads}})
    ->ArgNames({"precision_um", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RotationalTo3dAxialNails)
    ->ArgsProduct({{50, 20}, {1, 2, 4, kAllThreads}})
    ->ArgNames({"precision_um", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace bench_verifier_turning
