#include "programs/hostkit/qvHostOutputFolder.h"

#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"
#include "platform/qvProcess.h"
#include "programs/hostkit/qvHostCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{

qvHostRenames g_renames;

// The staging folder's name with this ending is the old folder set aside.
const char kAsideSuffix[] = ".old";
// Enough for every output folder one process stages at a time.
const int kMaxStagingAttempts = 1000;

int Rename(const fs::path& from, const fs::path& to)
{
    return g_renames.m_rename ? g_renames.m_rename(from.string(), to.string())
                              : platform::RenamePath(from.string(), to.string());
}

int Exchange(const fs::path& first, const fs::path& second)
{
    return g_renames.m_exchange ? g_renames.m_exchange(first.string(), second.string())
                                : platform::ExchangePaths(first.string(), second.string());
}

// The folder the output names: absolute, without "." or ".." components or
// a trailing separator, a link to a folder followed.
fs::path TargetOf(const fs::path& output)
{
    std::error_code error;
    fs::path target = fs::absolute(output, error).lexically_normal();
    if (!target.has_filename())
        target = target.parent_path();
    if (fs::is_symlink(target, error) && fs::is_directory(target, error))
    {
        const fs::path resolved = fs::canonical(target, error);
        if (!error)
            target = resolved;
    }
    return target;
}

bool SameFileSystem(const fs::path& first, const fs::path& second)
{
    uint64_t a = 0, b = 0;
    return platform::GetFileSystemId(first.string(), a) &&
           platform::GetFileSystemId(second.string(), b) && a == b;
}

