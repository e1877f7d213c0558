/*
 * Reads a line-based simulation text into a list of operations, each with its tools, transforms,
 * mountings and posted moves. Parse takes lines from LineReader, and HandleLine sends the keyword
 * after '#' through the keyword tree to a handler. Handlers collect their results in members:
 * m_block for the tool being read, m_postedTP for the moves and m_operation for the rest. A later
 * AXISNAME line or the end of the stream calls FinishOperation, which stores the operation and
 * prepares the members for the next. Axis values, feed, speed and flags carry over from move to
 * move, so a move line needs to name only what changes.
 */
#include "opbuilder/qvSimParser.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvConversionsInPlace.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvParserException.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"
#include "post/machine/qvParserSTL.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace
{

typedef exceptions::qvVeskanToolPathFormatSyntaxException Syntax;

// Progress and cancelling are looked at once per this many lines.
const unsigned int kProgressLines = 1000;
const char* const kCanceled = "operation has been canceled";
// The keyword tree's refusal of a keyword it does not hold.
const char* const kUnknownKeyword = "Unknown error.";
// The longest piece of a line that an error repeats.
const size_t kSimQuotedLineLength = 60;
const size_t kFirstChunk = 1 << 16;
// Positions handed to the progress handler stay below this.
const uint64_t kProgressLimit = 0x7fffffffu;
const size_t kMatrixValues = 16;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// The end of the value at text: the next blank, '#' or the end of the line.
const char* ValueEnd(const char* text)
{
    while (*text != ' ' && *text != '#' && *text != '\0')
        ++text;
    return text;
}

// The value from text to end as a finite number; false when it is none.
bool ReadNumber(const char* text, const char* end, double& value)
{
    return misc::ReadNumber(text, end, value);
}

// Comparing the lengths first keeps memcmp inside both texts and stops a prefix from matching:
// "AG" is not "AG0".
inline bool TokenIs(const char* begin, size_t length, const char* word, size_t wordLength)
{
    return length == wordLength && std::memcmp(begin, word, length) == 0;
}

// The text split at every run of the separator.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Empty pieces are dropped, so "X==5" gives "X" and "5", while "X=" gives the single piece
    // "X", which NamedValue refuses.
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && text[i] == separator)
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != separator)
            ++i;
        if (i > start)
            pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

bool IsBlankOrComment(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == '\0' || *line == '(';
}

// The first word of a line in lower case.
std::string FirstWord(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    std::string word;
    // The cast to unsigned char is required because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    while (*line != '\0' && *line != ' ' && *line != '\t')
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(*line++)));
    return word;
}

} // namespace

// Lines of a stream read in large chunks, each handed out zero-terminated
// in place, whatever its length. A CR before the LF belongs to the line end.
class qvSimParser::LineReader
{
public:
    // The buffer is one byte larger than the chunk, so that a last line without LF still has room
    // for its terminating zero.
    explicit LineReader(std::istream& stream)
        : m_stream(stream), m_buffer(kFirstChunk + 1), m_position(0), m_size(0), m_end(false),
          m_consumed(0), m_pushedBack(false), m_line(nullptr), m_lineEnd(nullptr)
    {
    }

    // The next line, or null at the end of the stream.
    char* Next()
    {
        // The bytes of this line were counted when it was first handed out, so m_consumed stays as
        // it is. One line at most can be pending.
        if (m_pushedBack)
        {
            m_pushedBack = false;
            return m_line;
        }
        for (;;)
        {
            // A returned pointer lies inside the buffer, and Fill may move or reallocate that
            // buffer. A line can therefore be relied on only until the next call of Next.
            char* begin = m_buffer.data() + m_position;
            const size_t available = m_size - m_position;
            char* newline = static_cast<char*>(std::memchr(begin, '\n', available));
            if (newline != nullptr)
            {
                *newline = '\0';
                const size_t length = static_cast<size_t>(newline - begin);
                m_position += length + 1;
                m_consumed += length + 1;
                return Take(begin, newline);
            }
            if (m_end)
            {
                // A text ending in LF leaves nothing over, so it does not produce an extra empty
                // line.
                if (available == 0)
                    return nullptr;
                // The last line has no LF; the spare byte takes its zero.
                begin[available] = '\0';
                m_position = m_size;
                m_consumed += available;
                return Take(begin, begin + available);
            }
            // The line is still incomplete, so more bytes are read and the search starts again
            // from the beginning of the line, wherever Fill has put it.
            Fill();
        }
    }

