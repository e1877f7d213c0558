#pragma once

#include <cstdint>
#include <exception>

namespace misc
{

// A floating-point fault turned into a C++ exception; what() is its text.
class float_exception : public std::exception
{
public:
    explicit float_exception(const char* text) noexcept : m_text(text) {}
    const char* what() const noexcept override { return m_text; }

private:
    const char* m_text; // always one of the fixed texts below
};

class fe_denormal_operand : public float_exception
{
public:
    fe_denormal_operand() noexcept : float_exception("Denormal operand") {}
};

class fe_divide_by_zero : public float_exception
{
public:
    fe_divide_by_zero() noexcept : float_exception("Division by zero") {}
};

class fe_inexact_result : public float_exception
{
public:
    fe_inexact_result() noexcept : float_exception("Inexact result") {}
};

class fe_invalid_operation : public float_exception
{
public:
    fe_invalid_operation() noexcept : float_exception("Invalid operation") {}
};

class fe_overflow : public float_exception
{
public:
    fe_overflow() noexcept : float_exception("Numeric overflow") {}
};

class fe_stack_check : public float_exception
{
public:
    fe_stack_check() noexcept : float_exception("Floating point stack exception") {}
};

class fe_underflow : public float_exception
{
public:
    fe_underflow() noexcept : float_exception("Numeric underflow") {}
};

// The exception set: the mask bits of the floating-point control word.
constexpr uint32_t QV_FE_INEXACT = 0x1u;
constexpr uint32_t QV_FE_UNDERFLOW = 0x2u;
constexpr uint32_t QV_FE_OVERFLOW = 0x4u;
constexpr uint32_t QV_FE_ZERODIVIDE = 0x8u;
constexpr uint32_t QV_FE_INVALID = 0x10u;
constexpr uint32_t QV_FE_DENORMAL = 0x80000u;
constexpr uint32_t QV_FE_ALL = 0x8001Fu;

// Fault codes the translator knows.
constexpr uint32_t QV_FAULT_DENORMAL_OPERAND = 0xC000008Du;
constexpr uint32_t QV_FAULT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr uint32_t QV_FAULT_INEXACT_RESULT = 0xC000008Fu;
constexpr uint32_t QV_FAULT_INVALID_OPERATION = 0xC0000090u;
constexpr uint32_t QV_FAULT_OVERFLOW = 0xC0000091u;
constexpr uint32_t QV_FAULT_STACK_CHECK = 0xC0000092u;
constexpr uint32_t QV_FAULT_UNDERFLOW = 0xC0000093u;

// All three act on the calling thread only.
// The exceptions that are unmasked, within QV_FE_ALL.
uint32_t QueryFloatExceptions();
// Clears the status flags, unmasks the given exceptions (others keep their
// state) and installs the translator, so that a fault throws its class.
// A fault only becomes an exception in code built with -fnon-call-exceptions;
// elsewhere it ends the process, as an untranslated fault does.
void EnableFloatExceptions(uint32_t exceptions);
// Clears the status flags and makes exactly the given exceptions of
// QV_FE_ALL masked, the rest unmasked. QV_FE_ALL masks everything.
void ResetFloatExceptions(uint32_t exceptions);

// Throws the class of a known fault code; returns for any other code.
void FloatExceptionTranslator(uint32_t code, const void* record);

} // namespace misc
