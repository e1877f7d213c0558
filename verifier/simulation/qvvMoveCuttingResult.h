#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <bitset>
#include <cstdint>

namespace Verifier
{

// What one tool element did during a move, in bit order.
struct ElementResultFlags
{
    ElementResultFlags() = default;
    ElementResultFlags(bool cut, bool collided, bool changed)
        : m_cut(cut), m_collided(collided), m_changed(changed)
    {
    }

    void Clear() { m_cut = m_collided = m_changed = false; }
    ElementResultFlags& operator|=(const ElementResultFlags& other)
    {
        m_cut = m_cut || other.m_cut;
        m_collided = m_collided || other.m_collided;
        m_changed = m_changed || other.m_changed;
        return *this;
    }
    friend ElementResultFlags operator|(ElementResultFlags a, const ElementResultFlags& b)
    {
        return a |= b;
    }
    bool operator==(const ElementResultFlags& other) const
    {
        return m_cut == other.m_cut && m_collided == other.m_collided &&
               m_changed == other.m_changed;
    }
    bool operator!=(const ElementResultFlags& other) const { return !(*this == other); }

    // The element removed material.
    bool m_cut = false;
    // It removed material while it counted as colliding.
    bool m_collided = false;
    // The workpiece changed so that it needs redrawing.
    bool m_changed = false;
};

// The result of simulating one move: three flags per tool element and the
// box of the material that changed.
class MoveCuttingResult
{
public:
    static constexpr int kFlagCount = 12;

    struct Box
    {
        // The empty box: the largest float as minimum, its negation as maximum.
        Box();
        Box(const cadcam::qvTPoint3d<float>& minimum, const cadcam::qvTPoint3d<float>& maximum)
            : m_min(minimum), m_max(maximum)
        {
        }
        bool IsEmpty() const;
        // Componentwise minimum and maximum.
        void Widen(const Box& other);

        cadcam::qvTPoint3d<float> m_min;
        cadcam::qvTPoint3d<float> m_max;
    };

    MoveCuttingResult() { Reset(); }

    // All flags false, box empty.
    void Reset();
    // 0, 3, 6, 9 for the element types 0 to 3.
    static int GetBitNumberBase(int32_t elementType);
    // The changed flag also widens the box by the given one.
    void SetElementFlags(int32_t elementType, const ElementResultFlags& flags, const Box& box);
    ElementResultFlags GetElementFlags(int32_t elementType) const;
    // The OR over the four elements.
    ElementResultFlags GetCombinedFlags() const;
    // ORs the other's flags in and widens the box by the other's, changed or not.
    void Merge(const MoveCuttingResult& other);

    const std::bitset<kFlagCount>& GetFlags() const { return m_flags; }
    const Box& GetChangedBox() const { return m_box; }

private:
    std::bitset<kFlagCount> m_flags;
    Box m_box;
};

} // namespace Verifier
