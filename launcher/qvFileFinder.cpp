/*
 * Collects the paths of files and folders below a root folder, and tests single paths against the
 * same patterns. Find matches whole names in the root itself, leaves the folder walk to a second
 * finder, then runs a flat Find in each folder that walk returned and joins the results in the
 * requested order. Paths stay in 16-bit text and become UTF-8 only where the platform layer is
 * called. Matches stands apart from the walk: it shares only the patterns and compares the
 * lower-cased name and extension separately.
 */
#include "launcher/qvFileFinder.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "platform/qvFiles.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace misc
{
namespace
{

const char16_t kAll[] = u"*";

// The system's entries as 16-bit names; a name that is not UTF-8 cannot be
// named in 16-bit text and is left out, so a delete of its folder fails
// instead of touching something else.
std::vector<std::pair<std::u16string, platform::FolderEntry>>
ListEntries(const std::u16string& folder)
{
    std::vector<std::pair<std::u16string, platform::FolderEntry>> result;
    std::string path;
    std::vector<platform::FolderEntry> entries;
    // A folder that cannot be named or listed gives the same empty result as an empty folder, so
    // callers cannot tell the two apart.
    if (!Utf16ToUtf8(folder, path) || !platform::ListFolderEntries(path, entries))
        return result;
    for (const platform::FolderEntry& entry : entries)
    {
        std::u16string name;
        if (Utf8ToUtf16(entry.name, name))
            result.emplace_back(name, entry);
    }
    return result;
}

uint64_t SizeOf(const std::u16string& path)
{
    uint64_t size = 0;
    std::string name;
    if (Utf16ToUtf8(path, name))
        platform::GetFileSize(name, size);
    return size;
}

void SortFiles(qvFileFinder::NameList& files, int order)
{
    if (order == qvFileFinder::kOrderByPath)
    {
        files.sort();
        return;
    }
    std::vector<std::pair<uint64_t, std::u16string>> sized;
    // Sizes are read once before sorting, so the comparison never goes to the disk. A path without
    // a UTF-8 form counts as 0 bytes; equal sizes keep their earlier order.
    for (const std::u16string& file : files)
        sized.emplace_back(SizeOf(file), file);
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    files.clear();
    for (auto& item : sized)
        files.push_back(std::move(item.second));
}

// Name and extension of a lower-cased path, as qvFileName splits it.
std::pair<std::u16string, std::u16string> SplitName(const std::u16string& path)
{
    const qvFileName split(Utf16ToUtf8(ToLowerIf(path, true)), false);
    std::u16string name;
    std::u16string extension;
    Utf8ToUtf16(split.GetFileCoreName(), name);
    Utf8ToUtf16(split.GetFileExtention(), extension);
    return {name, extension};
}

} // namespace

qvFileFinder::qvFileFinder() = default;

// Linux names are case-sensitive: the root keeps its case.
qvFileFinder::qvFileFinder(const std::u16string& root) : m_root(NormalizeFolderName(root, false)) {}

qvFileFinder::~qvFileFinder() = default;

bool qvFileFinder::Find(bool recursive, int order)
{
    if (m_patterns.empty())
        m_patterns.push_back(kAll);
    const auto entries = ListEntries(m_root);
    for (const std::u16string& pattern : m_patterns)
    {
        for (const auto& entry : entries)
        {
            if (MatchPattern(entry.first, pattern))
                AddEntry(entry.first, entry.second.isFolder ? kFolderAttribute : 0);
        }
    }
    SortFiles(m_files, order);

    // ListFolders ignores the patterns, so this second walk finds folders whatever their names,
    // and its list replaces the folders the loop above added by pattern.
    qvFileFinder tree(m_root);
    tree.m_patterns = m_patterns;
    tree.ListFolders(recursive);
    // A parent's path is a prefix of its children's and sorts before them; DeleteFolderRecursive
    // reads the list backwards and relies on this.
    tree.m_folders.sort();
    tree.m_folders.unique();
    m_folders = tree.m_folders;

    if (recursive)
    {
        // The list already holds every level, so the inner searches stay flat; recursive ones
        // would collect deep files repeatedly.
        for (const std::u16string& folder : m_folders)
        {
            qvFileFinder inner(folder);
            inner.m_patterns = m_patterns;
            inner.Find(false, order);
            if (order == kOrderByPath)
            {
                // merge needs both lists sorted by path, which SortFiles and the inner Find have
                // done. In size order the joined list is sorted again instead.
                m_files.merge(inner.m_files);
            }
            else
            {
                m_files.splice(m_files.end(), inner.m_files);
                SortFiles(m_files, order);
            }
        }
    }
    return !m_files.empty();
}

bool qvFileFinder::ListFolders(bool recursive)
{
    for (const auto& entry : ListEntries(m_root))
    {
        // A non-zero result skips "." and "..", which would recurse without end. After a zero,
        // back() is the folder just added.
        if (!entry.second.isFolder || AddEntry(entry.first, kFolderAttribute) != 0 || !recursive)
            continue;
        qvFileFinder inner(m_folders.back());
        inner.m_patterns = m_patterns;
        inner.ListFolders(true);
        m_folders.splice(m_folders.end(), inner.m_folders);
    }
    return !m_folders.empty();
}

int qvFileFinder::AddEntry(const std::u16string& name, uint32_t attributes)
{
    if (name == u"." || name == u"..")
        return 2;
    if ((attributes & kFolderAttribute) != 0)
    {
        m_folders.push_back(m_root + name);
        return 0;
    }
    m_files.push_back(m_root + name);
    return 1;
}

bool qvFileFinder::MatchPattern(const std::u16string& name, const std::u16string& pattern)
{
    if (pattern == kAll)
        return true;
    const size_t star = pattern.find(u'*');
    if (star == std::u16string::npos)
        return name == pattern;
    const std::u16string head = pattern.substr(0, star);
    const std::u16string tail = pattern.substr(star + 1);
    // The length tests come first because a tail longer than the name would make the start
    // position wrap. Name "abc" matches "ab*bc": head "ab" and tail "bc" share the b.
    return name.size() >= head.size() && name.size() >= tail.size() &&
           name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

bool qvFileFinder::Matches(const std::u16string& path) const
{
    if (m_patterns.empty())
        return true;
    const auto [name, extension] = SplitName(path);
    for (const std::u16string& pattern : m_patterns)
    {
        const auto [namePart, extensionPart] = SplitName(pattern);
        bool match = false;
        // An extension part of "*" asks for some extension, so a path without one fails it. An
        // empty extension part after a name other than "*" matches only paths without an
        // extension.
        if (namePart == kAll && extensionPart.empty())
            match = true;
        else if (extensionPart == kAll)
            match = !extension.empty() && (namePart == kAll || MatchPattern(name, namePart));
        else if (namePart == kAll)
            match = MatchPattern(extension, extensionPart);
        else
            match = MatchPattern(name, namePart) && MatchPattern(extension, extensionPart);
        if (match)
            return true;
    }
    return false;
}

} // namespace misc
