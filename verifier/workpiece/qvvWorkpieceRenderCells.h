#pragma once

#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"

#include <cstdint>
#include <memory>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// The render manager of an ext-field workpiece as the workpiece keeps it in
// step with its nails: changed boxes, whole invalidation, the untouched
// state of the cells and the lifetime of the render instance. The manager
// itself stands above and is made by the factory below.
class qvvWorkpieceRenderCells : public qvvRenderChangeTargets
{
public:
    // Releases the instance with its lists and buffers.
    virtual void DeleteRenderInstance() = 0;
    virtual bool HasRenderInstance() const = 0;
    // An instance is held and its changed box is not all zeros.
    virtual bool HasPendingChanges() const = 0;
    // Every cell and nail group changed; nothing without an instance.
    virtual void InvalidateAll() = 0;
    // Every cell's untouched flag (three views only; creates the instance).
    virtual void SetSubVolumes3dState(uint8_t value) = 0;
    // A cell is untouched while every nail of its box is a shared default
    // nail (three views only; creates the instance).
    virtual void RecomputeSubVolumes3dState() = 0;
};

typedef std::unique_ptr<qvvWorkpieceRenderCells> (*qvvRenderCellsFactory)(
    qvvExtFieldWorkpiece& workpiece);

// The render manager installs its factory when the library loads; every
// ext-field workpiece made afterwards gets its render cells from it, and
// none without a factory.
void SetRenderCellsFactory(qvvRenderCellsFactory factory);
std::unique_ptr<qvvWorkpieceRenderCells> CreateRenderCells(qvvExtFieldWorkpiece& workpiece);

} // namespace Verifier
