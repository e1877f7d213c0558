#pragma once

#include "gui/shell/qvVeskFrameChild.h"

// The customer's frame: always the hosted frame's kind, always with its exit
// toolbar.
class zeltVeskFrame : public qvVeskFrameChild
{
public:
    zeltVeskFrame();
};

class zeltVeskFrameChild : public zeltVeskFrame
{
};
