#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvPostedMove.h"
#include "post/library/qvTableRotation.h"

#include <vector>

namespace post
{

// A part point p goes to R p + t.
struct qvTransformation3d
{
    double m_rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    qvMachDef::Point m_translation;

    qvMachDef::Point Apply(const qvMachDef::Point& p) const;
};

typedef std::vector<qvPosted3axMove> qvPosted3axMoveList;
typedef std::vector<qvPosted4axMove> qvPosted4axMoveList;

// The posting kernel of a 3-axis run: its own copies of the machine and the
// parameters, with the part origin and the tool length of the run.
class qv3axMovePoster
{
public:
    // The copy's spindle is normalised: a zero one throws qvcadcamException 2189.
    qv3axMovePoster(const qv3axMachDef& definition, const qvLTXParam& parameters,
                    const qvMachDef::Point& partOrigin, double toolLength);

    // An empty move throws "Accessing QV_NULL pointer".
    qvPosted3axMove PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             qvPostedMove::Types type, int index, bool inserted,
                             bool withoutRecord) const;
    // The moves to insert between two consecutive posted moves in order of
    // the fraction; empty when none.
    misc::qvAutoPointer<qvPosted3axMoveList> Interpolate(const qvPosted3axMove& first,
                                                         const qvPosted3axMove& second,
                                                         bool withoutRecord) const;
    // When set, it replaces the position formula.
    void SetTransfor3d(const misc::qvAutoPointer<qvTransformation3d>& transformation);

    const qv3axMachDef& GetMachDef() const { return m_definition; }
    const qvLTXParam& GetParameters() const { return m_parameters; }
    const qvMachDef::Point& GetPartOrigin() const { return m_partOrigin; }
    double GetToolLength() const { return m_toolLength; }
    const misc::qvAutoPointer<qvTransformation3d>& GetTransfor3d() const
    {
        return m_transformation;
    }

private:
    qvPosted3axMove PostGrabbed(const cadcam::qv5axMove& move, qvPostedMove::Types type, int index,
                                bool inserted, bool withoutRecord) const;
    int GetSubdivisionCount(const qvPostedMove& first, const qvPostedMove& second) const;
    qvPosted3axMove PostIntermediateMove(const qvPosted3axMove& first,
                                         const qvPosted3axMove& second, double t,
                                         bool withoutRecord) const;

    qv3axMachDef m_definition;
    qvLTXParam m_parameters;
    qvMachDef::Point m_partOrigin;
    double m_toolLength;
    misc::qvAutoPointer<qvTransformation3d> m_transformation;
};

// The posting kernel of a 4-axis run, with the table rotation of its machine.
class qv4axMovePoster
{
public:
    // The copy's spindle and rotary direction are normalised: a zero one
    // throws qvcadcamException 2189.
    qv4axMovePoster(const qv4axMachDef& definition, const qvLTXParam& parameters,
                    const qvMachDef::Point& partOrigin, double toolLength);

    // snapAngle in degrees; 1e308 takes the pole angle tolerance.
    qvPosted4axMove PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             qvPostedMove::Types type, int index, bool inserted, double snapAngle,
                             bool withoutRecord) const;
    misc::qvAutoPointer<qvPosted4axMoveList> Interpolate(const qvPosted4axMove& first,
                                                         const qvPosted4axMove& second) const;
    // The move at the rotary angle (degrees) strictly between the two moves.
    qvPosted4axMove PostMoveAtAngle(const qvPosted4axMove& first, const qvPosted4axMove& second,
                                    double angle, double snapAngle) const;

    qvTableRotation& GetTableRotation() { return m_tableRotation; }
    const qvTableRotation& GetTableRotation() const { return m_tableRotation; }
    const qv4axMachDef& GetMachDef() const { return m_definition; }
    const qvLTXParam& GetParameters() const { return m_parameters; }
    const qvMachDef::Point& GetPartOrigin() const { return m_partOrigin; }
    double GetToolLength() const { return m_toolLength; }

private:
    qvPosted4axMove PostGrabbed(const cadcam::qv5axMove& move, qvPostedMove::Types type, int index,
                                bool inserted, double snapAngle, bool withoutRecord) const;
    // The in-plane coordinate a fixed linear axis forces, else the given one.
    double PlacementTarget(double value) const;
    void PlaceOnTable(qvMachDef::Point& machinePosition, double value, double& angle) const;
    int GetSubdivisionCount(const qvPostedMove& first, const qvPostedMove& second) const;
    int GetAngleSubdivisionCount(const qvPosted4axMove& first, const qvPosted4axMove& second) const;
    qvPosted4axMove PostIntermediateMove(const qvPosted4axMove& first,
                                         const qvPosted4axMove& second, double snap, double g,
                                         double e, double t) const;
    qvPosted4axMove InterpolateLinear(const qvPosted4axMove& first, const qvPosted4axMove& second,
                                      double t) const;
    bool ReducesLargestStep(const qvPosted4axMove& first, const qvPosted4axMove& second,
                            const qvPosted4axMoveList& list) const;

    qv4axMachDef m_definition;
    qvLTXParam m_parameters;
    qvMachDef::Point m_partOrigin;
    double m_toolLength;
    qvTableRotation m_tableRotation;
};

} // namespace post
