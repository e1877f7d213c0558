/*
 * Keeps one progress line on stderr in step with the counts reported to it. SetRange, SetPosition,
 * Advance and SetMoves store their values under m_mutex and then call Draw, which composes the
 * line from that shared state with Bar. Finish ends the line and forgets it, and the destructor
 * calls it too.
 */
#include "programs/hostkit/qvHostProgressBar.h"

#include "platform/qvTerminal.h"

#include <algorithm>
#include <cstdio>

bool qvHostProgressBar::IsWanted()
{
    return platform::IsStandardErrorTerminal();
}

qvHostProgressBar::qvHostProgressBar(bool shown) : m_shown(shown) {}

qvHostProgressBar::~qvHostProgressBar()
{
    Finish();
}

void qvHostProgressBar::SetStep(const std::string& label)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_label = label;
    // A range of 0 keeps the step out of the line until SetRange gives it one, so nothing is drawn
    // here.
    m_range = 0;
    m_position = 0;
}

void qvHostProgressBar::SetRange(uint64_t range)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_range = range;
    Draw();
}

void qvHostProgressBar::SetPosition(uint64_t position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
    Draw();
}

void qvHostProgressBar::Advance(uint64_t steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position += steps;
    Draw();
}

void qvHostProgressBar::SetMoves(size_t done, size_t total)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_movesDone = done;
    m_movesTotal = total;
    Draw();
}

void qvHostProgressBar::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing m_drawn makes a second call, such as the destructor's after an explicit one, print
    // no further newline.
    if (m_drawn)
        std::fputc('\n', stderr);
    m_drawn = false;
    m_drawnLine.clear();
    m_movesTotal = 0;
}

// The caller holds m_mutex; locking it here again would deadlock.
void qvHostProgressBar::Draw()
{
    if (!m_shown)
        return;
    std::string line;
    if (m_movesTotal > 0)
        line = Bar("moves", 100.0 * double(std::min(m_movesDone, m_movesTotal)) / m_movesTotal);
    if (m_range > 0)
        line += (line.empty() ? "" : "  ") +
                Bar(m_label, 100.0 * double(std::min(m_position, m_range)) / m_range);
    // Redrawn only when it changes, so a fast loop does not flood the terminal.
    if (line.empty() || line == m_drawnLine)
        return;
    m_drawnLine = line;
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

std::string qvHostProgressBar::Bar(const std::string& label, double percent)
{
    constexpr int kWidth = 30;
    // The cast drops the fraction, so 99.9 shows as 99%; 40 fills 30 * 40 / 100 = 12 of the 30
    // places.
    const int whole = std::max(0, std::min(100, static_cast<int>(percent)));
    std::string bar(static_cast<size_t>(kWidth * whole / 100), '#');
    bar.resize(kWidth, ' ');
    char text[96];
    std::snprintf(text, sizeof text, "%-10s [%s] %3d%%", label.c_str(), bar.c_str(), whole);
    return text;
}
