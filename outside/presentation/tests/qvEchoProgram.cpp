// A presentation program for the tests: writes its arguments, one a line,
// and then its working folder to the file $QV_ECHO_OUTPUT. With
// $QV_ECHO_LINK it first plants a link "planted" to that path in its folder;
// with $QV_ECHO_PID it writes its process id to that file; with
// $QV_ECHO_WAIT it then waits until that file exists; it ends with the
// status $QV_ECHO_EXIT, else 0.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (const char* target = std::getenv("QV_ECHO_LINK"))
        fs::create_symlink(target, "planted");
    if (const char* output = std::getenv("QV_ECHO_OUTPUT"))
    {
        // Put under its name whole, so that a watcher never reads half.
        const std::string partial = std::string(output) + ".part";
        {
            std::ofstream out(partial, std::ios::binary);
            for (int i = 0; i < argc; ++i)
                out << argv[i] << '\n';
            out << fs::current_path().string() << '\n';
        }
        fs::rename(partial, output);
    }
    if (const char* pid = std::getenv("QV_ECHO_PID"))
    {
        const std::string partial = std::string(pid) + ".part";
        std::ofstream(partial) << ::getpid() << '\n';
        fs::rename(partial, pid);
    }
    if (const char* release = std::getenv("QV_ECHO_WAIT"))
    {
        // A bound, so that a failed test leaves no program behind for long.
        for (int i = 0; i < 6000 && !fs::exists(release); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const char* status = std::getenv("QV_ECHO_EXIT");
    return status != nullptr ? std::atoi(status) : 0;
}
