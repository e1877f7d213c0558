#pragma once

#include <cstdint>

namespace Verifier
{

// The turning spindle state. The engine passes the host's spindle mode in it
// (0 never turns, 1 always turns, 2 turns while the workpiece says so); an
// extended-field workpiece keeps its own two flags in it, set by the move
// simulation and cleared by a reset.
struct qvvTurningSpindleState
{
    int32_t m_mode = 0;
    bool m_initialised = false;
    bool m_atEnd = false;

    // Clears both flags; the mode stays.
    void Reset()
    {
        m_initialised = false;
        m_atEnd = false;
    }

    // The archived word. Only the engine's state is archived (with replay
    // events), and it carries the mode alone; the workpiece's flags are
    // rebuilt by simulating.
    uint32_t ToWord() const { return static_cast<uint32_t>(m_mode); }
    static qvvTurningSpindleState FromWord(uint32_t word)
    {
        qvvTurningSpindleState state;
        state.m_mode = static_cast<int32_t>(word);
        return state;
    }
};

} // namespace Verifier
