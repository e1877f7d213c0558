/*
 * Runs one post reader per libFuzzer input; first byte 7 picks the job file (7 % 6 = 1).
 */
#include "fuzz/fuzz_post_files_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::ReadPostFiles(data, size);
    return 0;
}
