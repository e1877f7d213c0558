/*
 * Defines the constructors, copy operations and destructor of the operation record. The copy
 * operations are memberwise, so the posted tool path pointer is copied as a handle and not as a
 * tool path.
 */
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"

qvVeskanCADCAMInputOperation::qvVeskanCADCAMInputOperation() : m_number(0) {}

// Tool jobs and stop positions are not parameters: they start empty and come in through
// SetToolJobs and SetStopPositions afterwards.
qvVeskanCADCAMInputOperation::qvVeskanCADCAMInputOperation(
    const std::string& headerAxisNames, const std::vector<std::string>& axisNames,
    const std::vector<cadcam::qvEnrichedTool>& tools,
    const std::vector<qvVeskanToolParams>& toolParams, const TransformList& transforms,
    const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& postedTP, const std::string& comment,
    long number, const MountingList& mountings)
    : m_headerAxisNames(headerAxisNames), m_axisNames(axisNames), m_tools(tools),
      m_toolParams(toolParams), m_transforms(transforms), m_postedTP(postedTP), m_comment(comment),
      m_number(number), m_mountings(mountings)
{
}

qvVeskanCADCAMInputOperation::qvVeskanCADCAMInputOperation(
    const qvVeskanCADCAMInputOperation& other) = default;

qvVeskanCADCAMInputOperation&
qvVeskanCADCAMInputOperation::operator=(const qvVeskanCADCAMInputOperation& other) = default;

qvVeskanCADCAMInputOperation::~qvVeskanCADCAMInputOperation() = default;
