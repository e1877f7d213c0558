// Saved presentations: the stand-in writes a folder that runs by itself, or
// with a launcher one program file that unpacks such a folder, and makes a
// facade from such a folder's parameters file.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <system_error>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/post/qvResourceDll.h"
#include "outside/presentation/qvPresentationWriter.h"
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
// What a packed presentation's launcher does: start the program and wait,
// then delete the new folder.
const int32_t kLauncherMode = 3;
const size_t kProgramString = 8;
const size_t kArgumentsString = 9;
// The machine's stored name is appended straight after the last equals sign, so -machDef= has to
// stay at the end: "mill.xml" gives "-ncFile= -machDef=mill.xml", and no machine leaves it empty.
const char* const kArguments = "-ncFile= -machDef=";

[[noreturn]] void Fail(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

// create_directories makes missing parents too and reports no error for a folder that is already
// there, so the same path may be passed again.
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
std::string CarryMachine(const std::string& machineFile, const std::string& folder,
                         const std::string& storedFolder)
{
    const misc::qvFileName machine(machineFile, false);
    const std::string machineFolder = machine.GetFileDirectory();
    // With the stored folder "machine", mill.xml becomes "machine/mill.xml"; with an empty one it
    // stays "mill.xml" and lies directly in the presentation's folder.
    const std::string prefix = storedFolder.empty() ? std::string() : storedFolder + "/";
    const std::string stored = prefix + machine.GetFileName();
    CreateFolders(folder + "/" + storedFolder);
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
        const std::string target = folder + "/" + prefix + relative;
        // The copy needs its folder first, and a relative name such as "geo/a.stl" brings a
        // subfolder, which SaveAsExe refuses when it packs one program file.
        CreateFolders(misc::qvFileName(target, false).GetFileDirectory());
        Carry(path, target);
    }
    return stored;
}

// A folder of our own for the files a packed presentation carries.
class StagingFolder
{
public:
    // A name that cannot be made into a folder leaves m_path empty, so the loop asks for another,
    // up to 100 times. If the constructor throws, the destructor does not run, and there is
    // nothing to remove.
    StagingFolder()
    {
        for (int attempt = 0; attempt < kStagingAttempts && m_path.empty(); ++attempt)
        {
            const std::string name = misc::qvFileSystem::CreateUniqueFileName(
                platform::GetTempFolder(), "", "qvpresentation");
            if (platform::MakeFolder(name, kStagingMode) == 0)
                m_path = name;
        }
        if (m_path.empty())
            Fail("The presentation cannot be written: no temporary folder");
    }
    // Runs on a normal return and also while an exception leaves SaveAsExe. The overload with an
    // error code reports a failed deletion there instead of throwing out of a destructor; the
    // result is ignored.
    ~StagingFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    static const int kStagingAttempts = 100;
    static const unsigned kStagingMode = 0700;
    std::string m_path;
};

std::u16string Wide(const std::string& text)
{
    std::u16string wide;
    if (!misc::Utf8ToUtf16(text, wide))
        Fail("The presentation cannot carry " + text);
    return wide;
}

} // namespace

// Keeps the pointer, not a copy of the bytes, so the caller's buffer must stay valid for as long
// as SaveAsExe may be called. Null, zero or an empty library path is accepted here and refused in
// WritePresentationFolder.
void qvVeskanFacade::SetPresentationProgram(const unsigned char* bytes, size_t size,
                                            const std::string& libraryPath)
{
    m_presentationProgram = bytes;
    m_presentationProgramSize = size;
    m_presentationLibrary = libraryPath;
}

