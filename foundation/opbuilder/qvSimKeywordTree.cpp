/*
 * Finds the keyword at the start of a text in a ternary search tree and calls its handler. Build
 * sorts the entries and hands them to AddLevel, which groups them by one character; FillNode puts
 * the median group at the node and recurses into the groups on both sides, and AddChain lays out a
 * keyword that is left alone. Dispatch then follows these links along the text. A cursor keeps a
 * pointer to the root node, so the tree must outlive it and must not be rebuilt while it is in
 * use.
 */
#include "foundation/opbuilder/qvSimKeywordTree.h"

#include "foundation/misc/qvException.h"
#include "foundation/post/qvParserException.h"

#include <algorithm>
#include <iterator>

namespace
{

[[noreturn]] void ThrowUnknownKeyword()
{
    throw misc::qvParserException(0, "Unknown error.");
}

} // namespace

qvSimKeywordTree::qvSimKeywordTree() : m_reserved(0), m_argument(nullptr) {}

qvSimKeywordTree::Node* qvSimKeywordTree::AppendNode()
{
    // Growing past the reservation would move the nodes the links point at.
    if (m_nodes.size() >= m_reserved)
        throw misc::qvException(0, "Keyword tree needs more nodes than reserved", nullptr);
    m_nodes.push_back(Node{nullptr, 0, nullptr, nullptr, nullptr});
    return &m_nodes.back();
}

void qvSimKeywordTree::Build(void* argument, std::vector<qvSimKeywordEntry> entries)
{
    m_argument = argument;
    m_nodes.clear();
    m_reserved = 0;
    // An upper bound, as keywords share the nodes of a common prefix: "AB" and "AC" reserve 4
    // nodes and use 3.
    for (const qvSimKeywordEntry& entry : entries)
        m_reserved += entry.keyword.size();
    m_nodes.reserve(m_reserved);

    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const qvSimKeywordEntry& e) {
                                     return e.keyword.empty() ||
                                            e.keyword.find('\0') != std::string::npos;
                                 }),
                  entries.end());
    // Stable, so that of equal keywords the first registered stays first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const qvSimKeywordEntry& a, const qvSimKeywordEntry& b)
                     { return a.keyword < b.keyword; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const qvSimKeywordEntry& a, const qvSimKeywordEntry& b)
                              { return a.keyword == b.keyword; }),
                  entries.end());
    if (entries.empty())
        return;
    AddLevel(AppendNode(), 0, entries);
}

void qvSimKeywordTree::AddLevel(Node* node, size_t position,
                                const std::vector<qvSimKeywordEntry>& entries)
{
    Groups groups;
    for (const qvSimKeywordEntry& entry : entries)
        groups[entry.keyword[position]].push_back(entry);
    FillNode(node, position, groups);
}

void qvSimKeywordTree::FillNode(Node* node, size_t position, const Groups& groups)
{
    // The map is ordered by character, so the middle group halves the rest: of three groups the
    // second is taken, of two also the second, which leaves one on the lower side.
    const auto median = std::next(groups.begin(), static_cast<std::ptrdiff_t>(groups.size() / 2));
    node->character = median->first;

    std::vector<qvSimKeywordEntry> group = median->second;
    const auto ending = std::find_if(group.begin(), group.end(),
                                     [position](const qvSimKeywordEntry& e)
                                     { return e.keyword.size() == position + 1; });
    // At most one keyword can end here, since the group agrees up to this character and duplicates
    // are gone. Taking it out leaves only longer keywords, as AddLevel needs when it reads the
    // next character.
    if (ending != group.end())
    {
        node->handler = ending->handler;
        group.erase(ending);
    }
    if (group.size() == 1)
    {
        // A single remaining keyword cannot branch any more, so it needs no further grouping.
        AddChain(node, position + 1, group.front().keyword, group.front().handler);
    }
    else if (group.size() > 1)
    {
        Node* next = AppendNode();
        node->next = next;
        AddLevel(next, position + 1, group);
    }

    if (median != groups.begin())
    {
        const Groups before(groups.begin(), median);
        Node* lower = AppendNode();
        node->lower = lower;
        FillNode(lower, position, before);
    }
    const auto after = std::next(median);
    if (after != groups.end())
    {
        const Groups rest(after, groups.end());
        Node* higher = AppendNode();
        node->higher = higher;
        FillNode(higher, position, rest);
    }
}

void qvSimKeywordTree::AddChain(Node* node, size_t position, const std::string& keyword,
                                qvSimKeywordHandler handler)
{
    for (size_t k = position; k < keyword.size(); ++k)
    {
        Node* next = AppendNode();
        next->character = keyword[k];
        node->next = next;
        node = next;
    }
    node->handler = handler;
}

bool IsKeywordEnd(char c)
{
    return c == ' ' || c == '\0';
}

qvSimKeywordCursor::qvSimKeywordCursor(const qvSimKeywordTree& tree, const char* text,
                                       const char** endOut, TerminatorTest terminator)
    : m_argument(tree.GetArgument()), m_node(tree.GetRoot()), m_position(text), m_endOut(endOut),
      m_terminator(terminator)
{
}

void qvSimKeywordCursor::Dispatch()
{
    const qvSimKeywordTree::Node* node = m_node;
    const char* position = m_position;
    if (node == nullptr)
        ThrowUnknownKeyword();
    for (;;)
    {
        const signed char c = static_cast<signed char>(*position);
        const signed char own = static_cast<signed char>(node->character);
        if (c != own)
        {
            // A step sideways keeps the text position, because the neighbour is another choice for
            // the same character.
            node = c > own ? node->higher : node->lower;
            if (node == nullptr)
                ThrowUnknownKeyword();
            continue;
        }
        ++position;
        // Tested after each matched character, so "AB" is accepted before a blank but not as the
        // start of "ABC". The default test also accepts the closing zero, which keeps the walk
        // inside the text.
        if (m_terminator(*position))
            break;
        node = node->next;
        if (node == nullptr)
            ThrowUnknownKeyword();
    }
    // The text can end inside a longer keyword: "AB" stops at a node without handler when only
    // "ABC" is registered.
    if (node->handler == nullptr)
        ThrowUnknownKeyword();
    // Set before the call, so the position is already there while the handler runs; after a throw
    // above it is unchanged.
    if (m_endOut != nullptr)
        *m_endOut = position;
    node->handler(m_argument);
}
