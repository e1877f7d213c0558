#pragma once

namespace cadcam
{
class qvEnrichedPostedMove;
} // namespace cadcam

// Seconds of machining a move takes as playback by time plays it: the time
// the core measured for it (the operation store's, from the machine's axes
// and rates) when it is positive and finite; else the move's own time; else
// the length its first three axes travel over its feed per minute; else
// kPlaybackFallbackMoveTime, so that playback never stalls. `from` is where
// the move starts; null for an operation's first move, which then takes no
// time unless it has one.
double qvVeskanPlaybackMoveTime(double measuredTime, const cadcam::qvEnrichedPostedMove* from,
                                const cadcam::qvEnrichedPostedMove& to);

constexpr double kPlaybackFallbackMoveTime = 0.05;
