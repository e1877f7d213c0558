/*
 * Exercises folder watching and the task queues of threads against the real file system and real
 * threads. A watch test calls Listen with a key and a filter, changes a folder, and then takes
 * completions from the one queue that the keys share, sorting them by key. The fixture turns the
 * changes into a short text that is compared with the expected one. The thread tests check which
 * thread runs a posted task, in what order, and how a quit or a signal ends the pumping.
 */
#include "platform/qvDirectoryNotify.h"
#include "platform/qvThreadTasks.h"
#include "platform/qvThreads.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_directory_notify
{

namespace
{

namespace fs = std::filesystem;
using platform::qvDirectoryChange;
using platform::qvDirectoryNotify;
using platform::qvNotifyCompletion;

// Generous: the machine may be loaded. Nothing asserts on durations.
constexpr uint32_t kPatienceMs = 10000;
// How long to look for records that should not come.
constexpr uint32_t kQuietMs = 300;

constexpr uint32_t kFileName = platform::kNotifyChangeFileName;
constexpr uint32_t kDirName = platform::kNotifyChangeDirName;
constexpr uint32_t kAttributes = platform::kNotifyChangeAttributes;
constexpr uint32_t kLastWrite = platform::kNotifyChangeLastWrite;

// Gives each change as its action number and name, such as "1 a; ". As the steps of the first test
// show, 1 is an added entry, 2 a removed one, 3 a modified one, and 4 and 5 are the old and the
// new name of a rename.
std::string Text(const std::vector<qvDirectoryChange>& changes)
{
    std::string text;
    for (const qvDirectoryChange& change : changes)
        text += std::to_string(change.action) + " " + change.name + "; ";
    return text;
}

// Gives each test its own folder and notifier. Since the notifier has one queue for its keys, a
// wait for one key can bring completions of another; these are put aside instead of being lost.
class DirectoryNotify : public ::testing::Test
{
protected:
    // Takes completions until `count` changes of the key have come (a
    // modification repeated at once counts once) or nothing more comes.
    // Completions for others are kept for them.
    std::vector<qvDirectoryChange> Collect(uint64_t key, size_t count,
                                           uint32_t patienceMs = kPatienceMs)
    {
        std::vector<qvDirectoryChange> changes;
        auto take = [&changes](const qvNotifyCompletion& completion)
        {
            for (const qvDirectoryChange& change : completion.changes)
            {
                // Only neighbours are folded: "3 a; 3 a; " becomes "3 a; ", but "3 a; 3 b; 3 a; "
                // stays as it is. This keeps the result independent of how many events one write
                // causes.
                if (!changes.empty() && change.action == platform::kActionModified &&
                    changes.back().action == change.action && changes.back().name == change.name)
                    continue;
                changes.push_back(change);
            }
        };
        // Completions put aside by an earlier call came first, so they are taken before the queue
        // is waited on.
        for (auto kept = m_others.begin(); kept != m_others.end();)
        {
            if (kept->kind == qvNotifyCompletion::Changes && kept->key == key)
            {
                take(*kept);
                kept = m_others.erase(kept);
            }
            else
                ++kept;
        }
        qvNotifyCompletion completion;
        // The count is tested first, so a call that already has enough does not wait. The patience
        // applies to each wait, not to the whole loop. A completion is taken whole, so the result
        // can be longer than count, and it is shorter when a wait runs out.
        while (changes.size() < count && m_notify.Wait(completion, patienceMs))
        {
            if (completion.kind == qvNotifyCompletion::Changes && completion.key == key)
                take(completion);
            else
                m_others.push_back(completion);
        }
        return changes;
    }

    // The expected changes, and nothing after them for a while.
    void ExpectChanges(uint64_t key, const std::string& expected)
    {
        // Each change ends in a semicolon, so "4 sub; 5 moved; " asks for two. An empty text asks
        // for none, which leaves the quiet check below to show that nothing comes.
        size_t count = 0;
        for (char c : expected)
            count += c == ';';
        std::vector<qvDirectoryChange> changes = Collect(key, count);
        // Asking for one more change returns at the first extra batch, or empty after the quiet
        // time. What comes is added to the list, apart from a repeated modification of the last
        // name, so a surplus change shows up in the compared text.
        const std::vector<qvDirectoryChange> more = Collect(key, 1, kQuietMs);
        // A modification may be repeated in a later batch.
        for (const qvDirectoryChange& change : more)
            if (changes.empty() || change.action != platform::kActionModified ||
                changes.back().name != change.name)
                changes.push_back(change);
        EXPECT_EQ(expected, Text(changes));
    }

    // Declared before the notifier and so destroyed after it: the watches end before the folder
    // object goes.
    qvtest::TempFolder m_folder;
    qvDirectoryNotify m_notify;
    std::vector<qvNotifyCompletion> m_others;
};

void Write(const std::string& path, const std::string& text)
{
    qvtest::WriteFileBytes(path, text);
}

TEST_F(DirectoryNotify, EachFilterReportsItsKindOfChange)
{
    // The same changes seen through different filters.
    const struct
    {
        const char* title;
        uint32_t filter;
        const char* expected;
    } cases[] = {
        {"file names", kFileName, "1 a; 4 a; 5 b; 2 b; "},
        {"directory names", kDirName, "1 d; 4 d; 5 e; 2 e; "},
        // Writing a and renaming a file over b both change b's contents.
        {"last write", kLastWrite, "3 a; 3 b; "},
        {"attributes", kAttributes, "3 a; "},
        {"names and writes", kFileName | kLastWrite, "1 a; 3 a; 4 a; 5 b; 3 b; 2 b; "},
        {"everything", kFileName | kDirName | kAttributes | kLastWrite,
         "1 d; 1 a; 3 a; 4 a; 5 b; 3 b; 4 d; 5 e; 2 e; 2 b; "},
    };
    uint64_t key = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        qvtest::TempFolder folder;
        // A new key and a new folder for each filter keep late records of one case out of the
        // next.
        ++key;
        ASSERT_EQ(0u, m_notify.Listen(key, folder.Path(), c.filter, false));
        fs::create_directory(folder.File("d"));
        Write(folder.File("a"), "text");
        // Changes the mode but not the contents. Under "everything" this modification of a
        // directly follows the one from the write, and the two count as a single "3 a".
        fs::permissions(folder.File("a"), fs::perms::owner_exec, fs::perm_options::add);
        fs::rename(folder.File("a"), folder.File("b"));
        fs::rename(folder.File("d"), folder.File("e"));
        fs::remove(folder.File("e"));
        fs::remove(folder.File("b"));
        // Has to come before Close, which drops changes that are still pending.
        ExpectChanges(key, c.expected);
        m_notify.Close(key, false);
    }
}

TEST_F(DirectoryNotify, SubtreeIsFollowedAsItGrowsAndMoves)
{
    ASSERT_EQ(0u, m_notify.Listen(1, m_folder.Path(), kFileName | kDirName, true));
    fs::create_directory(m_folder.File("sub"));
    // Waiting here lets the notifier read the new folder's event before anything is made inside
    // it. The next test leaves out this pause.
    ExpectChanges(1, "1 sub; ");
    Write(m_folder.File("sub/x"), "");
    fs::create_directory(m_folder.File("sub/deeper"));
    ExpectChanges(1, "1 sub/x; 1 sub/deeper; ");
    Write(m_folder.File("sub/deeper/y"), "");
    ExpectChanges(1, "1 sub/deeper/y; ");
    // A renamed sub-folder is reported under its new name afterwards.
    fs::rename(m_folder.File("sub"), m_folder.File("moved"));
    ExpectChanges(1, "4 sub; 5 moved; ");
    // Names are relative to the folder given to Listen, at any depth, and must use the new name of
    // the renamed part.
    fs::remove(m_folder.File("moved/deeper/y"));
    ExpectChanges(1, "2 moved/deeper/y; ");
}

TEST_F(DirectoryNotify, TreeMadeFasterThanItIsWatchedIsStillReported)
{
    ASSERT_EQ(0u, m_notify.Listen(1, m_folder.Path(), kFileName | kDirName, true));
    fs::create_directories(m_folder.File("a/b/c"));
    Write(m_folder.File("a/b/c/f"), "");
    // The names are collected by hand because neither their order nor a repeated report matters
    // here, only that each one comes at least once.
    std::vector<std::string> names;
    qvNotifyCompletion completion;
    const std::vector<std::string> expected = {"a", "a/b", "a/b/c", "a/b/c/f"};
    auto seen = [&names](const std::string& name)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    // The names are checked before the wait, so the loop does not sit out the patience once the
    // last one has come.
    while (!std::all_of(expected.begin(), expected.end(), seen) &&
           m_notify.Wait(completion, kPatienceMs))
        for (const qvDirectoryChange& change : completion.changes)
        {
            EXPECT_EQ(platform::kActionAdded, change.action) << change.name;
            names.push_back(change.name);
        }
    for (const std::string& name : expected)
        EXPECT_TRUE(seen(name)) << name;
    // The new folders are watched themselves.
    Write(m_folder.File("a/b/c/g"), "");
    const std::vector<qvDirectoryChange> changes = Collect(1, 1);
    ASSERT_FALSE(changes.empty());
    // Looks at the last change only, so an earlier one in the same batch does no harm.
    EXPECT_EQ("a/b/c/g", changes.back().name);
}

TEST_F(DirectoryNotify, MovesAcrossTheWatchBorderAreAdditionsAndRemovals)
{
    fs::create_directory(m_folder.File("watched"));
    fs::create_directory(m_folder.File("outside"));
    ASSERT_EQ(0u, m_notify.Listen(1, m_folder.File("watched"), kFileName, false));
    Write(m_folder.File("outside/in"), "");
    fs::rename(m_folder.File("outside/in"), m_folder.File("watched/in"));
    Write(m_folder.File("watched/out"), "");
    fs::rename(m_folder.File("watched/out"), m_folder.File("outside/out"));
    // A rename with only one end in the watched folder has no partner to report, so "in" arrives
    // as action 1 rather than 5, and "out" leaves as 2 rather than 4.
    ExpectChanges(1, "1 in; 1 out; 2 out; ");
}

TEST_F(DirectoryNotify, KeysOfOneFolderAreServedApart)
{
    ASSERT_EQ(0u, m_notify.Listen(1, m_folder.Path(), kFileName, false));
    // The added slash spells the same folder differently; both keys must still get their own
    // changes, each through its own filter.
    ASSERT_EQ(0u, m_notify.Listen(2, m_folder.Path() + "/", kLastWrite, false));
    Write(m_folder.File("a"), "text");
    ExpectChanges(1, "1 a; ");
    // Changes for key 2 may have arrived while key 1 was being collected; they are then found
    // among those put aside.
    ExpectChanges(2, "3 a; ");
    // Closing one leaves the other listening to the shared folder.
    EXPECT_FALSE(m_notify.Close(1, false));
    Write(m_folder.File("b"), "text");
    ExpectChanges(2, "3 b; ");
    ExpectChanges(1, "");
}

TEST_F(DirectoryNotify, CloseDropsWhatIsPendingAndReportsTheCancel)
{
    qvtest::TempFolder other;
    ASSERT_EQ(0u, m_notify.Listen(7, m_folder.Path(), kFileName, false));
    ASSERT_EQ(0u, m_notify.Listen(8, other.Path(), kFileName, false));
    // Nothing is read before the wait, so both changes are read together and
    // key 7's batch is still queued behind key 8's.
    Write(other.File("b"), "");
    Write(m_folder.File("a"), "");
    qvNotifyCompletion completion;
    ASSERT_TRUE(m_notify.Wait(completion, kPatienceMs));
    // The rest of the test needs this order: key 8 was written first and is delivered first, which
    // leaves key 7's batch pending for Close to drop.
    ASSERT_EQ(8u, completion.key);
    // The result tells whether a Cancelled completion will follow. It is true for a listening key
    // when the report is asked for, and false when the key is no longer listening.
    EXPECT_TRUE(m_notify.Close(7, true));
    EXPECT_FALSE(m_notify.Close(7, true)) << "a second close has nothing to cancel";
    ASSERT_TRUE(m_notify.Wait(completion, kPatienceMs));
    EXPECT_EQ(qvNotifyCompletion::Cancelled, completion.kind);
    EXPECT_EQ(7u, completion.key);
    // The change to "a" must not turn up after the cancel.
    EXPECT_FALSE(m_notify.Wait(completion, kQuietMs));
}

TEST_F(DirectoryNotify, LosingTheWatchedFolderFailsTheWatch)
{
    fs::create_directory(m_folder.File("w"));
    ASSERT_EQ(0u, m_notify.Listen(3, m_folder.File("w"), kFileName, true));
    fs::remove(m_folder.File("w"));
    qvNotifyCompletion completion;
    bool failed = false;
    // Skips whatever comes before the failure. The loop stops at once when it is found, so
    // completion still holds the failure for the checks below.
    while (!failed && m_notify.Wait(completion, kPatienceMs))
        failed = completion.kind == qvNotifyCompletion::WatchFailed;
    ASSERT_TRUE(failed);
    EXPECT_EQ(3u, completion.key);
    EXPECT_EQ(qvDirectoryNotify::kErrorPathNotFound, completion.error);
    EXPECT_FALSE(m_notify.Wait(completion, kQuietMs)) << "one failure only";
}

TEST_F(DirectoryNotify, ListenErrors)
{
    Write(m_folder.File("file"), "");
    EXPECT_EQ(qvDirectoryNotify::kErrorPathNotFound,
              m_notify.Listen(1, m_folder.File("missing"), kFileName, false));
    EXPECT_EQ(qvDirectoryNotify::kErrorDirectory,
              m_notify.Listen(2, m_folder.File("file"), kFileName, true));
    // Nothing is left listening: a change comes to no one.
    Write(m_folder.File("file"), "more");
    qvNotifyCompletion completion;
    EXPECT_FALSE(m_notify.Wait(completion, kQuietMs));
    // A failed Listen must not leave its key registered, so there is nothing to cancel.
    EXPECT_FALSE(m_notify.Close(1, true));
}

TEST_F(DirectoryNotify, PostWakesAWaiterOnAnotherThread)
{
    qvNotifyCompletion completion;
    // A wait of 0 only polls; it shows that the queue is empty before the post.
    EXPECT_FALSE(m_notify.Wait(completion, 0));
    std::thread poster([this] { m_notify.Post(42); });
    // Holds whether the post comes before the wait starts or during it.
    ASSERT_TRUE(m_notify.Wait(completion, kPatienceMs));
    poster.join();
    EXPECT_EQ(qvNotifyCompletion::Posted, completion.kind);
    EXPECT_EQ(42u, completion.key);
}

TEST_F(DirectoryNotify, QueueOverflowIsReported)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    size_t limit = 0;
    // The test makes more files than the limit, so it is skipped where that would take too long or
    // the limit cannot be read.
    if (!(limitFile >> limit) || limit > 100000)
        GTEST_SKIP() << "event queue limit unknown or too large";
    ASSERT_EQ(0u, m_notify.Listen(5, m_folder.Path(), kFileName, false));
    // Nothing is read meanwhile, so the system's queue overflows.
    for (size_t i = 0; i < limit + 16; ++i)
        Write(m_folder.File(std::to_string(i)), "");
    qvNotifyCompletion completion;
    bool lost = false;
    size_t added = 0;
    while (!lost && m_notify.Wait(completion, kPatienceMs))
    {
        // Batches read before the overflow are delivered first and counted; the loss is reported
        // after them.
        if (completion.kind == qvNotifyCompletion::ChangesLost)
            lost = true;
        else
            added += completion.changes.size();
    }
    ASSERT_TRUE(lost);
    EXPECT_EQ(5u, completion.key);
    EXPECT_EQ(qvDirectoryNotify::kErrorNotifyEnumDir, completion.error);
    // With a limit of 16384, for example, 16400 files are made, and fewer than that may be
    // reported, or nothing would have been lost.
    EXPECT_LT(added, limit + 16);
    // The watch goes on.
    Write(m_folder.File("after"), "");
    const std::vector<qvDirectoryChange> changes = Collect(5, 1);
    // Exactly one change also shows that no older record arrives after the loss was reported.
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ("after", changes[0].name);
}

