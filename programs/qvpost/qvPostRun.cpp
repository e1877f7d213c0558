/*
 * Runs a posting from the input files to the finished output folder and gives qvpost its exit
 * status. RunPost reads the tool, the tool path and the machine, checks that their units agree,
 * posts through qvLTX5AxBase, then analyses the posted moves and writes moves.csv and the two
 * reports. One qvPostResult is filled along the way and is what the reports print, so a step has
 * to set its fields before the reports are made. A run refused at the machine limits still gets
 * reports but no moves.csv; other failures end in HostRefuse, before the output folder is
 * committed.
 */
#include "programs/qvpost/qvPostRun.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/opbuilder/qvBinaryToolRecords.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTool.h"
#include "platform/qvSharedLibrary.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/hostkit/qvHostOutputFolder.h"
#include "programs/hostkit/qvHostProgressBar.h"
#include "programs/hostkit/qvHostReportText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace
{

// RunPost looks this name up among the loaded libraries and puts the answer in the report.
const char* const kLibraryName = "libLintrex.so";
// The posting's own tolerance for limit checks.
constexpr double kLimitTolerance = 1e-12;
// Posted angles that agree with a solution modulo 360 within this take it.
constexpr double kSolutionTolerance = 1e-6;
// Rotary angles are in degrees; SameAngle and the rewind test both rely on this.
constexpr double kWholeTurn = 360.0;
// Moves between two redraws of the progress bar.
constexpr size_t kProgressStep = 4096;
// The error code of a posting stopped by the machine limits. RunPost turns it into a refused
// result with reports, while other codes end the program.
constexpr int kLimitsRefused = 5008;

typedef post::qvMachDef::Point Point;

const char* UnitsName(measures::qvUnitsFactory::Units units)
{
    return units == measures::qvUnitsFactory::INCH ? "inch" : "metric";
}

// Bytes the record reader left: a record is the whole file.
void RequireAllRead(const std::string& what, const std::string& path, std::istream& in)
{
    // peek looks at the next byte without taking it and gives eof when there is none, so even a
    // single extra byte refuses the file.
    if (in.peek() != std::char_traits<char>::eof())
        HostRefuse("cannot read " + what + " " + path + ": bytes follow the record");
}

// Refuses a file that is unreadable, malformed, without a tool or longer than its record, so the
// caller gets a tool that is not null.
misc::qvAutoPointer<cadcam::qvTool> ReadTool(const std::string& path)
{
    RequireHostReadableFile("tool", path);
    misc::qvAutoPointer<cadcam::qvTool> tool;
    std::ifstream in(path, std::ios::binary);
    try
    {
        misc::qvStdInputStream stream(in);
        ReadBinaryToolRecord(stream, tool);
    }
    catch (const misc::qvException& e)
    {
        // The reader's own error is wrapped with the file name, because its text alone would not
        // tell the user which input failed.
        HostRefuse("cannot read tool " + path + ": " + HostErrorText(e));
    }
    if (tool.IsNull())
        HostRefuse("cannot read tool " + path + ": it holds no tool");
    RequireAllRead("tool", path, in);
    return tool;
}

// Fills the caller's tool path from the file. Apart from the format, it checks the numbers of the
// moves, since a binary record can hold bit patterns that are no usable number.
void ReadToolPath(const std::string& path, cadcam::qvToolPath& toolPath)
{
    RequireHostReadableFile("tool path", path);
    std::ifstream in(path, std::ios::binary);
    try
    {
        misc::qvStdInputStream stream(in);
        ReadBinaryToolPathRecord(stream, toolPath);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read tool path " + path + ": " + HostErrorText(e));
    }
    RequireAllRead("tool path", path, in);
    // NaN compares false with everything, so a bad coordinate could slip through later limit
    // checks; it is stopped here, together with infinity.
    for (cadcam::qvToolPath::const_iterator it = toolPath.Begin(); it != toolPath.End(); ++it)
    {
        const Point& p = (*it)->GetPosition();
        const Point& o = (*it)->GetOrientation();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            !std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z))
            HostRefuse("the tool path " + path + " holds a value that is not a number");
    }
}

