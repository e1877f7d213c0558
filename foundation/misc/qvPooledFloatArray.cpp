#include "foundation/misc/qvPooledFloatArray.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace misc
{

qvPooledFloatArray::qvPooledFloatArray(const qvAutoPointer<qvPrivateHeap>& heap)
    : m_heap(heap), m_data(nullptr), m_count(0)
{
}

qvPooledFloatArray::qvPooledFloatArray(const qvPooledFloatArray& source,
                                       const qvAutoPointer<qvPrivateHeap>& heap)
    : m_heap(heap), m_data(nullptr), m_count(0)
{
    Assign(source.m_count, source.m_data);
}

qvPooledFloatArray::~qvPooledFloatArray()
{
    try
    {
        Release(m_data);
    }
    catch (const qvException&)
    {
        // Nothing else can be done for a block the heap refuses.
    }
}

void qvPooledFloatArray::Assign(uint32_t count, const float* values)
{
    Replace(count, values);
}

void qvPooledFloatArray::SetCount(uint32_t count)
{
    if (count == 0)
        return;
    Replace(count, nullptr);
    std::fill(m_data, m_data + m_count, 0.0f);
}

void qvPooledFloatArray::Replace(uint32_t count, const float* values)
{
    // Silently keeping the low 16 bits would lose values and overrun copies.
    if (count > MaxCount)
        throw qvException(0, "qvPooledFloatArray: Element count above 65535", nullptr);
    if (count == m_count)
    {
        if (values != nullptr && count != 0)
            std::memmove(m_data, values, sizeof(float) * count);
        return;
    }
    // New storage first, filled before the old goes (the values may lie in
    // it); a failure leaves the array as it was.
    float* data = Obtain(static_cast<uint16_t>(count));
    if (values != nullptr && count != 0)
        std::memcpy(data, values, sizeof(float) * count);
    float* old = m_data;
    m_data = data;
    m_count = static_cast<uint16_t>(count);
    Release(old);
}

float* qvPooledFloatArray::Obtain(uint16_t count) const
{
    if (count == 0)
        return nullptr;
    if (m_heap.IsNull())
    {
        try
        {
            return new float[count];
        }
        catch (const std::bad_alloc&)
        {
            throw qvException(0, "Failed to allocate memory", nullptr);
        }
    }
    float* data = static_cast<float*>(m_heap->Alloc(sizeof(float) * count));
    std::fill(data, data + count, 0.0f);
    return data;
}

void qvPooledFloatArray::Release(float* data) const
{
    if (data == nullptr)
        return;
    if (m_heap.IsNull())
        delete[] data;
    else
        m_heap->Free(data);
}

} // namespace misc
