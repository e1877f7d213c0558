#pragma once

#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qvshelltest
{

// Adds a node of the given kind below the machine root, naming a geometry
// file or none: what the frame reads as "has something to show".
inline void AddMachineNode(qvVeskanMDef& mdef, const std::string& id, int kind, bool geometry)
{
    typedef std::unique_ptr<qvVeskanMDefNode, void (*)(qvVeskanMDefNode*)> NodePointer;
    const NodePointer machine(qvVeskanMDefNode::Alloc(), &qvVeskanMDefNode::Free);
    machine->m_kind = qvVeskanMDefNode::kMachine;
    const NodePointer node(qvVeskanMDefNode::Alloc(), &qvVeskanMDefNode::Free);
    node->m_kind = kind;
    node->m_id = id;
    if (geometry)
        node->m_geometryFile = "/parts/" + id + ".stl";
    mdef.AddNode(*machine, *node);
}


// Pumps the GUI until done() holds or the time is up; the X server answers
// moves and resizes on its own time.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        platform::kit::PumpPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pumps a while; true when a quit request was reached.
inline bool PumpReachesQuit(int rounds = 20)
{
    for (int round = 0; round < rounds; ++round)
    {
        if (platform::kit::PumpPending())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// What a control paints through its Paint(wxDC&), over its client area.
template <class Control> wxImage RenderPaint(Control& control)
{
    wxBitmap bitmap(control.GetClientSize());
    {
        wxMemoryDC dc(bitmap);
        control.Paint(dc);
    }
    return bitmap.ConvertToImage();
}

using qvtest::ScopedEnvironment;

} // namespace qvshelltest
