#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace pack
{

class qvSolidArchiveProgressHandler;

// What the entry "parameters.bin" of the archive says: how the launcher
// runs, the texts of its dialog and the program it starts. Failures throw
// misc::qvException (code 0).
class qvSolidArchiveParameters
{
public:
    // The handler is not owned and may be null.
    qvSolidArchiveParameters(const std::u16string& archivePath,
                             qvSolidArchiveProgressHandler* handler);

    // Reads "parameters.bin" of the archive at the archive path.
    void Load();
    // Parses the entry's bytes. Each value is kept as soon as it is read,
    // so a failure leaves the fields before it set.
    void Read(const std::string& bytes);
    // Writes every entry of the archive into the folder.
    void ExtractAll();

    const std::u16string& GetArchivePath() const { return m_archivePath; }
    int32_t GetMode() const { return m_mode; }
    const std::u16string& GetFolder() const { return m_folder; }
    const std::u16string& GetTitle() const { return m_title; }
    const std::u16string& GetFolderLabel() const { return m_folderLabel; }
    const std::u16string& GetEntryLabel() const { return m_entryLabel; }
    const std::u16string& GetOverallLabel() const { return m_overallLabel; }
    const std::u16string& GetOkText() const { return m_okText; }
    const std::u16string& GetCancelText() const { return m_cancelText; }
    const std::u16string& GetProgram() const { return m_program; }
    const std::u16string& GetArguments() const { return m_arguments; }
    uint8_t GetDeleteFlag() const { return m_deleteFlag; }
    const std::list<std::u16string>& GetFileList() const { return m_fileList; }
    qvSolidArchiveProgressHandler* GetProgressHandler() const { return m_handler; }

    void SetMode(int32_t mode) { m_mode = mode; }
    void SetFolder(const std::u16string& text) { m_folder = text; }
    void SetTitle(const std::u16string& text) { m_title = text; }
    void SetFolderLabel(const std::u16string& text) { m_folderLabel = text; }
    void SetEntryLabel(const std::u16string& text) { m_entryLabel = text; }
    void SetOverallLabel(const std::u16string& text) { m_overallLabel = text; }
    void SetOkText(const std::u16string& text) { m_okText = text; }
    void SetCancelText(const std::u16string& text) { m_cancelText = text; }
    void SetProgram(const std::u16string& text) { m_program = text; }
    void SetArguments(const std::u16string& text) { m_arguments = text; }
    void SetDeleteFlag(uint8_t flag) { m_deleteFlag = flag; }

private:
    std::u16string m_archivePath;
    int32_t m_mode;
    std::u16string m_folder;
    std::u16string m_title;
    std::u16string m_folderLabel;
    // put in front of the current entry's name
    std::u16string m_entryLabel;
    std::u16string m_overallLabel;
    std::u16string m_okText;
    std::u16string m_cancelText;
    std::u16string m_program;
    // the program's arguments (mode 3) or the shell verb (mode 4)
    std::u16string m_arguments;
    uint8_t m_deleteFlag;
    std::list<std::u16string> m_fileList;
    qvSolidArchiveProgressHandler* m_handler;
};

} // namespace pack
