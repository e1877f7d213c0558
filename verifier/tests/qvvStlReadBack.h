#pragma once

// An STL file read back by OpenMesh, an outside reader, for tests of the
// exports: what it makes of the file, not what the writer meant.

#include <cstddef>
#include <string>

namespace qvvtest
{

struct StlFacts
{
    bool read = false;
    size_t faces = 0;
    size_t vertices = 0;
    size_t boundaryEdges = 0;
    // Divergence volume of the faces: positive when they face outward.
    double volume = 0.0;
};

// All zero, and read false, when OpenMesh cannot read the file.
StlFacts ReadStlBack(const std::string& path);

} // namespace qvvtest
