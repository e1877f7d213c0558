#pragma once

// Tolerances and fixed values of the decomposition of tools and profiles into
// collision primitives.

namespace cc
{

// Lengths, radii and angles closer than this count as equal.
constexpr double kConversionExactTolerance = 1e-12;
// A corner radius at or below this is no corner (barrel and convex-tip mills).
constexpr double kConversionCornerTolerance = 1e-6;
constexpr double kConversionRadiansPerDegree = 0.017453292519943295;
// The drill point is a cone, not a spike: its lower radius.
constexpr double kDrillPointRadius = 9.999999747378752e-06;
// Start radius of the lollipop neck cone before the neck rule sets it.
constexpr double kNeckPlaceholderRadius = 1e-8;
// Reduction of radially hulled holder and arbor profiles.
constexpr double kHullReductionTolerance = 4.761904761904762e-7;

// Codes the conversion throws with.
constexpr unsigned kToolDefinedWrongCode = 7003;
constexpr unsigned kToolHasGapsCode = 7005;
constexpr unsigned kImpossibleTorusCode = 7003;

// Primitive vector: a torus or a cone whose radii differ by less than this
// has no hole or no slope.
constexpr double kDegenerateRadiusTolerance = 1e-6;
// Cone radii below this have no profile; such a cone ends on the axis.
constexpr double kConeSmallestRadius = 1e-9;
// The tip radius and the centre margin of a spindle made from an arc whose
// centre lies beyond the axis.
constexpr double kSpindleTipRadius = 1.0010000000000002e-9;
constexpr double kSpindleLengthTrim = 1e-12;
// Two vectors join only when their tolerances agree within this.
constexpr double kJoinToleranceMatch = 1e-12;

// Contours: height changes up to the single-precision 1e-6 are horizontal.
constexpr double kProfileFlatTolerance = 9.999999974752427e-07;
// Padding of every segment height so that stacked primitives overlap.
constexpr double kSegmentHeightPad = 1e-12;
// Arcs sweeping further than this are refused.
constexpr double kMaximumArcSweep = 180.000000000001;
// Chord tolerance (the single-precision 0.01) of an arc split into a polyline.
constexpr double kArcSplitTolerance = 0.009999999776482582;
// The arc fitter's largest radius.
constexpr double kArcFitterMaximumRadius = 20000.0;

} // namespace cc
