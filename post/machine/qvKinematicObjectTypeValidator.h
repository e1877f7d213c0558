#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdKOVisitors.h"

namespace veskan
{

// After object.Accept(validator), tells whether the object was of one exact kind.
class qvKinematicObjectTypeValidatorBase : public mkdKOConstVisitor
{
public:
    bool IsFound() const { return m_found; }

    void Visit(const mkdWireEDMHead& object) override;
    void Visit(const mkdInitialStock& object) override;
    void Visit(const mkdStockGeometry& object) override;
    void Visit(const mkdFixture& object) override;
    void Visit(const mkdWorkPiece& object) override;
    void Visit(const mkdTranslationalAxis& object) override;
    void Visit(const mkdRotationalAxis& object) override;
    void Visit(const mkdCoordinateTransform& object) override;
    void Visit(const mkdHeldTool& object) override;
    void Visit(const mkdToolpathGeometry& object) override;
    void Visit(const mkdPolygonalGeometry& object) override;
    void Visit(const mkdKinematicObject& object) override;

protected:
    void SetFound(bool found) { m_found = found; }

private:
    bool m_found = false;
};

// The check for kind T, which also keeps a copy of the object it found.
// Exists for the two axis kinds.
template <class T> class qvKinematicObjectTypeValidator : public qvKinematicObjectTypeValidatorBase
{
public:
    using qvKinematicObjectTypeValidatorBase::Visit;
    void Visit(const T& object) override;

    const misc::qvAutoPointer<T>& GetCopy() const { return m_copy; }

private:
    misc::qvAutoPointer<T> m_copy;
};

extern template class qvKinematicObjectTypeValidator<mkdTranslationalAxis>;
extern template class qvKinematicObjectTypeValidator<mkdRotationalAxis>;

} // namespace veskan
