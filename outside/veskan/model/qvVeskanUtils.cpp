#include "outside/veskan/model/qvVeskanUtils.h"

#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"

#include <cstdint>

namespace
{
const char* const kErrorMessages = "ErrorMessages";
} // namespace

std::pair<int, std::string>
qvVeskanUtils::GetTranslatedErrorMessageBit(int id, const std::string& defaultText)
{
    const misc::qvResourceDll& texts = misc::qvResourceDll::Instance();
    if (id >= 0 && texts.IsLoaded())
    {
        // A message the texts lack must not hide the error being reported.
        try
        {
            return std::make_pair(id, texts.GetMsg(static_cast<uint32_t>(id), kErrorMessages));
        }
        catch (const misc::qvException&)
        {
        }
    }
    return std::make_pair(id, defaultText);
}
