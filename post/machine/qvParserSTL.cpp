/*
 * Turns ASCII STL text into a triangle mesh and tells binary STL files from text ones.
 * ReadASCIISTL makes a qvSTLFile, which the parser's commands fill line by line, and builds the
 * mesh from its lists at the end. The commands share nothing but that object: its flags for an
 * open solid, facet and loop decide which keyword may come next. A facet leaves its normal there,
 * the vertices gather there, and the triangle is added when the loop closes. Syntax errors leave
 * as qvSTLParserException, unreadable numbers as qvmiscException.
 */
#include "post/machine/qvParserSTL.h"

#include "foundation/geometry/qvMeshSTLWriter.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvSTLParserException.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace cadcam
{

namespace
{

constexpr uint32_t kBadNumber = 2579;
// A binary file starts with 80 free bytes and a four-byte facet count, 84 in all. Each facet then
// takes 50: twelve four-byte floats and two attribute bytes.
constexpr uint64_t kBinaryHeaderSize = 84;
constexpr uint64_t kBinaryFacetSize = 50;
constexpr std::size_t kCountOffset = 80;

[[noreturn]] void ThrowSTL(uint32_t code)
{
    throw qvSTLParserException(code);
}

// A number as sscanf "%lf" reads it (leading white space, an optional sign,
// the longest prefix that is a number, the rest ignored), but in the C
// locale whatever the process's, so that a comma locale cannot cut 1.5 to 1.
double ReadNumber(std::string_view token)
{
    const char* first = token.data();
    const char* last = first + token.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    // from_chars accepts a leading minus but no plus, so the sign is taken off here and put back
    // at the return.
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-'))
    {
        negative = *first == '-';
        ++first;
        // from_chars takes no sign of its own after ours.
        if (first != last && (*first == '+' || *first == '-'))
            throw qvmiscException(kBadNumber);
    }
    double value = 0.0;
    // An empty token, or one that does not start with a number, gives invalid_argument and ends in
    // the last throw.
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Beyond double: what strtod gives, infinity or zero.
        long double wide = 0.0L;
        // The first call left value untouched and does not tell too large from too small. Where
        // long double has the wider range, it can still read the number, and the cast then gives 0
        // for 1e-400.
        const std::from_chars_result again = std::from_chars(first, last, wide);
        if (again.ec == std::errc())
            value = static_cast<double>(wide);
        else
        {
            // Too far out even for long double, so the sign of the exponent decides: 1e-5000 gives
            // 0 and 1e5000 infinity. The search stops at again.ptr, the end of the number, so that
            // an e in the ignored rest is not taken for an exponent.
            const char* exponent =
                std::find_if(first, again.ptr, [](char c) { return c == 'e' || c == 'E'; });
            const bool small =
                exponent != again.ptr && exponent + 1 != again.ptr && exponent[1] == '-';
            value = small ? 0.0 : std::numeric_limits<double>::infinity();
        }
    }
    else if (result.ec != std::errc())
        throw qvmiscException(kBadNumber);
    return negative ? -value : value;
}

template <class T> using Command = misc::qvParserCommand<qvSTLFile<T>>;
template <class T> using Target = misc::qvAutoPointer<qvSTLFile<T>>;

// Words split at blanks, runs of blanks giving no empty word; a line with a
// double quote, which toggles quoting and is dropped, goes through the
// tokenizer. The others are cut in place: a line costs no allocation.
class Tokens
{
public:
    Tokens() : m_tokenizer(" ", "\"", true), m_count(0) {}

    // Without quotes the words are views into line, so line must stay alive and unchanged while
    // they are read. Only blanks separate; a tab stays part of its word.
    const Tokens& Split(const std::string& line)
    {
        m_count = 0;
        if (line.find('"') != std::string::npos)
        {
            m_tokenizer.Parse(line);
            m_count = m_tokenizer.GetSize();
            for (std::size_t i = 0; i < std::min(m_count, MaxWords); ++i)
                m_words[i] = m_tokenizer[static_cast<unsigned>(i)];
            return *this;
        }
        const std::size_t size = line.size();
        std::size_t begin = 0;
        for (;;)
        {
            // For "vertex 1  2 3" the words start at 0, 7, 10 and 12. After the last one begin
            // equals the size, the search finds nothing and the loop ends with a count of 4.
            begin = line.find_first_not_of(' ', begin);
            if (begin == std::string::npos)
                break;
            std::size_t end = line.find(' ', begin);
            if (end == std::string::npos)
                end = size;
            if (m_count < MaxWords)
                m_words[m_count] = std::string_view(line.data() + begin, end - begin);
            // Counted beyond the words kept, so that the commands' size tests see the true number
            // of words.
            ++m_count;
            begin = end;
        }
        return *this;
    }

    std::size_t GetSize() const { return m_count; }
    // Only the first MaxWords words are kept; no command reads further.
    std::string_view operator[](std::size_t index) const { return m_words[index]; }

private:
    static constexpr std::size_t MaxWords = 8;

    misc::qvStringTokenizer m_tokenizer;
    std::array<std::string_view, MaxWords> m_words;
    std::size_t m_count;
};

// Takes the three words after the keyword. The caller must have checked the word count first: the
// words are not cleared between lines, so a short line would yield those of an earlier one.
template <class T> qvTPoint3d<T> ReadPoint(const Tokens& tokens)
{
    return qvTPoint3d<T>(static_cast<T>(ReadNumber(tokens[1])),
                         static_cast<T>(ReadNumber(tokens[2])),
                         static_cast<T>(ReadNumber(tokens[3])));
}

// Shared by "endloop" and "end loop". The triangle is made here, not at the end of the facet.
template <class T> void EndLoop(qvSTLFile<T>& file)
{
    if (!file.IsInLoop())
        ThrowSTL(qvSTLParserException::InvalidSyntax);
    file.SetInLoop(false);
    file.CloseLoop();
}

template <class T> void EndFacet(qvSTLFile<T>& file)
{
    if (!file.IsInFacet())
        ThrowSTL(qvSTLParserException::InvalidSyntax);
    file.SetInFacet(false);
}

template <class T> void EndSolid(qvSTLFile<T>& file)
{
    if (!file.IsInSolid())
        ThrowSTL(qvSTLParserException::InvalidSyntax);
    file.SetInSolid(false);
}

} // namespace

