/*
 * Implements a geometry that carries a file name instead of a mesh and hands itself to visitors
 * under its own type.
 */
#include "post/machine/mkdToolpathGeometry.h"

#include "post/machine/mkdKOVisitors.h"

namespace veskan
{

// The file name is only stored; no file is opened here.
mkdToolpathGeometry::mkdToolpathGeometry(const std::string& name, const std::string& fileName,
                                         measures::qvUnitsFactory::Units units)
    : mkdGeometry(name, units), m_fileName(fileName)
{
}

mkdToolpathGeometry::mkdToolpathGeometry(const mkdToolpathGeometry& other) = default;

mkdToolpathGeometry::~mkdToolpathGeometry() = default;

void mkdToolpathGeometry::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdToolpathGeometry::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

} // namespace veskan
