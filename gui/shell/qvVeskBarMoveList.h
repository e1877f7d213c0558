#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskOperationList.h"

#include <wx/splitter.h>

// The move-list bar: the operation list above, the move list below.
class qvVeskBarMoveList : public wxSplitterWindow, public qvVeskGuiControl
{
public:
    explicit qvVeskBarMoveList(wxWindow* parent);
    ~qvVeskBarMoveList() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    qvVeskDialogMoveList* GetMoveListDialog() const { return m_moveList; }
    qvVeskOperationList* GetOperationList() const { return m_operationList; }

private:
    qvVeskOperationList* m_operationList = nullptr;
    qvVeskDialogMoveList* m_moveList = nullptr;
};
