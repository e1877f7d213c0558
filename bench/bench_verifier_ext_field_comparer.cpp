// The element-by-element comparison of a one-view nail stock with its
// target: a full calculation over a wavy target (the search ends in the
// first rings), over a target without material (every element searches the
// whole "GEMaxSearchArea"), and the gouge report over many pockets.
//
// Argument: cells per side of the square grid, one unit apart.
#include "verifier/engine/qvvExtFieldWorkpieceComparer.h"
#include "verifier/tests/qvvNailField.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_verifier_ext_field_comparer
{

namespace
{

using qvvtest::NailField;
typedef NailField::Segments Segments;

// Stock and target of the same grid and the comparer between them.
struct Fields
{
    explicit Fields(int n)
        : stockField(new NailField(n, n)), targetField(new NailField(n, n)), stock(stockField),
          target(targetField), comparer(stock, target, nullptr)
    {
    }

    NailField* stockField;
    NailField* targetField;
    misc::qvAutoPointer<Verifier::qvvWorkpiece> stock;
    misc::qvAutoPointer<Verifier::qvvWorkpiece> target;
    Verifier::qvvExtFieldWorkpieceComparer comparer;
};

float Wave(int i, int j)
{
    return 5.0f +
           0.8f * std::sin(0.21f * static_cast<float>(i)) * std::cos(0.17f * static_cast<float>(j));
}

void RunFull(benchmark::State& state, Fields& fields)
{
    for (auto _ : state)
    {
        fields.comparer.Invalidate();
        fields.comparer.CalculateDeviations(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_ExtFieldDeviationsWavyTarget(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Fields fields(n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            fields.targetField->SetNail(i, j, Segments{{0.0f, Wave(i, j)}});
            // Excess on one half, gouges of a cut move on the other.
            const bool cut = i < n / 2;
            fields.stockField->SetNail(i, j, Segments{{0.0f, Wave(i, j) + (cut ? -0.1f : 0.2f)}},
                                       cut ? 3.0f : -1.0f);
        }
    RunFull(state, fields);
}
BENCHMARK(BM_ExtFieldDeviationsWavyTarget)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ExtFieldDeviationsEmptyTarget(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Fields fields(n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            fields.stockField->SetNail(i, j, Segments{{0.0f, 5.0f}});
    RunFull(state, fields);
}
BENCHMARK(BM_ExtFieldDeviationsEmptyTarget)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Pockets on every second cell, cut by 50 moves in turn: every candidate
// is merged into one of 50 records.
void BM_ExtFieldGougeReport(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Fields fields(n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            fields.targetField->SetNail(i, j, Segments{{0.0f, 5.0f}});
            const bool pocket = i % 2 == 1 && j % 2 == 1;
            fields.stockField->SetNail(i, j, Segments{{0.0f, pocket ? 4.7f : 5.0f}},
                                       pocket ? static_cast<float>((i / 2 + n * (j / 2)) % 50)
                                              : -1.0f);
        }
    fields.comparer.CalculateDeviations(nullptr);
    std::vector<qvVeskanVerifier::GougeReport> list;
    for (auto _ : state)
    {
        fields.comparer.GetGougeReport(0.0f, list, nullptr);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["records"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ExtFieldGougeReport)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_ext_field_comparer
