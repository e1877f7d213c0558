/*
 * Tests how key and mouse bindings are stored, read back and put in use. There are three sets, the
 * GUI's own and the core view's keys and mouse buttons, and all share one settings key, with one
 * binary value per action. The first tests work on the sets alone and fix the byte layout and the
 * rule that a load only overlays what the set already holds. The later ones start a whole GUI and
 * check which source wins: built-in bindings, key map files or stored values. The helpers that
 * read and write raw values bypass the binding classes, so a mistake made alike in saving and
 * loading still shows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanKeyMap.h"
#include "outside/veskan/core/tests/binding_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvFiles.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

namespace test_key_bindings
{

// The controller reads and writes its bindings under this same key, so the tests that start a GUI
// depend on the two staying equal.
const char* const kKey = "SOFTWARE\\Quorvin\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\ActionBindings";

// Every test gets a new fixture and with it a new settings home, so no stored binding carries over
// from one test to the next.
class KeyBindings : public ::testing::Test
{
protected:
    // Returns the raw bytes of one value. It uses EXPECT because GoogleTest's ASSERT macros return
    // without a value and cannot stand in a function that returns one.
    std::vector<uint8_t> Stored(const std::string& name)
    {
        platform::SettingsKey key;
        EXPECT_EQ(key.Create(kKey), platform::kSettingsSuccess);
        std::vector<uint8_t> data(64);
        // Goes in as the room available and comes back as the number of bytes stored; the resize
        // below then makes a comparison cover the length too, 10 bytes for a normal binding.
        uint32_t size = static_cast<uint32_t>(data.size());
        uint32_t type = 0;
        EXPECT_EQ(key.QueryValue(name, &type, data.data(), &size), platform::kSettingsSuccess);
        EXPECT_EQ(type, platform::kSettingsTypeBinary);
        data.resize(size);
        return data;
    }

    // Writes the bytes as given, well formed or not. A failed ASSERT leaves only this function;
    // the calling test is marked as failed but goes on.
    void Store(const std::string& name, const std::vector<uint8_t>& data)
    {
        platform::SettingsKey key;
        ASSERT_EQ(key.Create(kKey), platform::kSettingsSuccess);
        ASSERT_EQ(key.SetValue(name, platform::kSettingsTypeBinary, data.data(),
                               static_cast<uint32_t>(data.size())),
                  platform::kSettingsSuccess);
    }

    qvtest::TempSettingsHome m_folder;
};

TEST_F(KeyBindings, TheDefaultsAreTheWindowsKeysWithoutModifier)
{
    const qvVeskGuiKeyboardBindings bindings;
    const struct
    {
        // A reference into the set above, which therefore has to outlive the table.
        const misc::qvActionKeyBinding& binding;
        // A Windows virtual-key code, in which a letter equals its capital in ASCII; that is why
        // character literals and hexadecimal codes can stand side by side here.
        uint32_t key;
    } rows[] = {
        {bindings.GetToolPathBackplotMode(), 'B'},
        {bindings.GetMaterialVerificationMode(), 'V'},
        {bindings.GetMachineKinematicMode(), 'K'},
        {bindings.GetToolFocus(), 'T'},
        {bindings.GetWorkpieceFocus(), 'W'},
        {bindings.GetMachineFocus(), 'M'},
        {bindings.GetStepForward(), 0x22},
        {bindings.GetStepBackwards(), 0x21},
        {bindings.GetRun(), 'R'},
        {bindings.GetStop(), 'S'},
        {bindings.GetPause(), 'P'},
        {bindings.GetPreviousOpertaion(), 0x08},
        {bindings.GetNextOperation(), 0x0D},
        {bindings.GetRestart(), 0x24},
        {bindings.GetLoop(), 'L'},
        {bindings.GetFastRun(), 0x20},
        {bindings.GetSpeedUp(), 0xBB},
        {bindings.GetSpeedDown(), 0xBD},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.binding.GetBoundKey(), row.key);
        EXPECT_EQ(row.binding.GetKeyModifier(), 0u);
    }
}

TEST_F(KeyBindings, AStoredValueIsACountOfTwoAndTwoWords)
{
    qvVeskGuiKeyboardBindings bindings;
    bindings.SetRun(misc::qvActionKeyBinding(0x42, 2));
    bindings.SaveToRegistry(kKey);
    // Little-endian: a 16-bit count of 2, then the key 0x42 and the modifier 2 as 32-bit words, 10
    // bytes in all.
    EXPECT_EQ(Stored("run"), (std::vector<uint8_t>{2, 0, 0x42, 0, 0, 0, 2, 0, 0, 0}));
    // This action was left at its default, so saving writes unchanged bindings as well. The
    // spelling is part of the stored name and has to stay, or values already saved under it would
    // no longer be found.
    EXPECT_EQ(Stored("previousOpertaion"), (std::vector<uint8_t>{2, 0, 0x08, 0, 0, 0, 0, 0, 0, 0}));

    qvVeskGuiKeyboardBindings loaded;
    loaded.LoadFromRegistry(kKey);
    EXPECT_EQ(loaded, bindings);
}

TEST_F(KeyBindings, OnlyWellFormedValuesOverlayTheBindingsHeld)
{
    Store("run", {3, 0, 0x42, 0, 0, 0, 2, 0, 0, 0});  // count 3
    Store("stop", {2, 0, 0x42, 0, 0, 0, 2, 0, 0});    // cut short
    Store("pause", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0});   // a stored 0 unbinds
    Store("loop", {2, 0, 0x70, 0, 0, 0, 5, 0, 1, 0}); // modifier cut to 16 bits
    qvVeskGuiKeyboardBindings bindings;
    bindings.LoadFromRegistry(kKey);
    // The values for run and stop are malformed, one by its count and one by being 9 bytes long
    // instead of 10, so both actions keep their defaults.
    EXPECT_EQ(bindings.GetRun().GetBoundKey(), static_cast<uint32_t>('R'));
    EXPECT_EQ(bindings.GetStop().GetBoundKey(), static_cast<uint32_t>('S'));
    EXPECT_EQ(bindings.GetPause().GetBoundKey(), 0u);
    EXPECT_EQ(bindings.GetLoop().GetBoundKey(), 0x70u);
    // The stored word is 0x00010005; its upper half is dropped and 5 remains.
    EXPECT_EQ(bindings.GetLoop().GetKeyModifier(), 5u);
    // Nothing stored: nothing changes, and no key is made.
    qvVeskGuiKeyboardBindings untouched;
    untouched.LoadFromRegistry("SOFTWARE\\Nobody\\ActionBindings");
    EXPECT_EQ(untouched, qvVeskGuiKeyboardBindings());
    // The parent is checked, which shows that loading created no part of the path.
    EXPECT_FALSE(platform::SettingsKey::Exists("SOFTWARE\\Nobody"));
}

using misc::qvActionKeyBinding;

// A stored binding as the settings store holds it.
std::vector<uint8_t> Value(uint32_t key, uint32_t modifier, uint16_t count = 2)
{
    // The count changes only these two bytes; two words follow whatever it says. Value(0x42, 2)
    // gives {2, 0, 0x42, 0, 0, 0, 2, 0, 0, 0}, and passing 3 as the count makes a value that a
    // load must ignore.
    std::vector<uint8_t> data = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<uint8_t>(key >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<uint8_t>(modifier >> (8 * i)));
    return data;
}

// Turns the GUI's set into a list, in the order of the first 18 entries of kValueNames, so that a
// failed comparison points at the element that differs. A binding added to the set must be added
// here too, or these comparisons will not notice it.
std::vector<qvActionKeyBinding> All(const qvVeskGuiKeyboardBindings& b)
{
    return {b.GetToolPathBackplotMode(),
            b.GetMaterialVerificationMode(),
            b.GetMachineKinematicMode(),
            b.GetToolFocus(),
            b.GetWorkpieceFocus(),
            b.GetMachineFocus(),
            b.GetStepForward(),
            b.GetStepBackwards(),
            b.GetRun(),
            b.GetStop(),
            b.GetPause(),
            b.GetPreviousOpertaion(),
            b.GetNextOperation(),
            b.GetRestart(),
            b.GetLoop(),
            b.GetFastRun(),
            b.GetSpeedUp(),
            b.GetSpeedDown()};
}

using core_fixtures::All;

// The names of the 58 values in the order they are written: the GUI's, the
// core view's keys, the core view's mouse buttons.
const std::vector<std::string> kValueNames = {
    "toolPathBackplotMode",
    "materialVerificationMode",
    "machineKinematicMode",
    "toolFocus",
    "workpieceFocus",
    "machineFocus",
    "stepForward",
    "stepBackwards",
    "run",
    "stop",
    "pause",
    "previousOpertaion",
    "nextOperation",
    "restart",
    "loop",
    "fastRun",
    "speedUp",
    "speedDown",
    "zoomIn",
    "zoomOut",
    "positionZoomIn",
    "positionZoomOut",
    "fitToScreen",
    "paneUp",
    "paneDown",
    "paneLeft",
    "paneRight",
    "centerRotateLeft",
    "centerRotateRight",
    "centerRotateUp",
    "centerRotateDown",
    "centerRotateCW",
    "centerRotateCCW",
    "viewFront",
    "viewBack",
    "viewLeft",
    "viewRight",
    "viewTop",
    "viewBottom",
    "viewIso",
    "centerRotateLeft90",
    "centerRotateRight90",
    "centerRotateUp90",
    "centerRotateDown90",
    "mousePane",
    "mouseRotate",
    "mouseSphereRotate",
    "mouseZoom",
    "mousePositionZoom",
    "mousePositionZoomInvert",
    "mousePositionZoomIn",
    "mousePositionZoomOut",
    "mouseRotateAround",
    "mousePickStockPoint",
    "mouseToolJump",
    "mouseToolRepositionOnPlaneOrthogonalOnItsOrientation",
    "mouseToolRepositionAlongItsAxis",
    "mouseToolTeleport",
};

// Bindings unlike every default, in all three sets.
struct DistinctBindings
{
    DistinctBindings()
    {
        // The GUI's 18 actions take the keys 0x70 to 0x81, one each, so a value saved or loaded
        // under the wrong name shows up as a wrong key.
        uint32_t key = 0x70; // F1 on
        uint16_t modifier = 1;
// Each use moves on to the next key and the next modifier. The modifier runs round 1 to 7 and is
// never 0: starting from 1, the first use gives 2, the sixth 7 and the seventh 1 again. The two
// arguments change different variables, so the order in which they are evaluated does not matter.
#define QV_TEST_NEXT qvActionKeyBinding(key++, modifier = static_cast<uint16_t>(modifier % 7 + 1))
        gui.SetToolPathBackplotMode(QV_TEST_NEXT);
        gui.SetMaterialVerificationMode(QV_TEST_NEXT);
        gui.SetMachineKinematicMode(QV_TEST_NEXT);
        gui.SetToolFocus(QV_TEST_NEXT);
        gui.SetWorkpieceFocus(QV_TEST_NEXT);
        gui.SetMachineFocus(QV_TEST_NEXT);
        gui.SetStepForward(QV_TEST_NEXT);
        gui.SetStepBackwards(QV_TEST_NEXT);
        gui.SetRun(QV_TEST_NEXT);
        gui.SetStop(QV_TEST_NEXT);
        gui.SetPause(QV_TEST_NEXT);
        gui.SetPreviousOpertaion(QV_TEST_NEXT);
        gui.SetNextOperation(QV_TEST_NEXT);
        gui.SetRestart(QV_TEST_NEXT);
        gui.SetLoop(QV_TEST_NEXT);
        gui.SetFastRun(QV_TEST_NEXT);
        gui.SetSpeedUp(QV_TEST_NEXT);
        gui.SetSpeedDown(QV_TEST_NEXT);
        // Only the key starts over; the modifier carries on from the 5 it reached with the last
        // GUI action. For the 26 key names in kValueNames the keys run from 0x41 to 0x5A, the
        // letters A to Z.
        key = 0x41;
#define QV_TEST_SET(Member, name) keyboard.Set##Member(QV_TEST_NEXT);
        QV_VESKAN_KEYBOARD_ACTIONS(QV_TEST_SET)
#undef QV_TEST_SET
        const uint32_t buttons[] = {256, 512, 768, 1024, 2048, 4096};
        int index = 0;
// Six buttons have to serve more than six actions, so the modifier goes up by one after each
// round: index 0 gives button 256 with modifier 4, index 6 gives 256 with 5, and index 13 gives
// 512 with 6. No pair occurs twice. The name is defined anew here, which needs the #undef above.
#define QV_TEST_SET(Member, name)                                                                  \
    mouse.Set##Member(                                                                             \
        qvActionKeyBinding(buttons[index % 6], static_cast<uint16_t>(index / 6 + 4)));             \
    ++index;
        QV_VESKAN_MOUSE_ACTIONS(QV_TEST_SET)
#undef QV_TEST_SET
#undef QV_TEST_NEXT
    }

    qvVeskGuiKeyboardBindings gui;
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
};

TEST_F(KeyBindings, TheCoreSetsAreOverlaidActionByAction)
{
    Store("positionZoomIn", Value(0x42, 2));                         // Ctrl+B
    // Its length agrees with its count, so it is the count alone that has it ignored.
    Store("viewIso", {3, 0, 0x42, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}); // three words
    Store("centerRotateCW", Value(0, 0));                            // a stored 0 unbinds
    Store("mouseToolJump", Value(2048, 3));
    // Ignored for its count of 3, although the two words in it are sound.
    Store("mousePane", Value(512, 1, 3));
    Store("mouseZoom", Value(0, 0));
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    // A load changes only actions with a well-formed stored value, so the built-in bindings have
    // to be in place first; the expected sets are copies of them with just the four accepted
    // values changed.
    keyboard.LoadHardcodedMap();
    mouse.LoadHardcodedMap();
    qvVeskanKeyboardBindings keyboardExpected = keyboard;
    qvVeskanMouseBindings mouseExpected = mouse;
    keyboardExpected.SetPositionZoomInBinding(qvActionKeyBinding(0x42, 2));
    keyboardExpected.SetCenterRotateCWBinding(qvActionKeyBinding(0, 0));
    mouseExpected.SetToolJump(qvActionKeyBinding(2048, 3));
    mouseExpected.SetZoomBinding(qvActionKeyBinding(0, 0));

    // These static overloads take the core's sets, while the member function of the same name,
    // used below, fills the GUI's own.
    qvVeskGuiKeyboardBindings::LoadFromRegistry(kKey, keyboard);
    qvVeskGuiKeyboardBindings::LoadFromRegistry(kKey, mouse);
    EXPECT_EQ(All(keyboard), All(keyboardExpected));
    EXPECT_EQ(All(mouse), All(mouseExpected));
    // The GUI's set reads only its own names.
    qvVeskGuiKeyboardBindings gui;
    gui.LoadFromRegistry(kKey);
    EXPECT_EQ(gui, qvVeskGuiKeyboardBindings());
}

TEST_F(KeyBindings, AllFiftyEightValuesRoundTripUnderTheirOwnNames)
{
    DistinctBindings saved;
    // The list of names is compared in order below, so the three sets have to be saved in this
    // sequence: GUI, keys, mouse buttons.
    saved.gui.SaveToRegistry(kKey);
    qvVeskGuiKeyboardBindings::SaveToRegistry(kKey, saved.keyboard);
    qvVeskGuiKeyboardBindings::SaveToRegistry(kKey, saved.mouse);
    platform::SettingsKey key;
    ASSERT_EQ(key.Create(kKey), platform::kSettingsSuccess);
    std::vector<std::string> names;
    ASSERT_EQ(key.ListValues(names), platform::kSettingsSuccess);
    EXPECT_EQ(names, kValueNames);
    // Looks at the bytes of one core value directly, since names exchanged in the same way by
    // saving and loading would still survive the round trip below.
    EXPECT_EQ(Stored("viewIso"), Value(saved.keyboard.GetViewIsoBinding().GetBoundKey(),
                                       saved.keyboard.GetViewIsoBinding().GetKeyModifier()));

    // No built-in map is loaded first: with all 58 values stored, every binding must come from the
    // store.
    qvVeskGuiKeyboardBindings gui;
    qvVeskanKeyboardBindings keyboard;
    qvVeskanMouseBindings mouse;
    gui.LoadFromRegistry(kKey);
    qvVeskGuiKeyboardBindings::LoadFromRegistry(kKey, keyboard);
    qvVeskGuiKeyboardBindings::LoadFromRegistry(kKey, mouse);
    EXPECT_EQ(All(gui), All(saved.gui));
    EXPECT_EQ(All(keyboard), All(saved.keyboard));
    EXPECT_EQ(All(mouse), All(saved.mouse));
}

// The protected binding operations of a controller.
class BindingsController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::LoadActionBindings;
    using qvVeskGuiController::SaveActionBindingsToRegistry;
};

// A GUI against the core stand-in, its settings and store in a temporary folder.
class ActionBindings : public KeyBindings
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no GUI is created without the
    // window toolkit. TearDown runs all the same.
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        m_ini = m_folder.File("gui_settings.ini");
    }

    // The core goes first, then the pending window events are handled while the toolkit is still
    // held, and only then is the toolkit released.
    void TearDown() override
    {
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
        // The GUI loaded the texts; later tests start without them.
        GetGuiResourceDll().Unload();
    }

    // Gives the view service in the running core, so setting bindings through it changes the ones
    // in use. The controller must already have its core, because neither pointer is checked.
    static qvIVeskinViewService& View(const qvVeskGuiController& controller)
    {
        return *controller.GetCoreFacade()->GetViewService();
    }

    static qvVeskanKeyboardBindings BuiltInKeyboard()
    {
        qvVeskanKeyboardBindings bindings;
        bindings.LoadHardcodedMap();
        return bindings;
    }

    static qvVeskanMouseBindings BuiltInMouse()
    {
        qvVeskanMouseBindings bindings;
        bindings.LoadHardcodedMap();
        return bindings;
    }

    std::string m_ini;
    // Exists from before SetUp until after TearDown, so it also records boxes opened while a GUI
    // starts or shuts down.
    qvguitest::BoxRecorder m_boxes;
};

TEST_F(ActionBindings, StoredValuesWinOverTheDefaultsAtStartUpAlsoAfterARestart)
{
    Store("run", Value(0x42, 2));
    Store("stop", Value(0x42, 2, 3)); // ignored
    Store("pause", Value(0, 0));
    Store("viewIso", Value(0x70, 4));
    Store("mouseZoom", Value(0, 0));
    qvVeskGuiKeyboardBindings gui;
    gui.SetRun(qvActionKeyBinding(0x42, 2));
    gui.SetPause(qvActionKeyBinding(0, 0));
    qvVeskanKeyboardBindings keyboard = BuiltInKeyboard();
    keyboard.SetViewIsoBinding(qvActionKeyBinding(0x70, 4));
    qvVeskanMouseBindings mouse = BuiltInMouse();
    mouse.SetZoomBinding(qvActionKeyBinding(0, 0));

    // The first round reads the values placed above; the second reads what the first one saved at
    // its shut-down. Both must end with the same bindings, so saving may neither lose the overlaid
    // values nor bring back the unbound ones.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        qvVeskGuiController controller;
        qvguitest::CreateTestGui(controller, m_ini);
        ASSERT_NE(controller.GetCoreFacade(), nullptr);
        EXPECT_EQ(All(controller.GetKeyboardBindings()), All(gui));
        EXPECT_EQ(All(View(controller).GetKeyboardBindings()), All(keyboard));
        EXPECT_EQ(All(View(controller).GetMouseBindings()), All(mouse));
        // The view's defaults stay its own.
        EXPECT_EQ(View(controller).GetDefaultKeyboardBindings(), BuiltInKeyboard());
        controller.ShutDown();
        // Removes the core, so that the next round has to build its view and bindings anew rather
        // than find them as they were.
        qvVeskanFacade::Destroy();
        // The shut-down stores every binding.
        platform::SettingsKey key;
        ASSERT_EQ(key.Create(kKey), platform::kSettingsSuccess);
        std::vector<std::string> names;
        key.ListValues(names);
        EXPECT_EQ(names.size(), kValueNames.size());
        // The malformed value was ignored at start-up, so stop kept its default S, and the
        // shut-down wrote that over the bad bytes.
        EXPECT_EQ(Stored("stop"), Value('S', 0));
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ActionBindings, ALayoutLoadLaysStoredValuesOverTheBindingsHeld)
{
    BindingsController controller;
    qvguitest::CreateTestGui(controller, m_ini);
    // Differs from the defaults in every action, so a layout load that went back to defaults
    // before overlaying would be noticed.
    DistinctBindings held;
    controller.SetKeyboardBindings(held.gui);
    View(controller).SetKeyboardBindings(held.keyboard);
    View(controller).SetMouseBindings(held.mouse);
    // One value for each of the three sets, stored after the held bindings are in place, so the
    // layout load is what has to bring them in.
    Store("loop", Value(0x42, 2));
    Store("paneLeft", Value(0x43, 1));
    Store("mouseToolTeleport", Value(4096, 2));
    controller.LoadLayout(true);
    held.gui.SetLoop(qvActionKeyBinding(0x42, 2));
    held.keyboard.SetPaneLeftBinding(qvActionKeyBinding(0x43, 1));
    held.mouse.SetToolTeleport(qvActionKeyBinding(4096, 2));
    EXPECT_EQ(All(controller.GetKeyboardBindings()), All(held.gui));
    EXPECT_EQ(All(View(controller).GetKeyboardBindings()), All(held.keyboard));
    EXPECT_EQ(All(View(controller).GetMouseBindings()), All(held.mouse));

    // Saved, then loaded over other bindings, all 58 come back.
    controller.SaveActionBindingsToRegistry();
    // All three sets are replaced before loading, otherwise the comparison would pass even if the
    // load did nothing.
    controller.SetKeyboardBindings(qvVeskGuiKeyboardBindings());
    View(controller).SetKeyboardBindings(qvVeskanKeyboardBindings());
    View(controller).SetMouseBindings(qvVeskanMouseBindings());
    controller.LoadActionBindings();
    EXPECT_EQ(All(controller.GetKeyboardBindings()), All(held.gui));
    EXPECT_EQ(All(View(controller).GetKeyboardBindings()), All(held.keyboard));
    EXPECT_EQ(All(View(controller).GetMouseBindings()), All(held.mouse));
    controller.ShutDown();
}

TEST_F(ActionBindings, APresentationLoadsNoStoredBindings)
{
    // One value from each set. All are well formed, so they would take effect if either the start
    // or the layout load read them.
    Store("run", Value(0x42, 2));
    Store("zoomIn", Value(0x42, 2));
    Store("mousePane", Value(0, 0));
    // A presentation keeps its settings beside the program; the test's own
    // are removed again.
    misc::qvFileName program(platform::GetExecutablePath(), false);
    program.SetFileName("gui_settings.ini");
    const std::string besideProgram = program.GetFilePath();
    // Has to be asked before the GUI is created, which may write the file; a settings file that
    // was there beforehand is then left alone at the end.
    const bool settingsExisted = misc::qvFileSystem::FileExists(besideProgram);
    qvVeskGuiController controller;
    const std::string presentation = m_folder.File("show.bin");
    qvtest::WriteFileBytes(presentation, "presentation");
    misc::qvFileName file(presentation, false);
    controller.CreatePresentationGUI(nullptr, QV_GUI_GERMAN_TEXTS_FILE, file);
    platform::kit::PumpPending();
    ASSERT_TRUE(controller.IsPresentation());
    controller.LoadLayout(true);
    EXPECT_EQ(controller.GetKeyboardBindings(), qvVeskGuiKeyboardBindings());
    EXPECT_EQ(View(controller).GetKeyboardBindings(), BuiltInKeyboard());
    EXPECT_EQ(View(controller).GetMouseBindings(), BuiltInMouse());
    controller.ShutDown();
    if (!settingsExisted)
        std::remove(besideProgram.c_str());
}

struct DefaultKeyMapCase
{
    const char* name;
    // Where the key map lies and whether the settings name it.
    const char* file;
    bool named;
    // When false, the file has a valid first line but binds zoomIn to something that is not a key.
    bool good;
};

// The fixture is already a GoogleTest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DefaultKeyMaps : public ActionBindings,
                       public ::testing::WithParamInterface<DefaultKeyMapCase>
{
};

TEST_P(DefaultKeyMaps, TheDefaultKeyMapGivesTheViewsDefaultsAndStoredValuesStillWin)
{
    const DefaultKeyMapCase& c = GetParam();
    DistinctBindings file;
    const std::string path = m_folder.File(c.file);
    if (c.good)
        qvVeskanKeyMap::Write(path, file.keyboard, file.mouse);
    else
        qvtest::WriteFileBytes(path, "qvVeskan keymap 1\nzoomIn=Wheel\n");
    // Without this entry the settings file is not written here, and the map has to be found by its
    // name beside the settings path.
    if (c.named)
        qvtest::WriteFileBytes(m_ini, "[startup]\ndefaultkeyfile=" + path + "\n");
    Store("zoomIn", Value(0x42, 2));

    qvVeskGuiController controller;
    qvguitest::CreateTestGui(controller, m_ini);
    ASSERT_NE(controller.GetFrame(), nullptr);
    // The same in all cases: the default key map changes what the view holds as defaults, not the
    // bindings in use, which remain the built-in ones with the stored zoomIn over them.
    qvVeskanKeyboardBindings keyboard = BuiltInKeyboard();
    keyboard.SetZoomInBinding(qvActionKeyBinding(0x42, 2));
    EXPECT_EQ(All(View(controller).GetKeyboardBindings()), All(keyboard));
    EXPECT_EQ(View(controller).GetMouseBindings(), BuiltInMouse());
    if (c.good)
    {
        EXPECT_EQ(View(controller).GetDefaultKeyboardBindings(), file.keyboard);
        EXPECT_EQ(View(controller).GetDefaultMouseBindings(), file.mouse);
        EXPECT_TRUE(m_boxes.Texts().empty());
        // The bindings in use were stored with the new defaults.
        EXPECT_EQ(Stored("viewIso"), Value(keyboard.GetViewIsoBinding().GetBoundKey(), 0));
    }
    else
    {
        // One bad line refuses the whole file, so nothing of it reaches the defaults. The box
        // names the file, the line and the reason.
        EXPECT_EQ(View(controller).GetDefaultKeyboardBindings(), BuiltInKeyboard());
        ASSERT_EQ(m_boxes.Texts().size(), 1u);
        EXPECT_EQ(m_boxes.Texts()[0], "Error occured in program: \nThe key map " + path +
                                          " is refused: line 2: the binding \"Wheel\" of zoomIn "
                                          "is not a key.");
    }
    controller.ShutDown();
}

INSTANTIATE_TEST_SUITE_P(
    ActionBindings, DefaultKeyMaps,
    ::testing::Values(DefaultKeyMapCase{"BesideTheSettings", "default.keymap", false, true},
                      DefaultKeyMapCase{"NamedByTheSettings", "mine.keymap", true, true},
                      DefaultKeyMapCase{"Bad", "default.keymap", false, false}),
    [](const ::testing::TestParamInfo<DefaultKeyMapCase>& info)
    { return std::string(info.param.name); });

TEST_F(ActionBindings, AtInitializeTheCurrentKeyMapIsPutInUse)
{
    const struct
    {
        const char* name;
        const char* file;
        bool named;
        // 0 none, 1 good, 2 bad
        int content;
    } cases[] = {
        {"BesideTheSettings", "current.keymap", false, 1},
        {"NamedByTheSettings", "other.keymap", true, 1},
        {"NamedButMissing", "missing.keymap", true, 0},
        {"Bad", "current.keymap", false, 2},
    };
    // One set of bindings serves all the cases; both good maps are written from it.
    DistinctBindings file;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new settings home for each case, since the bindings one case stores would otherwise be
        // laid over the key map of the next.
        qvtest::TempSettingsHome folder;
        const std::string ini = folder.File("gui_settings.ini");
        const std::string path = folder.File(c.file);
        // This test starts through the facade instead of CreateTestGui, so the settings file
        // itself has to name the interface texts.
        std::string settings =
            std::string("[startup]\nresourcefilename=") + QV_GUI_GERMAN_TEXTS_FILE + "\n";
        if (c.named)
            settings += "currentkeyfile=" + path + "\n";
        qvtest::WriteFileBytes(ini, settings);
        // The key map the settings do not name is never read.
        if (c.named)
            qvtest::WriteFileBytes(folder.File("current.keymap"), "bad");
        if (c.content == 1)
            qvVeskanKeyMap::Write(path, file.keyboard, file.mouse);
        else if (c.content == 2)
            qvtest::WriteFileBytes(path, "keys");

        // Hides the fixture's recorder, so the number of boxes starts from zero in each case.
        qvguitest::BoxRecorder boxes;
        qvVeskGuiFacade* facade = qvVeskGuiFacade::ConstructFacade();
        ASSERT_NE(facade, nullptr);
        facade->Initialize(nullptr, ini);
        platform::kit::PumpPending();
        ASSERT_NE(facade->GetCoreFacade(), nullptr);
        qvIVeskinViewService& view = *facade->GetCoreFacade()->GetViewService();
        // A good current map replaces the keys and mouse buttons in use and leaves the defaults
        // built in, the reverse of a default key map. A named map that is missing gives the
        // built-in bindings without a box, and the bad current.keymap beside the settings is not
        // tried in its place.
        EXPECT_EQ(view.GetKeyboardBindings(), c.content == 1 ? file.keyboard : BuiltInKeyboard());
        EXPECT_EQ(view.GetMouseBindings(), c.content == 1 ? file.mouse : BuiltInMouse());
        EXPECT_EQ(view.GetDefaultKeyboardBindings(), BuiltInKeyboard());
        if (c.content == 2)
        {
            ASSERT_EQ(boxes.Texts().size(), 1u);
            // The file holds just "keys", so it is refused at its first line, before any binding
            // is looked at.
            EXPECT_EQ(boxes.Texts()[0], "Error occured in program: \nThe key map " + path +
                                            " is refused: line 1: it is not a key map.");
        }
        else
            EXPECT_TRUE(boxes.Texts().empty());
        // The facade must be gone before the store is read below. The view reference taken above
        // must not be used after this.
        qvVeskGuiFacade::Destroy();
        // Stored for the next start.
        qvVeskanKeyboardBindings stored;
        qvVeskGuiKeyboardBindings::LoadFromRegistry(kKey, stored);
        EXPECT_EQ(stored, c.content == 1 ? file.keyboard : BuiltInKeyboard());
    }
}

} // namespace test_key_bindings
