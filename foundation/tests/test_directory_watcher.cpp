/*
 * Tests the directory watcher on real temporary folders, and the delayed handler behind it by
 * direct calls. A Recorder turns each callback into a short text in a shared Log, and the tests
 * compare the list of texts with an expected one. A watcher or delayed handler built with true
 * delivers on the thread it belongs to, and only while that thread pumps its tasks; a watcher
 * built with false delivers on a thread of its own, so those tests poll the Log. Where a notice
 * must not come, a test waits a short while or pumps once before it reads the Log.
 */
#include "foundation/misc/qvDelayedDirectoryChangeHandler.h"
#include "foundation/misc/qvDirectoryChangeWatcher.h"
#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvDirectoryNotify.h"
#include "platform/qvLastError.h"
#include "platform/qvThreadTasks.h"
#include "platform/qvThreads.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_directory_watcher
{

namespace
{

namespace fs = std::filesystem;
using misc::CDelayedDirectoryChangeHandler;
using misc::CDirectoryChangeHandler;
using misc::CDirectoryChangeWatcher;

constexpr uint32_t kFileName = platform::kNotifyChangeFileName;
constexpr uint32_t kDirName = platform::kNotifyChangeDirName;
constexpr uint32_t kLastWrite = platform::kNotifyChangeLastWrite;

// Generous, for a loaded machine; nothing asserts on durations.
constexpr auto kPatience = std::chrono::seconds(10);
// How long a notice that must not come is looked for.
constexpr auto kQuiet = std::chrono::milliseconds(300);

// What a handler was told, kept apart from the handler so that it can be
// read after the handler has gone.
struct Log
{
    // Guards the members below: notices may be written on a delivering thread while the test
    // thread polls.
    std::mutex mutex;
    std::vector<std::string> notices;
    // Grows together with notices under one lock, so threads[i] is the thread that delivered
    // notices[i].
    std::vector<uint32_t> threads;
    // Kept apart from the notices because a filter call can end without one. The tests read it
    // directly, without the lock, after driving the delayed handler on their own thread.
    std::vector<std::string> filterCalls;
    // Set by the Recorder's destructor, so a test can tell that a heap handler has been deleted
    // without touching its pointer.
    bool destroyed = false;

    // Returns a copy, so the caller can search and compare it while more notices come in.
    std::vector<std::string> Notices()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return notices;
    }
    bool IsDestroyed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return destroyed;
    }
    std::vector<uint32_t> Threads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }
};

// Records the changes with paths relative to a base folder.
class Recorder : public CDirectoryChangeHandler
{
public:
    // The base must come without a trailing slash, since Rel adds one itself. An empty base leaves
    // the paths whole, which suits a handler that serves two folders. Several Recorders may share
    // one log.
    explicit Recorder(const std::string& base, std::shared_ptr<Log> log = std::make_shared<Log>())
        : m_base(base), m_log(std::move(log))
    {
    }
    // The last reference may be released on the delivering thread while the test polls
    // IsDestroyed, hence the lock.
    ~Recorder() override
    {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->destroyed = true;
    }

    // Each callback becomes a verb and its relative paths: with base "/w", a new "/w/sub/a" is
    // logged as "added sub/a".
    void On_Added(const std::string& path) override { Note("added " + Rel(path)); }
    void On_Removed(const std::string& path) override { Note("removed " + Rel(path)); }
    void On_Modified(const std::string& path) override { Note("modified " + Rel(path)); }
    void On_Renamed(const std::string& from, const std::string& to) override
    {
        Note("renamed " + Rel(from) + " " + Rel(to));
    }
    // The number comes first, then the watched folder, so "error 3 ." is error 3 for the base
    // folder itself.
    void On_ReadDirectoryChangesErorr(uint32_t error, const std::string& dir) override
    {
        Note("error " + std::to_string(error) + " " + Rel(dir));
    }
    void On_WatchOpened(uint32_t error, const std::string& dir) override
    {
        Note("opened " + std::to_string(error) + " " + Rel(dir));
    }
    void On_WatchClosed(const std::string& dir) override { Note("closed " + Rel(dir)); }
    // Logs the question before answering it, so filterCalls shows that the filter was asked even
    // when it refuses. An entry has a second path only for a call that names two. Without m_filter
    // the answer is yes.
    bool On_Filter(uint32_t kind, const std::string& first, const std::string& second) override
    {
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->filterCalls.push_back(std::to_string(kind) + " " + Rel(first) +
                                         (second.empty() ? "" : " " + Rel(second)));
        }
        return m_filter ? m_filter(kind, first, second) : true;
    }

    // Called without the lock, so a test sets it before it causes the first notice. The same holds
    // for m_onNotice.
    std::function<bool(uint32_t, const std::string&, const std::string&)> m_filter;
    // Runs on the delivering thread after the notice has been recorded, and may throw to play a
    // failing handler.
    std::function<void(const std::string&)> m_onNotice;
    const std::shared_ptr<Log>& GetLog() const { return m_log; }

private:
    // Makes the expected texts independent of where the temporary folder lies: the base itself
    // becomes ".", a path below it loses the base and the slash, and a foreign path stays as it
    // is.
    std::string Rel(const std::string& path) const
    {
        if (m_base.empty())
            return path;
        if (path == m_base)
            return ".";
        // The slash is part of the comparison: with base "/w" the path "/w/a" gives "a", while
        // "/wx/a" is not taken for something inside the base.
        if (path.compare(0, m_base.size() + 1, m_base + "/") == 0)
            return path.substr(m_base.size() + 1);
        return path;
    }
    void Note(const std::string& text)
    {
        {
            // The lock ends with this block, before m_onNotice runs. A callback that read the Log
            // would otherwise block on a mutex its own thread holds.
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->notices.push_back(text);
            m_log->threads.push_back(platform::GetCurrentThreadId());
        }
        if (m_onNotice)
            m_onNotice(text);
    }

    std::string m_base;
    std::shared_ptr<Log> m_log;
};

