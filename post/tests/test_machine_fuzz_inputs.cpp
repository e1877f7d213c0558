/*
 * Replays stored fuzz inputs through the machine-file readers as ordinary tests. The first test
 * feeds every input to the entry point of the fuzz target and accepts no escaping exception. The
 * second takes the corpus seeds alone, splits off the leading byte that selects a reader, and
 * calls that reader directly, so an error the entry point would absorb becomes visible.
 */
#include "fuzz/fuzz_machine_inputs.h"

#include "post/tests/fuzz_kept_inputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_machine_fuzz_inputs
{

namespace
{

using fuzz_kept_inputs::FuzzInput;

// The kept inputs of the machine-file target.
std::vector<FuzzInput> KeptInputs(const char* kind)
{
    return fuzz_kept_inputs::KeptInputs(kind, "fuzz_machine_files");
}

TEST(MachineFuzzInputs, AreReadOrRefusedWithAnErrorOfTheSystem)
{
    // Counted so that a missing or empty input folder fails the test instead of passing it with no
    // iterations.
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const FuzzInput& input : KeptInputs(kind))
        {
            SCOPED_TRACE(input.path.string());
            EXPECT_NO_THROW(qvfuzz::ReadMachineFiles(
                reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size()));
            ++count;
        }
    EXPECT_GT(count, 0u) << "no inputs under " << QV_FUZZ_DIR;
}

// Fails with the text of the error that the action raised.
template <class F> void ExpectRead(F&& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& e)
    {
        ADD_FAILURE() << e.GetErrorCode() << " " << e.GetCompleteErrorMessage();
    }
}

// A seed that is refused would leave the fuzzer short of the paths beyond;
// only those that hold what the reader must refuse are.
TEST(MachineFuzzInputs, EverySeedIsReadWithoutError)
{
    const std::vector<FuzzInput> seeds = KeptInputs("corpus");
    ASSERT_FALSE(seeds.empty());
    for (const FuzzInput& seed : seeds)
    {
        SCOPED_TRACE(seed.path.string());
        // Must come before the first byte is read below. A seed of one byte is still valid and
        // stands for an empty file.
        ASSERT_FALSE(seed.bytes.empty());
        const qvfuzz::MachineHeader header =
            qvfuzz::MakeMachineHeader(static_cast<uint8_t>(seed.bytes[0]));
        const std::string file = seed.bytes.substr(1);
        // Lives until the end of this iteration, so it covers whichever reader is called below.
        qvfuzz::QuietMessageBoxes quiet;
        if (fuzz_kept_inputs::IsRefusedSeed(seed))
        {
            // A number of the machine that does not read: refused, naming it.
            try
            {
                qvfuzz::ReadMachineXML(file, header);
                ADD_FAILURE() << "read";
            }
            catch (const misc::qvException& e)
            {
                // The message has to contain this text; a refusal for some other cause fails the
                // test.
                EXPECT_NE(std::string::npos, e.GetCompleteErrorMessage().find("number: "))
                    << e.GetCompleteErrorMessage();
            }
            continue;
        }
        switch (header.reader)
        {
        case qvfuzz::kXMLWithoutGeometry:
        case qvfuzz::kXMLWithGeometry:
            ExpectRead([&] { qvfuzz::ReadMachineXML(file, header); });
            break;
        case qvfuzz::kBinarySTL:
        {
            qvtest::MemoryInput in(file);
            cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
            ExpectRead([&] { veskan::qvGeometryMeshLoader::ReadBinarySTL(in, mesh); });
            // A reader can return without an error and leave the mesh empty, so the triangles are
            // checked as well.
            EXPECT_GT(mesh.GetNumberOfTriangles(), 0u);
            break;
        }
        case qvfuzz::kAsciiSTL:
        {
            std::istringstream in(file);
            cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
            ExpectRead([&] { cadcam::ReadASCIISTL(in, mesh); });
            EXPECT_GT(mesh.GetNumberOfTriangles(), 0u);
            break;
        }
        default:
        {
            // ReadSTLFile takes a path, so the seed is written to a file first. The folder is
            // declared before the read and outlives it.
            qvtest::TempFolder folder;
            qvtest::WriteFileBytes(folder.File("seed.stl"), file);
            cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
            ExpectRead(
                [&] { veskan::qvGeometryMeshLoader::ReadSTLFile(folder.File("seed.stl"), mesh); });
            EXPECT_GT(mesh.GetNumberOfTriangles(), 0u);
            break;
        }
        }
    }
}

} // namespace

} // namespace test_machine_fuzz_inputs
