/*
 * Resets the settings behind three property pages to an ini file's defaults. Each constructor just
 * keeps what it is given, and each OnDefaults passes the ini file name, the "defaults" section and
 * the controller's record to one section loader. The new values therefore land directly in the
 * record, with no page copy to commit later. The background page goes further and sets three
 * values of its own after loading.
 */
#include "gui/analysis/qvBcgSettingsPages.h"

#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiSettingsSections.h"

namespace
{

const char* const kDefaultsSection = "defaults";

} // namespace

qvBcgSimulationProcessPage::qvBcgSimulationProcessPage(qvVeskGuiNotificationHandler* handler,
                                                       qvVeskGuiControllerParams& params,
                                                       bool collisionEngineEnabled,
                                                       bool verificationMode,
                                                       const std::string& iniFile)
    : m_handler(handler), m_params(params), m_collisionEngineEnabled(collisionEngineEnabled),
      m_verificationMode(verificationMode), m_iniFile(iniFile)
{
}

void qvBcgSimulationProcessPage::OnDefaults()
{
    LoadSimulationSection(m_iniFile, kDefaultsSection, m_params);
}

qvBcgGraphicsBackgroundPage::qvBcgGraphicsBackgroundPage(qvVeskGuiNotificationHandler* handler,
                                                         qvVeskGuiControllerParams& params,
                                                         const std::string& iniFile)
    : m_handler(handler), m_params(params), m_iniFile(iniFile)
{
}

void qvBcgGraphicsBackgroundPage::OnDefaults()
{
    // The section has to be loaded first: the three setters below then replace whatever it gave
    // for the background colour, the gradient switch and the gradient itself, while its other
    // values stay.
    LoadBackgroundSection(m_iniFile, kDefaultsSection, m_params);
    m_params.SetBackgroundColor(mmedia::qvColor(0.0f, 0.0f, 0.6f));
    m_params.SetGradientBackground(true);
    // Colour channels run from 0 to 1 here, so a grey level of 100 out of 255 becomes about 0.392.
    const float grey = 100.0f / 255.0f;
    m_params.SetBackgroundGradient(mmedia::qvColorGradient(mmedia::qvColorGradient::Horizontal,
                                                           mmedia::qvColor(grey, grey, grey),
                                                           mmedia::qvColor(1.0f, 1.0f, 1.0f)));
}

qvBcgToolpathPropertyPage::qvBcgToolpathPropertyPage(qvVeskGuiNotificationHandler* handler,
                                                     qvVeskGuiControllerParams& params,
                                                     const std::string& iniFile)
    : m_handler(handler), m_params(params), m_iniFile(iniFile)
{
}

void qvBcgToolpathPropertyPage::OnDefaults()
{
    LoadToolpathGraphicSection(m_iniFile, kDefaultsSection, m_params);
}
