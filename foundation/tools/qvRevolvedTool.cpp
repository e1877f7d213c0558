/*
 * Keeps a revolved tool's holder and arbor and checks their profiles when the tool is built from
 * parts. Each check sends a visitor to the part's solid, and just a revolved solid leads on to a
 * profile validator, which throws on a bad profile. The same double dispatch answers which branch
 * a tool belongs to: AskBranch sends a qvToolQuestioner, which raises a flag owned by its caller.
 */
#include "foundation/tools/qvRevolvedTool.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvProfileValidation.h"

namespace cadcam
{

namespace
{

// Used in the initializer list, so a source whose solid is empty stops the copy before the member
// is built from it.
template <class Part> const Part& RequireSolid(const Part& part)
{
    // Dereferencing an empty solid throws the null access error.
    static_cast<void>(*part.GetSolidDefinition());
    return part;
}

} // namespace

qvRevolvedTool::qvRevolvedTool(const qvHolderDefinition<double>& holder,
                               const qvArborDefinition<double>& arbor,
                               measures::qvUnitsFactory::Units units)
try : qvTool(units), m_arbor(arbor), m_holder(holder)
{
    // The holder comes first, so its error is the cause kept when both profiles are bad. An
    // override in a derived class is not reached from here.
    qvRevolvedTool::ValidateHolder(m_holder);
    qvRevolvedTool::ValidateArbor(m_arbor);
}
catch (const misc::qvException& error)
{
    // The members are already destroyed when this handler runs, so it may use the error but
    // neither m_arbor nor m_holder.
    throw qvcadcamException(qvcadcamException::REVOLVED_TOOL_CONSTRUCTION, &error);
}

qvRevolvedTool::qvRevolvedTool(const qvRevolvedTool& other)
    : qvTool(other), m_arbor(RequireSolid(other.GetArbor())),
      m_holder(RequireSolid(other.GetHolder()))
{
}

qvRevolvedTool& qvRevolvedTool::operator=(const qvRevolvedTool& other)
{
    if (this != &other)
    {
        qvTool::operator=(other);
        m_arbor = other.m_arbor;
        m_holder = other.m_holder;
    }
    return *this;
}

qvRevolvedTool::~qvRevolvedTool() = default;

const qvHolderDefinition<double>& qvRevolvedTool::GetHolder() const
{
    return m_holder;
}

const qvArborDefinition<double>& qvRevolvedTool::GetArbor() const
{
    return m_arbor;
}

void qvRevolvedTool::AcceptVisitor(qvToolBranchVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvRevolvedTool::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvRevolvedTool::ValidateHolder(const qvHolderDefinition<double>& holder) const
{
    HolderValidator validator;
    holder.GetSolidDefinition()->AcceptVisitor(validator);
}

void qvRevolvedTool::ValidateArbor(const qvArborDefinition<double>& arbor) const
{
    ArborValidator validator;
    arbor.GetSolidDefinition()->AcceptVisitor(validator);
}

void qvRevolvedTool::Scale(measures::qvUnitsFactory::Units units, const double& /*factor*/)
{
    // The factor is not applied here: both parts get the new units through SetUnits.
    m_arbor.SetUnits(units);
    m_holder.SetUnits(units);
}

void qvRevolvedTool::HolderValidator::Visit(const qvMeshSolidDefinition<double>&) {}
void qvRevolvedTool::HolderValidator::Visit(const qvExtrudedSolidDefinition<double>&) {}
void qvRevolvedTool::HolderValidator::Visit(const qvRevolvedSolidDefinition<double>& solid)
{
    qvHolderValidation().Validate(solid.GetPolyLine());
}
void qvRevolvedTool::HolderValidator::Visit(const qvSolidDefinition<double>&) {}

void qvRevolvedTool::ArborValidator::Visit(const qvMeshSolidDefinition<double>&) {}
void qvRevolvedTool::ArborValidator::Visit(const qvExtrudedSolidDefinition<double>&) {}
void qvRevolvedTool::ArborValidator::Visit(const qvRevolvedSolidDefinition<double>& solid)
{
    qvArborValidation().Validate(solid.GetPolyLine());
}
void qvRevolvedTool::ArborValidator::Visit(const qvSolidDefinition<double>&) {}

namespace
{

struct BranchFlags
{
    bool revolved = false;
    bool lathe = false;
    bool wire = false;
};

BranchFlags AskBranch(const qvTool& tool)
{
    BranchFlags flags;
    // The questioner holds references into flags, so flags must outlive the visit.
    qvToolQuestioner questioner(flags.revolved, flags.lathe, flags.wire);
    tool.AcceptVisitor(questioner);
    return flags;
}

} // namespace

bool IsWireTool(const qvTool& tool)
{
    return AskBranch(tool).wire;
}

bool IsLatheTool(const qvTool& tool)
{
    return AskBranch(tool).lathe;
}

bool IsRevolvedTool(const qvTool& tool)
{
    return AskBranch(tool).revolved;
}

} // namespace cadcam

qvToolQuestioner::qvToolQuestioner(bool& isRevolved, bool& isLathe, bool& isWire)
    : m_isRevolved(isRevolved), m_isLathe(isLathe), m_isWire(isWire)
{
    // Clears the caller's variables through the references. The Visit methods merely set a flag,
    // so one questioner used on several tools would gather their flags.
    m_isRevolved = false;
    m_isLathe = false;
    m_isWire = false;
}

void qvToolQuestioner::Visit(const cadcam::qvWireTool&)
{
    m_isWire = true;
}

void qvToolQuestioner::Visit(const cadcam::qvLatheTool&)
{
    m_isLathe = true;
}

void qvToolQuestioner::Visit(const cadcam::qvRevolvedTool&)
{
    m_isRevolved = true;
}

// Reached by a tool that dispatches as the plain base; throwing keeps it from looking like a tool
// of no branch.
void qvToolQuestioner::Visit(const cadcam::qvTool&)
{
    throw misc::qvException(0, "Unable to visit abstract class", nullptr);
}
