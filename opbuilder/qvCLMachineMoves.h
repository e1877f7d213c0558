#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "post/library/qvPostedMove.h"

class qvCLFile;
class qvCLMoveCollector;

// The kinematic steps shared by the machine and relative move commands:
// machine axes to tool tip and back through the file's machine definition,
// with the file's part origin and current tool length. Angles are degrees.
// Tips and orientations are in part coordinates, which the machine's
// work-piece transform turns and shifts onto the table, as posting does for
// tool paths.
// A 6-axis machine has no such steps: misc::qvException code 0
// "Machine moves are not supported on 6-axis machines.".

// Axis values taken by name, in the relative-move positions of the current
// collector's axis map.
typedef std::map<std::string, float> qvMachineAxisValues;

// The enriched form of a posted move with the given machine values: rapid
// flag, feed, spindle speed, time and type (0..7 become 1..8, another type
// throws "Unknown qvPostedMove type!") from the move.
cadcam::qvEnrichedPostedMove EnrichedMoveFromValues(const post::qvPostedMove& move,
                                                    const std::vector<double>& values,
                                                    const std::string& label);
// The same into a record of count axes that the caller keeps from move to
// move, so that filling a long path allocates no record per move.
void FillEnrichedMove(cadcam::qvEnrichedPostedMove& enriched, const post::qvPostedMove& move,
                      const double* values, size_t count, const std::string& label);
// The enriched form of a collected move with as many values as the machine
// has axes (3, 4 or 5).
cadcam::qvEnrichedPostedMove MachineEnrichedMove(qvCLFile& file, const post::qvPosted5axMove& move,
                                                 const std::string& label);

// A collected move in the kind of a 3- or 4-axis machine: the common fields
// and, for 4 axes, the first rotary value.
post::qvPosted3axMove To3axMove(const post::qvPosted5axMove& move);
post::qvPosted4axMove To4axMove(const post::qvPosted5axMove& move);

// The machine values of start, those named in values replaced, to tip and
// orientation (a locked rotary axis takes its locked value). The result has
// these machine values, move kind 6, no rapid and feed 0.
post::qvPosted5axMove ApplyMachineAxes(qvCLFile& file, const post::qvPosted5axMove& start,
                                       const qvMachineAxisValues& values);

// The record's values by the names, through ApplyMachineAxes from start.
// Other counts of names and values throw misc::qvException
// "Invalid number of axis names for given move".
post::qvPosted5axMove MachineMoveToPostedMove(qvCLFile& file, const post::qvPosted5axMove& start,
                                              const cadcam::qvEnrichedPostedMove& record,
                                              const std::vector<std::string>& names);

// Tip and rotary values of move to its machine X, Y, Z; a locked rotary axis
// takes its locked value and keeps the machine Y of start.
void RelativeMoveToMachineAxes(qvCLFile& file, post::qvPosted5axMove& move,
                               const post::qvPosted5axMove& start);

// The tip and orientation of move turned from part coordinates by the
// rotation of the machine's work-piece transform (toTable), or back; for the
// library's steps that take tips in the table's frame.
void TurnPartFrame(qvCLFile& file, post::qvPosted5axMove& move, bool toTable);

// The move time from previous to move with the collector's dynamics, in the
// machine's kind of move.
double MachineMoveTime(qvCLFile& file, const qvCLMoveCollector& collector,
                       const post::qvPosted5axMove& previous, const post::qvPosted5axMove& move);

// The start move of a relative move: after a "QV_MACHMOVE" that record's
// machine position, after a relative or retract move the collector's last
// move, at the operation's first move a default move or, with the previous
// operation's axes as reference, its last machine position. Sets the move
// mode (25017 after tool-path moves) and prepares the operation at its first
// move. The line teaches an empty axis map its names.
misc::qvAutoPointer<post::qvPosted5axMove>
RelativeMoveReference(misc::qvAutoPointer<qvCLFile>& file, const std::string& line);

// The current collector's last move; while compensation records into an
// empty buffer, the normal target's last move. Null when there is none.
const post::qvPosted5axMove* LastCollectedMove(qvCLFile& file);

// The axis words of a relative move, cut before the first digit, '+' or
// '-'; names and values in line order.
struct qvRelativeMoveWords
{
    std::vector<std::string> names;
    std::vector<double> values;
    int block = -1;
    float feed = 0.0f;
    bool rapid = false;
    std::string label;
    // The words after "QV_MACHMOVE", or empty.
    std::string machinePart;
    bool hasMachinePart = false;
};
// Throws 5049 for fewer than 2 words.
qvRelativeMoveWords SplitRelativeMove(const std::string& line);

// The relative-move position of each name: the k-th name has position k
// when the collector's axis map is empty (the map is then learnt from the
// names), otherwise its position in the map. An unknown name is added with
// its k unless the collector holds moves; then, and for a position beyond
// the fifth, post::qvPostException 5091.
std::vector<unsigned int> RelativeAxisPositions(qvCLMoveCollector& collector,
                                                const std::vector<std::string>& names);
