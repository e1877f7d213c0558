#pragma once

#include "platform/kit/qvVeskGuiLayoutManager.h"

#include <vector>

class wxWindow;

namespace platform
{
namespace kit
{

// Keeps registered child windows anchored to their parent's client edges.
// Each record keeps the control's rectangle and the parent's size measured
// together; a resize moves the edges its mode names by the growth since.
class qvBcgResizeManager : public qvVeskGuiLayoutManager
{
public:
    // Anchoring modes; dx and dy are the growth of the parent, halves
    // truncated toward zero.
    enum Mode
    {
        kWidth = 0,       // right + dx
        kHeight = 1,      // bottom + dy
        kWidthHeight = 2, // right + dx, bottom + dy
        kFixed = 3,       // the registered rectangle
        kMoveX = 4,       // left and right + dx
        kMoveY = 5,       // top and bottom + dy
        kMoveXY = 6,      // every edge moves
        kMoveXHeight = 7, // left and right + dx, bottom + dy
        kRightHalf = 8,   // left + dx/2, right + dx, bottom + dy
        kMiddleRow = 9,   // top and bottom + dy/2, right + dx
        kLeftHalf = 10,   // right + dx/2, bottom + dy
    };

    struct ResizeInfo
    {
        int controlId = 0;
        HWND window = nullptr;
        int mode = 0;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int referenceWidth = 0;
        int referenceHeight = 0;
    };

    qvBcgResizeManager();
    ~qvBcgResizeManager() override;

    // The parent must be attached: the record measures the window and the
    // parent's client size now.
    void AddControl(HWND window, int mode) override;
    void AddControl(wxWindow* window, int mode);
    // Measured now when the parent has that child, else when attached.
    void AddControlById(int controlId, int mode);
    void RemoveControl(HWND window) override;
    void RemoveControl(wxWindow* window);

    // Takes the parent and measures every record again; the parent's size
    // now is the smallest the layout will assume.
    void Attach(wxWindow* parent);
    // Measures one record again, after its owner moved the control itself.
    void UpdateControl(HWND window);
    void Resize(int width, int height) override;

    const std::vector<ResizeInfo>& GetRecords() const { return m_records; }
    wxWindow* GetParentWindow() const { return m_parent; }
    int GetMinimumWidth() const { return m_minimumWidth; }
    int GetMinimumHeight() const { return m_minimumHeight; }

private:
    // The rectangle in the parent's client area; the reference size is
    // left to the caller.
    void Measure(ResizeInfo& record) const;
    wxWindow* FindChild(int controlId) const;
    bool IsChildAlive(HWND window) const;

    std::vector<ResizeInfo> m_records;
    wxWindow* m_parent = nullptr;
    int m_minimumWidth = 0;
    int m_minimumHeight = 0;
};

} // namespace kit
} // namespace platform