// A repeated modification notice counts once.
std::vector<std::string> Compact(const std::vector<std::string>& notices)
{
    // One write may be reported several times, so only neighbouring equal "modified" texts are
    // folded: "added a", "modified a", "modified a" becomes "added a", "modified a". Any other
    // repeated notice is kept and makes the comparison fail.
    std::vector<std::string> result;
    for (const std::string& notice : notices)
        if (result.empty() || result.back() != notice || notice.compare(0, 9, "modified ") != 0)
            result.push_back(notice);
    return result;
}

// For tests that must not depend on the order of the notices.
bool Contains(const std::vector<std::string>& notices, const std::string& notice)
{
    return std::find(notices.begin(), notices.end(), notice) != notices.end();
}

// Polls until the notice has come `count` times; with `pump` the calling
// thread's tasks run meanwhile (deliveries of watchers with a GUI).
bool WaitForNotice(Log& log, const std::string& notice, bool pump = false, size_t count = 1)
{
    // The steady clock does not jump when the system time is changed, so the deadline holds.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;)
    {
        // Pumping comes before the look at the log, so that a delivery already queued is seen in
        // the same round.
        if (pump)
            platform::PumpPending();
        const std::vector<std::string> notices = log.Notices();
        // More notices than asked for are also enough, because the number of modification notices
        // for one write is not fixed.
        if (static_cast<size_t>(std::count(notices.begin(), notices.end(), notice)) >= count)
            return true;
        // The deadline is tested only after the log has been read, so a notice that came during
        // the last sleep still counts.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Write(const std::string& path, const std::string& text)
{
    qvtest::WriteFileBytes(path, text);
}

// Captures the debug output while it lives.
class DebugCapture
{
public:
    // The sink keeps a pointer to this object, which must therefore stay where it is until the
    // destructor has put the previous sink back.
    DebugCapture()
    {
        m_previous = platform::SetDebugSink(
            [this](const std::string& text)
            {
                // Debug output may come from a delivering thread as well as from the test's own.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(text);
            });
    }
    // Runs before the members are destroyed, so the previous sink is back in place before the
    // mutex and the lines go.
    ~DebugCapture() { platform::SetDebugSink(m_previous); }
    // Looks for a part of a line, so the tests don't depend on what is printed around the message.
    bool Has(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& line : m_lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    platform::DebugSink m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// ---------------------------------------------------------------------------
// Watch results

TEST(DirectoryWatcher, WatchResultCodes)
{
    // Missing arguments give 87, a name that is no existing folder gives 161, and success gives 0.
    // All rows use one watcher, so the last row also shows that the failed calls before it did not
    // spoil it.
    qvtest::TempFolder folder;
    Write(folder.File("file"), "");
    Recorder handler(folder.Path());
    CDirectoryChangeWatcher watcher(false);
    const struct
    {
        const char* title;
        std::string name;
        uint32_t filter;
        CDirectoryChangeHandler* handler;
        uint32_t expected;
    } cases[] = {
        {"empty name", "", kFileName, &handler, 87},
        {"no filter", folder.Path(), 0, &handler, 87},
        {"no handler", folder.Path(), kFileName, nullptr, 87},
        {"missing folder", folder.File("missing"), kFileName, &handler, 161},
        {"a file", folder.File("file"), kFileName, &handler, 161},
        {"a folder", folder.Path(), kFileName, &handler, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Plants a value that no row expects, so the check below proves that Watch sets the last
        // error itself, also to 0 when it succeeds.
        platform::SetLastError(12345);
        EXPECT_EQ(c.expected, watcher.Watch(c.name, c.filter, c.handler, false));
        EXPECT_EQ(c.expected, platform::GetLastError());
        // A folder counts as watched exactly when Watch returned 0, so a refused call must leave
        // no entry behind.
        EXPECT_EQ(c.expected == 0, watcher.IsWatching(c.name));
    }
}

// Blocks its worker at the start until released.
class StalledWatcher : public CDirectoryChangeWatcher
{
public:
    StalledWatcher() : CDirectoryChangeWatcher(false), m_release(false, true) {}
    ~StalledWatcher() override
    {
        // The order matters: a worker still held in On_ThreadBegin could not carry out the stop,
        // so it is released first. The worker is ended here and not left to the base destructor,
        // because it uses m_release, which is gone once this class has been destroyed.
        m_release.Set();
        UnwatchAll();
    }
    platform::Event m_release;

protected:
    // Holds the worker before it can answer any request, which is what makes Watch run out of
    // time.
    void On_ThreadBegin() override { m_release.Wait(platform::WaitForever); }
};

// Watch waits for its worker to take up the new folder, and this worker is held at its start. The
// call must then give up with the timeout code and undo its entry, so that neither the folder nor
// the handler is known afterwards.
TEST(DirectoryWatcher, StartThatTimesOutFailsAndLeavesNoWatch)
{
    qvtest::TempFolder folder;
    auto log = std::make_shared<Log>();
    Recorder handler(folder.Path(), log);
    StalledWatcher watcher;
    EXPECT_EQ(CDirectoryChangeWatcher::kErrorTimeout,
              watcher.Watch(folder.Path(), kFileName, &handler, false));
    EXPECT_FALSE(watcher.IsWatching(folder.Path()));
    EXPECT_FALSE(watcher.Unwatch(&handler));
    // Once the worker runs it meets the forgotten start and drops it.
    watcher.m_release.Set();
    // The same watcher and folder work again once the worker runs; the abandoned attempt must not
    // stand in the way.
    EXPECT_EQ(0u, watcher.Watch(folder.Path(), kFileName, &handler, false));
    Write(folder.File("a"), "");
    EXPECT_TRUE(WaitForNotice(*log, "added a"));
    watcher.UnwatchAll();
    // A single "opened" shows that the abandoned start never reached the handler. UnwatchAll has
    // returned, so the closing notice is already in the list.
    EXPECT_EQ((std::vector<std::string>{"opened 0 .", "added a", "closed ."}), log->Notices());
}

// ---------------------------------------------------------------------------
// Notices

TEST(DirectoryWatcher, NoticesComeInOrderOnTheNotificationThread)
{
    const struct
    {
        const char* title;
        // Every row makes the same three steps: write a, rename it to b, remove b. The filter
        // decides what is seen of them: with kLastWrite alone the rename shows up as "modified b"
        // and the removal not at all.
        uint32_t filter;
        // Without the opening and closing notices, which are added below for all rows.
        std::vector<std::string> expected;
    } cases[] = {
        {"names", kFileName, {"added a", "renamed a b", "removed b"}},
        // Renaming a file over b is how editors save it.
        {"writes", kLastWrite, {"modified a", "modified b"}},
        {"names and writes",
         kFileName | kLastWrite,
         {"added a", "modified a", "renamed a b", "modified b", "removed b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        qvtest::TempFolder folder;
        auto log = std::make_shared<Log>();
        Recorder handler(folder.Path(), log);
        {
            // The watcher lives in an inner block so that its destructor brings the closing notice
            // before the log is compared.
            CDirectoryChangeWatcher watcher(false);
            ASSERT_EQ(0u, watcher.Watch(folder.Path(), c.filter, &handler, false));
            // The steps follow each other without waiting for notices, so their order in the log
            // is the watcher's own work.
            Write(folder.File("a"), "text");
            fs::rename(folder.File("a"), folder.File("b"));
            fs::remove(folder.File("b"));
            // The last expected notice, then a while for unexpected ones.
            ASSERT_TRUE(WaitForNotice(*log, c.expected.back()));
            std::this_thread::sleep_for(kQuiet);
        }
        std::vector<std::string> expected = c.expected;
        expected.insert(expected.begin(), "opened 0 .");
        expected.push_back("closed .");
        // Compact is needed since one write may be announced as more than one modification.
        EXPECT_EQ(expected, Compact(log->Notices()));
        // One thread delivers them all, and it is not this one.
        const std::vector<uint32_t> threads = log->Threads();
        // Guards the front() and threads[0] below, which need at least one entry.
        ASSERT_FALSE(threads.empty());
        EXPECT_NE(platform::GetCurrentThreadId(), threads.front());
        EXPECT_EQ(threads.size(),
                  static_cast<size_t>(std::count(threads.begin(), threads.end(), threads[0])));
    }
}

TEST(DirectoryWatcher, SubtreeNoticesCarryTheirSubfolder)
{
    qvtest::TempFolder folder;
    auto log = std::make_shared<Log>();
    Recorder handler(folder.Path(), log);
    CDirectoryChangeWatcher watcher(false);
    // A trailing separator is not doubled in the paths.
    ASSERT_EQ(0u, watcher.Watch(folder.Path() + "/", kFileName | kDirName, &handler, true));
    // The subfolder is used only after its own notice has come, when the watcher is known to have
    // seen it. Asking for kDirName is what makes that notice come.
    fs::create_directory(folder.File("sub"));
    ASSERT_TRUE(WaitForNotice(*log, "added sub"));
    Write(folder.File("sub/x"), "");
    // A move between two folders of the watched tree must arrive as one rename with both paths,
    // not as a removal and an addition.
    fs::rename(folder.File("sub/x"), folder.File("y"));
    ASSERT_TRUE(WaitForNotice(*log, "renamed sub/x y"));
    // The opening text ends in a blank and not in ".": the watched name is the base plus "/",
    // which Rel does not find equal to the base, so it cuts off the base and the slash and nothing
    // is left. There is no closing notice because the watcher still lives.
    EXPECT_EQ(
        (std::vector<std::string>{"opened 0 ", "added sub", "added sub/x", "renamed sub/x y"}),
        log->Notices());
}

TEST(DirectoryWatcher, WithAGuiNoticesComeOnTheWatchingThreadWhenItPumps)
{
    qvtest::TempFolder folder;
    auto log = std::make_shared<Log>();
    Recorder handler(folder.Path(), log);
    // With true, the notices belong to the thread that calls Watch, here the test's own.
    CDirectoryChangeWatcher watcher(true);
    ASSERT_EQ(0u, watcher.Watch(folder.Path(), kFileName, &handler, false));
    Write(folder.File("a"), "");
    // Nothing arrives while this thread does not pump.
    std::this_thread::sleep_for(kQuiet);
    // Even the opening notice is still waiting, although Watch has long returned.
    EXPECT_TRUE(log->Notices().empty());
    ASSERT_TRUE(WaitForNotice(*log, "added a", true));
    EXPECT_EQ((std::vector<std::string>{"opened 0 .", "added a"}), log->Notices());
    // Unwatch pumps while it waits, so the closing notice comes within it.
    EXPECT_TRUE(watcher.Unwatch(folder.Path()));
    EXPECT_EQ("closed .", log->Notices().back());
    const uint32_t self = platform::GetCurrentThreadId();
    // One entry each for the opening, the added file and the closing, all delivered by this
    // thread.
    EXPECT_EQ((std::vector<uint32_t>{self, self, self}), log->Threads());
}

TEST(DirectoryWatcher, TwoGuiWatchersShareTheDeliveringThread)
{
    qvtest::TempFolder first;
    qvtest::TempFolder second;
    auto log = std::make_shared<Log>();
    Recorder firstHandler(first.Path(), log);
    Recorder secondHandler(second.Path(), log);
    // Declared outside the block below so that it outlives the first watcher. Both deliver through
    // this thread, and the end of one must not cut off the other.
    CDirectoryChangeWatcher secondWatcher(true);
    {
        CDirectoryChangeWatcher firstWatcher(true);
        ASSERT_EQ(0u, firstWatcher.Watch(first.Path(), kFileName, &firstHandler, false));
        ASSERT_EQ(0u, secondWatcher.Watch(second.Path(), kFileName, &secondHandler, false));
    }
    // The first one has gone; the second still delivers here.
    Write(second.File("b"), "");
    EXPECT_TRUE(WaitForNotice(*log, "added b", true));
}

TEST(DirectoryWatcher, LastWriteWatchOfOneSettingsFile)
{
    // As the verifier watches its settings file.
    qvtest::TempFolder folder;
    auto log = std::make_shared<Log>();
    Recorder handler(folder.Path(), log);
    CDirectoryChangeWatcher watcher(false);
    // The last argument is an include pattern; a plain name without wildcards matches only that
    // file name.
    ASSERT_EQ(0u, watcher.Watch(folder.Path(), kLastWrite, &handler, false, "settings.ini"));
    // Written before the settings file: notices keep their order, so one for this file would
    // already be in the log when the awaited one arrives.
    Write(folder.File("other.txt"), "x");
    Write(folder.File("settings.ini"), "a=1");
    ASSERT_TRUE(WaitForNotice(*log, "modified settings.ini"));
    std::this_thread::sleep_for(kQuiet);
    // The first write may have given several notices, so the wait below asks for one more than
    // were counted here: after 2 it waits for the third.
    const std::vector<std::string> before = log->Notices();
    // An editor's save: a new file renamed over the old one.
    Write(folder.File("settings.ini.tmp"), "a=2");
    // The rename must be reported under the new name, since that is the one the pattern matches.
    fs::rename(folder.File("settings.ini.tmp"), folder.File("settings.ini"));
    Write(folder.File("other.txt"), "y");
    ASSERT_TRUE(
        WaitForNotice(*log, "modified settings.ini", false,
                      std::count(before.begin(), before.end(), "modified settings.ini") + 1));
    std::this_thread::sleep_for(kQuiet);
    std::vector<std::string> notices = log->Notices();
    // Folds equal neighbours. What remains must be the opening and one "modified settings.ini", so
    // a notice for other.txt or the temporary file would show.
    notices.erase(std::unique(notices.begin(), notices.end()), notices.end());
    EXPECT_EQ((std::vector<std::string>{"opened 0 .", "modified settings.ini"}), notices);
}

TEST(DirectoryWatcher, IncludePatternsApplyToFileNamesInTheSubtree)
{
    qvtest::TempFolder folder;
    auto log = std::make_shared<Log>();
    Recorder handler(folder.Path(), log);
    CDirectoryChangeWatcher watcher(false);
    // The pattern is tested against the file name alone, so "*.ini" also finds "sub/a.ini".
    ASSERT_EQ(0u, watcher.Watch(folder.Path(), kFileName, &handler, true, "*.ini"));
    fs::create_directory(folder.File("sub"));
    // The watch does not ask for folder names, so no notice tells when the new subfolder has been
    // taken in. A fixed pause stands in for it.
    std::this_thread::sleep_for(kQuiet);
    // Comes before the matching file, so that a notice let through by mistake would stand ahead of
    // it in the log.
    Write(folder.File("sub/a.txt"), "");
    Write(folder.File("sub/a.ini"), "");
    ASSERT_TRUE(WaitForNotice(*log, "added sub/a.ini"));
    // The creation of b.tmp is filtered out, yet its rename is reported with both names because
    // the new one matches.
    Write(folder.File("b.tmp"), "");
    fs::rename(folder.File("b.tmp"), folder.File("b.ini"));
    ASSERT_TRUE(WaitForNotice(*log, "renamed b.tmp b.ini"));
    EXPECT_EQ((std::vector<std::string>{"opened 0 .", "added sub/a.ini", "renamed b.tmp b.ini"}),
              log->Notices());
}

// ---------------------------------------------------------------------------
// Unwatching

class WatcherFixture : public ::testing::Test
{
protected:
    std::string Dir(int i) const { return m_folders[i].Path(); }

    // Members are destroyed in reverse order, so the watcher ends before the folders it watches
    // are removed.
    qvtest::TempFolder m_folders[2];
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
    CDirectoryChangeWatcher m_watcher{false};
};

TEST_F(WatcherFixture, UnwatchByNameIgnoresLetterCase)
{
    Recorder handler(Dir(0), m_log);
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &handler, false));
    // The whole path is put in capitals, the temporary root included. Such a folder need not
    // exist, so the watcher has to find it by comparing names and not by looking at the disk.
    std::string upper = Dir(0);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_TRUE(m_watcher.IsWatching(upper));
    EXPECT_TRUE(m_watcher.Unwatch(upper));
    EXPECT_FALSE(m_watcher.IsWatching(Dir(0)));
    EXPECT_FALSE(m_watcher.Unwatch(Dir(0)));
    // Its closing notice came before Unwatch returned.
    EXPECT_EQ("closed .", m_log->Notices().back());
}

TEST_F(WatcherFixture, OneHandlerForTwoFoldersStaysUntilBothAreUnwatched)
{
    // The empty base keeps full paths in the log, which tells the two folders apart.
    Recorder handler("", m_log);
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &handler, false));
    ASSERT_EQ(0u, m_watcher.Watch(Dir(1), kFileName, &handler, false));
    EXPECT_TRUE(m_watcher.Unwatch(Dir(0)));
    EXPECT_TRUE(m_watcher.IsWatching(Dir(1)));
    Write(Dir(1) + "/a", "");
    EXPECT_TRUE(WaitForNotice(*m_log, "added " + Dir(1) + "/a"));
    // Unwatching by handler ends whatever watches it still has, here the one on the second folder.
    // The repeated call below finds none and returns false.
    EXPECT_TRUE(m_watcher.Unwatch(&handler));
    EXPECT_FALSE(m_watcher.IsWatching(Dir(1)));
    EXPECT_FALSE(m_watcher.Unwatch(&handler));
}

TEST_F(WatcherFixture, WatchingAWatchedFolderAgainReplacesTheWatch)
{
    auto newLog = std::make_shared<Log>();
    Recorder oldHandler(Dir(0), m_log);
    Recorder newHandler(Dir(0), newLog);
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &oldHandler, false));
    // Succeeds instead of complaining about a duplicate: the old watch is closed and the new
    // handler takes the folder over.
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &newHandler, false));
    EXPECT_FALSE(m_watcher.Unwatch(&oldHandler)) << "the old handler has no watch left";
    Write(Dir(0) + "/a", "");
    EXPECT_TRUE(WaitForNotice(*newLog, "added a"));
    // The old handler saw its watch open and close, but not the file written afterwards.
    EXPECT_EQ((std::vector<std::string>{"opened 0 .", "closed ."}), m_log->Notices());
}

