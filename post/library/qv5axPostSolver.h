#pragma once

#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvPostedMove.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace post
{

class qvPoleHandler;

// The second solution of a posted 5-axis move: its angles (degrees) and its
// machine position.
struct qvMirrorAngle
{
    double firstAngle = 0.0;
    double secondAngle = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Which of the two solutions the last choice found within the limits.
struct qvValidSolutions
{
    bool first = false;
    bool second = false;
};

typedef std::pair<qvPosted5axMove, qvMirrorAngle> qvPosted5axPair;
typedef std::vector<qvPosted5axMove> qvPosted5axMoveList;
typedef std::vector<qvValidSolutions> qvValidSolutionsList;

// The pair's move with the mirror solution's machine position and angles.
qvPosted5axMove GetMirrorMove(const qvPosted5axPair& pair);

// Turns CNC moves into posted 5-axis moves and chooses between the two
// rotary solutions of each.
class qv5axPostSolver
{
public:
    // The definition must be a 5-axis one (post error 5031 otherwise); it is
    // copied and normalised. Interpolation type 1 brings a pole handler.
    qv5axPostSolver(const qvMachDef& definition, const qvLTXParam& parameters,
                    const qvMachDef::Point& partOrigin, double toolLength);
    // A copy gets a pole handler of its own, bound to the copy.
    qv5axPostSolver(const qv5axPostSolver& other);
    qv5axPostSolver& operator=(const qv5axPostSolver& other);
    ~qv5axPostSolver();

    // poleTolerance 1e308 takes the parameters' one.
    void ComputeSolutions(const cadcam::qv5axMove& move, double poleTolerance,
                          double previousFirstAngle, bool preferSmallRotation,
                          qvPosted5axTPCreator::qv5axSolutions& solutions) const;

    // An empty move throws "Accessing QV_NULL pointer".
    qvPosted5axPair PostCNCMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                qvPostedMove::Types type, int32_t sourceIndex, bool inserted,
                                double poleTolerance, bool light, double previousFirstAngle,
                                bool preferSmallRotation) const;

    qvPosted5axMove SelectSolution(const qvPosted5axMove& previous, const qvPosted5axPair& pair,
                                   qvValidSolutions& valid) const;
    // The solution whose largest single-axis change is smaller; a tie keeps
    // the primary.
    qvPosted5axMove SelectByPrevious(const qvPosted5axMove& previous,
                                     const qvPosted5axPair& pair) const;
    // Completes the undetermined angle of current from previous and puts the
    // machine position where those angles take it.
    void FixSingularAngles(const qvPosted5axMove& previous, qvPosted5axMove& current) const;
    // Hands the neighbours' common angle to an undetermined intermediate move.
    void AdoptNeighbourAngles(const qvPosted5axMove& previous, const qvPosted5axMove& next,
                              qvPosted5axMove& intermediate) const;

    // The intermediate moves that keep every step between previous and next
    // within the angle and linear steps, or an empty pointer when none is
    // needed. slack 1e308 takes the pole angle tolerance; valid, when given,
    // receives the solution choice of each returned move, in order.
    misc::qvAutoPointer<qvPosted5axMoveList> RefineBetween(const qvPosted5axMove& previous,
                                                           const qvPosted5axMove& next,
                                                           double slack, bool forced,
                                                           qvValidSolutionsList* valid) const;
    misc::qvAutoPointer<qvPosted5axMoveList> RefineBetween(const qvPosted5axMove& previous,
                                                           const qvPosted5axMove& next,
                                                           qvValidSolutionsList* valid) const;
    misc::qvAutoPointer<qvPosted5axMoveList> RefineBetween(const qvPosted5axMove& previous,
                                                           const qvPosted5axMove& next,
                                                           double slack, bool forced) const;

    // Steps between two posted moves, by the parameters' limits.
    double MaxRotaryStep(const qvPosted5axMove& a, const qvPosted5axMove& b) const;
    int RotaryStepCount(const qvPosted5axMove& a, const qvPosted5axMove& b) const;
    int LinearStepCount(const qvPosted5axMove& a, const qvPosted5axMove& b) const;
    bool IsStepTooLarge(const qvPosted5axMove& a, const qvPosted5axMove& b) const;
    bool IsStepAcceptable(const qvPosted5axMove& a, const qvPosted5axMove& b, double slack) const;

    // The chain between previous and next before redundant moves are removed.
    misc::qvAutoPointer<qvPosted5axMoveList>
    BuildIntermediateMoves(const qvPosted5axMove& previous, const qvPosted5axMove& next,
                           double slack, bool forced, qvValidSolutionsList* valid) const;
    // Drops every move whose neighbours are close enough without it; the
    // valid list, when given, loses the same entries.
    void RemoveRedundantMoves(const qvPosted5axMove& previous, const qvPosted5axMove& next,
                              qvPosted5axMoveList& list, qvValidSolutionsList* valid) const;

    // The table-rotation placement mode of the posting run (0 to 3); the
    // creator steps it when a placed move leaves the machine's box.
    void SetPlacementMode(int32_t mode) { m_placementMode = mode; }

    const qv5axMachDef& GetMachDef() const { return m_definition; }
    const qvLTXParam& GetParameters() const { return m_parameters; }
    const qvMachDef::Point& GetPartOrigin() const { return m_partOrigin; }
    double GetToolLength() const { return m_toolLength; }
    const misc::qvAutoPointer<qvPoleHandler>& GetPoleHandler() const { return m_poleHandler; }

private:
    qvMachDef::Point MachinePosition(const qvMachDef::Point& partPoint, double firstAngle,
                                     double secondAngle) const;
    void PlaceOnTable(const qvMachDef::Point& partPoint, const qvMachDef::Point& orientation,
                      qvPosted5axTPCreator::qv5axSolutions& solutions) const;
    void CreatePoleHandler();
    qvPosted5axMove InterpolateMove(const qvPosted5axMove& a, const qvPosted5axMove& b,
                                    const qvPosted5axMove& predecessor, double t,
                                    double orientationAngle, double extraAngle, double slack,
                                    qvValidSolutionsList* valid) const;
    qvPosted5axMove InterpolateAnglesMove(const qvPosted5axMove& a, const qvPosted5axMove& b,
                                          double t) const;
    double MaxStepAlongChain(const qvPosted5axMove& a, const qvPosted5axMoveList& list,
                             const qvPosted5axMove& b) const;
    bool AllStepsSmall(const qvPosted5axMove& a, const qvPosted5axMoveList& list,
                       const qvPosted5axMove& b) const;
    bool ChainImproves(const qvPosted5axMove& a, const qvPosted5axMoveList& list,
                       const qvPosted5axMove& b) const;

    qv5axMachDef m_definition;
    qvLTXParam m_parameters;
    qvMachDef::Point m_partOrigin;
    double m_toolLength;
    misc::qvAutoPointer<qvPoleHandler> m_poleHandler;
    int32_t m_placementMode = 0;
};

} // namespace post
