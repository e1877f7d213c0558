#include "verifier/render/qvvExtFieldRenderManager.h"

namespace Verifier
{

qvvExtFieldRenderManager::qvvExtFieldRenderManager(qvvExtFieldWorkpiece* workpiece)
    : m_workpiece(workpiece)
{
}

qvvExtFieldRenderManager::~qvvExtFieldRenderManager() = default;

} // namespace Verifier
