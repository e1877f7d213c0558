#pragma once

namespace veskan
{

// The writer of machine-simulation XML; here only the names of its nested
// visitors, each defined in a header of its own.
class qvV2XMLWriter
{
public:
    class qvDiscreteValueValidatorWriter;
};

} // namespace veskan
