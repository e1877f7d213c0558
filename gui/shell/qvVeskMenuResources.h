#pragma once

#include <functional>
#include <memory>

class wxMenu;

// The GUI's menu resources by id, as the shell loads them: 128 the main
// menu, 650 to 653 the Show/Transparent/Hide menus of the tool, workpiece,
// stock and machine-housing buttons, 622 the move list's context menu, 624 the
// machine tree's, 621 the add menu of a collision-check list. Their texts are the
// resource's own; TranslateMenu gives them the interface texts. Null for an unknown id.
std::unique_ptr<wxMenu> LoadMenuResource(int id);

// A menu resource of another module, found by its id before the GUI's own
// (the resources are searched across modules); an empty builder takes it
// away again.
typedef std::function<std::unique_ptr<wxMenu>()> qvVeskMenuBuilder;
void RegisterMenuResource(int id, qvVeskMenuBuilder builder);

namespace qvVeskMenus
{
constexpr int kMainMenu = 128;
constexpr int kToolVisibility = 650;
constexpr int kWorkpieceVisibility = 651;
constexpr int kStockVisibility = 652;
constexpr int kMachineHousingVisibility = 653;
constexpr int kMoveListContext = 622;
// The add menu of a collision-check list: one placeholder the list replaces.
constexpr int kCollisionGroupMenu = 621;
constexpr int kMachineTreeContext = 624;
} // namespace qvVeskMenus
