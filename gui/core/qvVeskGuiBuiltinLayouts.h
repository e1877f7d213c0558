#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/core/qvVeskGuiApi.h"

// The layouts the GUI library carries, each a layout file's bytes under the
// id by which the controller asks for it.
namespace qvVeskGuiLayout
{

// With the verifier available.
const unsigned int kLayoutAllWindowsVerifier = 409;
const unsigned int kLayoutDefaultVerifier = 410;
const unsigned int kLayoutNoWindowsVerifier = 411;
// Without it.
const unsigned int kLayoutAllWindows = 412;
const unsigned int kLayoutDefault = 413;
const unsigned int kLayoutNoWindows = 414;

struct BuiltinLayout
{
    unsigned int id;
    const unsigned char* data;
    size_t size;
};

// Null when the library carries no layout of the id.
QVGUI_API const BuiltinLayout* FindBuiltinLayout(unsigned int id);

// Made at build time from the files in gui/core/layouts.
extern const BuiltinLayout kBuiltinLayouts[];
extern const size_t kBuiltinLayoutCount;

} // namespace qvVeskGuiLayout
