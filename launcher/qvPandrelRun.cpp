/*
 * Carries out one run: settles on a folder, extracts the archive into it, starts a program or
 * opens a document from it, waits, and deletes the folder if asked. RunUnattended chains the steps
 * and calls Finish however they ended; the steps can also be called one by one in the same order.
 * m_failed and m_signal carry an earlier failure or signal into the later steps, which then do
 * nothing. m_created and m_extracted restrict deleting and starting to what this run itself made.
 */
#include "launcher/qvPandrelRun.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "launcher/qvLauncherPaths.h"
#include "launcher/qvSolidArchive.h"
#include "platform/qvFiles.h"
#include "platform/qvMessageBox.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <thread>

namespace pack
{
namespace
{

const char kCaption[] = "Pandrel";
const char kStartCaption[] = "Error";
const char kOpener[] = "xdg-open";
const char16_t kOpenVerb[] = u"open";
// Enough for every start within one second, and a bound for a folder that
// refuses them all.
const int kMaxFolderAttempts = 10000;
// Only the owner may enter a new temporary folder, since it lies where other users have theirs. A
// folder the user named gets the ordinary mode, which leaves the limits to the umask.
const unsigned kNewFolderMode = 0700;
const unsigned kUserFolderMode = 0777;

std::string Utf8(const std::u16string& text)
{
    std::string result;
    misc::Utf16ToUtf8(text, result);
    return result;
}

std::u16string Utf16(const std::string& text)
{
    std::u16string result;
    misc::Utf8ToUtf16(text, result);
    return result;
}

std::string ExecutionFailed(int error)
{
    return "Execution failed with error " + std::to_string(error) + ": " +
           platform::GetErrorText(error);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

qvPandrelRun::qvPandrelRun(const std::u16string& archivePath,
                           qvSolidArchiveProgressHandler* handler)
    : m_parameters(archivePath, handler), m_failed(false), m_created(false)
{
}

bool qvPandrelRun::IsUnattendedMode(int32_t mode)
{
    // The unsigned subtraction wraps, so one comparison tests both ends: mode 4 gives 2 and
    // passes, mode 5 gives 3 and fails, mode 1 wraps to 4294967295 and fails.
    return static_cast<uint32_t>(mode) - 2u <= 2u;
}

bool qvPandrelRun::Load()
{
    try
    {
        m_parameters.Load();
        return true;
    }
    catch (const misc::qvException& e)
    {
        ShowError(e.GetErrorMessage());
    }
    catch (const std::exception& e)
    {
        ShowError(e.what());
    }
    return false;
}

void qvPandrelRun::ShowError(const std::string& text)
{
    m_failed = true;
    platform::ShowMessageBox(kCaption, "Error: " + text, platform::MessageBoxOk);
}

void qvPandrelRun::ShowStartError(const std::string& text)
{
    m_failed = true;
    platform::ShowMessageBox(kStartCaption, text,
                             platform::MessageBoxOk | platform::MessageBoxIconError);
}

std::string qvPandrelRun::FolderPath() const
{
    std::string path = platform::ToSystemPath(Utf8(GetFolder()));
    // Callers append "/" and a name, so trailing slashes go, except for a lone "/". A relative
    // "out/" becomes the current folder followed by "/out".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty() && path.front() != '/')
        path = platform::GetCurrentFolder() + "/" + path;
    return path;
}

bool qvPandrelRun::MakeFolder(const std::u16string& folder, bool creatingNew)
{
    // FolderPath reads the folder back from the parameters, so it is stored before the attempt;
    // after a failure GetFolder still names the last one tried.
    m_parameters.SetFolder(folder);
    const std::string path = FolderPath();
    const int error = platform::MakeFolder(path, creatingNew ? kNewFolderMode : kUserFolderMode);
    if (error == 0)
    {
        m_created = true;
        return true;
    }
    // A folder that is there already is used, but it stays the user's.
    if (!creatingNew && error == EEXIST && platform::IsExistingDirectory(path))
        return true;
    // A taken name is no error when a new folder is wanted. MakeNewTempFolder sees false with
    // m_failed still clear and tries the next name; any other error is shown here and ends its
    // loop.
    if (!creatingNew || error != EEXIST)
        ShowError("Failed to create extraction folder");
    return false;
}

bool qvPandrelRun::MakeNewTempFolder()
{
    std::u16string base;
    try
    {
        base = misc::GetTempFolder(false) +
               Utf16(std::to_string(static_cast<long long>(std::time(nullptr))));
    }
    catch (const misc::qvException& e)
    {
        ShowError(e.GetErrorMessage());
        return false;
    }
    // The counter moves on past whatever is there, a dangling link too, so
    // that the folder is always one this run made.
    for (int attempt = 0; attempt < kMaxFolderAttempts; ++attempt)
    {
        // With base B the names tried are B, B0, B1 and so on, up to B9998 at the last attempt.
        const std::u16string name = attempt == 0 ? base : base + Utf16(std::to_string(attempt - 1));
        if (MakeFolder(name, true))
            return true;
        if (m_failed)
            return false;
    }
    ShowError("Failed to create extraction folder");
    return false;
}

bool qvPandrelRun::ExtractAll()
{
    try
    {
        m_parameters.ExtractAll();
        // The archive is opened again only for its entry names. They are recorded after the
        // extraction has returned without an exception, so nothing can be started from a partial
        // one.
        const qvSolidArchive archive(m_parameters.GetArchivePath(), qvSolidArchive::kFindStart);
        for (const qvSolidArchiveEntry& entry : archive.GetEntries())
            m_extracted.insert(entry.m_name);
        return true;
    }
    catch (const misc::qvException& e)
    {
        ShowError(e.GetErrorMessage());
    }
    catch (const std::exception& e)
    {
        ShowError(e.what());
    }
    // Nothing of a failed extraction stays in a folder this run made.
    if (m_created)
    {
        DeleteFolderRecursive(Utf16(FolderPath()));
        // Finish tests this flag and so does not try to delete the folder a second time.
        m_created = false;
    }
    return false;
}

bool qvPandrelRun::Extract(const std::u16string& folder)
{
    return MakeFolder(folder, false) && ExtractAll();
}

bool qvPandrelRun::IsInterrupted()
{
    // The first signal seen is kept, so a later one does not change the exit status. Until
    // ChooseFolder has created m_signals nothing is polled, and a run that only calls Extract
    // reports no signal.
    if (m_signal == 0 && m_signals)
        m_signal = platform::TerminationSignals::GetReceived();
    return m_signal != 0;
}

int qvPandrelRun::GetExitStatus() const
{
    // A signal outranks a failure: SIGTERM, number 15, gives 143 even when m_failed is set.
    if (m_signal != 0)
        return 128 + m_signal;
    return m_failed ? 1 : 0;
}

bool qvPandrelRun::ChooseFolder()
{
    // Before the folder exists, so that no signal leaves it behind.
    if (!m_signals)
        m_signals.reset(new platform::TerminationSignals());
    if (m_failed || IsInterrupted())
        return false;
    if (GetFolder().empty())
        return MakeNewTempFolder();
    return MakeFolder(GetFolder(), false);
}

bool qvPandrelRun::ExtractIntoFolder()
{
    return !m_failed && !IsInterrupted() && ExtractAll();
}

bool qvPandrelRun::StartPresentation()
{
    if (m_failed || IsInterrupted())
        return false;
    switch (m_parameters.GetMode())
    {
    case 3:
        return StartProgram();
    case 4:
        return OpenDocument();
    default:
        // Mode 2 only extracts, so there is nothing to start and the step succeeds.
        return true;
    }
}

bool qvPandrelRun::StartProgram()
{
    const std::u16string& program = m_parameters.GetProgram();
    const std::u16string& arguments = m_parameters.GetArguments();
    // The 1 stands for the blank in between: a program name of 47 units leaves room for 1999 units
    // of arguments, as 47 + 1 + 1999 = 2047.
    if (program.size() + 1 + arguments.size() > kMaxCommandLine)
    {
        ShowStartError(ExecutionFailed(E2BIG));
        return false;
    }
    // Only a file the archive put into the folder is run, never one found
    // elsewhere, on a search path, already in the folder or through a link.
    const std::string path = FolderPath() + "/" + Utf8(program);
    // Entry names hold no separators, so a program such as "../x" is never in m_extracted and
    // stops here.
    if (m_extracted.count(program) == 0 || !platform::IsRegularFileNotLink(path))
    {
        ShowStartError(ExecutionFailed(ENOENT));
        return false;
    }
    // The archive keeps no modes.
    if (!platform::MakeExecutable(path))
    {
        ShowStartError(ExecutionFailed(EACCES));
        return false;
    }
    // By convention the first argument is the program's own path; the split arguments follow it.
    std::vector<std::string> argv{path};
    for (const std::u16string& argument : SplitArguments(arguments))
        argv.push_back(Utf8(argument));
    const int error = m_child.Start(path, argv, FolderPath(), false);
    if (error != 0)
    {
        ShowStartError(ExecutionFailed(error));
        return false;
    }
    return true;
}

bool qvPandrelRun::OpenDocument()
{
    // The desktop's opener knows one action, opening.
    const std::u16string& verb = m_parameters.GetArguments();
    if (!verb.empty() && verb != kOpenVerb)
    {
        ShowStartError("Failed to start presentation.");
        return false;
    }
    const std::u16string& document = m_parameters.GetProgram();
    const std::string path = FolderPath() + "/" + Utf8(document);
    if (m_extracted.count(document) == 0 || !platform::IsRegularFileNotLink(path))
    {
        ShowStartError("The specified file was not found.");
        return false;
    }
    if (m_child.Start(kOpener, {kOpener, path}, FolderPath(), true) != 0)
    {
        ShowStartError("Failed to start presentation.");
        return false;
    }
    return true;
}

// Meant to be polled. A signal is offered to the program on each call until SendSignal reports
// success, then no more. Once the opener has failed, ShowStartError sets m_failed, which keeps
// later calls from showing the message again.
bool qvPandrelRun::IsPresentationRunning()
{
    if (m_child.IsRunning())
    {
        // Ended by a signal, the launcher would leave the program running
        // without it and its folder behind: the program gets the signal.
        if (IsInterrupted() && !m_forwarded)
            m_forwarded = m_child.SendSignal(m_signal);
        return true;
    }
    // The opener hands the document on and ends; its failure is the start's.
    if (m_parameters.GetMode() == 4 && m_child.IsStarted() && m_child.GetExitStatus() != 0 &&
        !m_failed && !IsInterrupted())
        ShowStartError("Failed to start presentation.");
    return false;
}

void qvPandrelRun::Finish()
{
    // The wait comes before the deletion because the program may still be using files in the
    // folder.
    m_child.Wait();
    // Only a folder this run made is deleted; the failure is silent but
    // makes the run fail.
    if (m_created && m_parameters.GetDeleteFlag() != 0)
    {
        if (!DeleteFolderRecursive(Utf16(FolderPath())))
            m_failed = true;
        m_created = false;
    }
    // A signal that arrived during the wait or the deletion still has to reach GetExitStatus.
    IsInterrupted();
}

void qvPandrelRun::RunUnattended()
{
    // The chain stops at the first step that fails, but Finish still runs, so a folder made before
    // the failure is deleted when the flag asks for it.
    if (ChooseFolder() && ExtractIntoFolder() && StartPresentation())
    {
        while (IsPresentationRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMilliseconds));
    }
    Finish();
}

// Each turn of the inner loop takes a run of backslashes with what follows it, or one plain
// character. For a\\"b c" d, the two backslashes give one and the quote opens a quoted part, the
// blank inside is kept, the next quote closes the part and the blank after it ends the argument:
// the result is a\b c and d. A quote left open runs to the end of the text.
std::vector<std::u16string> qvPandrelRun::SplitArguments(const std::u16string& text)
{
    std::vector<std::u16string> arguments;
    size_t i = 0;
    const size_t n = text.size();
    for (;;)
    {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::u16string argument;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(text[i])))
        {
            size_t backslashes = 0;
            while (i + backslashes < n && text[i + backslashes] == u'\\')
                ++backslashes;
            if (i + backslashes < n && text[i + backslashes] == u'"')
            {
                argument.append(backslashes / 2, u'\\');
                i += backslashes;
                if (backslashes % 2 == 1)
                {
                    argument += u'"';
                    ++i;
                }
                else if (quoted && i + 1 < n && text[i + 1] == u'"')
                {
                    // The quoted part stays open after a doubled quote: "a""b" gives the single
                    // argument a"b.
                    argument += u'"';
                    i += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++i;
                }
            }
            else if (backslashes > 0)
            {
                argument.append(backslashes, u'\\');
                i += backslashes;
            }
            else
            {
                argument += text[i];
                ++i;
            }
        }
        // The argument is added even when it is empty, so a pair of quotes alone passes an empty
        // argument.
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace pack
