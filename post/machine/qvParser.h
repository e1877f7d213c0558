#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvParserException.h"

#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace misc
{

// One keyword's action on the object a parser fills.
template <class T> class qvParserCommand
{
public:
    virtual ~qvParserCommand() = default;
    virtual void Execute(const qvAutoPointer<T>& target, const std::string& line,
                         int lineNumber) = 0;
};

// Splits a stream into lines that end with CR, LF or CR LF, reading in large
// chunks so that a line costs no stream call of its own.
class qvParserLineReader
{
public:
    enum Result
    {
        LINE,
        END,
        // A line longer than the parser takes.
        TOO_LONG,
        // The stream failed before or while it was read.
        FAILED
    };

    // The longest line taken, as a 4,096-character buffer with its
    // terminating zero holds.
    static constexpr std::size_t MaxLineLength = 4095;

    explicit qvParserLineReader(std::istream& stream)
        : m_stream(stream), m_buffer(ChunkSize), m_position(0), m_size(0), m_afterCR(false),
          m_failed(stream.fail())
    {
    }

    Result Next(std::string& line)
    {
        line.clear();
        if (m_failed)
            return FAILED;
        bool any = false;
        for (;;)
        {
            if (m_position == m_size && !Fill())
                return m_failed ? FAILED : (any ? LINE : END);
            // The LF of a CR LF pair ends nothing of its own.
            if (m_afterCR)
            {
                m_afterCR = false;
                if (m_buffer[m_position] == '\n')
                {
                    ++m_position;
                    continue;
                }
            }
            const char* begin = m_buffer.data() + m_position;
            const char* end = m_buffer.data() + m_size;
            const char* stop = begin;
            while (stop != end && *stop != '\n' && *stop != '\r')
                ++stop;
            line.append(begin, stop);
            any = true;
            if (line.size() > MaxLineLength)
                return TOO_LONG;
            m_position = static_cast<std::size_t>(stop - m_buffer.data());
            if (stop != end)
            {
                m_afterCR = *stop == '\r';
                ++m_position;
                return LINE;
            }
        }
    }

private:
    static constexpr std::size_t ChunkSize = 1 << 16;

    bool Fill()
    {
        if (m_stream.eof())
            return false;
        m_stream.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        if (m_stream.bad())
        {
            m_failed = true;
            return false;
        }
        m_position = 0;
        m_size = static_cast<std::size_t>(m_stream.gcount());
        return m_size != 0;
    }

    std::istream& m_stream;
    std::vector<char> m_buffer;
    std::size_t m_position;
    std::size_t m_size;
    bool m_afterCR;
    bool m_failed;
};

// A keyword-driven line parser: each line is dispatched by its first word to
// the command registered for it, which fills the shared target.
template <class T> class qvParser
{
public:
    explicit qvParser(const qvAutoPointer<T>& target) : m_target(target), m_continue(true) {}
    virtual ~qvParser() = default;
    qvParser(const qvParser&) = delete;
    qvParser& operator=(const qvParser&) = delete;

    // Fills the command map; a parser that does not throws 6250.
    virtual void RegisterCommands()
    {
        throw qvParserException(qvParserException::NotImplemented, "Parser not implemented");
    }
    virtual void BeginParse(std::istream&) {}

    // Reads line by line from the stream's position. Empty lines and lines
    // whose first character is "(" are skipped; the others lose their leading
    // blanks and then their leading tabs before they are dispatched.
    virtual void Parse(std::istream& stream)
    {
        BeginParse(stream);
        RegisterCommands();
        qvParserLineReader reader(stream);
        std::string line;
        int lineNumber = 0;
        while (m_continue)
        {
            const qvParserLineReader::Result result = reader.Next(line);
            if (result == qvParserLineReader::END)
                break;
            if (result != qvParserLineReader::LINE)
            {
                OnInvalidInput(lineNumber + 1);
                break;
            }
            OnLineRead();
            ++lineNumber;
            if (line.empty() || line[0] == '(')
                continue;
            std::size_t start = line.find_first_not_of(' ');
            if (start == std::string::npos)
                continue;
            start = line.find_first_not_of('\t', start);
            if (start == std::string::npos)
                continue;
            if (start != 0)
                line.erase(0, start);
            ParseLine(line, lineNumber);
            AfterLine(stream);
        }
        EndParse();
    }

    // Dispatches by the text before the first blank.
    virtual void ParseLine(const std::string& line, int lineNumber)
    {
        const std::size_t blank = line.find(' ');
        const std::string_view keyword(line.data(),
                                       blank == std::string::npos ? line.size() : blank);
        const auto found = m_commands.find(keyword);
        if (found == m_commands.end())
            OnUnknownKeyword(line, lineNumber);
        else
            found->second->Execute(m_target, line, lineNumber);
    }

    virtual void OnUnknownKeyword(const std::string&, const int&)
    {
        throw qvParserException(qvParserException::UnknownKeyword, "Unknown keyword !");
    }
    virtual void EndParse() {}
    virtual void OnLineRead() {}
    // After every dispatched line; clearing the continue flag ends the parse.
    virtual void AfterLine(std::istream&) {}

protected:
    // A line too long, or a stream that failed: every parser must say what
    // that means for its format.
    virtual void OnInvalidInput(int lineNumber) = 0;

    void RegisterCommand(const std::string& keyword,
                         const qvAutoPointer<qvParserCommand<T>>& command)
    {
        m_commands[keyword] = command;
    }
    void SetContinue(bool value) { m_continue = value; }
    const qvAutoPointer<T>& GetTarget() const { return m_target; }

private:
    qvAutoPointer<T> m_target;
    std::map<std::string, qvAutoPointer<qvParserCommand<T>>, std::less<>> m_commands;
    bool m_continue;
};

} // namespace misc
