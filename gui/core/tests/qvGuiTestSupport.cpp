/*
 * Supports GUI tests by swapping the process's message box handler for a recorder, loading
 * resource texts for an object's lifetime, parsing one section of a settings file, building a GUI
 * through its controller and reading screen pixels into an image. The recorder and the text loader
 * undo their change in their destructors, so scope decides how long it lasts. Both creation
 * functions share one helper, which handles pending events before it returns.
 */
#include "gui/core/tests/qvGuiTestSupport.h"

#include <algorithm>
#include <fstream>

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvXWindows.h"

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace qvguitest
{

BoxRecorder::BoxRecorder() : BoxRecorder(std::vector<int>()) {}

BoxRecorder::BoxRecorder(std::vector<int> answers) : m_answers(std::move(answers))
{
    // The handler captures this, so it must not outlive the recorder. Nested recorders have to end
    // in reverse order, because each one restores the handler it found.
    m_previous = platform::SetMessageBoxHandler(
        [this](const std::string&, const std::string& text, uint32_t)
        {
            m_texts.push_back(text);
            // The box just recorded picks its answer: with one answer given, box 0 gets it and box
            // 1 falls back to OK.
            const size_t index = m_texts.size() - 1;
            return index < m_answers.size() ? m_answers[index] : platform::MessageBoxAnswerOk;
        });
}

BoxRecorder::~BoxRecorder()
{
    platform::SetMessageBoxHandler(m_previous);
}

ShippedTexts::ShippedTexts()
{
    GetGuiResourceDll().SetFile(QV_GUI_GERMAN_TEXTS_FILE);
}

ShippedTexts::~ShippedTexts()
{
    GetGuiResourceDll().Unload();
}

std::map<std::string, std::string> StartupKeys(const std::string& path)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inStartup = false;
    while (std::getline(in, line))
    {
        // Binary reading keeps the '\r' of CRLF files, and "[startup]\r" would not match below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
        {
            inStartup = line == "[startup]";
            continue;
        }
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c"; a repeated key
        // keeps its last value.
        const size_t equals = line.find('=');
        if (inStartup && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

namespace
{

void CreateGui(qvVeskGuiController& controller, const std::string& iniFile, void* host,
               const std::string& texts)
{
    qvVeskanStartUpParams startUp(texts);
    qvVeskGuiLayoutParams layout;
    qvVeskGuiStartUpParams record(startUp, layout);
    controller.CreateGUI(static_cast<HWND>(host), texts, record, iniFile);
    platform::kit::PumpPending();
}

} // namespace

void CreateTestGui(qvVeskGuiController& controller, const std::string& iniFile, void* host)
{
    CreateGui(controller, iniFile, host, QV_GUI_GERMAN_TEXTS_FILE);
}

void CreateTestGuiWithTexts(qvVeskGuiController& controller, const std::string& iniFile,
                            const std::string& texts)
{
    CreateGui(controller, iniFile, nullptr, texts);
}

wxImage ReadScreenImage(const wxRect& onScreen)
{
    // Not through wxScreenDC: under GTK 3 it goes on showing the screen as
    // it first read it, so a later frame of the same process would be seen
    // with an earlier one's pixels.
    qvtest::XDisplay display;
    const std::vector<unsigned char> rgb =
        display.ReadScreen(onScreen.x, onScreen.y, onScreen.width, onScreen.height);
    // The copy below relies on this size: 10 by 4 pixels need 120 bytes.
    if (onScreen.IsEmpty() ||
        rgb.size() != static_cast<size_t>(onScreen.width) * onScreen.height * 3)
        return wxImage();
    wxImage image(onScreen.width, onScreen.height, false);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    return image;
}

} // namespace qvguitest
