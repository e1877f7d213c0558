/*
 * Runs one machine-file reader per libFuzzer input; first byte 7 picks binary STL (7 % 5 = 2).
 */
#include "fuzz/fuzz_machine_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::ReadMachineFiles(data, size);
    return 0;
}
