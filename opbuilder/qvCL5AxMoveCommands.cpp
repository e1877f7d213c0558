#include "opbuilder/qvCL5AxMoveCommands.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvTPAttributes.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"

namespace
{

using Point = cadcam::qvTPoint3d<double>;

// The keyword, the move kind, seven numbers.
const size_t kMinimumWords = 9;
const size_t kFiveAxisBlockWord = 9;
const size_t kFiveAxisBlockPrefix = 3;
const std::string kRapid = "RAPID";
const std::string kFeed = "FEED";
const char kCommentMark = '#';

// What the seven values after the move kind are, by position. Strings made
// once: built from literals they cost a strlen and, for the block's, an
// allocation on every line.
const std::string kValueNames[7] = {"the value of X", "the value of Y", "the value of Z",
                                    "the value of I", "the value of J", "the value of K",
                                    "the feed"};
const std::string kBlockName = "the block number";

// The text from the character at offset on, read as a number; a word that
// does not hold one there is refused with the word. The buffer is the
// caller's, so that a line allocates nothing.
template <class T>
T ReadAfterPrefix(const std::string& word, size_t offset, const std::string& what,
                  std::string& buffer)
{
    if (word.size() <= offset)
        buffer.clear();
    else
        buffer.assign(word, offset, std::string::npos);
    return misc::ToNumber<T>(buffer, what, word);
}

} // namespace

qvCimParserCmd5AxMove::qvCimParserCmd5AxMove() : m_words(true) {}

void qvCimParserCmd5AxMove::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    if (file.IsNull())
        misc::ThrowNullPointerAccess();
    qvCLFile& f = *file;
    // These moves do not count: the preparation itself runs once per operation.
    if (f.GetMoveCount() == 0)
        f.PrepareOperation();
    f.EnterMoveMode(qvCLFile::MOVE_MODE_CL);

    m_words.Split(line);
    if (m_words.GetSize() < kMinimumWords)
        throw qvCimCLParserException(qvCimCLParserException::INVALID_5AX_MOVE);
    const std::string& kind = m_words[1];
    const bool rapid = kind == kRapid;
    if (!rapid && kind != kFeed)
        throw qvCimCLParserException(qvCimCLParserException::INVALID_RAPID_MOVE);

    double values[7];
    for (size_t i = 0; i < 7; ++i)
        values[i] = ReadAfterPrefix<double>(m_words[i + 2], 1, kValueNames[i], m_number);
    // Nine words have no block word, nor has a comment right after the
    // values: block 0.
    const bool hasBlock = m_words.GetSize() > kFiveAxisBlockWord &&
                          m_words[kFiveAxisBlockWord].compare(0, 1, "#") != 0;
    const int block = hasBlock ? ReadAfterPrefix<int>(m_words[kFiveAxisBlockWord],
                                                      kFiveAxisBlockPrefix, kBlockName, m_number)
                               : 0;
    const std::string::size_type mark = line.find(kCommentMark);
    const std::string comment = mark == std::string::npos ? std::string() : line.substr(mark + 1);

    // The axis turns with the path also when the transform shifts it: a
    // turned path under an unturned axis would be cut with the wrong tilt.
    const Point position = f.ToolpathPoint(Point(values[0], values[1], values[2]), false);
    const Point axis = f.ToolpathPoint(Point(values[3], values[4], values[5]), true);

    static const cadcam::qvTPAttributes kNoAttributes;
    const Point zero(0.0, 0.0, 0.0);
    f.GetToolPath()->AddMove(position, axis, zero, zero, 0.0, 0, values[6], rapid ? 1 : 0,
                             qvCLToolPath::kContourSection, qvCLToolPath::kContourSection,
                             kNoAttributes, block, comment);
}
