// The frames the controller asks for, installed when the library loads.
#include "gui/core/qvIVeskGuiWindowFactory.h"

#include "gui/shell/qvVeskFrameChild.h"
#include "gui/shell/zeltVeskFrame.h"

#include <memory>

namespace
{
class qvVeskGuiWindowFactory : public qvIVeskGuiWindowFactory
{
public:
    qvIVeskFrame* CreateFrame(FrameKind kind) override
    {
        // A frame whose creation failed goes with its windows.
        if (kind == CustomerFrame)
        {
            // The unique_ptr holds the frame until its creation succeeds. release() then hands it
            // to the caller, while a failure deletes it here and returns null.
            std::unique_ptr<zeltVeskFrame> frame(new zeltVeskFrame);
            return frame->CreateWithoutHost() ? frame.release() : nullptr;
        }
        std::unique_ptr<qvVeskFrame> frame(new qvVeskFrame);
        return frame->Create() ? frame.release() : nullptr;
    }

    qvIVeskFrame* CreateFrameChild(FrameKind kind, HWND host) override
    {
        // Any kind other than CustomerFrame gets the standard child frame. A host that cannot be
        // attached to leaves the caller with null.
        std::unique_ptr<qvVeskFrameChild> frame(kind == CustomerFrame ? new zeltVeskFrameChild
                                                                      : new qvVeskFrameChild);
        return frame->AttachToHost(host) ? frame.release() : nullptr;
    }
};

// Defined before the installer, so it is constructed first and destroyed last: the installer's
// destructor clears the registered pointer while the factory still exists.
qvVeskGuiWindowFactory g_shellWindowFactory;

struct WindowFactoryInstaller
{
    WindowFactoryInstaller() { SetVeskGuiWindowFactory(&g_shellWindowFactory); }
    ~WindowFactoryInstaller() { SetVeskGuiWindowFactory(nullptr); }
} g_windowFactoryInstaller;
} // namespace
