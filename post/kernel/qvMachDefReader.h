#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "post/kernel/qvGenericMachDef.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvTranslationPos.h"

#include <string>
#include <vector>

// Learns the machine of a machine XML file for posting. This holds the steps
// that turn a post definition of the file into a post machine definition.
class qvMachDefReader
{
protected:
    explicit qvMachDefReader(bool validate);
    ~qvMachDefReader();

    // The post machine definition of the generic one, of the kind its axis
    // count gives; the validate flag goes to its constructor. A head rotation
    // first and a table rotation second are taken the other way round, so
    // that the first rotation of a head-table machine is the table's.
    misc::qvAutoPointer<post::qvMachDef> GetRealMachDef(const qvGenericMachDef& definition) const;
    // The axis names in the order of that post machine definition.
    static std::vector<std::string> GetRealAxisNames(const qvGenericMachDef& definition);
    // The mount of the translation axis of that order (0 to 2); post error
    // 5065 when there is none.
    static post::qvTranslationPos ExtractTranslationMountPos(const qvGenericMachDef& definition,
                                                             unsigned char order);
    // The minimum of the first third rotation; 0 without one.
    static double GetFixedAngle(const qvGenericMachDef& definition);

    bool m_validate;
};
