#pragma once

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvFieldWorkpiece;

// Dispatch on the workpiece kind; the declaration order is binding.
class qvvWorkpieceVisitor
{
public:
    virtual ~qvvWorkpieceVisitor() = default;
    virtual void Visit(qvvExtFieldWorkpiece& workpiece) = 0;
    virtual void Visit(qvvFieldWorkpiece& workpiece) = 0;
};

} // namespace Verifier
