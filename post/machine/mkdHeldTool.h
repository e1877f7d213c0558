#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"
#include "post/machine/mkdDynamicGeometry.h"

namespace veskan
{

// The tool in the spindle: its mesh is built from the tool at construction,
// and each of its four parts keeps its own appearances.
class mkdHeldTool : public mkdDynamicGeometry
{
public:
    typedef misc::qvAutoPointer<cadcam::qvTool> ToolPointer;

    // An empty tool throws "Accessing QV_NULL pointer".
    mkdHeldTool(const std::string& name, const ToolPointer& tool, double meshTolerance,
                const std::string& fileName, const mmedia::qvAppearance& holderAppearance,
                const mmedia::qvAppearance& arborAppearance,
                const mmedia::qvAppearance& nonCuttingAppearance,
                const mmedia::qvAppearance& cuttingAppearance,
                measures::qvUnitsFactory::Units units);
    mkdHeldTool(const mkdHeldTool& other);
    ~mkdHeldTool() override;

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;

    const ToolPointer& GetTool() const { return m_tool; }
    double GetMeshTolerance() const { return m_meshTolerance; }

    // The default appearance of each part: the colours the machine file keeps.
    const mmedia::qvAppearance& GetHolderAppearance() const { return m_holder.m_default; }
    const mmedia::qvAppearance& GetArborAppearance() const { return m_arbor.m_default; }
    const mmedia::qvAppearance& GetCuttingAppearance() const { return m_cutting.m_default; }
    const mmedia::qvAppearance& GetNonCuttingAppearance() const { return m_nonCutting.m_default; }

private:
    struct ToolPart
    {
        mmedia::qvAppearance m_current;
        mmedia::qvAppearance m_default;
        bool m_defaultSet = false;

        void Set(const mmedia::qvAppearance& appearance);
    };

    ToolPointer m_tool;
    ToolPart m_holder;
    ToolPart m_arbor;
    ToolPart m_cutting;
    ToolPart m_nonCutting;
    double m_meshTolerance;
};

} // namespace veskan
