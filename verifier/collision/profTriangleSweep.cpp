#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"

namespace prof
{

// INTERIM: replaced by the triangle sweeps.
int Dreieck::SweepInPlane(const Werkzeug*, const double*, double*) const
{
    throw Werkzeugfehler();
}
int Dreieck::SweepAcross(const Werkzeug*, const double*, double*) const
{
    throw Werkzeugfehler();
}
int Dreieck::FeatureInPrism(const SupportFeature&) const
{
    return 0;
}

} // namespace prof
