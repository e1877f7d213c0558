#pragma once

#include "platform/qvWindowHandle.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace misc
{
class qvResourceIntf;
}
class qvVeskanFacade;
class qvVeskGuiBarWrapper;
class qvVeskGuiFactory;
class qvVeskGuiGridWrapper;

// The figures of the job loaded in the core, as the Job bar lists them:
// (figure, value) in order, the figures named in the GUI's texts.
std::vector<std::pair<std::string, std::string>> JobFigures(const qvVeskanFacade& core,
                                                            const std::string& ncFile,
                                                            const misc::qvResourceIntf& texts);

// The host's bar beside the GUI's own: a property grid of the job's figures,
// made through the frame's factory. What the host made it destroys while
// the frame lives; a frame that went took its windows along.
class qvSimGuiJobBar
{
public:
    // The bar's identifier (a window id, below 32767).
    static constexpr int kBarId = 2601;

    // Its caption and column titles come from the texts.
    qvSimGuiJobBar(HWND frame, qvVeskGuiFactory& factory, const misc::qvResourceIntf& texts);
    ~qvSimGuiJobBar();
    qvSimGuiJobBar(const qvSimGuiJobBar&) = delete;
    qvSimGuiJobBar& operator=(const qvSimGuiJobBar&) = delete;

    // Lists the figures, one row each; false when the grid has no window.
    bool Show(const std::vector<std::pair<std::string, std::string>>& figures);
    // The bar's caption as the frame shows it.
    std::string GetCaption() const;
    // Row by row as the grid gives them back, "figure: value".
    std::vector<std::string> ReadRows() const;

private:
    HWND m_frame;
    qvVeskGuiFactory& m_factory;
    qvVeskGuiBarWrapper* m_bar = nullptr;
    qvVeskGuiGridWrapper* m_grid = nullptr;
    size_t m_rows = 0;
};
