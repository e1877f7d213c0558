#pragma once

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"

#include <wx/panel.h>

#include <cstdint>
#include <string>

class CComboBoxOperation;
class wxCheckBox;
class wxCommandEvent;
class wxFocusEvent;
class wxOwnerDrawnComboBox;
class wxSpinButton;
class wxSpinEvent;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

// The playback stop conditions: edits, in place, those of the controller's
// settings. Its container bar scrolls it.
class qvVeskBarSimulation : public wxPanel, public qvVeskGuiControl, public qvIVeskSimulationBar
{
public:
    // Controls of the template.
    static constexpr int kStopOnToolChange = 1137;
    static constexpr int kStopAtOperation = 2056;
    static constexpr int kOperations = 2057;
    static constexpr int kMoveLabel = 2058;
    static constexpr int kMove = 2059;
    static constexpr int kMoveSpin = 2060;
    static constexpr int kStopValueGroup = 2283;
    static constexpr int kStopChangeGroup = 2284;
    static constexpr int kXStopValue = 2285;
    static constexpr int kYStopValue = 2286;
    static constexpr int kZStopValue = 2287;
    static constexpr int kEnableXStopValue = 2288;
    static constexpr int kEnableYStopValue = 2289;
    static constexpr int kEnableZStopValue = 2291;
    static constexpr int kEnableXStopChange = 2295;
    static constexpr int kEnableYStopChange = 2296;
    static constexpr int kEnableZStopChange = 2297;
    // What the combo's selection stops at.
    static constexpr int kTargetNone = -1;
    static constexpr int kTargetMoveCount = 0;
    static constexpr int kTargetOperation = 1;

    explicit qvVeskBarSimulation(wxWindow* parent);
    ~qvVeskBarSimulation() override;

    // After each tool-path load: the operations from the first, the stored
    // selection and all controls from the settings, then the labels' texts.
    // A text that cannot be fetched throws its lookup's exception.
    void Initialize() override;
    // Stores the controls into the settings (true) or loads them (false).
    void UpdateData(bool save);
    // After the container changed size: the combo follows the width.
    void Relayout();

    // The first word of the move's comment, or its block number without one.
    static std::string GetMoveLabel(const opCollection::qvVeskanComplexMove& move);

    wxOwnerDrawnComboBox* GetOperationBox() const;
    wxTextCtrl* GetMoveEdit() const { return m_move; }
    wxSpinButton* GetMoveSpin() const { return m_moveSpin; }
    // The operation chosen in the combo; the bar's own iterator.
    const opCollection::qvVeskanOperationIterator& GetOperation() const { return m_operation; }

private:
    struct Axis
    {
        wxCheckBox* enableValue;
        wxTextCtrl* value;
        wxCheckBox* enableChange;
    };

    void CreateControls();
    void DoDataExchange(bool save);
    void FillOperations();
    void ApplyStoredSelection();
    void UpdateBlockRange(int kind);
    void ShowMoveControls(int kind);
    void UpdateEnableStates();
    int GetKind() const;
    bool IsAtEnd() const;
    // The block number the move field names.
    uint32_t ResolveMove() const;
    void ShowBlock(uint32_t block);
    void SelectOperation(int index);

    void OnStore(wxCommandEvent& event);
    void OnStopAtOperation(wxCommandEvent& event);
    void OnOperationSelected(wxCommandEvent& event);
    void OnEnableStopValue(wxCommandEvent& event);
    void OnStopValueFocusLost(wxFocusEvent& event, size_t axis);
    void OnMoveFocusLost(wxFocusEvent& event);
    void OnMoveSpin(wxSpinEvent& event);

    wxCheckBox* m_stopOnToolChange = nullptr;
    wxCheckBox* m_stopAtOperation = nullptr;
    CComboBoxOperation* m_operations = nullptr;
    wxStaticText* m_moveLabel = nullptr;
    wxTextCtrl* m_move = nullptr;
    wxSpinButton* m_moveSpin = nullptr;
    wxStaticBox* m_stopValueGroup = nullptr;
    wxStaticBox* m_stopChangeGroup = nullptr;
    Axis m_axes[3] = {};
    opCollection::qvVeskanOperationIterator m_operation;
    // False until Initialize has pointed the iterator into the core's list.
    bool m_hasOperations = false;
};
