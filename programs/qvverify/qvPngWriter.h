#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an 8-bit RGB PNG of rows given bottom-up, as GL reads them, from
// RGBA pixels. Throws misc::qvException when the file cannot be written.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
