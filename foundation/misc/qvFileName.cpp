/*
 * Splits a path into directory, core name and extension and joins the parts again on request.
 * Construction from a path and Assign go through Split; the setters replace one or two parts, and
 * the getters build their text from what is stored. Whatever is split, set or appended passes
 * through Normalise, which lower-cases it in lower-case mode, so the getters need no case
 * handling.
 */
#include "foundation/misc/qvFileName.h"

#include "foundation/misc/qvConversions.h"

namespace misc
{
namespace
{

const char* const kSeparators = "\\/";

} // namespace

qvFileName::qvFileName() : m_lowerCase(true) {}

qvFileName::qvFileName(const std::string& path, bool lowerCase) : m_lowerCase(lowerCase)
{
    Split(path);
}

// A mixed-case part copied from an object that keeps case stays mixed in a lower-case target until
// that part is set, appended to or split anew.
qvFileName& qvFileName::operator=(const qvFileName& other)
{
    m_directory = other.m_directory;
    m_coreName = other.m_coreName;
    m_extension = other.m_extension;
    return *this;
}

qvFileName& qvFileName::Assign(const std::string& path)
{
    Split(path);
    return *this;
}

void qvFileName::Split(const std::string& path)
{
    m_extension.clear();
    const size_t separator = path.find_last_of(kSeparators);
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    // The directory keeps its separator, so it always ends with one.
    m_directory = path.substr(0, nameStart);
    const size_t dot = path.rfind('.');
    // A dot before nameStart belongs to a directory: "a.b/c" has nameStart 4 and its dot at 1, so
    // the core name is "c" and the extension stays empty. In ".cfg" the dot is at nameStart
    // itself, which gives an empty core name and the extension "cfg".
    if (dot == std::string::npos || dot < nameStart)
        m_coreName = path.substr(nameStart);
    else
    {
        m_coreName = path.substr(nameStart, dot - nameStart);
        m_extension = path.substr(dot + 1);
    }
    Normalise(m_directory);
    Normalise(m_coreName);
    Normalise(m_extension);
}

void qvFileName::Normalise(std::string& part) const
{
    if (m_lowerCase)
        ToLower(part);
}

void qvFileName::SetFileName(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
    {
        m_coreName = fileName;
        m_extension.clear();
    }
    else
    {
        m_coreName = fileName.substr(0, dot);
        m_extension = fileName.substr(dot + 1);
    }
    Normalise(m_coreName);
    Normalise(m_extension);
}

void qvFileName::AppendToName(const std::string& text)
{
    m_coreName += text;
    Normalise(m_coreName);
}

void qvFileName::AppendToExtension(const std::string& text)
{
    m_extension += text;
    Normalise(m_extension);
}

void qvFileName::SetFileCoreName(const std::string& coreName)
{
    m_coreName = coreName;
    Normalise(m_coreName);
}

void qvFileName::SetFileExtention(const std::string& extension)
{
    m_extension = (!extension.empty() && extension[0] == '.') ? extension.substr(1) : extension;
    Normalise(m_extension);
}

std::string qvFileName::GetFileName() const
{
    return m_extension.empty() ? m_coreName : m_coreName + "." + m_extension;
}

std::string qvFileName::GetFilePath() const
{
    return m_directory + GetFileName();
}

} // namespace misc
