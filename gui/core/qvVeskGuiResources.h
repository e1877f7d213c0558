#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/core/qvVeskGuiApi.h"

namespace misc
{
class qvResourceDll;
}

// The GUI's process-wide source of interface texts, apart from the one the
// machine model's errors read.
QVGUI_API misc::qvResourceDll& GetGuiResourceDll();

// The text of an id in a section of the interface texts; a failed lookup
// throws the utility library's exception unchanged.
QVGUI_API std::string GetResourceText(uint32_t id, const std::string& section);

// The text, or "<section> # <id>" when it cannot be had (id -1 is never
// looked up): windows then never show an empty label for a missing text.
QVGUI_API std::string GetResourceTextOrLabel(int id, const std::string& section);

// A text of the GUI's own messages and captions, in section "MessageBox",
// with the words it shows when the texts lack it.
struct qvVeskGuiMessage
{
    uint32_t id;
    const char* fallback;
};
QVGUI_API std::string GetResourceText(const qvVeskGuiMessage& message);

namespace qvVeskGuiMessages
{
constexpr qvVeskGuiMessage kEnterPositiveInteger = {20, "Please enter a positive integer."};
constexpr qvVeskGuiMessage kEnterNumber = {21, "Please enter a number."};
constexpr qvVeskGuiMessage kEnterInteger = {22, "Please enter an integer."};
constexpr qvVeskGuiMessage kOutsideSliderLimits = {
    23, "The value you entered isn't between min and max limit of slider"};
constexpr qvVeskGuiMessage kEditRgbFailed = {24, "Edit rgb failed!"};
constexpr qvVeskGuiMessage kOptionNotAvailable = {25, "This option is not available"};
constexpr qvVeskGuiMessage kUnknownException = {26, "Unknown exception!"};
constexpr qvVeskGuiMessage kSimulatingForReport = {27, "Simulating all and generating report"};
constexpr qvVeskGuiMessage kLoadingClFile = {28, "CL File Loading"};
constexpr qvVeskGuiMessage kLoadingNcFile = {29, "NC File Loading"};
constexpr qvVeskGuiMessage kLoadingBinFile = {30, "BIN File Loading"};
} // namespace qvVeskGuiMessages

// The presentation program, carried in the library as resource "EXESTUB" 168.
constexpr const char* kExeStubResourceType = "EXESTUB";
constexpr unsigned kExeStubResourceId = 168;
// The command images and icons, by image id: SVG texts, rendered by the
// shell's image loader.
constexpr const char* kSvgResourceType = "SVG";

// A resource built into the library: its bytes, which live as long as the
// library; null and 0 for a resource the library does not have.
struct qvVeskGuiResource
{
    const unsigned char* data = nullptr;
    size_t size = 0;
};
QVGUI_API qvVeskGuiResource FindGuiResource(const std::string& type, unsigned id);

// The path of the GUI library itself; empty when it cannot be found.
QVGUI_API std::string GetGuiLibraryPath();
