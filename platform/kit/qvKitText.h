#pragma once

#include <wx/string.h>

#include <string>

namespace platform
{
namespace kit
{

// The system's narrow texts (interface texts, captions, messages) are in the
// ANSI code page; wx wants them as Unicode.
wxString FromAnsi(const std::string& text);
// Units the code page lacks become its default character.
std::string ToAnsi(const wxString& text);

} // namespace kit
} // namespace platform
