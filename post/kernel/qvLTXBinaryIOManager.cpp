/*
 * Writes and reads the settings of a posting set-up as sections that all begin with the same head:
 * a marker, a version and two flags. Each load hands what ReadHead found to the payload reader,
 * fills local objects and assigns them to the caller's target as its last step. The writer
 * settings go through SerializeWriter and DeserializeWriter, both as a section of their own and
 * nested behind the facade block. Nothing is kept between calls except the position in the stream,
 * so values must be read in the order they were written.
 */
#include "post/kernel/qvLTXBinaryIOManager.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "post/kernel/qvLTXParams.h"
#include "post/kernel/qvLintrexException.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The markers as one little-endian 32-bit integer each.
constexpr uint32_t kMachineDefinitionMarker = 0x4D58544C; // "LTXM"
constexpr uint32_t kControlDefinitionMarker = 0x4358544C; // "LTXC"
constexpr uint32_t kPostParametersMarker = 0x5058544C;    // "LTXP"
constexpr uint32_t kToolParametersMarker = 0x5458544C;    // "LTXT"
constexpr uint32_t kWriterSettingsMarker = 0x5758544C;    // "LTXW"
constexpr uint32_t kAllParametersMarker = 0x4158544C;     // "LTXA"

constexpr uint32_t kVersion = 380;
// Heads up to version 18 end after the version, those from 19 to 50 carry one flag, and those from
// 51 on carry both.
constexpr uint32_t kWideStringsFlagAbove = 18;
constexpr uint32_t kSizesFlagAbove = 50;
constexpr int kMarkerNotFound = 2019;
constexpr int kVersionMismatch = 2027;

constexpr int32_t kSmallestByte = -128;
constexpr int32_t kLargestByte = 127;
const char* const kCoordinatesTypeTooLarge = "Output coordinates type does not fit in one byte.";

struct SectionHead
{
    uint32_t version = 0;
    bool wideStrings = false;
    bool sizes64 = false;
};

// ReadHead expects exactly this order. Both flags go out as false, yet they must be written: at
// version 380 the next two values are taken as flags, and leaving one out would shift the whole
// payload.
void WriteHead(misc::qvBinOutputStream& stream, uint32_t marker)
{
    misc::qvBOBasicTypes basic(stream, false);
    basic << marker;
    basic << kVersion;
    basic << false;
    basic << false;
}

// A newer section may hold records this reader would misread: refused
// before its payload.
SectionHead ReadHead(misc::qvBinInputStream& stream, uint32_t marker)
{
    // The head is read with both flags off, because their real values are known only at its end;
    // the callers build a second reader with them for the payload.
    misc::qvBIBasicTypes basic(stream, false, false, false);
    uint32_t found = 0;
    basic >> found;
    // The stream has moved on even when a head is refused: four bytes after a wrong marker, eight
    // after a version that is too high. A caller who wants to try another kind of section has to
    // go back first.
    if (found != marker)
        throw qvLintrexException(kMarkerNotFound, nullptr);
    SectionHead head;
    basic >> head.version;
    if (head.version > kVersion)
        throw qvLintrexException(kVersionMismatch, nullptr);
    if (head.version > kWideStringsFlagAbove)
        basic >> head.wideStrings;
    if (head.version > kSizesFlagAbove)
        basic >> head.sizes64;
    return head;
}

// Keeps the value within what WriteByte can store without loss. A type of 128 would be stored as
// 0x80 and come back as -128, so it is refused instead.
void CheckCoordinatesType(const qvLTXWriterParam& settings)
{
    const int32_t type = settings.GetOutputCoordinatesType();
    if (type < kSmallestByte || type > kLargestByte)
        throw misc::qvException(0, kCoordinatesTypeTooLarge, nullptr);
}

void WriteByte(misc::qvBinOutputStream& stream, int32_t value)
{
    // Keeps the low eight bits, so negative values travel in two's complement: -1 is stored as
    // 0xFF.
    const unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    uint64_t count = 1;
    stream.Write(&byte, count);
}

} // namespace

void qvLTXBinaryIOManager::SaveMachineDefinition(misc::qvBinOutputStream& stream,
                                                 const post::qvMachDef& definition)
{
    WriteHead(stream, kMachineDefinitionMarker);
    post::qvBOPostTypes writer(stream, false);
    writer << definition;
}

