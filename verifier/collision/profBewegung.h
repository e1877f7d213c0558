#pragma once

namespace prof
{

class Simplex;
class Tippunkt;
class Werkzeug;

// A motion of a piece over a parameter range, 0 at the start of a move and 1
// at its end.
class Motion
{
public:
    virtual ~Motion();

    // 0: the piece neither touches nor penetrates s in [l0, l1]; 2: out[0]
    // (entry) and out[1] (exit) bound the contact, l0 <= out[0] <= out[1] <= l1.
    virtual int ContactInterval(Werkzeug* piece, Simplex* s, double out[2], double l0,
                                double l1) const = 0;
    // The same for pieces whose distance never goes negative (thin discs):
    // crossing one is seen as a flip of the normal.
    virtual int ContactIntervalUnsigned(Werkzeug* piece, Simplex* s, double out[2], double l0,
                                        double l1) const = 0;
    virtual void PoseAt(double l, Tippunkt* out) const = 0;

protected:
    Motion() = default;
    Motion(const Motion&) = default;
    Motion& operator=(const Motion&) = default;
};

// The tip runs on a straight line from P0 to P1 while the tool axis turns at
// a constant rate from A0 to A1 about one fixed axis.
class Bewegung : public Motion
{
public:
    // A0 and A1 must be unit vectors; they are not normalised here.
    Bewegung(const double P0[3], const double A0[3], const double P1[3], const double A1[3]);
    Bewegung(const Bewegung&) = default;

    int ContactInterval(Werkzeug* piece, Simplex* s, double out[2], double l0,
                        double l1) const override;
    int ContactIntervalUnsigned(Werkzeug* piece, Simplex* s, double out[2], double l0,
                                double l1) const override;
    void PoseAt(double l, Tippunkt* out) const override;

    double m_startTip[3];
    double m_endTip[3];
    double m_startAxis[3];
    double m_endAxis[3];
    // Takes A0 to +z and A1 into the y-z plane with y <= 0.
    double m_toStart[9];
    double m_startShift[3];
    double m_fromStart[9];
    double m_origin[3];
    double m_angle;
    double m_travel[3];
    double m_travelLocal[3];
    double m_travelLength;

private:
    class Search;
};

} // namespace prof
