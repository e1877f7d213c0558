/*
 * Runs the start and stop lines of cutter compensation against the state kept in the file. A start
 * checks its words, then sets mode, side and radius, after which GetCurrentCollector hands out the
 * compensation buffer. A stop needs compensation to be on and passes the file to
 * ApplyCutterCompensation, which offsets the buffered moves.
 */
#include "opbuilder/qvCLCompensationCommands.h"

#include <cstddef>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"

namespace
{

// Both counts include the keyword itself.
const std::size_t kStartWords = 4;
const std::size_t kStopWords = 1;
const char* const kControlMode = "QV_CC_CONTROL";
const char* const kLeftSide = "QV_CC_LEFT";
const char* const kRightSide = "QV_CC_RIGHT";
const int kLeft = 0;
const int kRight = 1;

} // namespace

void qvCimParserCmdCutterCompensation::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                 const std::string& line)
{
    const misc::qvStringTokenizer words = SplitCommandWords(line, true);
    if (words.GetSize() != (m_start ? kStartWords : kStopWords))
        throw qvCimCLParserException(qvCimCLParserException::INVALID_TRANSFORM);

    if (!m_start)
    {
        if (file->GetCompensationState() != qvCLFile::CC_CONTROL)
            throw qvCimCLParserException(qvCimCLParserException::INVALID_COMPENSATION_START);
        qvCLFile::ApplyCutterCompensation(file);
        return;
    }

    // The radius word's first character is dropped unchecked.
    const double radius =
        misc::ToNumber<double>(words[3].substr(1), "the compensation radius", words[3]);
    if (words[1] != kControlMode)
        throw qvCimCLParserException(qvCimCLParserException::INVALID_TRANSFORM);
    int side = kLeft;
    if (words[2] == kRightSide)
        side = kRight;
    else if (words[2] != kLeftSide)
        throw qvCimCLParserException(qvCimCLParserException::INVALID_TRANSFORM);
    // Negated so that a NaN is refused along with zero and negative radii.
    if (!(radius > 0.0))
        throw qvCimCLParserException(qvCimCLParserException::INVALID_COMPENSATION_START);
    // Must precede the lookups below: with the state still off, GetCurrentCollector would return
    // the normal collector and both names would mean the same one.
    file->SetCompensation(qvCLFile::CC_CONTROL, side, radius);
    // The buffer names the axes as the normal target does; one learnt from
    // the stretch's first line would place its words by their order.
    const misc::qvAutoPointer<qvCLMoveCollector>& buffer = file->GetCurrentCollector();
    const misc::qvAutoPointer<qvCLMoveCollector>& normal = file->GetMachineMoves();
    if (buffer.IsNull() || normal.IsNull())
        misc::ThrowNullPointerAccess();
    // A start while moves are already buffered leaves their axis map alone.
    if (buffer->GetMoves().empty() && buffer->GetAxisMap().empty())
        buffer->SetAxisMap(normal->GetAxisMap());
}
