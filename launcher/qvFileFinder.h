#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace misc
{

// Collects the files and folders below a root folder into sorted lists.
// Symbolic links are listed as files: a walk never leaves the tree.
class qvFileFinder
{
public:
    typedef std::list<std::u16string> NameList;

    // Folder attribute of AddEntry.
    static const uint32_t kFolderAttribute = 0x10;
    // Find's order by full path; any other value sorts by file size.
    static const int kOrderByPath = 1;

    qvFileFinder();
    explicit qvFileFinder(const std::u16string& root);
    virtual ~qvFileFinder();

    // Whether the path's name and extension match one of the patterns.
    virtual bool Matches(const std::u16string& path) const;

    // Fills the file and folder lists; true when a file was found.
    bool Find(bool recursive, int order);
    // Appends the root's subfolders (with recursive, the whole tree's, depth
    // first) to the folder list; true when the list is not empty.
    bool ListFolders(bool recursive);
    // 2 for "." and "..", 0 after adding a folder, 1 after adding a file.
    int AddEntry(const std::u16string& name, uint32_t attributes);

    // "*" matches all; without '*' only the same name; otherwise the name
    // begins with the text before the first '*' and ends with the text
    // after it, the two allowed to overlap. A later '*' is a plain letter.
    static bool MatchPattern(const std::u16string& name, const std::u16string& pattern);

    void AddPattern(const std::u16string& pattern) { m_patterns.push_back(pattern); }
    const std::u16string& GetRoot() const { return m_root; }
    const NameList& GetFiles() const { return m_files; }
    const NameList& GetFolders() const { return m_folders; }

private:
    std::u16string m_root;
    NameList m_patterns;
    NameList m_files;
    NameList m_folders;
};

} // namespace misc
