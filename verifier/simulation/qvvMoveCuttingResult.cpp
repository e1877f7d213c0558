/*
 * Packs the outcome of one move into a 12-bit set, three bits per element type, plus a box around
 * the changed material. Setters and getters share one bit layout, while the combined query reads
 * the whole set through a fixed mask. Merging only adds bits and grows the box, so partial results
 * can be merged in any order.
 */
#include "verifier/simulation/qvvMoveCuttingResult.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <limits>

namespace Verifier
{

namespace
{

constexpr int kFlagsPerElement = 3;
constexpr int kCutBit = 0;
constexpr int kCollidedBit = 1;
constexpr int kChangedBit = 2;
constexpr int32_t kElementCount = 4;

} // namespace

MoveCuttingResult::Box::Box()
    : m_min(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::max()),
      m_max(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max())
{
}

bool MoveCuttingResult::Box::IsEmpty() const
{
    // One inverted axis is enough to count as empty; a box with equal minimum and maximum, a
    // single point, does not.
    return m_min.x > m_max.x || m_min.y > m_max.y || m_min.z > m_max.z;
}

void MoveCuttingResult::Box::Widen(const Box& other)
{
    // Widening by an empty box changes nothing, because its extreme bounds lose every comparison.
    m_min.x = std::min(m_min.x, other.m_min.x);
    m_min.y = std::min(m_min.y, other.m_min.y);
    m_min.z = std::min(m_min.z, other.m_min.z);
    m_max.x = std::max(m_max.x, other.m_max.x);
    m_max.y = std::max(m_max.y, other.m_max.y);
    m_max.z = std::max(m_max.z, other.m_max.z);
}

void MoveCuttingResult::Reset()
{
    m_flags.reset();
    m_box = Box();
}

int MoveCuttingResult::GetBitNumberBase(int32_t elementType)
{
    if (elementType < 0 || elementType >= kElementCount)
        throw misc::qvException(0, "Unknown tool-element in GetBitNumberBase()", nullptr);
    return kFlagsPerElement * elementType;
}

void MoveCuttingResult::SetElementFlags(int32_t elementType, const ElementResultFlags& flags,
                                        const Box& box)
{
    // An invalid type throws here, before any bit or the box is touched.
    const int base = GetBitNumberBase(elementType);
    // Bits are overwritten, not ORed: a second call for the same element replaces its flags, yet
    // the box keeps its earlier growth.
    m_flags.set(static_cast<size_t>(base + kCutBit), flags.m_cut);
    m_flags.set(static_cast<size_t>(base + kCollidedBit), flags.m_collided);
    m_flags.set(static_cast<size_t>(base + kChangedBit), flags.m_changed);
    if (flags.m_changed)
        m_box.Widen(box);
}

ElementResultFlags MoveCuttingResult::GetElementFlags(int32_t elementType) const
{
    const int base = GetBitNumberBase(elementType);
    return ElementResultFlags(m_flags.test(static_cast<size_t>(base + kCutBit)),
                              m_flags.test(static_cast<size_t>(base + kCollidedBit)),
                              m_flags.test(static_cast<size_t>(base + kChangedBit)));
}

ElementResultFlags MoveCuttingResult::GetCombinedFlags() const
{
    // Read for every move of a batch on the calling thread: the bits of one
    // kind of flag for all four elements at once.
    static_assert(kFlagsPerElement * kElementCount == kFlagCount, "one bit per flag");
    const unsigned long bits = m_flags.to_ulong();
    // 0x249 has bits 0, 3, 6 and 9 set; shifted by one it selects 1, 4, 7 and 10. The mask is tied
    // to three flags per element and must change with that layout.
    const unsigned long cut = 0x249ul << kCutBit;
    return ElementResultFlags((bits & cut) != 0, (bits & (cut << kCollidedBit)) != 0,
                              (bits & (cut << kChangedBit)) != 0);
}

void MoveCuttingResult::Merge(const MoveCuttingResult& other)
{
    m_flags |= other.m_flags;
    m_box.Widen(other.m_box);
}

} // namespace Verifier
