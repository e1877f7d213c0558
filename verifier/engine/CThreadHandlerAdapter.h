#pragma once

#include "verifier/api/qvThreadHandlerInterface.h"

namespace Verifier
{

// The engine's own thread handler, used when the host gives none. It keeps
// no state, so one instance serves every engine of the process.
class CThreadHandlerAdapter : public qvThreadHandlerInterface
{
public:
    static CThreadHandlerAdapter& GetInstance();

    // Nothing to keep alive.
    void QVVKV_API IdleHandler() override;
    // A debug line; the waiting operation throws the worker's error next.
    void QVVKV_API ExceptionHandler() override;
};

} // namespace Verifier
