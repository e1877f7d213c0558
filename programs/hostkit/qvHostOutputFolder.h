#pragma once

#include <filesystem>
#include <string>

// A folder beside a host's output folder that receives the outputs of a
// run and becomes the output at Commit: all outputs or none. It is removed
// with what it holds when the run ends without Commit. Failures throw
// misc::qvException with a one-line text.
class qvHostOutputFolder
{
public:
    explicit qvHostOutputFolder(const std::filesystem::path& output);
    ~qvHostOutputFolder();
    qvHostOutputFolder(const qvHostOutputFolder&) = delete;
    qvHostOutputFolder& operator=(const qvHostOutputFolder&) = delete;

    // Where a file of this name is written before Commit.
    std::string File(const std::string& name) const;

    // Moves a finished file elsewhere, across file systems if need be.
    void MoveOut(const std::string& name, const std::filesystem::path& to);

    // The staged files replace the output folder's files of the same names.
    void Commit();

private:
    std::filesystem::path m_output;
    std::filesystem::path m_path;
};

// Writes the text to the file; a failure throws as above.
void WriteHostTextFile(const std::string& path, const std::string& text);