    // The line handed out last comes again with the next call.
    void PushBack() { m_pushedBack = true; }
    const char* GetLineEnd() const { return m_lineEnd; }
    uint64_t GetConsumed() const { return m_consumed; }

private:
    char* Take(char* begin, char* end)
    {
        // The first test keeps an empty line from looking at the byte before it. One CR is
        // removed, so "abc" with CR LF comes out as "abc".
        if (end != begin && end[-1] == '\r')
            end[-1] = '\0';
        // Text after a zero byte cannot be told from the line's end.
        m_line = begin;
        m_lineEnd = begin + std::strlen(begin);
        return m_line;
    }

    void Fill()
    {
        // Keep the unfinished line at the front; a line longer than the
        // buffer doubles it.
        const size_t kept = m_size - m_position;
        // The old and new places can overlap, which memmove allows and memcpy does not.
        if (m_position > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_position, kept);
        m_position = 0;
        m_size = kept;
        // Growing while less than a quarter is free leaves room for a sizeable read each time.
        // With 60000 bytes kept in the first buffer of 65537, 5536 are free, so it grows to 131073
        // and the next read may take 71072.
        if (m_buffer.size() - 1 - m_size < m_buffer.size() / 4)
            m_buffer.resize((m_buffer.size() - 1) * 2 + 1);
        const size_t room = m_buffer.size() - 1 - m_size;
        m_stream.read(m_buffer.data() + m_size, static_cast<std::streamsize>(room));
        const std::streamsize got = m_stream.gcount();
        m_size += static_cast<size_t>(got);
        // A short read is the end of the stream or its failure.
        if (static_cast<size_t>(got) < room)
            m_end = true;
    }

    std::istream& m_stream;
    std::vector<char> m_buffer;
    // The bytes from here up to m_size have been read but not handed out yet.
    size_t m_position;
    size_t m_size;
    bool m_end;
    // Counts the bytes of lines handed out, line ends included, and not the bytes read ahead, so
    // progress follows the parsing.
    uint64_t m_consumed;
    bool m_pushedBack;
    char* m_line;
    const char* m_lineEnd;
};

// A null handler is allowed and turns off both progress and cancelling.
qvSimParser::qvSimParser(qvIProgressHandler* handler)
    : m_handler(handler), m_progressShift(0), m_reader(nullptr), m_firstOperation(true),
      m_lineNumber(0), m_lineStart(nullptr), m_lineText(nullptr), m_rest(nullptr),
      m_postedTP(new cadcam::qvEnrichedPostedTP()), m_toolCount(0), m_operationNumber(0),
      m_firstMove(true), m_valuePosition(0), m_move(0), m_rapid(false), m_feedRate(0.0f),
      m_spindleSpeed(0.0f), m_time(0.0f), m_aph(false), m_moveKind(0), m_hasLabel(false),
      m_blockOpen(false), m_previousX(0.0), m_previousY(0.0), m_arcPending(false), m_arcX(0.0),
      m_arcY(0.0)
{
}

qvSimParser::~qvSimParser() = default;

// Finds the smallest shift that brings the size within the progress limit. A size of 0x80000000 is
// one above it, so the shift is 1 and the scaled size 0x40000000; smaller sizes keep a shift of 0.
unsigned int qvSimParser::ProgressShiftFor(uint64_t size)
{
    unsigned int shift = 0;
    while ((size >> shift) > kProgressLimit)
        ++shift;
    return shift;
}

// Maps each keyword to its handler; MOVE and its short form M share one. A handler without a row
// here is not reached from a line.
std::vector<qvSimKeywordEntry> qvSimParser::Keywords()
{
    return {
        {"AXISNAME", &Call<&qvSimParser::OnAxisName>},
        {"OPCOMMENT", &Call<&qvSimParser::OnOpComment>},
        {"TRANSFORM", &Call<&qvSimParser::OnTransform>},
        {"MOUNTING", &Call<&qvSimParser::OnMounting>},
        {"TOOLCHANGE", &Call<&qvSimParser::OnToolChange>},
        {"TOOLPARAMS", &Call<&qvSimParser::OnToolParams>},
        {"TOOLCOMMENT", &Call<&qvSimParser::OnToolComment>},
        {"HOLDER", &Call<&qvSimParser::OnHolder>},
        {"ARBOR", &Call<&qvSimParser::OnArbor>},
        {"CUTTINGPART", &Call<&qvSimParser::OnCuttingPart>},
        {"NONCUTTINGPART", &Call<&qvSimParser::OnNonCuttingPart>},
        {"POINT", &Call<&qvSimParser::OnPoint>},
        {"ARC", &Call<&qvSimParser::OnArc>},
        {"LATHECUTTINGPART", &Call<&qvSimParser::OnLatheCuttingPart>},
        {"LATHEHOLDER", &Call<&qvSimParser::OnLatheHolder>},
        {"ENDCONTOUR", &Call<&qvSimParser::OnEndContour>},
        {"EXTRUSIONVECTOR", &Call<&qvSimParser::OnExtrusionVector>},
        {"MESH", &Call<&qvSimParser::OnMesh>},
        {"MOVE", &Call<&qvSimParser::OnMove>},
        {"M", &Call<&qvSimParser::OnMove>},
    };
}

