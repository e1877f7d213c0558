#pragma once

#include <cstdint>

namespace Verifier
{

// callback(object, i, j) for i0 <= i < i1 (outer) and j0 <= j < j1 (inner).
template <class TObject, class TCallback>
void ForEachInRange2d(int32_t i0, int32_t i1, int32_t j0, int32_t j1, TObject& object,
                      TCallback callback)
{
    for (int32_t i = i0; i < i1; ++i)
        for (int32_t j = j0; j < j1; ++j)
            (object.*callback)(i, j);
}

} // namespace Verifier
