#pragma once

#include "gui/shell/qvVeskGuiFactory.h"
#include "gui/shell/qvVeskView.h"
#include "platform/kit/qvBcgScrollContainer.h"

#include <functional>
#include <memory>
#include <string>

namespace platform
{
namespace kit
{
class qvBcgResizeManager;
} // namespace kit
} // namespace platform

// A window's own Show is not the wrapper's: the wrapper's slot shows the
// bar's pane under another name.
class qvVeskBarExWrapper : public qvVeskGuiBarWrapper
{
public:
    void Show(bool show) final { ShowBar(show); }

protected:
    virtual void ShowBar(bool show) = 0;
};

// A docking bar the factory makes for another module: a docking pane of the
// frame that hosts one window of the module, optionally scrolled.
class qvVeskBarEx : public qvVeskView, public qvVeskBarExWrapper
{
public:
    qvVeskBarEx();
    ~qvVeskBarEx() override;

    // The resize manager comes on the first control, attached to the hosted
    // window; the other two act only once it exists.
    void AddControl(HWND window, int mode) override;
    void RemoveControl(HWND window) override;
    void Resize(int width, int height) override;

    HWND GetHwnd() override;
    // No delay, not activated.
    void ShowBar(bool show) override;
    bool IsVisible() override;
    void SetRegistryName(const char* name) override;
    qvVeskGuiDialogWrapper* AttachWindow(HWND window, bool scrollable) override;

    const std::string& GetRegistryName() const { return m_registryName; }
    // The bar's pane in the frame.
    void SetPaneName(const std::string& name) { m_paneName = name; }
    const std::string& GetPaneName() const { return m_paneName; }
    // The frame's part of showing the bar, of making dialog wrappers and of
    // forgetting the bar when it goes.
    void SetFrame(platform::kit::qvBcgFrame* frame, qvVeskGuiFactory* factory,
                  std::function<void(qvVeskBarEx&)> onDelete);

    const platform::kit::qvBcgScrollContainer& GetScrollContainer() const { return m_scroll; }
    const platform::kit::qvBcgResizeManager* GetResizeManager() const
    {
        return m_resizeManager.get();
    }

private:
    void OnSize(wxSizeEvent& event);

    std::string m_registryName;
    std::string m_paneName;
    // The container dialog and the scroll bars of a scrolled window.
    platform::kit::qvBcgScrollContainer m_scroll;
    std::unique_ptr<platform::kit::qvBcgResizeManager> m_resizeManager;
    bool m_scrollable = false;
    platform::kit::qvBcgFrame* m_frame = nullptr;
    qvVeskGuiFactory* m_factory = nullptr;
    std::function<void(qvVeskBarEx&)> m_onDelete;
};
