#include "programs/hostkit/qvHostOutputFolder.h"

#include "foundation/misc/qvException.h"
#include "programs/hostkit/qvHostCommandLine.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace
{

} // namespace

qvHostOutputFolder::qvHostOutputFolder(const fs::path& output) : m_output(output)
{
    const fs::path parent = output.has_parent_path() ? output.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(parent, error))
        HostRefuse("the output folder's parent " + parent.string() + " does not exist");
    if (fs::exists(output, error) && !fs::is_directory(output, error))
        HostRefuse("the output " + output.string() + " exists and is not a folder");
    std::random_device random;
    for (int attempt = 0; attempt < 16 && m_path.empty(); ++attempt)
    {
        const fs::path candidate =
            parent / ("." + output.filename().string() + ".part-" + std::to_string(random()));
        if (fs::create_directory(candidate, error))
            m_path = candidate;
    }
    if (m_path.empty())
        HostRefuse("cannot make a folder beside " + output.string() + ": " + error.message());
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

void qvHostOutputFolder::MoveOut(const std::string& name, const fs::path& to)
{
    std::error_code error;
    fs::rename(m_path / name, to, error);
    if (error)
    {
        fs::copy_file(m_path / name, to, fs::copy_options::overwrite_existing, error);
        if (error)
            HostRefuse("cannot write " + to.string() + ": " + error.message());
        fs::remove(m_path / name, error);
    }
}

void qvHostOutputFolder::Commit()
{
    std::error_code error;
    if (!fs::exists(m_output, error))
    {
        fs::rename(m_path, m_output, error);
        if (error)
            HostRefuse("cannot make " + m_output.string() + ": " + error.message());
        m_path.clear();
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_path))
    {
        fs::rename(entry.path(), m_output / entry.path().filename(), error);
        if (error)
            HostRefuse("cannot write into " + m_output.string() + ": " + error.message());
    }
}

void WriteHostTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        HostRefuse("cannot write " + path);
}
