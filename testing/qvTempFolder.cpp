/*
 * Gives tests a temporary folder and temporary environment settings, which destructors undo, and
 * helpers to read, write, split and list what a test produces. The environment belongs to the
 * whole process, so nested objects that change the same variable must end in the reverse order of
 * their creation.
 */
#include "testing/qvTempFolder.h"

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace qvtest
{

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself, so the string then holds the folder's
    // path.
    if (mkdtemp(&pattern[0]) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // A final newline adds no empty line, but a doubled one does: "a\n\nb\n" gives a, an empty
    // line and b.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::set<std::string> ListFolder(const std::string& folder)
{
    std::set<std::string> names;
    // Folders are listed as well as files: sub/a.txt gives both sub and sub/a.txt.
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

TempSettingsHome::TempSettingsHome()
{
    const char* old = std::getenv("QV_SETTINGS_HOME");
    // Kept apart from the text, so that an empty value is put back as empty rather than unset.
    m_hadHome = old != nullptr;
    m_oldHome = m_hadHome ? old : "";
    ::setenv("QV_SETTINGS_HOME", m_folder.Path().c_str(), 1);
}

TempSettingsHome::~TempSettingsHome()
{
    if (m_hadHome)
        ::setenv("QV_SETTINGS_HOME", m_oldHome.c_str(), 1);
    else
        ::unsetenv("QV_SETTINGS_HOME");
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_name(name)
{
    const char* old = std::getenv(name);
    m_wasSet = old != nullptr;
    // Copied because setting the variable may invalidate getenv's pointer.
    if (m_wasSet)
        m_old = old;
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_wasSet)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

} // namespace qvtest
