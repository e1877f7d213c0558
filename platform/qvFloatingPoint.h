#pragma once

#include <cstdint>

namespace platform
{

// Floating-point control of the calling thread. Exception sets use the bits
// of the foundation: 0x1 inexact, 0x2 underflow, 0x4 overflow, 0x8 division
// by zero, 0x10 invalid operation, 0x80000 denormal operand.

constexpr uint32_t AllFloatExceptions = 0x8001Fu;

// The exceptions that are unmasked (trap when they occur).
uint32_t QueryUnmaskedFloatExceptions();
// Clears the status flags and unmasks the given exceptions; the others keep
// their state. False when the hardware cannot trap all of them.
bool UnmaskFloatExceptions(uint32_t exceptions);
// Clears the status flags and masks exactly the given exceptions; the rest
// of the six are unmasked.
void SetMaskedFloatExceptions(uint32_t exceptions);

// Called on the faulting thread with the fault's code (0xC000008D denormal
// operand ... 0xC0000093 underflow). It is meant to throw; the fault must
// then lie in code built with -fnon-call-exceptions. When it returns, the
// fault takes its ordinary course and ends the process.
typedef void (*FloatFaultTranslator)(uint32_t faultCode);
// Installs the translator for the calling thread (nullptr removes it). On a
// thread without one, a fault of an unmasked exception (unmasked by the
// thread's creator: Linux threads inherit the setting) is masked, and the
// thread goes on as if everything had been masked.
void SetThreadFloatFaultTranslator(FloatFaultTranslator translator);

} // namespace platform
