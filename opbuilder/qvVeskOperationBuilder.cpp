#include "opbuilder/qvVeskOperationBuilder.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvBinaryToolRecords.h"
#include "foundation/opbuilder/qvMyStdInputStream.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLToolPath.h"
#include "opbuilder/qvCLToolRecord.h"
#include "opbuilder/qvCimParserCL.h"

namespace
{

const uint32_t kFileNotOpened = 2904;
const char* const kFileNotOpenedText = "File could not be open";

// The graphic is kept only while no posted move has been counted.
const int kGraphicMoveLimit = 1;
const bool kBuildToolPathGraphic = false;

// Strings of the binary file: 16-bit units, 32-bit sizes.
const bool kCompact = false;
const bool kWideStrings = true;
const bool kSizes64 = false;

// NC input is posted for a machine: without one the reading would end in a
// null access that tells the user nothing.
void RequireMachineFile(const std::string& path, const std::string& machineFile)
{
    if (!machineFile.empty())
        return;
    throw misc::qvException(0,
                            misc::ExtractFileName(path.c_str()) +
                                ": a machine is needed to read this file; load a machine first",
                            nullptr);
}

[[noreturn]] void ThrowFileNotOpened()
{
    throw misc::qvException(kFileNotOpened, kFileNotOpenedText, nullptr);
}

// True when the file ends here, between two records. A read error must not
// pass for that end.
bool AtEndOfRecords(std::istream& in)
{
    const std::istream::int_type next = in.peek();
    if (in.bad())
        ThrowFileNotOpened();
    return next == std::istream::traits_type::eof();
}

// One record of the binary file, read whole before the state sees it, then
// posted as one operation.
void ReadOperationRecord(misc::qvBinInputStream& stream, qvCLFile& file)
{
    misc::qvBIBasicTypes reader(stream, kCompact, kWideStrings, kSizes64);
    int32_t number = 0;
    reader >> number;
    std::string comment;
    reader >> comment;
    // Fresh objects per record: nothing of the previous record (units,
    // move markers) can reach this one.
    qvCLToolRecord record;
    record.ReadFromStream(stream);
    qvCLToolPath path(measures::qvUnitsFactory::METRIC);
    ReadBinaryToolPathRecord(stream, path);
    path.ReadTags(stream);

    file.ResetOperation();
    file.SetOpNumber(number);
    file.SetOpComment(comment);
    file.SetCurrentToolRecord(record);
    file.SetToolPath(path);
    file.SetMoveMode(qvCLFile::MOVE_MODE_CL);
    file.EndOperation();
}

} // namespace

qvVeskOperationBuilder& qvVeskOperationBuilder::operator=(const qvVeskOperationBuilder&)
{
    return *this;
}

void qvVeskOperationBuilder::GetOperationsFromCLFile(
    misc::qvAutoPointer<OperationList> operations, measures::qvUnitsFactory::Units& units,
    const std::string& clPath, const std::string& machineFile,
    const cadcam::qvTPoint3d<double>& workpiecePoint, post::qvLTXParam::MachineLimits limits,
    double tolerance, std::string jobFileName)
{
    RequireMachineFile(clPath, machineFile);
    misc::qvAutoPointer<qvCLFile> file(new qvCLFile(operations, machineFile, workpiecePoint,
                                                    kBuildToolPathGraphic, limits, jobFileName,
                                                    kGraphicMoveLimit, tolerance));
    {
        qvCimParserCL parser(file);
        parser.Parse(clPath);
        parser.RequireFinishedOperation();
    }
    file->Finish();
    units = static_cast<measures::qvUnitsFactory::Units>(file->GetUnits());
}

misc::qvAutoPointer<qvCLFile>
MakeListRoadCLFile(const misc::qvAutoPointer<post::qvMachDef>& machine,
                   const cadcam::qvTPoint3d<double>& workpiecePoint,
                   post::qvLTXParam::MachineLimits limits,
                   const qvVeskOperationBuilder::OperationInfoList& infos,
                   const std::map<std::string, unsigned int>& axisMap)
{
    misc::qvAutoPointer<qvCLFile> file(new qvCLFile(machine, workpiecePoint, limits));
    // The machine is a measured value; "QV_UNITS_METRIC" may still change it.
    file->SetUnits(machine->GetUnits());
    file->SetOperationInfos(infos);
    file->SetAxisMap(axisMap);
    return file;
}

qvVeskOperationBuilder::OperationList qvVeskOperationBuilder::GetOperationsFromCLFile(
    const std::string& clPath, const OperationInfoList& infos,
    misc::qvAutoPointer<post::qvMachDef> machine, const cadcam::qvTPoint3d<double>& workpiecePoint,
    post::qvLTXParam::MachineLimits limits, const std::map<std::string, unsigned int>& axisMap)
{
    misc::qvAutoPointer<qvCLFile> file =
        MakeListRoadCLFile(machine, workpiecePoint, limits, infos, axisMap);
    {
        qvCimParserCL parser(file);
        parser.Parse(clPath);
        parser.RequireFinishedOperation();
    }
    file->Finish();
    return file->GetSimulation()->GetOperations();
}

qvVeskOperationBuilder::OperationList qvVeskOperationBuilder::GetOperationsFromBinFile(
    const std::string& binPath, const std::string& machineFile,
    const cadcam::qvTPoint3d<double>& workpiecePoint, post::qvLTXParam::MachineLimits limits,
    const std::string& jobFileName, double tolerance)
{
    RequireMachineFile(binPath, machineFile);
    misc::qvAutoPointer<qvCLFile> file(new qvCLFile(machineFile, workpiecePoint,
                                                    kBuildToolPathGraphic, limits, jobFileName,
                                                    kGraphicMoveLimit, tolerance));
    std::ifstream in(binPath, std::ios::binary);
    if (!in.is_open())
        ThrowFileNotOpened();
    misc::qvMyStdInputStream stream(in);
    // A record cut short or one that cannot be posted is an error: ending
    // the list there would pass lost operations for a whole file.
    while (!AtEndOfRecords(in))
        ReadOperationRecord(stream, *file);
    file->Finish();
    return file->GetSimulation()->GetOperations();
}