// Returns a reference to the parser's own list. Since FinishOperation runs after the last line in
// any case, even an empty stream yields one operation.
const qvSimParser::OperationList& qvSimParser::Parse(std::istream& stream)
{
    m_firstOperation = true;
    m_keywords.Build(this, Keywords());
    m_lineNumber = 0;
    LineReader reader(stream);
    // The reader is a local object, so this pointer is cleared on the normal way out and on the
    // way out by exception; OnMesh and ReportProgress use it in between.
    m_reader = &reader;
    try
    {
        while (char* line = reader.Next())
        {
            // Tested before the count goes up, so the first line already reports and a cancel is
            // noticed at the start.
            if (m_handler != nullptr && m_lineNumber % kProgressLines == 0)
                ReportProgress();
            ++m_lineNumber;
            HandleLine(line);
        }
    }
    catch (...)
    {
        m_reader = nullptr;
        throw;
    }
    m_reader = nullptr;
    // No AXISNAME follows the last operation, so it is closed here.
    FinishOperation();
    return m_operations;
}

void qvSimParser::ReportProgress()
{
    // Cancelling leaves as an exception, which Parse passes on after clearing m_reader.
    if (m_handler->IsCanceled())
        throw misc::qvException(0, kCanceled, nullptr);
    uint64_t position = m_reader->GetConsumed() >> m_progressShift;
    // The shift may be too small for the stream, for instance the initial 0 with more than 2 GiB,
    // so the result is still held to the limit.
    if (position > kProgressLimit)
        position = kProgressLimit;
    m_handler->SetPosition(static_cast<unsigned int>(position));
}

void qvSimParser::HandleLine(char* line)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\0' || *p == '(')
        return;
    // Set before the first check, so that the errors thrown from here on can quote this line.
    m_lineText = p;
    if (*p != '#')
        ThrowSyntax(Syntax::SyntaxError, "a line begins with # or (: " + QuotedLine());
    // Starts after the '#', which makes the keyword token 0 for every handler that calls Tokenize.
    m_lineStart = p + 1;
    m_rest = nullptr;
    // The cursor receives the address of m_rest; RestText and OnMove start reading at that
    // pointer, after the keyword.
    qvSimKeywordCursor cursor(m_keywords, p + 1, &m_rest);
    try
    {
        cursor.Dispatch();
    }
    catch (const misc::qvParserException& e)
    {
        // The tree's refusal of a keyword says nothing of it.
        if (e.GetErrorCode() != 0 || e.GetErrorMessage() != kUnknownKeyword)
            throw;
        // The name is cut at the first blank or tab and keeps its '#': the line "#FOO 1" is
        // reported as unknown keyword "#FOO".
        const char* end = p + 1;
        while (*end != '\0' && *end != ' ' && *end != '\t')
            ++end;
        // The exception is caught as const, so the longer message goes onto a copy, which is then
        // thrown with the place of the line.
        const misc::qvAutoPointer<misc::qvException> named = e.GetCopy();
        named->SetErrorMessage(e.GetErrorMessage() + ": unknown keyword: " + std::string(p, end));
        misc::ThrowAtPlace(*named, Place());
    }
}

std::string qvSimParser::QuotedLine() const
{
    // Null until a first line with content has been reached.
    if (m_lineText == nullptr)
        return std::string();
    std::string line(m_lineText);
    if (line.size() > kSimQuotedLineLength)
        line = line.substr(0, kSimQuotedLineLength) + "...";
    return line;
}

void qvSimParser::ThrowSyntax(int code) const
{
    ThrowSyntax(code, QuotedLine());
}

// Splits the current line at blanks outside quotes and drops the quotes: MOUNTING "a b" c gives
// MOUNTING, a b and c. An empty pair of quotes yields no token, and a tab does not separate.
void qvSimParser::Tokenize()
{
    m_tokens.clear();
    std::string token;
    bool quoted = false;
    bool any = false;
    for (const char* p = m_lineStart; *p != '\0'; ++p)
    {
        if (*p == '"')
            quoted = !quoted;
        else if (*p == ' ' && !quoted)
        {
            if (any)
                m_tokens.push_back(token);
            token.clear();
            any = false;
        }
        else
        {
            token += *p;
            any = true;
        }
    }
    // The last token has no blank after it to push it.
    if (any)
        m_tokens.push_back(token);
}

