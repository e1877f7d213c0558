/*
 * Stores an object's appearance and keeps the first one it is given as the default.
 */
#include "post/machine/mkdGeometry.h"

namespace veskan
{

mkdGeometry::mkdGeometry(const std::string& name, measures::qvUnitsFactory::Units units)
    : mkdKinematicObject(name, units), m_defaultSet(false)
{
}

mkdGeometry::mkdGeometry(const mkdGeometry& other) = default;

mkdGeometry::~mkdGeometry() = default;

void mkdGeometry::Scale(measures::qvUnitsFactory::Units /*units*/, const double& /*factor*/) {}

void mkdGeometry::AppearanceChanged() {}

void mkdGeometry::SetAppearance(const mmedia::qvAppearance& appearance)
{
    if (&appearance != &m_appearance)
        m_appearance = appearance;
    // Only the first call gets in here: setting red and then blue leaves red as the default.
    if (!m_defaultSet)
    {
        m_defaultSet = true;
        m_defaultAppearance = m_appearance;
    }
    // Comes last so that overrides read the updated appearance.
    AppearanceChanged();
}

} // namespace veskan
