#pragma once

#include "gui/shell/qvVeskSliderMoveBase.h"

class wxMouseEvent;

// The slider over the moves of the current operation, positions used as
// they stand.
class qvVeskSliderMoveList : public qvVeskSliderMoveBase
{
public:
    bool Create(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                long trackbarStyle = 0);

    using qvVeskSliderMoveBase::SetSliderPosition;
    void SetSliderPosition(const opCollection::qvVeskanComplexMove& move,
                           double completion) override;
    void SliderHook() override {}

    // The right button's change-position dialog over the trackbar's range:
    // the core steps by the difference to the position entered.
    void ChangePositionByDialog();

private:
    void OnRightDown(wxMouseEvent& event);
};
