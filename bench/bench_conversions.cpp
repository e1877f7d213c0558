/*
 * Sets the misc conversions between text and double beside sscanf and snprintf from the C library.
 * The argument picks the same number in each of the paired benchmarks, so their results can be
 * compared index by index. The last benchmark converts all the words of one move line per
 * iteration, so its rate counts lines and not numbers.
 */
#include "foundation/misc/qvConversions.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench_conversions
{

namespace
{

// Numbers as a CL file writes them.
const char* const kTexts[] = {"12.345678", "-0.7071067811865476"};
// Entry i is the number spelled by entry i of kTexts, so the two arrays must be changed together.
const double kValues[] = {12.345678, -0.7071067811865476};
// The precision of "%f".
const int kDefaultPrecision = 0;
// Enough for any finite double in "%f" form: the largest has 309 digits before the point, which
// makes 318 bytes with sign, point, six decimals and the closing zero.
const int kRealBufferSize = 1024;

void BM_StringToDouble(benchmark::State& state)
{
    const std::string text = kTexts[state.range(0)];
    double value = 0;
    for (auto _ : state)
    {
        misc::StringToDouble(text, value);
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringToDouble)->Arg(0)->Arg(1);

void BM_SscanfDouble(benchmark::State& state)
{
    const std::string text = kTexts[state.range(0)];
    double value = 0;
    for (auto _ : state)
    {
        // The number of converted fields is consumed as well as the value, so neither result can
        // be optimised away.
        benchmark::DoNotOptimize(std::sscanf(text.c_str(), "%lf", &value));
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SscanfDouble)->Arg(0)->Arg(1);

void BM_DoubleToString(benchmark::State& state)
{
    const double value = kValues[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(misc::DoubleToString(value, kDefaultPrecision));
    state.SetLabel(misc::DoubleToString(value, kDefaultPrecision));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoubleToString)->Arg(0)->Arg(1);

// As the formatting did before: snprintf into the buffer, then the string.
void BM_SnprintfDouble(benchmark::State& state)
{
    const double value = kValues[state.range(0)];
    for (auto _ : state)
    {
        char buffer[kRealBufferSize];
        // The returned length leaves out the closing zero, which is what the string constructor
        // needs. Both values give 9 characters, "12.345678" and "-0.707107".
        const int written = std::snprintf(buffer, sizeof(buffer), "%f", value);
        benchmark::DoNotOptimize(std::string(buffer, static_cast<size_t>(written)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfDouble)->Arg(0)->Arg(1);

// The numbers of one 5-axis move line, already split into words: position,
// axis, feed and a flag.
void BM_StringToDoubleMoveLine(benchmark::State& state)
{
    // The words mix signs, long and short fractions, a number ending in its point and a plain
    // integer, so the conversion is timed on more than one form.
    const std::vector<std::string> words = {"125.43127",  "-38.0625",  "12.5",  "0.5773503",
                                            "-0.5773503", "0.5773503", "1500.", "0"};
    double value = 0;
    for (auto _ : state)
    {
        for (const std::string& word : words)
        {
            misc::StringToDouble(word, value);
            benchmark::DoNotOptimize(value);
        }
    }
    // Lines per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringToDoubleMoveLine);

} // namespace

} // namespace bench_conversions
