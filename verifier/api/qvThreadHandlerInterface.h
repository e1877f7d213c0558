#pragma once

#include "verifier/api/qvVeskanVerifier.h"

// The host's side of the verifier's worker threads, called on the thread that
// waits for them. The host owns it; the verifier never deletes one, so there
// is no virtual destructor.
class qvThreadHandlerInterface
{
public:
    // Before each wait, so at least every 200 ms while a wait lasts.
    virtual void QVVKV_API IdleHandler() = 0;
    // A finished worker failed; its exception is thrown again right after.
    virtual void QVVKV_API ExceptionHandler() = 0;

protected:
    ~qvThreadHandlerInterface() = default;
};
