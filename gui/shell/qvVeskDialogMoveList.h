#pragma once

#include <vector>

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskMoveList.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"

#include <wx/panel.h>

namespace platform
{
namespace kit
{
class qvBcgSlider;
} // namespace kit
} // namespace platform

// The move list of the current operation: rows around the current move and
// a slider over the operation's moves.
class qvVeskDialogMoveList : public wxPanel, public qvVeskGuiControl
{
public:
    // Rows shown before and after the current move.
    static const int kRowsAround = 10;

    explicit qvVeskDialogMoveList(wxWindow* parent);
    ~qvVeskDialogMoveList() override;

    void SetSliderPosition(int index);
    // The slider's range becomes 0..maximum.
    void ResetSlider(int maximum);
    void SetOperationsEnd(opCollection::qvVeskanOperationIterator end);
    // Fills the rows around the core's current move from its move-list
    // texts; nothing while the move list is switched off.
    void UpdateContent();
    // Formats the rows shown again (after a change of precision).
    void RefreshRows();
    qvVeskMoveList* GetMoveList() const { return m_list; }

    int GetSliderPosition() const;
    int GetSliderMaximum() const;

private:
    void ShowRows();

    platform::kit::qvBcgSlider* m_slider = nullptr;
    qvVeskMoveList* m_list = nullptr;
    opCollection::qvVeskanOperationIterator m_operationsEnd;
    // The rows shown: their operation, moves and the current one's row.
    opCollection::qvVeskanOperationIterator m_operation;
    std::vector<opCollection::qvVeskanComplexMoveIterator> m_moves;
    int m_marked = -1;
};
