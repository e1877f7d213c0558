// Loads the interface texts into the process's message source when the
// library loads, so that the machine model's errors carry their texts.

#include "foundation/post/qvResourceDll.h"
#include "foundation/post/qvResourceTextFile.h"
#include "outside/resources/qvVeskanRes.h"

#include <memory>

namespace
{

// Loads the module at library start and gives it back at library end, while
// the message source (built first, so destroyed later) still exists.
class TextLoader
{
public:
    TextLoader()
    {
        // An exception must not leave a static initialiser: texts that do
        // not parse leave the message source unloaded, which its errors say
        // (and the library's tests catch).
        try
        {
            const std::string_view texts = qvVeskanRes::GetTexts();
            m_texts = std::make_unique<misc::qvResourceTextFile>(texts.data(), texts.size(),
                                                                 qvVeskanRes::GetModuleFileName());
            misc::qvResourceDll::Instance().Load(m_texts.get(), qvVeskanRes::GetModuleFileName(),
                                                 m_texts->GetMessageMap());
        }
        catch (...)
        {
        }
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
    std::unique_ptr<misc::qvResourceTextFile> m_texts;
};

const TextLoader g_textLoader;

} // namespace