// The eight commands, registered under nine keywords. The name after
// "solid" and "endsolid" is ignored.
template <class T> class qvParserCmdSolid : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string&, int) override
    {
        // Solids do not nest, but one may follow another once it is closed; their triangles gather
        // in the same lists.
        if (target->IsInSolid())
            ThrowSTL(qvSTLParserException::InvalidSyntax);
        target->SetInSolid(true);
    }
};

// The second word, normally "normal", is not checked.
template <class T> class qvParserCmdFacet : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string& line, int) override
    {
        const Tokens& tokens = m_tokens.Split(line);
        // "facet normal 0 0 1" has five words, and the normal is taken from the last three.
        if (tokens.GetSize() != 5)
            ThrowSTL(qvSTLParserException::FacetParameters);
        const qvTPoint3d<T> normal(static_cast<T>(ReadNumber(tokens[2])),
                                   static_cast<T>(ReadNumber(tokens[3])),
                                   static_cast<T>(ReadNumber(tokens[4])));
        // Only a facet within a facet is refused here. One outside a solid is caught at its first
        // vertex, which asks for all three flags.
        if (target->IsInFacet())
            ThrowSTL(qvSTLParserException::InvalidSyntax);
        target->SetInFacet(true);
        // Kept in the file object until the loop closes, when it goes with the triangle.
        target->SetNormal(normal);
    }

private:
    Tokens m_tokens;
};

