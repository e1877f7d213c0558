/*
 * Drives the machine property view through the machine bar and compares what the user sees in its
 * rows or cells with what the core holds. A test usually turns the edit mode on, selects a tree
 * node, which fills the property list or, for a transformation, the matrix grid, then changes a
 * value and reads the node again from the core by kind and ID. The edit mode matters because a
 * selection made outside it does not reach the view until the mode is entered. File and colour
 * dialogs are replaced by runners and message boxes are recorded, so the edits run without a
 * person answering them.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskPPageCollCheck.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskProp.h"
#include "gui/shell/qvVeskSplitter.h"
#include "gui/shell/qvVeskTransformGrid.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineProps.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "gui/shell/tests/qvMachineBarTest.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace test_machine_props
{
namespace
{

using platform::kit::AcquireWx;
using platform::kit::PumpPending;
using platform::kit::ReleaseWx;
using View = qvVeskViewMachineProps;
using Keys = std::vector<std::string>;

// The GUI with a machine of the test data loaded and shown in its tree.
class MachineProps : public qvshelltest::MachineBarTest
{
protected:
    // The base goes first because m_bar is dereferenced straight after it.
    void SetUp() override
    {
        MachineBarTest::SetUp();
        m_view = m_bar->GetPropertyView();
    }
    // Walks the tree from the root with its own stack and selects the first node of the kind it
    // meets. Children are pushed in order and popped from the back, so the last sibling's branch
    // is searched first: where several nodes share a kind, a later one wins. Each visited item,
    // the root included, must have a node, as m_kind is read unchecked.
    void SelectKind(int kind)
    {
        std::vector<wxTreeItemId> items{Tree().GetRootItem()};
        while (!items.empty())
        {
            const wxTreeItemId item = items.back();
            items.pop_back();
            if (Tree().GetItemNode(item)->m_kind == kind)
            {
                Tree().SelectItem(item);
                // Selecting posts work to the event loop as well, so it is drained here and
                // callers can look at the view at once.
                PumpPending();
                return;
            }
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = Tree().GetFirstChild(item, cookie); child.IsOk();
                 child = Tree().GetNextChild(item, cookie))
                items.push_back(child);
        }
        // FAIL ends only this helper, not the test that called it, so callers go on and must check
        // the view's node themselves.
        FAIL() << "no node of kind " << kind;
    }
    wxPropertyGrid& List() { return *m_view->GetPropertyList(); }
    // Selects the row and clicks its value button, as the user does.
    void ClickValueButton(wxPGProperty* row)
    {
        // The grid creates the button's window only for the selected row, so the selection has to
        // come before the lookup below. A row without a value button gives null there.
        List().SelectProperty(row, true);
        PumpPending();
        wxWindow* button = List().GetEditorControlSecondary();
        ASSERT_NE(nullptr, button);
        // The click is sent straight to the button's handlers and handled before
        // ProcessWindowEvent returns. Any dialog it opens must therefore have its runner set
        // before this helper is called.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        PumpPending();
    }
    // Finds rows inside groups too, such as the minimum under the limits. The result can be null
    // for a row the selected kind does not show, so check it before use.
    wxPGProperty* Row(int text) { return m_view->FindProperty(View::Key(text)); }
    // The top-level rows' keys, in order.
    Keys TopKeys()
    {
        // Goes through the root's direct children only, so a group counts as one key and its inner
        // rows are left out. The names are the rows' keys, not the translated labels.
        Keys keys;
        wxPGProperty* root = List().GetRoot();
        for (unsigned i = 0; i < root->GetChildCount(); ++i)
            keys.push_back(root->Item(i)->GetName().utf8_string());
        return keys;
    }
    // As the user's edit of the row does it.
    void Change(int text, const wxVariant& value)
    {
        // A missing row ends the helper before the edit, and the failure names the text's number.
        wxPGProperty* row = Row(text);
        ASSERT_NE(nullptr, row) << text;
        // ChangePropertyValue runs validation and sends the change event, which is what carries
        // the value to the core. SetPropertyValue would alter the row alone and test nothing of
        // that path.
        List().ChangePropertyValue(row, value);
        PumpPending();
    }

    // Borrowed from the bar, which is why nothing here deletes it. It is set again for each test
    // by SetUp.
    View* m_view = nullptr;
};

// --- what each kind shows -------------------------------------------------------

TEST_F(MachineProps, EachKindShowsItsRowsInOrder)
{
    const std::string P1 = "P1", P2 = "P2", P3 = "P3", P5 = "P5", P8 = "P8", P9 = "P9",
                      P10 = "P10", P11 = "P11", P12 = "P12", P13 = "P13", P16 = "P16",
                      P17 = "P17", P18 = "P18", P19 = "P19", P20 = "P20", P22 = "P22";
    // One case per node kind. The list compared is exact in order and number, so a row added to
    // the view needs its key added here. P6, P7 and P43 are missing on purpose: they sit inside
    // the limits group.
    const struct
    {
        const char* machine;
        int kind;
        Keys keys;
    } cases[] = {
        {"mill3x.xml", Node::kMachine, {P20}},
        {"mill3x.xml", Node::kTranslationAxis, {P1, P22, P5, P9}},
        {"mill4x.xml", Node::kRotationAxis, {P1, P22, P5, P8, P9}},
        {"mill3x.xml", Node::kGeometry, {P1, P2, P3, P16, P17, P18, P19}},
        {"mill3x.xml", Node::kWorkpiece, {P1, P2, P3, P16, P17, P18, P19}},
        {"mill3x.xml", Node::kFixture, {P1, P2, P3, P16, P17, P18, P19}},
        {"mill3x.xml", Node::kTool, {P1, P2, P10, P11, P12, P13, P16, P17, P19}},
        {"mill3x.xml", Node::kStock, {P1, P2, P3, P16, P17, P19}},
        {"mill3x.xml", Node::kHead, {P1}},
        {"mill3x.xml", Node::kToolHolder, {P1, P2, P3, P16, P17}},
        {"mill3x.xml", Node::kToolCutting, {P1, P2, P3, P16, P17}},
        {"mill3x.xml", Node::kMagazine, {}},
    };
    m_controller.MachineEdit(true);
    // Must name the machine the fixture has loaded, because the first cases load nothing
    // themselves.
    std::string loaded = "mill3x.xml";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.machine) + " kind " + std::to_string(c.kind));
        // Loads only when the file changes: the one mill4x.xml case causes a load before it and
        // another after it, back to mill3x.xml. The edit mode is left for the load and entered
        // again, so each selection that follows is shown in the view.
        if (loaded != c.machine)
        {
            m_controller.MachineEdit(false);
            LoadMachine(c.machine);
            m_controller.MachineEdit(true);
            loaded = c.machine;
        }
        SelectKind(c.kind);
        // Stops here if nothing was selected; the kind check below then tells a node left over
        // from the case before from the one wanted.
        ASSERT_NE(nullptr, m_view->GetNode());
        EXPECT_EQ(c.kind, m_view->GetNode()->m_kind);
        EXPECT_EQ(c.keys, TopKeys());
        // Holds for the magazine as well, whose list is empty but still shown. The grid takes the
        // list's place only for a transformation.
        EXPECT_TRUE(List().IsShown());
        EXPECT_FALSE(m_view->GetGrid()->IsShown());
        EXPECT_FALSE(m_view->GetCollisionPage()->IsShown());
    }
    // The groups' rows: X, Y, Z and the three limits, named by their texts.
    m_controller.MachineEdit(false);
    // Loaded again because the loop ends on mill3x.xml, while the rotation axis is in mill4x.xml.
    LoadMachine("mill4x.xml");
    m_controller.MachineEdit(true);
    SelectKind(Node::kRotationAxis);
    wxPGProperty* limits = Row(View::kTextLimits);
    ASSERT_NE(nullptr, limits);
    ASSERT_EQ(3u, limits->GetChildCount());
    // The limits' rows have keys of their own, which is why Row() can find the minimum or maximum
    // directly without going through the group.
    EXPECT_EQ("P6", limits->Item(0)->GetName());
    EXPECT_EQ("P7", limits->Item(1)->GetName());
    EXPECT_EQ("P43", limits->Item(2)->GetName());
    EXPECT_EQ(platform::kit::FromAnsi(GetResourceText(43, View::kSection)),
              limits->Item(2)->GetLabel());
    wxPGProperty* center = Row(View::kTextCenter);
    ASSERT_NE(nullptr, center);
    ASSERT_EQ(3u, center->GetChildCount());
    EXPECT_EQ("X", center->Item(0)->GetLabel());
    EXPECT_EQ("Z", center->Item(2)->GetLabel());
}

TEST_F(MachineProps, AGeometryFileShowsItsNameAndKeepsItsPath)
{
    m_controller.MachineEdit(true);
    Select("column");
    // The cast checks the row's type as well as its presence: GetPath exists only on the file name
    // row, where it gives the whole path while the value gives the name.
    auto* file = dynamic_cast<qvVeskFileNameProp*>(Row(View::kTextGeometry));
    ASSERT_NE(nullptr, file);
    const std::string path = Read(Node::kGeometry, "column")->m_geometryFile;
    EXPECT_NE(std::string::npos, path.find("mill3x_column.stl")) << path;
    // The path contains the file name but differs from it, so it has a folder part, and the checks
    // below can tell path and name apart.
    EXPECT_NE("mill3x_column.stl", path);
    EXPECT_EQ(path, file->GetPath());
    EXPECT_EQ("mill3x_column.stl", file->GetValueAsString().utf8_string());

    // A file chosen in the dialog: its whole path goes to the core, the row
    // shows its name (lower-cased, as the names of files are compared).
    const std::string chosen = m_home.File("Parts/Column Two.STL");
    // The runner answers in place of the file dialog and checks what the row asks for: opening
    // rather than saving, the bare extension, and a filter made of the translated description and
    // the pattern.
    platform::kit::SetFileDialogRunner(
        [&](bool open, const std::string& extension, const std::string&, const std::string& filter,
            std::string& result)
        {
            EXPECT_TRUE(open);
            EXPECT_EQ("stl", extension);
            EXPECT_EQ(GetResourceText(21, View::kSection) + " (*.stl)|*.stl||", filter);
            result = chosen;
            return platform::kit::kKitFileOk;
        });
    ClickValueButton(file);
    // Cleared before the test ends, because the runner holds a reference to the local path. It is
    // reached even if ClickValueButton fails, since an assertion there leaves only the helper.
    platform::kit::SetFileDialogRunner(nullptr);
    EXPECT_EQ(chosen, Read(Node::kGeometry, "column")->m_geometryFile);
    EXPECT_EQ(chosen, file->GetPath());
    EXPECT_EQ("column two.stl", file->GetDisplayText());
}

TEST_F(MachineProps, ValueButtonsAreDrawnOnRowsNotSelected)
{
    m_controller.MachineEdit(true);
    Select("column");
    // A selected row has a real button window over its cell. With no selection, whatever appears
    // must come from the cell's renderer.
    List().ClearSelection();
    // The value cell of each row drawn alone, as the list draws it.
    const auto draw = [this](wxPGProperty* row)
    {
        const wxRect cell(0, 0, 120, List().GetRowHeight());
        wxBitmap bitmap(cell.width, cell.height, 24);
        {
            // The inner block destroys the drawing context, which releases the bitmap, before the
            // bitmap is converted to an image.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            // Column 1 is the value column, -1 means no item of a choice list is being drawn, and
            // flags of 0 mean the cell is not drawn as selected.
            row->GetCellRenderer(1)->Render(dc, cell, &List(), row, 1, -1, 0);
        }
        return bitmap.ConvertToImage();
    };
    // Non-white pixels in the button's square at the cell's right end.
    const auto inked = [this](const wxImage& image)
    {
        // Asks the button class for its place in a cell of the image's size, so the count follows
        // the button if its width changes.
        const wxRect button = qvVeskValueButton::GetButtonRect(
            wxRect(0, 0, image.GetWidth(), image.GetHeight()));
        int count = 0;
        for (int y = button.y; y < button.GetBottom(); ++y)
            for (int x = button.x; x < button.GetRight(); ++x)
                if (image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 255 ||
                    image.GetBlue(x, y) != 255)
                    ++count;
        return count;
    };
    const struct
    {
        int text;
        bool button;
    } rows[] = {{View::kTextVisible, true},
                {View::kTextColor, true},
                {View::kTextGeometry, true},
                // A plain text has no button.
                {View::kTextId, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        ASSERT_NE(nullptr, Row(row.text));
        // The background is white, so ink in the square can only come from the renderer. A drawn
        // button must leave more than 10 such pixels; the ID row must leave none, which also needs
        // its text to end before the square.
        const int ink = inked(draw(Row(row.text)));
        if (row.button)
            EXPECT_GT(ink, 10);
        else
            EXPECT_EQ(0, ink);
    }
}

// --- the travel limits -----------------------------------------------------------

TEST_F(MachineProps, TheLimitsKeepMinimumStartAndMaximumInOrder)
{
    // X of mill3x: 0 to 762, starting at 0, unless a case says otherwise.
    const struct
    {
        // Each case first sets the start value, then changes the row given by text to value; the
        // next three numbers are what must result. Moving a limit drags the others along: a
        // minimum of 800 is above the maximum of 762 and the start of 100, so all three become
        // 800. A start value drags nothing: 762.5 is refused and 100 stays, while 762 itself is
        // allowed.
        const char* name;
        double start;
        int text;
        double value;
        double minimum, maximum, startValue;
        bool refused;
    } cases[] = {
        {"minimum above the maximum", 100, View::kTextMinimum, 800, 800, 800, 800, false},
        {"minimum above the start", 100, View::kTextMinimum, 200, 200, 762, 200, false},
        {"minimum below the start", 100, View::kTextMinimum, 50, 50, 762, 100, false},
        {"maximum below the minimum", 100, View::kTextMaximum, -10, -10, -10, -10, false},
        {"maximum below the start", 100, View::kTextMaximum, 90, 0, 90, 90, false},
        {"start at the maximum", 100, View::kTextStartValue, 762, 0, 762, 762, false},
        {"start at the minimum", 100, View::kTextStartValue, 0, 0, 762, 0, false},
        {"start above the maximum", 100, View::kTextStartValue, 762.5, 0, 762, 100, true},
        {"start below the minimum", 100, View::kTextStartValue, -1, 0, 762, 100, true},
    };
    m_controller.MachineEdit(true);
    const std::string refusal = GetResourceText(View::kTextStartOutsideLimits, "ErrorMessages");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case, since the case before has moved the limits. The load
        // replaces the tree's items, so the axis has to be selected again.
        LoadMachine("mill3x.xml");
        Select("X");
        Change(View::kTextStartValue, c.start);
        // Stops if the preparing edit did not arrive, as the expected results below depend on this
        // start value.
        ASSERT_EQ(c.start, Read(Node::kTranslationAxis, "X")->m_startValue);
        // Created after the preparing edit, so it records only the boxes of the edit under test.
        qvguitest::BoxRecorder boxes;
        Change(c.text, c.value);
        // The box may come after the edit has returned, so a refused case waits for it. For an
        // accepted case the condition is true at once.
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return !c.refused || !boxes.Texts().empty(); }));
        // Compares the whole list: exactly one box with this text when refused, and none
        // otherwise.
        EXPECT_EQ(c.refused ? std::vector<std::string>{refusal} : std::vector<std::string>{},
                  boxes.Texts());
        const auto x = Read(Node::kTranslationAxis, "X");
        // Exact comparison works because the numbers used are whole, and so have no rounding error
        // as float or double.
        EXPECT_EQ(c.minimum, x->m_minimum);
        EXPECT_EQ(c.maximum, x->m_maximum);
        EXPECT_EQ(c.startValue, x->m_startValue);
        // The rows show what the core holds.
        EXPECT_EQ(c.minimum, Row(View::kTextMinimum)->GetValue().GetDouble());
        EXPECT_EQ(c.maximum, Row(View::kTextMaximum)->GetValue().GetDouble());
        EXPECT_EQ(c.startValue, Row(View::kTextStartValue)->GetValue().GetDouble());
    }
}

TEST_F(MachineProps, ARefusedStartValueWritesNothing)
{
    m_controller.MachineEdit(true);
    Select("X");
    // The core's axis as it was, to the last field.
    const auto before = Read(Node::kTranslationAxis, "X");
    // Taken before the edit, so that a write is noticed even if it touches something other than
    // the three fields compared below.
    const uint32_t revision = m_core->GetMDef()->GetKinematicsRevision();
    qvguitest::BoxRecorder boxes;
    // 5000 lies far above X's maximum of 762, so the edit must be refused.
    Change(View::kTextStartValue, 5000.0);
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(revision, m_core->GetMDef()->GetKinematicsRevision());
    const auto after = Read(Node::kTranslationAxis, "X");
    EXPECT_EQ(before->m_startValue, after->m_startValue);
    EXPECT_EQ(before->m_minimum, after->m_minimum);
    EXPECT_EQ(before->m_maximum, after->m_maximum);
    EXPECT_EQ(1u, boxes.Texts().size());
}

// --- other edits ------------------------------------------------------------------

TEST_F(MachineProps, EditsGoToTheCoreAtOnce)
{
    m_controller.MachineEdit(true);
    Select("column");
    Change(View::kTextVisible, false);
    EXPECT_FALSE(Read(Node::kGeometry, "column")->m_visible);
    // The cast picks wxVariant's long constructor, the type in which the value is handed to the
    // row; the core keeps the colour as an unsigned number.
    Change(View::kTextColor, static_cast<long>(0x00336699));
    EXPECT_EQ(0x00336699u, Read(Node::kGeometry, "column")->m_color);
    Change(View::kTextTransparency, 40L);
    EXPECT_EQ(40.0f, Read(Node::kGeometry, "column")->m_transparency);

    // A new ID: the core renames, the row and the tree's label follow.
    Change(View::kTextId, wxString("upright"));
    // Reading by the new ID is itself part of the check: the node must now be found under it.
    EXPECT_EQ("upright", Read(Node::kGeometry, "upright")->m_id);
    EXPECT_EQ("upright", Row(View::kTextId)->GetValueAsString());
    EXPECT_EQ("upright", Tree().GetItemText(Tree().GetSelection()));

    // An ID of any length is kept whole.
    const std::string longId(300, 'c');
    Change(View::kTextId, wxString(longId));
    EXPECT_EQ(longId, Read(Node::kGeometry, longId)->m_id);

    // A taken ID: the core keeps the old one, and so do the row and the tree.
    Change(View::kTextId, wxString("bed"));
    // The row held the typed "bed" for a moment, so it must have been set back from the core
    // rather than left alone.
    EXPECT_EQ(longId, Row(View::kTextId)->GetValueAsString().utf8_string());
    EXPECT_EQ(longId, Tree().GetItemText(Tree().GetSelection()).utf8_string());
    EXPECT_EQ(longId, Read(Node::kGeometry, longId)->m_id);

    // A direction's coordinate; the core keeps directions of length 1.
    Select("Y");
    // A coordinate's key is its group's key with the letter added. It has no text number of its
    // own, so Change() cannot be used and the grid is called directly.
    wxPGProperty* x = m_view->FindProperty(View::Key(View::kTextDirection) + "X");
    ASSERT_NE(nullptr, x);
    List().ChangePropertyValue(x, 1.0);
    const auto y = Read(Node::kTranslationAxis, "Y");
    // Y pointed along (0, 1, 0). Setting X to 1 gives (1, 1, 0) of length 1.4142, and dividing by
    // that leaves 0.7071 in both places and 0 in Z.
    EXPECT_NEAR(0.7071, y->m_direction[0], 1e-4);
    EXPECT_NEAR(0.7071, y->m_direction[1], 1e-4);
    EXPECT_EQ(0.0f, y->m_direction[2]);
}

TEST_F(MachineProps, TheColourButtonOpensTheColourDialog)
{
    m_controller.MachineEdit(true);
    Select("column");
    uint32_t offered = 0;
    // Stands in for the colour dialog: it keeps the colour the row offers as the starting one and
    // answers with another.
    platform::kit::SetColourDialogRunner(
        [&](uint32_t initial, uint32_t& chosen)
        {
            offered = initial;
            chosen = 0x001E140A;
            return platform::kit::kKitColourOk;
        });
    auto* colour = dynamic_cast<qvVeskColorProp*>(Row(View::kTextColor));
    ASSERT_NE(nullptr, colour);
    EXPECT_EQ(GetResourceText(4, View::kSection),
              platform::kit::ToAnsi(colour->GetButtonTitle()));
    // Read before the click, which overwrites it; the dialog must have been offered this colour.
    const uint32_t before = Read(Node::kGeometry, "column")->m_color;
    ClickValueButton(colour);
    // The runner refers to the local variable offered, so it is removed before that goes out of
    // scope.
    platform::kit::SetColourDialogRunner(nullptr);
    EXPECT_EQ(before, offered);
    EXPECT_EQ(0x001E140Au, Read(Node::kGeometry, "column")->m_color);
}

// Types the text into the cell's editor and ends the edit, as the user does.
void TypeIn(wxGrid& grid, int row, int column, const wxString& text)
{
    // The editor opens on the cell under the cursor, so the cursor has to be moved first.
    grid.SetGridCursor(row, column);
    grid.EnableCellEditControl();
    wxGridCellEditor* editor = grid.GetCellEditor(row, column);
    auto* edit = dynamic_cast<wxTextCtrl*>(editor->GetWindow());
    // GetCellEditor adds a reference for the caller. It is given back before the assertion, which
    // could otherwise leave the function without doing so; the grid's own reference keeps the text
    // control alive.
    editor->DecRef();
    ASSERT_NE(nullptr, edit);
    edit->SetValue(text);
    // Closing the editor stores the text in the cell and sends the change event that starts the
    // write to the core.
    grid.DisableCellEditControl();
    PumpPending();
}

TEST_F(MachineProps, AGridEditWritesTheTwelveMatrixCells)
{
    m_controller.MachineEdit(true);
    Select("spindle");
    // A transformation is shown in the grid instead of the list, so Row() and Change() are of no
    // use here and the cells are edited through TypeIn().
    qvVeskTransformGrid& grid = *m_view->GetGrid();
    ASSERT_TRUE(grid.IsShown());
    EXPECT_FALSE(List().IsShown());
    EXPECT_EQ("spindle", grid.GetCellValue(0, 1));
    int rows = 0;
    int columns = 0;
    grid.GetCellSize(0, 1, &rows, &columns);
    // The ID's cell spans the four matrix columns, 1 to 4.
    EXPECT_EQ(4, columns);
    // Matrix row r and column c are at grid cell (2 + r, 1 + c), so (4, 4) is row 2, column 3,
    // stored as m_matrix[11].
    EXPECT_EQ("-150.000000", grid.GetCellValue(4, 4));
    EXPECT_EQ(qvVeskTransformGridItem::kRight, grid.GetItem(2, 0)->GetItemAlignment());
    EXPECT_EQ(qvVeskTransformGridItem::kLeft, grid.GetItem(0, 0)->GetItemAlignment());
    EXPECT_EQ(qvVeskTransformGridItem::kCentred, grid.GetItem(3, 3)->GetItemAlignment());
    EXPECT_TRUE(grid.IsReadOnly(1, 2));
    EXPECT_FALSE(grid.IsReadOnly(2, 1));

    // Every cell typed anew, the last through the cell's editor: the change
    // of one cell writes all twelve.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            grid.SetCellValue(2 + r, 1 + c, wxString::Format("%d.5", 10 * r + c));
    // SetCellValue above sends no change event, so the core has seen none of those values yet.
    // This one edit replaces the 23.5 in the last cell and must carry the other eleven along.
    TypeIn(grid, 4, 4, "-7.25");
    const auto spindle = Read(Node::kTransformation, "spindle");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            // For example r = 1, c = 2 was typed as 12.5 in grid cell (3, 3) and is expected in
            // m_matrix[6]. These halves and quarters are exact in float, so no tolerance is
            // needed.
            EXPECT_EQ(r == 2 && c == 3 ? -7.25f : 10.0f * r + c + 0.5f, spindle->m_matrix[4 * r + c]);
        }
    // The matrix's fourth row is not among the twelve cells, so it must keep its 0 and 1 through
    // the write.
    EXPECT_EQ(0.0f, spindle->m_matrix[12]);
    EXPECT_EQ(1.0f, spindle->m_matrix[15]);

    // The ID's cell renames.
    TypeIn(grid, 0, 1, "quill");
    EXPECT_EQ("quill", Read(Node::kTransformation, "quill")->m_id);
    EXPECT_EQ("quill", grid.GetCellValue(0, 1));
    EXPECT_EQ("quill", Tree().GetItemText(Tree().GetSelection()));
}

// --- the bar --------------------------------------------------------------------

TEST_F(MachineProps, TheFirstEditSplitsTheBarAndLaterOnesKeepTheUsersSplit)
{
    // The bar has to be on the screen before its heights and its children's visibility mean
    // anything, so the test waits for that.
    m_frame->Show();
    m_frame->ActivatePane(qvVeskFrame::kPaneMachineBar);
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_bar->IsShownOnScreen(); }));
    qvVeskSplitter& splitter = *m_bar->GetSplitter();
    // Row 0 of the splitter holds the tree and row 1 the properties. GetHiddenRow gives the hidden
    // row, or -1 when both are shown.
    EXPECT_EQ(1, splitter.GetHiddenRow());
    EXPECT_FALSE(m_view->IsShown());

    // Outside the edit mode a selection leaves the properties as they are.
    Select("X");
    // The selection is not lost: the view takes up this same node when the edit mode is entered
    // below.
    EXPECT_EQ(nullptr, m_view->GetNode());
    EXPECT_EQ(0u, List().GetRoot()->GetChildCount());

    m_controller.MachineEdit(true);
    const int height = m_bar->GetClientSize().y;
    EXPECT_EQ(-1, splitter.GetHiddenRow());
    EXPECT_TRUE(m_view->IsShown());
    // The first time, the tree gets two thirds, rounded down: a height of 400 gives 266. The same
    // order of multiplying and dividing is needed here, as 2 / 3 alone is 0 in whole numbers.
    EXPECT_EQ(height * 2 / 3, splitter.GetRowHeight(0));
    EXPECT_EQ(height * 2 / 3, m_bar->GetTreeView()->GetSize().y);
    // Entering shows the selected node.
    ASSERT_NE(nullptr, m_view->GetNode());
    EXPECT_EQ("X", m_view->GetNode()->m_id);

    m_controller.MachineEdit(false);
    EXPECT_EQ(1, splitter.GetHiddenRow());
    EXPECT_FALSE(m_view->IsShown());

    // The user's split stays for the next time.
    splitter.SetRowInfo(0, 40);
    m_controller.MachineEdit(true);
    // The two-thirds split must not be applied again, or the 40 set while the properties were
    // hidden would be lost.
    EXPECT_EQ(40, splitter.GetRowHeight(0));
    EXPECT_EQ(40, m_bar->GetTreeView()->GetSize().y);
    m_controller.MachineEdit(false);
}

TEST_F(MachineProps, AnInvalidatedDefinitionEmptiesTheProperties)
{
    m_controller.MachineEdit(true);
    Select("column");
    ASSERT_NE(nullptr, m_view->GetNode());
    // Building the tree again replaces its nodes, so the view must let go of the one it points to
    // and clear the rows made from it.
    m_controller.OnMachineDefinitionInvalidatedNotification();
    EXPECT_EQ(nullptr, m_view->GetNode());
    EXPECT_EQ(0u, List().GetRoot()->GetChildCount());
    // The tree was built again from the core.
    EXPECT_TRUE(Tree().GetRootItem().IsOk());
}

TEST_F(MachineProps, ACoreThatRefusesAnEditIsReportedOnceAndTheTreeFollowsIt)
{
    m_controller.MachineEdit(true);
    // The view now holds a node that the next step removes from the core only, so tree and rows
    // still show it when the edit is made.
    Select("column");
    // The node goes from the core behind the tree's back.
    m_core->GetMDef()->RemoveNode(*Read(Node::kGeometry, "column"));
    qvguitest::BoxRecorder boxes;
    Change(View::kTextVisible, false);
    // The tree may be brought up to date after the edit has returned, so the test waits until the
    // view has dropped the node before it counts the boxes.
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_view->GetNode() == nullptr; }));
    EXPECT_EQ(1u, boxes.Texts().size());
    // The tree must lose the removed node but keep the others, for which "head" serves as the
    // sample.
    EXPECT_FALSE(m_bar->GetTreeView()->FindItemByName(Tree().GetRootItem(), "column").IsOk());
    EXPECT_TRUE(m_bar->GetTreeView()->FindItemByName(Tree().GetRootItem(), "head").IsOk());
}

TEST_F(MachineProps, ANodeTheTreeLetsGoIsDroppedOutsideTheEditModeToo)
{
    m_controller.MachineEdit(true);
    Select("column");
    ASSERT_NE(nullptr, m_view->GetNode());
    // Leaving the edit mode hides the properties, yet the view must still hear when the tree gives
    // up the node it showed.
    m_controller.MachineEdit(false);
    // A new machine: the tree's items and their nodes go.
    LoadMachine("mill4x.xml");
    EXPECT_EQ(nullptr, m_view->GetNode());
    // Entering shows the selected node and leaving hides the view again; both must work after the
    // old machine's nodes are gone.
    m_controller.MachineEdit(true);
    m_controller.MachineEdit(false);
}

} // namespace
} // namespace test_machine_props
