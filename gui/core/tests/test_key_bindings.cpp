#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

namespace test_key_bindings
{

const char* const kKey = "SOFTWARE\\Quorvin\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\ActionBindings";

class KeyBindings : public ::testing::Test
{
protected:
    std::vector<uint8_t> Stored(const std::string& name)
    {
        platform::SettingsKey key;
        EXPECT_EQ(key.Create(kKey), platform::kSettingsSuccess);
        std::vector<uint8_t> data(64);
        uint32_t size = static_cast<uint32_t>(data.size());
        uint32_t type = 0;
        EXPECT_EQ(key.QueryValue(name, &type, data.data(), &size), platform::kSettingsSuccess);
        EXPECT_EQ(type, platform::kSettingsTypeBinary);
        data.resize(size);
        return data;
    }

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
        const misc::qvActionKeyBinding& binding;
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
    EXPECT_EQ(Stored("run"), (std::vector<uint8_t>{2, 0, 0x42, 0, 0, 0, 2, 0, 0, 0}));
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
    EXPECT_EQ(bindings.GetRun().GetBoundKey(), static_cast<uint32_t>('R'));
    EXPECT_EQ(bindings.GetStop().GetBoundKey(), static_cast<uint32_t>('S'));
    EXPECT_EQ(bindings.GetPause().GetBoundKey(), 0u);
    EXPECT_EQ(bindings.GetLoop().GetBoundKey(), 0x70u);
    EXPECT_EQ(bindings.GetLoop().GetKeyModifier(), 5u);
    // Nothing stored: nothing changes, and no key is made.
    qvVeskGuiKeyboardBindings untouched;
    untouched.LoadFromRegistry("SOFTWARE\\Nobody\\ActionBindings");
    EXPECT_EQ(untouched, qvVeskGuiKeyboardBindings());
    EXPECT_FALSE(platform::SettingsKey::Exists("SOFTWARE\\Nobody"));
}

} // namespace test_key_bindings
