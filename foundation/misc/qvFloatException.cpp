/*
 * Controls which floating-point exceptions trap on the calling thread and turns a trapped fault
 * into a C++ exception. EnableFloatExceptions installs TranslateFault, which hands the fault code
 * to FloatExceptionTranslator, where the matching class is thrown.
 */
#include "foundation/misc/qvFloatException.h"

#include "platform/qvFloatingPoint.h"

namespace misc
{

namespace
{

void TranslateFault(uint32_t faultCode)
{
    FloatExceptionTranslator(faultCode, nullptr);
}

} // namespace

uint32_t QueryFloatExceptions()
{
    return platform::QueryUnmaskedFloatExceptions() & QV_FE_ALL;
}

void EnableFloatExceptions(uint32_t exceptions)
{
    // Where the hardware cannot trap an exception it stays masked, and Query
    // says so.
    platform::UnmaskFloatExceptions(exceptions & QV_FE_ALL);
    platform::SetThreadFloatFaultTranslator(&TranslateFault);
}

// The argument is the masked set, the reverse of what QueryFloatExceptions returns: to restore a
// queried set q, pass QV_FE_ALL & ~q, so 0x8 becomes 0x80017.
void ResetFloatExceptions(uint32_t exceptions)
{
    platform::SetMaskedFloatExceptions(exceptions & QV_FE_ALL);
}

void FloatExceptionTranslator(uint32_t code, const void* /*record*/)
{
    switch (code)
    {
    case QV_FAULT_DENORMAL_OPERAND:
        throw fe_denormal_operand();
    case QV_FAULT_DIVIDE_BY_ZERO:
        throw fe_divide_by_zero();
    case QV_FAULT_INEXACT_RESULT:
        throw fe_inexact_result();
    case QV_FAULT_INVALID_OPERATION:
        throw fe_invalid_operation();
    case QV_FAULT_OVERFLOW:
        throw fe_overflow();
    case QV_FAULT_STACK_CHECK:
        throw fe_stack_check();
    case QV_FAULT_UNDERFLOW:
        throw fe_underflow();
    default:
        return;
    }
}

} // namespace misc
