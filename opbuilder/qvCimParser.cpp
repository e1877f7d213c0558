#include "opbuilder/qvCimParser.h"

#include <algorithm>
#include <cstring>
#include <ios>
#include <string_view>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvmiscException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "post/library/qvPostException.h"

namespace
{

const uint32_t kFileNotOpened = 2904;
const char* const kFileNotOpenedText = "File could not be open";

const char kCommentMark = '(';
const char kBlank = ' ';

// post::qvPostException "Unknown definition for QV_MACHMOVE", of a line.
const uint32_t kMachineMoveUnknown = 5052;

// The longest piece of a line that an error repeats.
const std::string::size_type kQuotedLineLength = 60;

// A command's error that is only the text of its table gets the line it
// refused after it, so that the user sees the word; errors that already say
// what is wrong (numbers, axes) and those of posting keep their texts.
std::string WithLine(const misc::qvException& e, const std::string& line)
{
    const std::string& text = e.GetErrorMessage();
    const bool tableText = dynamic_cast<const qvCimCLParserException*>(&e) != nullptr
                               ? text == qvCimCLParserException::GetCodeText(e.GetErrorCode())
                               : dynamic_cast<const post::qvPostException*>(&e) != nullptr &&
                                     e.GetErrorCode() == kMachineMoveUnknown;
    if (!tableText)
        return text;
    const std::string::size_type first = line.find_first_not_of(kBlank);
    std::string quoted = first == std::string::npos ? std::string() : line.substr(first);
    if (quoted.size() > kQuotedLineLength)
        quoted = quoted.substr(0, kQuotedLineLength) + "...";
    return text + ": " + quoted;
}

[[noreturn]] void ThrowFileNotOpened()
{
    throw misc::qvException(kFileNotOpened, kFileNotOpenedText, nullptr);
}

// The lines of a stream, read in large blocks. Characters are kept as read,
// zero bytes included; the line break is not part of the line.
class LineBlocks
{
public:
    explicit LineBlocks(std::istream& in) : m_in(in), m_block(kBlockSize), m_next(0), m_end(0) {}

    // The next whole line into line; false at the end of the input.
    bool Next(std::string& line)
    {
        line.clear();
        bool readAny = false;
        for (;;)
        {
            const char* const begin = m_block.data() + m_next;
            const size_t available = m_end - m_next;
            const void* const lf = std::memchr(begin, '\n', available);
            if (lf != nullptr)
            {
                const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
                line.append(begin, length);
                m_next += length + 1;
                return true;
            }
            line.append(begin, available);
            readAny = readAny || available != 0;
            m_next = m_end = 0;
            if (!Fill())
                return readAny;
        }
    }

private:
    static const size_t kBlockSize = 1 << 20;

    bool Fill()
    {
        if (m_in.eof())
            return false;
        m_in.read(m_block.data(), static_cast<std::streamsize>(m_block.size()));
        // A read error (a file that vanished, text its encoding cannot
        // decode) must not pass for the end of the file.
        if (m_in.bad())
            ThrowFileNotOpened();
        m_end = static_cast<size_t>(m_in.gcount());
        return m_end != 0;
    }

    std::istream& m_in;
    std::vector<char> m_block;
    size_t m_next;
    size_t m_end;
};

} // namespace

template <class T>
qvCimParser<T>::qvCimParser(const misc::qvAutoPointer<T>& file)
    : m_file(file), m_lastCommand(nullptr), m_lineNumber(0)
{
}

template <class T> qvCimParser<T>::~qvCimParser() = default;

template <class T> void qvCimParser<T>::RegisterCommands()
{
    throw qvCimCLParserException(qvCimCLParserException::PARSER_NOT_IMPLEMENTED);
}

template <class T> void qvCimParser<T>::Parse(const std::string& path)
{
    // A folder opens for reading here but is no file of commands.
    if (misc::qvFileSystem::DirectoryExists(path))
        ThrowFileNotOpened();
    misc::qvIFStream in(path.c_str(), std::ios_base::in);
    if (!in.is_open())
        ThrowFileNotOpened();

    RegisterCommands();

    LineBlocks lines(in);
    std::string line;
    m_path = path;
    m_lineNumber = 0;
    while (lines.Next(line))
    {
        ++m_lineNumber;
        try
        {
            RunLine(line);
        }
        catch (const misc::qvException& e)
        {
            // Every error of a line names the file and the line.
            const misc::qvAutoPointer<misc::qvException> placed = e.GetCopy();
            placed->SetErrorMessage(WithLine(e, line));
            misc::ThrowAtPlace(*placed, GetPlace());
        }
    }

    FinishParsing();
}

template <class T> void qvCimParser<T>::FinishParsing() {}

template <class T> void qvCimParser<T>::LineRun(const std::string&) {}

template <class T> std::string qvCimParser<T>::GetPlace() const
{
    return misc::LinePlace(m_path, m_lineNumber);
}

template <class T>
void qvCimParser<T>::AddCommand(const std::string& keyword, const CommandPointer& command)
{
    m_commands[keyword] = command;
    // The replaced command may be the one kept for the next line.
    m_lastCommand = nullptr;
}

template <class T> void qvCimParser<T>::RunLine(const std::string& line)
{
    // A comment begins in the first column; after a blank a "(" is a keyword.
    if (line.empty() || line[0] == kCommentMark)
        return;
    // Only the space is a blank: a tab stays part of the keyword.
    const std::string::size_type first = line.find_first_not_of(kBlank);
    if (first == std::string::npos)
        return;
    // Most lines start in the first column and need no copy.
    const std::string trimmed = first == 0 ? std::string() : line.substr(first);
    const std::string& command = first == 0 ? line : trimmed;
    const std::string::size_type length = std::min(command.find(kBlank), command.size());
    // Files hold long runs of one command: the last one found is tried first.
    if (m_lastCommand == nullptr || m_lastKeyword.size() != length ||
        command.compare(0, length, m_lastKeyword) != 0)
    {
        const typename CommandTable::iterator found =
            m_commands.find(std::string_view(command.data(), length));
        if (found == m_commands.end())
        {
            qvCimCLParserException error(qvCimCLParserException::UNKNOWN_KEYWORD);
            error.SetErrorMessage(error.GetErrorMessage() + ": " + command.substr(0, length));
            throw error;
        }
        // A keyword without command object is a null access.
        qvCimParserCommand<T>& next = *found->second;
        m_lastKeyword = found->first;
        m_lastCommand = &next;
    }
    m_lastCommand->ParseLine(m_file, command);
    LineRun(m_lastKeyword);
}

template class qvCimParser<qvCLFile>;
