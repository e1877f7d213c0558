#pragma once

// Feeds arbitrary bytes to the CL reader: they are written as a CL file and
// parsed over the state of a 3-axis machine. The reader may refuse the input
// with an error of the system; anything else (a crash, a foreign exception,
// a hang) is a fault. Shared by the fuzz target and by the test that replays
// its kept inputs.

#include "foundation/misc/qvException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimParserCL.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz
{

inline const qvtest::TempFolder& CLFileFolder()
{
    static const qvtest::TempFolder folder;
    return folder;
}

// Parses the bytes as a CL file; false when the reader refused them.
inline bool ParseCLFile(const uint8_t* data, size_t size)
{
    const std::string path = CLFileFolder().File("input.cl");
    qvtest::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
        misc::qvAutoPointer<qvCLFile> file(new qvCLFile(machine,
                                                        cadcam::qvTPoint3d<double>(0.0, 0.0, 0.0),
                                                        post::qvLTXParam::MachineLimits(0)));
        qvCimParserCL parser(file);
        parser.Parse(path);
    }
    catch (const misc::qvException&)
    {
        return false;
    }
    return true;
}

} // namespace qvfuzz
