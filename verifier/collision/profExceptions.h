#pragma once

#include "foundation/misc/qvException.h"

// The errors of the collision mathematics carry no text: what went wrong is
// told by the type, and any diagnostic is written before the throw.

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
