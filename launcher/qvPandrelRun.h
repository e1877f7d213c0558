#pragma once

#include "launcher/qvSolidArchiveParameters.h"
#include "platform/qvProcess.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pack
{

class qvSolidArchiveProgressHandler;

// One run of the launcher, apart from its window: the parameters, the
// folder, the extraction, the start of the presentation, the wait for it,
// the deletion and the exit status. Errors are shown as message boxes
// (platform::ShowMessageBox), which without a UI go to stderr.
class qvPandrelRun
{
public:
    // Longest command line (program, blank, arguments) in 16-bit units.
    static const size_t kMaxCommandLine = 2047;
    // Poll interval while a started program runs.
    static constexpr int kWaitMilliseconds = 50;

    // The archive is the launcher's own file; the handler, not owned, sees
    // the extraction's progress and may be null.
    qvPandrelRun(const std::u16string& archivePath, qvSolidArchiveProgressHandler* handler);

    // Reads the parameters. A failure is shown as "Error: " and its text;
    // the run then asks the user, with what the parse had stored.
    bool Load();

    const qvSolidArchiveParameters& GetParameters() const { return m_parameters; }
    // Modes 2, 3 and 4 run unattended, every other one asks the user.
    static bool IsUnattendedMode(int32_t mode);
    bool IsUnattended() const { return IsUnattendedMode(m_parameters.GetMode()); }

    // The modes that ask: extracts into the folder the user gave, made
    // (one level) when it does not exist. True when all of it was written.
    bool Extract(const std::u16string& folder);

    // The unattended modes, step by step so that a window can stay
    // responsive in between: the folder (the parameters' one, else a new
    // one in the temporary folder), which GetFolder then names; the
    // extraction; the start. Each returns false once a step has failed, and
    // after a failure the later ones do nothing. From the folder on, SIGINT,
    // SIGTERM and SIGHUP do not end the launcher at once: nothing more is
    // started, a started program gets the signal and is waited for, and the
    // folder goes as the flag says.
    bool ChooseFolder();
    bool ExtractIntoFolder();
    bool StartPresentation();
    // Whether the program started in mode 3 (or the opener of mode 4) still
    // runs; never blocks. It hands on a signal the launcher got.
    bool IsPresentationRunning();
    // Deletes the folder when the flag asks for it and this run made it.
    void Finish();
    // All the unattended steps, waiting for the program by polling.
    void RunUnattended();

    // Marks the run as failed (a dialog closed without extracting).
    void SetFailed() { m_failed = true; }
    const std::u16string& GetFolder() const { return m_parameters.GetFolder(); }
    bool IsFolderCreated() const { return m_created; }
    // 0 when every step succeeded, else 1; 128 + the signal that
    // interrupted the run, as for a program that signal ended.
    int GetExitStatus() const;

    // The arguments of a command line by the Windows rules: blanks and tabs
    // part arguments outside quotes; 2n backslashes before a quote give n
    // and the quote opens or closes a quoted part, 2n+1 give n and a
    // literal quote; two quotes inside a quoted part give one; other
    // backslashes are literal.
    static std::vector<std::u16string> SplitArguments(const std::u16string& text);

private:
    bool MakeFolder(const std::u16string& folder, bool creatingNew);
    bool MakeNewTempFolder();
    bool ExtractAll();
    bool StartProgram();
    bool OpenDocument();
    void ShowError(const std::string& text);
    void ShowStartError(const std::string& text);
    std::string FolderPath() const;
    bool IsInterrupted();

    qvSolidArchiveParameters m_parameters;
    bool m_failed;
    // whether this run made the folder, and so may delete it
    bool m_created;
    // the names the extraction wrote, the only ones that may be started
    std::set<std::u16string> m_extracted;
    platform::ChildProcess m_child;
    std::unique_ptr<platform::TerminationSignals> m_signals;
    // the signal that interrupted the run, 0 for none
    int m_signal = 0;
    bool m_forwarded = false;
};

} // namespace pack
