/*
 * Helpers for tests that run a presentation: they write one through pack::qvPresentationWriter
 * with fixed label and button texts, read back files and folder listings, and record message
 * boxes. The two listing readers give an empty list for what is missing, so a test can compare
 * without looking first.
 */
#include "outside/presentation/tests/qvPandrelFixtures.h"

#include "outside/presentation/qvPresentationWriter.h"
#include "platform/qvMessageBox.h"
#include "testing/qvTempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qvtest
{

void WritePresentation(const std::string& launcher, const std::string& output,
                       const Presentation& presentation)
{
    pack::qvPresentationParameters parameters;
    parameters.m_mode = presentation.mode;
    parameters.m_deleteFlag = presentation.deleteFlag;
    parameters.m_strings = {presentation.folder,
                            presentation.title,
                            u"Extrahiere nach: ",
                            presentation.entryLabel,
                            u"Fortschritt Insgesamt",
                            u"Ok",
                            u"Abbrechen",
                            u"C:\\saved\\show.exe",
                            presentation.program,
                            presentation.arguments};
    {
        pack::qvPresentationWriter writer(launcher, output);
        for (const auto& entry : presentation.entries)
            writer.AddEntry(entry.first, entry.second);
        writer.AddEntry(u"parameters.bin", pack::WriteParameters(parameters));
        writer.Finish();
    }
    namespace fs = std::filesystem;
    // Comes on top of the permissions the writer took from the launcher, which need not include
    // this one.
    fs::permissions(output, fs::perms::owner_exec, fs::perm_options::add);
}

std::string EchoProgramBytes()
{
    return ReadFileBytes(QV_ECHO_PROGRAM);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error code a missing folder gives the end iterator instead of an exception, so the
    // loop does not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

CapturedBoxes::CapturedBoxes()
{
    // The handler keeps this object's address, so it must be taken out before the object goes; the
    // destructor sets an empty one and does not restore an earlier handler.
    platform::SetMessageBoxHandler(
        [this](const std::string& caption, const std::string& text, uint32_t style)
        {
            boxes.push_back({caption, text, style});
            return platform::MessageBoxAnswerOk;
        });
}

CapturedBoxes::~CapturedBoxes()
{
    platform::SetMessageBoxHandler(platform::MessageBoxHandler());
}

} // namespace qvtest
