#pragma once

namespace cadcam
{
class qvEnrichedPostedMove;
} // namespace cadcam

// Seconds of machining a move takes as playback by time, the time-based
// service and the slider count it: the move's own time when it is positive
// and finite; else the length its first three axes travel over its feed per
// minute; else kPlaybackFallbackMoveTime, so that playback never stalls.
// `from` is where the move starts; null for an operation's first move, which
// comes from nowhere the tool path knows and without a time of its own
// takes none.
double qvVeskanPlaybackMoveTime(const cadcam::qvEnrichedPostedMove* from,
                                const cadcam::qvEnrichedPostedMove& to);

constexpr double kPlaybackFallbackMoveTime = 0.05;
