#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// The progress of a host's run as one line on stderr, redrawn in place: the
// share of moves the host handed on, and the current step of the library
// with its own range. Callers may report from several threads. A bar that is
// not shown draws nothing.
class qvHostProgressBar
{
public:
    // Shown only when stderr is a terminal.
    static bool IsWanted();

    explicit qvHostProgressBar(bool shown);
    ~qvHostProgressBar();
    qvHostProgressBar(const qvHostProgressBar&) = delete;
    qvHostProgressBar& operator=(const qvHostProgressBar&) = delete;

    bool IsShown() const { return m_shown; }

    // A new step starts at 0 of no range.
    void SetStep(const std::string& label);
    void SetRange(uint64_t range);
    void SetPosition(uint64_t position);
    void Advance(uint64_t steps);

    // The host's own count of moves.
    void SetMoves(size_t done, size_t total);

    // Ends the line when one was drawn; the next report starts a new one.
    void Finish();

    // The line for a label and a share: "label      [####      ]  40%".
    static std::string Bar(const std::string& label, double percent);

private:
    void Draw();

    const bool m_shown;
    std::mutex m_mutex;
    std::string m_label = "working";
    uint64_t m_range = 0;
    uint64_t m_position = 0;
    size_t m_movesDone = 0;
    size_t m_movesTotal = 0;
    std::string m_drawnLine;
    bool m_drawn = false;
};
