/*
 * Stores the constructor's arguments and leaves copying, assignment and destruction to the
 * compiler's member by member versions, which are defined here, out of line, so that the header
 * only declares them.
 */
#include "opbuilder/qvVeskanToolDescriptor.h"

qvVeskanToolDescriptor::qvVeskanToolDescriptor(misc::qvAutoPointer<const cadcam::qvTool> tool,
                                               const std::string& comment, const long& number,
                                               const double& profileTolerance)
    : m_coreTool(tool), m_comment(comment), m_number(number), m_profileTolerance(profileTolerance)
{
}

qvVeskanToolDescriptor::qvVeskanToolDescriptor(const qvVeskanToolDescriptor& other) = default;

qvVeskanToolDescriptor&
qvVeskanToolDescriptor::operator=(const qvVeskanToolDescriptor& other) = default;

qvVeskanToolDescriptor::~qvVeskanToolDescriptor() = default;
