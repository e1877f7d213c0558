#pragma once

#include <string>

#include "outside/veskan/core/qvVeskanKeyboardBindings.h"
#include "outside/veskan/core/qvVeskanMouseBindings.h"

// Key map files: the bindings of all 40 actions of the 3d view as text.
//
//   qvVeskan keymap 1
//   ; a comment
//   zoomIn = NumPlus
//   positionZoomIn = Ctrl+NumPlus
//   fitToScreen = none
//   mousePane = MiddleButton
//   mousePositionZoomInvert = Shift+Wheel
//
// The first line that is neither empty nor a comment (';' first) is the
// marker "qvVeskan keymap" and the version 1. Every other such line is
// "name = binding", blanks around both ignored, for each of the 26 keyboard
// and 14 mouse actions by the names they are stored under, each exactly
// once. A binding is "none", or the modifiers "Ctrl+", "Shift+", "Alt+" (and
// for keys "Ext+"), each at most once and in any order, followed by a key
// name of misc::qvActionKeyBinding or a code "0x" with one to four hex
// digits. Keyboard actions take key codes 1 to 255; mouse actions take the
// six button codes. Lines end in LF or CR LF; a file holds at most 64 KiB.
class qvVeskanKeyMap
{
public:
    static constexpr size_t kMaxFileSize = 65536;

    // Both objects are changed only when the whole file is good; a bad file
    // throws misc::qvException naming the file, the line and the fault.
    static void Read(const std::string& path, qvVeskanKeyboardBindings& keyboard,
                     qvVeskanMouseBindings& mouse);
    static void Parse(const std::string& text, const std::string& source,
                      qvVeskanKeyboardBindings& keyboard, qvVeskanMouseBindings& mouse);

    // Written whole through a temporary file; throws when it cannot be.
    static void Write(const std::string& path, const qvVeskanKeyboardBindings& keyboard,
                      const qvVeskanMouseBindings& mouse);
    static std::string Format(const qvVeskanKeyboardBindings& keyboard,
                              const qvVeskanMouseBindings& mouse);

    // One binding as the file writes it.
    static std::string FormatBinding(const misc::qvActionKeyBinding& binding);
};