cadcam::LostDataList
qvLTXBinaryIOManager::LoadMachineDefinition(misc::qvBinInputStream& stream,
                                            misc::qvAutoPointer<post::qvMachDef>& target)
{
    const SectionHead head = ReadHead(stream, kMachineDefinitionMarker);
    cadcam::LostDataList lost;
    post::qvBIPostTypes reader(stream, head.version, false, lost, head.wideStrings, head.sizes64);
    misc::qvAutoPointer<post::qvMachDef> definition;
    reader.ReadMachDef(definition);
    target = definition;
    return lost;
}

void qvLTXBinaryIOManager::SaveControlDefinition(misc::qvBinOutputStream& stream,
                                                 const post::qv5axControlDef& control)
{
    WriteHead(stream, kControlDefinitionMarker);
    post::qvBOPostTypes writer(stream, false);
    writer << control;
}

cadcam::LostDataList qvLTXBinaryIOManager::LoadControlDefinition(misc::qvBinInputStream& stream,
                                                                 post::qv5axControlDef& target)
{
    const SectionHead head = ReadHead(stream, kControlDefinitionMarker);
    cadcam::LostDataList lost;
    post::qvBIPostTypes reader(stream, head.version, false, lost, head.wideStrings, head.sizes64);
    // Read into a separate object and copied over the target at the end, since some fields may
    // already be filled when ReadControlDef throws.
    post::qv5axControlDef control;
    reader.ReadControlDef(control);
    target = control;
    return lost;
}

void qvLTXBinaryIOManager::SaveTrelixParams(misc::qvBinOutputStream& stream,
                                            const post::qvLTXParam& parameters)
{
    WriteHead(stream, kPostParametersMarker);
    post::qvBOPostTypes writer(stream, false);
    writer << parameters;
}

cadcam::LostDataList
qvLTXBinaryIOManager::LoadTrelixParams(misc::qvBinInputStream& stream,
                                       misc::qvAutoPointer<post::qvLTXParam>& target)
{
    const SectionHead head = ReadHead(stream, kPostParametersMarker);
    cadcam::LostDataList lost;
    post::qvBIPostTypes reader(stream, head.version, false, lost, head.wideStrings, head.sizes64);
    misc::qvAutoPointer<post::qvLTXParam> parameters;
    reader.ReadParameters(parameters);
    target = parameters;
    return lost;
}

void qvLTXBinaryIOManager::SaveToolParams(misc::qvBinOutputStream& stream, const double& toolLength)
{
    WriteHead(stream, kToolParametersMarker);
    misc::qvBOBasicTypes writer(stream, false);
    writer << toolLength;
}

void qvLTXBinaryIOManager::LoadToolParams(misc::qvBinInputStream& stream, double& toolLength)
{
    const SectionHead head = ReadHead(stream, kToolParametersMarker);
    misc::qvBIBasicTypes reader(stream, false, head.wideStrings, head.sizes64);
    double value = 0.0;
    reader >> value;
    toolLength = value;
}

void qvLTXBinaryIOManager::SaveWriterParams(misc::qvBinOutputStream& stream,
                                            const qvLTXWriterParam& settings)
{
    SerializeWriter(stream, settings);
}

void qvLTXBinaryIOManager::LoadWriterParams(misc::qvBinInputStream& stream,
                                            misc::qvAutoPointer<qvLTXWriterParam>& target)
{
    DeserializeWriter(stream, target);
}

void qvLTXBinaryIOManager::SaveAllLintrexParams(misc::qvBinOutputStream& stream,
                                                const qvLTX5AxBase& facade,
                                                const qvLTXWriterParam& settings)
{
    // Checked before the section starts, so a refused one leaves no head.
    CheckCoordinatesType(settings);
    WriteHead(stream, kAllParametersMarker);
    qvBOLTXParams block(stream, false);
    block << facade;
    // Puts a second head in the middle of the stream. DeserializeWriter reads the nested section
    // by that head's version and flags, not by those of the outer one.
    SerializeWriter(stream, settings);
}

