/*
 * Folds each redraw request into one state: a suspended state (4 or 5) outlasts a drawn report and
 * ends with a changed-blocks or full request, both of which give 3.
 */
#include "verifier/engine/qvvRedrawState.h"

namespace Verifier
{

int32_t qvvRedrawState::Request(int32_t kind)
{
    const bool suspended = m_state == 4 || m_state == 5;
    switch (kind)
    {
    case REQUEST_DRAWN:
        m_state = suspended ? 5 : 1;
        break;
    case REQUEST_CHANGED_BLOCKS:
        // A pending full redraw covers the changed blocks.
        m_state = (m_state == 3 || suspended) ? 3 : 2;
        break;
    case REQUEST_FULL_REDRAW:
        m_state = 3;
        break;
    case REQUEST_SUSPEND:
        m_state = 4;
        break;
    default:
        break;
    }
    return m_state;
}

} // namespace Verifier