TEST_F(WatcherFixture, AHandlerMovesToTheWatcherThatWatchesWithIt)
{
    Recorder handler("", m_log);
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &handler, false));
    ASSERT_EQ(0u, m_watcher.Watch(Dir(1), kFileName, &handler, false));
    CDirectoryChangeWatcher other(false);
    // A handler serves one watcher at a time. Using it here ends all its watches in the first
    // watcher, also the one on Dir(1), which the new watcher is never asked for.
    ASSERT_EQ(0u, other.Watch(Dir(0), kFileName, &handler, false));
    EXPECT_FALSE(m_watcher.IsWatching(Dir(0)));
    EXPECT_FALSE(m_watcher.IsWatching(Dir(1)));
    EXPECT_TRUE(other.IsWatching(Dir(0)));
}

TEST_F(WatcherFixture, UnwatchAllStopsEverythingAndEndsTheWorker)
{
    CDirectoryChangeWatcher fresh(false);
    EXPECT_FALSE(fresh.UnwatchAll()) << "no worker yet";
    Recorder handler("", m_log);
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &handler, false));
    ASSERT_EQ(0u, m_watcher.Watch(Dir(1), kFileName, &handler, false));
    EXPECT_TRUE(m_watcher.UnwatchAll());
    EXPECT_FALSE(m_watcher.IsWatching(Dir(0)));
    EXPECT_FALSE(m_watcher.IsWatching(Dir(1)));
    // The return value tells whether there was a worker to stop, so a second call returns false
    // like the one on the fresh watcher.
    EXPECT_FALSE(m_watcher.UnwatchAll());
    const std::vector<std::string> notices = m_log->Notices();
    // The order in which the two watches close is left open, so each notice is looked for by
    // itself.
    EXPECT_TRUE(Contains(notices, "closed " + Dir(0)));
    EXPECT_TRUE(Contains(notices, "closed " + Dir(1)));
    // A later watch starts a new worker.
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &handler, false));
    Write(Dir(0) + "/a", "");
    EXPECT_TRUE(WaitForNotice(*m_log, "added " + Dir(0) + "/a"));
}

