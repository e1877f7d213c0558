#pragma once

#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>

// A colour scale as the host reads and edits it: (value, colour) entries in
// ascending value order, colours as red, green and blue channels 0..1. The
// host calls it through the table of virtual functions, so their order is
// binding.
class qvVeskanVerifierColorScheme
{
public:
    virtual QVVKV_API ~qvVeskanVerifierColorScheme() = default;

    // The value and channels of an entry; an index at or above the count
    // throws std::out_of_range "invalid vector<T> subscript". Returns 0.
    virtual int QVVKV_API GetItemData(uint32_t index, float& value, float& red, float& green,
                                      float& blue) const = 0;
    // Changes an entry and answers its index afterwards (a new value moves
    // it to its sorted place). Channels are clamped to 0..1.
    virtual int QVVKV_API SetItemData(uint32_t index, float value, float red, float green,
                                      float blue) = 0;
    // Scale or shift every value but the open end (3e38); no re-sorting.
    virtual void QVVKV_API MultiplyValues(float factor) = 0;
    virtual void QVVKV_API AddToValues(float summand) = 0;
    // Inserts before the first entry whose value is not below `value`;
    // answers the new entry's index.
    virtual int QVVKV_API Add(float value, float red, float green, float blue) = 0;
    // An index at or above the count throws as GetItemData does.
    virtual void QVVKV_API Remove(uint32_t index) = 0;
    virtual int QVVKV_API GetCount() const = 0;
    virtual void QVVKV_API Clear() = 0;
    virtual void QVVKV_API SetLimit(float limit) = 0;
    virtual float QVVKV_API GetLimit() const = 0;
    virtual void QVVKV_API SetOffset(float offset) = 0;
    virtual float QVVKV_API GetOffset() const = 0;
};
