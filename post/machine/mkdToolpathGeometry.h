#pragma once

#include "post/machine/mkdGeometry.h"

namespace veskan
{

// Where the tool path is shown; it has no mesh of its own.
class mkdToolpathGeometry : public mkdGeometry
{
public:
    mkdToolpathGeometry(const std::string& name, const std::string& fileName,
                        measures::qvUnitsFactory::Units units);
    mkdToolpathGeometry(const mkdToolpathGeometry& other);
    ~mkdToolpathGeometry() override;

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;

    const std::string& GetFileName() const { return m_fileName; }

private:
    std::string m_fileName;
};

} // namespace veskan
