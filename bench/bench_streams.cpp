/*
 * Measures the throughput of the basic-type serializers over plain, zlib and bzip2 file streams,
 * each in full and compact form. WriteRecords and ReadFile handle the same million records and
 * must keep the same field order, types and compact flag, since nothing in the records describes
 * them. Write benchmarks time the creation of a whole file per iteration; read benchmarks prepare
 * one file first and time only opening and decoding it. Rates are based on serialized bytes before
 * compression, which keeps the stream kinds comparable.
 */
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvCompressedFileStreams.h"
#include "foundation/misc/qvStdStreams.h"
#include "testing/qvTempFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
// The stream classes delete their std streams inline: the types must be complete.
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace bench_streams
{

namespace
{

// Plain selects the standard file streams; the other two share one compressed output class and
// differ only in its bzip2 flag.
enum class StreamKind
{
    Plain,
    Zlib,
    Bzip2
};

// A tool path's worth of records: a position and a move id.
const int32_t kRecordCount = 1000000;
// Three doubles and a 32-bit int make 28 bytes. Compact form stores floats and a 16-bit int, 14
// bytes, so a run is 28 MB or 14 MB.
const int64_t kRecordBytes = 3 * 8 + 4;
const int64_t kCompactRecordBytes = 3 * 4 + 2;

int64_t BytesPerRun(bool compact)
{
    return int64_t(kRecordCount) * (compact ? kCompactRecordBytes : kRecordBytes);
}

void WriteRecords(misc::qvBinOutputStream& stream, bool compact)
{
    misc::qvBOBasicTypes out(stream, compact);
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        // The operand type picks the serialized width: the three products are doubles, and the
        // last field is cast to int32_t explicitly. The id peaks at 29999, below the 16-bit limit
        // of 32767.
        out << 0.001 * i;
        out << 50.0 * std::sin(0.0001 * i);
        out << -0.25 * (i % 400);
        // Compact ints keep 16 bits.
        out << int32_t(i % 30000);
    }
}

// Writes the records into a new file of the kind, the close included.
void WriteFile(StreamKind kind, const std::string& name, bool compact)
{
    if (kind == StreamKind::Plain)
    {
        misc::qvStdOutputStream stream(name);
        WriteRecords(stream, compact);
        return;
    }
    pack::qvCompressedOutputFileStream stream(name, kind == StreamKind::Bzip2);
    WriteRecords(stream, compact);
    // Closed explicitly, so finishing the compressed output is part of the measured work.
    stream.Close();
}

void ReadFile(StreamKind kind, const std::string& name, bool compact)
{
    // Held through the base class so one decoding loop serves each kind. The compressed reader
    // gets only the name, not whether zlib or bzip2 was used.
    std::unique_ptr<misc::qvBinInputStream> stream;
    if (kind == StreamKind::Plain)
        stream.reset(new misc::qvStdInputStream(name));
    else
        stream.reset(new pack::qvCompressedInputFileStream(name));
    // The flag must equal the one used for writing; otherwise a 14-byte record would be read as 28
    // bytes and later fields would shift.
    misc::qvBIBasicTypes in(*stream, compact, false, false);
    double x = 0;
    double y = 0;
    double z = 0;
    int32_t id = 0;
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        in >> x;
        in >> y;
        in >> z;
        in >> id;
        // Marks each decoded value as used, so the compiler cannot discard the extraction.
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(z);
        benchmark::DoNotOptimize(id);
    }
}

void BM_WriteBasicTypes(benchmark::State& state, StreamKind kind, bool compact)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("records.bin");
    for (auto _ : state)
        WriteFile(kind, name, compact);
    state.SetBytesProcessed(state.iterations() * BytesPerRun(compact));
}

void BM_ReadBasicTypes(benchmark::State& state, StreamKind kind, bool compact)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("records.bin");
    // Written once before the loop, so neither serialization nor compression enters the read
    // figures.
    WriteFile(kind, name, compact);
    for (auto _ : state)
        ReadFile(kind, name, compact);
    state.SetBytesProcessed(state.iterations() * BytesPerRun(compact));
}

// The second argument becomes the name suffix, as in BM_WriteBasicTypes/plain; the remaining ones
// are passed on as kind and compact.
BENCHMARK_CAPTURE(BM_WriteBasicTypes, plain, StreamKind::Plain, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteBasicTypes, plain_compact, StreamKind::Plain, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteBasicTypes, zlib, StreamKind::Zlib, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteBasicTypes, zlib_compact, StreamKind::Zlib, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteBasicTypes, bzip2, StreamKind::Bzip2, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteBasicTypes, bzip2_compact, StreamKind::Bzip2, true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_ReadBasicTypes, plain, StreamKind::Plain, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBasicTypes, plain_compact, StreamKind::Plain, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBasicTypes, zlib, StreamKind::Zlib, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBasicTypes, zlib_compact, StreamKind::Zlib, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBasicTypes, bzip2, StreamKind::Bzip2, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBasicTypes, bzip2_compact, StreamKind::Bzip2, true)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_streams
