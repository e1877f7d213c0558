// A verification library of another version, for the host's refusal: it has
// the three exports, and counts the creates it is asked for.
#include <cstdint>

class qvVeskanVerifier;

namespace
{

int g_creates = 0;

} // namespace

extern "C"
{

    __attribute__((visibility("default"))) qvVeskanVerifier* CreateVerifier()
    {
        ++g_creates;
        return nullptr;
    }

    __attribute__((visibility("default"))) void FreeVerifier(qvVeskanVerifier*) {}

    __attribute__((visibility("default"))) int32_t GetVerifierVersion()
    {
        return 0x05790000;
    }

    __attribute__((visibility("default"))) int OtherVersionCreateCount()
    {
        return g_creates;
    }
}
