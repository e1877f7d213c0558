/*
 * Keeps a two-way table between commands and wx ids, filled in pairs under one lock as commands
 * are first asked for.
 */
#include "platform/kit/qvKitCommands.h"

#include <wx/window.h>

#include <map>
#include <mutex>

namespace platform
{
namespace kit
{
namespace
{

struct CommandIds
{
    std::mutex lock;
    std::map<int, int> wxIds;
    std::map<int, int> commands;
};

CommandIds& Ids()
{
    static CommandIds ids;
    return ids;
}

} // namespace

int GetWxCommandId(int command)
{
    CommandIds& ids = Ids();
    // Held from the search to the insertion, so two threads asking for the same new command cannot
    // reserve two ids.
    std::lock_guard<std::mutex> lock(ids.lock);
    const auto found = ids.wxIds.find(command);
    if (found != ids.wxIds.end())
        return found->second;
    // Reserved for good, so that no window takes it later.
    const int wxId = wxWindow::NewControlId();
    ids.wxIds[command] = wxId;
    ids.commands[wxId] = command;
    return wxId;
}

int GetCommandOfWxId(int wxId)
{
    CommandIds& ids = Ids();
    std::lock_guard<std::mutex> lock(ids.lock);
    const auto found = ids.commands.find(wxId);
    return found == ids.commands.end() ? -1 : found->second;
}

} // namespace kit
} // namespace platform
