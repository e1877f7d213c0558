#pragma once

#include "foundation/post/qvResourceDll.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace misc
{

// Interface texts kept as a UTF-8 text, as a resource module with its
// messages. The text:
//   [Section]        starts a section; every entry belongs to the last one
//   id=text          a decimal id; the text runs from after '=' to the end of
//                    the line exactly as written (blanks kept); \n, \t
//                    and \\ are its escapes
//   ; comment        lines starting with ';', and empty lines, are skipped
// A line may end with CR LF; a UTF-8 byte-order mark at the start is skipped.
// Each (section, id) gets its own string, numbered in the order of the text,
// so lookups go through qvResourceDll::GetMsg. Every fault of the text throws
// std::runtime_error "<name>, line <n>: <what>".
class qvResourceTextFile : public qvResourceModule
{
public:
    qvResourceTextFile(const char* data, size_t size, const std::string& name);
    qvResourceTextFile(const qvResourceTextFile&) = delete;
    qvResourceTextFile& operator=(const qvResourceTextFile&) = delete;

    // Reads and parses a file; one that cannot be read throws
    // std::runtime_error "The resource file \"<path>\" cannot be read".
    static std::unique_ptr<qvResourceTextFile> Read(const std::string& path);

    // (id, section) -> string number.
    const qvResourceDll::MessageMap& GetMessageMap() const { return m_messages; }
    size_t GetStringCount() const { return m_stringCount; }

    // The blocks answer every language.
    Resource FindStringBlock(uint16_t blockName, uint16_t language) const override;
    Resource LoadBlock(Resource found) const override;
    const char16_t* LockBlock(Resource loaded, size_t& unitCount) const override;

private:
    void Parse(const char* data, size_t size, const std::string& name);
    void AddString(const std::u16string& text);

    std::map<uint16_t, std::u16string> m_blocks;
    qvResourceDll::MessageMap m_messages;
    size_t m_stringCount;
};

} // namespace misc
