#pragma once

#include <cstddef>

namespace cadcam
{

// Square-equation solver and unit-interval root finders.
// Two values are one (double) root when their relative difference is below this.
constexpr double kDoubleRootRelative = 1e-12;
// Newton polishing of a quadratic root stops at this residual.
constexpr double kSquareResidual = 1e-24;
constexpr int kSquareRefineSteps = 10;
// A root this close to zero is recomputed from the other one (Vieta).
constexpr double kNearZeroRoot = 1e-6;
// Coefficients at or below this count as zero.
constexpr double kZeroPolynomialCoefficient = 1e-12;
// Discriminants up to this get their roots polished.
constexpr double kSmallDiscriminant = 1e-12;
// Slack around [0, 1] for the roots of the quadratic fallback.
constexpr double kUnitIntervalSlack = 1e-12;
constexpr double kUnitIntervalUpper = 1.000000000001;
// Default acceptance of a polynomial value as zero.
constexpr double kPolynomialRootTolerance = 1e-12;
constexpr int kRootSquaringSteps = 6;
// Roots above this magnitude never become candidates.
constexpr double kCandidateMagnitude = 1.08;
constexpr int kNewtonIterations = 9;
constexpr double kNewtonStep = 1e-7;
// Roots closer than this are one root unless it is a double root.
constexpr double kRootSeparation = 1e-7;
// The sign-change sweep that confirms the roots in [0, 1]: grid steps, and
// the bisection of a bracketed root.
constexpr int kSignSweepSteps = 64;
constexpr int kSignBisectionSteps = 64;
constexpr double kSignBisectionWidth = 1e-16;
// A touching root found by the sweep matches a listed root this close (a
// double root is located only to about the square root of the precision).
constexpr double kDoubleRootWindow = 1e-5;

// Point, line and circle helpers.
constexpr double kHelperZero = 1e-12;
constexpr double kHelperSquaredZero = 1e-24;

// Polygonizer.
constexpr double kPolygonizeZero = 1e-12;
// Upper bound on the points of one sampled element, so a tolerance that is
// tiny against the element cannot exhaust memory.
constexpr double kMaxPolygonizeSegments = 1e6;
// Value handed to a general curve that writes its own point chain.
constexpr int kCurvePolygonizeValue = 50;

// Self-intersection tests.
// Segment lengths more disparate than this cannot be judged reliably.
constexpr double kMaxSegmentLengthRatio = 1e12;
// From this many points on the sweep replaces the pairwise test.
constexpr size_t kSweepMinimumPoints = 55;
// The status probe lies this far above the event point.
constexpr double kSweepProbeOffset = 1e-12;
// A segment ending closer than this to the event point ends there.
constexpr double kSweepEndDistance = 1e-12;

} // namespace cadcam

namespace cadcam
{

// Point position against a polyline: the box rejection margin, independent of
// the caller's tolerance.
constexpr double kPositionBoxMargin = 1e-12;

// Self-intersection resolver.
// Graph vertices closer than this are one vertex.
constexpr double kResolverVertexDistance = 1e-10;
// Segment contact classification of the working polyline.
constexpr double kResolverContactTolerance = 1e-10;
// Segments up to this long and unit vectors agreeing this well mark a spike.
constexpr double kResolverSpikeTolerance = 1e-10;
// Unit vectors summing to less than this run straight through a vertex.
constexpr double kResolverStraightTolerance = 1e-10;
// A turn this little to the right still ranks as a left turn.
constexpr double kResolverTurnTolerance = 1e-10;

// Minimum convex partition.
// Band around zero of the cross products in the segment and boundary tests.
constexpr double kPartitionSignZero = 1e-9;
// Convex decomposition of a closed polyline.
constexpr double kDecompositionCollinear = 1e-12;
constexpr double kDecompositionMinSegment = 1e-9;
constexpr double kDecompositionNoSegment = 1e308;
// Turn measure: shorter directions are degenerate; a sine above minus this is
// a left turn.
constexpr double kTurnZero = 1e-12;
constexpr double kTurnStart = 1e308;

// Convex splitter.
// Directions and lengths at or below this count as zero.
constexpr double kSplitterZero = 1e-12;
constexpr double kSplitterDirectionZero = 1e-12;
// Without a given point tolerance, this fraction of the larger box side.
constexpr double kSplitterRelativePointTolerance = 1e-6;

// Arc fitter.
constexpr double kArcFitZero = 1e-12;
// Bound of the full range of centre positions.
constexpr double kArcFitInfinity = 1e308;
// Elements whose ends miss each other by this much break the result.
constexpr double kArcFitConnection = 1e-10;
// Widening of an arc's angular range, in degrees.
constexpr double kArcFitAngleSlack = 1e-8;

} // namespace cadcam

namespace cadcam
{

// 2d cutters.
// Positions, parameters and the tests of circle pairs.
constexpr double kCutterZero = 1e-12;
// Crossing parameters are accepted in [-kCutterZero, kCutterParameterUpper].
constexpr double kCutterParameterUpper = 1.000000000001;
// Margin of the circle cutter's inside test, on squared lengths.
constexpr double kCutterSquaredInside = 1e-12;

// Polyline simplification: a chord shorter than this (squared) is measured
// from its midpoint.
constexpr double kSimplifyDegenerateChordSquared = 1e-24;

// Chord tolerance of a revolved tool profile; kept at its single-precision
// value so profiles polygonize as they always did.
constexpr double kRevolvedProfileTolerance = static_cast<double>(0.01f);
// The most points of one tool profile: a real tool's arcs need a few hundred
// at that tolerance, and an arc of a kilometre's radius a few thousand; a
// record whose arcs would need more gets coarser pieces instead of taking
// hundreds of megabytes.
constexpr double kMaxRevolvedProfileSegments = 65536;

// A holder or arbor shorter than this has no profile at all.
constexpr double kToolPartMinHeight = 1e-6;

// Cut-circle visitor: margin of its tangency and containment tests, and the
// shortest line piece it hands back.
constexpr double kCutCircleTolerance = 1e-12;
// An inside range this close to a full turn is taken one turn lower.
constexpr double kCutCircleFullTurn = 359.999999999999;

// Offset trimming: pieces no longer than this are dropped.
constexpr double kOffsetMinPieceLength = 1e-12;

// Polygon offsetter: distances up to this give a plain copy; the working
// tolerance is this fraction of the input's box diagonal; join tests on turns
// and sweeps; end points closer than this (squared) need no join arc.
constexpr double kOffsetMinDistance = 1e-12;
constexpr double kOffsetRelativeTolerance = 1e-8;
constexpr double kOffsetJoinTolerance = 1e-12;
constexpr double kOffsetJoinHalfTurn = 180.000000000001;
constexpr double kOffsetJoinCoincidentSquared = 1e-24;

} // namespace cadcam
