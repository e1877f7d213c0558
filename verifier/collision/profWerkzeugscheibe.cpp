/*
 * Cuts a profile between two heights by sampling its radius at each and owning a cap disc wherever
 * that radius is positive.
 */
#include "verifier/collision/profWerkzeugscheibe.h"

#include "verifier/collision/profExceptions.h"

namespace prof
{

Werkzeugscheibe::Werkzeugscheibe(Werkzeug* profile, double lowerHeight, double upperHeight)
    : m_profile(profile), m_lowerHeight(lowerHeight), m_lowerRadius(0.0),
      m_upperHeight(upperHeight), m_upperRadius(0.0)
{
    // Thrown before the profile is read, so equal heights never reach RadiusAt.
    if (lowerHeight >= upperHeight)
        throw Werkzeugfehler();
    m_lowerRadius = profile->RadiusAt(lowerHeight);
    if (m_lowerRadius > 0.0)
        m_lowerCap.reset(new Kreisscheibe(m_lowerRadius, lowerHeight));
    m_upperRadius = profile->RadiusAt(upperHeight);
    if (m_upperRadius > 0.0)
        m_upperCap.reset(new Kreisscheibe(m_upperRadius, upperHeight));
}

Werkzeugscheibe::~Werkzeugscheibe() = default;

} // namespace prof
