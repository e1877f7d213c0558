// The keyword tree of simulation files: building from a keyword list and
// dispatching keyword lines, against a plain set of the keywords.
#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvSimKeywordTree.h"
#include "foundation/post/qvParserException.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace test_opbuilder_keyword_tree
{

namespace
{

// Build receives a Calls object as the handlers' argument. A vector is used instead of one number
// so that a line calling two handlers shows up as two entries.
struct Calls
{
    std::vector<int> handlers;
};

// The template number gives each keyword a distinct function with one plain signature. The
// argument must be the Calls given to Build, as the cast relies on it.
template <int N> void Handler(void* argument)
{
    static_cast<Calls*>(argument)->handlers.push_back(N);
}

// Numbers start at 1 because Outcome uses 0 for no handler. TOOL begins both TOOLCHANGE and
// TOOLPATH, and MOVE begins MOVES, so a node can carry a handler and still lead on to longer
// keywords.
const std::vector<qvSimKeywordEntry> kKeywords = {
    {"TOOLCHANGE", Handler<1>}, {"TOOL", Handler<2>},    {"TOOLPATH", Handler<3>},
    {"MESH", Handler<4>},       {"PROFILE", Handler<5>}, {"ARC", Handler<6>},
    {"POINT", Handler<7>},      {"END", Handler<8>},     {"MOVE", Handler<9>},
    {"MOVES", Handler<10>},     {"A", Handler<11>},      {"Z", Handler<12>},
};

// A node holds one character, so the summed lengths are the most nodes a list can need; shared
// prefixes and repeated keywords need fewer. TOOL and TOOLPATH sum to 12 but fit in 8 nodes.
size_t TotalLength(const std::vector<qvSimKeywordEntry>& entries)
{
    size_t total = 0;
    for (const qvSimKeywordEntry& entry : entries)
        total += entry.keyword.size();
    return total;
}

// Only the address matters: Dispatch starts the end pointer here, and a pointer still equal to it
// was not written.
const char kUntouched[] = "untouched";

// The handler called (0 for none) and the end offset (-1 when unchanged).
struct Outcome
{
    int handler;
    long end;
    std::string error;
};

// The calls passed in must be the object the tree was built with, because the handlers write there
// and the list is cleared and read here. For "TOOL 3" the end pointer stops at the blank, giving
// offset 4.
Outcome Dispatch(const qvSimKeywordTree& tree, Calls& calls, const std::string& text)
{
    const char* end = kUntouched;
    qvSimKeywordCursor cursor(tree, text.c_str(), &end);
    Outcome outcome{0, -1, ""};
    calls.handlers.clear();
    try
    {
        cursor.Dispatch();
    }
    catch (const misc::qvParserException& e)
    {
        outcome.error = std::to_string(e.GetErrorCode()) + " " + e.GetErrorMessage();
    }
    if (!calls.handlers.empty())
        outcome.handler = calls.handlers.back();
    EXPECT_LE(calls.handlers.size(), 1u);
    if (end != kUntouched)
        outcome.end = end - text.c_str();
    return outcome;
}

} // namespace

TEST(SimKeywordTree, KeywordLinesDispatchOnlyExactKeywordsEndedByABlankOrTheEnd)
{
    Calls calls;
    qvSimKeywordTree tree;
    tree.Build(&calls, kKeywords);
    const std::string unknown = "0 Unknown error.";
    struct Case
    {
        const char* name;
        std::string text;
        int handler;
        long end;
    };
    // TOOLCH and TOO follow nodes that exist but stop at one without a handler, while TOOLCHANGES
    // runs past one that has it; both ways must fail and leave the end pointer alone. On success
    // the end is the keyword's length, so with two blanks after END it is 3, at the first blank.
    const std::vector<Case> cases = {
        {"KeywordThenBlank", "TOOLCHANGE 5", 1, 10},
        {"KeywordAtTheEnd", "TOOLCHANGE", 1, 10},
        {"KeywordThenTab", "TOOLCHANGE\t5", 0, -1},
        {"UnregisteredPrefix", "TOOLCH 5", 0, -1},
        {"UnregisteredPrefixAtTheEnd", "TOO", 0, -1},
        {"LetterAppended", "TOOLCHANGES 5", 0, -1},
        {"LowerCase", "toolchange 5", 0, -1},
        {"MixedCase", "ToolChange 5", 0, -1},
        {"TooLong", "TOOLCHANGEXYZABC", 0, -1},
        {"PrefixOfOthersThenBlank", "TOOL 3", 2, 4},
        {"PrefixOfOthersAtTheEnd", "TOOL", 2, 4},
        {"LongerOfAPrefixPair", "TOOLPATH a b", 3, 8},
        {"PrefixPairShort", "MOVE 1", 9, 4},
        {"PrefixPairLong", "MOVES 1", 10, 5},
        {"OneLetter", "A x", 11, 1},
        {"LastInOrder", "Z", 12, 1},
        {"TwoBlanks", "END  x", 8, 3},
        {"Empty", "", 0, -1},
        {"LeadingBlank", " TOOL", 0, -1},
        {"BeforeEverything", "0", 0, -1},
        {"AfterEverything", "~", 0, -1},
        {"HighByte", "\xC4ND", 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Dispatch(tree, calls, c.text);
        EXPECT_EQ(c.handler, outcome.handler);
        EXPECT_EQ(c.end, outcome.end);
        EXPECT_EQ(c.handler == 0 ? unknown : "", outcome.error);
    }
}

TEST(SimKeywordTree, EveryKeywordOfRandomListsDispatchesAndNothingElse)
{
    // Few letters and short words: many keywords prefix others. The bytes
    // above 127 are negative chars and must order as such.
    const std::string alphabet = "ABC\xC4\x80";
    std::mt19937 random(1758);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> letter(0, static_cast<int>(alphabet.size()) - 1);
        std::uniform_int_distribution<int> length(1, 4);
        std::uniform_int_distribution<int> count(1, 30);
        std::vector<qvSimKeywordEntry> entries;
        std::set<std::string> registered;
        for (int n = count(random); n > 0; --n)
        {
            std::string word;
            for (int k = length(random); k > 0; --k)
                word += alphabet[static_cast<size_t>(letter(random))];
            // One handler for all words is enough, as only found or not found is judged here;
            // repeats in the list then make no difference to the expected result.
            entries.push_back({word, Handler<1>});
            registered.insert(word);
        }
        Calls calls;
        qvSimKeywordTree tree;
        tree.Build(&calls, entries);
        EXPECT_EQ(TotalLength(entries), tree.GetReservedNodes());
        EXPECT_LE(tree.GetNodeCount(), tree.GetReservedNodes());

        // Every word up to 5 letters: found exactly when registered, with the
        // end at the blank or at the end of the text.
        std::vector<std::string> words = {""};
        // The list grows while it is walked, so it is indexed and not iterated: each word shorter
        // than 5 adds its 5 extensions. From the empty word that gives 1 + 5 + 25 + 125 + 625 +
        // 3125 = 3906 words. Keywords have at most 4 letters, so each is also tried with a letter
        // too many.
        for (size_t from = 0; from < words.size(); ++from)
        {
            if (words[from].size() == 5)
                continue;
            for (char c : alphabet)
                words.push_back(words[from] + c);
        }
        for (const std::string& word : words)
        {
            const bool known = registered.count(word) != 0;
            for (const std::string& tail : {std::string(" rest"), std::string()})
            {
                const Outcome outcome = Dispatch(tree, calls, word + tail);
                ASSERT_EQ(known ? 1 : 0, outcome.handler) << word << "|" << tail;
                ASSERT_EQ(known ? static_cast<long>(word.size()) : -1, outcome.end) << word;
            }
        }
    }
}

TEST(SimKeywordTree, LevelsSplitAtTheMedianCharacter)
{
    Calls calls;
    qvSimKeywordTree tree;
    tree.Build(&calls, {{"C", Handler<3>}, {"A", Handler<1>}, {"B", Handler<2>}});
    const qvSimKeywordTree::Node* root = tree.GetRoot();
    ASSERT_NE(nullptr, root);
    // Sorted, the characters are A, B, C, and position 3 / 2 = 1, counted from 0, is B, whatever
    // the order given.
    EXPECT_EQ('B', root->character);
    ASSERT_NE(nullptr, root->lower);
    ASSERT_NE(nullptr, root->higher);
    EXPECT_EQ('A', root->lower->character);
    EXPECT_EQ('C', root->higher->character);
    EXPECT_EQ(nullptr, root->next);
    EXPECT_EQ(3u, tree.GetNodeCount());

    // Of two groups the second is the median; a lone keyword hangs as a chain.
    qvSimKeywordTree pair;
    pair.Build(&calls, {{"AX", Handler<1>}, {"BYZ", Handler<2>}});
    root = pair.GetRoot();
    EXPECT_EQ('B', root->character);
    EXPECT_EQ(nullptr, root->higher);
    ASSERT_NE(nullptr, root->lower);
    EXPECT_EQ('A', root->lower->character);
    ASSERT_NE(nullptr, root->next);
    EXPECT_EQ('Y', root->next->character);
    ASSERT_NE(nullptr, root->next->next);
    EXPECT_EQ('Z', root->next->next->character);
    // A handler sits on the node of a keyword's last character, so Z has one and B, the first of
    // BYZ, has none.
    EXPECT_NE(nullptr, root->next->next->handler);
    EXPECT_EQ(nullptr, root->handler);
    EXPECT_EQ(5u, pair.GetNodeCount());
}

TEST(SimKeywordTree, AKeywordGivenTwiceKeepsItsFirstHandler)
{
    Calls calls;
    qvSimKeywordTree tree;
    tree.Build(
        &calls,
        {{"MOVE", Handler<1>}, {"MOVES", Handler<3>}, {"MOVE", Handler<2>}, {"MOVES", Handler<4>}});
    // The reservation counts repeats too: 4 + 5 + 4 + 5 = 18, although the nodes of MOVES also
    // hold MOVE.
    EXPECT_EQ(18u, tree.GetReservedNodes());
    EXPECT_EQ(1, Dispatch(tree, calls, "MOVE 1").handler);
    EXPECT_EQ(3, Dispatch(tree, calls, "MOVES").handler);
}

TEST(SimKeywordTree, WithoutKeywordsEveryLineFailsAndWordsThatCannotEndAreLeftOut)
{
    Calls calls;
    qvSimKeywordTree none;
    EXPECT_EQ(nullptr, none.GetRoot());
    EXPECT_EQ("0 Unknown error.", Dispatch(none, calls, "TOOL").error);
    none.Build(&calls, {});
    EXPECT_EQ(nullptr, none.GetRoot());
    EXPECT_EQ("0 Unknown error.", Dispatch(none, calls, "").error);

    qvSimKeywordTree tree;
    // The length 3 keeps the zero byte in the word; a plain literal would end at A. A text ends at
    // its first zero byte, so such a word could never match whole, and it must not be registered
    // as A either. The empty word has no last character to carry a handler.
    tree.Build(&calls, {{"", Handler<1>}, {std::string("A\0B", 3), Handler<2>}, {"C", Handler<3>}});
    EXPECT_EQ(1u, tree.GetNodeCount());
    EXPECT_EQ(0, Dispatch(tree, calls, "").handler);
    EXPECT_EQ(0, Dispatch(tree, calls, "A").handler);
    EXPECT_EQ(3, Dispatch(tree, calls, "C").handler);
}

TEST(SimKeywordTree, NodesBeyondTheReservationAreRefusedAndTheLinksStay)
{
    Calls calls;
    qvSimKeywordTree tree;
    tree.Build(&calls, {{"AB", Handler<1>}});
    ASSERT_EQ(2u, tree.GetNodeCount());
    qvSimKeywordTree::Node* root = const_cast<qvSimKeywordTree::Node*>(tree.GetRoot());
    try
    {
        // AB has used up both reserved nodes, and root->next already leads to the B node. The
        // refusal must leave that link as it is, or AB would no longer dispatch below.
        tree.AddChain(root->next, 2, "ABC", Handler<2>);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Keyword tree needs more nodes than reserved", e.GetErrorMessage());
    }
    EXPECT_EQ(2u, tree.GetNodeCount());
    EXPECT_EQ(root, tree.GetRoot());
    EXPECT_EQ(1, Dispatch(tree, calls, "AB").handler);
}

TEST(SimKeywordTree, ACursorWithItsOwnTerminatorAndWithoutEndOut)
{
    Calls calls;
    qvSimKeywordTree tree;
    tree.Build(&calls, kKeywords);
    // A terminator that also takes the tab.
    const auto blankOrTab = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
    const std::string text = "TOOLCHANGE\t5";
    const char* end = nullptr;
    qvSimKeywordCursor cursor(tree, text.c_str(), &end, blankOrTab);
    cursor.Dispatch();
    EXPECT_EQ((std::vector<int>{1}), calls.handlers);
    EXPECT_EQ(text.c_str() + 10, end);
    EXPECT_TRUE(IsKeywordEnd(' '));
    EXPECT_TRUE(IsKeywordEnd('\0'));
    EXPECT_FALSE(IsKeywordEnd('\t'));
    EXPECT_FALSE(IsKeywordEnd('\n'));

    // Passing null for the end pointer is allowed: the handler runs and no position is reported.
    qvSimKeywordCursor quiet(tree, "END", nullptr);
    calls.handlers.clear();
    quiet.Dispatch();
    EXPECT_EQ((std::vector<int>{8}), calls.handlers);
}

} // namespace test_opbuilder_keyword_tree