// Removes every quote and the blanks before the first other character. Blanks inside and at the
// end stay.
std::string qvSimParser::RestText() const
{
    const char* p = m_rest;
    std::string text;
    bool leading = true;
    for (; *p != '\0'; ++p)
    {
        if (*p == '"')
            continue;
        if (leading && *p == ' ')
            continue;
        leading = false;
        text += *p;
    }
    return text;
}

// The caller has to check the token count first, as the index is not tested here. The name before
// '=' serves the error text only; the meaning of a value comes from its position on the line.
double qvSimParser::NamedValue(size_t index, int code) const
{
    const std::vector<std::string> pieces = Split(m_tokens[index], '=');
    if (pieces.size() != 2)
        ThrowSyntax(code);
    double value = 0.0;
    if (!misc::ReadNumber(pieces[1], value))
        ThrowSyntax(code,
                    misc::NumberRefusal(pieces[1], "the value of " + pieces[0], m_tokens[index]));
    return value;
}

std::string qvSimParser::Place() const
{
    return m_fileName.empty() ? "Simulation file, line " + std::to_string(m_lineNumber)
                              : misc::LinePlace(m_fileName, m_lineNumber);
}

void qvSimParser::ThrowSyntax(int code, const std::string& detail) const
{
    Syntax error(m_lineNumber, static_cast<Syntax::Code>(code), nullptr);
    // The construct and its code follow the place.
    const std::string& text = error.GetErrorMessage();
    // Replaces whatever stands before the first ": " by the place of this parser. A text "a: b"
    // with the place P and the detail d becomes "P: b: d"; without a ": " the whole text is kept
    // after the place.
    const std::string::size_type construct = text.find(": ");
    error.SetErrorMessage(Place() +
                          (construct == std::string::npos ? ": " + text : text.substr(construct)) +
                          (detail.empty() ? std::string() : ": " + detail));
    throw error;
}

// Repeats a refusal of the number with the line's place added, which the conversion itself does
// not know.
double qvSimParser::ToNumber(const std::string& text, const std::string& what) const
{
    try
    {
        return misc::ToNumber<double>(text, what);
    }
    catch (const misc::qvException& e)
    {
        misc::ThrowAtPlace(e, Place());
    }
}

// Expects the keyword and two name=value tokens without blanks around '='. "POINT X=1 Y=2" gives 1
// and 2.
void qvSimParser::ReadPoint(int code, double& x, double& y)
{
    Tokenize();
    if (m_tokens.size() != 3)
        ThrowSyntax(code);
    x = NamedValue(1, code);
    y = NamedValue(2, code);
}

// A line with the keyword alone is valid and sets z to 0; more than one value is refused.
void qvSimParser::ReadOptionalZ(int code, double& z)
{
    Tokenize();
    if (m_tokens.size() > 2)
        ThrowSyntax(code);
    z = m_tokens.size() == 2 ? NamedValue(1, code) : 0.0;
}

// The first AXISNAME opens the operation already in progress, so lines before it belong to that
// operation too. Each later one closes the operation before it. The names on the line are not
// read; they come from the first move.
void qvSimParser::OnAxisName()
{
    if (m_firstOperation)
        m_firstOperation = false;
    else
        FinishOperation();
}

void qvSimParser::OnOpComment()
{
    // FinishOperation replaces m_operation, so from the second operation on this line has to come
    // after its AXISNAME.
    m_operation.SetComment(RestText());
}

void qvSimParser::OnToolComment()
{
    m_block.SetComment(RestText());
}

