/*
 * Runs the CL parser once per libFuzzer input, ignoring whether it refused.
 */
#include "fuzz/fuzz_cl_file_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::ParseCLFile(data, size);
    return 0;
}
