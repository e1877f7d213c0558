/*
 * Stores an object's placement and forwards changes to its observer. A new object has an identity
 * placement and no observer, so changes made before SetObserver go unreported.
 */
#include "post/machine/mkdKinematicObject.h"

namespace veskan
{

mkdKinematicObject::mkdKinematicObject(const std::string& name,
                                       measures::qvUnitsFactory::Units units)
    : measures::qvMeasurable(units), m_name(name), m_matrix(IdentityMatrix()), m_observer(nullptr)
{
}

mkdKinematicObject::mkdKinematicObject(const mkdKinematicObject& other) = default;

mkdKinematicObject::~mkdKinematicObject() = default;

void mkdKinematicObject::SetMatrix(const mkdMatrix& matrix)
{
    // The old placement is passed by reference to m_matrix, so storing first would make both
    // arguments show the new one.
    if (m_observer != nullptr)
        m_observer->OnMatrixChanged(this, m_matrix, matrix);
    m_matrix = matrix;
}

void mkdKinematicObject::NotifyWorldMatrixChanged(const mkdMatrix& world)
{
    if (m_observer != nullptr)
        m_observer->OnWorldMatrixChanged(this, world);
}

} // namespace veskan
