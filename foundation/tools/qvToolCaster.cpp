/*
 * Decides by visitor whether a tool may be treated as a revolved or a typed revolved tool. One
 * checker records failure and throws on request, the other throws at once for a kind it does not
 * accept. CastToTypedRevolvedTool runs the second one before it casts.
 */
#include "foundation/tools/qvToolCaster.h"

#include "foundation/misc/qvException.h"

namespace cadcam
{

namespace qvToolCaster
{

namespace
{

[[noreturn]] void ThrowIllegalCast(const char* sourceType)
{
    throw misc::qvException(0,
                            std::string("Illegal casting of ") + sourceType +
                                "& to qvTypedRevolvedTool& type object",
                            nullptr);
}

[[noreturn]] void ThrowIllegalRevolvedCast(const char* sourceType)
{
    throw misc::qvException(
        0, std::string("Illegal casting of ") + sourceType + "& to qvRevolvedTool& type object",
        nullptr);
}

} // namespace

qvCasting2RevolvedChecker::qvCasting2RevolvedChecker(bool throwOnFailure)
    : m_failed(false), m_throwOnFailure(throwOnFailure)
{
}

// The failure is recorded before the throw, so Failed() also holds after a caller has caught the
// exception.
void qvCasting2RevolvedChecker::Visit(const qvWireTool&)
{
    m_failed = true;
    if (m_throwOnFailure)
        ThrowIllegalRevolvedCast("qvWireTool");
}

void qvCasting2RevolvedChecker::Visit(const qvLatheTool&)
{
    m_failed = true;
    if (m_throwOnFailure)
        ThrowIllegalRevolvedCast("qvLatheTool");
}

void qvCasting2RevolvedChecker::Visit(const qvRevolvedTool&) {}

// Throws whatever m_throwOnFailure says, unlike the wire and lathe visits.
void qvCasting2RevolvedChecker::Visit(const qvTool&)
{
    m_failed = true;
    ThrowIllegalRevolvedCast("qvTool");
}

void qvCasting2TypedRevolvedChecker::Visit(const qvWireTool&)
{
    ThrowIllegalCast("qvWireTool");
}
void qvCasting2TypedRevolvedChecker::Visit(const qvLatheTool&)
{
    ThrowIllegalCast("qvLatheTool");
}
void qvCasting2TypedRevolvedChecker::Visit(const qvGenericRevolvedTool&)
{
    ThrowIllegalCast("qvGenericRevolvedTool");
}
void qvCasting2TypedRevolvedChecker::Visit(const qvRevolvedTool&)
{
    ThrowIllegalCast("qvTool");
}
void qvCasting2TypedRevolvedChecker::VisitOther(const qvTool&, const char*) {}

const qvTypedRevolvedTool& CastToTypedRevolvedTool(const qvTool& tool)
{
    qvCasting2TypedRevolvedChecker checker;
    // Must come before the cast: static_cast makes no run-time check, and a tool of another type
    // would give undefined behaviour.
    tool.AcceptVisitor(checker);
    // Refers to the caller's object, not a copy, so the result is valid only as long as the tool
    // lives.
    return static_cast<const qvTypedRevolvedTool&>(tool);
}

} // namespace qvToolCaster

} // namespace cadcam
