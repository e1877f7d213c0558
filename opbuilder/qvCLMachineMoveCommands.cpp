/*
 * Turns three kinds of CL line into moves of the current operation. A line of axis values becomes
 * a record in the file's machine move list, while a relative move and a retract become posted
 * moves in the current collector. Each kind looks at what the move before it left in the list or
 * the collector and converts between the two forms where they meet. In all three the move mode is
 * entered before the collector is fetched, and the move is counted only after it has been stored.
 */
#include "opbuilder/qvCLMachineMoveCommands.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvConversionsInPlace.h"
#include "foundation/misc/qvException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoves.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/library/qvRetractToLimits.h"

namespace
{

using Point = post::qvPostedPoint;

const uint32_t kMachineMoveUnknown = 5052;
const char* const kSixAxes = "Machine moves are not supported on 6-axis machines.";
// The command word counts too, so a line needs at least three words after it.
const unsigned kMachineMoveMinimumWords = 4;
const char* const kMachineValueStart = "-+0123456789.";
const char* const kBlockWord = "BLK";
const std::string::size_type kBlockPrefix = 3;
const std::string::size_type kTimePrefix = 4;
// The retract recomputes the machine position of a collected move from its
// tip, and the tip of a machine record from its axes.
const int kRetractFromTip = 1;
const int kRetractFromMachine = 0;

qvCLFile& CheckedMachineFile(misc::qvAutoPointer<qvCLFile>& file)
{
    if (file.IsNull())
        misc::ThrowNullPointerAccess();
    return *file;
}

// The word without its first n characters.
std::string After(const std::string& word, std::string::size_type n)
{
    return word.size() > n ? word.substr(n) : std::string();
}

std::string_view After(std::string_view word, std::string_view::size_type n)
{
    return word.size() > n ? word.substr(n) : std::string_view();
}

// ToNumber of a word taken in place; the texts of a refusal are made only
// then.
float WordNumber(std::string_view text, const char* what, std::string_view word)
{
    float value = 0.0f;
    // A view has no terminating null to stop at, so the reader is given both ends of the text. A
    // text it refuses goes to ToNumber, whose message names what was read and the whole word.
    if (!misc::ReadNumber(text.data(), text.data() + text.size(), value))
        misc::ToNumber<float>(std::string(text), what, std::string(word));
    return value;
}

bool SameAxisName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && std::tolower(static_cast<unsigned char>(a[i])) !=
                                std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An axis word cut at its first value character; without one the name and
// the value are empty.
void SplitAxisWord(const std::string& word, std::string& name, std::string& value)
{
    // A-90.5 gives the name A and the value -90.5. The cut falls at the first sign, digit or dot,
    // so a name cannot contain one of these.
    const std::string::size_type start = word.find_first_of(kMachineValueStart);
    if (start == std::string::npos)
    {
        // The caller reuses both strings from word to word, so they must not keep what the last
        // word left.
        name.clear();
        value.clear();
        return;
    }
    name = word.substr(0, start);
    value = word.substr(start);
}

enum MachineWordKinds
{
    WORD_FEED,
    WORD_RAPID,
    WORD_BLOCK,
    WORD_TIME,
    WORD_FEED_RATE,
    WORD_AXIS
};

// What a word of a "QV_MACHMOVE" line sets: the first of FEED, RAPID, BLK
// and TIME that it contains, else a feed rate for a leading F, else an axis.
// One pass over the word, as every word is tested for all four.
MachineWordKinds ClassifyMachineWord(std::string_view word)
{
    // All four flags are collected before one is chosen, because the order of the tests at the end
    // decides and not the order in the word: a word with TIME before FEED in it is still a feed
    // word.
    bool feed = false, rapid = false, block = false, time = false;
    const size_t n = word.size();
    for (size_t i = 0; i < n; ++i)
    {
        const size_t left = n - i;
        switch (word[i])
        {
        case 'F':
            feed = feed || (left >= 4 && word.compare(i, 4, "FEED") == 0);
            break;
        case 'R':
            rapid = rapid || (left >= 5 && word.compare(i, 5, "RAPID") == 0);
            break;
        case 'B':
            block = block || (left >= 3 && word.compare(i, 3, kBlockWord) == 0);
            break;
        case 'T':
            time = time || (left >= 4 && word.compare(i, 4, "TIME") == 0);
            break;
        default:
            break;
        }
    }
    if (feed)
        return WORD_FEED;
    if (rapid)
        return WORD_RAPID;
    if (block)
        return WORD_BLOCK;
    if (time)
        return WORD_TIME;
    // F500 gets here without a keyword in it and is a feed rate, while X500 is an axis. An axis
    // whose name starts with F therefore cannot be given.
    return word[0] == 'F' ? WORD_FEED_RATE : WORD_AXIS;
}

// A machine move gives values of the machine's own axes: a value of an axis
// the machine lacks would be dropped on the way to it, and the program cut
// as another one. Names compare as the machine simulation compares them,
// without regard to case.
void RequireMachineAxis(const qvCLFile& file, std::string_view name, std::string_view word)
{
    const std::vector<std::string>& axes = file.GetMachineAxisNames();
    // Without a machine read there is nothing to hold the names against.
    if (axes.empty())
        return;
    for (const std::string& axis : axes)
        if (SameAxisName(axis, name))
            return;
    std::string list;
    for (const std::string& axis : axes)
        list += (list.empty() ? "" : " ") + axis;
    qvCimCLParserException error(qvCimCLParserException::INVALID_MACH_MOVE);
    error.SetErrorMessage(error.GetErrorMessage() + ": the machine has no axis " +
                          std::string(name) + " (its axes: " + list + "): " + std::string(word));
    throw error;
}

// The record from which a "QV_MACHMOVE" takes the axes it does not give.
std::unique_ptr<cadcam::qvEnrichedPostedMove> MachineMoveStart(qvCLFile& file,
                                                               const qvCLMoveCollector& collector)
{
    // A null result tells ParseLine to take missing axes from the last record of the list instead.
    std::unique_ptr<cadcam::qvEnrichedPostedMove> start;
    qvCLMachineMoveList& records = *file.GetMachineMovePostedTP();
    if (file.GetMoveCount() == 0)
    {
        file.PrepareOperation();
        if (file.GetUsePreviousOperationAxesAsReference())
        {
            const misc::qvAutoPointer<cadcam::qvEnrichedPostedMove> last = file.GetLastPostedMove();
            if (last.IsNull())
                misc::ThrowNullPointerAccess();
            start.reset(new cadcam::qvEnrichedPostedMove(*last));
        }
        return start;
    }
    // After a machine move the last record is already up to date, and without collected moves
    // there is nothing to convert.
    if (collector.GetMoves().empty() || file.IsPreviousMoveMachineMove())
        return start;
    cadcam::qvEnrichedPostedMove converted =
        MachineEnrichedMove(file, collector.GetMoves().back(), std::string());
    if (file.GetMachineMoveIndices().empty())
    {
        start.reset(new cadcam::qvEnrichedPostedMove(converted));
        return start;
    }
    // The last record, with the axes that the relative moves since then set.
    start.reset(new cadcam::qvEnrichedPostedMove(records.GetLastMove()));
    // The two sides order their axes differently: j is the place in the records, position->second
    // the place in the relative move. With record names X Z C and a map of X 0, Y 1, Z 2, C 3,
    // record value 2 is taken from converted value 3. Names missing from the map keep the record's
    // value.
    const std::vector<std::string>& names = records.GetAxisNames();
    const qvCLMoveCollector::AxisMap& axisMap = collector.GetAxisMap();
    for (size_t j = 0; j < names.size(); ++j)
    {
        const auto position = axisMap.find(names[j]);
        if (position != axisMap.end())
            start->SetAxisValue(j, converted.GetAxisValue(position->second));
    }
    return start;
}

// The time of the new last record from the machine position before it.
float MachineRecordTime(qvCLFile& file, const qvCLMoveCollector& collector)
{
    qvCLMachineMoveList& records = *file.GetMachineMovePostedTP();
    const cadcam::qvEnrichedPostedTP& path = *records.GetPostedTP();
    const std::vector<std::string>& names = records.GetAxisNames();
    // The collector must hold at least one move, which the caller checks. This move also supplies
    // the axes that the records do not name.
    const post::qvPosted5axMove& collected = collector.GetMoves().back();
    // The new record is already in the path, so the position before it is the second to last
    // record if the previous move was a machine move too, and otherwise the last collected move.
    const post::qvPosted5axMove previous =
        file.IsPreviousMoveMachineMove()
            ? MachineMoveToPostedMove(file, collected, path.GetSecondToLastMove(), names)
            : collected;
    const cadcam::qvEnrichedPostedMove& record = path.GetLastMove();
    post::qvPosted5axMove move = MachineMoveToPostedMove(file, previous, record, names);
    // The conversion returns a feed of 0, so the record's feed has to be put back before the time
    // is computed.
    move.SetFeedRate(record.GetFeedRate());
    return static_cast<float>(MachineMoveTime(file, collector, previous, move));
}

} // namespace

