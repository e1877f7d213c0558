/*
 * Declares the GUI object that hosts drive through the qvVeskanGui interface, together with static
 * functions to construct, fetch and destroy the single instance. The constructors are protected,
 * so outside code gets its object from the static functions and a variant can derive and supply
 * its own controller. Window, application and layout calls share one controller pointer, and the
 * instance pointer has a mutex declared beside it.
 */
#pragma once

#include <mutex>
#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "gui/core/qvVeskGuiApi.h"
#include "gui/core/qvVeskanGui.h"

// Forward declarations are enough here, because these types appear only in pointers, references
// and function signatures; code that uses their members must include their headers.
class qvVeskanIniParams;
class qvVeskGuiController;
class qvVeskGuiKeyboardBindings;

namespace misc
{
class qvFileName;
}

// The one GUI object of the process, handed to hosts as qvVeskanGui.
class QVGUI_API qvVeskGuiFacade : public qvVeskanGui
{
public:
    ~qvVeskGuiFacade() override;

    void Initialize(HWND hostWindow, const std::string& settingsFile) override;
    void Initialize(HWND hostWindow, const qvVeskanStartUpParams& params) override;
    void Initialize(HWND hostWindow, const qvVeskGuiStartUpParams& params) override;
    void InitializePresentation(HWND hostWindow, const char* parametersFile) override;
    void RunApplication() override;
    HWND GetViewHWND() const override;
    qvVeskanFacade* GetCoreFacade() override;
    int Execute(qvIProgressProcess* process, qvIProgressHandler* handler) override;
    qvIProgressHandler* CreateProgressDialog() override;
    void InitializeResources(const std::string& resourceLibrary) override;

    virtual void InitializeApplication(HWND parent, const std::string& resourceLibrary,
                                       const qvVeskanStartUpParams& params,
                                       const std::string& settingsFile);
    virtual void InitializeApplication(HWND parent, const std::string& resourceLibrary,
                                       const qvVeskGuiStartUpParams& params,
                                       const std::string& settingsFile);
    virtual misc::qvAutoPointer<qvVeskGuiKeyboardBindings> GetKeyboardBindings();
    virtual void SetKeyboardBindings(const qvVeskGuiKeyboardBindings& bindings);

    static qvVeskGuiFacade* ConstructFacade();
    static qvVeskGuiFacade* GetSingleFacade();
    static void Destroy();

    // May return null, since a facade can be built or left without a controller.
    qvVeskGuiController* GetController() { return m_controller; }
    void DestroyApplication();
    void SetMachinePath(const std::string& path);
    void SaveLayout(const std::string& path);
    void LoadLayout(const std::string& path, bool reportMissing);
    // Not part of the host interface, unlike the overload that takes a file name as text;
    // parametersFile is a non-const reference, so the caller's object can be changed by the call.
    void InitializePresentation(HWND hostWindow, const qvVeskanStartUpParams& params,
                                misc::qvFileName& parametersFile);

    static qvVeskGuiFacade* m_singleFacade;
    // Recursive, so a thread that already holds it can lock it again without blocking itself.
    static std::recursive_mutex m_singleFacadeCritSection;

protected:
    qvVeskGuiFacade();
    // Takes a controller made by a variant; null keeps the facade without one.
    explicit qvVeskGuiFacade(qvVeskGuiController* controller);
    // Replaces the pointer without deleting the controller held before.
    void SetController(qvVeskGuiController* controller) { m_controller = controller; }
    static void UpdateRegistryKeys();

private:
    // The automatic rendering to put back once the start-up loads are over.
    struct RenderingRestore
    {
        bool pending = false;
        bool previous = false;
    };

    std::string GetVeskanResourceFileFullName(const misc::qvFileName& settingsFile,
                                              const std::string& givenName);
    // The machine, then the tool path, that the settings file asks to load at
    // start, and the start of the simulation.
    void AutoLoad(const qvVeskanIniParams& ini, qvVeskanFacade& core, RenderingRestore& restore);

    // A raw pointer: destroying the member does not delete the controller.
    qvVeskGuiController* m_controller;
};