const char* ReadingModeName(qvMachDefReader::ReadingMode mode)
{
    switch (mode)
    {
    case qvMachDefReader::SettingsFileOnly:
        return "post-settings file";
    case qvMachDefReader::SimulationModelOnly:
        return "machine-simulation model";
    case qvMachDefReader::SettingsFileAndModel:
        return "post-settings file and machine-simulation model";
    case qvMachDefReader::PostDefinition:
        return "post definition";
    }
    // Reached for a value outside the named modes; the switch has no default, so a compiler can
    // still point out a newly added mode.
    return "unknown";
}

// The rotary angles of a posted move in the machine's order, without a vector
// per move; returns how many it has.
size_t RotaryAngles(const post::qvPostedMove& move, double (&angles)[3])
{
    // The kind of move is found by cast, and the result tells how many entries of the array were
    // written. Callers must not read past that count, since the rest stays uninitialised.
    if (const auto* m = dynamic_cast<const post::qvPosted4axMove*>(&move))
    {
        angles[0] = m->GetAngle();
        return 1;
    }
    if (const auto* m = dynamic_cast<const post::qvPosted5axMove*>(&move))
    {
        angles[0] = m->GetAngle(0);
        angles[1] = m->GetAngle(1);
        return 2;
    }
    if (const auto* m = dynamic_cast<const post::qvPosted6axMove*>(&move))
    {
        for (int a = 0; a < 3; ++a)
            angles[a] = m->GetAngle(a);
        return 3;
    }
    // A move of another class, such as a three-axis one, has no rotary angle and leaves the array
    // untouched.
    return 0;
}

// Gives a text because the kinds differ: four and five axes have one configuration number, six
// axes have three sides, as in "sides 1,2,3", and the rest get a dash.
std::string Configuration(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    switch (definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_4:
        return std::to_string(post::qvMachDefUtils::Get4axConfiguration(definition));
    case post::qvMachDef::AXES_5:
        return std::to_string(post::qvMachDefUtils::Get5axConfiguration(definition));
    case post::qvMachDef::AXES_6:
    {
        const auto six = post::qvMachDefUtils::SafeCast6axMachDef(definition);
        return "sides " + std::to_string(six->GetFirstSide()) + "," +
               std::to_string(six->GetSecondSide()) + "," + std::to_string(six->GetThirdSide());
    }
    default:
        return "-";
    }
}

// The machine's range of each axis in the order of the names.
std::vector<qvPostAxisRange> MachineRanges(const post::qvMachDef& definition,
                                           const std::vector<std::string>& names)
{
    // The three linear axes come first and the rotary ones follow in the order of RotaryAngles.
    // AnalysePostedMoves matches values to ranges by this index, so the two orders must stay the
    // same.
    std::vector<qvPostAxisRange> ranges;
    const double mins[3] = {definition.GetMinimum().x, definition.GetMinimum().y,
                            definition.GetMinimum().z};
    const double maxs[3] = {definition.GetMaximum().x, definition.GetMaximum().y,
                            definition.GetMaximum().z};
    for (int i = 0; i < 3; ++i)
    {
        qvPostAxisRange r;
        r.m_machineMin = mins[i];
        r.m_machineMax = maxs[i];
        ranges.push_back(r);
    }
    auto add = [&](double minimum, double maximum)
    {
        qvPostAxisRange r;
        r.m_machineMin = minimum;
        r.m_machineMax = maximum;
        ranges.push_back(r);
    };
    if (const auto* four = dynamic_cast<const post::qv4axMachDef*>(&definition))
        add(four->GetMinAngle(), four->GetMaxAngle());
    else if (const auto* five = dynamic_cast<const post::qv5axMachDef*>(&definition))
    {
        add(five->GetFirstMinAngle(), five->GetFirstMaxAngle());
        add(five->GetSecondMinAngle(), five->GetSecondMaxAngle());
    }
    else if (const auto* six = dynamic_cast<const post::qv6axMachDef*>(&definition))
    {
        add(six->GetFirstMinAngle(), six->GetFirstMaxAngle());
        add(six->GetSecondMinAngle(), six->GetSecondMaxAngle());
        // The third angle of a six-axis machine is a single value here, so it serves as both ends
        // of the range.
        add(six->GetThirdAngle(), six->GetThirdAngle());
    }
    // A range without a name is numbered from 1, so a nameless fourth entry becomes "axis 4".
    for (size_t i = 0; i < ranges.size(); ++i)
        ranges[i].m_name = i < names.size() ? names[i] : "axis " + std::to_string(i + 1);
    return ranges;
}

