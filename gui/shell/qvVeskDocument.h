#pragma once

#include <string>

// The document of the GUI's frame; it holds nothing but its title.
class qvVeskDocument
{
public:
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

private:
    std::string m_title;
};
