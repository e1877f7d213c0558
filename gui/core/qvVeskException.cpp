/*
 * Builds the GUI's exception type on misc::qvException and throws it with a text picked by kind.
 */
#include "gui/core/qvVeskException.h"

qvVeskException::qvVeskException(uint32_t code, const std::string& message)
    : misc::qvException(code, message, nullptr)
{
}

qvVeskException::qvVeskException(const misc::qvException& other) : misc::qvException(other) {}

QV_EXCEPTION_CLONE_IMPL(qvVeskException)

void ThrowGuiException(unsigned kind)
{
    static const char* const kTexts[] = {
        "Unknown error",
        "INI file not found, program execution will be aborted",
        "Resource file not be found, program execution will be aborted!",
        "qvAdditionalInfoAttribute can only contain lines having 2 cells each, for Name and Value!",
    };
    // The bound is computed from the array, so appending a text needs no change here; with four
    // texts, kind 3 is the last index.
    const char* text = kind < sizeof(kTexts) / sizeof(kTexts[0]) ? kTexts[kind] : "";
    throw qvVeskException(0, text);
}
