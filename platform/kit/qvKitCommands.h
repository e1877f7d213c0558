#pragma once

namespace platform
{
namespace kit
{

// Command ids run up to 0xFFFF, past what wx takes for a menu item or a
// tool (below 0x7FFF); each command gets a wx id of its own the first time
// it is asked for, and keeps it for the process.
int GetWxCommandId(int command);
// The command of a wx id; -1 for an id that no command was given.
int GetCommandOfWxId(int wxId);

} // namespace kit
} // namespace platform
