/*
 * Carries directory changes from the thread that detects them to the thread that runs the user's
 * callbacks. The delayed handler's callbacks pack their arguments into a record, a notifier posts
 * it as a task, and DispatchNotification, run by the receiving thread, filters it and calls the
 * user's handler. Notifiers of one kind share process-wide state, counted and guarded by a mutex:
 * the first picks or starts the delivering thread, the last gives it up. A record owns a share of
 * its handler, so the handler outlasts its watch while records are queued. Closing a watch also
 * waits for its own record to be dispatched.
 */
#include "foundation/misc/qvDelayedDirectoryChangeHandler.h"

#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvThreadTasks.h"
#include "platform/qvThreads.h"

#include <cstring>
#include <exception>
#include <thread>
#include <utility>

namespace misc
{
namespace
{

typedef qvDirectoryChangeNotification Record;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Just after the last separator, 0 when there is none.
size_t FileNameOffset(const std::string& path)
{
    // The index runs one past the character under test, so the unsigned count can stop at 0. For
    // "a/b.txt" the separator is path[1] and the result is 2; a path that ends in a separator
    // gives its full length, an empty name.
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i;
    return 0;
}

// Splits at semicolons and skips empty pieces, so "*.h;;*.cpp" gives two patterns and an empty
// text gives none.
std::vector<std::string> ParsePatterns(const std::string& text)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    // Start may equal the size, for an empty text or after a final semicolon; that last round
    // finds an empty piece and ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            patterns.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A single pattern is kept as it was written, separators and all.
    if (patterns.size() == 1)
        patterns[0] = text;
    return patterns;
}

// An empty list matches nothing here; MatchesPatterns checks for empty lists itself, because an
// empty include list has to let everything in.
bool MatchesAny(const std::vector<std::string>& patterns, const char* name)
{
    for (const std::string& pattern : patterns)
        if (CDelayedDirectoryChangeHandler::WildcardMatch(name, pattern.c_str()))
            return true;
    return false;
}

// Throws the exception in flight once more to sort it by type. It may be called only from a catch
// block, since a bare throw with no current exception ends the process.
std::string DescribeCurrentException()
{
    try
    {
        throw;
    }
    catch (const qvException& e)
    {
        return e.GetCompleteErrorMessage();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

// The thread that the window notifiers deliver on, while one of them exists.
struct WindowState
{
    // Guards the fields below. The thread id is 0 while no window notifier exists, which
    // PostNotification takes as having nowhere to post.
    std::mutex mutex;
    int32_t count = 0;
    uint32_t threadId = 0;
    // Records posted for an earlier window are not delivered by a later one.
    uint64_t generation = 0;
};

// Allocated once and not freed, so that a task or notifier that runs late in the process still
// finds its mutex.
WindowState& GetWindowState()
{
    static WindowState* state = new WindowState();
    return *state;
}

// The notification thread, while one of the thread notifiers exists.
struct ThreadState
{
    // Guards the fields below, and stays locked while the first notifier waits for its new thread
    // to come up.
    std::mutex mutex;
    int32_t count = 0;
    std::thread thread;
    uint32_t threadId = 0;
};

// Never destroyed, so that a running thread is never destroyed joinable at
// the end of the process.
ThreadState& GetThreadState()
{
    static ThreadState* state = new ThreadState();
    return *state;
}

} // namespace

// Body of the notification thread: makes its task queue, tells the notifier
// that started it, then delivers until it is told to quit.
struct NotificationThreadStart
{
    // Must not take the ThreadState mutex: the starter holds it while it waits. The id can be
    // written without it because the starter reads on only after the event.
    static void Run(CDelayedNotificationThread* starter, uint32_t* threadId)
    {
        *threadId = platform::EnsureThreadTaskQueue();
        // The queue exists and the id is stored before this point. The starter is not used
        // afterwards, as its constructor may now return and the notifier may go at once.
        starter->m_startupEvent.Set();
        platform::RunTaskLoop();
    }
};

// ---------------------------------------------------------------------------

CDelayedNotifier::~CDelayedNotifier() = default;

// The thread that makes the first notifier becomes the delivering thread; later notifiers made on
// other threads keep it. If that thread has lost its task queue meanwhile, the current thread
// takes over, and the new generation invalidates the records posted to the old one.
CDelayedNotificationWindow::CDelayedNotificationWindow()
{
    WindowState& state = GetWindowState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (++state.count == 1 || !platform::HasThreadTaskQueue(state.threadId))
    {
        state.threadId = platform::EnsureThreadTaskQueue();
        ++state.generation;
    }
}

// The last notifier clears the thread id and moves the generation on, so that tasks still queued
// find a different number and return without calling a handler.
CDelayedNotificationWindow::~CDelayedNotificationWindow()
{
    WindowState& state = GetWindowState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.count < 1)
    {
        state.count = 0;
        state.threadId = 0;
        ++state.generation;
    }
}

// Copies the thread id and generation under the lock and posts after releasing it. The task holds
// its own copy of the record, and with it a share of the handler.
bool CDelayedNotificationWindow::PostNotification(const qvDirectoryChangeNotification& record)
{
    WindowState& state = GetWindowState();
    uint32_t threadId = 0;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        threadId = state.threadId;
        generation = state.generation;
    }
    if (threadId == 0)
        return false;
    return platform::PostToThread(threadId,
                                  [record, generation]
                                  {
                                      // The lock covers only the comparison. The user's callback
                                      // runs after it is released, because that callback may make
                                      // or drop window notifiers, which take the same mutex.
                                      WindowState& current = GetWindowState();
                                      {
                                          std::lock_guard<std::mutex> lock(current.mutex);
                                          if (current.generation != generation)
                                              return;
                                      }
                                      CDelayedDirectoryChangeHandler::DispatchNotification(record);
                                  });
}

