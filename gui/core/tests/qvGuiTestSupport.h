#pragma once

#include <map>
#include <string>
#include <vector>

class qvVeskGuiController;
class wxImage;
class wxRect;

#include "outside/veskan/model/qvIProgressHandler.h"
#include "platform/qvMessageBox.h"

namespace qvguitest
{

// Records the GUI's message boxes while alive and answers each with OK, or
// with the answers given in order.
class BoxRecorder
{
public:
    BoxRecorder();
    explicit BoxRecorder(std::vector<int> answers);
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    std::vector<std::string> m_texts;
    std::vector<int> m_answers;
    platform::MessageBoxHandler m_previous;
};

// The interface texts shipped with the GUI, loaded while alive.
class ShippedTexts
{
public:
    ShippedTexts();
    ~ShippedTexts();
    ShippedTexts(const ShippedTexts&) = delete;
    ShippedTexts& operator=(const ShippedTexts&) = delete;
};

// A progress display that shows nothing and is never cancelled.
class NoProgressHandler : public qvIProgressHandler
{
public:
    bool IsCanceled() override { return false; }
    void SetRange(unsigned int) override {}
    uint32_t SetPosition(unsigned int) override { return 0; }
    uint32_t Step(int) override { return 0; }
    void SetStepText(const char*) override {}
    void SetCaption(const char*) override {}
    void Begin() override {}
    void End() override {}
    void SetOptions(int) override {}
};

// The keys of section "startup" of a settings file as it holds them.
std::map<std::string, std::string> StartupKeys(const std::string& path);

// Creates the controller's GUI as a top-level frame, or inside the host, with
// the shipped texts and the settings file given.
void CreateTestGui(qvVeskGuiController& controller, const std::string& iniFile,
                   void* host = nullptr);
// As CreateTestGui, with the texts file that the settings would name.
void CreateTestGuiWithTexts(qvVeskGuiController& controller, const std::string& iniFile,
                            const std::string& texts);

// What the X server shows in the rectangle (screen coordinates), read from
// the server itself; an empty image when the screen cannot be read.
wxImage ReadScreenImage(const wxRect& onScreen);

} // namespace qvguitest
