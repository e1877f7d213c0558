#pragma once

#include <string>
#include <vector>

#include "gui/analysis/qvBcgHotKeysSheet.h"
#include "gui/core/qvVeskGuiApi.h"
#include "outside/qvsimutil/qvActionKeyBinding.h"

class qvVeskanMouseBindings;

// The mouse page of the hot-key sheet: the core view's 14 mouse actions,
// each with a button and modifier keys; a combination is bound to at most
// one of them, and the wheel only to the two position zooms.
class QVGUI_API qvVeskPropPageMouseActions : public qvBcgHotKeysPage
{
public:
    static constexpr int kTemplateId = 139;
    static constexpr int kIdAssign = 2251;
    static constexpr int kIdUnassign = 2252;
    static constexpr int kIdResetAll = 2253;
    static constexpr int kIdList = 2260;
    static constexpr int kIdAlt = 1023;
    static constexpr int kIdCtrl = 1024;
    static constexpr int kIdShift = 1025;
    static constexpr int kIdLeftClick = 1026;
    static constexpr int kIdRightClick = 1027;
    static constexpr int kIdWheel = 1028;
    static constexpr int kIdMiddleClick = 1029;
    static constexpr int kIdLeftDoubleClick = 1030;
    static constexpr int kIdLeftAndRightClick = 1031;
    static constexpr int kRowCount = 14;

    // The page changes the object pointed to; neither is owned.
    qvVeskPropPageMouseActions(qvVeskanMouseBindings* current, qvVeskanMouseBindings* defaults);
    ~qvVeskPropPageMouseActions() override;

    std::string GetTitle() const override { return m_title; }
    bool OnInitDialog() override;

    // Rebuilds the rows and the list from the current bindings.
    void FillMouseList();
    // The row's binding, in the rows and in the current bindings.
    void SetMouseBinding(int row, const misc::qvActionKeyBinding& binding, bool refill);
    // The selected action takes the checked button and modifier keys, which
    // every other action loses.
    void OnAssign();
    void OnUnassign();
    void OnResetAll();

    // The buttons as the user sets them: one radio button checked (0, or a
    // button not enabled, for none), the modifier check boxes.
    void CheckButton(int radioId);
    void CheckModifiers(bool alt, bool ctrl, bool shift);

    const std::vector<misc::qvActionKeyBinding>& GetRows() const { return m_rows; }
    int GetPositionZoomRow() const { return m_positionZoomRow; }
    int GetPositionZoomInvertRow() const { return m_positionZoomInvertRow; }

    // The modifier's prefix text, then the button's name.
    static std::string MouseBindingText(const misc::qvActionKeyBinding& binding);

protected:
    void CreateControls(HWND page) override;
    void OnCommand(int id) override;
    // The wheel is offered to the position zooms only.
    void OnRowSelected(int row) override;

private:
    void AddMouseRow(int labelId, const misc::qvActionKeyBinding& binding);

    qvVeskanMouseBindings* m_current;
    qvVeskanMouseBindings* m_defaults;
    std::vector<misc::qvActionKeyBinding> m_rows;
    int m_positionZoomRow = -1;
    int m_positionZoomInvertRow = -1;
    std::string m_title;
    // The group's hidden button checked when none of the six is.
    HWND m_noButton = nullptr;
};
