#pragma once

#include <set>
#include <string>
#include <vector>

namespace qvtest
{

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The per-user settings store in a fresh temporary folder while alive: the
// variable QV_SETTINGS_HOME points there and is put back afterwards.
class TempSettingsHome
{
public:
    TempSettingsHome();
    ~TempSettingsHome();
    TempSettingsHome(const TempSettingsHome&) = delete;
    TempSettingsHome& operator=(const TempSettingsHome&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return m_folder.File(name); }

private:
    TempFolder m_folder;
    bool m_hadHome;
    std::string m_oldHome;
};

// An environment variable of this process (and of the programs it starts)
// set, or unset with a null value, for the life of the object, then put back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ScopedEnvironment(const char* name, const std::string& value)
        : ScopedEnvironment(name, value.c_str())
    {
    }
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    bool m_wasSet = false;
    std::string m_old;
};

// Whole-file helpers for byte fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The lines of a text, without their ends; a last line without one counts.
std::vector<std::string> SplitLines(const std::string& text);
// Every file and folder below the folder, as paths relative to it.
std::set<std::string> ListFolder(const std::string& folder);

} // namespace qvtest