qvCimParserCmdMachMove::qvCimParserCmdMachMove() : m_quotedWords(" ", "\"", true) {}

void qvCimParserCmdMachMove::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    qvCLFile& f = CheckedMachineFile(file);
    f.EnterMoveMode(qvCLFile::MOVE_MODE_MACHINE);
    const misc::qvAutoPointer<qvCLMoveCollector> collector = f.GetCurrentCollector();
    if (collector.IsNull())
        misc::ThrowNullPointerAccess();
    // Taken before the line is parsed because it prepares the operation at the first move, and the
    // axis names and records used below are those of the prepared operation.
    const std::unique_ptr<cadcam::qvEnrichedPostedMove> start = MachineMoveStart(f, *collector);

    // The words are taken in place; only a line with quotes, which drop out
    // of its words, needs copies of them.
    const std::string::size_type mark = line.find('#');
    const std::string_view text(line.data(), mark == std::string::npos ? line.size() : mark);
    std::vector<std::string_view>& words = m_words;
    // The views point into line or into the tokens of m_quotedWords, so they are good only during
    // this call and are rebuilt for each line.
    words.clear();
    if (text.find('"') == std::string_view::npos)
    {
        for (size_t i = 0; i < text.size();)
        {
            if (text[i] == ' ')
            {
                ++i;
                continue;
            }
            const size_t end = std::min(text.find(' ', i), text.size());
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    else
    {
        m_quotedWords.Parse(std::string(text));
        for (auto word = m_quotedWords.TokensBegin(); word != m_quotedWords.TokensEnd(); ++word)
            words.push_back(*word);
    }
    if (words.size() < kMachineMoveMinimumWords)
        throw post::qvPostException(kMachineMoveUnknown);

    bool rapid = false;
    float feed = 0.0f;
    float time = 0.0f;
    std::string_view block;
    std::vector<std::string_view>& names = m_names;
    std::vector<float>& values = m_values;
    names.clear();
    values.clear();
    // Word 0 is the command itself. The loop touches neither the axis names nor the records, so a
    // refused word leaves no half-read record behind.
    for (size_t i = 1; i < words.size(); ++i)
    {
        const std::string_view word = words[i];
        switch (ClassifyMachineWord(word))
        {
        case WORD_FEED:
            rapid = false;
            break;
        case WORD_RAPID:
            rapid = true;
            break;
        case WORD_BLOCK:
            block = After(word, kBlockPrefix);
            break;
        case WORD_TIME:
            time = WordNumber(After(word, kTimePrefix), "the time", word);
            break;
        case WORD_FEED_RATE:
            feed = WordNumber(After(word, 1), "the feed", word);
            break;
        case WORD_AXIS:
        {
            // A word without a value has no axis name either.
            const std::string_view::size_type start = word.find_first_of(kMachineValueStart);
            if (start == std::string_view::npos)
                misc::ToNumber<float>(std::string(), "the axis word", std::string(word));
            names.push_back(word.substr(0, start));
            float value = 0.0f;
            if (!misc::ReadNumber(word.data() + start, word.data() + word.size(), value))
                misc::ToNumber<float>(std::string(word.substr(start)),
                                      "the value of " + std::string(names.back()),
                                      std::string(word));
            // Names and values are filled together, so names[k] belongs to values[k] in the merge
            // below.
            values.push_back(value);
            RequireMachineAxis(f, names.back(), word);
            break;
        }
        }
    }

    qvCLMachineMoveList& records = *f.GetMachineMovePostedTP();
    // The first record decides the order of the axes for those after it, so its own values need no
    // rearranging.
    if (!records.HasAxisNames())
        records.SetAxisNames(std::vector<std::string>(names.begin(), names.end()));
    else if (names.size() != records.GetAxisNames().size())
    {
        // By name: an axis the line leaves out keeps the value before.
        const std::vector<std::string>& axes = records.GetAxisNames();
        // A line with as many values as there are axes skips this branch and is taken by position.
        // For axes X Y Z A C and the words X10 C90 the merge gives 10, then Y, Z and A from the
        // move before, then 90.
        std::vector<float> merged(axes.size());
        std::unique_ptr<cadcam::qvEnrichedPostedMove> last;
        const cadcam::qvEnrichedPostedMove* before = start.get();
        for (size_t i = 0; i < axes.size(); ++i)
        {
            size_t k = 0;
            while (k < names.size() && names[k] != axes[i])
                ++k;
            if (k < names.size())
            {
                merged[i] = values[k];
                continue;
            }
            // Copied once, at the first axis the line leaves out. This must happen before AddMove,
            // after which the last record would be the new one.
            if (before == nullptr)
            {
                last.reset(new cadcam::qvEnrichedPostedMove(records.GetLastMove()));
                before = last.get();
            }
            merged[i] = before->GetAxisValue(i);
        }
        values.swap(merged);
    }
    // Text after # wins; otherwise the block number is the label, so BLK12 without a label gives
    // 12. Both branches set the member anew, since it still holds the label of the line before.
    if (mark != std::string::npos)
        m_label.assign(line, mark + 1, std::string::npos);
    else
        m_label.clear();
    if (m_label.empty())
        m_label.assign(block.data(), block.size());
    records.AddMove(values, rapid, feed, time, m_label);

    // The computed time replaces one given with TIME. It needs the new record in the list and asks
    // whether the move before was a machine move, so it stands after AddMove and before the new
    // move is registered and counted.
    if (!collector->GetMoves().empty() && feed > 0.0f)
        records.GetLastMove().SetTime(MachineRecordTime(f, *collector));
    f.AddMachineMoveIndex();
    f.CountMove();
}

void qvCimParserCmdRelMove::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    qvCLFile& f = CheckedMachineFile(file);
    // RelativeMoveReference also enters the move mode and prepares the operation, so it must run
    // before the collector is fetched. The copy is completed below.
    post::qvPosted5axMove start = *RelativeMoveReference(file, line);
    const qvRelativeMoveWords words = SplitRelativeMove(line);
    const misc::qvAutoPointer<qvCLMoveCollector> collector = f.GetCurrentCollector();
    const std::vector<unsigned int> positions = RelativeAxisPositions(*collector, words.names);

    const Point& tip = start.GetPartPosition();
    // The order is that of the relative positions: X, Y, Z, first and second rotary angle. With
    // start values 10, 20, 5, 0, 90 and a map that puts Z at 2, the word Z50 gives 10, 20, 50, 0,
    // 90.
    double values[] = {tip.x, tip.y, tip.z, start.GetAngle(0), start.GetAngle(1)};
    for (size_t k = 0; k < positions.size(); ++k)
        values[positions[k]] = words.values[k];

    post::qvPosted5axMove move(Point(), Point(values[0], values[1], values[2]), Point(0, 0, 0),
                               values[3], values[4], 0, words.feed, words.rapid,
                               post::qvPostedMove::CONTOUR);
    RelativeMoveToMachineAxes(f, move, start);
    // The start move needs its machine axes as well, since the move time is taken between the two.
    // Its copy serves as its own reference, so with locked rotary axes it keeps its own machine Y.
    const post::qvPosted5axMove reference = start;
    RelativeMoveToMachineAxes(f, start, reference);

    if (words.hasMachinePart)
    {
        const misc::qvStringTokenizer machineWords = SplitCommandWords(words.machinePart, true);
        qvMachineAxisValues axes;
        std::string name, value;
        for (auto word = machineWords.TokensBegin(); word != machineWords.TokensEnd(); ++word)
        {
            SplitAxisWord(*word, name, value);
            axes[name] = misc::ToNumber<float>(value, "the value of " + name, *word);
        }
        // The machine values overrule the relative ones, and a new tip follows from them.
        // ApplyMachineAxes returns a feed of 0 and no rapid flag, so both are set again.
        post::qvPosted5axMove given = ApplyMachineAxes(f, move, axes);
        given.SetRapid(words.rapid);
        given.SetFeedRate(words.feed);
        move = given;
        // The machine position is worked out again from the new tip, which with locked rotary axes
        // also puts back the Y of the start.
        RelativeMoveToMachineAxes(f, move, start);
    }

    collector->SetLastMove(
        misc::qvAutoPointer<post::qvPosted5axMove>(new post::qvPosted5axMove(move)));
    move.SetTime(MachineMoveTime(f, *collector, start, move));
    collector->Store(move, words.block, words.label);
    f.CountMove();
}

