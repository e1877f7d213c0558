// Draws the contact sheet of the GUI's images: every command's six images
// (small and large; normal, highlighted, disabled) with a large rendering and
// the command's text, then the icons of the windows. The images come through
// the GUI's own loader, so the sheet shows what the toolbars show.
//
//   cmake --build build --target qvMakeImageSheet
//   scripts/with-display build/gui/qvMakeImageSheet doc/command-images.png [texts file]
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"

#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

const int kColumns = 3;
const int kCellWidth = 420;
const int kCellHeight = 60;
const int kMargin = 12;
const int kZoom = 48;

struct Icon
{
    int id;
    const char* name;
};

// The images outside the command table, by the window that shows them.
const Icon kIcons[] = {
    {318, "report: none"},
    {319, "report: events"},
    {320, "report: spare"},
    {321, "report: collisions"},
    {322, "report: spare"},
    {323, "report: over limit"},
    {324, "report: under limit"},
    {325, "report: invalid values"},
    {326, "report: spare"},
    {327, "report: shank"},
    {328, "report: holder"},
    {329, "report: cutting in rapid"},
    {330, "report: spare"},
    {331, "report: gouges"},
    {647, "tree: machine"},
    {632, "tree: machine, selected"},
    {643, "tree: linear axis"},
    {634, "tree: linear axis, selected"},
    {644, "tree: rotary axis"},
    {635, "tree: rotary axis, selected"},
    {640, "tree: geometry"},
    {633, "tree: geometry, selected"},
    {627, "tree: tool"},
    {638, "tree: tool, selected"},
    {625, "tree: transformation"},
    {636, "tree: transformation, selected"},
    {628, "tree: workpiece"},
    {639, "tree: workpiece, selected"},
    {646, "tree: stock"},
    {645, "tree: stock, selected"},
    {626, "tree: tool path"},
    {637, "tree: tool path, selected"},
    {630, "tree: initial stock"},
    {641, "tree: initial stock, selected"},
    {631, "tree: collision check"},
    {642, "tree: collision check, selected"},
    {629, "tree: fixture"},
    {649, "tree: fixture, selected"},
    {312, "window: report"},
    {309, "window: machine"},
    {404, "window: statistics"},
    {444, "window: tool path analysis"},
    {310, "window: move list"},
    {313, "window: axis sliders"},
    {314, "window: move slider"},
    {445, "window: simulation"},
    {983, "statistics: time"},
    {982, "statistics: feed time"},
    {981, "statistics: rapid time"},
    {986, "statistics: distance"},
    {985, "statistics: feed distance"},
    {984, "statistics: rapid distance"},
    {658, "operation list: ordinary, current"},
    {133, "move list: kinds"},
};

// The drawing of an id at a size of its own, through the same renderer.
wxBitmap Zoomed(int id, int size)
{
    const qvVeskGuiResource resource = FindGuiResource(kSvgResourceType, static_cast<unsigned>(id));
    if (resource.data == nullptr)
        return wxBitmap();
    const std::string text(reinterpret_cast<const char*>(resource.data), resource.size);
    return wxBitmapBundle::FromSVG(text.c_str(), wxSize(size, size)).GetBitmap(wxSize(size, size));
}

