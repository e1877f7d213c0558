#pragma once

#include <cstdint>

namespace Verifier
{

// The engine's pending redraw: 0 nothing yet, 1 drawn, 2 changed blocks
// pending, 3 full redraw pending, 4 and 5 the stock is not drawn.
class qvvRedrawState
{
public:
    enum RequestKind : int32_t
    {
        REQUEST_DRAWN = 0,
        REQUEST_CHANGED_BLOCKS = 1,
        REQUEST_FULL_REDRAW = 2,
        REQUEST_SUSPEND = 3
    };

    // Merges a request (0 to 3) into the state and answers the new state;
    // any other kind leaves the state as it is.
    int32_t Request(int32_t kind);
    int32_t GetState() const { return m_state; }

private:
    int32_t m_state = 0;
};

} // namespace Verifier
