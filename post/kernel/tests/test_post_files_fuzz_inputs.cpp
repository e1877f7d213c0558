/*
 * Replays the stored fuzz inputs of the kernel-file target as ordinary tests. The first test feeds
 * regressions and corpus to the fuzz entry point and requires that no exception leaves it. The
 * second splits a corpus seed into a leading selector byte and the remaining file bytes, then
 * calls the matching reader directly, so a read error becomes a test failure. Both rely on
 * fuzz_kept_inputs to collect the inputs and on the reader numbering in qvfuzz.
 */
#include "fuzz/fuzz_post_files_inputs.h"

#include "post/tests/fuzz_kept_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_post_files_fuzz_inputs
{

namespace
{

using fuzz_kept_inputs::FuzzInput;

// The kept inputs of the kernel-file target.
std::vector<FuzzInput> KeptInputs(const char* kind)
{
    return fuzz_kept_inputs::KeptInputs(kind, "fuzz_post_files");
}

// Turns a qvException into a non-fatal failure, so the loop goes on to the next seed. An exception
// of another type passes through and ends the test.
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

} // namespace

TEST(PostFilesFuzzInputs, AreReadOrRefusedWithAnErrorOfTheSystem)
{
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const FuzzInput& input : KeptInputs(kind))
        {
            SCOPED_TRACE(input.path.string());
            // Refused input is fine here as long as the entry point deals with the refusal itself;
            // an exception that reaches this line fails the test.
            EXPECT_NO_THROW(qvfuzz::ReadPostFiles(
                reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size()));
            ++count;
        }
    // Without this count, two empty input folders would let the test pass without reading
    // anything.
    EXPECT_GT(count, 0u) << "no inputs under " << QV_FUZZ_DIR;
}

// A seed that is refused would leave the fuzzer short of the paths beyond.
TEST(PostFilesFuzzInputs, EverySeedIsReadWithoutError)
{
    const std::vector<FuzzInput> seeds = KeptInputs("corpus");
    ASSERT_GE(seeds.size(), 6u);
    for (const FuzzInput& seed : seeds)
    {
        SCOPED_TRACE(seed.path.string());
        // The selector is byte 0 and substr(1) needs at least one byte, so an empty seed stops the
        // test here.
        ASSERT_FALSE(seed.bytes.empty());
        const std::string file = seed.bytes.substr(1);
        // The cast keeps bytes from 0x80 upwards positive where char is signed; a negative
        // remainder would match no reader.
        switch (static_cast<uint8_t>(seed.bytes[0]) % qvfuzz::kPostFileReaders)
        {
        case qvfuzz::kJobStream:
            ExpectRead(
                [&]
                {
                    qvtest::MemoryInput in(file);
                    qvLTXInput input(in);
                    EXPECT_FALSE(input.GetPostedTPCreator().IsNull());
                });
            break;
        case qvfuzz::kJobFile:
            ExpectRead(
                [&]
                {
                    qvtest::TempFolder folder;
                    qvtest::WriteFileBytes(folder.File("seed.ltx"), file);
                    qvLTXInput input(folder.File("seed.ltx"));
                    EXPECT_GT(input.GetToolPath().GetMoveCount(), 0u);
                });
            break;
        case qvfuzz::kSettingsFile:
            ExpectRead(
                [&]
                {
                    qvtest::MemoryInput in(file);
                    EXPECT_TRUE(qvMPSInput(in).good());
                    EXPECT_EQ(in.Left(), 0u);
                });
            break;
        case qvfuzz::kSections:
        {
            // Every section of a seed loads: replayed with a reader that
            // stops at the first error.
            size_t sections = 0;
            qvtest::MemoryInput in(file);
            ExpectRead(
                [&]
                {
                    while (in.Left() > 0)
                    {
                        // Each section starts with its own selector byte, taken modulo 6: a byte
                        // of 8 gives 2 and loads the Trelix parameters, a byte of 5 falls to the
                        // default branch. The targets are created anew in each round, so no
                        // section leans on an earlier one.
                        unsigned char selector = 0;
                        uint64_t one = 1;
                        in.Read(&selector, one);
                        misc::qvAutoPointer<post::qvMachDef> definition;
                        post::qv5axControlDef control;
                        misc::qvAutoPointer<post::qvLTXParam> parameters;
                        double toolLength = 0.0;
                        misc::qvAutoPointer<qvLTXWriterParam> settings;
                        misc::qvAutoPointer<qvLTX5AxBase> facade;
                        switch (selector % 6)
                        {
                        case 0:
                            qvLTXBinaryIOManager::LoadMachineDefinition(in, definition);
                            break;
                        case 1:
                            qvLTXBinaryIOManager::LoadControlDefinition(in, control);
                            break;
                        case 2:
                            qvLTXBinaryIOManager::LoadTrelixParams(in, parameters);
                            break;
                        case 3:
                            qvLTXBinaryIOManager::LoadToolParams(in, toolLength);
                            break;
                        case 4:
                            qvLTXBinaryIOManager::LoadWriterParams(in, settings);
                            break;
                        default:
                            qvLTXBinaryIOManager::LoadAllLintrexParams(in, facade, settings);
                            break;
                        }
                        ++sections;
                    }
                });
            // The counter lives outside the lambda, so after an error it still holds the number of
            // sections loaded before it.
            EXPECT_GE(sections, 3u);
            break;
        }
        default:
            ExpectRead(
                [&]
                {
                    qvfuzz::ReadBlock(file, static_cast<uint8_t>(seed.bytes[0]) %
                                                    qvfuzz::kPostFileReaders ==
                                                qvfuzz::kFacadeBlock);
                });
            break;
        }
    }
}

} // namespace test_post_files_fuzz_inputs
