#pragma once

// Feeds arbitrary bytes to the readers of the post types. Shared by the fuzz
// target and by the test that replays the inputs it once crashed on. A
// reader may refuse the input with an error of the system; anything else (a
// crash, a foreign exception, a large allocation) is a fault. What was read
// is written back, so the writers meet odd values too.

#include "foundation/misc/qvException.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"
#include "testing/qvMemoryStreams.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz
{

// The first three bytes: options, then the version as 16 bits folded into
// 3..380.
struct PostHeader
{
    bool compact;
    bool sizes64;
    uint32_t version;
};

inline bool TakePostHeader(const uint8_t*& data, size_t& size, PostHeader& header)
{
    if (size < 3)
        return false;
    header.compact = (data[0] & 1) != 0;
    header.sizes64 = (data[0] & 2) != 0;
    const uint32_t raw = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8);
    header.version = 3 + raw % (post::kPostTypesVersion - 3 + 1);
    data += 3;
    size -= 3;
    return true;
}

template <class Move> misc::qvAutoPointer<misc::qvMemoryPoolList<Move>> NewFuzzList()
{
    misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(misc::qvMemoryPoolList<Move>::GetNodeSize(), 65536));
    return misc::qvAutoPointer<misc::qvMemoryPoolList<Move>>(
        new misc::qvMemoryPoolList<Move>(pool));
}

// Writes a record back; the writer may refuse it with an error of the system.
template <class Record> void WriteBack(bool compact, const Record& record)
{
    try
    {
        qvtest::MemoryOutput out;
        post::qvBOPostTypes writer(out, compact);
        writer << record;
    }
    catch (const misc::qvException&)
    {
    }
}

// A sequence of records, each chosen by one selector byte.
inline void ReadPostRecords(const uint8_t* data, size_t size)
{
    PostHeader header{};
    if (!TakePostHeader(data, size, header))
        return;
    qvtest::MemoryInput in(std::string(reinterpret_cast<const char*>(data), size));
    cadcam::LostDataList notes;
    const bool compact = header.compact;
    try
    {
        post::qvBIPostTypes reader(in, header.version, compact, notes, false, header.sizes64);
        for (int record = 0; record < 64 && in.Left() > 0; ++record)
        {
            unsigned char selector = 0;
            uint64_t one = 1;
            in.Read(&selector, one);
            switch (selector % 15)
            {
            case 0:
            {
                post::qvMachDynamics dynamics;
                reader.ReadMachDynamics(dynamics);
                WriteBack(compact, dynamics);
                break;
            }
            case 1:
            {
                post::qv5axControlDef control;
                reader.ReadControlDef(control);
                WriteBack(compact, control);
                break;
            }
            case 2:
            {
                misc::qvAutoPointer<post::qvLTXParam> parameters;
                reader.ReadParameters(parameters);
                WriteBack(compact, *parameters);
                break;
            }
            case 3:
            {
                misc::qvAutoPointer<post::qvMachDef> definition;
                reader.ReadMachDef(definition);
                WriteBack(compact, *definition);
                break;
            }
            case 4:
            {
                post::qvMachDefBuilder builder;
                reader.ReadMachDefBuilder(builder);
                WriteBack(compact, builder);
                break;
            }
            case 5:
            {
                post::qvBIPostTypes::MatrixPointer matrix;
                reader.ReadMatrix(matrix);
                break;
            }
            case 6:
            {
                post::qvPosted3axMove move;
                reader >> move;
                WriteBack(compact, move);
                break;
            }
            case 7:
            {
                post::qvPosted4axMove move;
                reader >> move;
                WriteBack(compact, move);
                break;
            }
            case 8:
            {
                post::qvPosted5axMove move;
                reader >> move;
                WriteBack(compact, move);
                break;
            }
            case 9:
            {
                post::qvPosted6axMove move;
                reader >> move;
                WriteBack(compact, move);
                break;
            }
            case 10:
            {
                auto list = NewFuzzList<post::qvPosted3axMove>();
                reader >> list;
                WriteBack(compact, list);
                break;
            }
            case 11:
            {
                auto list = NewFuzzList<post::qvPosted4axMove>();
                reader >> list;
                WriteBack(compact, list);
                break;
            }
            case 12:
            {
                auto list = NewFuzzList<post::qvPosted5axMove>();
                reader >> list;
                WriteBack(compact, list);
                break;
            }
            case 13:
            {
                auto list = NewFuzzList<post::qvPosted6axMove>();
                reader >> list;
                WriteBack(compact, list);
                break;
            }
            default:
            {
                post::qvPostedTP path;
                reader >> path;
                WriteBack(compact, path);
                break;
            }
            }
        }
    }
    catch (const misc::qvException&)
    {
    }
}

} // namespace qvfuzz