// Only the first notifier starts the thread; later ones just raise the count. The mutex is held
// until the thread has reported itself, so no other notifier can see a count of 1 with the thread
// id still 0.
CDelayedNotificationThread::CDelayedNotificationThread() : m_startupEvent(false, false)
{
    ThreadState& state = GetThreadState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (++state.count != 1)
        return;
    try
    {
        state.thread = std::thread(&NotificationThreadStart::Run, this, &state.threadId);
    }
    catch (const std::exception& e)
    {
        // The destructor does not run for a constructor that throws, so the count is put back
        // here; the next notifier then counts as the first and tries again.
        state.count = 0;
        throw qvException(
            0, std::string("The notification thread could not be started: ") + e.what(), nullptr);
    }
    // Returning earlier would let the first record be posted before the thread has a task queue
    // and a known id.
    m_startupEvent.Lock(QV_INFINITE);
}

// Moves the thread and its id out under the lock, then ends the thread without it. A callback
// still running there may need the mutex to post or to make a notifier, and joining with it held
// would block both threads.
CDelayedNotificationThread::~CDelayedNotificationThread()
{
    ThreadState& state = GetThreadState();
    std::thread thread;
    uint32_t threadId = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (--state.count >= 1)
            return;
        state.count = 0;
        thread.swap(state.thread);
        std::swap(threadId, state.threadId);
    }
    if (!thread.joinable())
        return;
    platform::PostQuitToThread(threadId);
    // The last notifier may go on the notification thread itself, from a
    // callback or with the last record: it then ends once that returns.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

// Fails while no notification thread is recorded. The lock is released before posting, as in the
// window notifier.
bool CDelayedNotificationThread::PostNotification(const qvDirectoryChangeNotification& record)
{
    ThreadState& state = GetThreadState();
    uint32_t threadId = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        threadId = state.threadId;
    }
    if (threadId == 0)
        return false;
    return platform::PostToThread(
        threadId, [record] { CDelayedDirectoryChangeHandler::DispatchNotification(record); });
}

// ---------------------------------------------------------------------------

CDelayedDirectoryChangeHandler::CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* userHandler,
                                                               bool appHasGUI,
                                                               const std::string& includeFilter,
                                                               const std::string& excludeFilter,
                                                               uint32_t filterFlags)
    : m_pUserHandler(userHandler), m_appHasGUI(appHasGUI), m_filterFlags(filterFlags),
      m_partialPathOffset(0), m_deliveredEvent(false, false)
{
    // With both filters empty the lists stay empty, and MatchesPatterns then lets every path
    // through.
    if (!includeFilter.empty() || !excludeFilter.empty())
    {
        m_includePatterns = ParsePatterns(includeFilter);
        m_excludePatterns = ParsePatterns(excludeFilter);
    }
    if (appHasGUI)
        m_notifier.reset(new CDelayedNotificationWindow());
    else
        m_notifier.reset(new CDelayedNotificationThread());
    // Taken last: if making the notifier throws, this object's destructor does not run and a
    // reference taken earlier would not be given back.
    if (m_pUserHandler != nullptr)
        m_pUserHandler->AddRef();
}

