#include "verifier/engine/qvvThread.h"

#include "platform/qvThreads.h"

namespace Verifier
{

namespace
{

thread_local bool t_insideWorker = false;

// Marks the calling thread as a worker while a task runs on it.
class WorkerMark
{
public:
    WorkerMark() : m_previous(t_insideWorker) { t_insideWorker = true; }
    ~WorkerMark() { t_insideWorker = m_previous; }
    WorkerMark(const WorkerMark&) = delete;
    WorkerMark& operator=(const WorkerMark&) = delete;

private:
    bool m_previous;
};

} // namespace

// The end of the thread as an object that waits can be given to.
class qvvThread::EndHandle final : public platform::WaitableObject
{
public:
    explicit EndHandle(qvvThread& thread) : m_thread(thread) {}
    bool Wait(uint32_t timeoutMs) override { return m_thread.Wait(timeoutMs); }

private:
    qvvThread& m_thread;
};

qvvThread::qvvThread(const misc::qvAutoPointer<misc::qvExceptionCatcher>& task)
    : m_task(task), m_endHandle(new EndHandle(*this)), m_started(false)
{
}

qvvThread::~qvvThread()
{
    // The task and its catcher are members: the thread must be done with
    // them before they go. A held-back thread is let go by the base.
    if (m_started && GetThreadId() != platform::GetCurrentThreadId())
        Wait(misc::QV_INFINITE);
}

misc::qvAutoPointer<qvvThread>
qvvThread::Create(const misc::qvAutoPointer<misc::qvExceptionCatcher>& task)
{
    return misc::qvAutoPointer<qvvThread>(new qvvThread(task));
}

void qvvThread::Start()
{
    Resume();
    m_started = true;
}

misc::qvAutoPointer<misc::qvException> qvvThread::GetException() const
{
    if (m_task.IsNull())
        return misc::qvAutoPointer<misc::qvException>();
    return m_task->GetException();
}

platform::WaitableObject* qvvThread::GetHandle() const
{
    return m_endHandle.get();
}

bool qvvThread::IsInsideWorker()
{
    return t_insideWorker;
}

int32_t qvvThread::Run()
{
    if (m_task.IsNull())
        return 1;
    WorkerMark mark;
    m_task->Run();
    return 0;
}

} // namespace Verifier