void qvCimParserCmdRetractToMachineLimitsMove::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                         const std::string& line)
{
    qvCLFile& f = CheckedMachineFile(file);
    if (f.GetMoveCount() == 0)
        f.PrepareOperation();
    f.EnterMoveMode(qvCLFile::MOVE_MODE_MACHINE);
    const misc::qvAutoPointer<qvCLMoveCollector> collector = f.GetCurrentCollector();
    if (collector.IsNull())
        misc::ThrowNullPointerAccess();

    post::qvPosted5axMove last;
    int mode = kRetractFromTip;
    if (const post::qvPosted5axMove* collected = LastCollectedMove(f))
        last = *collected;
    qvCLMachineMoveList& records = *f.GetMachineMovePostedTP();
    // The last record stands for the current position only if the previous move was a machine
    // move; otherwise the collected move taken above is kept.
    if (records.HasMoves() && f.IsPreviousMoveMachineMove())
    {
        // The record's axes; its tip and tool axis follow from them.
        const cadcam::qvEnrichedPostedMove& record = records.GetLastMove();
        const uint16_t count = record.GetAxisCount();
        auto value = [&](uint16_t i) { return i < count ? record.GetAxisValue(i) : 0.0f; };
        last = post::qvPosted5axMove(Point(value(0), value(1), value(2)), Point(), Point(0, 0, 0),
                                     value(3), value(4), 0, record.GetFeedRate(), record.GetRapid(),
                                     post::qvPostedMove::CONTOUR);
        mode = kRetractFromMachine;
    }

    std::string text = line;
    const std::string comment = CutLabel(text);
    const misc::qvStringTokenizer words = SplitCommandWords(text, true);
    double offset = 0.0;
    std::string blockWord;
    if (words.GetSize() >= 2)
    {
        // Word 0 is the command. The words 5 BLK12 give offset 5 and block 12, BLK12 alone gives
        // offset 0 and block 12, and 5 alone gives offset 5 and block 0.
        if (words[1].find(kBlockWord) == std::string::npos)
        {
            // A feed word stands where the offset may: the retract has no
            // feed of its own, and its offset stays 0.
            if (words[1][0] != 'F')
                offset = misc::ToNumber<double>(words[1], "the retract offset");
            // An offset without a block word reads block 0.
            if (words.GetSize() >= 3)
                blockWord = words[2];
        }
        else
            blockWord = words[1];
    }
    const int block = blockWord.empty() ? 0
                                        : misc::ToNumber<int>(After(blockWord, kBlockPrefix),
                                                              "the block number", blockWord);

    const misc::qvAutoPointer<post::qvMachDef> kinematic = f.GetKinematicMachine();
    if (kinematic->GetNumberOfAxes() == post::qvMachDef::AXES_6)
        throw misc::qvException(0, kSixAxes, nullptr);
    const misc::qvAutoPointer<post::qv5axMachDef> machine =
        post::qvMachDefUtils::SafeCast5axMachDef(kinematic);
    const Point origin = f.GetKinematicOrigin();
    const double length = f.GetToolLengthCompensation();
    const post::qv5axPostSolver solver(
        *machine, f.MakePostingParameters(misc::qvAutoPointer<double>()), origin, length);
    // The library retracts from tips on the table; the collector keeps them
    // in part coordinates.
    TurnPartFrame(f, last, true);
    post::qvPosted5axMove retract =
        post::RetractToMachineLimits5ax(solver, last, origin, length, true, mode, offset);
    // The retract comes back in the table frame and has to be turned again before the collector
    // stores it.
    TurnPartFrame(f, retract, false);
    collector->Store(retract, block, comment);
    f.CountMove();
}