// Runs on whichever thread drops the last share, which may be the delivering thread when it
// finishes the last record.
CDelayedDirectoryChangeHandler::~CDelayedDirectoryChangeHandler()
{
    DeleteNotifier();
    ForgetUserHandler();
}

// Computes how many characters of a full path belong to the watched directory and the separator
// after it. "C:/data" has 7 characters and gives 8, "C:/data/" gives 8 as it stands, so
// "C:/data/sub/a.txt" is matched as "sub/a.txt". Post reads the offset without a lock, so set it
// before changes arrive.
void CDelayedDirectoryChangeHandler::SetPartialPathOffset(const std::string& directoryName)
{
    if (m_filterFlags & kFilterPartialPath)
    {
        const bool needsSeparator = directoryName.empty() || !IsSeparator(directoryName.back());
        m_partialPathOffset =
            static_cast<uint32_t>(directoryName.size() + (needsSeparator ? 1 : 0));
    }
    else
        m_partialPathOffset = 0;
}

// The pointer is swapped out under the lock and released after it, because the release may delete
// the user's handler and run its destructor. A second call finds null and does nothing. A callback
// already running holds a reference of its own and finishes normally.
void CDelayedDirectoryChangeHandler::ForgetUserHandler()
{
    CDirectoryChangeHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_userLock);
        std::swap(handler, m_pUserHandler);
    }
    if (handler != nullptr)
        handler->Release();
}

// The local outlives the inner scope, so the notifier is destroyed after the lock is released. Its
// destructor may join the notification thread, which could itself be waiting for this lock in
// Post. Later posts find no notifier and are only logged.
void CDelayedDirectoryChangeHandler::DeleteNotifier()
{
    std::unique_ptr<CDelayedNotifier> notifier;
    {
        std::lock_guard<std::mutex> lock(m_notifierLock);
        notifier.swap(m_notifier);
    }
}

// Test and AddRef happen under one lock, so ForgetUserHandler cannot give back the last reference
// between them. The caller must call Release on a result that is not null.
CDirectoryChangeHandler* CDelayedDirectoryChangeHandler::AcquireUserHandler()
{
    std::lock_guard<std::mutex> lock(m_userLock);
    if (m_pUserHandler != nullptr)
        m_pUserHandler->AddRef();
    return m_pUserHandler;
}

// Needs a handler owned by a shared_ptr, since shared_from_this fails otherwise. A record that
// cannot be posted is logged and dropped; the caller is not told.
void CDelayedDirectoryChangeHandler::Post(uint32_t kind, const std::string& first,
                                          const std::string& second, uint32_t error)
{
    Record record;
    record.handler = shared_from_this();
    record.changeKind = kind;
    record.firstName = first;
    record.secondName = second;
    record.error = error;
    record.partialPathOffset = m_partialPathOffset;
    // Held over the post so that DeleteNotifier cannot destroy the notifier in mid-call. The
    // record is declared before the lock, so its share of this handler goes only after the mutex
    // is unlocked.
    std::lock_guard<std::mutex> lock(m_notifierLock);
    if (!m_notifier || !m_notifier->PostNotification(record))
        platform::OutputDebugString("A directory change could not be posted: " + first);
}

void CDelayedDirectoryChangeHandler::On_Added(const std::string& fullPath)
{
    Post(Record::kAdded, fullPath, std::string(), 0);
}

void CDelayedDirectoryChangeHandler::On_Removed(const std::string& fullPath)
{
    Post(Record::kRemoved, fullPath, std::string(), 0);
}

void CDelayedDirectoryChangeHandler::On_Renamed(const std::string& oldFullPath,
                                                const std::string& newFullPath)
{
    Post(Record::kRenamed, oldFullPath, newFullPath, 0);
}

void CDelayedDirectoryChangeHandler::On_Modified(const std::string& fullPath)
{
    Post(Record::kModified, fullPath, std::string(), 0);
}

