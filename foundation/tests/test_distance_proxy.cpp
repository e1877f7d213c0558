/*
 * Runs the caching distance proxy over a fake calculator whose answers follow from the query point
 * and whose counters show which calls got past the cache. A test sends queries to the proxy and
 * then reads the counters: an unchanged count means a stored answer was used. The proxy owns the
 * calculator, so tests keep a plain pointer to it and may read it only while the proxy lives. The
 * remaining tests cover mesh forwarding, a null calculator, exceptions and parallel callers.
 */
#include "foundation/cadcam/qv3dDistCalcMeshProxy.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <string>
#include <vector>

namespace test_distance_proxy
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef distcalc::qv3dIDistCalcMesh<float> Interface;
typedef distcalc::qv3dDistCalcMeshProxy<float> Proxy;

// Answers from the point itself and counts the calls that reach it.
class CountingCalculator : public Interface
{
public:
    explicit CountingCalculator(const Mesh* mesh = nullptr) : m_mesh(mesh) {}

    const Mesh* GetMesh() const override { return m_mesh; }
    float GetDistance(const Point& point, Point& closest, Point& normal) override
    {
        ++m_withNormal;
        closest = Point(point.x, point.y, 0);
        // The normal depends on x, so a stored normal can be told from a stale or default one: x =
        // 1 gives z = 2.
        normal = Point(0, 0, point.x + 1);
        return point.z;
    }
    float GetDistance(const Point& point, Point& closest) override
    {
        ++m_withClosest;
        closest = Point(point.x, point.y, 0);
        return point.z;
    }
    float GetDistance(const Point&) override
    {
        ++m_other;
        return -1;
    }
    float GetSquaredDistance(const Point&) override
    {
        ++m_other;
        return -1;
    }

    // Atomic because the parallel test raises the counters from several threads at once.
    std::atomic<int> m_withNormal{0};
    std::atomic<int> m_withClosest{0};
    std::atomic<int> m_other{0};

private:
    const Mesh* m_mesh;
};

// Overriding one overload hides the other GetDistance names in this class, but calls made through
// Interface still reach the inherited ones.
class ThrowingCalculator : public CountingCalculator
{
public:
    float GetDistance(const Point&, Point&) override
    {
        throw misc::qvException(77, "wrapped failure", nullptr);
    }
};

struct DistanceProxy : public ::testing::Test
{
    // Members are initialised in declaration order, so fake must stay declared before proxy;
    // otherwise an unset pointer would be handed over.
    DistanceProxy() : fake(new CountingCalculator()), proxy(misc::qvAutoPointer<Interface>(fake)) {}
    CountingCalculator* fake; // owned by the proxy
    Proxy proxy;
};

// Neighbouring points lie sqrt(6) apart, for example (0,0,3) and (1,2,4), so no two indices can
// hit the same entry by accident.
Point Nth(int i)
{
    return Point(float(i), 2.0f * float(i), 3.0f + float(i));
}

TEST_F(DistanceProxy, RepeatedQuerySkipsTheCalculator)
{
    Point closest, normal;
    EXPECT_EQ(proxy.GetDistance(Point(1, 2, 5), closest, normal), 5.0f);
    // The 9s differ from the expected values, so a hit that left the outputs unwritten would fail
    // below.
    Point closest2(9, 9, 9), normal2(9, 9, 9);
    EXPECT_EQ(proxy.GetDistance(Point(1, 2, 5), closest2, normal2), 5.0f);
    EXPECT_EQ(fake->m_withNormal, 1);
    EXPECT_EQ(closest2.x, 1.0f);
    EXPECT_EQ(closest2.y, 2.0f);
    EXPECT_EQ(closest2.z, 0.0f);
    EXPECT_EQ(normal2.z, 2.0f);
    // A normal answer also serves the query without normal.
    Point closest3;
    EXPECT_EQ(proxy.GetDistance(Point(1, 2, 5), closest3), 5.0f);
    EXPECT_EQ(fake->m_withClosest, 0);
    EXPECT_EQ(closest3.y, 2.0f);
}

TEST_F(DistanceProxy, NearbyPointIsAMiss)
{
    Point closest;
    proxy.GetDistance(Point(100, 2, 5), closest);
    // 1e-6 apart (squared 1e-12) is far above the hit distance.
    proxy.GetDistance(Point(1e-6f, 2, 5), closest);
    // The small offset is tested around x = 0 because floats near 100 are about 7.6e-6 apart and
    // would swallow it.
    proxy.GetDistance(Point(0, 2, 5), closest);
    EXPECT_EQ(fake->m_withClosest, 3);
    proxy.GetDistance(Point(0, 2, 5), closest);
    EXPECT_EQ(fake->m_withClosest, 3);
}

