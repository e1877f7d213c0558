/*
 * Keeps one factory pointer for the whole program: registering replaces it, null included, and
 * each creation call uses the current one or returns an empty pointer.
 */
#include "verifier/workpiece/qvvWorkpieceRenderCells.h"

namespace Verifier
{
namespace
{

// Constant-initialised: set before any workpiece is made.
qvvRenderCellsFactory g_renderCellsFactory = nullptr;

} // namespace

void SetRenderCellsFactory(qvvRenderCellsFactory factory)
{
    g_renderCellsFactory = factory;
}

std::unique_ptr<qvvWorkpieceRenderCells> CreateRenderCells(qvvExtFieldWorkpiece& workpiece)
{
    if (g_renderCellsFactory == nullptr)
        return std::unique_ptr<qvvWorkpieceRenderCells>();
    return g_renderCellsFactory(workpiece);
}

} // namespace Verifier