TEST_F(WatcherFixture, DestroyingTheWatcherClosesItsWatches)
{
    const struct
    {
        // With 0 both notices come; the second row silences opening and closing, so its log must
        // stay empty.
        uint32_t flags;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"opened 0 .", "closed ."}},
        {misc::kFilterDefault | misc::kFilterNoWatchOpened | misc::kFilterNoWatchClosed, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        auto log = std::make_shared<Log>();
        Recorder handler(Dir(0), log);
        {
            CDirectoryChangeWatcher watcher(false, c.flags);
            ASSERT_EQ(0u, watcher.Watch(Dir(0), kFileName, &handler, false));
        }
        // Read after the watcher has gone, so its destructor must have waited until the closing
        // notice was delivered.
        EXPECT_EQ(c.expected, log->Notices());
    }
}

TEST_F(WatcherFixture, TheLastReleaseDeletesAHandlerOnItsUnwatch)
{
    auto log = std::make_shared<Log>();
    // On the heap because handlers count their references and delete themselves with the last one.
    // The log is held separately so that it can be read afterwards.
    Recorder* handler = new Recorder(Dir(0), log);
    ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, handler, false));
    // Gives up the creator's reference. Release returns the number left, which is above 0 as long
    // as the watch holds one.
    EXPECT_GT(handler->Release(), 0) << "the watch holds a reference";
    EXPECT_FALSE(log->IsDestroyed());
    // Ends the last reference, so the handler is deleted before Unwatch returns. The pointer must
    // not be used from here on.
    EXPECT_TRUE(m_watcher.Unwatch(Dir(0)));
    EXPECT_TRUE(log->IsDestroyed());
}