// Ten entries, then the ring: the 11th answer replaces the 1st, the 12th the 2nd.
TEST_F(DistanceProxy, EvictsInRingOrder)
{
    Point closest;
    for (int i = 0; i < 11; ++i)
        proxy.GetDistance(Nth(i), closest);
    EXPECT_EQ(fake->m_withClosest, 11);
    proxy.GetDistance(Nth(10), closest); // newest: cached
    // A hit does not refresh its entry: Nth(1) is read here and is still the next one to be
    // replaced.
    proxy.GetDistance(Nth(1), closest);  // still cached
    proxy.GetDistance(Nth(9), closest);  // still cached
    EXPECT_EQ(fake->m_withClosest, 11);
    proxy.GetDistance(Nth(0), closest); // evicted by the 11th; now replaces Nth(1)
    EXPECT_EQ(fake->m_withClosest, 12);
    // Must come before the query for Nth(1), whose miss takes the slot of Nth(2).
    proxy.GetDistance(Nth(2), closest); // still cached
    EXPECT_EQ(fake->m_withClosest, 12);
    proxy.GetDistance(Nth(1), closest); // evicted by the 12th
    EXPECT_EQ(fake->m_withClosest, 13);
}

// An answer stored without normal has none to give.
TEST_F(DistanceProxy, EntryWithoutNormalDoesNotAnswerANormalQuery)
{
    Point closest, normal;
    proxy.GetDistance(Point(4, 0, 1), closest);
    EXPECT_EQ(proxy.GetDistance(Point(4, 0, 1), closest, normal), 1.0f);
    EXPECT_EQ(fake->m_withNormal, 1);
    EXPECT_EQ(normal.z, 5.0f);
    // The entry was replaced in place: a second normal query hits.
    proxy.GetDistance(Point(4, 0, 1), closest, normal);
    EXPECT_EQ(fake->m_withNormal, 1);
}

TEST_F(DistanceProxy, ShortFormsGoThroughTheCache)
{
    EXPECT_EQ(proxy.GetDistance(Point(1, 1, 3)), 3.0f);
    EXPECT_EQ(proxy.GetSquaredDistance(Point(1, 1, 3)), 9.0f);
    EXPECT_EQ(proxy.GetSquaredDistance(Point(1, 1, 0.1f)), 0.1f * 0.1f);
    // Two distinct points make two calls; the squared form of the first is worked out from its
    // stored distance, 3 * 3 = 9.
    EXPECT_EQ(fake->m_withClosest, 2);
    EXPECT_EQ(fake->m_other, 0);
}

TEST(DistCalcMeshProxy, ForwardsTheMesh)
{
    const Interface::Mesh mesh(measures::qvUnitsFactory::METRIC);
    Proxy proxy(misc::qvAutoPointer<Interface>(new CountingCalculator(&mesh)));
    EXPECT_EQ(proxy.GetMesh(), &mesh);
}

TEST(DistCalcMeshProxy, MissingCalculatorIsANullAccess)
{
    // The braces matter: with parentheses this line would declare a function instead of an object.
    Proxy proxy{misc::qvAutoPointer<Interface>()};
    Point closest;
    try
    {
        proxy.GetDistance(Point(0, 0, 0), closest);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
    EXPECT_THROW(proxy.GetMesh(), misc::qvException);
}

TEST(DistCalcMeshProxy, FailureOfTheCalculatorPassesAndStoresNothing)
{
    ThrowingCalculator* fake = new ThrowingCalculator();
    Proxy proxy{misc::qvAutoPointer<Interface>(fake)};
    Point closest;
    // The second attempt has to throw again; an entry stored by the failed first call would answer
    // it instead.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            proxy.GetDistance(Point(0, 0, 0), closest);
            FAIL() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 77u);
            EXPECT_EQ(e.GetErrorMessage(), "wrapped failure");
        }
    }
}

// Every thread has its own cache; threads beyond the caches are served
// without one instead of writing past them.
TEST(DistCalcMeshProxy, ThreadsKeepTheirOwnCaches)
{
    CountingCalculator* fake = new CountingCalculator();
    Proxy proxy{misc::qvAutoPointer<Interface>(fake)};
    const int cached = static_cast<int>(proxy.GetCacheCount());
    ASSERT_GE(cached, 1);
    // More threads than caches, so that both kinds of caller occur if the runtime grants the whole
    // team.
    const int threads = 2 * cached + 1;
    std::vector<int> wrong(threads, 0);
    std::vector<int> ran(threads, 0);
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        // OpenMP may start fewer threads than requested, so each one records that it ran. Every
        // thread writes only its own element, which needs no lock.
        ran[t] = 1;
        Point closest;
        for (int round = 0; round < 3; ++round)
        {
            // Small whole numbers and halves are exact in float, so the comparison below can be
            // exact.
            const Point p(float(t), 0, float(t) + 0.5f);
            if (proxy.GetDistance(p, closest) != float(t) + 0.5f || closest.x != float(t))
                ++wrong[t];
        }
    }
    int threadsRun = 0;
    for (int t = 0; t < threads; ++t)
    {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        threadsRun += ran[t];
    }
    // One call per cached thread, three per thread without a cache.
    const int withCache = std::min(threadsRun, cached);
    // With 4 caches, 9 threads are requested; if all run, the count is 4 + 3 * 5 = 19.
    EXPECT_EQ(fake->m_withClosest, withCache + 3 * (threadsRun - withCache));
}

} // namespace

} // namespace test_distance_proxy
