#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace misc
{

// A module of string resources, in place of a Win32 resource module. String
// number k lies in the string block named (k >> 4) + 1, at entry k & 15; a
// block is 16 entries, each a 16-bit length n and n UTF-16 units.
class qvResourceModule
{
public:
    typedef const void* Resource;

    virtual ~qvResourceModule();

    // The string block of this name in this language; null when there is none.
    virtual Resource FindStringBlock(uint16_t blockName, uint16_t language) const = 0;
    // The loaded block; null when it cannot be loaded.
    virtual Resource LoadBlock(Resource found) const = 0;
    // The block's units and their count; null when it cannot be locked.
    virtual const char16_t* LockBlock(Resource loaded, size_t& unitCount) const = 0;
    // Gives back a loaded block.
    virtual void FreeBlock(Resource loaded) const;
    // Releases the module; false when it cannot be released.
    virtual bool Free();
};

// A source of message texts addressed by number and section.
class qvResourceIntf
{
public:
    virtual const std::string GetMsg(uint32_t number, const std::string& section) const = 0;
    // In the default section.
    virtual const std::string GetMsg(uint32_t number) const = 0;
    virtual bool IsLoaded() const = 0;

protected:
    // Not deleted through the interface.
    ~qvResourceIntf() = default;
};

// Message texts of a resource module: a message (number, section) names a
// string of the module. Errors are qvmiscException 3607 (no module), 3600 (no
// such message or string block), 3604 (block not loaded or cut short) and
// 3603 (block not locked).
class qvResourceDll : public qvResourceIntf
{
public:
    // (message number, section) -> string number.
    typedef std::map<std::pair<uint32_t, std::string>, uint32_t> MessageMap;

    qvResourceDll();
    ~qvResourceDll();
    qvResourceDll(const qvResourceDll&) = delete;
    qvResourceDll& operator=(const qvResourceDll&) = delete;

    // The object of the process, which the machine model's errors read.
    static qvResourceDll& Instance();

    const std::string GetMsg(uint32_t number, const std::string& section) const override;
    const std::string GetMsg(uint32_t number) const override;
    bool IsLoaded() const override;

    // Holds the module (not owned; released by Unload) with its messages. A
    // module held before is unloaded first. fileName names it in errors.
    void Load(qvResourceModule* module, const std::string& fileName, const MessageMap& messages);
    // Reads the interface texts of a text file (qvResourceTextFile) and holds
    // them as the module, which the object then owns. A module held before is
    // unloaded first; a file that is missing or not well-formed throws
    // std::runtime_error naming the file, and no module is held afterwards.
    // The file read is the one for the user's language (ChooseLanguageFile).
    void SetFile(const std::string& path);
    // The file whose texts are held; empty when none is.
    std::string GetFileName() const;
    // The text file that stands for `path` in the user's language: with a
    // German messages locale, "<core>_de.<extension>" beside it when that
    // exists; otherwise `path`. A path that names such a file keeps it.
    static std::string ChooseLanguageFile(const std::string& path);
    // "<core>_de.<extension>" beside `path`, where its German texts lie;
    // `path` itself when it names such a file.
    static std::string GetGermanFileName(const std::string& path);
    // Releases the module; failure throws misc::qvException 3602. Without a
    // module it does nothing.
    void Unload();
    // Identifies the module held; null when there is none.
    const void* GetResourceDllHandler() const;

    // The text of string `number` of the module, narrowed to the ANSI code page.
    static std::string LoadStringResource(const qvResourceModule& module, uint32_t number,
                                          uint16_t language);

private:
    const std::string Lookup(uint32_t number, const std::string& section) const;
    void UnloadLocked();

    int m_language;
    MessageMap m_messages;
    mutable std::string m_lastMessage;
    std::string m_defaultSection;
    std::string m_fileName;
    qvResourceModule* m_module;
    // The module of SetFile; m_module points to it while it is held.
    std::unique_ptr<qvResourceModule> m_ownedModule;
    // Errors are built on any thread; the object is shared by the process.
    mutable std::mutex m_lock;
};

} // namespace misc
