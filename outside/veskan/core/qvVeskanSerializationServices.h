#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"

class qvVeskanSimulation;

// The stored form of a simulation: its operations with their tools and
// posted moves (move attributes and the tool-path graphic are not stored).
// A file that lacks the mark, has another version or is short or corrupt
// throws misc::qvException with a text that names the fault and the file.
class qvVeskanSerializationServices
{
public:
    static misc::qvAutoPointer<qvVeskanSimulation>
    RetrieveSimulationObject(const std::string& path);
    // Throws misc::qvException when the file cannot be written.
    static void StoreSimulationObject(const qvVeskanSimulation& simulation,
                                      const std::string& path);
};
