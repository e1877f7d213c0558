/*
 * Fills the start parameters either by copying each value out of an ini object or from a resource
 * file name alone.
 */
#include "outside/veskan/core/qvVeskanStartUpParams.h"

#include "outside/veskan/core/qvVeskanIniParams.h"

qvVeskanStartUpParams::qvVeskanStartUpParams(const qvVeskanIniParams& ini)
    : m_resourceFileName(ini.GetResourceFileName()), m_crtKeyFileName(ini.GetCrtKeyFileName()),
      m_defKeyFileName(ini.GetDefKeyFileName()), m_autoLoad(ini.GetAutoLoad()),
      m_machineFileName(ini.GetMachineDefinitionFileName()), m_ncFileName(ini.GetNCFileName()),
      m_autoStart(ini.GetAutoStart())
{
}

// The load flags stay false and the other file names empty, from the member initialisers.
qvVeskanStartUpParams::qvVeskanStartUpParams(const std::string& resourceFileName)
    : m_resourceFileName(resourceFileName)
{
}