// "outer loop", "outerloop", and an outer line of three or more words.
template <class T> class qvParserCmdOuter : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string& line, int) override
    {
        const Tokens& tokens = m_tokens.Split(line);
        // Only a line of exactly two words is tested; "outerloop" is a single word and passes. The
        // comparison can be in lower case because ParseLine has lowered the line.
        if (tokens.GetSize() == 2 && tokens[1] != "loop")
            ThrowSTL(qvSTLParserException::NoOuterLoop);
        if (target->IsInLoop())
            ThrowSTL(qvSTLParserException::InvalidSyntax);
        target->SetInLoop(true);
    }

private:
    Tokens m_tokens;
};

// Adds one corner to the open loop. The line must have four words, the keyword and three
// coordinates, and its numbers are read before the block flags are tested, so a bad number is
// reported ahead of a misplaced vertex.
template <class T> class qvParserCmdVertex : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string& line, int) override
    {
        const Tokens& tokens = m_tokens.Split(line);
        if (tokens.GetSize() != 4)
            ThrowSTL(qvSTLParserException::VertexParameters);
        const qvTPoint3d<T> vertex = ReadPoint<T>(tokens);
        if (!target->IsInSolid() || !target->IsInFacet() || !target->IsInLoop())
            ThrowSTL(qvSTLParserException::InvalidSyntax);
        target->AddLoopVertex(vertex);
    }

private:
    Tokens m_tokens;
};

template <class T> class qvParserCmdEndLoop : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string& line, int) override
    {
        // Unlike "endsolid", which may carry a name, this keyword must stand alone.
        if (m_tokens.Split(line).GetSize() > 1)
            ThrowSTL(qvSTLParserException::EndLoopFollowed);
        EndLoop(*target);
    }

private:
    Tokens m_tokens;
};

template <class T> class qvParserCmdEndFacet : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string& line, int) override
    {
        if (m_tokens.Split(line).GetSize() > 1)
            ThrowSTL(qvSTLParserException::EndFacetFollowed);
        EndFacet(*target);
    }

private:
    Tokens m_tokens;
};

template <class T> class qvParserCmdEndSolid : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string&, int) override { EndSolid(*target); }
};

// "end loop", "end facet" and "end solid", further words ignored; "end"
// alone does nothing.
template <class T> class qvParserCmdEndBlock : public Command<T>
{
public:
    void Execute(const Target<T>& target, const std::string& line, int) override
    {
        const Tokens& tokens = m_tokens.Split(line);
        if (tokens.GetSize() < 2)
            return;
        // The words below must be in upper case to match, although the line itself arrives in
        // lower case.
        const std::string word = misc::TrimAndUpper(std::string(tokens[1]));
        if (word == "LOOP")
            EndLoop(*target);
        else if (word == "FACET")
            EndFacet(*target);
        else if (word == "SOLID")
            EndSolid(*target);
        else
            ThrowSTL(qvSTLParserException::UnknownEnd);
    }

private:
    Tokens m_tokens;
};

// Starts with no block open, so a stream without any lines passes EndParse with no triangle added.
template <class T>
qvSTLFile<T>::qvSTLFile()
    : m_lists(CreateMeshBuildLists<T>()), m_loopVertexCount(0), m_normal(0, 0, 0), m_inFacet(false),
      m_inLoop(false), m_inSolid(false)
{
}

template <class T> void qvSTLFile<T>::SetInLoop(bool value)
{
    // Only opening a loop resets the count. Closing must leave it alone, because EndLoop clears
    // the flag before CloseLoop reads the count.
    m_inLoop = value;
    if (value)
        m_loopVertexCount = 0;
}

// Five vertices store the first three and take the count through 1, 2, 3, 4 and 4. Stopping at 4
// keeps the array within bounds and the count from ever wrapping round to a valid 3.
template <class T> void qvSTLFile<T>::AddLoopVertex(const qvTPoint3d<T>& vertex)
{
    if (m_loopVertexCount < 3)
        m_loopVertices[m_loopVertexCount] = vertex;
    // Counted on, so that a fourth vertex is refused when the loop closes.
    if (m_loopVertexCount <= 3)
        ++m_loopVertexCount;
}