TEST(ThreadTasks, TasksRunOnTheirThreadInOrderOnlyWhenItPumps)
{
    // Zero means that the worker has no queue yet; the main thread spins on it, as it needs the id
    // to post.
    std::atomic<uint32_t> id{0};
    std::atomic<bool> posted{false};
    std::atomic<bool> done{false};
    std::vector<int> order;
    std::vector<uint32_t> threads;
    std::thread worker(
        [&]
        {
            id = platform::EnsureThreadTaskQueue();
            // Holds the worker back until the three tasks are queued, so that a single pump has to
            // run them all and an early run would be noticed.
            while (!posted)
                std::this_thread::yield();
            // Nothing ran before this pump.
            EXPECT_TRUE(order.empty());
            EXPECT_TRUE(platform::PumpPending());
            done = true;
        });
    while (id == 0)
        std::this_thread::yield();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(platform::PostToThread(id,
                                           [i, &order, &threads]
                                           {
                                               order.push_back(i);
                                               threads.push_back(platform::GetCurrentThreadId());
                                           }));
    posted = true;
    worker.join();
    // The vectors have no lock: until the join only the worker touches them, and after it only
    // this thread does.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_EQ((std::vector<uint32_t>{id, id, id}), threads);
    // The queue went with its thread.
    EXPECT_FALSE(platform::HasThreadTaskQueue(id));
    // Posting to a thread that has ended must report failure instead of keeping a task that nobody
    // will run.
    EXPECT_FALSE(platform::PostToThread(id, [] {}));
}

