/*
 * Starts other programs with posix_spawn, without a shell, and reports how they ended. The two Run
 * functions block until the child has ended and turn its wait status into an exit status or -1.
 * ChildProgram returns at once instead and collects its child by polling: IsRunning stores the
 * status, and Wait and the destructor rely on it. LastOpenMPSpinCount sets two variables in this
 * process, which the child inherits through environ, and searches the error text that RunProgramIn
 * brings back.
 */
#include "testing/qvRunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace qvtest
{

int RunProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status, so it gives -1 as a failed start does.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int RunProgramIn(const std::vector<std::string>& arguments, const std::string& folder,
                 std::string& errors)
{
    errors.clear();
    if (arguments.empty())
        return -1;
    const std::filesystem::path place(folder);
    const std::string errorFile =
        (place.parent_path() / (".stderr-" + place.filename().string())).string();
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added. Opened before the change of folder, a
    // relative error path is resolved against this process's own working folder, just as it is for
    // the stream that reads it back below.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // The result is kept rather than acted on here, so that the error text is read and its file
    // removed even when a signal ended the child.
    const bool waited = waitpid(pid, &status, 0) == pid;
    {
        std::ifstream in(errorFile, std::ios::binary);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code error;
    std::filesystem::remove(errorFile, error);
    if (!waited || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

ChildProgram::ChildProgram(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& variables)
{
    if (arguments.empty())
        return;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        // The '=' is part of the comparison so that a longer name does not match: HOME=/a is
        // dropped for a given HOME=/b, but kept beside HOMEDIR=/b.
        for (const std::string& variable : variables)
            replaced = replaced || variable.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    // Pointers are taken once the list is complete, since adding strings could move those already
    // there.
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Its standard output and error each go to a file of their own.
    for (std::string* file : {&m_outputFile, &m_errorFile})
    {
        // mkstemp fills in the X's and creates the file. The member gets the name after that, so
        // the destructor removes the first file even when the second cannot be made.
        std::string name = (std::filesystem::temp_directory_path() / "qvchild-XXXXXX").string();
        const int made = ::mkstemp(&name[0]);
        if (made < 0)
            return;
        ::close(made);
        *file = name;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_outputFile.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, m_errorFile.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    // Unlike posix_spawnp above, this does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0)
        m_id = pid;
}

ChildProgram::~ChildProgram()
{
    // IsRunning first collects a child that has already ended, so that its id, which the system
    // may reuse, is not signalled. The waitpid after the kill keeps the child from staying behind
    // as a zombie.
    if (IsStarted() && IsRunning())
    {
        ::kill(static_cast<pid_t>(m_id), SIGKILL);
        int status = 0;
        ::waitpid(static_cast<pid_t>(m_id), &status, 0);
    }
    for (const std::string& file : {m_outputFile, m_errorFile})
    {
        std::error_code error;
        if (!file.empty())
            std::filesystem::remove(file, error);
    }
}

bool ChildProgram::IsRunning()
{
    if (!IsStarted() || m_ended)
        return false;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. Once it returns the id, the child
    // cannot be waited for again, hence m_ended and the stored status.
    if (::waitpid(static_cast<pid_t>(m_id), &status, WNOHANG) != static_cast<pid_t>(m_id))
        return true;
    m_ended = true;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

// Polls before it checks the clock, so Wait(0) still gives the status of a child that has ended.
// With sleeps of 20 ms, a limit of 50 ms is noticed after about 60 ms.
int ChildProgram::Wait(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (IsRunning())
    {
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

std::string ChildProgram::GetErrors() const
{
    std::ifstream in(m_errorFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ChildProgram::GetOutput() const
{
    std::ifstream in(m_outputFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace
{

// Sets or clears a variable while it lives, and puts back what was there.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The text is copied before the variable changes, as getenv's pointer may then go stale;
        // m_had tells an empty variable from one that was not set.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

std::string LastOpenMPSpinCount(const std::vector<std::string>& arguments, const char* waitPolicy)
{
    // Both are set before the child starts, as it takes its environment from this process at that
    // moment.
    const ScopedVariable policy("OMP_WAIT_POLICY", waitPolicy);
    const ScopedVariable display("OMP_DISPLAY_ENV", "verbose");
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("qv-spin-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder, error);
    std::string errors;
    RunProgramIn(arguments, folder.string(), errors);
    std::filesystem::remove_all(folder, error);
    const std::string key = "GOMP_SPINCOUNT = '";
    std::string last;
    // Each match overwrites the one before: '100' followed by '0' yields 0. A value without its
    // closing quote is passed over.
    for (size_t at = errors.find(key); at != std::string::npos; at = errors.find(key, at + 1))
    {
        const size_t begin = at + key.size();
        const size_t end = errors.find('\'', begin);
        if (end != std::string::npos)
            last = errors.substr(begin, end - begin);
    }
    return last;
}

} // namespace qvtest
