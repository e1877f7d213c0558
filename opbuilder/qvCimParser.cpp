#include "opbuilder/qvCimParser.h"

#include <algorithm>
#include <ios>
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

// Lines are read in pieces that fill this buffer, its last byte kept for the
// terminating zero; a full piece means that the line goes on.
const std::streamsize kLineBufferSize = 16384;
const std::streamsize kPieceLength = kLineBufferSize - 1;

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

// Reads the next whole line without its line break into line; false at the
// end of the input. Characters are kept as read, zero bytes included.
bool ReadLine(std::istream& in, std::vector<char>& buffer, std::string& line)
{
    line.clear();
    bool readAny = false;
    for (;;)
    {
        in.getline(buffer.data(), kLineBufferSize);
        // A read error (a file that vanished, text its encoding cannot
        // decode) must not pass for the end of the file.
        if (in.bad())
            ThrowFileNotOpened();
        const std::streamsize extracted = in.gcount();
        const bool atLineBreak = !in.fail() && !in.eof();
        const std::streamsize stored = atLineBreak ? extracted - 1 : extracted;
        readAny = readAny || extracted > 0;
        line.append(buffer.data(), static_cast<size_t>(stored));
        if (in.fail() && !in.eof() && stored == kPieceLength)
        {
            in.clear();
            continue;
        }
        return readAny;
    }
}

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

    std::vector<char> buffer(static_cast<size_t>(kLineBufferSize));
    std::string line;
    m_path = path;
    m_lineNumber = 0;
    while (ReadLine(in, buffer, line))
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
        const typename CommandTable::iterator found = m_commands.find(command.substr(0, length));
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
