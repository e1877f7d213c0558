/*
 * Checks reference counting by pointing the auto pointer at objects that raise and lower an int
 * owned by the test, so a deletion shows as a drop in that number. Pointers to one object share a
 * block holding the count, and the tests watch both numbers through scopes, assignments, casts and
 * threads. The int has to outlive the pointers, because the object's destructor writes to it.
 */
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace test_auto_pointer
{

namespace
{

// Counts live instances so that deletion is observable.
struct Tracked
{
    explicit Tracked(int* live) : m_live(live) { ++*m_live; }
    // Virtual, so that a TrackedChild may be deleted through a Tracked pointer and
    // DynamicPointerCast has a polymorphic type to examine.
    virtual ~Tracked() { --*m_live; }
    int* m_live;
};

struct TrackedChild : Tracked
{
    explicit TrackedChild(int* live) : Tracked(live) {}
};

void ExpectNullAccess(const std::function<void()>& action)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

TEST(AutoPointer, EmptyPointersHaveNoBlockAndGuardAccess)
{
    misc::qvAutoPointer<Tracked> fromNull(nullptr);
    misc::qvAutoPointer<Tracked> byDefault;
    for (misc::qvAutoPointer<Tracked>* p : {&fromNull, &byDefault})
    {
        EXPECT_TRUE(p->IsNull());
        EXPECT_EQ(p->GetBlock(), nullptr);
        EXPECT_EQ(p->GetPointer(), nullptr);
        ExpectNullAccess([p] { (void)(*p)->m_live; });
        ExpectNullAccess([p] { (void)**p; });
        ExpectNullAccess([p] { p->GiveUpOwnership(); });
    }
    misc::qvAutoPointer<Tracked> copy(fromNull);
    EXPECT_TRUE(copy.IsNull());
}

TEST(AutoPointer, LastReleaseDeletesTheObject)
{
    int live = 0;
    {
        misc::qvAutoPointer<Tracked> first(new Tracked(&live));
        EXPECT_EQ(first.GetCount(), 1);
        {
            misc::qvAutoPointer<Tracked> second(first);
            EXPECT_EQ(first.GetCount(), 2);
            EXPECT_EQ(second.GetPointer(), first.GetPointer());
        }
        EXPECT_EQ(first.GetCount(), 1);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(AutoPointer, AssignmentAddsBeforeItReleases)
{
    int live = 0;
    misc::qvAutoPointer<Tracked> a(new Tracked(&live));
    misc::qvAutoPointer<Tracked> b(a);

    a = a; // self-assignment
    EXPECT_EQ(a.GetCount(), 2);

    a = b; // two sharers of one block
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(live, 1);

    misc::qvAutoPointer<Tracked> other(new Tracked(&live));
    EXPECT_EQ(live, 2);
    // Here a leaves the first block (2 to 1, kept by b) and joins the block of other (1 to 2), so
    // nothing is deleted yet.
    a = other;
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(other.GetCount(), 2);
    // b is the last holder of the first object, so taking an empty pointer deletes it and live
    // drops from 2 to 1.
    b = misc::qvAutoPointer<Tracked>();
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(b.IsNull());
}

TEST(AutoPointer, GivingUpOwnershipLeavesTheObjectAlive)
{
    int live = 0;
    Tracked* raw = new Tracked(&live);
    {
        misc::qvAutoPointer<Tracked> p(raw);
        misc::qvAutoPointer<Tracked> q(p);
        // This acts on the shared block and not just on q: p still points to the object, and its
        // destructor must not delete it either.
        q.GiveUpOwnership();
    }
    EXPECT_EQ(live, 1);
    delete raw;
    EXPECT_EQ(live, 0);
}

TEST(AutoPointer, DerivedPointersShareTheBlockAndDeleteVirtually)
{
    int live = 0;
    {
        misc::qvAutoPointer<TrackedChild> child(new TrackedChild(&live));
        misc::qvAutoPointer<Tracked> base(child);
        EXPECT_EQ(child.GetCount(), 2);
        EXPECT_TRUE(base == child);
        // From here base is the last holder, so the deletion at the end of the scope starts from
        // the base type.
        child = misc::qvAutoPointer<TrackedChild>();
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(AutoPointer, CastsShareTheBlock)
{
    int live = 0;
    misc::qvAutoPointer<Tracked> base(new TrackedChild(&live));
    misc::qvAutoPointer<TrackedChild> down = misc::StaticPointerCast<TrackedChild>(base);
    EXPECT_EQ(base.GetCount(), 2);
    EXPECT_EQ(down.GetBlock(), base.GetBlock());
    misc::qvAutoPointer<TrackedChild> checked = misc::DynamicPointerCast<TrackedChild>(base);
    EXPECT_EQ(base.GetCount(), 3);

    misc::qvAutoPointer<Tracked> plain(new Tracked(&live));
    misc::qvAutoPointer<TrackedChild> none = misc::DynamicPointerCast<TrackedChild>(plain);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(plain.GetCount(), 1);

    // The first object has three holders, released one by one. live also counts the object of
    // plain, so it stays 2 until checked lets go.
    base = misc::qvAutoPointer<Tracked>();
    down = misc::qvAutoPointer<TrackedChild>();
    EXPECT_EQ(live, 2);
    checked = misc::qvAutoPointer<TrackedChild>();
    EXPECT_EQ(live, 1);
}

TEST(AutoPointer, CopiesOnManyThreadsKeepTheCountExact)
{
    int live = 0;
    misc::qvAutoPointer<Tracked> shared(new Tracked(&live));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Every pass adds two references and drops both. A lost update would end in a wrong count
        // or an early deletion.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 100000; ++i)
            {
                misc::qvAutoPointer<Tracked> copy(shared);
                misc::qvAutoPointer<Tracked> again;
                again = copy;
            }
        });
    }
    // The threads hold shared by reference, so they must end before it is read or destroyed.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared.GetCount(), 1);
    EXPECT_EQ(live, 1);
}

} // namespace

} // namespace test_auto_pointer
