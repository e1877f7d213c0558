#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "outside/veskan/model/qvToolPathGraphic.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"

#include <list>

// What a reading of NC input gives the core: its operations and, when there
// is one, the line picture of the CL tool path.
class qvVeskanSimulation
{
public:
    typedef std::list<qvVeskanCADCAMInputOperation> OperationList;
    typedef misc::qvAutoPointer<veskan::qvToolPathGraphic<float>> GraphicPointer;

    // No operations and no graphic.
    qvVeskanSimulation();
    ~qvVeskanSimulation();

    // Keeps a copy of the list; the operations' posted tool paths are shared.
    void SetOperations(const OperationList& operations);
    const OperationList& GetOperations() const { return m_operations; }

    // The graphic is shared with the caller.
    void SetToolpathGraphic(const GraphicPointer& graphic);
    const GraphicPointer& GetToolpathGraphic() const { return m_toolpathGraphic; }

private:
    OperationList m_operations;
    GraphicPointer m_toolpathGraphic;
};
