#pragma once

#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolPartDefinition.h"

namespace cadcam
{

// Writes tool records in the form of today. A record is assembled in full
// before it goes to the stream, so a refused tool leaves no bytes behind.
class qvBOTools
{
public:
    qvBOTools(misc::qvBinOutputStream& stream, bool compact);

    void WriteTool(const qvTool& tool);
    // Units, kind and body.
    void WriteSolidDefinition(const qvSolidDefinition<double>& solid);

private:
    misc::qvBinOutputStream& m_stream;
    bool m_compact;
};

} // namespace cadcam
