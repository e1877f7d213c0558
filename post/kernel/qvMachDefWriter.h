/*
 * Turns a post machine definition, with its axis names, dynamics, mounts and spindle directions,
 * into a post definition stored in a machine XML file. The constructors do all the work: the
 * shorter one forwards to the longer one with replace set to true, and the longer one has the
 * private static function assemble a qvGenericMachDef that goes straight to the XML writer. The
 * class has no data members, so an object offers nothing to query afterwards, and an error reaches
 * the caller as an exception from the constructor.
 */
#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/kernel/qvGenericMachDef.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDefBuilder.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvTranslationPos.h"

#include <map>
#include <string>
#include <vector>

// Writes a post machine definition into a machine XML file as a post
// definition, at construction.
class qvMachDefWriter
{
public:
    // Directions keyed by name, one entry per name. The constructors take the map by value, so the
    // caller's own map stays unchanged unless it is moved in.
    typedef std::map<std::string, cadcam::qvTPoint3d<double>> SpindleDirections;

    // Replaces the post definitions of the file.
    qvMachDefWriter(const std::string& fileName,
                    const misc::qvAutoPointer<post::qvMachDef>& definition,
                    const post::qvMachDefBuilder::MachDefFactory& factory,
                    const std::vector<std::string>& axisNames, const post::qvMachDynamics& dynamics,
                    const std::string& toolName, const std::string& workpieceName,
                    post::qvTranslationPos first, post::qvTranslationPos second,
                    post::qvTranslationPos third, SpindleDirections spindles,
                    const std::string& id);
    // replace goes to the XML writer.
    qvMachDefWriter(const std::string& fileName,
                    const misc::qvAutoPointer<post::qvMachDef>& definition,
                    const post::qvMachDefBuilder::MachDefFactory& factory,
                    const std::vector<std::string>& axisNames, const post::qvMachDynamics& dynamics,
                    const bool& replace, const std::string& toolName,
                    const std::string& workpieceName, post::qvTranslationPos first,
                    post::qvTranslationPos second, post::qvTranslationPos third,
                    SpindleDirections spindles, const std::string& id);

private:
    // The generic definition of the arguments. Fewer axis names than axes:
    // post error 5003.
    static qvGenericMachDef
    GetGenericMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition,
                      post::qvMachDefBuilder::MachDefFactory factory,
                      const std::vector<std::string>& axisNames,
                      const post::qvMachDynamics& dynamics, const std::string& toolName,
                      const std::string& workpieceName, post::qvTranslationPos first,
                      post::qvTranslationPos second, post::qvTranslationPos third,
                      const SpindleDirections& spindles, const std::string& id);
};
