/*
 * Turns a message number and section into text: the message map gives a string number, and
 * LoadStringResource walks the module's string block to that entry. A module comes from Load,
 * which borrows it, or from SetFile, which reads a text file and owns the result; both first
 * unload the one held. Public instance methods take m_lock, while Lookup and UnloadLocked expect
 * it to be held. m_module alone tells whether texts are available, since unloading leaves the
 * message map as it was.
 */
#include "foundation/post/qvResourceDll.h"

#include "foundation/post/qvResourceTextFile.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvLocale.h"

#include <filesystem>

namespace misc
{
namespace
{

// The neutral language, with which a Win32 lookup takes the calling thread's
// language: our modules are language-neutral.
constexpr int kNeutralLanguage = 0;

constexpr size_t kEntriesPerBlock = 16;

// The German texts lie beside the default ones under this suffix.
constexpr const char* kGermanSuffix = "_de";

// Gives a loaded block back on every way out.
class BlockGuard
{
public:
    BlockGuard(const qvResourceModule& module, qvResourceModule::Resource block)
        : m_module(module), m_block(block)
    {
    }
    ~BlockGuard() { m_module.FreeBlock(m_block); }
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;

private:
    const qvResourceModule& m_module;
    qvResourceModule::Resource m_block;
};

} // namespace

qvResourceModule::~qvResourceModule() = default;

// This default suits modules whose LoadBlock acquires nothing, such as qvResourceTextFile.
void qvResourceModule::FreeBlock(Resource) const {}

// Returning true lets UnloadLocked drop the module; an override that returns false makes it throw
// 3602 and keep the module.
bool qvResourceModule::Free()
{
    return true;
}

qvResourceDll::qvResourceDll() : m_language(kNeutralLanguage), m_module(nullptr) {}

qvResourceDll::~qvResourceDll()
{
    m_messages.clear();
    // A destructor must not throw: a module that cannot be released stays.
    try
    {
        Unload();
    }
    catch (...)
    {
    }
}

qvResourceDll& qvResourceDll::Instance()
{
    // Built on first use, so that static initialisers of any library can use it.
    static qvResourceDll instance;
    return instance;
}

bool qvResourceDll::IsLoaded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_module != nullptr;
}

const std::string qvResourceDll::GetMsg(uint32_t number, const std::string& section) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_module == nullptr)
        throw qvmiscException(3607);
    return Lookup(number, section);
}

const std::string qvResourceDll::GetMsg(uint32_t number) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_module == nullptr)
        throw qvmiscException(3607);
    if (m_messages.empty())
        throw qvmiscException(3600);
    return Lookup(number, m_defaultSection);
}

// Needs m_lock held and m_module set, which both GetMsg overloads ensure. The map's value is the
// module's string number, which need not equal the message number.
const std::string qvResourceDll::Lookup(uint32_t number, const std::string& section) const
{
    const auto entry = m_messages.find(std::make_pair(number, section));
    if (entry == m_messages.end())
        throw qvmiscException(3600);
    // The last message changes only when the text was found.
    m_lastMessage = LoadStringResource(*m_module, entry->second, static_cast<uint16_t>(m_language));
    return m_lastMessage;
}

void qvResourceDll::Load(qvResourceModule* module, const std::string& fileName,
                         const MessageMap& messages)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The mutex is not recursive and already held, so Unload would block here. If this throws, the
    // old module, name and messages stay in place.
    UnloadLocked();
    m_module = module;
    m_fileName = fileName;
    m_messages = messages;
}

void qvResourceDll::SetFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Unloading comes before reading, so when Read throws no module is held and GetMsg reports
    // 3607.
    UnloadLocked();
    const std::string chosen = ChooseLanguageFile(path);
    std::unique_ptr<qvResourceTextFile> texts = qvResourceTextFile::Read(chosen);
    m_messages = texts->GetMessageMap();
    m_fileName = chosen;
    // The raw pointer must be taken before the move, which leaves texts null.
    m_module = texts.get();
    m_ownedModule = std::move(texts);
}

std::string qvResourceDll::GetFileName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_module == nullptr ? std::string() : m_fileName;
}

std::string qvResourceDll::ChooseLanguageFile(const std::string& path)
{
    if (!platform::IsGermanLocale(platform::GetMessagesLocale()))
        return path;
    const std::string german = GetGermanFileName(path);
    std::error_code error;
    // With the error_code overload, a path that cannot be examined gives false instead of
    // throwing, so the default file is used.
    return std::filesystem::is_regular_file(german, error) ? german : path;
}

std::string qvResourceDll::GetGermanFileName(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path given(path);
    const std::string stem = given.stem().string();
    const size_t suffix = std::char_traits<char>::length(kGermanSuffix);
    // "texts.txt" becomes "texts_de.txt", while "texts_de.txt" is returned unchanged. The suffix
    // must follow at least one other character, so "_de.txt" becomes "_de_de.txt".
    if (stem.empty() ||
        (stem.size() > suffix && stem.compare(stem.size() - suffix, suffix, kGermanSuffix) == 0))
        return path;
    fs::path german = given;
    german.replace_filename(stem + kGermanSuffix + given.extension().string());
    return german.string();
}

const void* qvResourceDll::GetResourceDllHandler() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_module;
}

void qvResourceDll::Unload()
{
    std::lock_guard<std::mutex> lock(m_lock);
    UnloadLocked();
}

void qvResourceDll::UnloadLocked()
{
    if (m_module == nullptr)
        return;
    if (!m_module->Free())
        throw qvException(3602, "Failed to unload the resource file :" + m_fileName + "!", nullptr);
    // The raw pointer is cleared before the owned module is destroyed, so it does not dangle. For
    // a module given to Load, m_ownedModule is empty and the reset does nothing.
    m_module = nullptr;
    m_ownedModule.reset();
}

std::string qvResourceDll::LoadStringResource(const qvResourceModule& module, uint32_t number,
                                              uint16_t language)
{
    // Blocks are named from 1: string 35 lies in block (35 >> 4) + 1 = 3, at entry 35 % 16 = 3.
    const uint16_t blockName = static_cast<uint16_t>((number >> 4) + 1);
    const qvResourceModule::Resource found = module.FindStringBlock(blockName, language);
    if (found == nullptr)
        throw qvmiscException(3600);
    const qvResourceModule::Resource loaded = module.LoadBlock(found);
    if (loaded == nullptr)
        throw qvmiscException(3604);
    const BlockGuard guard(module, loaded);
    size_t count = 0;
    const char16_t* units = module.LockBlock(loaded, count);
    if (units == nullptr)
        throw qvmiscException(3603);

    // Every length is checked against the block's size: a block cut short is
    // not read past its end.
    const size_t entry = number % kEntriesPerBlock;
    size_t position = 0;
    for (size_t i = 0; i < entry; ++i)
    {
        if (position >= count)
            throw qvmiscException(3604);
        // An entry takes its length unit plus that many text units: lengths 2, 0 and 3 move
        // position from 0 to 3, 4 and 8.
        position += size_t(units[position]) + 1;
    }
    // The first test keeps the subtraction from wrapping below zero. With 5 units and position 3,
    // one unit follows the length, so a length of 2 is refused.
    if (position >= count || count - position - 1 < units[position])
        throw qvmiscException(3604);
    return WideToAnsi(units + position + 1, units[position]);
}

} // namespace misc
