/*
 * Keeps posted moves and their block tags in two lists that grow and empty together, so the n-th
 * tag belongs to the n-th move.
 */
#include "opbuilder/qvCLMoveCollector.h"

qvCLMoveCollector::qvCLMoveCollector() : m_count(0) {}

void qvCLMoveCollector::Store(const post::qvPosted5axMove& move, int blockNumber,
                              const std::string& label)
{
    m_moves.push_back(move);
    m_tags.emplace_back(blockNumber, label);
    ++m_count;
}

void qvCLMoveCollector::SetLastMove(const misc::qvAutoPointer<post::qvPosted5axMove>& move)
{
    m_lastMove = move;
}

void qvCLMoveCollector::Clear()
{
    m_moves.clear();
    m_tags.clear();
}