// Accepts exactly three vertices. The count is taken and reset before the test, so it is back at
// zero even when this throws. A facet with several loops gives one triangle for each, all with the
// same normal.
template <class T> void qvSTLFile<T>::CloseLoop()
{
    const unsigned int count = m_loopVertexCount;
    m_loopVertexCount = 0;
    if (count != 3)
        ThrowSTL(qvSTLParserException::TriangleReadFailed);
    AddMeshTriangle(m_lists, m_loopVertices[0], m_loopVertices[1], m_loopVertices[2], m_normal);
}

template <class T>
qvParserSTL<T>::qvParserSTL(const misc::qvAutoPointer<qvSTLFile<T>>& target)
    : misc::qvParser<qvSTLFile<T>>(target), m_solidClosed(false)
{
}

// Called by Parse before the first line is read. Keywords must be registered in lower case, since
// ParseLine lowers each line before the lookup. Each command has its own object and so its own
// word buffer.
template <class T> void qvParserSTL<T>::RegisterCommands()
{
    this->RegisterCommand("solid", misc::qvAutoPointer<Command<T>>(new qvParserCmdSolid<T>()));
    this->RegisterCommand("facet", misc::qvAutoPointer<Command<T>>(new qvParserCmdFacet<T>()));
    this->RegisterCommand("outer", misc::qvAutoPointer<Command<T>>(new qvParserCmdOuter<T>()));
    this->RegisterCommand("outerloop", misc::qvAutoPointer<Command<T>>(new qvParserCmdOuter<T>()));
    this->RegisterCommand("vertex", misc::qvAutoPointer<Command<T>>(new qvParserCmdVertex<T>()));
    this->RegisterCommand("endloop", misc::qvAutoPointer<Command<T>>(new qvParserCmdEndLoop<T>()));
    this->RegisterCommand("endfacet",
                          misc::qvAutoPointer<Command<T>>(new qvParserCmdEndFacet<T>()));
    this->RegisterCommand("endsolid",
                          misc::qvAutoPointer<Command<T>>(new qvParserCmdEndSolid<T>()));
    this->RegisterCommand("end", misc::qvAutoPointer<Command<T>>(new qvParserCmdEndBlock<T>()));
}

template <class T> void qvParserSTL<T>::ParseLine(const std::string& line, int lineNumber)
{
    // The copy is a member so that its storage can be reused from line to line.
    m_lowered = line;
    misc::ToLower(m_lowered);
    if (m_solidClosed)
    {
        // Only another solid may follow a closed one; anything else ends the
        // text the reader takes.
        m_solidClosed = false;
        // Without a blank the position is npos and the whole line is compared. "solid part" and
        // "solid" both go on; "solids" does not.
        const std::size_t blank = m_lowered.find(' ');
        if (m_lowered.compare(0, blank, "solid") != 0)
        {
            // Parse still calls AfterLine and then EndParse. No block is open at this point, so
            // text after the last solid ends the reading without an error.
            this->SetContinue(false);
            return;
        }
    }
    misc::qvParser<qvSTLFile<T>>::ParseLine(m_lowered, lineNumber);
}

// Runs after dispatched lines only, so empty lines and those starting with "(" between two solids
// change nothing. It looks at the flags and not at the keyword, which makes "endsolid" and "end
// solid" count alike.
template <class T> void qvParserSTL<T>::AfterLine(std::istream&)
{
    if (!this->GetTarget()->IsInAnyBlock())
        m_solidClosed = true;
}

// Text that stops inside a block, for instance with its "endsolid" missing, is refused as a whole
// instead of giving part of a mesh.
template <class T> void qvParserSTL<T>::EndParse()
{
    if (this->GetTarget()->IsInAnyBlock())
        ThrowSTL(qvSTLParserException::InvalidFormat);
}

