#include "gui/core/qvVeskGuiDll.h"
#include "platform/kit/qvKitApp.h"

#include <gtest/gtest.h>

namespace test_kit_app
{
namespace
{

using platform::kit::qvKitApp;

TEST(KitApp, TheLibrarysObjectIsTheKitsApplicationFromTheStart)
{
    // In place as soon as the library is loaded, with the library's identity.
    ASSERT_EQ(qvKitApp::GetInstance(), &qvVeskGuiDll::Instance());
    EXPECT_EQ(qvKitApp::GetInstance()->GetRegistryKey(), "Quorvin\\qvVeskDefGUI.dll");
    EXPECT_EQ(qvKitApp::GetInstance()->GetProfileName(), "qvVeskDefGUI.dll");
    EXPECT_EQ(qvVeskGuiDll::Instance().GetWorkspaceVersionMajor(), 10);
    EXPECT_EQ(qvVeskGuiDll::Instance().GetWorkspaceVersionMinor(), 21);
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