// The limits the moves pass, as the posting would record them.
post::qvPostLimitType PassedLimits(const post::qvPostedTP& posted, const post::qvMachDef& machine)
{
    // Checks the finished moves against the limits whatever limit mode was chosen, so a run posted
    // with mode 0 still reports what it exceeds.
    post::qvPostLimitType record;
    const auto* four = dynamic_cast<const post::qv4axMachDef*>(&machine);
    const auto* five = dynamic_cast<const post::qv5axMachDef*>(&machine);
    for (auto it = posted.Begin(); it != posted.End(); ++it)
    {
        const post::qvPostedMove& move = **it;
        post::CheckTranslationalLimits(move, machine, record, kLimitTolerance);
        // The machine and the move are both tested, because the rotary check needs the matching
        // class of each; a move of another class gets the translational check alone.
        if (four != nullptr)
            if (const auto* m = dynamic_cast<const post::qvPosted4axMove*>(&move))
                post::Check4axRotaryLimits(*m, *four, kLimitTolerance, record);
        if (five != nullptr)
            if (const auto* m = dynamic_cast<const post::qvPosted5axMove*>(&move))
                post::Check5axRotaryLimits(*m, *five, kLimitTolerance, record);
    }
    // The six-axis rotaries: the first two as a record holds them.
    if (const auto* six = dynamic_cast<const post::qv6axMachDef*>(&machine))
    {
        const double mins[2] = {six->GetFirstMinAngle(), six->GetSecondMinAngle()};
        const double maxs[2] = {six->GetFirstMaxAngle(), six->GetSecondMaxAngle()};
        for (auto it = posted.Begin(); it != posted.End(); ++it)
        {
            const auto* m = dynamic_cast<const post::qvPosted6axMove*>(&**it);
            if (m == nullptr)
                continue;
            for (int16_t axis = 0; axis < 2; ++axis)
            {
                const double angle = m->GetAngle(axis);
                // The limits of an axis lie side by side, minimum then maximum, and the axes
                // follow each other. Axis 1 therefore uses FIRST_ROTARY_MIN + 2 for its minimum
                // and + 3 for its maximum; reordering the enumeration would break this.
                const auto low = static_cast<post::qvPostLimitType::Limit>(
                    post::qvPostLimitType::FIRST_ROTARY_MIN + 2 * axis);
                const auto high = static_cast<post::qvPostLimitType::Limit>(low + 1);
                // An angle exactly on the limit, or outside it by no more than the tolerance, does
                // not count as passed.
                if (angle < mins[axis] - kLimitTolerance)
                {
                    record[low].m_reached = true;
                    // Keeps the lower of the recorded value and this angle, so the report shows
                    // the worst excess and not the latest one. The maximum below mirrors this.
                    record[low].m_value = std::min(record[low].m_value, angle);
                }
                if (angle > maxs[axis] + kLimitTolerance)
                {
                    record[high].m_reached = true;
                    record[high].m_value = std::max(record[high].m_value, angle);
                }
            }
        }
    }
    return record;
}

bool AnyReached(const post::qvPostLimitType& record)
{
    for (int i = 0; i < post::qvPostLimitType::LIMIT_COUNT; ++i)
        if (record[static_cast<post::qvPostLimitType::Limit>(i)].m_reached)
            return true;
    return false;
}

// Compares angles without regard to whole turns: for 270 and -90 the difference is 360, the
// remainder is 0, and they are the same. std::remainder gives a result from -180 to 180, so values
// just below and just above a turn both end up near 0.
bool SameAngle(double a, double b)
{
    const double d = std::remainder(a - b, kWholeTurn);
    return std::fabs(d) <= kSolutionTolerance;
}

} // namespace

