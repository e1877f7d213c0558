#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvPrivateHeap.h"

#include <cstddef>
#include <cstdint>

namespace misc
{

// A float array whose storage comes from a private heap when it has one,
// else from array new. It holds at most 65,535 elements.
class qvPooledFloatArray
{
public:
    static constexpr uint32_t MaxCount = 65535;

    explicit qvPooledFloatArray(const qvAutoPointer<qvPrivateHeap>& heap = {});
    // Takes the given heap, not the source's, and the source's values.
    qvPooledFloatArray(const qvPooledFloatArray& source, const qvAutoPointer<qvPrivateHeap>& heap);
    ~qvPooledFloatArray();
    // Copies would free the storage twice; copy through Assign.
    qvPooledFloatArray(const qvPooledFloatArray&) = delete;
    qvPooledFloatArray& operator=(const qvPooledFloatArray&) = delete;

    // Storage is replaced only when the count changes; the values, when given,
    // are copied in. New heap storage reads 0, new array storage is undefined.
    void Assign(uint32_t count, const float* values);
    // Replaces the storage as Assign does and sets every element to 0;
    // a count of 0 changes nothing.
    void SetCount(uint32_t count);

    uint16_t GetCount() const { return m_count; }
    float* GetData() { return m_data; }
    const float* GetData() const { return m_data; }
    float& operator[](size_t index) { return m_data[index]; }
    const float& operator[](size_t index) const { return m_data[index]; }
    const qvAutoPointer<qvPrivateHeap>& GetHeap() const { return m_heap; }

private:
    void Replace(uint32_t count, const float* values);
    float* Obtain(uint16_t count) const;
    void Release(float* data) const;

    qvAutoPointer<qvPrivateHeap> m_heap;
    float* m_data;
    uint16_t m_count;
};

} // namespace misc
