/*
 * Keeps a parent's child controls anchored while the parent changes size. Each control has a
 * record, in which Measure stores its rectangle and the calling method stores the parent size that
 * goes with it. Attach pairs the existing records with a new parent and sets the smallest layout
 * size. Resize works from these stored numbers and not from where the controls stand now, so
 * rounding does not add up over many resizes. After an owner moves a control itself, UpdateControl
 * has to renew the record, or Resize goes on using the old rectangle.
 */
#include "platform/kit/qvBcgResizeManager.h"

#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <algorithm>

namespace platform
{
namespace kit
{

qvBcgResizeManager::qvBcgResizeManager() = default;

qvBcgResizeManager::~qvBcgResizeManager() = default;

void qvBcgResizeManager::Measure(ResizeInfo& record) const
{
    wxWindow* window = ToWindow(record.window);
    // Without a window the record keeps the rectangle it had.
    if (window == nullptr)
        return;
    // A child's rectangle is already in its parent's client coordinates.
    const wxRect rect = window->GetRect();
    record.left = rect.x;
    record.top = rect.y;
    // Edges are stored instead of sizes: x 10 with width 80 gives right 90, and Resize subtracts
    // left again to get the width.
    record.right = rect.x + rect.width;
    record.bottom = rect.y + rect.height;
}

wxWindow* qvBcgResizeManager::FindChild(int controlId) const
{
    // Id 0 stands for a record without an id, so it must not match a child. The search covers
    // direct children, and the first match wins.
    if (m_parent == nullptr || controlId == 0)
        return nullptr;
    for (wxWindow* child : m_parent->GetChildren())
    {
        if (child->GetId() == controlId)
            return child;
    }
    return nullptr;
}

bool qvBcgResizeManager::IsChildAlive(HWND window) const
{
    // The window must be known to be alive before its parent is read below. A window that now has
    // another parent counts as gone too.
    if (window == nullptr || m_parent == nullptr || !IsWindowAlive(window))
        return false;
    return ToWindow(window)->GetParent() == m_parent;
}

void qvBcgResizeManager::AddControl(HWND window, int mode)
{
    ResizeInfo record;
    record.window = window;
    record.mode = mode;
    Measure(record);
    if (m_parent != nullptr)
    {
        const wxSize client = m_parent->GetClientSize();
        record.referenceWidth = client.x;
        record.referenceHeight = client.y;
    }
    // Duplicates are not checked: a window added twice has two records, and RemoveControl and
    // UpdateControl act on the first.
    m_records.push_back(record);
}

void qvBcgResizeManager::AddControl(wxWindow* window, int mode)
{
    AddControl(ToHandle(window), mode);
}

void qvBcgResizeManager::AddControlById(int controlId, int mode)
{
    wxWindow* child = FindChild(controlId);
    if (child != nullptr)
    {
        AddControl(child, mode);
        // The last record is the one AddControl just appended. Its id lets Resize find the control
        // again when its window has been replaced.
        m_records.back().controlId = controlId;
        return;
    }
    ResizeInfo record;
    record.controlId = controlId;
    record.mode = mode;
    m_records.push_back(record);
}

void qvBcgResizeManager::RemoveControl(HWND window)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [window](const ResizeInfo& r) { return r.window == window; });
    if (found != m_records.end())
        m_records.erase(found);
}

void qvBcgResizeManager::RemoveControl(wxWindow* window)
{
    RemoveControl(ToHandle(window));
}

void qvBcgResizeManager::Attach(wxWindow* parent)
{
    m_parent = parent;
    // The records survive a null parent, but Resize does nothing until the next Attach.
    if (m_parent == nullptr)
        return;
    // The whole window's size, as the parent had it when its controls were
    // placed; it is also the smallest layout.
    const wxSize size = m_parent->GetSize();
    for (ResizeInfo& record : m_records)
    {
        if (record.window == nullptr)
            record.window = ToHandle(FindChild(record.controlId));
        Measure(record);
        record.referenceWidth = size.x;
        record.referenceHeight = size.y;
    }
    m_minimumWidth = size.x;
    m_minimumHeight = size.y;
}

void qvBcgResizeManager::UpdateControl(HWND window)
{
    if (m_parent == nullptr)
        return;
    for (ResizeInfo& record : m_records)
    {
        if (record.window != window)
            continue;
        Measure(record);
        const wxSize client = m_parent->GetClientSize();
        record.referenceWidth = client.x;
        record.referenceHeight = client.y;
        return;
    }
}

void qvBcgResizeManager::Resize(int width, int height)
{
    if (m_parent == nullptr || !IsWindowAlive(ToHandle(m_parent)) || m_records.empty())
        return;
    // With a minimum of 400, a width of 300 is laid out as 400, so the controls stop moving closer
    // together and the parent cuts them off.
    width = std::max(width, m_minimumWidth);
    height = std::max(height, m_minimumHeight);
    for (ResizeInfo& record : m_records)
    {
        // A new child with the same id takes over the record, including its old rectangle and
        // reference size, as nothing is measured here.
        if (!IsChildAlive(record.window))
            record.window = ToHandle(FindChild(record.controlId));
        wxWindow* window = ToWindow(record.window);
        if (window == nullptr)
            continue;
        const int dx = width - record.referenceWidth;
        const int dy = height - record.referenceHeight;
        int left = record.left;
        int top = record.top;
        int right = record.right;
        int bottom = record.bottom;
        bool move = true;
        bool size = true;
        switch (record.mode)
        {
        case kWidth:
            right += dx;
            move = false;
            break;
        case kHeight:
            bottom += dy;
            move = false;
            break;
        case kWidthHeight:
            right += dx;
            bottom += dy;
            move = false;
            break;
        // Both flags stay true, so the registered rectangle is set again on each resize.
        case kFixed:
            break;
        case kMoveX:
            left += dx;
            right += dx;
            size = false;
            break;
        case kMoveY:
            top += dy;
            bottom += dy;
            size = false;
            break;
        case kMoveXY:
            left += dx;
            right += dx;
            top += dy;
            bottom += dy;
            size = false;
            break;
        case kMoveXHeight:
            left += dx;
            right += dx;
            bottom += dy;
            break;
        // Matches kLeftHalf: for dx 5 this left edge and the other control's right edge both move
        // by 2, so the gap between them stays the same.
        case kRightHalf:
            left += dx / 2;
            right += dx;
            bottom += dy;
            break;
        case kMiddleRow:
            top += dy / 2;
            right += dx;
            bottom += dy / 2;
            break;
        case kLeftHalf:
            right += dx / 2;
            bottom += dy;
            move = false;
            break;
        // An unknown mode leaves the control untouched.
        default:
            continue;
        }
        // The flag makes -1 a real coordinate; without it wx takes -1 as unspecified and keeps the
        // current one.
        if (move && size)
            window->SetSize(left, top, right - left, bottom - top, wxSIZE_ALLOW_MINUS_ONE);
        else if (size)
            window->SetSize(right - left, bottom - top);
        else
            window->Move(left, top, wxSIZE_ALLOW_MINUS_ONE);
    }
}

} // namespace kit
} // namespace platform
