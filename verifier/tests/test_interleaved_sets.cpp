#include "verifier/util/qvvInterleavedStructures.h"

#include "verifier/tests/qvvSimulationListFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_interleaved_sets
{

namespace
{

using qvvtest::ExpectQvError;

// What happened to the structures, as "make 4/2", "flush 4/2", "delete 4/2".
struct Owner
{
    std::vector<std::string> m_log;
};

struct Structure
{
    Structure(Owner* owner, const FieldInterleaving& interleaving)
        : m_owner(owner), m_name(std::to_string(interleaving.GetDivisionCount()) + "/" +
                                 std::to_string(interleaving.GetDivisionNumber()))
    {
        m_owner->m_log.push_back("make " + m_name);
    }
    ~Structure() { m_owner->m_log.push_back("delete " + m_name); }

    Owner* m_owner;
    std::string m_name;
};

void qvvFlushInterleavedStructure(Structure& structure)
{
    structure.m_owner->m_log.push_back("flush " + structure.m_name);
}

typedef qvvInterleavedStructures<Structure, Owner> Set;

std::vector<std::string> Take(Owner& owner)
{
    std::vector<std::string> log;
    log.swap(owner.m_log);
    return log;
}

TEST(InterleavedSets, DivisionCountRebuildsTheInterleavedStructures)
{
    Owner owner;
    Set set(&owner);
    set.SetDivisionCount(4);
    EXPECT_EQ(Take(owner),
              (std::vector<std::string>{"make 4/0", "make 4/1", "make 4/2", "make 4/3"}));
    for (int32_t number = 0; number < 4; ++number)
        EXPECT_EQ(set.Get(FieldInterleaving(4, number)).m_name, "4/" + std::to_string(number));

    // The current count changes nothing.
    set.SetDivisionCount(4);
    EXPECT_TRUE(Take(owner).empty());

    // 1 means none; each old structure is flushed before it goes.
    set.SetDivisionCount(1);
    EXPECT_EQ(Take(owner),
              (std::vector<std::string>{"flush 4/0", "flush 4/1", "flush 4/2", "flush 4/3",
                                        "delete 4/0", "delete 4/1", "delete 4/2", "delete 4/3"}));
    EXPECT_EQ(set.GetInterleavedCount(), 0u);
    set.SetDivisionCount(0);
    EXPECT_TRUE(Take(owner).empty());

    set.SetDivisionCount(2);
    set.SetDivisionCount(3);
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"make 2/0", "make 2/1", "flush 2/0",
                                                     "flush 2/1", "delete 2/0", "delete 2/1",
                                                     "make 3/0", "make 3/1", "make 3/2"}));
}

TEST(InterleavedSets, PlainMapSetsDeleteUnflushed)
{
    Owner owner;
    {
        Set set(&owner, false);
        set.SetDivisionCount(2);
        set.SetDivisionCount(3);
        EXPECT_EQ(Take(owner),
                  (std::vector<std::string>{"make 2/0", "make 2/1", "delete 2/0", "delete 2/1",
                                            "make 3/0", "make 3/1", "make 3/2"}));
    }
    // Destruction deletes everything, without flushing.
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"delete 3/0", "delete 3/1", "delete 3/2"}));
}

TEST(InterleavedSets, GetRefusesWhatTheSetDoesNotHold)
{
    Owner owner;
    Set set(&owner);
    ExpectQvError([&] { set.Get(FieldInterleaving()); },
                  "Single-core intersection-structures are null. Could not get "
                  "intersection-structures!");
    set.ResetSingleCore();
    EXPECT_EQ(set.Get(FieldInterleaving()).m_name, "1/0");
    set.SetDivisionCount(3);
    ExpectQvError([&] { set.Get(FieldInterleaving(4, 2)); },
                  "Interleaving does not match interleaved-intersection-structure. Could not get "
                  "interleaved structure!");
}

TEST(InterleavedSets, FlushSelectsAsGetDoes)
{
    Owner owner;
    Set set(&owner);
    // Nothing to flush yet.
    set.Flush(FieldInterleaving());
    set.FlushAll();
    set.Reset();
    set.SetDivisionCount(4);
    Take(owner);

    set.Flush(FieldInterleaving(4, 2));
    set.Flush(FieldInterleaving());
    set.Flush(FieldInterleaving(8, 7));
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"flush 4/2", "flush 1/0"}));

    set.FlushAll();
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"flush 4/0", "flush 4/1", "flush 4/2",
                                                     "flush 4/3", "flush 1/0"}));

    // A new single-core structure is made before the old one goes.
    set.Reset();
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"make 1/0", "delete 1/0", "delete 4/0",
                                                     "delete 4/1", "delete 4/2", "delete 4/3"}));
}

} // namespace

} // namespace test_interleaved_sets
