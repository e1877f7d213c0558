#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

// A folder that receives the outputs of a run and replaces the host's
// output folder at Commit as one set: the old outputs stay whole until the
// new ones are in place, and go with them. It lies beside the output folder
// (inside it when that is a mount point), named for the output folder and
// this process, and is removed with what it holds when the run ends
// without Commit; those of runs that were killed are removed by the next
// run. Failures throw misc::qvException with a one-line text.
class qvHostOutputFolder
{
public:
    // The outputs are the names a run of the host may write into the
    // folder: at Commit the old folder's entries of these names go, whether
    // this run wrote them or not (a refused run leaves none of a previous
    // run beside its report); its other entries stay. A trailing separator
    // is taken; a link to a folder is followed, and the link stays.
    explicit qvHostOutputFolder(const std::filesystem::path& output,
                                const std::set<std::string>& outputs = {});
    ~qvHostOutputFolder();
    qvHostOutputFolder(const qvHostOutputFolder&) = delete;
    qvHostOutputFolder& operator=(const qvHostOutputFolder&) = delete;

    // Where a file of this name is written before Commit.
    std::string File(const std::string& name) const;

    // Moves a finished file elsewhere, across file systems if need be: it
    // appears under the final name whole or not at all.
    void MoveOut(const std::string& name, const std::filesystem::path& to);

    void Commit();

private:
    void CommitInside();
    bool IsOutput(const std::string& name) const;
    [[noreturn]] void RefuseCommit(int error) const;

    std::string m_given;
    std::filesystem::path m_target;
    std::set<std::string> m_outputs;
    // The target is a mount point: the staging folder lies inside it.
    bool m_inside = false;
    std::string m_prefix;
    std::filesystem::path m_path;
};

// The renames the output folder makes, for the tests to fail one of them:
// each returns 0 or an error number; an empty function is the system's.
struct qvHostRenames
{
    std::function<int(const std::string& from, const std::string& to)> m_rename;
    std::function<int(const std::string& first, const std::string& second)> m_exchange;
};
void SetHostRenames(const qvHostRenames& renames);

// Writes the text to the file; a failure throws as above.
void WriteHostTextFile(const std::string& path, const std::string& text);
