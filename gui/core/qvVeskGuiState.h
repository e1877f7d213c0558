#pragma once

#include "gui/core/qvVeskGuiApi.h"

// What the UI offers in the current state: one flag per command group.
class QVGUI_API qvVeskGuiState
{
public:
    bool run = false;
    bool restart = false;
    bool fastRun = false;
    bool pause = false;
    bool stop = false;
    bool previousOperation = false;
    bool stepBack = false;
    bool stepForward = false;
    bool nextOperation = false;
    bool openNC = true;
    bool graphics = true;
    bool speed = false;
    bool moveListEnabled = false;
    bool createPresentation = false;
    bool hotKeys = true;
    bool loop = false;

    bool IsMoveListEnabled() const { return moveListEnabled; }
};
