#pragma once

// Feeds arbitrary bytes to the post kernel's file readers: the job record
// from a stream and from a file (packed or plain), the post-settings record,
// the marked settings sections and the parameter blocks. Shared by the fuzz
// target and by the test that replays its kept inputs. A reader may refuse
// the input with an error of the system; anything else (a crash, a foreign
// exception, a large allocation, a hang) is a fault. What was read is
// written back, so the writers meet odd values too.

#include "foundation/misc/qvException.h"
#include "post/kernel/qvLTXBinaryIOManager.h"
#include "post/kernel/qvLTXJobFile.h"
#include "post/kernel/qvLTXParams.h"
#include "post/kernel/qvMPSFile.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz
{

// The reader the first byte chooses (its value modulo kPostFileReaders).
enum PostFileReader
{
    kJobStream = 0,
    kJobFile = 1,
    kSettingsFile = 2,
    kSections = 3,
    kCreatorBlock = 4,
    kFacadeBlock = 5,
    kPostFileReaders = 6
};

inline const qvtest::TempFolder& PostFileFolder()
{
    static const qvtest::TempFolder folder;
    return folder;
}

// Writes what a job reader holds back as a job record.
inline void WriteBackJob(qvLTXInput& input)
{
    try
    {
        input.GetPosted5axTP();
        input.GetPosted5axTP();
        qvLTX5AxBase& facade = input.refLTX5AxBase();
        qvtest::MemoryOutput out;
        qvLTXOutput(out, input.GetPostedTPCreator(), input.GetToolPath(), input.GetTool());
        qvLTXOutput(out, facade, input.GetToolPath(), input.GetPosted5axTP(), input.GetTool());
    }
    catch (const misc::qvException&)
    {
    }
}

// Up to 16 sections, each load chosen by one selector byte; what a load
// gives is saved again.
inline void ReadSections(qvtest::MemoryInput& in)
{
    for (int section = 0; section < 16 && in.Left() > 0; ++section)
    {
        unsigned char selector = 0;
        uint64_t one = 1;
        in.Read(&selector, one);
        qvtest::MemoryOutput out;
        try
        {
            switch (selector % 6)
            {
            case 0:
            {
                misc::qvAutoPointer<post::qvMachDef> definition;
                qvLTXBinaryIOManager::LoadMachineDefinition(in, definition);
                qvLTXBinaryIOManager::SaveMachineDefinition(out, *definition);
                break;
            }
            case 1:
            {
                post::qv5axControlDef control;
                qvLTXBinaryIOManager::LoadControlDefinition(in, control);
                qvLTXBinaryIOManager::SaveControlDefinition(out, control);
                break;
            }
            case 2:
            {
                misc::qvAutoPointer<post::qvLTXParam> parameters;
                qvLTXBinaryIOManager::LoadTrelixParams(in, parameters);
                qvLTXBinaryIOManager::SaveTrelixParams(out, *parameters);
                break;
            }
            case 3:
            {
                double toolLength = 0.0;
                qvLTXBinaryIOManager::LoadToolParams(in, toolLength);
                qvLTXBinaryIOManager::SaveToolParams(out, toolLength);
                break;
            }
            case 4:
            {
                misc::qvAutoPointer<qvLTXWriterParam> settings;
                qvLTXBinaryIOManager::LoadWriterParams(in, settings);
                qvLTXBinaryIOManager::SaveWriterParams(out, *settings);
                break;
            }
            default:
            {
                misc::qvAutoPointer<qvLTX5AxBase> facade;
                misc::qvAutoPointer<qvLTXWriterParam> settings;
                qvLTXBinaryIOManager::LoadAllLintrexParams(in, facade, settings);
                qvLTXBinaryIOManager::SaveAllLintrexParams(out, *facade, *settings);
                break;
            }
            }
        }
        catch (const misc::qvException&)
        {
        }
    }
}

// A parameter block of the version in the next two bytes, folded into
// 11..380.
inline void ReadBlock(const std::string& bytes, bool facadeBlock)
{
    if (bytes.size() < 2)
        return;
    const uint32_t raw = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
    const uint32_t version = 11 + raw % (380 - 11 + 1);
    qvtest::MemoryInput in(bytes.substr(2));
    qvBILTXParams reader(in, version, false, cadcam::LostDataList(), false, false);
    qvtest::MemoryOutput out;
    qvBOLTXParams writer(out, false);
    if (facadeBlock)
    {
        misc::qvAutoPointer<qvLTX5AxBase> facade;
        reader >> facade;
        writer << *facade;
    }
    else
    {
        misc::qvAutoPointer<qvPostedTPCreator> creator;
        reader >> creator;
        writer << creator;
    }
}

inline void ReadPostFiles(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const PostFileReader reader = static_cast<PostFileReader>(data[0] % kPostFileReaders);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try
    {
        switch (reader)
        {
        case kJobStream:
        {
            qvtest::MemoryInput in(bytes);
            qvLTXInput input(in);
            WriteBackJob(input);
            break;
        }
        case kJobFile:
        {
            const std::string path = PostFileFolder().File("input.ltx");
            qvtest::WriteFileBytes(path, bytes);
            qvLTXInput input(path);
            WriteBackJob(input);
            break;
        }
        case kSettingsFile:
        {
            qvtest::MemoryInput in(bytes);
            const qvMPSInput input(in);
            if (!input.GetMachDefBld().GetMachDef().IsNull())
            {
                qvtest::MemoryOutput out;
                qvMPSOutput(out, input.GetMachDefBld(), input.GetMachDynamics());
            }
            break;
        }
        case kSections:
        {
            qvtest::MemoryInput in(bytes);
            ReadSections(in);
            break;
        }
        default:
            ReadBlock(bytes, reader == kFacadeBlock);
            break;
        }
    }
    catch (const misc::qvException&)
    {
    }
}

} // namespace qvfuzz
