#pragma once

// The inputs a fuzz target keeps, its seeds and what once failed, for the
// tests that replay them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qvfuzz
{

// Path and bytes of each file of root/corpus/<target> and
// root/regressions/<target>; none of a missing folder.
inline std::vector<std::pair<std::string, std::string>> KeptFiles(const std::string& root,
                                                                  const std::string& target)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* kind : {"corpus", "regressions"})
    {
        const fs::path folder = fs::path(root) / kind / target;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (!entry.is_regular_file() || entry.path().filename().string().front() == '.')
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(entry.path().string(),
                               std::string((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>()));
        }
    }
    return files;
}

} // namespace qvfuzz
