#pragma once

#include <wx/control.h>
#include <wx/event.h>
#include <wx/grid.h>

class qvVeskGridCtrl;
class wxComboBox;
class wxTextCtrl;

// The width of the spin buttons at a cell's right end.
constexpr int kGridSpinWidth = 16;

// The spin buttons as cells and editors show them: up in the upper half,
// down in the lower one.
void DrawGridSpinButtons(wxDC& dc, const wxRect& rect);

// The step a spin control is about to take; a handler may change it.
class qvVeskGridSpinDeltaEvent : public wxCommandEvent
{
public:
    qvVeskGridSpinDeltaEvent(int id, int position, int delta);

    int GetPosition() const { return m_position; }
    int GetDelta() const { return m_delta; }
    void SetDelta(int delta) { m_delta = delta; }

    wxEvent* Clone() const override { return new qvVeskGridSpinDeltaEvent(*this); }

private:
    int m_position;
    int m_delta;
};

wxDECLARE_EVENT(QV_EVT_GRID_SPIN_DELTA, qvVeskGridSpinDeltaEvent);

// The up-down control of a cell editor: steps the integer of its buddy text
// within its range. Before each step its parents hear the step
// (QV_EVT_GRID_SPIN_DELTA), after a step that moved it the new position
// (wxEVT_SPIN).
class qvVeskGridSpinButton : public wxControl
{
public:
    static constexpr int kId = 1;

    qvVeskGridSpinButton(wxWindow* parent, wxTextCtrl* buddy);

    void SetRange(int minimum, int maximum);
    int GetPosition() const { return m_position; }
    // +1 up, -1 down, as a click on either half gives it.
    void Step(int delta);

    // The buddy keeps the focus: losing it would end the edit.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    wxTextCtrl* m_buddy;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = 0;
};

// The editor of plain and spin cells: a text, with the spin control at its
// right end for a cell that has one.
class qvVeskGridItemEditor : public wxGridCellTextEditor
{
public:
    explicit qvVeskGridItemEditor(qvVeskGridCtrl* owner) : m_owner(owner) {}

    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
    void SetSize(const wxRect& rect) override;
    void Show(bool show, wxGridCellAttr* attr = nullptr) override;
    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
                 wxString* newval) override;
    void Destroy() override;
    wxGridCellEditor* Clone() const override { return new qvVeskGridItemEditor(m_owner); }

    wxTextCtrl* GetTextCtrl() const { return Text(); }
    qvVeskGridSpinButton* GetSpin() const { return m_spin; }
    // Whether the spin control is part of the open edit.
    bool IsSpinShown() const { return m_spinShown; }

private:
    void OnSetCursor(wxSetCursorEvent& event);

    qvVeskGridCtrl* m_owner;
    qvVeskGridSpinButton* m_spin = nullptr;
    bool m_spinShown = false;
    bool m_arrowCursor = false;
};

// The editor of drop-down cells: a list of the cell's options.
class qvVeskGridComboEditor : public wxGridCellChoiceEditor
{
public:
    explicit qvVeskGridComboEditor(qvVeskGridCtrl* owner) : m_owner(owner) {}

    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
                 wxString* newval) override;
    wxGridCellEditor* Clone() const override { return new qvVeskGridComboEditor(m_owner); }

    wxComboBox* GetComboBox() const { return Combo(); }

private:
    qvVeskGridCtrl* m_owner;
};

// Draws every cell: its text, left-aligned, and the spin buttons of the
// cells it covers that show them.
class qvVeskGridCellRenderer : public wxGridCellStringRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new qvVeskGridCellRenderer; }
};