// Works in two passes: the first takes counts, times, ranges and solutions move by move, the
// second looks at runs of inserted rapids with their neighbours. The counters are added to, so the
// result must come in with them at zero, and m_ranges must already hold the machine's axes.
void AnalysePostedMoves(const post::qvPostedTP& posted, const post::qvMachDef& machine,
                        const post::qvLTXParam& parameters, qvPostResult& result,
                        qvHostProgressBar& bar)
{
    // Gives the second pass access by index to the moves before and after a run. These are plain
    // pointers into the posted path, which must not change while they are used.
    const std::vector<const post::qvPostedMove*> moves = [&]
    {
        std::vector<const post::qvPostedMove*> all;
        all.reserve(posted.Size());
        for (auto it = posted.Begin(); it != posted.End(); ++it)
            all.push_back(&**it);
        return all;
    }();
    result.m_postedMoves = moves.size();
    const auto* five = dynamic_cast<const post::qv5axMachDef*>(&machine);
    result.m_hasSolutions = five != nullptr;

    std::vector<bool> rangeSeen(result.m_ranges.size(), false);
    bool singularRun = false;
    // 0 none yet, 1 primary, 2 mirror.
    int lastChoice = 0;
    for (size_t i = 0; i < moves.size(); ++i)
    {
        if (i % kProgressStep == 0)
            bar.SetMoves(i, moves.size());
        const post::qvPostedMove& move = *moves[i];
        // HasNoInput is tested first, so the question about an inserted input is put only to a
        // move that has an input.
        const bool inserted = !move.HasNoInput() && move.IsInputInserted();
        if (inserted)
            ++result.m_insertedMoves;
        ++result.m_byType[move.GetType()];
        result.m_machiningTime += move.GetTime();

        std::vector<double> values = {move.GetMachinePosition().x, move.GetMachinePosition().y,
                                      move.GetMachinePosition().z};
        double angles[3];
        const size_t angleCount = RotaryAngles(move, angles);
        // The three positions come first and the angles after them, the same order as in m_ranges.
        values.insert(values.end(), angles, angles + angleCount);
        for (size_t a = 0; a < values.size() && a < result.m_ranges.size(); ++a)
        {
            qvPostAxisRange& r = result.m_ranges[a];
            // The first value of an axis replaces the initial minimum and maximum; otherwise an
            // axis moving from 50 to 80 would seem to start at the initial value.
            r.m_min = rangeSeen[a] ? std::min(r.m_min, values[a]) : values[a];
            r.m_max = rangeSeen[a] ? std::max(r.m_max, values[a]) : values[a];
            rangeSeen[a] = true;
        }

        // The choice between two solutions exists for five-axis moves alone; the rest of the loop
        // body is skipped for others.
        if (five == nullptr || angleCount != 2)
            continue;
        post::qvPosted5axTPCreator::qv5axSolutions solutions;
        try
        {
            solutions = post::Compute5axSolutions(*five, move.GetToolOrientation(),
                                                  parameters.GetPoleAngleTolerance(),
                                                  parameters.GetToolPathTolerance(), false);
        }
        catch (const misc::qvException&)
        {
            // An orientation the machine cannot reach has no solution to choose.
            singularRun = false;
            // The move still counts in the totals and ranges above; lastChoice stays, so a switch
            // across it is still noticed.
            continue;
        }
        // A run of neighbouring singular moves is one pass over the pole: the flags 0, 1, 1, 0, 1
        // give two passes.
        const bool singular = solutions.singular != 0;
        if (singular && !singularRun)
            ++result.m_polePasses;
        singularRun = singular;
        // At the pole the angles do not tell the solutions apart, so the move counts for neither
        // and lastChoice is kept.
        if (singular)
            continue;
        // Both angles must agree with the same solution. The primary one is tried first and wins
        // if the two coincide; 0 means that neither fits.
        int choice = 0;
        if (SameAngle(angles[0], solutions.firstAngle1) &&
            SameAngle(angles[1], solutions.secondAngle1))
            choice = 1;
        else if (SameAngle(angles[0], solutions.firstAngle2) &&
                 SameAngle(angles[1], solutions.secondAngle2))
            choice = 2;
        if (choice == 1)
            ++result.m_primaryMoves;
        else if (choice == 2)
            ++result.m_mirrorMoves;
        // Moves that fit neither solution are passed over: the choices 1, 0, 2 make one switch,
        // while the first choice of the run makes none.
        if (choice != 0)
        {
            if (lastChoice != 0 && choice != lastChoice)
                ++result.m_solutionSwitches;
            lastChoice = choice;
        }
    }
    bar.SetMoves(moves.size(), moves.size());

    // Runs of inserted rapid moves: a retract, maybe turns, an approach.
    // With the moves on either side, a run over which a rotary axis turns a
    // whole turn is a rewind, any other a retract and approach around a jump.
    auto insertedRapid = [&](size_t k)
    { return !moves[k]->HasNoInput() && moves[k]->IsInputInserted() && moves[k]->IsRapid(); };
    for (size_t i = 0; i < moves.size();)
    {
        if (!insertedRapid(i))
        {
            ++i;
            continue;
        }
        // After this loop end is one past the last move of the run. It is at least i + 1, because
        // move i has just been tested, so the outer loop advances.
        size_t end = i;
        while (end < moves.size() && insertedRapid(end))
            ++end;
        // The range is widened by one move on each side where there is one: a run over moves 5 to
        // 7 is examined from 4 to 8. At the start or end of the path it stops at the run itself.
        const size_t from = i > 0 ? i - 1 : i;
        const size_t to = end < moves.size() ? end : end - 1;
        bool wholeTurn = false;
        double first[3];
        const size_t axes = RotaryAngles(*moves[from], first);
        for (size_t a = 0; a < axes; ++a)
        {
            // The start values lie beyond real angles, so the first angle seen replaces both.
            double low = 1e308, high = -1e308;
            for (size_t k = from; k <= to; ++k)
            {
                double angles[3];
                if (a < RotaryAngles(*moves[k], angles))
                {
                    low = std::min(low, angles[a]);
                    high = std::max(high, angles[a]);
                }
            }
            // An axis at 350 before the run and at -10 after it spans 360 and makes a rewind; one
            // going from 30 to 90 spans 60 and does not. One such axis is enough, and the
            // tolerance absorbs rounding.
            wholeTurn = wholeTurn || high - low >= kWholeTurn - kSolutionTolerance;
        }
        if (wholeTurn)
            ++result.m_rewinds;
        else
            ++result.m_retractApproachPairs;
        i = end;
    }
    // An axis that no move gave a value for, as in an empty posting, is reported with a used range
    // of 0 to 0.
    for (size_t a = 0; a < result.m_ranges.size(); ++a)
        if (!rangeSeen[a])
            result.m_ranges[a].m_min = result.m_ranges[a].m_max = 0.0;
}

