/*
 * Answers, through double dispatch, whether an object is of one wanted kind, and keeps a copy of
 * it if so. Each Visit of the base class clears the flag; the derived template overrides the one
 * for T, which sets it instead. The answer is thus that of the last object visited.
 */
#include "post/machine/qvKinematicObjectTypeValidator.h"

#include "post/machine/mkdAxis.h"

namespace veskan
{

void qvKinematicObjectTypeValidatorBase::Visit(const mkdWireEDMHead& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdInitialStock& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdStockGeometry& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdFixture& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdWorkPiece& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdTranslationalAxis& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdRotationalAxis& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdCoordinateTransform& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdHeldTool& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdToolpathGeometry& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdPolygonalGeometry& /*object*/)
{
    m_found = false;
}
void qvKinematicObjectTypeValidatorBase::Visit(const mkdKinematicObject& /*object*/)
{
    m_found = false;
}

// A later miss clears the flag but leaves this copy in place, so IsFound has to be asked before
// GetCopy is read.
template <class T> void qvKinematicObjectTypeValidator<T>::Visit(const T& object)
{
    SetFound(true);
    m_copy = misc::qvAutoPointer<T>(new T(object));
}

// The body of Visit is in this source only, so a further kind needs a line here and its extern
// twin in the header.
template class qvKinematicObjectTypeValidator<mkdTranslationalAxis>;
template class qvKinematicObjectTypeValidator<mkdRotationalAxis>;

} // namespace veskan
