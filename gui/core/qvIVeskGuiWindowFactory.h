#pragma once

#include "platform/qvWindowHandle.h"

class qvIVeskFrame;

// Makes the frames the controller asks for. The shell implements it and
// installs it when the library loads, so the controller needs none of the
// frames' headers.
class qvIVeskGuiWindowFactory
{
public:
    virtual ~qvIVeskGuiWindowFactory() = default;

    // The frame's class: the standard one, or the customer's, which is
    // always a hosted frame.
    enum FrameKind
    {
        StandardFrame,
        CustomerFrame
    };

    // A top-level frame, hidden; null (its window gone) when it could not be made.
    virtual qvIVeskFrame* CreateFrame(FrameKind kind) = 0;
    // A frame inside the host window; null when it could not be attached.
    virtual qvIVeskFrame* CreateFrameChild(FrameKind kind, HWND host) = 0;
};

// The installed factory; null before the shell installed its own.
qvIVeskGuiWindowFactory* GetVeskGuiWindowFactory();
// Installs factory (null removes it) and answers the one installed before.
qvIVeskGuiWindowFactory* SetVeskGuiWindowFactory(qvIVeskGuiWindowFactory* factory);
// The installed factory; throws misc::qvException 0 "Accessing QV_NULL
// pointer" while there is none.
qvIVeskGuiWindowFactory& RequireVeskGuiWindowFactory();
