#pragma once

#include <string>

// What the parameters file of a saved presentation names: its interface
// texts, its caption, its machine and its stored simulation. The files are
// named relative to the parameters file's folder; an empty name is none.
struct qvVeskanPresentationParams
{
    std::string m_resourceFileName;
    std::string m_caption;
    std::string m_machineFileName;
    std::string m_simulationFileName;

    // False, with params unchanged, for a file that is missing or not a
    // presentation's parameters.
    static bool Read(const std::string& path, qvVeskanPresentationParams& params);
    // False when the file cannot be written.
    static bool Write(const std::string& path, const qvVeskanPresentationParams& params);
    // A name of the file at path as a path: relative names from its folder.
    static std::string Resolve(const std::string& path, const std::string& name);
};
