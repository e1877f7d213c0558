/*
 * Starts the toolkit, builds a GUI with its settings in a temporary home and loads a machine, so
 * that a test begins with a filled tree. Tests act on the tree through Select and check the
 * outcome with Read, which asks the core and not the tree. The raw pointers are borrowed from the
 * controller and are set only in SetUp.
 */
#pragma once

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvshelltest
{

// The GUI over the core with a machine of the test data loaded into the
// machine definition bar.
class MachineBarTest : public ::testing::Test
{
protected:
    using Node = qvVeskanMDefNode;
    using NodePtr = std::unique_ptr<Node, void (*)(Node*)>;

    static std::string Machine(const std::string& name)
    {
        return std::string(QV_MACHINES_DIR) + "/" + name;
    }

    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        m_core = m_controller.GetCoreFacade();
        m_bar = m_frame->GetViewMachine();
        ASSERT_NE(nullptr, m_bar);
        LoadMachine("mill3x.xml");
    }
    void TearDown() override
    {
        // The order counts: the GUI goes down before its resources are unloaded, and the events
        // still pending are run while the toolkit is held.
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }
    void LoadMachine(const std::string& name)
    {
        m_core->LoadMachineDefinition(Machine(name), nullptr);
        platform::kit::PumpPending();
    }
    qvVeskMachineTree& Tree() { return *m_bar->GetTreeView()->GetTree(); }
    // Selects the tree's item of the ID (the root for ""), as a click does.
    void Select(const std::string& id)
    {
        const wxTreeItemId root = Tree().GetRootItem();
        const wxTreeItemId item =
            id.empty() ? root : m_bar->GetTreeView()->FindItemByName(root, id);
        // A failed assertion leaves only this helper; the calling test runs on with the old
        // selection.
        ASSERT_TRUE(item.IsOk()) << id;
        Tree().SelectItem(item);
        platform::kit::PumpPending();
    }
    // The node as the core holds it now.
    NodePtr Read(int kind, const std::string& id)
    {
        // Kind and ID are filled in first because they tell GetNodeData which node to look up. The
        // deleter pairs Alloc with Free, so the node is released on each way out.
        NodePtr node(Node::Alloc(), &Node::Free);
        node->m_kind = kind;
        node->m_id = id;
        m_core->GetMDef()->GetNodeData(*node);
        return node;
    }

    // Declared before the controller and so destroyed after it: the settings folder outlives its
    // user.
    qvtest::TempSettingsHome m_home;
    qvVeskGuiController m_controller;
    qvVeskFrame* m_frame = nullptr;
    qvVeskanFacade* m_core = nullptr;
    qvVeskViewMachine* m_bar = nullptr;
};

} // namespace qvshelltest
