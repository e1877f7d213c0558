#pragma once

#include "post/machine/mkdKinematicObject.h"
#include "post/machine/qvAppearance.h"

namespace veskan
{

// An object that hangs in a frame and is drawn: it keeps its current
// appearance and the first one it was ever given.
class mkdGeometry : public mkdKinematicObject
{
public:
    mkdGeometry(const std::string& name, measures::qvUnitsFactory::Units units);
    mkdGeometry(const mkdGeometry& other);
    ~mkdGeometry() override;

    // Nothing of a plain geometry is a length.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    // Called after every SetAppearance.
    virtual void AppearanceChanged();

    void SetAppearance(const mmedia::qvAppearance& appearance);
    const mmedia::qvAppearance& GetAppearance() const { return m_appearance; }
    const mmedia::qvAppearance& GetDefaultAppearance() const { return m_defaultAppearance; }

private:
    mmedia::qvAppearance m_appearance;
    mmedia::qvAppearance m_defaultAppearance;
    bool m_defaultSet;
};

} // namespace veskan