void DrawImage(wxDC& dc, int id, int x, int y)
{
    wxImage image;
    if (LoadGuiPng(id, image))
        dc.DrawBitmap(wxBitmap(image), x, y, true);
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: qvMakeImageSheet <sheet.png> [texts file]\n");
        return 2;
    }
    if (!platform::kit::AcquireWx())
    {
        std::fprintf(stderr, "qvMakeImageSheet: wx does not start (no display?)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    if (argc > 2)
        GetGuiResourceDll().SetFile(argv[2]);

    std::vector<const qvVeskCommandRecord*> commands;
    for (const qvVeskCommandRecord& record : GetCommandTable())
        if (record[kColumnSmallNormal] != -1)
            commands.push_back(&record);
    const int commandRows = (static_cast<int>(commands.size()) + kColumns - 1) / kColumns;
    const int iconCount = static_cast<int>(sizeof(kIcons) / sizeof(kIcons[0]));
    const int iconRows = (iconCount + kColumns - 1) / kColumns;
    const int width = 2 * kMargin + kColumns * kCellWidth;
    const int height = 3 * kMargin + (commandRows + iconRows) * kCellHeight;

    wxBitmap sheet(width, height, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetTextForeground(wxColour(32, 32, 32));
        wxFont font = dc.GetFont();
        font.SetPointSize(9);
        dc.SetFont(font);
        for (size_t n = 0; n < commands.size(); ++n)
        {
            const qvVeskCommandRecord& record = *commands[n];
            const int x = kMargin + static_cast<int>(n % kColumns) * kCellWidth;
            const int y = kMargin + static_cast<int>(n / kColumns) * kCellHeight;
            if (n / kColumns % 2 == 1)
            {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(wxColour(242, 245, 248)));
                dc.DrawRectangle(x, y, kCellWidth, kCellHeight);
            }
            const wxBitmap zoomed = Zoomed(record[kColumnLargeNormal], kZoom);
            if (zoomed.IsOk())
                dc.DrawBitmap(zoomed, x + 4, y + 6, true);
            for (int k = 0; k < 3; ++k)
            {
                DrawImage(dc, record[kColumnSmallNormal + k], x + 60 + 20 * k, y + 10);
                DrawImage(dc, record[kColumnLargeNormal + k], x + 60 + 28 * k, y + 30);
            }
            const std::string text = GetCommandText(record[kColumnCommand]);
            dc.DrawText(platform::kit::FromAnsi(text), x + 150, y + 12);
            dc.SetTextForeground(wxColour(110, 110, 110));
            dc.DrawText(wxString::Format("command %d", record[kColumnCommand]), x + 150, y + 32);
            dc.SetTextForeground(wxColour(32, 32, 32));
        }
        const int top = 2 * kMargin + commandRows * kCellHeight;
        dc.SetPen(wxPen(wxColour(160, 160, 160)));
        dc.DrawLine(kMargin, top - kMargin / 2, width - kMargin, top - kMargin / 2);
        for (int n = 0; n < iconCount; ++n)
        {
            const int x = kMargin + n % kColumns * kCellWidth;
            const int y = top + n / kColumns * kCellHeight;
            wxImage image;
            if (LoadGuiPng(kIcons[n].id, image))
            {
                // As their windows show them: magenta is clear.
                if (!image.HasAlpha())
                    image.SetMaskColour(255, 0, 255);
                // Enlarged without smoothing, as the window shows its pixels.
                const double scale = image.GetWidth() > 20 ? 1.5 : 2.5;
                wxImage large = image.Scale(static_cast<int>(image.GetWidth() * scale),
                                            static_cast<int>(image.GetHeight() * scale),
                                            wxIMAGE_QUALITY_NEAREST);
                dc.DrawBitmap(wxBitmap(large), x + 4, y + 6, true);
                dc.DrawBitmap(wxBitmap(image), x + 100, y + 10, true);
            }
            dc.DrawText(wxString::FromUTF8(kIcons[n].name), x + 150, y + 12);
            dc.SetTextForeground(wxColour(110, 110, 110));
            dc.DrawText(wxString::Format("image %d", kIcons[n].id), x + 150, y + 32);
            dc.SetTextForeground(wxColour(32, 32, 32));
        }
    }
    if (!sheet.SaveFile(wxString::FromUTF8(argv[1]), wxBITMAP_TYPE_PNG))
    {
        std::fprintf(stderr, "qvMakeImageSheet: cannot write %s\n", argv[1]);
        status = 1;
    }
    else
        std::printf("%zu commands and %d icons drawn into %s\n", commands.size(), iconCount,
                    argv[1]);
    sheet = wxBitmap();
    platform::kit::ReleaseWx();
    return status;
}
