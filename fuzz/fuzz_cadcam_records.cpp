#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "fuzz/fuzz_inputs.h"
#include "testing/qvTestToolPath.h"

namespace
{

using FuzzToolPath = qvtest::ToolPath;

// After the header one byte picks a whole tool path, a pass or a section.
void ReadToolPathRecords(const uint8_t* data, size_t size)
{
    qvfuzz::Header header{};
    if (!qvfuzz::TakeHeader(data, size, header) || size == 0)
        return;
    const unsigned char selector = data[0];
    qvtest::MemoryInput in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    cadcam::LostDataList notes;
    try
    {
        cadcam::qvBICadcamTypes2 reader(in, header.version, header.compact, notes, false,
                                        header.sizes64);
        switch (selector % 3)
        {
        case 0:
        {
            FuzzToolPath path;
            reader.ReadToolPath(path, path, path.m_markers);
            break;
        }
        case 1:
        {
            cadcam::qvTPPass pass;
            reader.ReadPass(pass);
            break;
        }
        default:
        {
            misc::qvAutoPointer<cadcam::qvTPSection> section;
            reader.ReadSection(section);
            break;
        }
        }
    }
    catch (const misc::qvException&)
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::ReadCadcamRecords(data, size);
    ReadToolPathRecords(data, size);
    return 0;
}
