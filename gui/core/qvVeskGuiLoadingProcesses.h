#pragma once

#include <string>

#include "gui/core/qvVeskGuiApi.h"
#include "outside/veskan/model/qvIProgressHandler.h"

class qvVeskanFacade;

// The long operations of loading and reporting. Each holds the core and the
// caller's path for one Execute and owns nothing.
class QVGUI_API qvVeskGuiCoreProcess : public qvIProgressProcess
{
public:
    qvVeskGuiCoreProcess(qvVeskanFacade* core, const std::string& path) : m_core(core), m_path(path)
    {
    }
    // True once Run came to its end: the core took the file.
    bool IsDone() const { return m_done; }

protected:
    qvVeskanFacade* m_core;
    const std::string& m_path;
    bool m_done = false;
};

// A CL file through the operation builder.
class QVGUI_API CLFileLoadingProcess : public qvVeskGuiCoreProcess
{
public:
    using qvVeskGuiCoreProcess::qvVeskGuiCoreProcess;
    int Run(qvIProgressHandler* handler) override;
};

// Any NC input, by its extension: CL, simulation text, else a stored simulation.
class QVGUI_API NCFileLoadingProcess : public qvVeskGuiCoreProcess
{
public:
    using qvVeskGuiCoreProcess::qvVeskGuiCoreProcess;
    int Run(qvIProgressHandler* handler) override;
};

// A stored simulation object.
class QVGUI_API BINFileLoadingProcess : public qvVeskGuiCoreProcess
{
public:
    using qvVeskGuiCoreProcess::qvVeskGuiCoreProcess;
    int Run(qvIProgressHandler* handler) override;
};

// Simulates every move and writes the report.
class QVGUI_API SimulationReportProcess : public qvVeskGuiCoreProcess
{
public:
    using qvVeskGuiCoreProcess::qvVeskGuiCoreProcess;
    int Run(qvIProgressHandler* handler) override;
};