void qvSimParser::OnTransform()
{
    // Works on a copy without the first pair of parentheses, leaving the reader's line intact for
    // error messages.
    std::string line(m_lineStart);
    const size_t open = line.find('(');
    if (open != std::string::npos)
        line.erase(open, 1);
    const size_t close = line.find(')');
    if (close != std::string::npos)
        line.erase(close, 1);
    const std::string saved(line);
    const char* start = m_lineStart;
    // Tokenize reads from m_lineStart, so it is pointed at the copy for this one call. It is put
    // back before any check can throw, because the copy ends with this method.
    m_lineStart = saved.c_str();
    Tokenize();
    m_lineStart = start;
    // The keyword, a name and the values. All sixteen numbers have to form one token, so blanks
    // between them need quotes around the list.
    if (m_tokens.size() != 3)
        ThrowSyntax(Syntax::Transform);
    const std::vector<std::string> values = Split(m_tokens[2], ',');
    if (values.size() != kMatrixValues)
        ThrowSyntax(Syntax::Transform);
    cadcam::qvMatrix<double, 4, 4> matrix;
    for (size_t i = 0; i < kMatrixValues; ++i)
    {
        // Fills the matrix row by row: value 7 has i = 6 and goes to row 1, column 2, counted from
        // 0.
        matrix(i / 4, i % 4) =
            ToNumber(values[i], "value " + std::to_string(i + 1) + " of the matrix");
    }
    m_transforms.push_back(std::make_pair(m_tokens[1], matrix));
}

void qvSimParser::OnMounting()
{
    Tokenize();
    if (m_tokens.size() != 3)
        ThrowSyntax(Syntax::Transform);
    m_mountings.push_back(std::make_pair(m_tokens[1], m_tokens[2]));
}

void qvSimParser::OnToolChange()
{
    Tokenize();
    if (m_tokens.size() != 2 + qvSimToolBlock::kChangeValueCount)
        ThrowSyntax(Syntax::ToolChange);
    // All numbers are converted before anything changes, so a refused line leaves the previous
    // tool block and the count untouched.
    double values[qvSimToolBlock::kChangeValueCount];
    for (int i = 0; i < qvSimToolBlock::kChangeValueCount; ++i)
        values[i] = ToNumber(m_tokens[2 + i], "value " + std::to_string(i + 1) + " of TOOLCHANGE");
    ++m_toolCount;
    // Has to come before SetName, as it builds the previous tool from m_block and then resets that
    // block for the new one.
    CloseToolBlock();
    m_block.SetName(m_tokens[1]);
    m_block.SetChangeValues(values);
    m_blockOpen = true;
}

void qvSimParser::OnToolParams()
{
    Tokenize();
    if (m_tokens.size() != 1 + qvSimToolBlock::kParameterCount)
        ThrowSyntax(Syntax::ToolParams);
    double values[qvSimToolBlock::kParameterCount];
    for (int i = 0; i < qvSimToolBlock::kParameterCount; ++i)
        values[i] = ToNumber(m_tokens[1 + i], "value " + std::to_string(i + 1) + " of TOOLPARAMS");
    m_block.SetParameters(values);
    // The count starts at 0 in each operation, so the parameters of its first tool, or those
    // before any TOOLCHANGE, give the operation number; later tools leave it alone.
    if (m_toolCount < 2)
    {
        // The tests come before the cast because converting a NaN or an out-of-range double to an
        // integer is undefined. 12.7 becomes 12, 3e9 becomes 2147483647 and NaN, the one value
        // unequal to itself, becomes 0.
        const double number = values[3];
        // Out of the 32-bit range the number is cut to its bounds.
        if (number != number)
            m_operationNumber = 0;
        else if (number >= 2147483647.0)
            m_operationNumber = 2147483647L;
        else if (number <= -2147483648.0)
            m_operationNumber = -2147483647L - 1;
        else
            m_operationNumber = static_cast<long>(number);
    }
}

void qvSimParser::OnHolder()
{
    double x = 0.0, y = 0.0;
    ReadPoint(Syntax::Holder, x, y);
    m_block.AddHolderPoint(x, y);
}

void qvSimParser::OnArbor()
{
    double x = 0.0, y = 0.0;
    ReadPoint(Syntax::Arbor, x, y);
    m_block.AddArborPoint(x, y);
}

void qvSimParser::OnCuttingPart()
{
    m_block.BeginPart(qvSimToolBlock::CuttingPart);
}

void qvSimParser::OnNonCuttingPart()
{
    m_block.BeginPart(qvSimToolBlock::NonCuttingPart);
}

void qvSimParser::OnPoint()
{
    double x = 0.0, y = 0.0;
    ReadPoint(Syntax::ProfilePoint, x, y);
    // Lathe points go straight to the block and bypass the profile and the pending arc.
    if (m_block.IsLathe())
    {
        m_block.AddLathePoint(x, y);
        return;
    }
    qvSimParserProfile* profile = m_block.GetCurrentProfile();
    // A point outside every part has no profile to go to.
    if (profile == nullptr)
        ThrowSyntax(Syntax::ProfilePoint);
    // An ARC line only sets its values aside, and this point completes it. POINT 0 0, ARC 5 0 and
    // POINT 10 0 leave one arc entry from (0, 0) to (10, 0) with the values 5 and 0, since the arc
    // carries its start itself.
    if (m_arcPending)
    {
        if (!profile->empty())
            profile->pop_back();
        profile->push_back(misc::qvAutoPointer<qvSimParserProfileInformationStructure>(
            new qvSimParserProfileArc(m_previousX, m_previousY, x, y, m_arcX, m_arcY)));
    }
    else
    {
        profile->push_back(misc::qvAutoPointer<qvSimParserProfileInformationStructure>(
            new qvSimParserProfilePoint(x, y)));
    }
    // Remembered for straight points and arcs alike, as either can be the start of a following
    // arc.
    m_previousX = x;
    m_previousY = y;
    m_arcPending = false;
}

