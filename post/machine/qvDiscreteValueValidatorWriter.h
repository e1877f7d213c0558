#pragma once

#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvValueValidator.h"

class TiXmlElement;

namespace veskan
{

// Writes the value type of a discrete axis and its step or values into the
// axis element; continuous axes have no validator and are written by the
// axis writer itself.
class qvV2XMLWriter::qvDiscreteValueValidatorWriter : public misc::qvValueValidatorVisitor<double>
{
public:
    // The element is not owned and must outlive the visits.
    explicit qvDiscreteValueValidatorWriter(TiXmlElement* element);

    void Visit(const misc::qvSteppingBasedDiscreteValueValidator<double>& validator) override;
    void Visit(const misc::qvListBasedDiscreteValueValidator<double>& validator) override;
    // The file format knows no other kind.
    void Visit(const misc::qvValueValidator<double>& validator) override;

private:
    TiXmlElement* m_element;
};

} // namespace veskan