cadcam::LostDataList
qvLTXBinaryIOManager::LoadAllLintrexParams(misc::qvBinInputStream& stream,
                                           misc::qvAutoPointer<qvLTX5AxBase>& facade,
                                           misc::qvAutoPointer<qvLTXWriterParam>& settings)
{
    const SectionHead head = ReadHead(stream, kAllParametersMarker);
    // The block starts with an empty list and keeps its own notes. They are fetched with
    // GetLostData after the block was read, and the result lists them before those of the writer
    // section.
    qvBILTXParams block(stream, head.version, false, cadcam::LostDataList(), head.wideStrings,
                        head.sizes64);
    misc::qvAutoPointer<qvLTX5AxBase> readFacade;
    block >> readFacade;
    misc::qvAutoPointer<qvLTXWriterParam> readSettings;
    cadcam::LostDataList lost = block.GetLostData();
    const cadcam::LostDataList writerLost = DeserializeWriter(stream, readSettings);
    lost.insert(lost.end(), writerLost.begin(), writerLost.end());
    // Both targets are set only here, so a failure in the nested writer section leaves the facade
    // unchanged too, and the caller never holds a new facade beside old settings.
    facade = readFacade;
    settings = readSettings;
    return lost;
}

void qvLTXBinaryIOManager::SerializeWriter(misc::qvBinOutputStream& stream,
                                           const qvLTXWriterParam& settings)
{
    // Comes before the head: at the end, where the byte is written, a refusal would leave a nearly
    // complete section on the stream.
    CheckCoordinatesType(settings);
    WriteHead(stream, kWriterSettingsMarker);
    post::qvBOPostTypes post(stream, false);
    post << settings.GetUnits();
    misc::qvBOBasicTypes basic(stream, false);
    basic << settings.GetOutputAbsoluteMachineCoordsFlag();
    basic << static_cast<int32_t>(settings.GetProgNo());
    // The count goes first, so the reader knows where the names stop and the two comments begin;
    // all of them are plain strings in a row.
    const std::vector<std::string> names = settings.GetAxisNames();
    basic << static_cast<uint32_t>(names.size());
    for (const std::string& name : names)
        basic << name;
    basic << settings.GetToolComment();
    basic << settings.GetToolPathComment();
    basic << static_cast<int32_t>(settings.GetToolNumber());
    basic << static_cast<int32_t>(settings.GetStartLineNo());
    basic << static_cast<int32_t>(settings.GetLineNoIncrement());
    basic << static_cast<int32_t>(settings.GetSpindleSpeed());
    WriteByte(stream, settings.GetOutputCoordinatesType());
}

cadcam::LostDataList
qvLTXBinaryIOManager::DeserializeWriter(misc::qvBinInputStream& stream,
                                        misc::qvAutoPointer<qvLTXWriterParam>& target)
{
    const SectionHead head = ReadHead(stream, kWriterSettingsMarker);
    cadcam::LostDataList lost;
    post::qvBIPostTypes post(stream, head.version, false, lost, head.wideStrings, head.sizes64);
    // The units come first in the payload because the settings object is constructed with them.
    int32_t units = 0;
    post.ReadUnits(units);
    // Built aside: the target takes the settings only when all were read.
    misc::qvAutoPointer<qvLTXWriterParam> settings(
        new qvLTXWriterParam(static_cast<measures::qvUnitsFactory::Units>(units)));
    misc::qvBIBasicTypes basic(stream, false, head.wideStrings, head.sizes64);
    bool flag = false;
    basic >> flag;
    settings->SetOutputAbsoluteMachineCoordsFlag(flag);
    // One variable serves all the integers, so each value has to reach its setter before the next
    // is read.
    int32_t value = 0;
    basic >> value;
    settings->SetProgNo(value);
    uint32_t count = 0;
    basic >> count;
    // Grown as the names arrive: the count alone is not trusted.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        basic >> name;
        names.push_back(std::move(name));
    }
    // The loop has run count times by now, so count equals the number of names. Duplicate names
    // make this call throw, which drops the settings built so far and leaves the target alone.
    settings->SetAxisNames(names, count);
    std::string text;
    basic >> text;
    settings->SetToolComment(text);
    basic >> text;
    settings->SetToolPathComment(text);
    basic >> value;
    settings->SetToolNumber(value);
    basic >> value;
    settings->SetStartLineNo(value);
    basic >> value;
    settings->SetLineNoIncrement(value);
    basic >> value;
    settings->SetSpindleSpeed(value);
    char type = 0;
    basic >> type;
    // Plain char is unsigned on some platforms, where the byte 0xFF would widen to 255. Going
    // through signed char gives -1 everywhere, the value WriteByte was given.
    settings->SetOutputCoordinatesType(static_cast<qvLTXWriterParam::OutputCoordinatesType>(
        static_cast<int32_t>(static_cast<signed char>(type))));
    target = settings;
    return lost;
}