// Adds nothing to the profile; the values wait in m_arcX and m_arcY until the next POINT supplies
// the end.
void qvSimParser::OnArc()
{
    double x = 0.0, y = 0.0;
    ReadPoint(Syntax::ProfileArc, x, y);
    // A lathe contour is a polyline; outside a part an arc has no profile.
    if (m_block.IsLathe() || m_block.GetCurrentProfile() == nullptr)
        ThrowSyntax(Syntax::ProfileArc);
    m_arcX = x;
    m_arcY = y;
    m_arcPending = true;
}

void qvSimParser::OnLatheCuttingPart()
{
    double z = 0.0;
    ReadOptionalZ(Syntax::LatheCuttingPart, z);
    m_block.BeginLatheInsert(z);
}

void qvSimParser::OnLatheHolder()
{
    double z = 0.0;
    ReadOptionalZ(Syntax::LatheHolder, z);
    m_block.BeginLatheHolder(z);
}

void qvSimParser::OnEndContour()
{
    m_block.EndContour();
}

// The three values are taken in the order x, y, z, whatever names the tokens carry.
void qvSimParser::OnExtrusionVector()
{
    Tokenize();
    if (m_tokens.size() != 4)
        ThrowSyntax(Syntax::ExtrusionVector);
    const double x = NamedValue(1, Syntax::ExtrusionVector);
    const double y = NamedValue(2, Syntax::ExtrusionVector);
    const double z = NamedValue(3, Syntax::ExtrusionVector);
    m_block.SetExtrusionVector(x, y, z);
}

void qvSimParser::OnMesh()
{
    // The STL text runs to its "endsolid" and on through the solids that
    // follow it directly; the line after them is the reader's again. Its
    // lines count, so later line numbers stay those of the file.
    std::string text;
    // True while nothing but blank or comment lines has followed the last "endsolid". Without any
    // "endsolid" the loop takes the rest of the stream.
    bool closed = false;
    while (char* line = m_reader->Next())
    {
        if (closed && !IsBlankOrComment(line) && FirstWord(line) != "solid")
        {
            // Done before the line is counted, so Parse gets this line next and counts it once.
            m_reader->PushBack();
            break;
        }
        ++m_lineNumber;
        // The reader has replaced the line end by a zero, so the LF is added again for the STL
        // reader.
        text += line;
        text += '\n';
        // FirstWord lowers the case, so "ENDSOLID part" closes a solid as well.
        if (FirstWord(line) == "endsolid")
            closed = true;
        else if (!IsBlankOrComment(line))
            closed = false;
    }
    std::istringstream stl(text);
    misc::qvAutoPointer<cadcam::qvTMesh<double>> mesh(new cadcam::qvTMesh<double>(kMetric));
    cadcam::ReadASCIISTL(stl, *mesh);
    m_block.SetMesh(mesh);
}

