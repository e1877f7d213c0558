#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "gui/core/qvVeskGuiControl.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "platform/kit/qvBcgResizeManager.h"

#include <wx/panel.h>

#include <memory>

class qvVeskMoveList;
class qvVeskSliderMoveList;
class wxContextMenuEvent;
class wxMenu;
class wxScrollEvent;

// The move list of the current operation with a slider over its moves.
class qvVeskDialogMoveList : public wxPanel,
                             public qvVeskGuiControl,
                             public platform::kit::qvBcgResizeManager
{
public:
    static constexpr int kTemplateId = 202;
    // The group box the list replaces, and the vertical slider.
    static constexpr int kPlaceholderId = 1015;
    static constexpr int kSliderId = 1122;
    // During playback the rows are refreshed at most this often.
    static constexpr long kPlayRefreshMs = 50;
    // The context menu and its command.
    static constexpr int kContextMenuId = 622;
    static constexpr int kCommandSettings = 37279;

    // No window yet: Create makes it.
    qvVeskDialogMoveList();
    explicit qvVeskDialogMoveList(wxWindow* parent);
    ~qvVeskDialogMoveList() override;

    bool Create(wxWindow* parent);

    // The slider reaches the controller through the dialog.
    void SetGuiController(qvVeskGuiController* controller) override;

    // Follows the controller's current operation and move: new columns and
    // slider range when the operation changed, then the slider and the rows.
    void UpdateContent();
    // The rows again (after a change of precision), widths from scratch.
    void RefreshRows();
    // Ignored while the user drags the thumb.
    void SetSliderPosition(int position);
    // The slider's range becomes 0..maximum.
    void SetMaximum(int maximum);

    // Without a held operation every update clears the list: the controller
    // clears it when the tool path goes and holds the operations' end once
    // one is loaded, so that the first update counts as a change.
    void SetHeldOperation(const opCollection::qvVeskanOperationIterator& operation);
    void ClearHeldOperation();

    // Menu 622, its first item named by the interface texts.
    std::unique_ptr<wxMenu> MakeContextMenu() const;
    // Where the menu opens, in screen coordinates: at the point, or near the
    // client area's top-left corner when opened by keyboard (-1, -1).
    wxPoint GetContextMenuPoint(const wxPoint& screenPoint) const;
    // The settings dialog with the controller's precision; on OK the
    // controller takes the precision entered.
    void OnSettings();

    qvVeskMoveList* GetMoveList() const { return m_list; }
    qvVeskSliderMoveList* GetSlider() const { return m_slider; }

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    qvVeskSliderMoveList* m_slider = nullptr;
    qvVeskMoveList* m_list = nullptr;
    misc::qvAutoPointer<opCollection::qvVeskanOperationIterator> m_heldOperation;

    wxDECLARE_DYNAMIC_CLASS(qvVeskDialogMoveList);
};

// Lets the move-list dialog sit in a pane of a splitter.
class qvVeskViewMoveList : public wxWindow
{
public:
    qvVeskViewMoveList();
    qvVeskViewMoveList(wxWindow* parent, int id);
    ~qvVeskViewMoveList() override;

    bool Create(wxWindow* parent, int id);

    qvVeskDialogMoveList* GetMoveListDialog() const { return m_dialog; }

private:
    void OnSize(wxSizeEvent& event);

    // A child window: wx destroys it with the view.
    qvVeskDialogMoveList* m_dialog = nullptr;

    wxDECLARE_DYNAMIC_CLASS(qvVeskViewMoveList);
};