TEST_F(WatcherFixture, HandlerDestroyedWhileWatchingStopsItsWatches)
{
    auto log = std::make_shared<Log>();
    {
        // A derived handler would stop its watches in its own destructor.
        CDirectoryChangeHandler handler;
        ASSERT_EQ(0u, m_watcher.Watch(Dir(0), kFileName, &handler, false));
        ASSERT_EQ(0u, m_watcher.Watch(Dir(1), kFileName, &handler, false));
    }
    // The handler left scope while it was still watched. Its destructor must have taken it out of
    // both watches, or the watcher would be left with a pointer to a dead stack object.
    EXPECT_FALSE(m_watcher.IsWatching(Dir(0)));
    EXPECT_FALSE(m_watcher.IsWatching(Dir(1)));
}

TEST_F(WatcherFixture, AFolderThatGoesEndsItsWatchAfterItsLastNotices)
{
    // The watched folder lies inside the fixture's folder, so it can be removed without taking
    // that one along.
    fs::create_directory(Dir(0) + "/w");
    const std::string watched = Dir(0) + "/w";
    auto log = std::make_shared<Log>();
    Recorder* handler = new Recorder(watched, log);
    ASSERT_EQ(0u, m_watcher.Watch(watched, kFileName, handler, true));
    // A second watch with the same handler shows that a failed watch gives up only its own
    // reference.
    ASSERT_EQ(0u, m_watcher.Watch(Dir(1), kFileName, handler, false));
    // From here the two watches are the only owners; the pointer is not used again.
    handler->Release();
    Write(watched + "/a", "");
    fs::remove_all(watched);
    ASSERT_TRUE(WaitForNotice(*log, "error 3 ."));
    // The opening notices of both watches also stand in the log. Only the last three are compared:
    // the file's coming and going must be delivered before the error that ends the watch.
    const std::vector<std::string> notices = log->Notices();
    ASSERT_GE(notices.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"added a", "removed a", "error 3 ."}),
              std::vector<std::string>(notices.end() - 3, notices.end()));
    // The watch has gone; the other one goes on.
    for (int i = 0; i < 1000 && m_watcher.IsWatching(watched); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The error notice can arrive before the entry is dropped, hence the polling loop above, 1000
    // rounds of 10 ms or about ten seconds.
    EXPECT_FALSE(m_watcher.IsWatching(watched));
    // The watch on the second folder still holds its reference.
    EXPECT_FALSE(log->IsDestroyed());
    EXPECT_TRUE(m_watcher.Unwatch(Dir(1)));
    // The failed watch's last notice lets its reference go on the delivering
    // thread.
    for (int i = 0; i < 1000 && !log->IsDestroyed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(log->IsDestroyed());
}

// The watch is made on a thread that delivers only when told to pump.
class DeliveringThread
{
public:
    DeliveringThread() : m_thread([this] { Main(); }) {}
    ~DeliveringThread()
    {
        // The flag is set by work that runs on the thread itself, so only that thread touches it
        // and it needs no lock. Main ends its loop after finishing this work, and the join
        // returns.
        Run([this] { m_quit = true; });
        m_thread.join();
    }
    // Runs the function on the thread and waits for it; tasks queued before
    // it run first only when `pump` is set.
    void Run(std::function<void()> work, bool pump = false)
    {
        // There is one slot for work and one for its completion, so calls must come one at a time.
        // The wait below gives the mutex back, which lets Main take the work.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_work = std::move(work);
        m_pump = pump;
        m_done = false;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_done; });
    }