void CDelayedDirectoryChangeHandler::On_ReadDirectoryChangesErorr(uint32_t error,
                                                                  const std::string& directoryName)
{
    Post(Record::kReadError, directoryName, std::string(), error);
}

void CDelayedDirectoryChangeHandler::On_WatchOpened(uint32_t error,
                                                    const std::string& directoryName)
{
    if (m_filterFlags & kFilterNoWatchOpened)
        return;
    Post(Record::kWatchOpened, directoryName, std::string(), error);
}

void CDelayedDirectoryChangeHandler::On_WatchClosed(const std::string& directoryName)
{
    // With this flag nothing is posted and nothing is waited for, so records queued earlier may
    // still be undelivered on return.
    if (m_filterFlags & kFilterNoWatchClosed)
        return;
    // Cleared before posting: a signal left from an earlier close would end the wait at once, and
    // clearing after the post could wipe out the new one.
    m_deliveredEvent.Reset();
    Record record;
    record.handler = shared_from_this();
    record.changeKind = Record::kWatchClosed;
    record.firstName = directoryName;
    record.partialPathOffset = m_partialPathOffset;
    bool posted = false;
    {
        // Released before the wait, as a callback on the delivering thread may need this lock to
        // post or to delete the notifier.
        std::lock_guard<std::mutex> lock(m_notifierLock);
        posted = m_notifier && m_notifier->PostNotification(record);
    }
    if (posted)
        WaitForDelivery();
    else
        platform::OutputDebugString("The watch-closed notice could not be posted: " +
                                    directoryName);
}

// Waits up to 12 slices of 5000 ms, 60 seconds in all, and logs after each slice that brings
// nothing. In a GUI program the waiting thread keeps running its own tasks, so a record posted to
// that same thread can still be delivered.
bool CDelayedDirectoryChangeHandler::WaitForDelivery()
{
    for (uint32_t slice = 0; slice < kDeliveryWaitSlices; ++slice)
    {
        const bool delivered =
            m_appHasGUI ? platform::WaitWhilePumping([this](uint32_t ms)
                                                     { return m_deliveredEvent.Lock(ms); },
                                                     kDeliveryWaitSliceMs)
                        : m_deliveredEvent.Lock(kDeliveryWaitSliceMs);
        if (delivered)
            return true;
        platform::OutputDebugString("Still waiting for the watch-closed notice to be delivered");
    }
    // The records still queued hold this handler, so going on is safe.
    platform::OutputDebugString("Gave up waiting for the watch-closed notice to be delivered");
    return false;
}

// The record keeps the delayed handler alive for the whole call, and the acquired reference does
// the same for the user's handler if it is forgotten meanwhile. Exceptions from the filter or
// callback are logged here and do not reach the task loop.
void CDelayedDirectoryChangeHandler::DispatchNotification(
    const qvDirectoryChangeNotification& record)
{
    CDelayedDirectoryChangeHandler& self = *record.handler;
    CDirectoryChangeHandler* user = self.AcquireUserHandler();
    if (user != nullptr)
    {
        try
        {
            if (self.PassesFilter(record, *user))
            {
                switch (record.changeKind)
                {
                case Record::kAdded:
                    user->On_Added(record.firstName);
                    break;
                case Record::kRemoved:
                    user->On_Removed(record.firstName);
                    break;
                case Record::kModified:
                    user->On_Modified(record.firstName);
                    break;
                case Record::kRenamed:
                    user->On_Renamed(record.firstName, record.secondName);
                    break;
                case Record::kReadError:
                    user->On_ReadDirectoryChangesErorr(record.error, record.firstName);
                    break;
                case Record::kWatchOpened:
                    user->On_WatchOpened(record.error, record.firstName);
                    break;
                case Record::kWatchClosed:
                    user->On_WatchClosed(record.firstName);
                    break;
                default:
                    break;
                }
            }
        }
        catch (...)
        {
            const std::string text = DescribeCurrentException();
            platform::OutputDebugString("A directory change handler failed: " + text);
            if (record.changeKind == Record::kWatchClosed)
                platform::OutputDebugString("Beep, beep: the watch-closed handler failed");
        }
        // Given back before the event is set, so that the closing thread does not go on while this
        // one still holds the handler.
        user->Release();
    }
    // Set even when the user's handler was forgotten or threw; otherwise the closing thread would
    // sit out its full wait.
    if (record.changeKind == Record::kWatchClosed)
        self.m_deliveredEvent.Set();
}

