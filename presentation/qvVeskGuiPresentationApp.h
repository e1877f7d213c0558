#pragma once

#include <string>

// The program of a saved presentation: it loads the GUI library that lies
// beside it, hands the GUI the parameters file named after the program and
// runs the GUI's loop until the GUI's window closes. It has no window of its
// own; its errors are message boxes.
class qvVeskGuiPresentationApp
{
public:
    // Runs the presentation; false in every case, as the program's own loop
    // never runs. The exit code tells how it ended.
    bool InitInstance();
    // 0 once the GUI's loop has ended, 1 after a reported failure.
    int GetExitCode() const { return m_exitCode; }

    // The parameters file of the program at this path: a final ".exe"
    // becomes ".bin", any other name gets ".bin" appended.
    static std::string GetParametersFileName(const std::string& programPath);
    // The GUI library beside the program at this path.
    static std::string GetGuiLibraryFileName(const std::string& programPath);

private:
    void Fail(const std::string& text);

    int m_exitCode = 0;
};
