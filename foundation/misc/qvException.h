#pragma once

#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace misc
{

// Base of every error of the system: a code, a text and the (code, text)
// pairs of the exceptions that led to it, the most recent first.
class qvException
{
public:
    typedef std::vector<std::pair<uint32_t, std::string>> ExceptionStack;

    qvException(uint32_t code, const char* message, const qvException* previous);
    qvException(uint32_t code, const std::string& message, const qvException* previous);
    qvException(const qvException& other) = default;
    qvException& operator=(const qvException& other) = default;
    virtual ~qvException();

    // Rethrows a copy typed as the object's own class.
    [[noreturn]] virtual void Throw() const;
    // A heap copy of the object's own class.
    virtual const qvAutoPointer<qvException> GetCopy() const;

    uint32_t GetErrorCode() const { return m_code; }
    const std::string& GetErrorMessage() const { return m_message; }
    const ExceptionStack& GetExceptionStack() const { return m_stack; }
    void SetErrorMessage(const std::string& message) { m_message = message; }

    // The message followed, for each history entry in order, by "( " text " )".
    std::string GetCompleteErrorMessage() const;

protected:
    // For classes whose code follows from their own fields.
    void SetErrorCode(uint32_t code) { m_code = code; }

private:
    void Chain(const qvException* previous);

    std::string m_message;
    uint32_t m_code;
    ExceptionStack m_stack;
};

} // namespace misc

// Throw and GetCopy of a class derived from misc::qvException, so that copies
// and rethrows keep the class.
#define QV_EXCEPTION_CLONE_DECL(Class)                                                             \
    [[noreturn]] void Throw() const override;                                                      \
    const misc::qvAutoPointer<misc::qvException> GetCopy() const override;

#define QV_EXCEPTION_CLONE_IMPL(Class)                                                             \
    void Class::Throw() const { throw Class(*this); }                                              \
    const misc::qvAutoPointer<misc::qvException> Class::GetCopy() const                            \
    {                                                                                              \
        return misc::qvAutoPointer<misc::qvException>(new Class(*this));                           \
    }
