// Loads the interface texts into the process's message source when the
// library loads, so that the machine model's errors carry their texts.

#include "foundation/post/qvResourceDll.h"
#include "outside/resources/qvVeskanRes.h"

namespace
{

// The string table of the text library as a resource module.
class qvVeskanResModule : public misc::qvResourceModule
{
public:
    Resource FindStringBlock(uint16_t blockName, uint16_t language) const override
    {
        for (const qvVeskanRes::StringBlock& block : qvVeskanRes::GetStringBlocks())
        {
            // A language-neutral block answers every language.
            if (block.name == blockName && (block.language == language || block.language == 0))
                return &block;
        }
        return nullptr;
    }

    Resource LoadBlock(Resource found) const override { return found; }

    const char16_t* LockBlock(Resource loaded, size_t& unitCount) const override
    {
        const auto* block = static_cast<const qvVeskanRes::StringBlock*>(loaded);
        unitCount = block->units.size();
        return block->units.data();
    }
};

misc::qvResourceDll::MessageMap MakeMessageMap()
{
    misc::qvResourceDll::MessageMap messages;
    for (const qvVeskanRes::MessageEntry& entry : qvVeskanRes::GetMessageMap())
        messages[std::make_pair(entry.number, std::string(entry.section))] = entry.stringNumber;
    return messages;
}

// Loads the module at library start and gives it back at library end, while
// the message source (built first, so destroyed later) still exists.
class TextLoader
{
public:
    TextLoader()
    {
        misc::qvResourceDll::Instance().Load(&m_module, qvVeskanRes::GetModuleFileName(),
                                             MakeMessageMap());
    }
    ~TextLoader()
    {
        try
        {
            misc::qvResourceDll::Instance().Unload();
        }
        catch (...)
        {
        }
    }

private:
    qvVeskanResModule m_module;
};

const TextLoader g_textLoader;

} // namespace
