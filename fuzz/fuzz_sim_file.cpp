#include "fuzz/fuzz_sim_file_inputs.h"

// The operation builder and the post library each carry the foundation, as
// the system intends, so the same global stands in both; only a global whose
// two copies differ in size is a fault.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::ParseSimText(data, size);
    return 0;
}
