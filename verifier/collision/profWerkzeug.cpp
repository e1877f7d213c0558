/*
 * Defines the abstract base's virtual destructor, its one out-of-line member.
 */
#include "verifier/collision/profWerkzeug.h"

namespace prof
{

Werkzeug::~Werkzeug() = default;

} // namespace prof
