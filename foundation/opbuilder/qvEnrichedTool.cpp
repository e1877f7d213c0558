/*
 * Constructors, copy and assignment of a plain value holder: each field is stored as given,
 * without a check, and the memberwise copy shares the tool while texts and numbers are duplicated.
 */
#include "foundation/opbuilder/qvEnrichedTool.h"

namespace cadcam
{

qvEnrichedTool::qvEnrichedTool() : m_number(0), m_profileTolerance(0.0) {}

qvEnrichedTool::qvEnrichedTool(const misc::qvAutoPointer<qvTool>& tool, const std::string& name,
                               const std::string& comment, long number, double profileTolerance)
    : m_tool(tool), m_name(name), m_comment(comment), m_number(number),
      m_profileTolerance(profileTolerance)
{
}

qvEnrichedTool::qvEnrichedTool(const qvEnrichedTool& other) = default;

qvEnrichedTool& qvEnrichedTool::operator=(const qvEnrichedTool& other) = default;

qvEnrichedTool::~qvEnrichedTool() = default;

} // namespace cadcam