namespace
{

// moves.csv is most of a big run's output: its numbers are written as "%.6f"
// writes them, without printf, into one buffer written in large blocks.
class qvCsvWriter
{
public:
    // The file stays the caller's: the writer neither opens nor closes it, and without a
    // destructor that flushes, the caller must call Flush at the end.
    explicit qvCsvWriter(std::FILE* out) : m_out(out), m_buffer(kBlock + kLineRoom)
    {
        m_end = m_buffer.data();
    }

    void Text(const std::string& text)
    {
        // A header with long axis names can exceed the room of a line, so the text goes in pieces
        // of at most kLineRoom with a flush after each.
        for (size_t at = 0; at < text.size(); at += kLineRoom)
        {
            const size_t size = std::min(kLineRoom, text.size() - at);
            std::memcpy(m_end, text.data() + at, size);
            m_end += size;
            Flush();
        }
    }
    void Separator() { *m_end++ = ','; }
    void EndLine()
    {
        *m_end++ = '\n';
        // The fill is tested at line ends alone, so the calls within a line need no check. A line
        // starts with less than kBlock in the buffer and has kLineRoom left.
        if (size_t(m_end - m_buffer.data()) >= kBlock)
            Flush();
    }
    template <class T> void Integer(T value)
    {
        // to_chars writes no terminator and returns the position after the last digit, which is
        // where the next text goes.
        m_end = std::to_chars(m_end, m_end + kNumberRoom, value).ptr;
    }
    void Fixed(double value) { m_end = HostWriteFixed(m_end, value, kDecimals); }
    bool Flush()
    {
        const size_t size = size_t(m_end - m_buffer.data());
        // The first failed write makes m_good false for good, and later blocks are then skipped.
        // The buffer is emptied in either case, so the following lines still fit.
        m_good = m_good && (size == 0 || std::fwrite(m_buffer.data(), 1, size, m_out) == size);
        m_end = m_buffer.data();
        return m_good;
    }

private:
    static constexpr size_t kBlock = size_t(1) << 20;
    static constexpr size_t kNumberRoom = kHostNumberTextSize;
    // The 19 are seven leading columns, up to six axes and six for tip and direction. Another
    // column means raising the factor below, or a line could run over the buffer.
    static constexpr int kDecimals = 6;
    // A line holds at most 19 numbers; flushing at kBlock keeps room for one.
    static constexpr size_t kLineRoom = 20 * (kNumberRoom + 1) + 1;
    std::FILE* m_out;
    std::vector<char> m_buffer;
    // Points into m_buffer, which therefore must not be resized after construction.
    char* m_end;
    bool m_good = true;
};

// Writes one line for each posted move, with the columns in the order of the header. Failures are
// gathered in one flag, so the file is closed before the refusal.
void WriteMoves(const std::string& file, const post::qvPostedTP& posted,
                const std::vector<std::string>& axisNames, qvHostProgressBar& bar)
{
    // Binary mode keeps the line ends as a single newline on platforms that would translate them.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        HostRefuse("cannot write " + file);
    std::string header = "index,source,inserted,type,rapid,feed,time";
    for (const std::string& name : axisNames)
        header += "," + name;
    header += ",tip_x,tip_y,tip_z,i,j,k\n";
    // The writer buffers whole blocks itself.
    std::setvbuf(out, nullptr, _IONBF, 0);
    qvCsvWriter csv(out);
    csv.Text(header);
    size_t index = 0;
    const size_t total = posted.Size();
    bool good = true;
    for (auto it = posted.Begin(); it != posted.End() && good; ++it, ++index)
    {
        if (index % kProgressStep == 0)
        {
            bar.SetMoves(index, total);
            // Besides filling up, the buffer is flushed at the progress steps, so a full disk ends
            // the loop within 4096 moves instead of at the end of a large run.
            good = csv.Flush();
        }
        const post::qvPostedMove& move = **it;
        const bool input = !move.HasNoInput();
        csv.Integer(index);
        csv.Separator();
        // A move without an input move has -1 as its source, which cannot be mistaken for index 0.
        csv.Integer(input ? move.GetInputMoveIndex() : -1);
        csv.Separator();
        csv.Integer(input && move.IsInputInserted() ? 1 : 0);
        csv.Separator();
        csv.Integer(int(move.GetType()));
        csv.Separator();
        csv.Integer(move.IsRapid() ? 1 : 0);
        for (double value : {move.GetFeedRate(), move.GetTime()})
        {
            csv.Separator();
            csv.Fixed(value);
        }
        const Point& m = move.GetMachinePosition();
        for (double value : {m.x, m.y, m.z})
        {
            csv.Separator();
            csv.Fixed(value);
        }
        double angles[3];
        const size_t count = RotaryAngles(move, angles);
        // The header has a column for each rotary axis of the machine, so a move with fewer angles
        // is filled up with 0 to keep the later columns in place. Five names give two rotary
        // columns.
        for (size_t a = 0; a + 3 < axisNames.size(); ++a)
        {
            csv.Separator();
            csv.Fixed(a < count ? angles[a] : 0.0);
        }
        const Point& p = move.GetPartPosition();
        const Point& o = move.GetToolOrientation();
        for (double value : {p.x, p.y, p.z, o.x, o.y, o.z})
        {
            csv.Separator();
            csv.Fixed(value);
        }
        csv.EndLine();
    }
    bar.SetMoves(total, total);
    // The calls stand on the left of && so that they run even after an earlier failure; the other
    // way round, the file would stay open. fclose can report an error too, and it counts as well.
    good = csv.Flush() && good;
    good = std::fclose(out) == 0 && good;
    if (!good)
        HostRefuse("cannot write " + file);
}

// The machine's axis names, one per axis of its kind.
std::vector<std::string> AxisNames(const post::qvMachDefBuilder& builder, int kind)
{
    std::vector<std::string> names = builder.GetAxisNames();
    // Kind 0 has three axes, so kind 2 wants five names; with X, Y, Z and C given by the machine,
    // the fifth becomes R2.
    const size_t wanted = static_cast<size_t>(kind) + 3;
    static const char* const kDefaults[] = {"X", "Y", "Z", "R1", "R2", "R3"};
    for (size_t i = names.size(); i < wanted; ++i)
        names.push_back(kDefaults[i]);
    // Drops names beyond the axes of the kind, since WriteMoves derives the number of rotary
    // columns from the size of this list.
    names.resize(wanted);
    return names;
}

} // namespace

