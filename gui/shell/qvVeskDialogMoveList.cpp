#include "gui/shell/qvVeskDialogMoveList.h"

#include <string>

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/shell/qvVeskMoveList.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvBcgSlider.h"

#include <wx/sizer.h>

qvVeskDialogMoveList::qvVeskDialogMoveList(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 200))
{
    m_slider = new platform::kit::qvBcgSlider(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              platform::kit::qvBcgSlider::TBS_NOTICKS);
    m_slider->SetRange(0, 1);
    m_list = new qvVeskMoveList(this);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_slider, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
}

qvVeskDialogMoveList::~qvVeskDialogMoveList() = default;

void qvVeskDialogMoveList::SetSliderPosition(int index)
{
    m_slider->SetPos(index);
}

void qvVeskDialogMoveList::ResetSlider(int maximum)
{
    // A slider needs a range: an empty one is kept at 0..1, disabled.
    m_slider->SetRange(0, maximum > 0 ? maximum : 1);
    m_slider->Enable(maximum > 0);
}

int qvVeskDialogMoveList::GetSliderPosition() const
{
    return m_slider->GetPos();
}

int qvVeskDialogMoveList::GetSliderMaximum() const
{
    return m_slider->IsEnabled() ? m_slider->GetRangeMax() : 0;
}

void qvVeskDialogMoveList::SetOperationsEnd(opCollection::qvVeskanOperationIterator end)
{
    m_operationsEnd = end;
}

void qvVeskDialogMoveList::UpdateContent()
{
    if (m_guiController != nullptr && !m_guiController->GetUIUpdateData().IsMoveListEnabled())
        return;
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr || core->IsMoveListEmpty())
        return;
    const opCollection::qvVeskanOperationIterator operation = core->GetCurrentOperation();
    if (operation == m_operationsEnd || operation == core->GetOperationsEnd())
        return;
    double completion = 0.0;
    const opCollection::qvVeskanComplexMoveIterator current = core->GetCurrentMove(completion);
    m_operation = operation;
    m_moves.clear();
    m_marked = -1;
    const opCollection::qvVeskanComplexMoveIterator begin = operation.GetMovesBegin();
    const opCollection::qvVeskanComplexMoveIterator end = operation.GetMovesEnd();
    if (current != end)
    {
        opCollection::qvVeskanComplexMoveIterator first = current;
        int before = 0;
        while (before < kRowsAround && first != begin)
        {
            --first;
            ++before;
        }
        opCollection::qvVeskanComplexMoveIterator move = first;
        for (int row = 0; row <= before + kRowsAround && move != end; ++row, ++move)
            m_moves.push_back(move);
        m_marked = before;
    }
    ShowRows();
}

void qvVeskDialogMoveList::RefreshRows()
{
    if (!m_moves.empty())
        ShowRows();
    Refresh();
}

void qvVeskDialogMoveList::ShowRows()
{
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr)
        return;
    std::vector<std::string> titles(1, "N");
    const std::vector<std::string>& axes = m_operation.GetAxisNames();
    titles.insert(titles.end(), axes.begin(), axes.end());
    std::vector<std::vector<std::string>> rows;
    rows.reserve(m_moves.size());
    for (const opCollection::qvVeskanComplexMoveIterator& move : m_moves)
    {
        std::vector<std::string> cells;
        core->GetMoveListTextRow(cells, m_operation, move);
        cells.insert(cells.begin(), std::to_string(move.GetNciNr()));
        if (cells.size() > titles.size())
            titles.resize(cells.size());
        rows.push_back(cells);
    }
    m_list->SetRows(titles, rows, m_marked);
}
