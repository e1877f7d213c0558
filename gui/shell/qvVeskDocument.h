#pragma once

#include <string>

// The document of the GUI's frame: its title and the path of the machine
// the frame shows.
class qvVeskDocument
{
public:
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path) { m_pathName = path; }

private:
    std::string m_title;
    std::string m_pathName;
};
