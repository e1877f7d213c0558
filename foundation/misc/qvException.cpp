/*
 * Builds error objects that carry a code, a text and the history of earlier errors. A new
 * exception copies the code, text and history of its cause by value, so it stays usable after the
 * cause is destroyed. The math class derives its code and a text prefix from a small type number,
 * while qvmiscException looks its text up by code in a constant table. Both set these in the
 * constructor body, once the base exists.
 */
#include "foundation/misc/qvException.h"

#include "foundation/misc/qvMathException.h"
#include "foundation/misc/qvRangeException.h"
#include "foundation/misc/qvmiscException.h"

#include <map>

namespace misc
{

void ThrowNullPointerAccess() { throw qvException(0, "Accessing QV_NULL pointer", nullptr); }

// A null message becomes an empty text, because building a std::string from a null pointer is
// undefined.
qvException::qvException(uint32_t code, const char* message, const qvException* previous)
    : m_message(message != nullptr ? message : ""), m_code(code)
{
    Chain(previous);
}

qvException::qvException(uint32_t code, const std::string& message, const qvException* previous)
    : m_message(message), m_code(code)
{
    Chain(previous);
}

qvException::~qvException() = default;

// Flattens the history: the cause goes in first, then the entries it had gathered itself, which
// keeps the newest at the front. If B was made from A and C from B, B holds [A] and C holds [B,
// A]. A null cause leaves the history empty.
void qvException::Chain(const qvException* previous)
{
    if (previous == nullptr)
        return;
    m_stack.reserve(previous->m_stack.size() + 1);
    m_stack.emplace_back(previous->m_code, previous->m_message);
    m_stack.insert(m_stack.end(), previous->m_stack.begin(), previous->m_stack.end());
}

// The throw copies by static type, so inheriting this version would slice a derived object to
// qvException; derived classes therefore override it through QV_EXCEPTION_CLONE_IMPL.
void qvException::Throw() const { throw qvException(*this); }

const qvAutoPointer<qvException> qvException::GetCopy() const
{
    return qvAutoPointer<qvException>(new qvException(*this));
}

// Entries follow one another without a separator: message "C" with history [B, A] gives "C( B )( A
// )".
std::string qvException::GetCompleteErrorMessage() const
{
    std::string text = m_message;
    for (const auto& entry : m_stack)
        text += "( " + entry.second + " )";
    return text;
}

qvBaseRangeException::qvBaseRangeException(uint32_t code, const std::string& message,
                                           const qvException* previous)
    : qvException(code, message, previous), m_bound(IN_RANGE)
{
}

QV_EXCEPTION_CLONE_IMPL(qvBaseRangeException)

namespace
{

const char* MathPrefix(int type)
{
    switch (type)
    {
    case 0:
        return "Division by zero: ";
    case 1:
        return "Matrix not square: ";
    case 2:
        return "Incompatible vectors: ";
    case 3:
        return "Incompatible matrices: ";
    case 4:
        return "Matrix and vector are incompatible: ";
    case 5:
        return "Matrix creation parameters are invalid: ";
    case 6:
        return "Vector creation parameters are invalid: ";
    case 7:
        return "Determinant is zero, cannot find matrix inverse: ";
    case 8:
        return "Incompatible pair of matrices for this operation: ";
    default:
        return "Undefined MATH EXCEPTION TYPE!!! Please review qvMathException: ";
    }
}

} // namespace

// Types 0 to 8 map to codes 7101 to 7109, so type 1 gives 7102 and "Matrix not square: " before
// the detail. Any other type, such as -1 or 9, gives 7100 and the default prefix. A new type needs
// the range here, the switch in MathPrefix and the entries in MiscTable changed together.
qvMathException::qvMathException(const std::string& detail, int type)
    : qvException(0, "", nullptr), m_type(type)
{
    const bool known = type >= 0 && type <= 8;
    SetErrorCode(known ? 7101u + static_cast<uint32_t>(type) : 7100u);
    SetErrorMessage(std::string(MathPrefix(type)) + detail);
}

QV_EXCEPTION_CLONE_IMPL(qvMathException)

} // namespace misc

namespace
{

const std::map<uint32_t, const char*>& MiscTable()
{
    // Built on the first call, so an exception made during static initialisation also finds it
    // filled. The values are string literals, which keeps the pointers handed out by GetTableText
    // valid for the whole run.
    static const std::map<uint32_t, const char*> table = {
        {2018, "Unexpected end of binary log stream!"},
        {2052, "Index out of bounds"},
        {2148, "Unexpected end of input stream!"},
        {2149, "Unexpected end of output stream!"},
        {2157, "Conversion from 64 bytes data to 32 bytes data failed."},
        {2576, "Conversion from value to string failed."},
        {2577, "Conversion to ascii failed."},
        {2578, "String too big. It can not be storred."},
        {2579, "Conversion from string to value failed."},
        {3600, "The requested message doesn't exist!"},
        {3601, "The requested resource file couldn't be loaded!"},
        {3602, "Failed to unload the resource file!"},
        {3603, "Failed locking specified resource!"},
        {3604, "Failed loading specified resource!"},
        {3605, "The requested resource was not found!"},
        {3606, "Invalid entry found while parsing custom resource QVMSGMAP!"},
        {3607, "Resource dll is not initialized!"},
        {5503, "No container available, insertion failed."},
        {6250, "Parser not implemented !"},
        {6251, "Unknown keyword !"},
        {7100, "Undefined MATH EXCEPTION TYPE!!! Please review qvMathException."},
        {7101, "Division by zero exception"},
        {7102, "Matrix not square"},
        {7103, "Incompatible vectors"},
        {7104, "Incompatible matrices"},
        {7105, "Matrix and vector are incompatible"},
        {7106, "Matrix creation parameters are invalid"},
        {7107, "Vector creation parameters are invalid"},
        {7108, "Determinant is zero, cannot find matrix inverse"},
        {7109, "Incompatible pair of matrices for this operation"},
        {8000, "Unrecognized action string"},
        {8001, "The given action string is already employed"},
        {8002, "Given action was not found in action string sheet"},
        {8003, "No action string found for given file keyword"},
        {8004, "No keyword found for given action string"},
        {8005, "A keyword was already assigned for the given action string"},
        {8006, "Value is out of range."},
    };
    return table;
}

} // namespace

// A code missing from the table is kept as given and only the text falls back to "Unknown error."
qvmiscException::qvmiscException(uint32_t code, const misc::qvException* previous)
    : misc::qvException(code, "Unknown error.", previous)
{
    SetErrorMessage(GetTableText(code));
}

const char* qvmiscException::GetTableText(uint32_t code)
{
    const auto& table = MiscTable();
    const auto it = table.find(code);
    return it == table.end() ? "Unknown error." : it->second;
}

QV_EXCEPTION_CLONE_IMPL(qvmiscException)
