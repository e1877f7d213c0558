#pragma once

#include <string>

namespace misc
{

// A path split into directory, core name and extension. Both '\' and '/'
// separate directories; the directory keeps the separator that ended it.
class qvFileName
{
public:
    // Empty parts, in lower-case mode.
    qvFileName();
    // In lower-case mode every part is stored (and later set) in lower case.
    qvFileName(const std::string& path, bool lowerCase);
    qvFileName(const qvFileName& other) = default;
    // Copies the parts; the target keeps its own lower-case mode, which
    // applies to what is set later.
    qvFileName& operator=(const qvFileName& other);

    // Splits the path anew, in the object's lower-case mode.
    qvFileName& Assign(const std::string& path);

    // Core name and extension from "name.ext"; without a dot all is name.
    void SetFileName(const std::string& fileName);
    void SetFileCoreName(const std::string& coreName);
    // A leading dot is dropped.
    void SetFileExtention(const std::string& extension);

    // Append to the part; in lower-case mode the whole part is lower-cased.
    void AppendToName(const std::string& text);
    void AppendToExtension(const std::string& text);

    const std::string& GetFileDirectory() const { return m_directory; }
    const std::string& GetFileCoreName() const { return m_coreName; }
    const std::string& GetFileExtention() const { return m_extension; }

    // Core name, plus "." and the extension when there is one.
    std::string GetFileName() const;
    // Directory and file name. A name without extension gets no dot: that is
    // the file Windows opens for "name.".
    std::string GetFilePath() const;

private:
    void Split(const std::string& path);
    void Normalise(std::string& part) const;

    std::string m_directory;
    std::string m_coreName;
    std::string m_extension;
    bool m_lowerCase;
};

} // namespace misc
