/*
 * Computes triangle normals and bounding spheres, and tests tool pieces cut off by two planes for
 * contact. The tests at rest compare one signed distance with a limit, while the moving test takes
 * the contact interval of the uncut profile and trims it at each cap. Both read the tool disc, so
 * BuildDisc must have run before them. The moving test's integer code ends in
 * MakeCheckResFromProfileCode, which turns it into a result or an exception.
 */
#include "verifier/collision/qvCollPrimitiveGeo.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKreisscheibe.h"
#include "verifier/collision/profSimplex.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profVector.h"
#include "verifier/collision/profWerkzeugscheibe.h"
#include "verifier/collision/qvCollKindChecks.h"

#include <algorithm>
#include <cmath>

namespace cc
{

namespace
{

// A probe inside a contact interval must find the profile touching.
constexpr double kProbeContactLimit = 2e-9;
constexpr int kProfileNoContact = 0;
constexpr int kProfileContact = 2;
// Contact in a static check of a cut piece.
constexpr double kCutContact = 1e-12;

// The profile's distance to simplex in the pose at t and the axial height
// (in the profile's frame) of its closest point.
double ProbeProfile(const prof::Bewegung& motion, double t, prof::Werkzeug* profile,
                    prof::Simplex& simplex, double& height)
{
    prof::Tippunkt pose;
    motion.PoseAt(t, &pose);
    double contact[3];
    const double distance = simplex.Contact(&pose, profile, contact);
    double local[3];
    pose.ToLocal(contact, local);
    height = local[2];
    return distance;
}

// The height of the closest profile point at t, where the profile must touch.
double ContactHeight(const prof::Bewegung& motion, double t, prof::Werkzeug* profile,
                     prof::Simplex& simplex)
{
    double height = 0.0;
    // Without touch the height says nothing about the side of a cut the contact is on, so throw
    // rather than trim by it.
    if (ProbeProfile(motion, t, profile, simplex, height) > kProbeContactLimit)
        throw prof::Werkzeugfehler();
    return height;
}

} // namespace

// Only references to the vertices are kept, so they must outlive the triangle. For (0,0,0),
// (3,0,0), (0,4,0) the cross product is (0,0,12), giving n = (0,0,1), centre (1, 1.333, 0) and a
// radius just above 2.848, set by the third vertex.
qvCollTriangle::qvCollTriangle(const cadcam::qvTPoint3d<double>& x1,
                               const cadcam::qvTPoint3d<double>& x2,
                               const cadcam::qvTPoint3d<double>& x3)
    : X1(x1), X2(x2), X3(x3), n{0.0, 0.0, 0.0}, radius(0.0f)
{
    double a[3], b[3], c[3], e1[3], e2[3];
    ToArray(x1, a);
    ToArray(x2, b);
    ToArray(x3, c);
    prof::Combine(1.0, b, -1.0, a, e1);
    prof::Combine(1.0, c, -1.0, a, e2);
    prof::Cross(e1, e2, n);
    const double length = prof::Length(n);
    if (length > 0.0)
        for (double& component : n)
            component /= length;
    centre.Set(static_cast<float>((a[0] + b[0] + c[0]) / 3.0),
               static_cast<float>((a[1] + b[1] + c[1]) / 3.0),
               static_cast<float>((a[2] + b[2] + c[2]) / 3.0));
    // Measured from the rounded centre and rounded up, so that the sphere
    // holds the vertices.
    double largest = 0.0;
    for (const double* v : {a, b, c})
    {
        const double d[3] = {v[0] - centre.x, v[1] - centre.y, v[2] - centre.z};
        largest = std::max(largest, prof::Length(d));
    }
    // The cast rounds to the nearest float and may land just below largest; one float step up
    // makes good for that. 3.0e38 only gives the direction of the step.
    radius = std::nextafter(static_cast<float>(largest), 3.0e38f);
}

// Takes the normal and sphere as given, without normalising or checking, so the caller must supply
// a unit normal and a sphere that holds the vertices.
qvCollTriangle::qvCollTriangle(const cadcam::qvTPoint3d<double>& x1,
                               const cadcam::qvTPoint3d<double>& x2,
                               const cadcam::qvTPoint3d<double>& x3, const double normal[3],
                               const cadcam::qvTPoint3d<float>& sphereCentre, float sphereRadius)
    : X1(x1), X2(x2), X3(x3), n{normal[0], normal[1], normal[2]}, centre(sphereCentre),
      radius(sphereRadius)
{
}

qvCollPrimitiveGeo::~qvCollPrimitiveGeo() = default;

// Here *this has the base type, so the visitor's base overload runs; a kind must override both
// Accept methods to reach its own overload.
void qvCollPrimitiveGeo::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollPrimitiveGeo::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

qvCheckRes MakeCheckResFromProfileCode(int code, const double interval[2])
{
    if (code == kProfileNoContact)
        return qvCheckRes::NoContact();
    if (code == kProfileContact)
        return qvCheckRes(true, interval[0], interval[1]);
    throw CollCoreException(COLLCORE_ENVELOPE, "prof coll interval exception", nullptr);
}

qvCollPrimitiveTruncatedGeo::qvCollPrimitiveTruncatedGeo() = default;

// Leaves m_disc empty, since the source's disc is tied to the source's profile. GetDisc
// dereferences null until the copying kind has called BuildDisc.
qvCollPrimitiveTruncatedGeo::qvCollPrimitiveTruncatedGeo(const qvCollPrimitiveTruncatedGeo& other)
    : qvCollPrimitiveGeo(other)
{
}

void qvCollPrimitiveTruncatedGeo::BuildDisc(prof::Werkzeug* profile, double lowerCut,
                                            double upperCut)
{
    m_disc = std::make_unique<prof::Werkzeugscheibe>(profile, lowerCut, upperCut);
}

// Defined here because unique_ptr needs the complete disc type to delete it, and the header only
// declares that type.
qvCollPrimitiveTruncatedGeo::~qvCollPrimitiveTruncatedGeo() = default;

double qvCollPrimitiveTruncatedGeo::WidestCutRadius(double height, double radius) const
{
    // A ring exactly on a cut takes that cut's radius. With cuts at 2 and 8, height 5 returns
    // radius, 8 or 9 the upper cut radius, and 1 or 2 the lower one.
    if (GetLowerCut() < height && height < GetUpperCut())
        return radius;
    // The widest ring lies above the band: its upper rim is the widest.
    if (height >= GetUpperCut())
        return GetUpperCutRadius();
    return GetLowerCutRadius();
}

qvCheckRes qvCollPrimitiveTruncatedGeo::CheckCutAtRest(const prof::Bewegung& motion,
                                                       prof::Simplex& simplex) const
{
    // Penetration gives a negative distance and so counts as contact too. A piece at rest touches
    // for the whole move or not at all, hence 0 to 1.
    if (DistanceWithCuts(motion, 0.0, GetDisc(), simplex) <= kCutContact)
        return qvCheckRes(true, 0.0, 1.0);
    return qvCheckRes::NoContact();
}

qvCheckRes qvCollPrimitiveTruncatedGeo::CheckCutAtRest(const prof::Tippunkt& pose,
                                                       prof::Simplex& simplex) const
{
    if (DistanceWithCuts(pose, GetDisc(), simplex) <= kCutContact)
        return qvCheckRes(true, 0.0, 1.0);
    return qvCheckRes::NoContact();
}

qvCheckRes qvCollPrimitiveTruncatedGeo::CheckCutMoving(const prof::Bewegung& motion,
                                                       prof::Simplex& simplex) const
{
    // Starts as an empty interval, with its start after its end; it is read only when the code
    // reports contact.
    double interval[2] = {1.0, 0.0};
    const int code = CollideWithCuts(motion, GetDisc(), simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

int qvCollPrimitiveTruncatedGeo::CollideWithCuts(const prof::Bewegung& motion,
                                                 const prof::Werkzeugscheibe& disc,
                                                 prof::Simplex& simplex, double interval[2],
                                                 double from, double to)
{
    prof::Werkzeug* profile = disc.GetProfile();
    // The uncut profile bounds the search: without contact here the caps are not tried, and an
    // error code goes back unchanged for the caller to judge.
    const int code = motion.ContactInterval(profile, &simplex, interval, from, to);
    if (code != kProfileContact)
        return code;

    // below: the contact lies beyond the lower cut when the closest profile
    // point is below it, beyond the upper cut when above it.
    auto trim = [&](prof::Kreisscheibe* cap, double cut, bool below) -> bool
    {
        auto beyond = [&](double t)
        {
            const double h = ContactHeight(motion, t, profile, simplex);
            return below ? cut > h : cut < h;
        };
        double s[2];
        const int capCode =
            motion.ContactIntervalUnsigned(cap, &simplex, s, interval[0], interval[1]);
        if (capCode == kProfileContact)
        {
            // One probe halfway between the ends of the profile's and the cap's contact decides
            // for that whole stretch. With interval [0.2, 0.8] and s = [0.4, 0.6] the probes are
            // at 0.3 and 0.7; if only the one at 0.3 lies beyond the cut, the interval becomes
            // [0.4, 0.8].
            if (s[0] > interval[0] && beyond(0.5 * (s[0] + interval[0])))
                interval[0] = s[0];
            if (s[1] < interval[1] && beyond(0.5 * (s[1] + interval[1])))
                interval[1] = s[1];
            return true;
        }
        // The cap is never crossed: the whole contact lies on one side of it.
        return !beyond(0.5 * (interval[0] + interval[1]));
    };

    // A null cap skips the trimming at that end. The upper trim works on the interval the lower
    // one has already narrowed.
    if (disc.GetLowerCap() && !trim(disc.GetLowerCap(), disc.GetLowerHeight(), true))
        return kProfileNoContact;
    if (disc.GetUpperCap() && !trim(disc.GetUpperCap(), disc.GetUpperHeight(), false))
        return kProfileNoContact;
    return code;
}

double qvCollPrimitiveTruncatedGeo::DistanceWithCuts(const prof::Bewegung& motion, double t,
                                                     const prof::Werkzeugscheibe& disc,
                                                     prof::Simplex& simplex)
{
    prof::Tippunkt pose;
    motion.PoseAt(t, &pose);
    return DistanceWithCuts(pose, disc, simplex);
}

double qvCollPrimitiveTruncatedGeo::DistanceWithCuts(const prof::Tippunkt& placed,
                                                     const prof::Werkzeugscheibe& disc,
                                                     prof::Simplex& simplex)
{
    prof::Tippunkt pose = placed;
    double contact[3];
    double d = simplex.Contact(&pose, disc.GetProfile(), contact);
    double local[3];
    pose.ToLocal(contact, local);
    const double h = local[2];
    double normal[3];
    // The closest profile point is on the part cut away, so the cap that closes the piece there
    // gives the distance instead.
    if (disc.GetLowerCap() && h < disc.GetLowerHeight())
        return simplex.Distance(&pose, disc.GetLowerCap(), normal);
    if (disc.GetUpperCap() && h > disc.GetUpperHeight())
        return simplex.Distance(&pose, disc.GetUpperCap(), normal);
    // Here h lies between the capped cuts, so both differences are at most zero and the result
    // stays a contact. With d = -3, h = 2.5 and cuts at 2 and 8, the lower cut raises d to -0.5
    // and the upper one, at -5.5, leaves it.
    if (d < 0.0)
    {
        // Inside the uncut profile: no deeper than the distance to a cut plane.
        if (disc.GetLowerCap())
            d = std::max(d, disc.GetLowerHeight() - h);
        if (disc.GetUpperCap())
            d = std::max(d, h - disc.GetUpperHeight());
    }
    return d;
}

} // namespace cc
