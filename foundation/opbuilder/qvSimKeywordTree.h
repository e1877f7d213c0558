#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// A handler of one keyword; it gets the argument the tree was built with.
typedef void (*qvSimKeywordHandler)(void* argument);

struct qvSimKeywordEntry
{
    std::string keyword;
    qvSimKeywordHandler handler;
};

// The keywords of a simulation file as a balanced ternary search tree, so a
// line is matched one character at a time. Nodes link to each other by
// address inside one vector reserved for the build, which therefore never
// grows under the links; the tree cannot be copied for the same reason.
class qvSimKeywordTree
{
public:
    struct Node
    {
        qvSimKeywordHandler handler;
        char character;
        Node* higher;
        Node* next;
        Node* lower;
    };
    typedef std::map<char, std::vector<qvSimKeywordEntry>> Groups;

    qvSimKeywordTree();
    qvSimKeywordTree(const qvSimKeywordTree&) = delete;
    qvSimKeywordTree& operator=(const qvSimKeywordTree&) = delete;

    // Builds the tree anew: reserves one node per keyword character, sorts
    // the keywords and fills the levels from the root. A keyword given twice
    // keeps its first handler; an empty keyword, or one holding a zero
    // character, can never end on a line and is left out.
    void Build(void* argument, std::vector<qvSimKeywordEntry> entries);

    // Fills the node from keywords that agree up to the position, all
    // longer than it.
    void AddLevel(Node* node, size_t position, const std::vector<qvSimKeywordEntry>& entries);
    // Fills the node from the keywords grouped by their character at the
    // position: the median group here, the others below and above.
    void FillNode(Node* node, size_t position, const Groups& groups);
    // Hangs the keyword's characters from the position under the node, one
    // node each, and stores the handler at the last one.
    void AddChain(Node* node, size_t position, const std::string& keyword,
                  qvSimKeywordHandler handler);

    // Null before a build with keywords.
    const Node* GetRoot() const { return m_nodes.empty() ? nullptr : &m_nodes.front(); }
    void* GetArgument() const { return m_argument; }
    size_t GetNodeCount() const { return m_nodes.size(); }
    size_t GetReservedNodes() const { return m_reserved; }

private:
    // A zero node at the end; more nodes than reserved throws.
    Node* AppendNode();

    std::vector<Node> m_nodes;
    size_t m_reserved;
    void* m_argument;
};

// True for the characters that end a keyword: the blank and the end of the
// text (a tab does not).
bool IsKeywordEnd(char c);

// The dispatch of one keyword line.
class qvSimKeywordCursor
{
public:
    typedef bool (*TerminatorTest)(char c);

    // The text starts after the "#"; the end out receives, on success, the
    // position just after the keyword.
    qvSimKeywordCursor(const qvSimKeywordTree& tree, const char* text, const char** endOut,
                       TerminatorTest terminator = IsKeywordEnd);

    // Calls the handler of the keyword at the text; a text that starts with
    // no registered keyword throws misc::qvParserException 0 "Unknown error."
    // and calls nothing.
    void Dispatch();

private:
    void* m_argument;
    const qvSimKeywordTree::Node* m_node;
    const char* m_position;
    const char** m_endOut;
    TerminatorTest m_terminator;
};
