#pragma once

#include <cstdint>

class qvVeskanVerifier;

// The exports of the verification library, bound by these names at run time.
extern "C"
{
    __attribute__((visibility("default"))) qvVeskanVerifier* CreateVerifier();
    __attribute__((visibility("default"))) void FreeVerifier(qvVeskanVerifier* verifier);
    __attribute__((visibility("default"))) int32_t GetVerifierVersion();
}

namespace Verifier
{

constexpr const char* kCreateVerifierExport = "CreateVerifier";
constexpr const char* kFreeVerifierExport = "FreeVerifier";
constexpr const char* kGetVerifierVersionExport = "GetVerifierVersion";

// The version a host requires: 1400 in the high half, 0 in the low half.
constexpr int32_t kVerifierVersion = 0x05780000;

typedef qvVeskanVerifier* (*CreateVerifierFunction)();
typedef void (*FreeVerifierFunction)(qvVeskanVerifier*);
typedef int32_t (*GetVerifierVersionFunction)();

} // namespace Verifier
