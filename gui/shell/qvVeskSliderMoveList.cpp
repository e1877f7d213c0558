#include "gui/shell/qvVeskSliderMoveList.h"

#include "foundation/misc/qvException.h"

void qvVeskSliderMoveList::SetSliderPosition(const opCollection::qvVeskanComplexMove&, double)
{
    throw misc::qvException(0, "qvVeskSliderMoveList::SetSliderPosition - Should not arrive here.",
                            nullptr);
}
