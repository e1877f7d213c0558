#include "verifier/collision/profWerkzeug.h"

#include "verifier/collision/profExceptions.h"

namespace prof
{

Werkzeug::~Werkzeug() = default;

// INTERIM (until every piece has its sweeps): made pure before landing.
int Werkzeug::PointSweep(const Punkt*, const double*, double*) const
{
    throw Werkzeugfehler();
}
int Werkzeug::PlaneSectionPoint(const double*, double, double*) const
{
    throw Werkzeugfehler();
}
void Werkzeug::SupportFeatures(const double*, double, SupportFeature*, SupportFeature*) const
{
    throw Werkzeugfehler();
}
int Werkzeug::NormalSide(const double*, const double*, const double*, int) const
{
    throw Werkzeugfehler();
}
void Werkzeug::EdgeSweep(const Kante*, const double*, const double*, double, const double*, double,
                         double*, int, double*, double*, int, double*, int, const double*, int,
                         const double*, const double*) const
{
    throw Werkzeugfehler();
}

} // namespace prof
