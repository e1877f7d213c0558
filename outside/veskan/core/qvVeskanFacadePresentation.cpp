// Saved presentations: the stand-in writes a folder that runs by itself and
// makes a facade from such a folder's parameters file.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <filesystem>
#include <list>
#include <system_error>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/qvVeskanPresentationParams.h"
#include "outside/veskan/core/qvVeskanSerializationServices.h"
#include "outside/veskan/model/qvVeskanSimulation.h"
#include "platform/qvAtomicFile.h"
#include "platform/qvFiles.h"
#include "platform/qvSharedLibrary.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvVeskinMachDef.h"

namespace
{

// The names inside a presentation's folder.
const char* const kProgramName = "qvveskanpresentation";
const char* const kParametersName = "qvveskanpresentation.bin";
const char* const kTextsName = "qvVeskan_res.dll";
const char* const kMachineFolder = "machine";
const char* const kSimulationName = "simulation.bin";
const unsigned kProgramMode = 0755;

[[noreturn]] void Fail(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

void CreateFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error || !platform::IsExistingDirectory(path))
        Fail("The presentation cannot be written: " + path);
}

void Carry(const std::string& source, const std::string& target)
{
    if (!platform::CopyFile(source, target, true))
        Fail("The presentation cannot carry " + source);
}

// The machine's file and the files it names, below the machine folder of
// the presentation as they stand below the machine's own folder; returns
// the machine's name in the presentation.
std::string CarryMachine(const std::string& machineFile, const std::string& folder)
{
    const misc::qvFileName machine(machineFile, false);
    const std::string machineFolder = machine.GetFileDirectory();
    const std::string stored = std::string(kMachineFolder) + "/" + machine.GetFileName();
    CreateFolders(folder + "/" + kMachineFolder);
    Carry(machineFile, folder + "/" + stored);
    // The machine's tree names its files; their geometry is not read.
    qvIMachineStream stream(machineFile);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const misc::qvAutoPointer<veskan::qvVeskinMachDef> model =
        reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), false, false);
    for (const misc::qvFileName& file : model->GetReferencedFiles())
    {
        const std::string path = platform::FindExistingFile(file.GetFilePath());
        if (path.empty())
            Fail("The presentation cannot carry " + file.GetFilePath());
        // A file outside the machine's folder goes beside the machine.
        const std::string relative = path.compare(0, machineFolder.size(), machineFolder) == 0
                                         ? path.substr(machineFolder.size())
                                         : misc::qvFileName(path, false).GetFileName();
        const std::string target = folder + "/" + kMachineFolder + "/" + relative;
        CreateFolders(misc::qvFileName(target, false).GetFileDirectory());
        Carry(path, target);
    }
    return stored;
}

} // namespace

void qvVeskanFacade::SetPresentationProgram(const unsigned char* bytes, size_t size,
                                            const std::string& libraryPath)
{
    m_presentationProgram = bytes;
    m_presentationProgramSize = size;
    m_presentationLibrary = libraryPath;
}

void qvVeskanFacade::SaveAsExe(const std::string& path, bool /*flag*/, const std::string& caption)
{
    std::vector<qvVeskanDependence> files;
    if (!m_handler.IsNull())
        m_handler->OnCreatePresentation(files);
    if (m_presentationProgram == nullptr || m_presentationProgramSize == 0 ||
        m_presentationLibrary.empty())
        Fail("The presentation program is not available.");
    const std::string texts = m_startUpParams.GetResourceFileName();
    if (!misc::qvFileSystem::FileExists(texts))
        Fail("The presentation cannot carry its interface texts: " + texts);
    if (!platform::IsExistingDirectory(path) && !platform::CreateFolder(path))
        Fail("The presentation cannot be written: " + path);

    // A new file gets the program's mode; an old one would keep its own.
    const std::string program = path + "/" + kProgramName;
    platform::RemoveFile(program);
    if (platform::ReplaceFileContent(
            program,
            std::string(reinterpret_cast<const char*>(m_presentationProgram),
                        m_presentationProgramSize),
            kProgramMode) != 0)
        Fail("The presentation cannot be written: " + program);

    // The program loads its library by that library's file name.
    Carry(m_presentationLibrary,
          path + "/" + misc::qvFileName(m_presentationLibrary, false).GetFileName());
    for (const platform::LoadedLibrary& library :
         platform::GetLoadedDependencies(m_presentationLibrary))
        if (!platform::IsSystemLibrary(library.path))
            Carry(library.path, path + "/" + library.name);
    Carry(texts, path + "/" + kTextsName);

    qvVeskanPresentationParams parameters;
    parameters.m_resourceFileName = kTextsName;
    parameters.m_caption = caption;
    if (IsMachineLoaded())
        parameters.m_machineFileName = CarryMachine(m_machineFileName, path);
    if (m_operations.GetNumberOfOperations() > 0)
    {
        std::list<qvVeskanCADCAMInputOperation> operations;
        for (const opCollection::qvVeskanStoredOperation& stored :
             m_operations.GetStore()->GetOperations())
            operations.push_back(stored.m_operation);
        qvVeskanSimulation simulation;
        simulation.SetOperations(operations);
        qvVeskanSerializationServices::StoreSimulationObject(simulation,
                                                             path + "/" + kSimulationName);
        parameters.m_simulationFileName = kSimulationName;
    }
    if (!qvVeskanPresentationParams::Write(path + "/" + kParametersName, parameters))
        Fail("The presentation cannot be written: " + path + "/" + kParametersName);

    for (const qvVeskanDependence& file : files)
        Carry(file.GetFilePath(), path + "/" + file.GetStoredName());
}

qvVeskanFacade* qvVeskanFacade::CreatePresentationFacade(HWND graphics, HWND machineBar,
                                                         const std::string& presentationFile,
                                                         HWND frame)
{
    if (!misc::qvFileSystem::FileExists(presentationFile))
        throw misc::qvException(0, "The presentation file does not exist: " + presentationFile,
                                nullptr);
    qvVeskanPresentationParams parameters;
    const bool read = qvVeskanPresentationParams::Read(presentationFile, parameters);
    qvVeskanFacade* facade = Make(graphics, machineBar,
                                  qvVeskanStartUpParams(qvVeskanPresentationParams::Resolve(
                                      presentationFile, parameters.m_resourceFileName)),
                                  frame);
    if (!read)
        return facade;
    try
    {
        facade->SetCaption(parameters.m_caption);
        if (!parameters.m_machineFileName.empty())
            facade->LoadMachineDefinition(
                qvVeskanPresentationParams::Resolve(presentationFile, parameters.m_machineFileName),
                nullptr);
        if (!parameters.m_simulationFileName.empty())
        {
            const misc::qvAutoPointer<qvVeskanSimulation> simulation =
                qvVeskanSerializationServices::RetrieveSimulationObject(
                    qvVeskanPresentationParams::Resolve(presentationFile,
                                                        parameters.m_simulationFileName));
            facade->LoadSimulation(*simulation, nullptr);
        }
    }
    catch (...)
    {
        Destroy();
        throw;
    }
    return facade;
}