private:
    void Main()
    {
        // Made before any work is accepted, so tasks posted to this thread have a queue even while
        // it does not pump.
        platform::EnsureThreadTaskQueue();
        while (!m_quit)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Both directions use the same condition variable, so the test for waiting work also
            // sorts out wake-ups meant for Run.
            m_changed.wait(lock, [this] { return static_cast<bool>(m_work); });
            std::function<void()> work;
            // The swap empties the slot, so the next round waits for new work instead of repeating
            // this one.
            work.swap(m_work);
            const bool pump = m_pump;
            // The mutex covers only the handover; queued tasks and the work itself run without it.
            lock.unlock();
            if (pump)
                platform::PumpPending();
            work();
            // m_done is changed under the mutex, so the caller in Run cannot miss it between its
            // test and its wait.
            lock.lock();
            m_done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    bool m_pump = false;
    bool m_done = false;
    bool m_quit = false;
    // Declared last: the thread starts in the constructor and uses the members above at once, so
    // they must exist by then.
    std::thread m_thread;
};

TEST_F(WatcherFixture, UnwatchWithNoticesStillQueuedNeverReachesTheFreedHandler)
{
    auto log = std::make_shared<Log>();
    Recorder* handler = new Recorder(Dir(0), log);
    DeliveringThread gui;
    std::unique_ptr<CDirectoryChangeWatcher> watcher;
    // No closing handshake: Unwatch leaves the delivering thread's queue
    // alone. The opening notice is queued there before Watch returns.
    gui.Run(
        [&]
        {
            watcher.reset(new CDirectoryChangeWatcher(true, misc::kFilterDefault |
                                                                misc::kFilterNoWatchClosed));
            // Made on the other thread, which thereby becomes the one to deliver. That thread does
            // not pump after this, so the opening notice stays in its queue.
            ASSERT_EQ(0u, watcher->Watch(Dir(0), kFileName, handler, false));
        });
    handler->Release();
    EXPECT_TRUE(watcher->Unwatch(Dir(0)));
    // The handler is freed while a notice meant for it is still queued.
    EXPECT_TRUE(log->IsDestroyed());
    // The queued notice meets no handler.
    gui.Run([] {}, true);
    // The thread has now pumped its queue. The notice was dropped, and no call was made on the
    // deleted handler.
    EXPECT_TRUE(log->Notices().empty());
    gui.Run([&] { watcher.reset(); });
}

// ---------------------------------------------------------------------------
// The delayed handler and its filter, driven directly: a GUI handler
// delivers on this thread when it pumps.

std::shared_ptr<CDelayedDirectoryChangeHandler>
MakeDelayed(Recorder& user, const std::string& include, const std::string& exclude, uint32_t flags)
{
    // The user's handler is passed by address and usually lives on the test's stack, so each test
    // calls ForgetUserHandler before that handler goes.
    auto delayed =
        std::make_shared<CDelayedDirectoryChangeHandler>(&user, true, include, exclude, flags);
    // Tells the handler which folder its paths start with; for a partial path "/w/sub/a.ini" is
    // then tested as "sub/a.ini".
    delayed->SetPartialPathOffset("/w");
    return delayed;
}

