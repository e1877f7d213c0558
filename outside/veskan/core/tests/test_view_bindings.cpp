/*
 * Checks how the view's key and mouse button bindings start out, how they are written to and read
 * from key map text, and how the view takes them from files. The key map tests build good text
 * with Format, alter it, and compare what Parse or Read makes of it with the bindings expected or
 * with the exact refusal message. Where a value might come from the defaults by chance, both sides
 * are first filled with bindings that differ from the defaults. The last test goes through the
 * view service, which holds two sets side by side: the defaults and the bindings in use.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "outside/veskan/core/qvVeskanKeyMap.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/binding_fixtures.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_view_bindings
{

using misc::qvActionKeyBinding;

// A made-up handle: the tests do no more with it than pass it to the view's constructor.
HWND const kWindow = reinterpret_cast<HWND>(0x40);
// The source name given to Parse with the text. Refusals quote it, so the message expected in
// BadKeyMaps holds the same name.
const char* const kSource = "k.keymap";

using core_fixtures::All;

// The distinct pairs of key and modifier. Equal pairs fall together in the set, so its size equals
// that of the list exactly when no two actions share a combination, and is 1 when all are alike.
std::set<std::pair<uint32_t, uint16_t>> Combinations(const std::vector<qvActionKeyBinding>& all)
{
    std::set<std::pair<uint32_t, uint16_t>> combinations;
    for (const qvActionKeyBinding& b : all)
        combinations.insert({b.GetBoundKey(), b.GetKeyModifier()});
    return combinations;
}

// Bindings unlike the defaults in every action: keys and buttons that run
// through the list, with changing modifiers.
void Distinct(qvVeskanKeyboardBindings& keyboard, qvVeskanMouseBindings& mouse)
{
    // With 26 actions the keys run from 0x41 to 0x5A, each used once.
    uint32_t key = 0x41;
    uint16_t modifier = 0;
// The action list expands this once per action, pasting Member into the setter's name. The
// modifier wraps at 16 to stay within the four bits Shift 1, Ctrl 2, Alt 4 and Ext 8: the 17th
// action gets key 0x51 with modifier 0 again.
#define QV_TEST_SET(Member, name)                                                                  \
    keyboard.Set##Member(qvActionKeyBinding(key++, modifier));                                     \
    modifier = static_cast<uint16_t>((modifier + 1) % 16);
    QV_VESKAN_KEYBOARD_ACTIONS(QV_TEST_SET)
#undef QV_TEST_SET
    const uint32_t buttons[] = {256, 512, 768, 1024, 2048, 4096};
    int index = 0;
// Six buttons cannot serve 14 actions alone, so the modifier rises after each round of six:
// actions 0 to 5 get modifier 1, 6 to 11 get 2, and 12 and 13 get 3. That keeps the pairs distinct
// and leaves out the Ext bit (8), which a key map refuses for a button.
#define QV_TEST_SET(Member, name)                                                                  \
    mouse.Set##Member(                                                                             \
        qvActionKeyBinding(buttons[index % 6], static_cast<uint16_t>(index / 6 + 1)));             \
    ++index;
    QV_VESKAN_MOUSE_ACTIONS(QV_TEST_SET)
#undef QV_TEST_SET
}

TEST(ViewBindings, TheViewStartsWithItsOwnDefaultsNoTwoActionsAlike)
{
    qvVeskanViewService view(kWindow);
    EXPECT_EQ(view.GetKeyboardBindings(), view.GetDefaultKeyboardBindings());
    EXPECT_EQ(view.GetMouseBindings(), view.GetDefaultMouseBindings());
    const std::vector<qvActionKeyBinding> keys = All(view.GetKeyboardBindings());
    const std::vector<qvActionKeyBinding> buttons = All(view.GetMouseBindings());
    // The counts are fixed on purpose to the length of the action lists. An action added there
    // changes them, and also shifts line numbers that kBadKeyMaps expects in its messages.
    ASSERT_EQ(keys.size(), 26u);
    ASSERT_EQ(buttons.size(), 14u);
    EXPECT_EQ(Combinations(keys).size(), keys.size());
    EXPECT_EQ(Combinations(buttons).size(), buttons.size());
    // Codes below 256 are keys and those from 256 up are buttons. The key map's refusals rest on
    // this split: 0x100 is no key for zoomIn, and B is no button for mousePane.
    for (const qvActionKeyBinding& b : keys)
    {
        EXPECT_GT(b.GetBoundKey(), 0u);
        EXPECT_LT(b.GetBoundKey(), 256u);
    }
    const std::set<uint32_t> codes = {256, 512, 768, 1024, 2048, 4096};
    for (const qvActionKeyBinding& b : buttons)
        EXPECT_EQ(codes.count(b.GetBoundKey()), 1u) << b.GetBoundKey();
    // The wheel zooms at the cursor only.
    const qvVeskanMouseBindings mouse = view.GetMouseBindings();
    EXPECT_EQ(mouse.GetPositionZoomBinding(), qvActionKeyBinding(2048, 0));
    EXPECT_EQ(mouse.GetPositionZoomInvertBinding(), qvActionKeyBinding(2048, 1));
    // A fresh object binds nothing.
    EXPECT_EQ(Combinations(All(qvVeskanKeyboardBindings())).size(), 1u);
    EXPECT_EQ(All(qvVeskanMouseBindings())[0], qvActionKeyBinding());
}

TEST(KeyMap, TheTextNamesEveryActionAndReadsBackAlike)
{
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    keyboard.LoadHardcodedMap();
    mouse.LoadHardcodedMap();
    // An action with no binding must still get its line, written as "none", because a map that
    // leaves an action out is refused.
    keyboard.SetFitToScreenBinding(qvActionKeyBinding());
    keyboard.SetViewIsoBinding(qvActionKeyBinding(0xBC, 15)); // a key without a name
    const std::string text = qvVeskanKeyMap::Format(keyboard, mouse);
    // The line ends on both sides make each entry match a whole line, not the tail of a longer
    // action name or the start of a longer binding. The marker has none before it, as it must open
    // the text, which is checked after the loop.
    const char* const lines[] = {
        "qvVeskan keymap 1\n",
        "\nzoomIn=NumPlus\n",
        "\npositionZoomIn=Ctrl+NumPlus\n",
        "\nfitToScreen=none\n",
        "\nviewIso=Ctrl+Shift+Alt+Ext+0xBC\n",
        "\nmousePane=MiddleButton\n",
        "\nmousePositionZoomInvert=Shift+Wheel\n",
        "\nmouseToolTeleport=Alt+LeftDoubleClick\n",
    };
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("qvVeskan keymap 1\n"), 0u);

    // These start out binding nothing, so the built-in values found in them afterwards can only
    // have come from the text.
    qvVeskanKeyboardBindings keyboardRead;
    qvVeskanMouseBindings mouseRead;
    qvVeskanKeyMap::Parse(text, kSource, keyboardRead, mouseRead);
    EXPECT_EQ(keyboardRead, keyboard);
    EXPECT_EQ(mouseRead, mouse);

    // Through a file, with other values in every action.
    qvtest::TempFolder folder;
    // The objects read into still hold the first round's values, which differ from these in every
    // action, so an action that Read passed over would show.
    Distinct(keyboard, mouse);
    qvVeskanKeyMap::Write(folder.File("current.keymap"), keyboard, mouse);
    qvVeskanKeyMap::Read(folder.File("current.keymap"), keyboardRead, mouseRead);
    EXPECT_EQ(keyboardRead, keyboard);
    EXPECT_EQ(mouseRead, mouse);
}

TEST(KeyMap, BlanksCommentsLineEndsAndSpellingsAreTolerated)
{
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    keyboard.LoadHardcodedMap();
    mouse.LoadHardcodedMap();
    std::string text = qvVeskanKeyMap::Format(keyboard, mouse);
    const std::pair<const char*, const char*> edits[] = {
        {"qvVeskan keymap 1\n", "; made by hand\r\n\r\n  qvVeskan keymap\t1  \r\n"},
        {"zoomIn=NumPlus\n", "  zoomIn \t=  Ctrl++ \r\n"},
        {"zoomOut=NumMinus\n", "zoomOut=Alt+Shift+-\n"},
        {"fitToScreen=F\n", "fitToScreen=0x46\n"},
        {"mousePane=MiddleButton\n", "mousePane = Shift+Ctrl+0x400\n"},
    };
    for (const auto& edit : edits)
    {
        const size_t at = text.find(edit.first);
        // Stops here if Format no longer writes the line, since replacing at npos would throw.
        ASSERT_NE(at, std::string::npos) << edit.first;
        text.replace(at, std::string(edit.first).size(), edit.second);
    }
    // A last line lost for want of its line end would leave its action missing, and Parse would
    // throw.
    text.pop_back(); // no line end after the last line
    qvVeskanKeyboardBindings keyboardRead;
    qvVeskanMouseBindings mouseRead;
    qvVeskanKeyMap::Parse(text, kSource, keyboardRead, mouseRead);
    // Plus reads as 0xBB and minus as 0xBD. The modifiers add up whatever their order: Ctrl is 2,
    // and Alt+Shift is 4 + 1 = 5.
    EXPECT_EQ(keyboardRead.GetZoomInBinding(), qvActionKeyBinding(0xBB, 2));
    EXPECT_EQ(keyboardRead.GetZoomOutBinding(), qvActionKeyBinding(0xBD, 5));
    EXPECT_EQ(keyboardRead.GetFitToScreenBinding(), qvActionKeyBinding('F', 0));
    // 0x400 is 1024, and Shift+Ctrl is 1 + 2 = 3.
    EXPECT_EQ(mouseRead.GetPaneBinding(), qvActionKeyBinding(1024, 3));
    EXPECT_EQ(mouseRead.GetToolTeleport(), mouse.GetToolTeleport());
}

// One way to spoil a good key map and the fault Parse must then name.
struct BadKeyMap
{
    // Becomes the end of the test's name, so it must be unique in the table and made of characters
    // googletest accepts there.
    const char* name;
    // The line of the good file replaced ("" to append) and its replacement.
    const char* line;
    // With a line of "*" this is the whole text instead.
    const char* replacement;
    // The middle of the message: the test adds the opening with the source name and the closing
    // full stop, so it has none of its own.
    const char* error;
};

class BadKeyMaps : public ::testing::TestWithParam<BadKeyMap>
{
};

TEST_P(BadKeyMaps, AreRefusedWithTheirFaultAndChangeNothing)
{
    const BadKeyMap& c = GetParam();
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    keyboard.LoadHardcodedMap();
    mouse.LoadHardcodedMap();
    std::string text = qvVeskanKeyMap::Format(keyboard, mouse);
    const std::string line = c.line;
    if (line.empty())
        text += c.replacement;
    else if (line == "*")
        text = c.replacement;
    else
    {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, line.size(), c.replacement);
    }
    qvVeskanKeyboardBindings keyboardHeld;
    qvVeskanMouseBindings mouseHeld;
    Distinct(keyboardHeld, mouseHeld);
    qvVeskanKeyboardBindings keyboardRead = keyboardHeld;
    qvVeskanMouseBindings mouseRead = mouseHeld;
    qvtest::ExpectError<misc::qvException>(
        [&] { qvVeskanKeyMap::Parse(text, kSource, keyboardRead, mouseRead); }, 0,
        std::string("The key map k.keymap is refused: ") + c.error + ".");
    EXPECT_EQ(keyboardRead, keyboardHeld);
    EXPECT_EQ(mouseRead, mouseHeld);
}

// Line 3 is zoomIn's, line 30 mousePane's, line 44 the first after the last.
const BadKeyMap kBadKeyMaps[] = {
    {"Empty", "*", "", "it is not a key map"},
    {"CommentsOnly", "*", "; nothing\n\n", "it is not a key map"},
    {"OtherMarker", "qvVeskan keymap 1\n", "qvVeskan keymap1\n", "line 1: it is not a key map"},
    {"BindingFirst", "qvVeskan keymap 1\n", "", "line 2: it is not a key map"},
    {"OtherVersion", "qvVeskan keymap 1\n", "qvVeskan keymap 2\n",
     "line 1: version \"2\" is not supported"},
    {"NoVersion", "qvVeskan keymap 1\n", "qvVeskan keymap \n", "line 1: it is not a key map"},
    {"NoEquals", "zoomIn=NumPlus\n", "zoomIn NumPlus\n",
     "line 3: \"zoomIn NumPlus\" is not of the form name = binding"},
    {"UnknownAction", "zoomIn=NumPlus\n", "zoomin=NumPlus\n", "line 3: unknown action \"zoomin\""},
    {"Twice", "", "zoomOut=Z\n", "line 44: action \"zoomOut\" is given twice"},
    {"Missing", "viewIso=Num0\n", "", "action \"viewIso\" is missing"},
    {"EmptyBinding", "zoomIn=NumPlus\n", "zoomIn=\n",
     "line 3: the binding \"\" of zoomIn names no key"},
    {"UnknownKey", "zoomIn=NumPlus\n", "zoomIn=Ctrl+Numplus\n",
     "line 3: the binding \"Ctrl+Numplus\" of zoomIn names no key"},
    {"ModifierOnly", "zoomIn=NumPlus\n", "zoomIn=Ctrl+\n",
     "line 3: the binding \"Ctrl+\" of zoomIn names no key"},
    {"ModifierTwice", "zoomIn=NumPlus\n", "zoomIn=Ctrl+Alt+Ctrl+B\n",
     "line 3: the binding \"Ctrl+Alt+Ctrl+B\" of zoomIn names a modifier twice"},
    {"CodeZero", "zoomIn=NumPlus\n", "zoomIn=0x0\n",
     "line 3: the binding \"0x0\" of zoomIn names no key"},
    {"FiveHexDigits", "zoomIn=NumPlus\n", "zoomIn=0x00041\n",
     "line 3: the binding \"0x00041\" of zoomIn names no key"},
    {"ButtonForAKey", "zoomIn=NumPlus\n", "zoomIn=Wheel\n",
     "line 3: the binding \"Wheel\" of zoomIn is not a key"},
    {"CodeAboveTheKeys", "zoomIn=NumPlus\n", "zoomIn=0x100\n",
     "line 3: the binding \"0x100\" of zoomIn is not a key"},
    {"KeyForAButton", "mousePane=MiddleButton\n", "mousePane=B\n",
     "line 30: the binding \"B\" of mousePane is not a mouse button"},
    {"ExtendedButton", "mousePane=MiddleButton\n", "mousePane=Ext+MiddleButton\n",
     "line 30: the binding \"Ext+MiddleButton\" of mousePane is not a mouse button"},
};

// The table must be defined above this point. The last argument names each test after its case, as
// in KeyMap/BadKeyMaps.AreRefusedWithTheirFaultAndChangeNothing/Twice, instead of by its index.
INSTANTIATE_TEST_SUITE_P(KeyMap, BadKeyMaps, ::testing::ValuesIn(kBadKeyMaps),
                         [](const ::testing::TestParamInfo<BadKeyMap>& info)
                         { return std::string(info.param.name); });

TEST(KeyMap, AFileTooLargeOrMissingIsRefused)
{
    qvtest::TempFolder folder;
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    keyboard.LoadHardcodedMap();
    mouse.LoadHardcodedMap();
    // A comment line fills the file to the bound, then one byte more.
    std::string text = qvVeskanKeyMap::Format(keyboard, mouse);
    // The 2 stands for the semicolon and the line end. With a map of 900 bytes and the bound of
    // 65536, 64634 x's are added: 900 + 1 + 64634 + 1 = 65536. The map must be at least two bytes
    // shorter than the bound, or the unsigned count wraps.
    text += ";" + std::string(qvVeskanKeyMap::kMaxFileSize - text.size() - 2, 'x') + "\n";
    ASSERT_EQ(text.size(), qvVeskanKeyMap::kMaxFileSize);
    qvtest::WriteFileBytes(folder.File("full.keymap"), text);
    // A file of exactly the bound is read; an exception here would fail the test.
    qvVeskanKeyMap::Read(folder.File("full.keymap"), keyboard, mouse);
    // The extra byte goes into the comment, before its line end, so the text stays a valid map and
    // its size is the one thing to refuse.
    text.insert(text.size() - 1, "x");
    qvtest::WriteFileBytes(folder.File("large.keymap"), text);
    const std::string large = folder.File("large.keymap");
    qvtest::ExpectError<misc::qvException>([&] { qvVeskanKeyMap::Read(large, keyboard, mouse); }, 0,
                                           "The key map " + large +
                                               " is refused: it is larger than 65536 bytes.");
    // Read throws for a file that is not there, whereas the view service's loaders in the next
    // test return false.
    const std::string missing = folder.File("missing.keymap");
    qvtest::ExpectError<misc::qvException>(
        [&] { qvVeskanKeyMap::Read(missing, keyboard, mouse); }, 0,
        "The key map " + missing + " is refused: it cannot be read.");
}

TEST(ViewBindings, KeyMapsSetTheDefaultsOrTheBindingsInUse)
{
    qvtest::TempFolder folder;
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    Distinct(keyboard, mouse);
    qvVeskanKeyMap::Write(folder.File("good.keymap"), keyboard, mouse);
    // The marker is right but all actions except zoomIn are missing, so the file is there and is
    // refused.
    qvtest::WriteFileBytes(folder.File("bad.keymap"), "qvVeskan keymap 1\nzoomIn=B\n");

    qvVeskanViewService view(kWindow);
    const qvVeskanKeyboardBindings builtInKeyboard = view.GetDefaultKeyboardBindings();
    const qvVeskanMouseBindings builtInMouse = view.GetDefaultMouseBindings();
    // No file is an ordinary outcome, told by false; a file that is refused throws. Neither may
    // touch the defaults or the bindings in use, as the four comparisons after these calls check.
    EXPECT_FALSE(view.SetGraphPluginDefaultKeyBindingsFromStdFile(folder.File("none.keymap")));
    EXPECT_FALSE(view.SetGraphPluginCurrentKeyBindingsFromStdFile(folder.File("none.keymap")));
    EXPECT_THROW(view.SetGraphPluginDefaultKeyBindingsFromStdFile(folder.File("bad.keymap")),
                 misc::qvException);
    EXPECT_THROW(view.SetGraphPluginCurrentKeyBindingsFromStdFile(folder.File("bad.keymap")),
                 misc::qvException);
    EXPECT_EQ(view.GetDefaultKeyboardBindings(), builtInKeyboard);
    EXPECT_EQ(view.GetKeyboardBindings(), builtInKeyboard);
    EXPECT_EQ(view.GetDefaultMouseBindings(), builtInMouse);
    EXPECT_EQ(view.GetMouseBindings(), builtInMouse);

    // Loading the defaults does not carry over to the bindings in use, which stay as they were
    // built in.
    EXPECT_TRUE(view.SetGraphPluginDefaultKeyBindingsFromStdFile(folder.File("good.keymap")));
    EXPECT_EQ(view.GetDefaultKeyboardBindings(), keyboard);
    EXPECT_EQ(view.GetDefaultMouseBindings(), mouse);
    EXPECT_EQ(view.GetKeyboardBindings(), builtInKeyboard);
    EXPECT_EQ(view.GetMouseBindings(), builtInMouse);

    // A second view is needed because the first one's defaults are now changed. It also shows that
    // defaults belong to one view: this one still has the built-in set.
    qvVeskanViewService other(kWindow);
    EXPECT_TRUE(other.SetGraphPluginCurrentKeyBindingsFromStdFile(folder.File("good.keymap")));
    EXPECT_EQ(other.GetKeyboardBindings(), keyboard);
    EXPECT_EQ(other.GetMouseBindings(), mouse);
    EXPECT_EQ(other.GetDefaultKeyboardBindings(), builtInKeyboard);
    EXPECT_EQ(other.GetDefaultMouseBindings(), builtInMouse);

    // What is set is held as given.
    other.SetKeyboardBindings(builtInKeyboard);
    // An empty set is a valid choice and is not replaced by the defaults.
    other.SetMouseBindings(qvVeskanMouseBindings());
    EXPECT_EQ(other.GetKeyboardBindings(), builtInKeyboard);
    EXPECT_EQ(other.GetMouseBindings(), qvVeskanMouseBindings());
}

} // namespace test_view_bindings
