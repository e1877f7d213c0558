#pragma once

// Tolerances of the solid intersection, in field units unless stated.
namespace Verifier
{
namespace SI
{

// A direction component this small counts as zero (x and y of a unit vector,
// axis test of a sweep, zero vectors).
const float kDirectionZero = 1e-6f;
// z of a unit vector this small makes it horizontal: looser than x and y.
const float kHorizontalZ = 1e-5f;
// A squared length this close to 0 or 1 counts as zero or as unit length.
const float kUnitLengthSquared = 1e-6f;

// A tool axis that turns by a squared distance above this makes a move leave
// its axis (the single-precision value of 1e-10).
const float kAxisTurnSquared = 1e-10f;
// Cosine between a move and its tool axis above which it runs along the axis.
const float kAlongAxisCosine = 0.9998f;

// Chaining: a start this close (squared) to the last end continues the sweep.
const float kChainPositionSquared = 3e-5f;
const float kChainAxisSquared = 1e-12f;
// An end coordinate this close to the start coordinate takes its value.
const float kSnapEndToStart = 1e-4f;
// Axis components this small become 0.
const float kSnapAxisComponent = 1e-5f;
// The enlargement is scaled by this share of the field's coordinate magnitude.
const double kMagnitudeShare = 1e-6;
// Share of the smaller cell step that bounds the enlargement of steep moves.
const float kSlopeStepShare = 0.1f;
// A move component above this is no rounding noise (steep-move enlargement).
const float kMoveComponentZero = 1e-6f;

// A group is out of reach when its summary lies this little above the tool.
const float kGroupHeightTolerance = 1e-6f;

// Face scanning and outlines (directions, arc ends, axes use kDirectionZero).
// Tangent rows of an ellipse: at most this, and at most a ten-thousandth of
// the minor axis.
const float kEllipseTangentRow = 1e-6f;
const float kEllipseTangentRowFactor = 0.0001f;
// Side lines of a cone piece that cross by more than this are refused.
const float kConeSideCross = 1e-5f;
// Unit-circle arcs: cross products within this count as parallel.
const float kArcCross = 1e-6f;
// A half-circle arc this far beyond a half turn is reported.
const float kArcClampReport = 1e-5f;
// Arc ends this close in direction count as one when arcs are intersected.
const float kArcSameDirection = 2e-6f;
// Rim minors of a ball connection count as degenerate at or below this.
const float kRimDegenerate = 1e-5f;
// A circle moving within this (cosine) of its own plane is scanned as a plane.
const float kCircleInPlane = 0.0009f;
// A rim swept along a move is written only where its point lies at most this
// far (length) beyond the move's ends: next to the start or end circle the
// outline may hold a nail whose lowest rim point is outside the move.
const float kSweptRimMoveMargin = 1e-5f;
// Lowest z of a written surface normal.
const float kNormalMinZ = 1e-5f;
// The no-hit value of the evaluators (the largest float).
const float kNoHit = 3.4028235e38f;
// A contour line no longer than this share of the tolerance is too short.
const float kShortLineShare = 0.9f;

// Undercut criteria: cross and dot products, references and side values this
// close to 0 count as zero; the z range of the Z criterion may exceed its
// limit by this.
const float kUndercutZero = 1e-6f;
// Silhouette intervals this close (in height) touch.
const double kSilhouetteTouch = 1e-12;

// Stamping of turning moves: distances, radii and angles this close to 0
// count as none; a dot product of the two axes this close to -1 is a half
// turn.
const float kStampZero = 1e-6f;
const float kHalfTurnDot = 1e-6f;
// Degrees to radians in single precision, as the stamp counts use it.
const float kStampDegreesToRadians = 0.017453293f;
// Share of the stamping distance over the group radius that bounds the angle
// per stamp (the chord of the rim).
const float kStampChordShare = 0.9f;
// Share of the stamping distance by which the top of a stamped element may
// leave the path between two stamps (its height above the tip times the
// angle): a leaning shank's side is steep, and the nails beside it move by
// several times that in z.
const float kStampLeverShare = 0.25f;

// A scan passes over nails this share (of the coordinates' size) below the
// lowest height its row can get: far above the rounding of the heights.
const double kScanFloorMargin = 1e-6;

// Analytic 3-axis intersectors.
// A start this close (squared) to the last end continues the chain.
const float kChain3AxisSquared = 0.0003f;
// A move keeps the view's orientation only when it runs along y: |dy| above
// this and |dx/dy| at most kAlongYSlope.
const float kAlongYMinimum = 1e-6f;
const float kAlongYSlope = 0.01f;

// Torus intersector: the contour of an inclined move is refined until its
// chords are shorter than this many of the smaller cell step, or its angle
// step (radians) falls below the angle tolerance.
const float kTorusContourCells = 2.0f;
const float kTorusContourAngle = 6e-6f;
// The flat band of a level move reaches this far into the tube bands, so a
// cell on their common edge is not lost to rounding (the tube starts at the
// flat height there).
const float kTorusBandSeam = 1e-4f;

// Sweepers: a sphere element reaching this far above its centre is a full
// ball.
const float kFullSphereMargin = 1e-6f;

// Contour to sweepers: elements farther apart than this are capped at the
// joint; an arc centre this close to the axis makes a sphere, arc ends this
// close to its bottom, equator or top count as there; a first arc must sweep
// more than a quarter turn (degrees) to be split at the equator.
const double kChainGap = 1e-12;
const double kArcCentreOnAxis = 1e-12;
const double kArcHeightMatch = 1e-6;
const double kArcBeyondQuarter = 90.000000000001;
// A sweeper stepping through a turn keeps its chords within this share of
// the stamping distance of the path, in at most this many pieces.
const double kStampChordDeviation = 0.01;
const int kStampMaxTurnPieces = 4096;

} // namespace SI
} // namespace Verifier
