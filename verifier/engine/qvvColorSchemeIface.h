#pragma once

#include "verifier/api/qvVeskanVerifierColorScheme.h"

namespace Verifier
{

class qvvColorScheme;
class qvvEngineSettings;

// The host's handle on one scale of the engine's workpiece colour-scheme
// set: it edits the scale without trace lines, and every change requests a
// full redraw of the owner (limit and offset accessors do not). Deleting the
// handle leaves the scale alone.
class qvvColorSchemeIface : public qvVeskanVerifierColorScheme
{
public:
    // Neither is owned; both must outlive the handle.
    qvvColorSchemeIface(qvvColorScheme* scale, qvvEngineSettings* owner);

    int GetItemData(uint32_t index, float& value, float& red, float& green,
                    float& blue) const override;
    int SetItemData(uint32_t index, float value, float red, float green, float blue) override;
    void MultiplyValues(float factor) override;
    void AddToValues(float summand) override;
    int Add(float value, float red, float green, float blue) override;
    void Remove(uint32_t index) override;
    int GetCount() const override;
    void Clear() override;
    void SetLimit(float limit) override;
    float GetLimit() const override;
    void SetOffset(float offset) override;
    float GetOffset() const override;

    qvvColorScheme* GetScale() const { return m_scale; }

private:
    void RequestRedraw();

    qvvColorScheme* m_scale;
    qvvEngineSettings* m_owner;
};

} // namespace Verifier
