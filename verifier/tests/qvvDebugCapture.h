/*
 * Collects debug text by installing a sink that appends each text to a list under a mutex and
 * wakes waiters. Readers take the same mutex, so another thread may write while a test reads or
 * waits. The sink found at construction is put back at destruction, so nested captures must end in
 * reverse order.
 */
#pragma once

#include "platform/qvDebugOutput.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace qvvtest
{

// Captures the process's debugger output while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        m_previous = platform::SetDebugSink(
            [this](const std::string& text)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(text);
                m_changed.notify_all();
            });
    }
    ~DebugCapture() { platform::SetDebugSink(m_previous); }
    // The installed sink holds this object's address, which a copy would not share.
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

    // Waits until a captured line holds `part`.
    bool WaitForLineWith(const std::string& part, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Lines already captured count, so a match returns at once; call Clear first to wait for a
        // new one. The wait releases the mutex so the sink can append, and gives false on timeout.
        return m_changed.wait_for(lock, timeout,
                                  [&]
                                  {
                                      for (const std::string& line : m_lines)
                                          if (line.find(part) != std::string::npos)
                                              return true;
                                      return false;
                                  });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    platform::DebugSink m_previous;
};

} // namespace qvvtest
