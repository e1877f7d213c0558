/*
 * Defines the clone members that the header declares, one for each error type.
 */
#include "verifier/collision/profExceptions.h"

namespace prof
{

QV_EXCEPTION_CLONE_IMPL(Werkzeugfehler)
QV_EXCEPTION_CLONE_IMPL(Tippunktfehler)
QV_EXCEPTION_CLONE_IMPL(Kantenfehler)
QV_EXCEPTION_CLONE_IMPL(Dreiecksfehler)
QV_EXCEPTION_CLONE_IMPL(MathFehler)

} // namespace prof
