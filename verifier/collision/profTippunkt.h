#pragma once

namespace prof
{

class Werkzeug;
class Punkt;
class Kante;
class Dreieck;

// The tool-tip pose: local = m_toLocal * world + m_shift, with the tool axis
// turned to +z and the tip to the origin.
class Tippunkt
{
public:
    // Fills every field from the tip and the unit axis.
    void SetPose(const double tip[3], const double axis[3]);
    // Both throw Tippunktfehler before the pose was set.
    void ToLocal(const double world[3], double local[3]) const;
    void ToWorld(const double local[3], double world[3]) const;

    // The distances and contacts of the simplices at this pose. The normal is
    // the world direction from the piece towards the simplex, written only
    // when the distance is > 0 (zero otherwise); the contact is the piece's
    // contact point in world coordinates. The int references are the
    // simplex's warm-start indices.
    double PunktDistance(Werkzeug* piece, const Punkt& point, double normal[3]) const;
    double PunktContact(Werkzeug* piece, const Punkt& point, double contact[3]) const;
    double KanteDistance(Werkzeug* piece, const Kante& edge, double normal[3], int& firstEnd) const;
    double KanteContact(Werkzeug* piece, const Kante& edge, double contact[3], int& firstEnd) const;
    double DreieckDistance(Werkzeug* piece, const Dreieck& triangle, double normal[3],
                           int& firstVertex, int& firstEdge) const;
    double DreieckContact(Werkzeug* piece, const Dreieck& triangle, double contact[3],
                          int& firstVertex, int& firstEdge) const;

    double m_toLocal[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    double m_shift[3] = {0.0, 0.0, 0.0};
    double m_toWorld[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    double m_tip[3] = {0.0, 0.0, 0.0};
    bool m_valid = false;

private:
    void CheckValid() const;
};

// The rotation of a pose for a unit axis: the axis goes to +z; identity, or
// diag(1, -1, -1) for a downward axis, when the axis is (anti)parallel to z.
void AxisToZRotation(const double axis[3], double rotation[9]);

} // namespace prof
