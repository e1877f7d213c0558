#pragma once

#include "gui/shell/qvVeskSliderMoveBase.h"

// The slider over the moves of the current operation, positions used as
// they stand.
class qvVeskSliderMoveList : public qvVeskSliderMoveBase
{
public:
    using qvVeskSliderMoveBase::SetSliderPosition;
    void SetSliderPosition(const opCollection::qvVeskanComplexMove& move,
                           double completion) override;
    void SliderHook() override {}
};
