#pragma once

// A window as the libraries hand it to each other: opaque outside the kit,
// which alone knows the window object behind it. Null is no window.
typedef void* HWND;
