#pragma once

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

namespace Verifier
{

// Operations on a sorted list of disjoint [low, high] float intervals, the
// summaries the render cells keep of a nail group.
struct qvvIntervalList
{
    typedef qvvFloatIntervalNail List;

    // The one interval over all finite floats.
    static void Reset(List& list);
    // Removes (a, b); nothing when b <= a.
    static void Subtract(List& list, float a, float b);
    // Drops every interval whose high is <= x and raises the low of the
    // first one left to x when x is larger.
    static void ClipBelow(List& list, float x);
    // Drops, from the end, every interval whose low is >= x and lowers the
    // high of the last one left to x when x is smaller.
    static void ClipAbove(List& list, float x);
    // The first interval with x <= high decides: x >= its low.
    static bool ContainsValue(const List& list, float x);
    // Whether [a, b] lies inside one interval; a range shorter than 1e-6 is
    // the point a, an inverted one lies nowhere.
    static bool ContainsRange(const List& list, float a, float b);
};

} // namespace Verifier
