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
    qvBOTools& operator<<(const qvTool& tool)
    {
        WriteTool(tool);
        return *this;
    }
    // Units, kind and body.
    void WriteSolidDefinition(const qvSolidDefinition<double>& solid);
    // Part kind (0 cutting, 1 non-cutting, 2 arbor, 3 holder), then the
    // solid definition record.
    void WriteToolPartDefinition(const qvToolPartDefinition<double>& part);

private:
    misc::qvBinOutputStream& m_stream;
    bool m_compact;
};

} // namespace cadcam
