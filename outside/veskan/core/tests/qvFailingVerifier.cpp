// A verification library whose verifier fails to cut: it throws the
// foundation's exception, or with QV_FAILING_VERIFIER=std a standard one.
// Its foundation types are the host's: the library links none of its own.
#include "foundation/misc/qvException.h"
#include "testing/qvRecordingVerifier.h"
#include "verifier/api/qvVerifierExports.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{

class FailingVerifier : public qvtest::RecordingVerifier
{
public:
    explicit FailingVerifier(bool standard) : m_standard(standard) {}

    VerificationResultVector& SimulateBufferedCuts(VerificationResultVector&) override
    {
        if (m_standard)
            throw std::runtime_error("no memory for the cut");
        throw misc::qvException(77, "The cut failed.", nullptr);
    }

private:
    bool m_standard;
};

} // namespace

extern "C"
{

    __attribute__((visibility("default"))) qvVeskanVerifier* CreateVerifier()
    {
        const char* mode = std::getenv("QV_FAILING_VERIFIER");
        return new FailingVerifier(mode != nullptr && std::strcmp(mode, "std") == 0);
    }

    __attribute__((visibility("default"))) void FreeVerifier(qvVeskanVerifier* verifier)
    {
        delete verifier;
    }

    __attribute__((visibility("default"))) int32_t GetVerifierVersion()
    {
        return Verifier::kVerifierVersion;
    }
}
