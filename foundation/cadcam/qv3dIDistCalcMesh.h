#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace distcalc
{

// Point-to-mesh distance. Queries may come from several OpenMP threads at
// once; each thread only touches the slots of its own thread number.
template <class T> class qv3dIDistCalcMesh
{
public:
    typedef cadcam::qvTPoint3d<T> Point;
    typedef cadcam::qvContainerMesh<T, cadcam::qvTPoint3d<T>, cadcam::qvTPoint3d<T>> Mesh;

    // The mesh the calculator was built over; not owned by the calculator.
    virtual const Mesh* GetMesh() const = 0;
    // The normal is (B - A) x (C - A) of the closest triangle, not normalised.
    virtual T GetDistance(const Point& point, Point& closest, Point& normal) = 0;
    virtual T GetDistance(const Point& point, Point& closest) = 0;
    virtual T GetDistance(const Point& point) = 0;
    virtual T GetSquaredDistance(const Point& point) = 0;
    virtual ~qv3dIDistCalcMesh() = default;
};

// The square of a returned distance; "no triangle" (the largest value) stays
// the largest value instead of overflowing.
template <class T> T SquaredDistanceOf(T distance)
{
    if (distance >= std::sqrt(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return distance * distance;
}

// Number of per-thread slots: the configured OpenMP thread count, or the
// running one when that is larger.
int32_t GetThreadSlotCount();

// The calling thread's slot, or -1 when its OpenMP number has none.
int32_t GetThreadSlot(std::size_t slotCount);

} // namespace distcalc