// Excluding wins over including: with "*.cpp" included and "test*" excluded, "main.cpp" passes and
// "test1.cpp" does not.
bool CDelayedDirectoryChangeHandler::MatchesPatterns(const char* path) const
{
    const bool included = m_includePatterns.empty() || MatchesAny(m_includePatterns, path);
    return included && !(!m_excludePatterns.empty() && MatchesAny(m_excludePatterns, path));
}

// Combines the patterns and the user's On_Filter; a change must pass both unless a flag turns one
// off. Read errors and the opened and closed notices skip both tests.
bool CDelayedDirectoryChangeHandler::PassesFilter(const qvDirectoryChangeNotification& record,
                                                  CDirectoryChangeHandler& userHandler) const
{
    const uint32_t flags = m_filterFlags;
    if ((flags & kFilterSkipPatterns) && (flags & kFilterNoHandlerFilter))
        return true;
    if (record.changeKind == Record::kReadError || record.changeKind == Record::kWatchOpened ||
        record.changeKind == Record::kWatchClosed)
        return true;
    const std::string& first = record.firstName;
    const std::string& second = record.secondName;
    // Asking the handler first lets it see changes that the patterns would reject. Its answer is
    // final only when it is false.
    if ((flags & kFilterHandlerFirst) && !(flags & kFilterNoHandlerFilter) &&
        !userHandler.On_Filter(record.changeKind, first, second))
        return false;
    if (!(flags & kFilterSkipPatterns))
    {
        size_t firstOffset = 0;
        size_t secondOffset = 0;
        if (flags & kFilterFileNameOnly)
        {
            // Each path's own file name: a rename may cross sub-directories
            // of different lengths.
            firstOffset = FileNameOffset(first);
            secondOffset = FileNameOffset(second);
        }
        else if (flags & kFilterPartialPath)
            firstOffset = secondOffset = record.partialPathOffset;
        // Keeps the pointers below within the strings: an offset of 8 into a path of 5 characters
        // becomes 5, the terminating zero, and is matched as an empty name.
        firstOffset = std::min(firstOffset, first.size());
        secondOffset = std::min(secondOffset, second.size());
        // A rename passes when either name matches, so with "*.txt" a rename from "a.tmp" to
        // "a.txt" is reported.
        if (!MatchesPatterns(first.c_str() + firstOffset))
        {
            if (record.changeKind != Record::kRenamed)
                return false;
            if (!MatchesPatterns(second.c_str() + secondOffset))
                return false;
        }
    }
    // Either the handler has already agreed above or it is not to be asked at all.
    if (flags & (kFilterHandlerFirst | kFilterNoHandlerFilter))
        return true;
    return userHandler.On_Filter(record.changeKind, first, second);
}

// Goes back only to the latest star, which is enough because an earlier star gains nothing by
// taking more. For "abcbd" and "a*bd", the try at the first "b" fails on "c", the one at "c" fails
// at once, and the one at the second "b" reaches the end.
bool CDelayedDirectoryChangeHandler::WildcardMatch(const char* name, const char* pattern)
{
    // Up to the first star every character must match.
    while (*name != '\0' && *pattern != '*')
    {
        // This also covers a pattern that ends before the name, as its zero equals no character
        // left in the name.
        if (*pattern != *name && *pattern != '?')
            return false;
        ++pattern;
        ++name;
    }
    const char* afterStar = nullptr;
    const char* nextName = nullptr;
    while (*name != '\0')
    {
        if (*pattern == '*')
        {
            if (*++pattern == '\0')
                return true;
            // Remembers where to resume: the pattern after the star, and the name one character
            // beyond the try that starts now.
            afterStar = pattern;
            nextName = name + 1;
        }
        else if (*pattern == *name || *pattern == '?')
        {
            ++pattern;
            ++name;
        }
        else
        {
            // The star takes one more character and the rest of the pattern starts over. The first
            // loop leaves characters in the name only when it stopped at a star, so afterStar is
            // set by now.
            pattern = afterStar;
            name = nextName++;
        }
    }
    // The name is used up, and only stars can match nothing: "abc" fits "abc**" but not "abc?".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace misc