// Scans the line in place, without Tokenize. After the axis values a '#' may open a label and a
// second '#' the attributes: "X=1.5 Y=2 #cut# AF 100" sets two axes, the label "cut" and the feed
// 100.
void qvSimParser::OnMove()
{
    const char* p = m_rest;
    const char* end = m_reader->GetLineEnd();
    // SetAxisValue counts the values of a line with this, so it starts again with every move.
    m_valuePosition = 0;
    for (;;)
    {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            break;
        if (*p == '#')
        {
            ++p;
            const char* hash = nullptr;
            // A text beginning with NCI_ is not kept as a label, but the attributes after its
            // closing '#' are still read.
            if (std::strncmp(p, "NCI_", 4) == 0)
            {
                hash = std::strchr(p, '#');
            }
            else
            {
                hash = std::strchr(p, '#');
                // Without a closing '#' the label runs to the end of the line.
                const char* labelEnd = hash != nullptr ? hash : end;
                while (p < labelEnd && *p == ' ')
                    ++p;
                // A label that is empty or made of blanks leaves m_hasLabel false.
                if (p < labelEnd)
                {
                    m_label.assign(p, labelEnd);
                    m_hasLabel = true;
                }
            }
            if (hash != nullptr)
                ReadAttributes(hash + 1);
            break;
        }
        const char* name = p;
        while (*p != ' ' && *p != '=' && *p != '#' && *p != '\0')
            ++p;
        // Blanks, '#' and the line's end are ruled out above, so an empty name means that a '='
        // stands here.
        if (p == name)
            ThrowSyntax(Syntax::Move, "an axis name is missing");
        m_name.assign(name, p);
        if (*p == '#' || *p == '\0')
            ThrowSyntax(Syntax::Move, "the value of " + m_name + " is missing: " + m_name);
        // Takes any run of blanks and '=', so "X 1.5", "X=1.5" and "X = 1.5" read alike.
        while (*p == ' ' || *p == '=')
            ++p;
        double value = 0.0;
        const char* const after = ValueEnd(p);
        // Catches a separator with nothing behind it, such as "X=" at the end of the line or just
        // before '#'.
        if (after == p)
            ThrowSyntax(Syntax::Move, "the value of " + m_name + " is missing: " + m_name);
        if (!ReadNumber(p, after, value))
        {
            const std::string text(p, after);
            ThrowSyntax(Syntax::Move, misc::NumberRefusal(text, "the value of " + m_name, text));
        }
        p = after;
        // Whatever goes wrong while storing the value is reported as a syntax error of this line.
        try
        {
            SetAxisValue(m_name, value);
        }
        catch (...)
        {
            ThrowSyntax(Syntax::Move);
        }
    }
    EndMove(0.0);
}

// Changes only the members whose tokens occur, so the others keep their value from earlier moves.
// The mask collects which groups were present; unknown tokens are passed over.
void qvSimParser::ReadAttributes(const char* text)
{
    int mask = 0;
    const char* p = text;
    for (;;)
    {
        while (*p == ' ' || *p == '=')
            ++p;
        if (*p == '\0')
            break;
        const char* token = p;
        while (*p != ' ' && *p != '=' && *p != '\0')
            ++p;
        const size_t length = static_cast<size_t>(p - token);
        float* target = nullptr;
        int group = 0;
        if (TokenIs(token, length, "AF", 2))
        {
            target = &m_feedRate;
            group = FeedAttribute;
        }
        else if (TokenIs(token, length, "AS", 2))
        {
            target = &m_spindleSpeed;
            group = SpeedAttribute;
        }
        else if (TokenIs(token, length, "AT", 2))
        {
            target = &m_time;
            group = TimeAttribute;
        }
        if (target != nullptr)
        {
            // "AF 100" and "AF=100" are equal here. A name with no number behind it ends the scan,
            // leaving its member and its mask bit alone.
            while (*p == ' ' || *p == '=')
                ++p;
            if (*p == '\0')
                break;
            const char* number = p;
            while (*p != ' ' && *p != '=' && *p != '\0')
                ++p;
            try
            {
                // The texts of a refusal are made only then.
                if (!misc::ReadNumber(number, p, *target))
                    misc::ToNumber<float>(std::string(number, p),
                                          "the value of " + std::string(token, length));
            }
            catch (const misc::qvException& e)
            {
                misc::ThrowAtPlace(e, Place());
            }
            mask |= group;
            continue;
        }
        if (TokenIs(token, length, "AG0", 3))
        {
            m_rapid = true;
            mask |= RapidAttribute;
        }
        else if (TokenIs(token, length, "AG1", 3))
        {
            m_rapid = false;
            mask |= RapidAttribute;
        }
        else if (TokenIs(token, length, "APH1", 4))
        {
            m_aph = true;
            mask |= AphAttribute;
        }
        else if (TokenIs(token, length, "APH0", 4))
        {
            m_aph = false;
            mask |= AphAttribute;
        }
        else
        {
            static const char* const kKinds[] = {"APR", "ERY", "CNCA", "CCA", "EXT", "RET", "CNT"};
            // The stored kind is the position in the table plus one, so "ERY" gives 2, and 0
            // remains for a move without a kind. The bound has to match the table's length.
            for (int kind = 0; kind < 7; ++kind)
            {
                if (TokenIs(token, length, kKinds[kind], std::strlen(kKinds[kind])))
                {
                    m_moveKind = kind + 1;
                    mask |= KindAttribute;
                    break;
                }
            }
        }
    }
    AttributesRead(mask);
}

