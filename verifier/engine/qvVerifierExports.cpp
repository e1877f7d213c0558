// The three entry points a host binds by name after loading the library.
#include "verifier/api/qvVerifierExports.h"

#include "foundation/misc/qvCompatibilityChecker.h"
#include "verifier/engine/OribelInterFace.h"

#include <new>

// The build check runs here and not at load: an exception out of a static
// initialiser would end the process that loads the library. It runs once;
// an engine's exception leaves unchanged, and a failed allocation gives null.
qvVeskanVerifier* CreateVerifier()
{
    misc::qvCompatibilityChecker::CheckModuleCompatibility();
    return new (std::nothrow) OribelInterFace();
}

void FreeVerifier(qvVeskanVerifier* verifier)
{
    // Freed through the interface, so the library frees its own memory.
    delete verifier;
}

int32_t GetVerifierVersion()
{
    return Verifier::kVerifierVersion;
}
