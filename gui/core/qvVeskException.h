#pragma once

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiApi.h"

// The GUI's own errors: always code 0, with one of the fixed texts.
class QVGUI_API qvVeskException : public misc::qvException
{
public:
    qvVeskException(uint32_t code, const std::string& message);
    explicit qvVeskException(const misc::qvException& other);

    QV_EXCEPTION_CLONE_DECL(qvVeskException)
};

// Kinds: 0 unknown error, 1 settings file missing, 2 resource library
// missing, 3 an additional-information line without exactly two cells; any
// other kind has an empty text.
[[noreturn]] QVGUI_API void ThrowGuiException(unsigned kind);
