#pragma once

// What the GUI library exports to its hosts.
#define QVGUI_API __attribute__((visibility("default")))
