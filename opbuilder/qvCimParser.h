#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// Reads a line-oriented NC text file and hands every line to the command
// registered under its keyword; the commands act on the shared state.
template <class T> class qvCimParser
{
public:
    typedef misc::qvAutoPointer<qvCimParserCommand<T>> CommandPointer;
    // Looked up with the keyword in place, without a copy of it.
    typedef std::map<std::string, CommandPointer, std::less<>> CommandTable;

    explicit qvCimParser(const misc::qvAutoPointer<T>& file);
    qvCimParser(const qvCimParser&) = delete;
    qvCimParser& operator=(const qvCimParser&) = delete;
    virtual ~qvCimParser();

    // Fills the command table; a parser that has none throws 25000.
    virtual void RegisterCommands();
    // Opens the file (2904 when it cannot be), registers the commands and runs
    // the lines in order; the first error ends the parse. Every error of a
    // line names the file and the line, and the word or the line it refused.
    virtual void Parse(const std::string& path);
    // Called after the last line.
    virtual void FinishParsing();

protected:
    // A keyword registered again replaces its command.
    void AddCommand(const std::string& keyword, const CommandPointer& command);
    // Called after the command of each line has run.
    virtual void LineRun(const std::string& keyword);
    // "<file name>, line <n>" of the line read last.
    std::string GetPlace() const;

    misc::qvAutoPointer<T> m_file;
    CommandTable m_commands;

private:
    void RunLine(const std::string& line);

    // The command of the previous line and its keyword; the table owns it.
    std::string m_lastKeyword;
    qvCimParserCommand<T>* m_lastCommand;
    std::string m_path;
    size_t m_lineNumber;
};

extern template class qvCimParser<qvCLFile>;
