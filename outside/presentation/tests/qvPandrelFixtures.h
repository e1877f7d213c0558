#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest
{

// What a presentation says and holds, for the run's tests.
struct Presentation
{
    int32_t mode = 3;
    uint8_t deleteFlag = 1;
    std::u16string folder;
    std::u16string title = u"Vorf\u00FChrung";
    std::u16string entryLabel = u"Extrahiere: ";
    std::u16string program = u"echo";
    std::u16string arguments;
    // the entries before "parameters.bin", which comes last
    std::vector<std::pair<std::u16string, std::string>> entries;
};

// The launcher's bytes (read from the launcher file) and the archive, as a
// file the user may run.
void WritePresentation(const std::string& launcher, const std::string& output,
                       const Presentation& presentation);

// The bytes of the test's presentation program (qvEchoProgram.cpp).
std::string EchoProgramBytes();

// The lines of a text file; none when it is not there.
std::vector<std::string> ReadLines(const std::string& path);

// The names in a folder, none when it is not there.
std::vector<std::string> FolderNames(const std::string& folder);

// One message box as the run showed it.
struct ShownBox
{
    std::string caption;
    std::string text;
    uint32_t style;
};

// Every message box while alive, each answered OK.
class CapturedBoxes
{
public:
    CapturedBoxes();
    ~CapturedBoxes();
    CapturedBoxes(const CapturedBoxes&) = delete;
    CapturedBoxes& operator=(const CapturedBoxes&) = delete;

    std::vector<ShownBox> boxes;
};

} // namespace qvtest
