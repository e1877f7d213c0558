#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvLargeMachine.h"
#include "testing/qvTempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace bench_machine_files
{

namespace
{

typedef misc::qvAutoPointer<veskan::qvVeskinMachDef> MachinePointer;

MachinePointer ReadMachine(const std::string& document)
{
    qvIMachineStream stream(document);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const misc::qvAutoPointer<measures::qvUnitsFactory::Units> metric(
        new measures::qvUnitsFactory::Units(measures::qvUnitsFactory::METRIC));
    return reader.Read(metric, true, true);
}

// Opening a machine of 2,000 objects with its geometry: the document, the
// tree and object maps, and every STL file once.
void BM_ReadLargeMachine(benchmark::State& state)
{
    const qvtest::TempFolder folder;
    const qvtest::LargeMachine generated = qvtest::WriteLargeMachine(folder.Path());
    for (auto _ : state)
    {
        const MachinePointer machine = ReadMachine(generated.m_document);
        benchmark::DoNotOptimize(machine.GetPointer());
    }
}
BENCHMARK(BM_ReadLargeMachine)->Unit(benchmark::kMillisecond);

// Saving that machine: into an empty folder (argument 0), or over the files
// of the previous save (1), as a user saving again would.
void BM_WriteLargeMachine(benchmark::State& state)
{
    const bool again = state.range(0) != 0;
    const qvtest::TempFolder folder;
    const qvtest::LargeMachine generated = qvtest::WriteLargeMachine(folder.Path());
    const MachinePointer machine = ReadMachine(generated.m_document);
    const std::string target = folder.File("saved");
    std::filesystem::create_directory(target);
    for (auto _ : state)
    {
        if (!again)
        {
            state.PauseTiming();
            std::filesystem::remove_all(target);
            std::filesystem::create_directory(target);
            state.ResumeTiming();
        }
        veskan::qvV2XMLWriter writer(target + "/large2000.xml", machine.GetPointer());
        writer.Write();
    }
}
BENCHMARK(BM_WriteLargeMachine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_machine_files