// The steps build on each other: units are compared before posting, the ranges exist before the
// analysis, and the reports come last so that the stage times are in them.
qvPostResult RunPost(const qvPostOptions& options)
{
    qvPostResult result;
    result.m_toolPath = options.m_toolPath;
    result.m_tool = options.m_tool;
    result.m_machine = options.m_machine;
    result.m_limits = options.m_limits;
    qvHostProgressBar bar(qvHostProgressBar::IsWanted());

    // Read.
    auto start = std::chrono::steady_clock::now();
    bar.SetStep("reading");
    const misc::qvAutoPointer<cadcam::qvTool> tool = ReadTool(options.m_tool);
    cadcam::qvToolPath toolPath(measures::qvUnitsFactory::METRIC);
    ReadToolPath(options.m_toolPath, toolPath);
    RequireHostReadableFile("machine", options.m_machine);
    misc::qvAutoPointer<post::qvMachDef> machine;
    qvMachDefReader::ReadingMode mode = qvMachDefReader::PostDefinition;
    std::vector<std::string> axisNames;
    try
    {
        qvMachDefReader reader(options.m_machine, options.m_postSettings, false, false,
                               qvMachDefReader::ReparentingsPointer(), false, true, false);
        machine = reader.GetMachDefBuilder().GetMachDef();
        // This is thrown inside the try block, so a qvException from here is caught below and gets
        // the same opening as the reader's own errors.
        if (machine.IsNull())
            HostRefuse("the machine " + options.m_machine + " holds no machine definition");
        mode = reader.GetReadingMode();
        const int kind = machine->GetNumberOfAxes();
        // The kind is used as an index and a count from here on, so a value outside 0 to 3 is
        // stopped before AxisNames.
        if (kind < 0 || kind > 3)
            throw post::qvPostException(5031);
        axisNames = AxisNames(reader.GetMachDefBuilder(), kind);
        result.m_configuration = Configuration(machine);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read machine " + options.m_machine + ": " + HostErrorText(e));
    }
    result.m_kind = machine->GetNumberOfAxes();
    result.m_axisNames = axisNames;
    result.m_readingMode = ReadingModeName(mode);
    result.m_units = UnitsName(machine->GetUnits());
    // Lengths are not converted between inch and metric, so differing units are refused; the code
    // depends on whether the tool path is the metric side.
    if (toolPath.GetUnits() != machine->GetUnits())
        HostRefuse(std::string(post::qvPostException::GetTableText(
            toolPath.GetUnits() == measures::qvUnitsFactory::METRIC ? 5032 : 5033)));
    if (tool->GetUnits() != machine->GetUnits())
        HostRefuse(std::string("the tool is in ") + UnitsName(tool->GetUnits()) +
                   ", the machine in " + UnitsName(machine->GetUnits()));
    result.m_toolPathMoves = toolPath.GetMoveCount();
    result.m_stages.push_back({"read", HostSecondsSince(start)});

    post::qvLTXParam parameters(machine->GetUnits());
    parameters.SetMachineLimits(static_cast<post::qvLTXParam::MachineLimits>(options.m_limits));
    if (options.m_interpolation != 0)
        parameters.SetInterpolationType(options.m_interpolation);
    // Read back after the setting, so the report shows the type in force even when the option was
    // left at 0.
    result.m_interpolation = parameters.GetInterpolationType();
    const Point origin(options.m_origin[0], options.m_origin[1], options.m_origin[2]);
    for (int i = 0; i < 3; ++i)
        result.m_origin[i] = options.m_origin[i];
    // Without --tlc, a holder of height 60 with shoulder and arbor of 40 gives a length of 100.
    result.m_toolLength = options.m_hasToolLength
                              ? options.m_toolLength
                              : tool->GetHolder().GetHeight() + tool->GetShoulderAndArborHeight();
    result.m_ranges = MachineRanges(*machine, axisNames);

    qvHostOutputFolder staging(options.m_outDir, {"moves.csv", "report.txt", "report.json"});
    qvLTX5AxBase facade(machine, post::qv5axControlDef(), parameters, origin, result.m_toolLength);
    result.m_library = platform::FindLoadedLibrary(kLibraryName);

    // Post.
    start = std::chrono::steady_clock::now();
    bar.SetStep("posting");
    bar.SetMoves(0, result.m_toolPathMoves);
    // Stays null when the posting is refused, which is why the analysis and the moves are guarded
    // by m_refused.
    const post::qvPostedTP* posted = nullptr;
    try
    {
        posted = &facade.Post(toolPath);
    }
    catch (const post::qvPostException& e)
    {
        // The handler for posting errors stands before the general one, since it has to look at
        // the code. Codes other than the limit refusal are passed on as plain failures.
        if (e.GetErrorCode() != kLimitsRefused)
            HostRefuse(HostErrorText(e));
        bar.Finish();
        result.m_refused = true;
        // The posting names the axes generically; the report names them.
        result.m_refusal = qvPostedTPCreator::GetExeedLimitMsg(e.GetLimits(), *machine, axisNames,
                                                               false, std::string());
    }
    catch (const misc::qvException& e)
    {
        HostRefuse(HostErrorText(e));
    }
    const double postSeconds = HostSecondsSince(start);
    result.m_stages.push_back({"post", postSeconds});
    // Counts the moves of the input path, not the posted ones, and gives 0 if the clock measured
    // no time, which avoids a division by zero.
    result.m_movesPerSecond = postSeconds > 0.0 ? result.m_toolPathMoves / postSeconds : 0.0;
    bar.SetMoves(result.m_toolPathMoves, result.m_toolPathMoves);

    if (!result.m_refused)
    {
        start = std::chrono::steady_clock::now();
        bar.SetStep("analysis");
        AnalysePostedMoves(*posted, *machine, parameters, result, bar);
        // A separate walk over the moves; its message uses the machine's axis names, as the
        // refusal does.
        const post::qvPostLimitType passed = PassedLimits(*posted, *machine);
        if (AnyReached(passed))
            result.m_limitMessage = qvPostedTPCreator::GetExeedLimitMsg(passed, *machine, axisNames,
                                                                        false, std::string());
        result.m_stages.push_back({"analysis", HostSecondsSince(start)});

        start = std::chrono::steady_clock::now();
        bar.SetStep("writing");
        WriteMoves(staging.File("moves.csv"), *posted, axisNames, bar);
        result.m_stages.push_back({"moves.csv", HostSecondsSince(start)});
    }
    bar.Finish();
    // The reports are written for refused runs as well. Their own writing time is in no stage,
    // because their text is made first.
    WriteHostTextFile(staging.File("report.txt"), PostReportText(result));
    WriteHostTextFile(staging.File("report.json"), PostReportJson(result));
    // Comes after the last file, so a failure while writing one throws past it and leaves the
    // folder uncommitted.
    staging.Commit();
    return result;
}

// Turns the outcome into an exit status: help and a posted run share one, a run refused at the
// limits has its own, and errors leave through RunHostMain with kPostExitFailed.
int PostMain(int argc, const char* const* argv)
{
    return RunHostMain("qvpost", kPostExitFailed,
                       [&]() -> int
                       {
                           const qvPostOptions options = ParsePostOptions(argc - 1, argv + 1);
                           if (options.m_help)
                           {
                               std::cout << PostUsage();
                               return kPostExitPosted;
                           }
                           const qvPostResult result = RunPost(options);
                           // A refusal is a result and not an exception here, since the reports
                           // have been written; the message goes to the error stream and names the
                           // text report.
                           if (result.m_refused)
                           {
                               std::cerr << "qvpost: the machine limits refuse the run; see "
                                         << options.m_outDir << "/report.txt\n";
                               return kPostExitRefusedAtLimits;
                           }
                           std::cout << "qvpost: posted " << result.m_postedMoves
                                     << " moves; outputs in " << options.m_outDir
                                     << "/ (moves.csv, report.txt, report.json)\n";
                           return kPostExitPosted;
                       });
}
