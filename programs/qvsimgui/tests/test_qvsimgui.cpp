// qvsimgui as its users run it: the refusals of its command line, a run that
// plays a CL file and takes the GUI's picture, commands, a machine the GUI
// cannot read, and the GUI inside the program's own window.
#include "programs/qvsim/tests/qvNcFileFigures.h"
#include "testing/qvInterfaceLanguage.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <wx/image.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test_qvsimgui
{
namespace
{

namespace fs = std::filesystem;

const std::string kProgram = QV_SIMGUI_PATH;
const std::string kMachine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
const std::string kCL = std::string(QV_QVSIM_DATA_DIR) + "/table5x.cl";
const std::string kSquares = std::string(QV_QVSIM_DATA_DIR) + "/square5x.cl";
// The scene's background, plain, so that the picture tells it from what is drawn.
const char* const kBackgroundKeys = "bggradientenabled=0\nbgred=0.2\nbggreen=0.4\nbgblue=0.2\n";
// By time the jobs take minutes of machining: the runs play at the top speed.
const char* const kSpeedKey = "simspeed=11\n";
const unsigned char kBackground[3] = {51, 102, 51};
const int kColourTolerance = 3;
// Brighter than this in no channel: a face without light.
const int kBlack = 20;
const double kRunSeconds = 120;

struct Result
{
    int status = -1;
    std::string output;
    std::string errors;
};

// A run in its own settings home, its settings file in the given folder.
class SimGuiTest : public ::testing::Test
{
protected:
    std::string Settings(const std::string& extra = "")
    {
        const std::string file = m_home.File("gui_settings.ini");
        qvtest::WriteFileBytes(file,
                               std::string("[startup]\n") + kBackgroundKeys + kSpeedKey + extra);
        return file;
    }

    // The verifier is the one the program finds unless a variable names one.
    // The GUI speaks English unless a locale is given.
    Result Run(const std::vector<std::string>& arguments, const std::string& program = kProgram,
               const std::string& verifier = "", const std::string& lang = "C.UTF-8") const
    {
        std::vector<std::string> all = {program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        qvtest::ChildProgram child(all, {"QV_SETTINGS_HOME=" + m_home.Path(),
                                         "QV_VERIFIER_LIBRARY=" + verifier,
                                         "LC_ALL=", "LC_MESSAGES=", "LANG=" + lang});
        Result result;
        result.status = child.Wait(kRunSeconds);
        result.output = child.GetOutput();
        result.errors = child.GetErrors();
        return result;
    }

    // The program's own lines on stderr.
    static std::vector<std::string> OwnErrors(const std::string& errors)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < errors.size())
        {
            const size_t end = errors.find('\n', start);
            const std::string line = errors.substr(start, end - start);
            if (line.rfind("qvsimgui: ", 0) == 0)
                lines.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }

    static bool Has(const std::string& text, const std::string& line)
    {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    qvtest::TempSettingsHome m_home;
    qvtest::TempFolder m_work;
};

TEST_F(SimGuiTest, RefusalsAreOneLineAndStatusOne)
{
    const std::string missing = m_work.File("missing.xml");
    const std::string folder = m_work.Path();
    // A program whose GUI library beside it is no library.
    const std::string copied = m_work.File("qvsimgui");
    fs::copy_file(kProgram, copied);
    qvtest::WriteFileBytes(m_work.File("libqvVeskDefGui.so"), "not a library");
    const std::string fresh = m_work.File("fresh.ini");

    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string text;
        std::string program;
    } cases[] = {
        {"UnknownOption", {"--bogus"}, "unknown option \"--bogus\" (see --help)", kProgram},
        {"MissingValue", {"--run", "--machine"}, "--machine needs a value", kProgram},
        {"EmptyValue", {"--settings", ""}, "--settings needs a non-empty value", kProgram},
        {"UnknownMode",
         {"--mode", "fast"},
         "--mode must be kinematic, toolpath or material, not \"fast\"",
         kProgram},
        {"CommandNotANumber",
         {"--command", "0x10"},
         "--command needs a command id from 1 to 65535, not \"0x10\"",
         kProgram},
        {"CommandOutOfRange",
         {"--command", "65536"},
         "--command needs a command id from 1 to 65535, not \"65536\"",
         kProgram},
        {"MissingMachine",
         {"--machine", missing},
         "cannot read machine " + missing + ": no such file",
         kProgram},
        {"MachineIsAFolder",
         {"--machine", folder},
         "cannot read machine " + folder + ": not a file",
         kProgram},
        {"MissingNC",
         {"--machine", kMachine, "--nc", missing},
         "cannot read NC file " + missing + ": no such file",
         kProgram},
        {"NCWithoutAMachine",
         {"--settings", fresh, "--nc", kCL},
         "--nc needs a machine (--machine, or machinefile in the settings)",
         kProgram},
        {"ScreenshotIntoAMissingFolder",
         {"--screenshot", m_work.File("none/shot.png")},
         "cannot write the screenshot " + m_work.File("none/shot.png") + ": no folder " +
             m_work.File("none"),
         kProgram},
        // The loader's own words follow.
        {"LibraryNotLoadable",
         {"--settings", m_work.File("library.ini")},
         "cannot load the GUI library " + m_work.File("libqvVeskDefGui.so") + ": ",
         copied},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Result result = Run(c.arguments, c.program);
        EXPECT_EQ(1, result.status);
        ASSERT_FALSE(result.errors.empty());
        EXPECT_EQ(1, std::count(result.errors.begin(), result.errors.end(), '\n')) << result.errors;
        if (c.text.back() == ' ')
            EXPECT_EQ(0u, result.errors.rfind("qvsimgui: " + c.text, 0)) << result.errors;
        else
            EXPECT_EQ("qvsimgui: " + c.text + "\n", result.errors);
    }
    // Refused before the GUI: no settings were written.
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(m_work.File("library.ini")));
}

TEST_F(SimGuiTest, HelpNamesEveryOption)
{
    const Result result = Run({"--help"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(0u, result.output.rfind("usage: qvsimgui", 0));
    for (const char* option : {"--machine", "--nc", "--settings", "--mode", "--run", "--command",
                               "--screenshot", "--exit-when-done", "--in-window"})
        EXPECT_NE(std::string::npos, result.output.find(option)) << option;
}

TEST_F(SimGuiTest, ARunOfACLFileEndsWithThePictureOfItsToolPath)
{
    const std::string settings = Settings();
    const std::string shot = m_work.File("out.png");
    const Result result = Run({"--settings", settings, "--machine", kMachine, "--nc", kCL, "--run",
                               "--screenshot", shot, "--exit-when-done"});
    ASSERT_EQ(0, result.status) << result.errors;
    EXPECT_TRUE(OwnErrors(result.errors).empty()) << result.errors;
    EXPECT_TRUE(Has(result.output, "machine: " + kMachine)) << result.output;
    EXPECT_TRUE(Has(result.output, "NC input: " + kCL + ", 1 operations")) << result.output;
    EXPECT_TRUE(Has(result.output, "simulation: stopped")) << result.output;
    // The start-up keys of the run, as the GUI keeps them.
    const std::string text = qvtest::ReadFileBytes(settings);
    for (const std::string& key : {"machinefile=" + kMachine, "ncfile=" + kCL,
                                   std::string("autoload=1"), std::string("autostart=1")})
        EXPECT_TRUE(Has(text, key)) << key;

    wxImage::AddHandler(new wxPNGHandler);
    wxImage picture;
    const bool loaded = picture.LoadFile(shot, wxBITMAP_TYPE_PNG);
    // This process never cleans wx up: its handler list goes here.
    wxImage::CleanUpHandlers();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(Has(result.output, "screenshot: " + shot + " (" +
                                       std::to_string(picture.GetWidth()) + "x" +
                                       std::to_string(picture.GetHeight()) + ")"));
    // The view is where the background is; inside it, what differs is the
    // scene: the machine's outline and the tool path.
    const auto isBackground = [&picture](int x, int y)
    {
        const unsigned char colour[3] = {picture.GetRed(x, y), picture.GetGreen(x, y),
                                         picture.GetBlue(x, y)};
        for (int i = 0; i < 3; ++i)
            if (std::abs(colour[i] - kBackground[i]) > kColourTolerance)
                return false;
        return true;
    };
    long background = 0;
    wxRect view(picture.GetWidth(), picture.GetHeight(), 0, 0);
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (isBackground(x, y))
            {
                ++background;
                view.Union(wxRect(x, y, 1, 1));
            }
    long scene = 0;
    for (int y = view.GetTop(); y <= view.GetBottom(); ++y)
        for (int x = view.GetLeft(); x <= view.GetRight(); ++x)
            scene += isBackground(x, y) ? 0 : 1;
    EXPECT_GT(background, 100000) << "background pixels";
    EXPECT_GT(scene, 500) << "scene pixels";
}

TEST_F(SimGuiTest, CommandsRunInOrderAndOneTheGuiCannotRunFailsTheRun)
{
    const std::string settings = Settings();
    const Result result =
        Run({"--settings", settings, "--machine", kMachine, "--nc", kCL, "--mode", "kinematic",
             "--command", "35916", "--command", "99", "--exit-when-done"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(std::vector<std::string>{"qvsimgui: the GUI did not run command 99 (no such "
                                       "command, or not enabled)"},
              OwnErrors(result.errors));
    const size_t first = result.output.find("command 35916: ran\n");
    EXPECT_NE(std::string::npos, first) << result.output;
    EXPECT_GT(result.output.find("command 99: not run\n"), first) << result.output;
    // Loaded without --run, the input waits; the GUI ran and kept the mode asked for.
    const std::string text = qvtest::ReadFileBytes(settings);
    EXPECT_TRUE(Has(text, "autostart=0"));
    EXPECT_TRUE(Has(text, "simmode=kinematic"));
    EXPECT_TRUE(Has(result.output, "simulation: stopped"));
}

TEST_F(SimGuiTest, AMachineTheGuiCannotReadFailsTheRun)
{
    const std::string machine = m_work.File("broken.xml");
    qvtest::WriteFileBytes(machine, "<machine");
    const Result result = Run({"--settings", Settings(), "--machine", machine, "--exit-when-done"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(std::vector<std::string>{"qvsimgui: the GUI could not load the machine " + machine},
              OwnErrors(result.errors))
        << result.errors;
}

// The program's windows on the display, found by the child's process id.
struct Windows
{
    qvtest::XWindowState host;
    qvtest::XWindowState gui;
    bool found = false;
};

Windows FindWindows(qvtest::XDisplay& display, long process)
{
    Windows windows;
    bool host = false;
    bool gui = false;
    for (const qvtest::XWindowState& window : display.FindWindowsOf(process))
    {
        if (window.title == "qvsimgui")
        {
            windows.host = window;
            host = true;
        }
        else
        {
            windows.gui = window;
            gui = true;
        }
    }
    windows.found = host && gui;
    return windows;
}

// The rectangle of a report line "NAME: x,y wxh".
bool ReadRect(const std::string& output, const std::string& name, int (&rect)[4])
{
    std::smatch match;
    const std::regex line(name + ": (-?\\d+),(-?\\d+) (\\d+)x(\\d+)\n");
    if (!std::regex_search(output, match, line))
        return false;
    for (int i = 0; i < 4; ++i)
        rect[i] = std::stoi(match[i + 1].str());
    return true;
}

TEST_F(SimGuiTest, InItsWindowTheGuiCoversTheHostsClientAreaAndItsExitClosesTheHost)
{
    qvtest::XDisplay display;
    ASSERT_TRUE(display.IsOpen());
    std::vector<std::string> arguments = {kProgram, "--settings", Settings(), "--machine",
                                          kMachine, "--nc",       kCL,        "--in-window"};
    qvtest::ChildProgram child(arguments, {"QV_SETTINGS_HOME=" + m_home.Path()});
    ASSERT_TRUE(child.IsStarted());
    int area[4] = {};
    int gui[4] = {};
    Windows windows;
    bool covers = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!covers && child.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Both known once the GUI has started in the host's window.
        const std::string output = child.GetOutput();
        if (!ReadRect(output, "host client area", area) || !ReadRect(output, "GUI window", gui))
            continue;
        windows = FindWindows(display, child.GetId());
        covers = windows.found && windows.gui.x == area[0] && windows.gui.y == area[1] &&
                 windows.gui.width == area[2] && windows.gui.height == area[3];
    }
    ASSERT_TRUE(covers) << child.GetOutput() << child.GetErrors() << " gui " << windows.gui.x << ","
                        << windows.gui.y << " " << windows.gui.width << "x" << windows.gui.height;
    // The host's status bar stays below its client area, outside the GUI.
    EXPECT_EQ(windows.host.x, windows.gui.x);
    EXPECT_EQ(windows.host.width, windows.gui.width);
    EXPECT_LT(windows.gui.height, windows.host.height);
    EXPECT_EQ(std::vector<int>(area, area + 4), std::vector<int>(gui, gui + 4));

    // Closed as its user would, the host lets the GUI go first and ends well.
    ASSERT_TRUE(display.RequestClose(windows.host.id));
    EXPECT_EQ(0, child.Wait(30)) << child.GetErrors();
    EXPECT_TRUE(Has(child.GetOutput(), "simulation: stopped")) << child.GetOutput();
}

TEST_F(SimGuiTest, TheGuisExitAsksTheHostInWhoseWindowItIsToClose)
{
    // The exit toolbar's command posts the close request to the host.
    const Result result = Run({"--settings", Settings("allowexittoolbar=1\n"), "--machine",
                               kMachine, "--in-window", "--command", "36269"});
    EXPECT_EQ(0, result.status) << result.errors;
    EXPECT_TRUE(Has(result.output, "command 36269: ran")) << result.output;
}

// A line of the report that starts with the text, without its end; empty
// when there is none.
std::string LineOf(const std::string& output, const std::string& start)
{
    const size_t at = ("\n" + output).find("\n" + start);
    if (at == std::string::npos)
        return std::string();
    return output.substr(at, output.find('\n', at) - at);
}

// Material mode on each test machine of three and five axes, run from the
// build tree with the verifier the program finds there: the stock is cut,
// and where the report says the stock lies on the window, the picture shows
// it lit, with no black face.
TEST_F(SimGuiTest, MaterialModeCutsTheStockAndShowsItLitOnEveryMachine)
{
    const std::string machines = QV_MACHINES_DIR;
    const std::string qvsim = QV_QVSIM_DATA_DIR;
    const struct
    {
        const char* name;
        std::string machine;
        std::string nc;
        // Whether the job's tool meets the stock.
        bool cuts;
    } cases[] = {
        {"3-axis small", qvsim + "/mill3x_small.xml", qvsim + "/pocket3x.cl", true},
        {"5-axis table-table small", qvsim + "/mill5x_table.xml", qvsim + "/table5x.cl", true},
        // The machine's own stock, away from the squares' path.
        {"3-axis", machines + "/mill3x.xml", kSquares, false},
        {"5-axis head-head", machines + "/mill5x_hh.xml", kSquares, true},
        {"5-axis head-table", machines + "/mill5x_ht.xml", kSquares, true},
        {"5-axis table-table", machines + "/mill5x_tt.xml", kSquares, true},
    };
    wxImage::AddHandler(new wxPNGHandler);
    // This process never cleans wx up: its handler list goes at the end,
    // whichever case ends the test.
    struct Handlers
    {
        ~Handlers() { wxImage::CleanUpHandlers(); }
    } handlers;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string shot = m_work.File("material.png");
        const Result result =
            Run({"--settings", Settings(), "--machine", c.machine, "--nc", c.nc, "--mode",
                 "material", "--run", "--screenshot", shot, "--exit-when-done"});
        ASSERT_EQ(0, result.status) << result.errors;
        EXPECT_TRUE(Has(result.output, "verification: on")) << result.output;
        const std::string removed = LineOf(result.output, "removed volume: ");
        ASSERT_FALSE(removed.empty()) << result.output;
        const double volume = std::stod(removed.substr(std::string("removed volume: ").size()));
        if (c.cuts)
            EXPECT_GT(volume, 100.0);
        else
            EXPECT_EQ(0.0, volume);
        int view[4] = {};
        int stock[4] = {};
        ASSERT_TRUE(ReadRect(result.output, "view", view)) << result.output;
        ASSERT_TRUE(ReadRect(result.output, "workpiece on screen", stock)) << result.output;
        // The stock lies in the view.
        EXPECT_GE(stock[0], view[0]);
        EXPECT_GE(stock[1], view[1]);
        EXPECT_LE(stock[0] + stock[2], view[0] + view[2]);
        EXPECT_LE(stock[1] + stock[3], view[1] + view[3]);
        EXPECT_GT(stock[2] * stock[3], 50);
        wxImage picture;
        ASSERT_TRUE(picture.LoadFile(shot, wxBITMAP_TYPE_PNG));
        long black = 0;
        long lit = 0;
        for (int y = stock[1]; y < stock[1] + stock[3]; ++y)
            for (int x = stock[0]; x < stock[0] + stock[2]; ++x)
            {
                const int r = picture.GetRed(x, y);
                const int g = picture.GetGreen(x, y);
                const int b = picture.GetBlue(x, y);
                const bool background = std::abs(r - kBackground[0]) <= kColourTolerance &&
                                        std::abs(g - kBackground[1]) <= kColourTolerance &&
                                        std::abs(b - kBackground[2]) <= kColourTolerance;
                if (std::max({r, g, b}) <= kBlack)
                    ++black;
                else if (!background)
                    ++lit;
            }
        EXPECT_EQ(0, black);
        EXPECT_GT(lit, stock[2] * stock[3] / 3);
    }
}

// A closed mesh as binary STL: 80 bytes of header, the count, then per
// triangle its unit normal by the winding and three corners.
void WriteStl(const std::string& path, const std::vector<std::array<float, 9>>& triangles)
{
    std::string bytes(80, ' ');
    const auto put = [&bytes](const void* data, size_t size)
    { bytes.append(static_cast<const char*>(data), size); };
    const uint32_t count = static_cast<uint32_t>(triangles.size());
    put(&count, sizeof count);
    for (const std::array<float, 9>& t : triangles)
    {
        const float a[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
        const float b[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
        float normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                           a[0] * b[1] - a[1] * b[0]};
        const float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (float& n : normal)
            n /= length;
        const uint16_t attribute = 0;
        put(normal, sizeof normal);
        put(t.data(), 9 * sizeof(float));
        put(&attribute, sizeof attribute);
    }
    qvtest::WriteFileBytes(path, bytes);
}

// A prism along y over a polygon of the xz plane, counter-clockwise seen
// from -y, capped by fans from the given corner of each cap.
std::vector<std::array<float, 9>> XzPrism(const std::vector<std::array<float, 2>>& polygon,
                                          float y0, float y1,
                                          const std::vector<std::array<int, 3>>& cap)
{
    std::vector<std::array<float, 9>> triangles;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        const std::array<float, 2>& a = polygon[i];
        const std::array<float, 2>& b = polygon[(i + 1) % n];
        // Outward with the polygon counter-clockwise in (x, z) seen from -y.
        triangles.push_back({a[0], y0, a[1], b[0], y1, b[1], b[0], y0, b[1]});
        triangles.push_back({a[0], y0, a[1], a[0], y1, a[1], b[0], y1, b[1]});
    }
    for (const std::array<int, 3>& t : cap)
    {
        const std::array<float, 2>& p = polygon[t[0]];
        const std::array<float, 2>& q = polygon[t[1]];
        const std::array<float, 2>& r = polygon[t[2]];
        triangles.push_back({p[0], y0, p[1], q[0], y0, q[1], r[0], y0, r[1]});
        triangles.push_back({p[0], y1, p[1], r[0], y1, r[1], q[0], y1, q[1]});
    }
    return triangles;
}

// What a pixel of the cut top shows, by its hue: lighting scales the channels
// alike, so their ratios tell the colours apart.
enum class Shown
{
    kGouge,
    kInTolerance,
    kExcess,
    kCut,
    kOther
};

Shown Classify(int r, int g, int b)
{
    const int top = std::max({r, g, b});
    if (top < 60)
        return Shown::kOther;
    if (r == top && g < r / 3 && b < r / 3)
        return Shown::kGouge;
    if (g == top && r < g / 2 && b < g / 2)
        return Shown::kInTolerance;
    if (b == top && r < b / 2)
        return g * 100 < b * 45 ? Shown::kExcess : Shown::kCut;
    return Shown::kOther;
}

const char* Name(Shown shown)
{
    switch (shown)
    {
    case Shown::kGouge:
        return "gouge";
    case Shown::kInTolerance:
        return "in tolerance";
    case Shown::kExcess:
        return "excess";
    case Shown::kCut:
        return "cut";
    default:
        return "other";
    }
}

// A box of stock 40 x 40 x 20 faced flat at z = 15 by a flat D10 in rows
// across it; the target part steps over x: its top is 1 below the cut for
// x < 13 (excess left), at the cut for 13 < x < 27, 1 above it beyond 27 (a
// gouge). Seen from above, the top shows the three colours in three bands
// from left to right; without a target it shows the cut colour throughout.
TEST_F(SimGuiTest, WithATargetTheCutShowsGougeToleranceAndExcessInTheirColours)
{
    WriteStl(m_work.File("stock_box.stl"),
             XzPrism({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, 0, 40, {{0, 1, 2}, {0, 2, 3}}));
    WriteStl(m_work.File("stepped_part.stl"),
             XzPrism({{0, 0}, {40, 0}, {40, 16}, {27, 16}, {27, 15}, {13, 15}, {13, 14}, {0, 14}},
                     0, 40, {{0, 1, 6}, {0, 6, 7}, {1, 5, 6}, {1, 4, 5}, {1, 3, 4}, {1, 2, 3}}));
    // mill3x_small: the tip is 100 below (X, Y, Z), the part frame at
    // (200, 150, -350).
    std::ostringstream cl;
    cl << "QV_UNITS_METRIC 1\nQV_OP_START\nQV_OP_NUMBER 1\nQV_OP_COMMENT \"face\"\n"
          "QV_TOOL_NUMBER 1\nQV_TOOL_COMMENT \"flat D10\"\nQV_TOOL_DEF_APT 10 20 30 0 0 0 0\n"
          "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\nQV_TOOL_LEN_COMPENSATION 0\n";
    int block = 1;
    cl << "QV_MACHMOVE RAPID X185.000 Y150.000 Z-220.000 BLK" << block++ << "\n";
    for (int row = 0; row <= 7; ++row)
    {
        const int y = 150 + 6 * row;
        const int from = row % 2 == 0 ? 185 : 255;
        const int to = row % 2 == 0 ? 255 : 185;
        cl << "QV_MACHMOVE FEED X" << from << ".000 Y" << y << ".000 Z-235.000 F2000 BLK" << block++
           << "\n";
        cl << "QV_MACHMOVE FEED X" << to << ".000 Y" << y << ".000 Z-235.000 F2000 BLK" << block++
           << "\n";
    }
    cl << "QV_MACHMOVE RAPID X185.000 Y192.000 Z-220.000 BLK" << block++ << "\nQV_OP_END\n";
    const std::string nc = m_work.File("face.cl");
    qvtest::WriteFileBytes(nc, cl.str());

    const std::string small =
        qvtest::ReadFileBytes(std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml");
    const std::string plainWorkpiece =
        "<geometry name=\"workpiece\" objtype=\"workpiece\" clrr=\"0.7\" clrg=\"0.7\" "
        "clrb=\"0.7\" alpha=\"0.0\" reflectivity=\"0.0\" />";
    ASSERT_NE(std::string::npos, small.find(plainWorkpiece));
    const std::string stock = "<geometry name=\"stock\" objtype=\"stock\" geo=\"stock_box.stl\" "
                              "clrr=\"0.8\" clrg=\"0.7\" clrb=\"0.45\" alpha=\"0.0\" "
                              "reflectivity=\"0.0\" />";
    const std::string target = "<geometry name=\"workpiece\" objtype=\"workpiece\" "
                               "geo=\"stepped_part.stl\" clrr=\"0.75\" clrg=\"0.75\" "
                               "clrb=\"0.75\" alpha=\"0.0\" reflectivity=\"0.0\" />";
    const struct
    {
        const char* name;
        std::string nodes;
        Shown bands[3];
    } cases[] = {
        {"with a target", stock + target, {Shown::kExcess, Shown::kInTolerance, Shown::kGouge}},
        {"without a target", stock, {Shown::kCut, Shown::kCut, Shown::kCut}},
    };
    wxImage::AddHandler(new wxPNGHandler);
    struct Handlers
    {
        ~Handlers() { wxImage::CleanUpHandlers(); }
    } handlers;
    const int kTopView = 35912;
    const int kFocusWorkpiece = 35985;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = small;
        text.replace(text.find(plainWorkpiece), plainWorkpiece.size(), c.nodes);
        const std::string machine = m_work.File("faced.xml");
        qvtest::WriteFileBytes(machine, text);
        const std::string shot = m_work.File("faced.png");
        const Result result =
            Run({"--settings", Settings(), "--machine", machine, "--nc", nc, "--mode", "material",
                 "--run", "--command", std::to_string(kTopView), "--command",
                 std::to_string(kFocusWorkpiece), "--screenshot", shot, "--exit-when-done"});
        ASSERT_EQ(0, result.status) << result.errors;
        ASSERT_TRUE(Has(result.output, "verification: on")) << result.output;
        int rect[4] = {};
        ASSERT_TRUE(ReadRect(result.output, "workpiece on screen", rect)) << result.output;
        ASSERT_GT(rect[2], 60);
        ASSERT_GT(rect[3], 60);
        wxImage picture;
        ASSERT_TRUE(picture.LoadFile(shot, wxBITMAP_TYPE_PNG));
        // The middle of each band, clear of the steps and the box's edges.
        for (int band = 0; band < 3; ++band)
        {
            SCOPED_TRACE(std::string("band ") + std::to_string(band));
            const double left = (band == 0 ? 2.0 : band == 1 ? 16.0 : 30.0) / 40.0;
            const double right = (band == 0 ? 10.0 : band == 1 ? 24.0 : 38.0) / 40.0;
            std::map<Shown, long> counts;
            long all = 0;
            for (int y = rect[1] + rect[3] / 5; y < rect[1] + rect[3] * 4 / 5; ++y)
                for (int x = rect[0] + int(rect[2] * left); x < rect[0] + int(rect[2] * right); ++x)
                {
                    ++counts[Classify(picture.GetRed(x, y), picture.GetGreen(x, y),
                                      picture.GetBlue(x, y))];
                    ++all;
                }
            std::ostringstream seen;
            for (const auto& entry : counts)
                seen << Name(entry.first) << " " << entry.second << "; ";
            EXPECT_GT(counts[c.bands[band]] * 10, all * 9)
                << "expected " << Name(c.bands[band]) << ", seen " << seen.str();
        }
    }
}

// Before the first move the stock shows uncut; without a verifier the
// report says why and no volume is cut.
TEST_F(SimGuiTest, TheUncutStockShowsAtTheLoadAndWithoutAVerifierTheReportSaysWhy)
{
    const std::string machine = std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml";
    const std::string nc = std::string(QV_QVSIM_DATA_DIR) + "/pocket3x.cl";
    const Result loaded =
        Run({"--settings", Settings(), "--machine", machine, "--nc", nc, "--mode", "material",
             "--screenshot", m_work.File("loaded.png"), "--exit-when-done"});
    ASSERT_EQ(0, loaded.status) << loaded.errors;
    EXPECT_TRUE(Has(loaded.output, "verification: on")) << loaded.output;
    EXPECT_TRUE(Has(loaded.output, "removed volume: 0.000")) << loaded.output;
    int stock[4] = {};
    ASSERT_TRUE(ReadRect(loaded.output, "workpiece on screen", stock)) << loaded.output;
    EXPECT_GT(stock[2] * stock[3], 50);

    const std::string text = m_work.File("libqvVerifier.so");
    qvtest::WriteFileBytes(text, "not a library\n");
    const Result hidden = Run({"--settings", Settings(), "--machine", machine, "--nc", nc, "--mode",
                               "material", "--run", "--exit-when-done"},
                              kProgram, text);
    ASSERT_EQ(0, hidden.status) << hidden.errors;
    const std::string line = LineOf(hidden.output, "verification: ");
    const std::string start = "verification: unavailable (" + text + " does not load: " + text;
    EXPECT_EQ(0u, line.rfind(start, 0)) << hidden.output;
    EXPECT_EQ(')', line.back()) << line;
    EXPECT_TRUE(LineOf(hidden.output, "removed volume: ").empty()) << hidden.output;
    EXPECT_TRUE(LineOf(hidden.output, "workpiece on screen: ").empty()) << hidden.output;
}

// The figures of a CL file of fed tip moves as its lines give them: every
// move after an operation's first takes its distance at its feed (the tool
// axis stands still in these files).
struct CLFigures
{
    int operations = 0;
    int moves = 0;
    std::set<long> tools;
    double seconds = 0.0;
};

CLFigures ReadCLFigures(const std::string& path)
{
    CLFigures figures;
    std::istringstream lines(qvtest::ReadFileBytes(path));
    std::string line;
    double last[3] = {};
    bool first = true;
    while (std::getline(lines, line))
    {
        long tool = 0;
        double p[3] = {};
        double axis[3] = {};
        double feed = 0;
        if (line == "QV_OP_START")
        {
            ++figures.operations;
            first = true;
        }
        else if (std::sscanf(line.c_str(), "QV_TOOL_NUMBER %ld", &tool) == 1)
            figures.tools.insert(tool);
        else if (std::sscanf(line.c_str(), "QV_5AXMOVE FEED X%lf Y%lf Z%lf I%lf J%lf K%lf F%lf",
                             &p[0], &p[1], &p[2], &axis[0], &axis[1], &axis[2], &feed) == 7)
        {
            ++figures.moves;
            if (!first)
                figures.seconds +=
                    std::sqrt(std::pow(p[0] - last[0], 2) + std::pow(p[1] - last[1], 2) +
                              std::pow(p[2] - last[2], 2)) /
                    feed * 60.0;
            std::copy(p, p + 3, last);
            first = false;
        }
    }
    return figures;
}

TEST_F(SimGuiTest, TheJobBarListsTheJobsFiguresAndPresentationsGetTheLauncher)
{
    const CLFigures cl = ReadCLFigures(kSquares);
    // Two squares of four 100 mm sides at F600: 10 s a side.
    ASSERT_EQ(2, cl.operations);
    ASSERT_NEAR(80.0, cl.seconds, 1e-9);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", cl.seconds);

    const Result result = Run(
        {"--settings", Settings(), "--machine", kMachine, "--nc", kSquares, "--exit-when-done"});
    ASSERT_EQ(0, result.status) << result.errors;
    EXPECT_TRUE(OwnErrors(result.errors).empty()) << result.errors;
    // As the grid gives its cells back, row by row.
    const std::vector<std::string> rows = {
        "job bar: Job",
        "job Machine file: " + kMachine,
        "job NC file: " + kSquares,
        "job Operations: " + std::to_string(cl.operations),
        "job Moves: " + std::to_string(cl.moves),
        "job Tools: " + std::to_string(cl.tools.size()),
        std::string("job Total time: ") + seconds,
    };
    size_t at = result.output.find(rows.front() + "\n");
    ASSERT_NE(std::string::npos, at) << result.output;
    for (const std::string& row : rows)
    {
        EXPECT_EQ(at, result.output.find(row + "\n", at)) << row << "\n" << result.output;
        at += row.size() + 1;
    }
    // The launcher built beside the program starts the presentations saved.
    const std::string launcher =
        (fs::path(kProgram).parent_path().parent_path().parent_path() / "launcher" / "Pandrel")
            .string();
    ASSERT_TRUE(fs::exists(launcher));
    EXPECT_TRUE(Has(result.output, "presentation launcher: " + launcher)) << result.output;

    // Without a tool path the bar still lists the machine, and no moves.
    const Result machineOnly =
        Run({"--settings", Settings(), "--machine", kMachine, "--exit-when-done"});
    ASSERT_EQ(0, machineOnly.status) << machineOnly.errors;
    EXPECT_TRUE(Has(machineOnly.output, "job Machine file: " + kMachine)) << machineOnly.output;
    EXPECT_TRUE(Has(machineOnly.output, "job NC file: ")) << machineOnly.output;
    EXPECT_TRUE(Has(machineOnly.output, "job Moves: 0")) << machineOnly.output;
}

// The report names the window as its user sees it: its title, its size on
// screens of two sizes (the program under a server of that screen), and the
// menu bar's titles without their mnemonic marks.
TEST_F(SimGuiTest, TheReportNamesTheWindowItsSizeAndItsMenus)
{
    const struct
    {
        int width;
        int height;
    } screens[] = {{1600, 1200}, {1280, 1024}};
    const std::string dash = " \xE2\x80\x94 ";
    const std::regex window("window: \"([^\"]*)\" ([0-9]+)x([0-9]+)");
    for (const auto& screen : screens)
    {
        SCOPED_TRACE(screen.width);
        const std::string size =
            std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
        const Result result =
            Run({"-a", "-s", "-screen 0 " + size, kProgram, "--settings", Settings(), "--machine",
                 kMachine, "--nc", kSquares, "--exit-when-done"},
                "/usr/bin/xvfb-run");
        ASSERT_EQ(0, result.status) << result.errors;
        EXPECT_TRUE(OwnErrors(result.errors).empty()) << result.errors;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(result.output, found, window)) << result.output;
        EXPECT_EQ("qvsimgui" + dash + "mill5x_tt" + dash + "square5x.cl", found[1].str());
        const int width = std::stoi(found[2].str());
        const int height = std::stoi(found[3].str());
        EXPECT_GE(width, screen.width * 9 / 10);
        EXPECT_LE(width, screen.width);
        EXPECT_LE(height, screen.height);
        EXPECT_TRUE(Has(result.output, "menus: File, View, Machine, Control, Settings, Help"))
            << result.output;
    }
}

TEST_F(SimGuiTest, TheJobBarSpeaksTheLanguageOfTheTexts)
{
    const struct
    {
        const char* name;
        const char* lang;
        std::string settings;
        std::vector<std::string> rows;
    } cases[] = {
        {"English by default",
         "C.UTF-8",
         "",
         {"job bar: Job", "job Machine file: ", "job NC file: ", "job Operations: ", "job Moves: ",
          "job Tools: ", "job Total time: "}},
        {"German for a German locale",
         "de_DE.UTF-8",
         "",
         {"job bar: Auftrag", "job Maschinendatei: ", "job NC-Datei: ", "job Operationen: ",
          "job Bewegungen: ", "job Werkzeuge: ", "job Gesamtzeit: "}},
        {"the German texts named in the settings",
         "C.UTF-8",
         std::string("resourcefilename=") + QV_GUI_GERMAN_TEXTS_FILE + "\n",
         {"job bar: Auftrag", "job Maschinendatei: ", "job NC-Datei: ", "job Operationen: ",
          "job Bewegungen: ", "job Werkzeuge: ", "job Gesamtzeit: "}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Result result = Run({"--settings", Settings(c.settings), "--machine", kMachine,
                                   "--nc", kSquares, "--exit-when-done"},
                                  kProgram, "", c.lang);
        ASSERT_EQ(0, result.status) << result.errors;
        size_t at = result.output.find(c.rows.front());
        ASSERT_NE(std::string::npos, at) << result.output;
        std::vector<std::string> job;
        std::istringstream lines(result.output.substr(at));
        std::string line;
        while (job.size() < c.rows.size() && std::getline(lines, line))
            job.push_back(line);
        ASSERT_EQ(c.rows.size(), job.size()) << result.output;
        for (size_t i = 0; i < job.size(); ++i)
        {
            EXPECT_EQ(0u, job[i].rfind(c.rows[i], 0)) << job[i];
            if (std::string(c.lang) == "C.UTF-8" && c.settings.empty())
            {
                EXPECT_EQ(std::vector<std::string>(),
                          qvtest::FindGermanWords(job[i].substr(0, job[i].find(':'))))
                    << job[i];
            }
        }
    }
}

// The value after "<prefix>: " on a line of the output; empty without one.
std::string ValueAfter(const std::string& output, const std::string& prefix)
{
    const std::string marker = prefix + ": ";
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + marker.size();
    return output.substr(start, output.find('\n', start) - start);
}

// "1h:02m:03,4s" in seconds; NaN for another text.
double StatisticsSeconds(const std::string& text)
{
    int hours = 0, minutes = 0, seconds = 0, tenths = 0;
    if (std::sscanf(text.c_str(), "%dh:%dm:%d,%ds", &hours, &minutes, &seconds, &tenths) != 4)
        return std::nan("");
    return hours * 3600.0 + minutes * 60.0 + seconds + tenths / 10.0;
}

double Number(const std::string& text)
{
    return text.empty() ? std::nan("") : std::strtod(text.c_str(), nullptr);
}

// Within 1 % of the NC text's figure, or the step the window shows it in.
void ExpectAgrees(double expected, double actual, double step, const std::string& what)
{
    EXPECT_NEAR(expected, actual, std::max(0.01 * std::fabs(expected), step)) << what;
}

TEST_F(SimGuiTest, TheJobBarStatisticsAndExportedReportGiveTheTimesTheNcTextGives)
{
    std::vector<qvtest::NcFileFigures> table = qvtest::NcFileTable();
    qvtest::NcFileFigures demo =
        qvtest::MachineMoveFigures(std::string(QV_QVSIM_DATA_DIR) + "/demo5x.cl");
    demo.file = "demo5x.cl";
    demo.machine = "mill5x_table.xml";
    table.push_back(demo);
    for (const qvtest::NcFileFigures& expected : table)
    {
        SCOPED_TRACE(expected.file);
        const std::string data = QV_QVSIM_DATA_DIR;
        const std::string report = m_home.File(std::string(expected.file) + ".xml");
        const Result result =
            Run({"--settings", Settings(), "--machine", data + "/" + expected.machine, "--nc",
                 data + "/" + expected.file, "--report", report, "--exit-when-done"});
        ASSERT_EQ(0, result.status) << result.errors;
        const double time = expected.feedTime + expected.rapidTime;

        // The Job bar: one decimal.
        ExpectAgrees(time, Number(ValueAfter(result.output, "job Total time")), 0.05, "job");

        // The statistics bar: tenths of seconds cut off, whole millimetres.
        const auto seconds = [&result](const char* row)
        { return StatisticsSeconds(ValueAfter(result.output, std::string("statistics ") + row)); };
        const auto millimetres = [&result](const char* row)
        { return Number(ValueAfter(result.output, std::string("statistics ") + row)); };
        ExpectAgrees(time, seconds("Total.Time"), 0.1, "statistics time");
        ExpectAgrees(expected.feedTime, seconds("Total.FeedTime"), 0.1, "statistics feed time");
        ExpectAgrees(expected.rapidTime, seconds("Total.RapidTime"), 0.1, "statistics rapid time");
        ExpectAgrees(expected.feedDistance, millimetres("Total.FeedDistance"), 0.5,
                     "statistics feed distance");
        ExpectAgrees(expected.rapidDistance, millimetres("Total.RapidDistance"), 0.5,
                     "statistics rapid distance");

        // The exported report, read as XML: three decimals.
        TiXmlDocument document;
        ASSERT_TRUE(document.LoadFile(report.c_str())) << document.ErrorDesc();
        const TiXmlElement* statistics =
            document.RootElement() == nullptr
                ? nullptr
                : document.RootElement()->FirstChildElement("statistics");
        ASSERT_NE(nullptr, statistics);
        const auto attribute = [statistics](const char* name)
        {
            double value = std::nan("");
            statistics->QueryDoubleAttribute(name, &value);
            return value;
        };
        ExpectAgrees(time, attribute("time"), 0.0005, "report time");
        ExpectAgrees(expected.feedTime, attribute("feed_time"), 0.0005, "report feed time");
        ExpectAgrees(expected.rapidTime, attribute("rapid_time"), 0.0005, "report rapid time");
        ExpectAgrees(expected.feedDistance, attribute("feed_distance"), 0.0005,
                     "report feed distance");
        ExpectAgrees(expected.rapidDistance, attribute("rapid_distance"), 0.0005,
                     "report rapid distance");
    }
}

TEST_F(SimGuiTest, TheStatisticsCountEveryMoveOfTheProgram)
{
    // table5x.cl holds 16 moves: at its end the last is the 16th of 16.
    const Result result = Run({"--settings", Settings(), "--machine",
                               std::string(QV_QVSIM_DATA_DIR) + "/mill5x_table.xml", "--nc", kCL,
                               "--run", "--exit-when-done"});
    ASSERT_EQ(0, result.status) << result.errors;
    EXPECT_EQ("16", ValueAfter(result.output, "job Moves")) << result.output;
    EXPECT_EQ("16 of 16", ValueAfter(result.output, "statistics MoveNumber")) << result.output;
}

} // namespace
} // namespace test_qvsimgui
