#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvLostDataList.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvLTXWriterParam.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"

// Saves and loads the single settings of a posting set-up as marked
// sections on a caller's stream: "LTXM" machine definition, "LTXC" control
// definition, "LTXP" post parameters, "LTXT" tool-length compensation,
// "LTXW" NC writer settings, "LTXA" all of them for the facade.
//
// Every load checks the section's marker (qvLintrexException 2019) and
// refuses versions above the current one (2027) before its payload; a target
// is changed only once its whole section was read.
class qvLTXBinaryIOManager
{
public:
    static void SaveMachineDefinition(misc::qvBinOutputStream& stream,
                                      const post::qvMachDef& definition);
    static cadcam::LostDataList LoadMachineDefinition(misc::qvBinInputStream& stream,
                                                      misc::qvAutoPointer<post::qvMachDef>& target);

    static void SaveControlDefinition(misc::qvBinOutputStream& stream,
                                      const post::qv5axControlDef& control);
    static cadcam::LostDataList LoadControlDefinition(misc::qvBinInputStream& stream,
                                                      post::qv5axControlDef& target);

    static void SaveTrelixParams(misc::qvBinOutputStream& stream,
                                 const post::qvLTXParam& parameters);
    static cadcam::LostDataList LoadTrelixParams(misc::qvBinInputStream& stream,
                                                 misc::qvAutoPointer<post::qvLTXParam>& target);

    static void SaveToolParams(misc::qvBinOutputStream& stream, const double& toolLength);
    static void LoadToolParams(misc::qvBinInputStream& stream, double& toolLength);

    // An output coordinates type outside -128..127 is refused before
    // anything is written: it travels in one byte.
    static void SaveWriterParams(misc::qvBinOutputStream& stream, const qvLTXWriterParam& settings);
    // Post error 5004 for duplicate axis names.
    static void LoadWriterParams(misc::qvBinInputStream& stream,
                                 misc::qvAutoPointer<qvLTXWriterParam>& target);

    // A facade parameter block, then a whole "LTXW" section.
    static void SaveAllLintrexParams(misc::qvBinOutputStream& stream, const qvLTX5AxBase& facade,
                                     const qvLTXWriterParam& settings);
    // Versions outside 11..380 are refused with 2027.
    static cadcam::LostDataList
    LoadAllLintrexParams(misc::qvBinInputStream& stream, misc::qvAutoPointer<qvLTX5AxBase>& facade,
                         misc::qvAutoPointer<qvLTXWriterParam>& settings);

private:
    qvLTXBinaryIOManager() = delete;

    static void SerializeWriter(misc::qvBinOutputStream& stream, const qvLTXWriterParam& settings);
    static cadcam::LostDataList DeserializeWriter(misc::qvBinInputStream& stream,
                                                  misc::qvAutoPointer<qvLTXWriterParam>& target);
};
