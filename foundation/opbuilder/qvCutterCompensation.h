#pragma once

#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"

#include <cstddef>
#include <vector>

namespace cadcam
{

// Cutter-radius compensation of a recorded stretch of moves, in the XY plane.
// Move-type words mark the role of a move while it is compensated.
enum : int
{
    kCompensationDropped = 0,
    kCompensationUnmarked = 1,
    kCompensationLead = 2,
    kCompensationProfile = 3
};

// The offset is this share of the compensation value of the CL input.
constexpr double kCompensationOffsetFactor = 0.5;

// Intersection and coincidence tests of the lead split and the junction trim
// use 1e-6 taken as a float.
constexpr double kCompensationSegmentTolerance = static_cast<double>(1e-6f);

typedef std::vector<misc::qvAutoPointer<qvCNCMove>> qvCompensationMoves;

// Loop split. Element positions are element indices: element k runs from
// point k to point k+1; the end position is the element count. b walks on
// from its given position to the first element meeting element a.
void FindLaterIntersection(const qv2dPolyLine<double>& polyline, std::size_t a, std::size_t& b,
                           bool& found, double tol);
// Cuts at every simple loop; the pieces keep the polyline's order.
void SplitPolylineAtLoops(const qv2dPolyLine<double>& polyline,
                          std::vector<qv2dPolyLine<double>>& pieces, double tol);

// Piece offset. The result is a new polyline, possibly shortened at its end.
void TrimPieceForOffset(const qv2dPolyLine<double>& piece, qv2dPolyLine<double>& result,
                        double distance, bool leftFlag);
// Side 0 is left, 1 right. Each segment of the polygonized offset gives its
// start and end point.
void OffsetPieceToPoints(std::vector<qv2dPoint<double>>& points, int side,
                         const qv2dPolyLine<double>& piece, double distance, double tolerance);

// Move rebuild: replaces the part's moves by moves on the offset path.
void CompensateMovePart(qvCompensationMoves& part, int mode, int side, double value, double tol,
                        int& state);
bool FindOffsetSourceMoves(const qvCompensationMoves& part, std::size_t& index,
                           const qv2dPoint<double>& point, double off, double tol, double& z1,
                           double& z2);

// Lead split: false for fewer than 4 moves (the indices are then not written).
bool FindCompensationLoop(const qvCompensationMoves& moves, int& first, int& second);
// parts must hold three lists: lead-in, profile, lead-out.
bool SplitCompensationMoves(std::vector<qvCompensationMoves>& parts,
                            const qvCompensationMoves& moves);

// Junction trim between a lead part and the profile next to it.
void TrimPartJunction(qvCompensationMoves& previous, qvCompensationMoves& current,
                      bool currentIsProfile, double tol);

} // namespace cadcam
