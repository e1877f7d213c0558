#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform
{
class GatedThread;
}

namespace Verifier
{
namespace Roam
{

class qvvROAMLandscape;

// The patches of one pass of a landscape update.
struct qvvROAMWorkList
{
    qvvROAMLandscape* m_landscape = nullptr;
    int32_t m_workerCount = 1;
    // Patch indices in processing order.
    std::vector<int32_t> m_patchIndices;
};

// One worker of a pass: takes every n-th entry of the list, starting at its
// index. A threaded worker runs on its own thread, held at a start gate
// until the group opens it; an unthreaded one is run by the group on the
// calling thread.
class qvvROAMThread
{
public:
    // Throws misc::qvException "Failed to create thread" when a thread was
    // asked for and the system gives none.
    qvvROAMThread(const qvvROAMWorkList& list, int32_t index, bool threaded);
    // Waits for the thread (a thread that never started is released
    // without running): a worker is never freed while its body runs.
    virtual ~qvvROAMThread();
    qvvROAMThread(const qvvROAMThread&) = delete;
    qvvROAMThread& operator=(const qvvROAMThread&) = delete;

    // The worker's share of the list; answers index + 1.
    virtual int32_t Run() = 0;

    int32_t GetIndex() const { return m_index; }
    bool IsThreaded() const { return m_threaded != 0; }
    platform::GatedThread* GetHandle() const { return m_handle.get(); }
    // The first error of a threaded run, kept for the owner's thread.
    const misc::qvAutoPointer<misc::qvException>& GetError() const { return m_error; }
    // Any other error of a threaded run, as it was thrown.
    const std::exception_ptr& GetForeignError() const { return m_foreignError; }

    // The list entries of worker `index` of `count` over a list of `size`:
    // index, index + count, ... in ascending order.
    static std::vector<int32_t> GetShare(int32_t size, int32_t count, int32_t index);

protected:
    // Runs `work` on each patch index of the share; answers index + 1.
    int32_t ForEachPatch(const std::function<void(int32_t patchIndex)>& work);

    const qvvROAMWorkList* m_list;
    int32_t m_index;
    uint8_t m_threaded;

private:
    friend class qvvROAMThreadGroup;
    // The thread's body: Run with every error kept.
    void RunGuarded();

    std::unique_ptr<platform::GatedThread> m_handle;
    misc::qvAutoPointer<misc::qvException> m_error;
    std::exception_ptr m_foreignError;
};

// Computes the variance of each patch of its share.
class qvvROAMThreadVariance : public qvvROAMThread
{
public:
    using qvvROAMThread::qvvROAMThread;
    int32_t Run() override;
};

// Builds the triangles of each patch of its share.
class qvvROAMThreadBuildPrimitive : public qvvROAMThread
{
public:
    using qvvROAMThread::qvvROAMThread;
    int32_t Run() override;
};

// The workers of one pass over one list.
class qvvROAMThreadGroup
{
public:
    typedef std::function<qvvROAMThread*(const qvvROAMWorkList& list, int32_t index, bool threaded)>
        WorkerFactory;

    struct VariancePass
    {
    };
    struct BuildPrimitivePass
    {
    };

    qvvROAMThreadGroup(const qvvROAMWorkList& list, VariancePass);
    qvvROAMThreadGroup(const qvvROAMWorkList& list, BuildPrimitivePass);
    // Workers made by the factory; a failure deletes the workers made so far
    // (none of their threads ever runs) and passes on.
    qvvROAMThreadGroup(const qvvROAMWorkList& list, const WorkerFactory& factory);
    // Ends every thread (one never started is let go without running), then
    // deletes the workers.
    ~qvvROAMThreadGroup();
    qvvROAMThreadGroup(const qvvROAMThreadGroup&) = delete;
    qvvROAMThreadGroup& operator=(const qvvROAMThreadGroup&) = delete;

    // Starts the threaded workers (unthreaded ones run here, in index order)
    // and waits for all of them. Then the first error of a worker is thrown
    // again with its own class; a failed wait throws misc::qvException
    // "Thread waiting failed".
    void Run();

    int32_t GetWorkerCount() const { return m_workerCount; }
    bool IsMulti() const { return m_multi != 0; }
    const qvvROAMThread& GetWorker(size_t index) const { return *m_workers[index]; }

private:
    const qvvROAMWorkList* m_list;
    int32_t m_workerCount;
    uint8_t m_multi;
    std::vector<std::unique_ptr<qvvROAMThread>> m_workers;
    std::vector<platform::GatedThread*> m_handles;
};

} // namespace Roam
} // namespace Verifier