TEST(DelayedHandler, WildcardMatching)
{
    const struct
    {
        const char* name;
        const char* pattern;
        // "?" takes exactly one character and "*" any number, also none. A star may have to give
        // up its first try: for "abab" against "*ab" the leading "ab" fits but leaves text over,
        // so the star must take two characters. Letter case counts, and ";" is an ordinary
        // character here: "*.ini;" does not match "a.ini".
        bool matches;
    } cases[] = {
        {"abc", "a?c*", true},
        {"abcdef", "a?c*", true},
        {"ac", "a?c*", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"a.ini", "*.ini", true},
        {"a.ini", "*.INI", false},
        {"A.ini", "a*", false},
        {"a.ini", "*.ini;", false},
        {"abc", "abc", true},
        {"abcd", "abc", false},
        {"axxbyyc", "a*b*c", true},
        {"axxbyy", "a*b*c", false},
        {"aXbXc", "a*?c", true},
        {"abab", "*ab", true},
        {"ab", "a**b", true},
        {"b", "?", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, CDelayedDirectoryChangeHandler::WildcardMatch(c.name, c.pattern))
            << c.name << " against " << c.pattern;
}

TEST(DelayedHandler, PatternsAndFlags)
{
    using misc::kFilterDefault;
    using misc::kFilterNoHandlerFilter;
    using misc::kFilterPartialPath;
    using misc::kFilterSkipPatterns;
    const struct
    {
        const char* title;
        // Several patterns are separated by ";" and one match is enough. Excludes win over
        // includes: "a.txt" fits its include but is dropped by "*.txt". A rename passes when
        // either name matches.
        const char* include;
        const char* exclude;
        uint32_t flags;
        const char* first;
        const char* second; // a rename when given
        bool delivered;
    } cases[] = {
        {"include matches", "*.ini", "", kFilterDefault, "/w/sub/a.ini", nullptr, true},
        {"include fails", "*.ini", "", kFilterDefault, "/w/sub/a.txt", nullptr, false},
        {"exclude wins", "a.txt", "*.txt", kFilterDefault, "/w/a.txt", nullptr, false},
        {"exclude alone", "", "*.txt", kFilterDefault, "/w/b.cfg", nullptr, true},
        {"second of a list", "*.ini;*.cfg", "", kFilterDefault, "/w/b.cfg", nullptr, true},
        {"empty entries skipped", ";*.ini;;*.cfg;", "", kFilterDefault, "/w/b.cfg", nullptr, true},
        // A single entry: the text as written is the pattern.
        {"trailing separator kept", "*.ini;", "", kFilterDefault, "/w/a.ini", nullptr, false},
        {"case matters", "*.INI", "", kFilterDefault, "/w/a.ini", nullptr, false},
        {"rename to a match", "*.ini", "", kFilterDefault, "/w/a.tmp", "/w/a.ini", true},
        {"rename from a match", "*.ini", "", kFilterDefault, "/w/a.ini", "/w/a.tmp", true},
        {"rename of neither", "*.ini", "", kFilterDefault, "/w/a.tmp", "/w/b.tmp", false},
        // The new name is judged by its own file name, not by the old one's
        // position.
        {"rename across folders", "*.ini", "", kFilterDefault, "/w/longer/a.tmp", "/w/s/a.ini",
         true},
        {"partial path", "sub/*.ini", "", kFilterPartialPath, "/w/sub/a.ini", nullptr, true},
        {"file name only", "sub/*.ini", "", kFilterDefault, "/w/sub/a.ini", nullptr, false},
        {"full path", "/w/*.ini", "", kFilterNoHandlerFilter, "/w/sub/a.ini", nullptr, true},
        {"patterns skipped", "*.ini", "", kFilterSkipPatterns, "/w/a.txt", nullptr, true},
        {"no patterns", "", "", kFilterDefault, "/w/a.txt", nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        auto log = std::make_shared<Log>();
        Recorder user("/w", log);
        auto delayed = MakeDelayed(user, c.include, c.exclude, c.flags);
        if (c.second != nullptr)
            delayed->On_Renamed(c.first, c.second);
        else
            delayed->On_Added(c.first);
        // The notice was only queued by the call above; pumping delivers it on this thread, so the
        // log can be read at once.
        platform::PumpPending();
        EXPECT_EQ(c.delivered ? 1u : 0u, log->Notices().size());
        delayed->ForgetUserHandler();
    }
}

TEST(DelayedHandler, TheUsersFilterIsAskedAsTheFlagsSay)
{
    using misc::kFilterDefault;
    using misc::kFilterHandlerFirst;
    using misc::kFilterNoHandlerFilter;
    using misc::kFilterSkipPatterns;
    const struct
    {
        const char* title;
        uint32_t flags;
        const char* path;
        bool userSays;
        // Whether the user's filter is called at all, as opposed to what it would answer. It is
        // called at most once for a change, whether before or after the patterns.
        bool asked;
        bool delivered;
    } cases[] = {
        {"after the patterns", kFilterDefault, "/w/a.ini", false, true, false},
        {"not when the patterns reject", kFilterDefault, "/w/a.txt", true, false, false},
        {"first", kFilterDefault | kFilterHandlerFirst, "/w/a.txt", false, true, false},
        {"first, then patterns", kFilterDefault | kFilterHandlerFirst, "/w/a.txt", true, true,
         false},
        {"first and only once", kFilterDefault | kFilterHandlerFirst, "/w/a.ini", true, true, true},
        {"never", kFilterDefault | kFilterNoHandlerFilter, "/w/a.ini", false, false, true},
        {"instead of patterns", kFilterSkipPatterns, "/w/a.txt", false, true, false},
        {"nothing tested", kFilterSkipPatterns | kFilterNoHandlerFilter, "/w/a.txt", false, false,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        auto log = std::make_shared<Log>();
        Recorder user("/w", log);
        const bool says = c.userSays;
        user.m_filter = [says](uint32_t, const std::string&, const std::string&) { return says; };
        auto delayed = MakeDelayed(user, "*.ini", "", c.flags);
        delayed->On_Modified(c.path);
        platform::PumpPending();
        // The filter call for a modification is logged with kind 3. Adding 3 to the path skips
        // "/w/", just as Rel does, so "/w/a.ini" is expected as "3 a.ini".
        EXPECT_EQ(c.asked ? std::vector<std::string>{std::string("3 ") + (c.path + 3)}
                          : std::vector<std::string>{},
                  log->filterCalls);
        EXPECT_EQ(c.delivered ? 1u : 0u, log->Notices().size());
        delayed->ForgetUserHandler();
    }
}

TEST(DelayedHandler, WatchNoticesPassEveryFilterUnlessTheFlagsSilenceThem)
{
    const struct
    {
        uint32_t flags;
        std::vector<std::string> expected;
    } cases[] = {
        {misc::kFilterDefault, {"opened 0 .", "error 5 .", "closed ."}},
        {misc::kFilterDefault | misc::kFilterNoWatchOpened, {"error 5 .", "closed ."}},
        {misc::kFilterDefault | misc::kFilterNoWatchClosed, {"opened 0 .", "error 5 ."}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        auto log = std::make_shared<Log>();
        Recorder user("/w", log);
        // Refuses everything, so a notice that was put to the user's filter would be lost.
        user.m_filter = [](uint32_t, const std::string&, const std::string&) { return false; };
        // Patterns that match nothing.
        auto delayed = MakeDelayed(user, "nothing", "*", c.flags);
        delayed->On_WatchOpened(0, "/w");
        delayed->On_ReadDirectoryChangesErorr(5, "/w");
        // Waits for its own delivery, pumping this thread meanwhile.
        delayed->On_WatchClosed("/w");
        // The closing call delivers what was queued before it as well, so its own notice must be
        // the last one. A silenced closing notice has nothing to wait for, and the pump below
        // brings the rest.
        if (!(c.flags & misc::kFilterNoWatchClosed))
        {
            EXPECT_EQ("closed .", log->Notices().back()) << "delivered before it returned";
        }
        platform::PumpPending();
        EXPECT_EQ(c.expected, log->Notices());
        // The user's filter was not even asked about these notices.
        EXPECT_TRUE(log->filterCalls.empty());
        delayed->ForgetUserHandler();
    }
}

TEST(DelayedHandler, FailingCallbacksAreLoggedAndDeliveryGoesOn)
{
    // Declared first so that it outlives the handlers whose output it captures.
    DebugCapture debug;
    auto log = std::make_shared<Log>();
    Recorder user("/w", log);
    // Throws a library exception for one notice and a plain int for another, so both a known and
    // an unknown type must be caught. The notices still appear in the log because Note records
    // them before it calls this.
    user.m_onNotice = [](const std::string& notice)
    {
        if (notice == "added a")
            throw misc::qvException(7, "handler broke", nullptr);
        if (notice == "closed .")
            throw 42;
    };
    CDirectoryChangeHandler plain;
    auto delayed = MakeDelayed(user, "", "", misc::kFilterDefault);
    auto plainDelayed = std::make_shared<CDelayedDirectoryChangeHandler>(&plain, true, "", "",
                                                                         misc::kFilterDefault);
    delayed->On_Added("/w/a");
    // The base handler throws for read errors.
    plainDelayed->On_ReadDirectoryChangesErorr(5, "/w");
    delayed->On_Added("/w/b");
    // This call waits for its own delivery, and that delivery throws; the wait must end all the
    // same.
    delayed->On_WatchClosed("/w");
    platform::PumpPending();
    // "added b" after the failure of "added a" shows that one throwing callback does not stop the
    // queue.
    EXPECT_EQ((std::vector<std::string>{"added a", "added b", "closed ."}), log->Notices());
    EXPECT_TRUE(debug.Has("handler broke"));
    EXPECT_TRUE(debug.Has("You should override this function no matter what."));
    EXPECT_TRUE(debug.Has("unknown exception"));
    delayed->ForgetUserHandler();
    plainDelayed->ForgetUserHandler();
}

TEST(DelayedHandler, QueuedNoticesOfAForgottenHandlerAreDropped)
{
    auto log = std::make_shared<Log>();
    Recorder* user = new Recorder("/w", log);
    auto delayed = MakeDelayed(*user, "", "", misc::kFilterDefault);
    // Both calls only queue their notices, as nothing pumps before the handler has gone.
    delayed->On_Added("/w/a");
    delayed->On_Renamed("/w/a", "/w/b");
    // As a removed watch does: forget the user's handler, drop the notifier
    // and the delayed handler, then the user's last reference goes.
    delayed->ForgetUserHandler();
    delayed->DeleteNotifier();
    delayed.reset();
    user->Release();
    // The queued notices must not hold a reference to the user's handler, or it would still be
    // alive here.
    EXPECT_TRUE(log->IsDestroyed());
    // Runs what is left in the queue after both handlers have been given up.
    platform::PumpPending();
    EXPECT_TRUE(log->Notices().empty());
}

TEST(DelayedHandler, ThePartialPathOffsetCountsTheSeparator)
{
    Recorder user("/w");
    const struct
    {
        uint32_t flags;
        const char* directory;
        // The length of the folder with exactly one separator at its end: "/w" is 2 + 1 = 3, "/w/"
        // already has its separator and stays 3, and an empty name gives 0 + 1 = 1. The backslash
        // counts as a separator too, so the five characters of "C:\w\" give 5. When only file
        // names are tested the offset stays 0.
        uint32_t offset;
    } cases[] = {
        {misc::kFilterPartialPath, "/w", 3},  {misc::kFilterPartialPath, "/w/", 3},
        {misc::kFilterPartialPath, "", 1},    {misc::kFilterPartialPath, "C:\\w\\", 5},
        {misc::kFilterFileNameOnly, "/w", 0},
    };
    for (const auto& c : cases)
    {
        auto delayed =
            std::make_shared<CDelayedDirectoryChangeHandler>(&user, false, "", "", c.flags);
        delayed->SetPartialPathOffset(c.directory);
        EXPECT_EQ(c.offset, delayed->GetPartialPathOffset()) << c.directory;
        delayed->ForgetUserHandler();
    }
}

} // namespace

} // namespace test_directory_watcher
