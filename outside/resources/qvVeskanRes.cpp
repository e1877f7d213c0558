#include "outside/resources/qvVeskanRes.h"

namespace qvVeskanRes
{
namespace
{

// Texts without a language of their own answer every language.
constexpr uint16_t kNeutralLanguage = 0;
constexpr uint32_t kEntriesPerBlock = 16;

const char* const kErrorMessages = "ErrorMessages";

struct Text
{
    uint32_t number;
    const char16_t* text;
};

// Section "ErrorMessages": the string of a message has the message's number.
const Text kErrorTexts[] = {
    {10, u"Unknown object name"},
    {11, u"Unknown machine object"},
    {12, u"The machine file could not be written"},
    {13, u"The machine file could not be read"},
    {48, u"An object of this name already exists"},
    {62, u"The file "},
    {63, u" cannot be opened for "},
    {64, u"reading"},
    {65, u"writing"},
    {66, u"reading and writing"},
    {70, u"Error in the machine file:"},
};

std::vector<StringBlock> BuildBlocks()
{
    std::vector<StringBlock> blocks;
    for (const Text& text : kErrorTexts)
    {
        const uint16_t name = static_cast<uint16_t>((text.number / kEntriesPerBlock) + 1);
        if (blocks.empty() || blocks.back().name != name)
            blocks.push_back(StringBlock{name, kNeutralLanguage, std::u16string()});
    }
    for (StringBlock& block : blocks)
    {
        const uint32_t first = (block.name - 1u) * kEntriesPerBlock;
        for (uint32_t number = first; number < first + kEntriesPerBlock; ++number)
        {
            std::u16string entry;
            for (const Text& text : kErrorTexts)
            {
                if (text.number == number)
                    entry = text.text;
            }
            block.units.push_back(static_cast<char16_t>(entry.size()));
            block.units += entry;
        }
    }
    return blocks;
}

std::vector<MessageEntry> BuildMessageMap()
{
    std::vector<MessageEntry> map;
    for (const Text& text : kErrorTexts)
        map.push_back(MessageEntry{text.number, kErrorMessages, text.number});
    return map;
}

} // namespace

const std::vector<StringBlock>& GetStringBlocks()
{
    static const std::vector<StringBlock> blocks = BuildBlocks();
    return blocks;
}

const std::vector<MessageEntry>& GetMessageMap()
{
    static const std::vector<MessageEntry> map = BuildMessageMap();
    return map;
}

const char* GetModuleFileName()
{
    return "qvVeskan_res";
}

} // namespace qvVeskanRes
