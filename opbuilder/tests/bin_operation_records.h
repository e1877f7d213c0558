#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvBinaryToolRecordWriters.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvPostToolPaths.h"

namespace bin_operation_records
{

using P = cadcam::qvTPoint3d<double>;

struct Move
{
    P tip;
    P axis;
    int32_t block;
    std::string label;
};

// One record of the binary tool-path file, as the operation builder reads it.
struct Record
{
    int32_t opNumber;
    std::string opComment;
    int32_t toolNumber;
    std::string toolComment;
    double length;
    double tolerance;
    std::vector<Move> moves;
};

inline misc::qvAutoPointer<cadcam::qvTool> EndMill()
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, metric), 30.0,
                              20.0, cadcam::qvArborDefinition<double>(8.0, 10.0, metric), metric));
}

// The file's strings: a 32-bit length, then one 16-bit unit per character.
inline void WriteText(misc::qvBOBasicTypes& basic, const std::string& text)
{
    basic << static_cast<uint32_t>(text.size());
    for (const char c : text)
        basic << static_cast<uint16_t>(static_cast<unsigned char>(c));
}

// Operation number, comment, tool record (number, tool, comment, length
// compensation, tolerance), tool path, then a tag per move.
inline std::string RecordBytes(const Record& record)
{
    qvtest::MemoryOutput out;
    misc::qvBOBasicTypes basic(out, false);
    basic << record.opNumber;
    WriteText(basic, record.opComment);
    basic << record.toolNumber;
    qvtest::WriteBinaryToolRecord(out, *EndMill());
    WriteText(basic, record.toolComment);
    basic << record.length;
    basic << record.tolerance;

    std::vector<cadcam::qvMovePointer> moves;
    for (const Move& move : record.moves)
        moves.push_back(qvtest::Move5ax(move.tip, move.axis, 100.0));
    qvtest::WriteBinaryToolPathRecord(out,
                                      *qvtest::PostToolPathBuilder().Contour().Lines(moves).Get());
    basic << static_cast<int32_t>(record.moves.size());
    for (const Move& move : record.moves)
    {
        basic << move.block;
        WriteText(basic, move.label);
    }
    return out.Bytes();
}

// Two operations of a few moves each, straight down the spindle axis.
inline std::vector<Record> TwoRecords()
{
    const P up(0.0, 0.0, 1.0);
    return {{11,
             "rough",
             3,
             "end mill 10",
             12.5,
             0.01,
             {{P(0, 0, 50), up, 7, ""},
              {P(10, 20, 30), up, 8, ""},
              {P(-4.5, 7.25, 1), up, 9, "plunge"}}},
            {12,
             "finish",
             4,
             "second mill",
             20.0,
             0.02,
             {{P(5, 5, 40), up, 1, "start"}, {P(15, -5, 10), up, 2, ""}}}};
}

} // namespace bin_operation_records