TEST(ThreadTasks, QuitStopsPumpingUntilTheLoopTakesIt)
{
    std::vector<int> order;
    std::thread worker(
        [&order]
        {
            const uint32_t self = platform::EnsureThreadTaskQueue();
            platform::PostToThread(self, [&order] { order.push_back(1); });
            platform::PostQuitToThread(self);
            platform::PostToThread(self, [&order] { order.push_back(2); });
            // The queue holds task 1, the quit and task 2. The pump runs task 1, stops at the quit
            // and returns false without removing it, so a second pump gets no further.
            EXPECT_FALSE(platform::PumpPending());
            EXPECT_FALSE(platform::PumpPending()) << "the quit stays in front";
            EXPECT_EQ((std::vector<int>{1}), order);
            // Now the quit, task 2 and a second quit are waiting. The first loop takes the front
            // quit and returns before task 2; the second runs task 2 and ends at the second quit.
            // Without this post the second loop would have nothing to end it.
            platform::PostQuitToThread(self);
            platform::RunTaskLoop();
            EXPECT_EQ((std::vector<int>{1}), order);
            platform::RunTaskLoop();
            EXPECT_EQ((std::vector<int>{1, 2}), order);
        });
    worker.join();
}

TEST(ThreadTasks, WaitWhilePumpingRunsTasksUntilSignalled)
{
    platform::Event event(false, true);
    // The queue must exist before the poster starts, as the post is addressed to it.
    const uint32_t self = platform::EnsureThreadTaskQueue();
    int ran = 0;
    // A task posted by another thread runs during the wait and ends it.
    std::thread poster(
        [&]
        {
            platform::PostToThread(self,
                                   [&]
                                   {
                                       ++ran;
                                       event.Set();
                                   });
        });
    // The event is set by a task that runs on this very thread, so a plain wait on the event would
    // block the only thread able to end it.
    EXPECT_TRUE(platform::WaitWhilePumping([&event](uint32_t ms) { return event.Wait(ms); },
                                           platform::WaitForever));
    poster.join();
    EXPECT_EQ(1, ran);
    event.Reset();
    // With the event reset and no task left, the wait runs out after 50 ms and returns false.
    EXPECT_FALSE(platform::WaitWhilePumping([&event](uint32_t ms) { return event.Wait(ms); }, 50));
}

} // namespace

} // namespace test_directory_notify
