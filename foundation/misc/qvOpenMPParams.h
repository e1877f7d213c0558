#pragma once

#include <cstdint>

namespace misc
{

// The number of physical processor cores, detected on the first call.
int32_t GetPhysicalCoreCount();

} // namespace misc

// The OpenMP thread settings of the process, read once from the user's
// settings under Software\Quorvin\velmarix\OpenmpParams.
class qvOpenMPParams
{
public:
    // Reads the settings on the first call, creating missing values with their
    // defaults; later calls do nothing, also after a failed first call.
    static void initialize();
    // At least 1 and at most 4 times the logical processors; 1 until the
    // settings have been read.
    static int32_t GetThreadCount();
};
