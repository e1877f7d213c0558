#pragma once

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvMovesAccessor.h"
#include "testing/qvExpectError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace toolpaths_test
{

typedef misc::qvAutoPointer<cadcam::qvCNCMove> Move;

// A three-axis move pointing up the z axis.
inline Move MakeMove(double x, double y = 0.0, double z = 0.0)
{
    Move move(new cadcam::qv3axMove());
    move->SetPosition(cadcam::qvTPoint3d<double>(x, y, z));
    move->SetOrientation(cadcam::qvTPoint3d<double>(0.0, 0.0, 1.0));
    return move;
}

// The moves a walk visits, as pointers, to tell moves apart by identity.
template <class Collection> std::vector<const cadcam::qvCNCMove*> Walk(const Collection& collection)
{
    std::vector<const cadcam::qvCNCMove*> visited;
    for (typename Collection::const_iterator it = collection.Begin(); it != collection.End(); ++it)
        visited.push_back((*it).GetPointer());
    return visited;
}

using qvtest::ExpectError;

inline void ExpectNullAccess(const std::function<void()>& call)
{
    ExpectError<misc::qvException>(call, 0, "Accessing QV_NULL pointer");
}

} // namespace toolpaths_test
