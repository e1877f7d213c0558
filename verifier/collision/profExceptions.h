#pragma once

#include "foundation/misc/qvException.h"

// The errors of the collision mathematics are told by their type, and any
// diagnostic is written before the throw. Where the caller can mend the
// cause, the error also says what is missing.

namespace prof
{

struct Werkzeugfehler : public misc::qvException
{
    Werkzeugfehler() : misc::qvException(0, "", nullptr) {}
    QV_EXCEPTION_CLONE_DECL(Werkzeugfehler)
};

struct Tippunktfehler : public misc::qvException
{
    Tippunktfehler() : misc::qvException(0, "", nullptr) {}
    explicit Tippunktfehler(const char* text) : misc::qvException(0, text, nullptr) {}
    QV_EXCEPTION_CLONE_DECL(Tippunktfehler)
};

struct Kantenfehler : public misc::qvException
{
    Kantenfehler() : misc::qvException(0, "", nullptr) {}
    QV_EXCEPTION_CLONE_DECL(Kantenfehler)
};

struct Dreiecksfehler : public misc::qvException
{
    Dreiecksfehler() : misc::qvException(0, "", nullptr) {}
    QV_EXCEPTION_CLONE_DECL(Dreiecksfehler)
};

class MathFehler : public misc::qvException
{
public:
    MathFehler() : misc::qvException(0, "", nullptr) {}
    QV_EXCEPTION_CLONE_DECL(MathFehler)
};

} // namespace prof
