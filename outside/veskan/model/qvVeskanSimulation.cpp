/*
 * Stores what a reading produced: the operation list by copy and the graphic by shared pointer,
 * each replacing its predecessor.
 */
#include "outside/veskan/model/qvVeskanSimulation.h"

qvVeskanSimulation::qvVeskanSimulation() = default;

qvVeskanSimulation::~qvVeskanSimulation() = default;

void qvVeskanSimulation::SetOperations(const OperationList& operations)
{
    m_operations = operations;
}

void qvVeskanSimulation::SetToolpathGraphic(const GraphicPointer& graphic)
{
    m_toolpathGraphic = graphic;
}
