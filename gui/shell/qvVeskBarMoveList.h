#pragma once

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

class qvVeskDialogMoveList;
class qvVeskOperationList;
class qvVeskSplitter;
class qvVeskViewMoveList;
class qvVeskViewOperationList;

// The move-list bar: the operation list above the move list in a splitter.
// With move-list type 2 only the operation list shows.
class qvVeskBarMoveList : public wxPanel, public qvVeskGuiControl, public qvIVeskMoveListBar
{
public:
    static constexpr int kSplitterId = 0xE900;
    // Both rows start this high.
    static constexpr int kInitialRowHeight = 50;
    // Row 0's height when only the operation list shows.
    static constexpr int kCollapsedRowHeight = 5000;
    static constexpr const char* kScrollPosValue = "moveListScrollPos";

    explicit qvVeskBarMoveList(wxWindow* parent);
    // Keeps row 0's height for the next start, unless the move list is off.
    ~qvVeskBarMoveList() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    // The controller's calls, passed to the lists (qvIVeskGuiWindows.h).
    void SetSliderPosition(int position) override;
    void SetMaximum(int maximum) override;
    void UpdateContent() override;
    void RefreshRows() override;
    void SetHeldOperation(const opCollection::qvVeskanOperationIterator& operation) override;
    void ClearHeldOperation() override;
    void ClearMoves() override;
    void FillOperations() override;
    void ShowCurrentOperation() override;

    qvVeskOperationList* GetOperationList() const { return m_operationList; }
    qvVeskDialogMoveList* GetMoveListDialog() const { return m_moveList; }
    qvVeskSplitter* GetSplitter() const { return m_splitter; }

private:
    void OnSize(wxSizeEvent& event);
    // Row 0 takes everything when the move list is off.
    void CollapseWhenOff();

    qvVeskSplitter* m_splitter = nullptr;
    qvVeskViewOperationList* m_operationView = nullptr;
    qvVeskViewMoveList* m_moveListView = nullptr;
    qvVeskOperationList* m_operationList = nullptr;
    qvVeskDialogMoveList* m_moveList = nullptr;
};
