#pragma once

#include "post/machine/qvVeskanException.h"

namespace veskan
{

// The general error of the machine model. Its kind chooses the message: 0
// unknown object name (10), 1 unknown machine object (11), 2 the machine file
// could not be written (12), 3 could not be read (13), 5 a name already used
// (48); other kinds have none. A detail follows as " (" detail ")". The code
// is the message number, 0 without one.
class qvMachineSimulatorException : public exceptions::qvVeskanException
{
public:
    qvMachineSimulatorException(int kind, const std::string& detail);
    qvMachineSimulatorException(const qvMachineSimulatorException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvMachineSimulatorException)
};

} // namespace veskan