// Without a launcher, path names the folder to write; with one, it names the single program file,
// packed from a staged folder. Both ways go through WritePresentationFolder, so a further file of
// the presentation belongs there.
void qvVeskanFacade::SaveAsExe(const std::string& path, bool /*flag*/, const std::string& caption)
{
    std::vector<qvVeskanDependence> files;
    if (!m_handler.IsNull())
        m_handler->OnCreatePresentation(files);
    if (m_presentationLauncher.empty())
    {
        WritePresentationFolder(path, caption, kMachineFolder, files);
        return;
    }

    StagingFolder staging;
    // The empty machine folder puts the machine's files beside the program, where the packing
    // below can take them as plain names.
    const std::string machine = WritePresentationFolder(staging.Path(), caption, "", files);
    // The archive holds plain names only: a folder cannot go into it.
    std::vector<std::string> names;
    std::vector<platform::FolderEntry> entries;
    platform::ListFolderEntries(staging.Path(), entries);
    for (const platform::FolderEntry& entry : entries)
    {
        if (entry.name == "." || entry.name == "..")
            continue;
        if (entry.isFolder)
            Fail("The presentation cannot carry the folder " + entry.name +
                 " of the machine in one program file");
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    // The program first; the handler's files last, in their order.
    std::vector<std::string> last;
    for (const qvVeskanDependence& file : files)
        last.push_back(file.GetStoredName());
    const auto isLast = [&](const std::string& name)
    { return std::find(last.begin(), last.end(), name) != last.end(); };
    // With a.dll, b.txt, s.bin, x.txt and the program staged, and x.txt, b.txt from the handler,
    // this leaves a.dll and s.bin; the final order is program, a.dll, s.bin, x.txt, b.txt.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name)
                               { return name == kProgramName || isLast(name); }),
                names.end());
    names.insert(names.begin(), kProgramName);
    // The search keeps a stored name from being added twice, whether the handler gave it twice or
    // gave the program's own name, which already stands first.
    for (const std::string& name : last)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);

    pack::qvPresentationParameters parameters;
    parameters.m_mode = kLauncherMode;
    parameters.m_deleteFlag = 1;
    parameters.m_strings[kProgramString] = Wide(kProgramName);
    parameters.m_strings[kArgumentsString] = Wide(std::string(kArguments) + machine);
    pack::qvPresentationWriter writer(m_presentationLauncher, path);
    for (const std::string& name : names)
        writer.AddFile(staging.Path() + "/" + name);
    // These are the launcher's parameters, apart from the staged qvveskanpresentation.bin, which
    // holds the facade's parameters and is packed as an ordinary file.
    writer.AddEntry(u"parameters.bin", pack::WriteParameters(parameters));
    writer.Finish();
}

// Checks the program, its library and the texts before it touches path. The parameters file
// records the stored names of the machine and the simulation, so it is written after them. Returns
// the machine's stored name, or an empty one when no machine is loaded.
std::string qvVeskanFacade::WritePresentationFolder(const std::string& path,
                                                    const std::string& caption,
                                                    const std::string& machineFolder,
                                                    const std::vector<qvVeskanDependence>& files)
{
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
    // A first export has no old program to remove, so the result is not tested.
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
    // Libraries taken for system ones stay behind, so the presentation counts on the target
    // computer to have them. The others lie beside the program under the name the dependency list
    // gives.
    for (const platform::LoadedLibrary& library :
         platform::GetLoadedDependencies(m_presentationLibrary))
        if (!platform::IsSystemLibrary(library.path))
            Carry(library.path, path + "/" + library.name);
    Carry(texts, path + "/" + kTextsName);
    // The German texts go along, so that the presentation speaks its viewer's language.
    const std::string germanTexts = misc::qvResourceDll::GetGermanFileName(texts);
    // A missing German file is no error. The target name comes from the same function applied to
    // the stored name, so the two files stay a pair after the renaming.
    if (germanTexts != texts && misc::qvFileSystem::FileExists(germanTexts))
        Carry(germanTexts, misc::qvResourceDll::GetGermanFileName(path + "/" + kTextsName));

    qvVeskanPresentationParams parameters;
    parameters.m_resourceFileName = kTextsName;
    parameters.m_caption = caption;
    if (IsMachineLoaded())
        parameters.m_machineFileName = CarryMachine(m_machineFileName, path, machineFolder);
    if (m_operations.GetNumberOfOperations() > 0)
    {
        // Only the input operations go into the simulation file; the stored moves are not written.
        // With no operations the file name stays empty, and CreatePresentationFacade skips the
        // loading.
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
    return parameters.m_machineFileName;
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
    // An unreadable parameters file is no error: the caller gets a facade without the saved
    // caption, machine or simulation.
    if (!read)
        return facade;
    // From here a facade exists, so a failure while loading must call Destroy before the exception
    // goes on; the caller gets no pointer with which to do so itself.
    try
    {
        facade->SetCaption(parameters.m_caption);
        if (!parameters.m_machineFileName.empty())
            facade->LoadMachineDefinition(
                qvVeskanPresentationParams::Resolve(presentationFile, parameters.m_machineFileName),
                nullptr);
        if (!parameters.m_simulationFileName.empty())
        {
            // The simulation object ends with this block, so LoadSimulation must take over what it
            // needs and keep no reference to it.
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
