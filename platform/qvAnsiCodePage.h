#pragma once

// The "ANSI code page" of the system: Windows-1252 with built-in tables.

namespace platform
{

// Every byte has a 16-bit unit (the five unassigned bytes map to the C1
// controls of the same value, as on Windows).
char16_t AnsiToUnit(unsigned char byte);

// False when the unit has no byte in the code page.
bool UnitToAnsi(char16_t unit, unsigned char& byte);

// The byte used for units without one.
constexpr unsigned char kAnsiDefaultChar = '?';

// Lower case of one byte within the code page.
unsigned char AnsiToLower(unsigned char byte);

} // namespace platform
