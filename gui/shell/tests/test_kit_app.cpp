#include "platform/kit/qvKitApp.h"

#include <gtest/gtest.h>

namespace test_kit_app
{
namespace
{

using platform::kit::qvKitApp;

TEST(KitApp, TheLibrarysObjectKeepsItsIdentity)
{
    EXPECT_EQ(nullptr, qvKitApp::GetInstance());
    {
        qvKitApp app;
        EXPECT_EQ(&app, qvKitApp::GetInstance());
        EXPECT_EQ("", app.GetRegistryKey());
        app.SetRegistryKey("Quorvin\\qvVeskDefGUI.dll");
        app.SetProfileName("qvVeskDefGUI.dll");
        EXPECT_EQ("Quorvin\\qvVeskDefGUI.dll", app.GetRegistryKey());
        EXPECT_EQ("qvVeskDefGUI.dll", app.GetProfileName());
    }
    EXPECT_EQ(nullptr, qvKitApp::GetInstance());
}

TEST(KitApp, HostIdentity)
{
    std::string key = "unchanged";
    std::string profile = "unchanged";
    EXPECT_FALSE(qvKitApp::HasHost());
    EXPECT_FALSE(qvKitApp::GetHostIdentity(key, profile));
    EXPECT_EQ("unchanged", key);

    // An empty identity is still a host: the library then keeps its own names.
    qvKitApp::SetHostIdentity("", "");
    EXPECT_TRUE(qvKitApp::HasHost());
    EXPECT_TRUE(qvKitApp::GetHostIdentity(key, profile));
    EXPECT_EQ("", key);

    qvKitApp::SetHostIdentity("Host\\", "HostProfile");
    EXPECT_TRUE(qvKitApp::GetHostIdentity(key, profile));
    EXPECT_EQ("Host\\", key);
    EXPECT_EQ("HostProfile", profile);

    qvKitApp::ClearHostIdentity();
    EXPECT_FALSE(qvKitApp::HasHost());
}

} // namespace
} // namespace test_kit_app
