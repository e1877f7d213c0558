#pragma once

#include <istream>
#include <list>
#include <map>
#include <string>

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "opbuilder/qvVeskOperationBuilderTypes.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"

class qvCLFile;
class qvIProgressHandler;

// The library's face: NC input to the operations of a machine simulation.
// Every call builds its own reading state and keeps nothing afterwards.
class qvVeskOperationBuilder
{
public:
    typedef std::list<qvVeskanCADCAMInputOperation> OperationList;
    typedef std::list<qvVeskOperationBuilderTypes::operationInfo> OperationInfoList;

    // The GUI road: the finished operations go to the caller's list, also
    // those finished before an error. units receives the file's unit system.
    static void GetOperationsFromCLFile(misc::qvAutoPointer<OperationList> operations,
                                        measures::qvUnitsFactory::Units& units,
                                        const std::string& clPath, const std::string& machineFile,
                                        const cadcam::qvTPoint3d<double>& workpiecePoint,
                                        post::qvLTXParam::MachineLimits limits, double tolerance,
                                        std::string jobFileName);

    // The road of callers that hold the machine definition and the tools.
    static OperationList
    GetOperationsFromCLFile(const std::string& clPath, const OperationInfoList& infos,
                            misc::qvAutoPointer<post::qvMachDef> machine,
                            const cadcam::qvTPoint3d<double>& workpiecePoint,
                            post::qvLTXParam::MachineLimits limits,
                            const std::map<std::string, unsigned int>& axisMap);

    // Records of operation number, comment, tool record, tool path and tags
    // until the file ends at a record boundary. A file that does not open,
    // a short or corrupt record and a posting error are thrown.
    static OperationList GetOperationsFromBinFile(const std::string& binPath,
                                                  const std::string& machineFile,
                                                  const cadcam::qvTPoint3d<double>& workpiecePoint,
                                                  post::qvLTXParam::MachineLimits limits,
                                                  const std::string& jobFileName, double tolerance);

    // A simulation text file; the handler may be null. An empty path throws
    // qvVeskanException 5, a file that does not open qvFileAccessException.
    static OperationList GetOperationsFromSimFile(const std::string& simPath,
                                                  qvIProgressHandler* handler);
    // Simulation text from the stream's position to its end; the progress is
    // the bytes read of the rest of the stream.
    static OperationList GetOperationsFromSimStream(std::istream& stream,
                                                    qvIProgressHandler* handler);

    // No state to copy.
    qvVeskOperationBuilder& operator=(const qvVeskOperationBuilder& other);
};

// The state of the list road before its file is read: the machine's units
// as the initial ones, the infos and the axis map. An empty machine pointer
// throws "Accessing QV_NULL pointer".
misc::qvAutoPointer<qvCLFile>
MakeListRoadCLFile(const misc::qvAutoPointer<post::qvMachDef>& machine,
                   const cadcam::qvTPoint3d<double>& workpiecePoint,
                   post::qvLTXParam::MachineLimits limits,
                   const qvVeskOperationBuilder::OperationInfoList& infos,
                   const std::map<std::string, unsigned int>& axisMap);
