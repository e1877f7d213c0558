#pragma once

#include "verifier/collision/profKreisscheibe.h"

#include <memory>

namespace prof
{

// A piece cut to a height range, with a cap disc at each cut where the piece
// has a positive radius. The caps are checked as discs, the piece as itself.
class Werkzeugscheibe
{
public:
    // The profile stays with its owner. Throws Werkzeugfehler when
    // lowerHeight >= upperHeight.
    Werkzeugscheibe(Werkzeug* profile, double lowerHeight, double upperHeight);
    virtual ~Werkzeugscheibe();

    // A copy is built anew from the same profile and heights.
    Werkzeugscheibe(const Werkzeugscheibe&) = delete;
    Werkzeugscheibe& operator=(const Werkzeugscheibe&) = delete;

    Werkzeug* GetProfile() const { return m_profile; }
    // Null where the profile has no radius at the cut.
    Kreisscheibe* GetLowerCap() const { return m_lowerCap.get(); }
    Kreisscheibe* GetUpperCap() const { return m_upperCap.get(); }
    double GetLowerHeight() const { return m_lowerHeight; }
    double GetUpperHeight() const { return m_upperHeight; }

private:
    Werkzeug* m_profile;
    std::unique_ptr<Kreisscheibe> m_lowerCap;
    std::unique_ptr<Kreisscheibe> m_upperCap;
    double m_lowerHeight;
    double m_lowerRadius;
    double m_upperHeight;
    double m_upperRadius;
};

} // namespace prof