// Removes the staging folders (and old folders set aside) of runs that
// ended without cleaning up: their names carry the id of a process that is
// gone.
void RemoveStale(const fs::path& home, const std::string& prefix)
{
    std::error_code error;
    for (fs::directory_iterator it(home, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* rest = nullptr;
        const long id = std::strtol(name.c_str() + prefix.size(), &rest, 10);
        if (rest == name.c_str() + prefix.size() || id <= 0 || id == platform::GetOwnProcessId() ||
            platform::IsProcessAlive(id))
            continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// The names in a folder, read before any of them is moved.
std::vector<std::string> NamesIn(const fs::path& folder, std::error_code& error)
{
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace

void SetHostRenames(const qvHostRenames& renames)
{
    g_renames = renames;
}

qvHostOutputFolder::qvHostOutputFolder(const fs::path& output, const std::set<std::string>& outputs)
    : m_given(output.string()), m_target(TargetOf(output)), m_outputs(outputs)
{
    std::error_code error;
    const fs::path parent = m_target.parent_path();
    if (m_target.filename().empty() || !fs::is_directory(parent, error))
        HostRefuse("the output folder's parent " + parent.string() + " does not exist");
    const bool exists = fs::exists(m_target, error);
    if (exists && !fs::is_directory(m_target, error))
        HostRefuse("the output " + m_given + " exists and is not a folder");
    // Staged on the target's own file system, so that Commit only renames.
    m_inside = exists && !SameFileSystem(m_target, parent);
    const fs::path home = m_inside ? m_target : parent;
    m_prefix = "." + m_target.filename().string() + ".part-";
    RemoveStale(home, m_prefix);
    const std::string own = m_prefix + std::to_string(platform::GetOwnProcessId());
    int made = 0;
    for (int attempt = 0; attempt < kMaxStagingAttempts && m_path.empty(); ++attempt)
    {
        const fs::path candidate =
            home / (attempt == 0 ? own : own + "-" + std::to_string(attempt));
        made = platform::MakeFolder(candidate.string(), 0777);
        if (made == 0)
            m_path = candidate;
        else if (made != EEXIST)
            break;
    }
    if (m_path.empty())
        HostRefuse("cannot make a folder beside " + m_given + ": " + platform::GetErrorText(made));
}

qvHostOutputFolder::~qvHostOutputFolder()
{
    std::error_code error;
    if (!m_path.empty())
        fs::remove_all(m_path, error);
}

std::string qvHostOutputFolder::File(const std::string& name) const
{
    return (m_path / name).string();
}

bool qvHostOutputFolder::IsOutput(const std::string& name) const
{
    return m_outputs.count(name) != 0;
}

void qvHostOutputFolder::RefuseCommit(int error) const
{
    HostRefuse("cannot write into " + m_given + ": " + platform::GetErrorText(error));
}

void qvHostOutputFolder::MoveOut(const std::string& name, const fs::path& to)
{
    const fs::path from = m_path / name;
    const int moved = Rename(from, to);
    if (moved == 0)
        return;
    if (moved != EXDEV)
        HostRefuse("cannot write " + to.string() + ": " + platform::GetErrorText(moved));
    // Another file system: copied beside the final name, then renamed onto
    // it, so that a full disk leaves no shorter file under that name.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const fs::path partial = folder / ("." + to.filename().string() + ".part-" +
                                       std::to_string(platform::GetOwnProcessId()));
    std::error_code error;
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
    int renamed = 0;
    if (!error && (renamed = Rename(partial, to)) != 0)
        error = std::error_code(renamed, std::generic_category());
    if (error)
    {
        std::error_code ignored;
        fs::remove(partial, ignored);
        HostRefuse("cannot write " + to.string() + ": " + error.message());
    }
    fs::remove(from, error);
}

void qvHostOutputFolder::Commit()
{
    std::error_code error;
    if (!fs::exists(m_target, error))
    {
        const int made = Rename(m_path, m_target);
        if (made != 0)
            HostRefuse("cannot make " + m_given + ": " + platform::GetErrorText(made));
        m_path.clear();
        return;
    }
    if (m_inside)
    {
        CommitInside();
        return;
    }
    // The new folder takes the old one's place in one step; where the
    // system cannot swap, the old one is renamed aside first.
    fs::path aside = m_path;
    int failed = Exchange(m_path, m_target);
    const bool swapped = failed == 0;
    if (failed == ENOSYS || failed == EINVAL || failed == ENOTSUP)
    {
        aside = m_path.string() + kAsideSuffix;
        failed = Rename(m_target, aside);
        if (failed == 0 && (failed = Rename(m_path, m_target)) != 0)
            Rename(aside, m_target);
    }
    if (failed != 0)
        RefuseCommit(failed);
    // The old folder's entries that are no outputs of the host stay.
    std::vector<std::string> carried;
    for (const std::string& name : NamesIn(aside, error))
    {
        std::error_code ignored;
        if (IsOutput(name) ||
            fs::symlink_status(m_target / name, ignored).type() != fs::file_type::not_found)
            continue;
        if ((failed = Rename(aside / name, m_target / name)) != 0)
            break;
        carried.push_back(name);
    }
    if (failed == 0 && error)
        failed = error.value();
    if (failed != 0)
    {
        // Back to the old set, whole.
        for (auto name = carried.rbegin(); name != carried.rend(); ++name)
            Rename(m_target / *name, aside / *name);
        if (swapped)
            Exchange(m_path, m_target);
        else if (Rename(m_target, m_path) == 0)
            Rename(aside, m_target);
        RefuseCommit(failed);
    }
    fs::remove_all(aside, error);
    m_path.clear();
}

// A target that is a mount point cannot be swapped: its old outputs are
// moved aside within it, the new ones in, and on a failure everything
// goes back.
void qvHostOutputFolder::CommitInside()
{
    const fs::path aside = m_path.string() + kAsideSuffix;
    int failed = platform::MakeFolder(aside.string(), 0700);
    std::vector<std::string> setAside, movedIn;
    std::error_code error;
    if (failed == 0)
        for (const std::string& name : NamesIn(m_target, error))
        {
            std::error_code ignored;
            if (name.compare(0, m_prefix.size(), m_prefix) == 0 ||
                !(IsOutput(name) || fs::exists(m_path / name, ignored)))
                continue;
            if ((failed = Rename(m_target / name, aside / name)) != 0)
                break;
            setAside.push_back(name);
        }
    if (failed == 0 && !error)
        for (const std::string& name : NamesIn(m_path, error))
        {
            if ((failed = Rename(m_path / name, m_target / name)) != 0)
                break;
            movedIn.push_back(name);
        }
    if (failed == 0 && error)
        failed = error.value();
    if (failed != 0)
    {
        for (auto name = movedIn.rbegin(); name != movedIn.rend(); ++name)
            Rename(m_target / *name, m_path / *name);
        for (auto name = setAside.rbegin(); name != setAside.rend(); ++name)
            Rename(aside / *name, m_target / *name);
        fs::remove_all(aside, error);
        RefuseCommit(failed);
    }
    fs::remove_all(aside, error);
    fs::remove_all(m_path, error);
    m_path.clear();
}

void WriteHostTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        HostRefuse("cannot write " + path);
}
