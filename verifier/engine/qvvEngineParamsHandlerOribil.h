#pragma once

#include "verifier/util/qvvEngineParamsListener.h"

namespace Verifier
{

class qvvEngine;

// Starts and stops the settings-driven call log when the debug settings are
// reloaded. One per engine, registered while the engine lives.
class qvvEngineParamsHandlerOribil : public qvvEngineParamsListener
{
public:
    explicit qvvEngineParamsHandlerOribil(qvvEngine& engine) : m_engine(engine) {}
    void OnParametersChanged() override;

private:
    qvvEngine& m_engine;
    // Set when this reaction started the engine's log: it stops only that
    // one, and each engine's log is stopped by its own reaction.
    bool m_startedRecording = false;
};

} // namespace Verifier
