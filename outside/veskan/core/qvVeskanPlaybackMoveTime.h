#pragma once

namespace cadcam
{
class qvEnrichedPostedMove;
} // namespace cadcam

// Seconds of machining a move takes as playback by time plays it: the move's
// own time when it is positive and finite; else the length its first three
// axes travel over its feed per minute; else kPlaybackFallbackMoveTime, so
// that playback never stalls. `from` is where the move starts; null when it
// starts where it ends (an operation's first move).
double qvVeskanPlaybackMoveTime(const cadcam::qvEnrichedPostedMove* from,
                                const cadcam::qvEnrichedPostedMove& to);

constexpr double kPlaybackFallbackMoveTime = 0.05;
