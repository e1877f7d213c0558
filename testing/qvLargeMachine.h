#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace qvtest
{

// What WriteLargeMachine put into its folder.
struct LargeMachine
{
    // Full path of the machine-simulation document.
    std::string m_document;
    // Objects written per tree: "" for the main tree, then each magazine head.
    std::map<std::string, std::size_t> m_objects;
    std::size_t m_collisionChecks = 0;
    // Geometry files (STL) written beside the document.
    std::size_t m_meshFiles = 0;
    // Mesh objects that name each STL file.
    std::map<std::string, std::size_t> m_meshUsers;
};

// Writes a big machine (version 1.7, metric) and its parts into the folder:
// X/Y/Z carrying a B head with the held tool, a bed with an A/C table holding
// the workpiece, fixture and stocks, nested chains of transforms, a wide level
// of housing panels, an indexed turret and a stepped pallet axis, a wire head,
// a toolpath, a magazine of heads and a few collision checks. Most meshes
// share a handful of STL files (binary and ASCII), some have their own; every
// mesh is a small box. The total object count (magazine included) is exactly
// objectCount, which must leave room for the fixed part of the machine
// (about 1,300 objects).
LargeMachine WriteLargeMachine(const std::string& folder, std::size_t objectCount = 2000,
                               const std::string& name = "large2000");

} // namespace qvtest
