#pragma once

#include "gui/core/qvVeskGuiApi.h"

class qvVeskanStartUpParams;
class qvVeskGuiLayoutParams;

// The GUI's start-up record for one call: the core's start-up parameters and
// the layout flags, both held by reference.
class QVGUI_API qvVeskGuiStartUpParams
{
public:
    qvVeskGuiStartUpParams(const qvVeskanStartUpParams& startUp, qvVeskGuiLayoutParams& layout)
        : m_startUp(startUp), m_layout(layout)
    {
    }

    const qvVeskanStartUpParams& GetStartUpParams() const { return m_startUp; }
    qvVeskGuiLayoutParams& GetLayoutParams() const { return m_layout; }

private:
    const qvVeskanStartUpParams& m_startUp;
    qvVeskGuiLayoutParams& m_layout;
};
