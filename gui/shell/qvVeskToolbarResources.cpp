/*
 * Holds the fixed button tables of the toolbars and looks one up by resource id. MakeResources
 * writes each button list once and registers it under two ids, one with the flag false and one
 * with it true. FindToolbarResource builds the whole set on its first call and then searches it,
 * so callers share one unchanging copy. Entries are commands with a plain or check kind, with
 * separators between groups.
 */
#include "gui/shell/qvVeskToolbarResources.h"

#include <algorithm>

namespace
{

typedef qvVeskToolbarButtonResource B;
// One separator shared by the lists below. Its command is 0, a number no button here uses, so it
// cannot collide with a real command.
const B kSep = {0, B::kSeparator};

std::vector<qvVeskToolbarResource> MakeResources()
{
    std::vector<qvVeskToolbarResource> resources;
    // the Control toolbar
    const std::vector<B> r178 = {{35775, B::kPlain},
                                 {35777, B::kPlain},
                                 kSep,
                                 {35778, B::kPlain},
                                 {35779, B::kPlain},
                                 {35780, B::kPlain},
                                 {35781, B::kPlain},
                                 kSep,
                                 {35814, B::kPlain},
                                 {36211, B::kPlain},
                                 {36210, B::kCheck},
                                 kSep,
                                 {35965, B::kPlain},
                                 kSep,
                                 {37388, B::kCheck},
                                 {37389, B::kCheck}};
    // The two records take the same list, so a change to r178 reaches both 178 and 188 and their
    // buttons cannot drift apart.
    resources.push_back({178, false, r178});
    // The second id has no fixed distance from the first: 178 goes with 188, ten higher, but 180
    // goes with 189, nine higher. A new pair therefore needs both ids written out.
    resources.push_back({188, true, r178});
    // the Settings toolbar
    const std::vector<B> r180 = {{35783, B::kPlain},
                                 {35784, B::kPlain},
                                 {35966, B::kPlain},
                                 kSep,
                                 {35804, B::kPlain},
                                 {35790, B::kPlain},
                                 kSep,
                                 {35940, B::kCheck},
                                 {35946, B::kCheck},
                                 {37394, B::kCheck},
                                 {35941, B::kCheck},
                                 {35942, B::kCheck},
                                 {35943, B::kCheck},
                                 {35944, B::kCheck},
                                 {35999, B::kCheck},
                                 kSep,
                                 {37393, B::kCheck}};
    // Fourteen commands and three separators make seventeen entries, so an index into the list is
    // not a count of buttons.
    resources.push_back({180, false, r180});
    resources.push_back({189, true, r180});
    // the View toolbar
    const std::vector<B> r143 = {{35916, B::kPlain}, kSep,
                                 {35915, B::kPlain}, {35912, B::kPlain},
                                 {35913, B::kPlain}, {35914, B::kPlain},
                                 {35992, B::kPlain}, {35989, B::kPlain},
                                 {35991, B::kPlain}, kSep,
                                 {35938, B::kPlain}};
    // Separators stand only between groups, never first or last: here one command, then seven,
    // then one.
    resources.push_back({143, false, r143});
    resources.push_back({186, true, r143});
    // the Focus toolbar
    const std::vector<B> r416 = {{35984, B::kCheck}, {35985, B::kCheck}, {35986, B::kCheck}};
    resources.push_back({416, false, r416});
    resources.push_back({192, true, r416});
    // the Visibility toolbar
    const std::vector<B> r146 = {{35939, B::kCheck}, {35818, B::kCheck}, {35921, B::kCheck},
                                 {35918, B::kCheck}, {35819, B::kCheck}, kSep,
                                 {35973, B::kCheck}, {35981, B::kCheck}, {35982, B::kCheck}};
    // Five check buttons, a separator and three more; the kind is set per entry, so a list may
    // also mix plain and check buttons, as r178 does.
    resources.push_back({146, false, r146});
    resources.push_back({187, true, r146});
    // the Modes toolbar
    const std::vector<B> r486 = {{36208, B::kCheck}, {36209, B::kCheck}, {36207, B::kCheck}};
    resources.push_back({486, false, r486});
    resources.push_back({197, true, r486});
    // the Toolpath toolbar
    const std::vector<B> r582 = {{35917, B::kCheck},
                                 kSep,
                                 {36243, B::kCheck},
                                 {36244, B::kCheck},
                                 kSep,
                                 {36245, B::kCheck},
                                 {36239, B::kCheck},
                                 kSep,
                                 {36240, B::kCheck},
                                 {36241, B::kCheck},
                                 {36270, B::kCheck},
                                 kSep,
                                 {36242, B::kCheck},
                                 {36254, B::kCheck},
                                 {36266, B::kCheck},
                                 {36268, B::kCheck}};
    // The groups hold 1, 2, 2, 3 and 4 commands. Their numbers are not in rising order, 36245
    // before 36239 for instance, so sorting the list would change the arrangement.
    resources.push_back({582, false, r582});
    resources.push_back({198, true, r582});
    // the Exit toolbar
    const std::vector<B> r485 = {{36269, B::kPlain}};
    // A list of one button still gets both records, so a lookup by either id works as it does for
    // the longer lists.
    resources.push_back({485, false, r485});
    resources.push_back({196, true, r485});
    // the Verifier toolbar
    const std::vector<B> r536 = {{37384, B::kPlain}, {37386, B::kCheck}};
    resources.push_back({536, false, r536});
    resources.push_back({200, true, r536});
    // images of commands that no toolbar shows, for their menu items
    const std::vector<B> r406 = {{2000, B::kPlain},  {57600, B::kPlain}, {57601, B::kPlain},
                                 {57603, B::kPlain}, {57604, B::kPlain}, {57607, B::kPlain},
                                 {57606, B::kPlain}, {57609, B::kPlain}, {57664, B::kPlain},
                                 {35838, B::kCheck}, {35785, B::kPlain}, {35945, B::kPlain}};
    // These entries use the same record type as real toolbars, so FindToolbarResource returns them
    // in the same way. Command 35838 is the one check entry among the twelve.
    resources.push_back({406, false, r406});
    resources.push_back({191, true, r406});
    // the second images of the Run, Restart and gouge-report buttons
    const std::vector<B> r403 = {{35776, B::kPlain}, {37365, B::kPlain}, {37385, B::kPlain}};
    resources.push_back({403, false, r403});
    resources.push_back({190, true, r403});
    // the machine tree view
    const std::vector<B> r179 = {{35994, B::kPlain}, {35995, B::kPlain}, {35996, B::kPlain},
                                 {36203, B::kPlain}, {35997, B::kCheck}, {35993, B::kCheck}};
    // Four plain buttons come first and two check buttons last, with no separator between the
    // kinds.
    resources.push_back({179, false, r179});
    resources.push_back({193, true, r179});
    // the tool-path analysis bar
    const std::vector<B> r148 = {{36127, B::kPlain}, {36105, B::kPlain}, {36102, B::kPlain},
                                 {36103, B::kPlain}, {36118, B::kPlain}, {36120, B::kPlain}};
    resources.push_back({148, false, r148});
    resources.push_back({194, true, r148});
    // the collision-check groups
    const std::vector<B> r613 = {{36272, B::kPlain}, {36273, B::kPlain}};
    resources.push_back({613, false, r613});
    resources.push_back({199, true, r613});
    // Fourteen lists give twenty-eight records. Their order here does not matter to the lookup,
    // which goes by id alone.
    return resources;
}

} // namespace

// Takes an id of either kind, so 178 and 188 give different records with equal buttons. An id in
// no record, such as 195, gives null, which callers have to check for.
const qvVeskToolbarResource* FindToolbarResource(int id)
{
    // Built on the first call and, by the rules for local statics, just once even if threads
    // arrive together. The vector is never changed afterwards, so returned pointers stay valid
    // until the program's statics are destroyed.
    static const std::vector<qvVeskToolbarResource> resources = MakeResources();
    // A linear search that stops at the first match, so ids have to be unique: a second record
    // with the same id would never be found.
    const auto found = std::find_if(resources.begin(), resources.end(),
                                    [id](const qvVeskToolbarResource& r) { return r.id == id; });
    // The end iterator must not be dereferenced, so the miss is tested first. The result points
    // into the static vector and is not the caller's to delete.
    return found == resources.end() ? nullptr : &*found;
}
