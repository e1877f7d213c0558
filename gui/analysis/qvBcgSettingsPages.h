/*
 * Declares three settings pages that share one pattern: each is built around a notification
 * handler, a controller record and an ini file name, gives a fixed title and overrides OnDefaults
 * to reload its part of the record. The pages hold no setting values of their own, so a change
 * made through one is at once visible to other users of the same record.
 */
#pragma once

#include <string>

#include "gui/analysis/qvBcgPropertySheet.h"

// Forward declarations are enough, since the pages hold these types only by pointer or reference.
class qvVeskGuiControllerParams;
class qvVeskGuiNotificationHandler;

// The three pages of the settings sheet. Each edits the controller's record
// in place; its controls come with the sheet's windows.
class qvBcgSimulationProcessPage : public qvBcgPropertyPage
{
public:
    qvBcgSimulationProcessPage(qvVeskGuiNotificationHandler* handler,
                               qvVeskGuiControllerParams& params, bool collisionEngineEnabled,
                               bool verificationMode, const std::string& iniFile);

    std::string GetTitle() const override { return "Simulation Process"; }
    void OnDefaults() override;

    // Both flags are fixed at construction; no setter changes them.
    bool IsCollisionEngineEnabled() const { return m_collisionEngineEnabled; }
    bool IsVerificationMode() const { return m_verificationMode; }

private:
    qvVeskGuiNotificationHandler* m_handler;
    // Held by reference and written by OnDefaults, so the record must outlive the page.
    qvVeskGuiControllerParams& m_params;
    bool m_collisionEngineEnabled;
    bool m_verificationMode;
    // A copy, so the caller's string may go away after construction.
    std::string m_iniFile;
};

class qvBcgGraphicsBackgroundPage : public qvBcgPropertyPage
{
public:
    qvBcgGraphicsBackgroundPage(qvVeskGuiNotificationHandler* handler,
                                qvVeskGuiControllerParams& params, const std::string& iniFile);

    std::string GetTitle() const override { return "Graphics & Background"; }
    // The file's defaults, then the page's own background: dark blue under
    // a grey-to-white gradient.
    void OnDefaults() override;

private:
    qvVeskGuiNotificationHandler* m_handler;
    qvVeskGuiControllerParams& m_params;
    std::string m_iniFile;
};

class qvBcgToolpathPropertyPage : public qvBcgPropertyPage
{
public:
    qvBcgToolpathPropertyPage(qvVeskGuiNotificationHandler* handler,
                              qvVeskGuiControllerParams& params, const std::string& iniFile);

    std::string GetTitle() const override { return "Tool Path Backplot"; }
    void OnDefaults() override;

private:
    qvVeskGuiNotificationHandler* m_handler;
    qvVeskGuiControllerParams& m_params;
    std::string m_iniFile;
};
