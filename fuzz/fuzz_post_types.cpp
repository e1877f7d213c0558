/*
 * Passes each fuzzer input unchanged to the post record reader.
 */
#include "fuzz/fuzz_post_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::ReadPostRecords(data, size);
    return 0;
}