// An overlong line and a failed stream end alike. The throw also leaves Parse at once, so EndParse
// is not reached.
template <class T> void qvParserSTL<T>::OnInvalidInput(int)
{
    ThrowSTL(qvSTLParserException::InvalidFormat);
}

template <class T> void ReadASCIISTL(std::istream& stream, qvContainerMesh<T>& mesh)
{
    const misc::qvAutoPointer<qvSTLFile<T>> file(new qvSTLFile<T>());
    qvParserSTL<T> parser(file);
    parser.Parse(stream);
    // The mesh is touched only after the whole text has been parsed; if the parser throws, it is
    // as the caller passed it.
    FillMeshFromBuildLists(mesh, file->GetLists());
}

namespace
{

// Paths reach the system with '/' separators.
std::string SystemPath(const misc::qvFileName& file)
{
    std::string path = file.GetFilePath();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Ignores case. The size of the array includes its terminating zero, hence the 1 taken off in both
// tests.
bool BeginsWithSolid(const char* bytes, std::size_t size)
{
    static const char kSolid[] = "solid";
    if (size < sizeof(kSolid) - 1)
        return false;
    for (std::size_t i = 0; i + 1 < sizeof(kSolid); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(bytes[i])) != kSolid[i])
            return false;
    }
    return true;
}

} // namespace

// Decides by size first and by the opening word second. A file that cannot be measured, opened or
// read, or that is shorter than a binary header, counts as not binary.
bool IsBinarySTLFile(const misc::qvFileName& file)
{
    const std::string path = SystemPath(file);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < kBinaryHeaderSize)
        return false;

    std::ifstream stream(path, std::ios::in | std::ios::binary);
    std::array<char, kBinaryHeaderSize> header;
    if (!stream.read(header.data(), static_cast<std::streamsize>(header.size())))
        return false;
    uint32_t count = 0;
    // The count is stored lowest byte first. Building it from the highest byte down gives the same
    // value on any host: 0C 00 00 00 becomes 12.
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | static_cast<unsigned char>(header[kCountOffset + i]);
    // 12 facets give 84 + 50 * 12 = 684 bytes. The product is formed in 64 bits, as the largest
    // counts would overflow 32.
    const uint64_t expected = kBinaryHeaderSize + kBinaryFacetSize * count;
    // An exact match is binary even if the header begins with "solid", which binary files may do.
    // Only a file with bytes to spare is judged by that word, and a file shorter than its count
    // demands is not binary.
    if (size == expected)
        return true;
    return size > expected && !BeginsWithSolid(header.data(), header.size());
}

// One keyword anywhere is enough, even inside a longer word. The search is case-sensitive, so it
// finds keywords in lower case only.
bool IsASCIISTLText(const std::string& text)
{
    static const char* const kKeywords[] = {"solid",  "facet",   "normal",   "outer",   "loop",
                                            "vertex", "endloop", "endfacet", "endsolid"};
    for (const char* keyword : kKeywords)
    {
        if (text.find(keyword) != std::string::npos)
            return true;
    }
    return false;
}

// Does not report a failed opening; the caller can test the stream. If it is handed to
// ReadASCIISTL all the same, the line reader sees the failure and InvalidFormat is thrown.
void OpenSTLFile(const misc::qvFileName& file, bool binary, std::ifstream& stream)
{
    stream.open(SystemPath(file), binary ? std::ios::in | std::ios::binary : std::ios::in);
}

void WriteSTLFile(const misc::qvFileName& file, const qvTMesh<float>& mesh, bool binary)
{
    WriteMeshSTL(misc::qvFileName(SystemPath(file), false), mesh, binary);
}

// The template bodies are in this source, so the types listed here are the ones other sources can
// link against.
template class qvSTLFile<float>;
template class qvSTLFile<double>;
template class qvParserSTL<float>;
template class qvParserSTL<double>;
template void ReadASCIISTL<float>(std::istream&, qvContainerMesh<float>&);
template void ReadASCIISTL<double>(std::istream&, qvContainerMesh<double>&);

} // namespace cadcam