void qvSimParser::SetAxisValue(const std::string& name, const double& value)
{
    // The first move of an operation defines its axes and their order. A name given twice gets two
    // columns, and m_axisIndex then points to the later one.
    if (m_firstMove)
    {
        m_axisIndex[name] = m_axisNames.size();
        m_axisNames.push_back(name);
        m_axisValues.push_back(value);
        return;
    }
    // Lines usually repeat the order of the first move, so the name at the same position is tried
    // before the map. After a first move X Y X the map holds column 2 for X, so m_ownIndex is 0
    // for column 0 and a later leading X goes to column 2 through the map.
    const size_t position = m_valuePosition++;
    if (position < m_axisNames.size() && m_ownIndex[position] && m_axisNames[position] == name)
    {
        m_axisValues[position] = value;
        return;
    }
    // A name the first move did not have is ignored. An axis missing from a line keeps its last
    // value.
    const std::unordered_map<std::string, size_t>::const_iterator found = m_axisIndex.find(name);
    if (found != m_axisIndex.end())
        m_axisValues[found->second] = value;
}

// Does nothing with the mask that ReadAttributes passes after each attribute list.
void qvSimParser::AttributesRead(int) {}

void qvSimParser::EndMove(double)
{
    if (m_firstMove)
    {
        m_operation.SetAxisNames(m_axisNames);
        m_firstMove = false;
        // The number of columns is known only now that the whole first line has been read, and it
        // stays fixed until FinishOperation.
        m_move = cadcam::qvEnrichedPostedMove(static_cast<uint32_t>(m_axisNames.size()));
        // Computed after all names are in, because a repeated name moves its map entry to the
        // later column.
        m_ownIndex.assign(m_axisNames.size(), 0);
        for (size_t i = 0; i < m_axisNames.size(); ++i)
            m_ownIndex[i] = m_axisIndex[m_axisNames[i]] == i ? 1 : 0;
    }
    // Every column is written for each move, carried-over ones included, and narrowed from double
    // to float.
    float* values = m_move.GetAxisValues().GetData();
    for (size_t i = 0; i < m_axisValues.size(); ++i)
        values[i] = static_cast<float>(m_axisValues[i]);
    if (m_hasLabel)
    {
        m_move.SetOptionalString(m_label);
        m_hasLabel = false;
    }
    else
    {
        // m_move is reused from move to move, so the label of an earlier move has to be wiped.
        m_move.SetOptionalString(std::string());
    }
    m_move.SetRapid(m_rapid);
    m_move.SetSecondFlag(m_aph);
    m_move.SetFeedRate(m_feedRate);
    m_move.SetSpindleSpeed(m_spindleSpeed);
    m_move.SetKind(m_moveKind);
    m_move.SetTime(m_time);
    m_postedTP->AddMove(m_move);
}

void qvSimParser::CloseToolBlock()
{
    // Without an open block nothing is built or reset, so tool data read before the first
    // TOOLCHANGE stays in m_block for that tool.
    if (!m_blockOpen)
        return;
    m_tools.push_back(m_block.BuildTool());
    m_block.Reset();
    m_blockOpen = false;
}

void qvSimParser::FinishOperation()
{
    // Makes the next move define the axes anew, which is why the names, map and values are emptied
    // with it.
    m_firstMove = true;
    m_axisNames.clear();
    m_axisIndex.clear();
    m_axisValues.clear();
    m_ownIndex.clear();

    // The last tool has no TOOLCHANGE after it. Closing it must precede SetTools, as it appends to
    // m_tools.
    CloseToolBlock();
    m_operation.SetTools(m_tools);
    m_operation.SetEnrichedPostedTP(m_postedTP);
    m_operation.SetNumber(m_operationNumber);
    m_operation.SetTransforms(m_transforms);
    m_operation.SetMountings(m_mountings);
    m_operations.push_back(m_operation);

    m_tools.clear();
    m_transforms.clear();
    m_mountings.clear();
    // A new object rather than an emptied one, as the stored operation was given the old one.
    m_postedTP = misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>(new cadcam::qvEnrichedPostedTP());
    m_toolCount = 0;
    // Also drops tool data read without a TOOLCHANGE, which CloseToolBlock leaves in place and
    // which would otherwise reach the next operation's first tool.
    m_block.Reset();
    m_blockOpen = false;
    // Ends the carry-over at the operation's border: feed, speed, time and both flags start again
    // from zero or false.
    m_feedRate = 0.0f;
    m_spindleSpeed = 0.0f;
    m_time = 0.0f;
    m_rapid = false;
    m_aph = false;
    m_operation = qvVeskanCADCAMInputOperation();
}
