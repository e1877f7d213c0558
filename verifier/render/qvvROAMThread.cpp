/*
 * Spreads the patches of one landscape pass over several workers and waits until all are done. A
 * group creates its workers from a work list, opens the gates of the threaded ones, awaits them
 * and then passes on a stored error. Each worker strides through the shared list by its own index,
 * so the workers need no lock to divide it. The list is held by pointer and must outlive the group
 * and stay unchanged while it runs.
 */
#include "verifier/render/qvvROAMThread.h"

#include "platform/qvThreads.h"
#include "verifier/render/qvvROAMLandscape.h"
#include "verifier/render/qvvROAMPatchBase.h"

#include <exception>

namespace Verifier
{
namespace Roam
{
namespace
{

[[noreturn]] void Fail(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

} // namespace

// The thread's body calls the virtual Run, which the derived class supplies only once its
// constructor has finished. The gate must therefore stay closed until the whole worker exists.
qvvROAMThread::qvvROAMThread(const qvvROAMWorkList& list, int32_t index, bool threaded)
    : m_list(&list), m_index(index), m_threaded(threaded ? 1 : 0)
{
    if (!threaded)
        return;
    // The thread waits at its gate until the group opens it, as a thread
    // created suspended would.
    m_handle.reset(new platform::GatedThread([this]() { RunGuarded(); }));
    if (!m_handle->HasThread())
    {
        m_handle.reset();
        Fail("Failed to create thread");
    }
}

qvvROAMThread::~qvvROAMThread()
{
    // The gated thread's destructor waits for a running body and releases
    // one that never started.
    m_handle.reset();
}

// Errors go into the worker's own members, which the group reads only after waiting for the
// thread, so they need no lock. The first error ends this worker's share; the other workers carry
// on.
void qvvROAMThread::RunGuarded()
{
    try
    {
        Run();
    }
    catch (const misc::qvException& error)
    {
        m_error = error.GetCopy();
    }
    catch (...)
    {
        m_foreignError = std::current_exception();
    }
}

std::vector<int32_t> qvvROAMThread::GetShare(int32_t size, int32_t count, int32_t index)
{
    std::vector<int32_t> share;
    if (count <= 0 || index < 0 || size <= 0)
        return share;
    // The remainder goes to the lowest indices. For 10 entries and 4 workers, worker 1 gets 2 + 1
    // entries (1, 5, 9) and worker 2 gets 2 (2, 6).
    const int32_t entries = size / count + ((size % count) >= index + 1 ? 1 : 0);
    share.reserve(static_cast<size_t>(entries));
    for (int32_t k = 0; k < entries; ++k)
        share.push_back(index + k * count);
    return share;
}

// No list entry goes to two workers, but a patch listed twice could be worked on by two threads at
// once, so the list should name each patch once.
int32_t qvvROAMThread::ForEachPatch(const std::function<void(int32_t patchIndex)>& work)
{
    const std::vector<int32_t>& indices = m_list->m_patchIndices;
    for (int32_t entry :
         GetShare(static_cast<int32_t>(indices.size()), m_list->m_workerCount, m_index))
        work(indices[static_cast<size_t>(entry)]);
    return m_index + 1;
}

int32_t qvvROAMThreadVariance::Run()
{
    qvvROAMLandscape* landscape = m_list->m_landscape;
    return ForEachPatch([landscape](int32_t patch)
                        { landscape->GetPatch(static_cast<size_t>(patch)).ComputeVariance(); });
}

int32_t qvvROAMThreadBuildPrimitive::Run()
{
    qvvROAMLandscape* landscape = m_list->m_landscape;
    return ForEachPatch([landscape](int32_t patch)
                        { landscape->GetPatch(static_cast<size_t>(patch)).BuildPrimitive(); });
}

qvvROAMThreadGroup::qvvROAMThreadGroup(const qvvROAMWorkList& list, VariancePass)
    : qvvROAMThreadGroup(
          list, [](const qvvROAMWorkList& l, int32_t i, bool threaded)
          { return static_cast<qvvROAMThread*>(new qvvROAMThreadVariance(l, i, threaded)); })
{
}

qvvROAMThreadGroup::qvvROAMThreadGroup(const qvvROAMWorkList& list, BuildPrimitivePass)
    : qvvROAMThreadGroup(
          list, [](const qvvROAMWorkList& l, int32_t i, bool threaded)
          { return static_cast<qvvROAMThread*>(new qvvROAMThreadBuildPrimitive(l, i, threaded)); })
{
}

// A single worker gets no thread and runs on the caller's.
qvvROAMThreadGroup::qvvROAMThreadGroup(const qvvROAMWorkList& list, const WorkerFactory& factory)
    : m_list(&list), m_workerCount(list.m_workerCount), m_multi(list.m_workerCount > 1 ? 1 : 0)
{
    // Workers made before a failure go with the vector; their gates are
    // never opened.
    for (int32_t i = 0; i < m_workerCount; ++i)
    {
        m_workers.emplace_back(factory(list, i, m_multi != 0));
        // Null for an unthreaded worker, which is why the waiting loop tests each handle.
        m_handles.push_back(m_workers.back()->GetHandle());
    }
}

qvvROAMThreadGroup::~qvvROAMThreadGroup()
{
    // A thread runs the derived worker's Run: it must end before the worker
    // is taken apart.
    m_handles.clear();
    for (const std::unique_ptr<qvvROAMThread>& worker : m_workers)
        worker->m_handle.reset();
    m_workers.clear();
}

void qvvROAMThreadGroup::Run()
{
    for (const std::unique_ptr<qvvROAMThread>& worker : m_workers)
    {
        if (worker->IsThreaded())
            worker->GetHandle()->Open();
        else
            worker->Run();
    }
    // Without threads, an error has already left the loop above directly, and the workers after it
    // did not run.
    if (m_multi == 0)
        return;
    // Every thread is awaited before anything is reported, so no worker
    // outlives the pass.
    bool waited = true;
    for (platform::GatedThread* handle : m_handles)
        if (handle != nullptr && !handle->Wait(platform::WaitForever))
            waited = false;
    if (!waited)
        Fail("Thread waiting failed");
    // The error of the lowest worker index wins, not the earliest in time; errors of later workers
    // are dropped.
    for (const std::unique_ptr<qvvROAMThread>& worker : m_workers)
    {
        if (!worker->GetError().IsNull())
            worker->GetError()->Throw();
        if (worker->GetForeignError())
            std::rethrow_exception(worker->GetForeignError());
    }
}

} // namespace Roam
} // namespace Verifier
