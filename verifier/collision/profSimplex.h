#pragma once

namespace prof
{

class Tippunkt;
class Werkzeug;

// A mesh feature in world coordinates that a moving piece may hit.
class Simplex
{
public:
    virtual ~Simplex();

    // Signed distance from the piece placed by pose to the simplex; normal =
    // world unit vector from the piece towards the simplex, written only when
    // the distance is > 0 (the zero vector otherwise).
    virtual double Distance(Tippunkt* pose, Werkzeug* piece, double normal[3]) = 0;
    // The same distance through the contact queries; contact = the piece's
    // contact point in world coordinates.
    virtual double Contact(Tippunkt* pose, Werkzeug* piece, double contact[3]) = 0;
    // Euclidean distance from the simplex to the world point X.
    virtual double DistanceTo(const double X[3]) const = 0;
    // Translation sweep of the piece along dir, local to the pose: 0 when it
    // never touches the simplex, 2 when it touches for t in [t[0], t[1]].
    // A triangle crossed by dir reads t as a window on entry. A zero
    // direction throws Werkzeugfehler.
    virtual int Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2]) = 0;

protected:
    Simplex() = default;
    Simplex(const Simplex&) = default;
    Simplex& operator=(const Simplex&) = default;
};

} // namespace prof
