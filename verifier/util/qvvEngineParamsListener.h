#pragma once

namespace Verifier
{

// Told after each successful reload of the debug settings file. The engine's
// parameter handler implements it; it is called on the settings watcher's
// notification thread.
class qvvEngineParamsListener
{
public:
    virtual ~qvvEngineParamsListener() = default;
    virtual void OnParametersChanged() = 0;
};

} // namespace Verifier
