#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvEnrichedPostedTP.h"

// Machine-axis paths of an operation: merging the records given in machine
// axes into the posted relative moves, the axis names of an axis map, and
// the rotary interpolation by threshold angle.

// A tiny threshold would otherwise insert millions of moves between two records.
constexpr uint32_t kMaxInterpolatedMovesPerPair = 10000;

// The moves of r, with the move of s at each output index that positions
// holds (one per move of s, in order); moves of s whose position is never
// reached are dropped. rNames becomes rNames followed by the names of sNames
// not in it, and every output move has a value for each of them: a move of s
// sets the values of its names and its feed, speed, time, flags, kind,
// attributes and label; a move of r keeps its own values and takes the last
// move of s only for names r does not have. With lathe set, the value at
// position 1 is always the last move of s's (0 before the first).
misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>
MergeMachineMoves(const cadcam::qvEnrichedPostedTP& r, std::vector<std::string>& rNames,
                  const cadcam::qvEnrichedPostedTP& s, const std::vector<std::string>& sNames,
                  const std::vector<int>& positions, bool lathe);

// The names ordered by their indices; of names sharing an index the last in
// name order stands.
std::vector<std::string> AxisNamesByIndex(const std::map<std::string, unsigned int>& axisMap);

// Between two moves of the same value count whose rotary values (from the
// fourth on) change by more than the threshold, copies of the later move
// with values in even steps; n = change / threshold steps give n - 1
// copies, at most kMaxInterpolatedMovesPerPair.
void InterpolateMachineMoves(cadcam::qvEnrichedPostedTP& path, float threshold);
