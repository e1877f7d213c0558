/*
 * Converts keyboard and mouse bindings to text and back, and reads and writes that text as a file.
 * The text is a marker line with a version, then one "name=binding" line for each action; lines
 * starting with a semicolon are skipped. The two action lists drive the writing, the table of
 * expected names and the final setting, so these stay in step when a list changes. Parse is strict
 * and sets the caller's bindings only after the whole text has passed; any fault goes through
 * Refuse, which throws.
 */
#include "outside/veskan/core/qvVeskanKeyMap.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "foundation/misc/qvException.h"
#include "platform/qvAtomicFile.h"

namespace
{

const char* const kMarker = "qvVeskan keymap";
const char* const kKeyMapVersion = "1";
const char* const kNoBinding = "none";
const unsigned kNewFileMode = 0644;
// Four digits reach 0xFFFF; the largest mouse button, 4096, is 0x1000 and needs all four.
const size_t kMaxHexDigits = 4;
const uint32_t kMaxKeyCode = 255;

struct Modifier
{
    const char* prefix;
    uint16_t bit;
};

// In the order they are written.
const Modifier kModifiers[] = {
    {"Ctrl+", misc::qvActionKeyBinding::kCtrl},
    {"Shift+", misc::qvActionKeyBinding::kShift},
    {"Alt+", misc::qvActionKeyBinding::kAlt},
    {"Ext+", misc::qvActionKeyBinding::kExtended},
};

// All of them lie above kMaxKeyCode, so a code is either a key or a mouse button and never both.
const uint32_t kMouseButtons[] = {256, 512, 768, 1024, 2048, 4096};

bool IsMouseButton(uint32_t code)
{
    for (uint32_t button : kMouseButtons)
    {
        if (button == code)
            return true;
    }
    return false;
}

// Takes off blanks and tabs only; text made of nothing else becomes empty.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts 0x or 0X and one to four digits, so the code cannot overflow. "0x1F" gives 1 * 16 + 15 =
// 31. After a false result the code may hold the digits read so far and must not be used.
bool ParseHex(const std::string& text, uint32_t& code)
{
    if (text.size() < 3 || text.size() > 2 + kMaxHexDigits || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X'))
        return false;
    code = 0;
    for (size_t i = 2; i < text.size(); ++i)
    {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        code = code * 16 + digit;
    }
    return true;
}

// Why the text is no binding of its kind; empty when it is one.
std::string ParseBindingText(const std::string& text, bool mouse, misc::qvActionKeyBinding& binding)
{
    // The word unbinds the action; FormatBinding writes the same word for a binding without a key.
    if (text == kNoBinding)
    {
        binding = misc::qvActionKeyBinding();
        return std::string();
    }
    std::string rest = text;
    uint16_t modifier = 0;
    // Each pass strips one modifier from the front, until a pass finds none. The order in the text
    // is therefore free: "Shift+Ctrl+" sets the same bits as "Ctrl+Shift+", the order in which
    // FormatBinding writes them.
    for (bool found = true; found;)
    {
        found = false;
        for (const Modifier& m : kModifiers)
        {
            const std::string prefix = m.prefix;
            if (rest.compare(0, prefix.size(), prefix) != 0)
                continue;
            if ((modifier & m.bit) != 0)
                return "names a modifier twice";
            if (mouse && m.bit == misc::qvActionKeyBinding::kExtended)
                return "is not a mouse button";
            modifier = static_cast<uint16_t>(modifier | m.bit);
            rest.erase(0, prefix.size());
            found = true;
            break;
        }
    }
    uint32_t code = 0;
    // The number form is tried first and anything else is looked up as a key name. "0x0" reads
    // well but ends as 0, which is refused below as no key.
    if (!ParseHex(rest, code))
        code = misc::qvActionKeyBinding::GetKeyCode(rest);
    if (code == 0)
        return "names no key";
    // The same code can pass for one kind and fail for the other: 0x100 is 256, a mouse button but
    // too large for a key.
    if (mouse ? !IsMouseButton(code) : code > kMaxKeyCode)
        return mouse ? "is not a mouse button" : "is not a key";
    // The binding is changed only here and for the unbinding word, so refused text leaves it as it
    // was.
    binding = misc::qvActionKeyBinding(code, modifier);
    return std::string();
}

[[noreturn]] void Refuse(const std::string& source, size_t line, const std::string& fault)
{
    std::string text = "The key map " + source + " is refused: ";
    if (line > 0)
        text += "line " + std::to_string(line) + ": ";
    throw misc::qvException(0, text + fault + ".", nullptr);
}

// One expected action. The seen flag catches an action given twice as well as one left out, and
// the binding waits here until the whole text is accepted.
struct Entry
{
    const char* name;
    bool mouse;
    bool seen;
    misc::qvActionKeyBinding binding;
};

// Keyboard actions come first and mouse actions second, the order in which Parse hands the
// bindings over at its end.
std::vector<Entry> Entries()
{
    std::vector<Entry> entries;
#define QV_KEYMAP_KEYBOARD_ENTRY(Member, name) entries.push_back({name, false, false, {}});
#define QV_KEYMAP_MOUSE_ENTRY(Member, name) entries.push_back({name, true, false, {}});
    QV_VESKAN_KEYBOARD_ACTIONS(QV_KEYMAP_KEYBOARD_ENTRY)
    QV_VESKAN_MOUSE_ACTIONS(QV_KEYMAP_MOUSE_ENTRY)
#undef QV_KEYMAP_KEYBOARD_ENTRY
#undef QV_KEYMAP_MOUSE_ENTRY
    return entries;
}

// The marker line: the marker, blanks, the version.
void CheckMarker(const std::string& line, const std::string& source, size_t number)
{
    // The line arrives trimmed, so a marker without a version ends right after it. The length is
    // tested before the character behind the marker is read, and that character must be blank:
    // "qvVeskan keymap2" is no marker.
    const std::string marker = kMarker;
    if (line.compare(0, marker.size(), marker) != 0 || line.size() == marker.size() ||
        (line[marker.size()] != ' ' && line[marker.size()] != '\t'))
        Refuse(source, number, "it is not a key map");
    // Compared as text, so "01" is not taken for version 1.
    const std::string version = Trim(line.substr(marker.size()));
    if (version != kKeyMapVersion)
        Refuse(source, number, "version \"" + version + "\" is not supported");
}

} // namespace

// A key without a name is written as its code, which ParseBindingText reads back: an unnamed key
// 255 becomes "0xFF".
std::string qvVeskanKeyMap::FormatBinding(const misc::qvActionKeyBinding& binding)
{
    if (binding.GetBoundKey() == 0)
        return kNoBinding;
    std::string text;
    for (const Modifier& m : kModifiers)
    {
        if ((binding.GetKeyModifier() & m.bit) != 0)
            text += m.prefix;
    }
    std::string name = misc::qvActionKeyBinding::GetKeyName(binding.GetBoundKey());
    if (name.empty())
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(binding.GetBoundKey()));
        name = hex;
    }
    return text + name;
}

std::string qvVeskanKeyMap::Format(const qvVeskanKeyboardBindings& keyboard,
                                   const qvVeskanMouseBindings& mouse)
{
    std::string text = std::string(kMarker) + " " + kKeyMapVersion + "\n; keyboard\n";
#define QV_KEYMAP_WRITE_KEYBOARD(Member, name)                                                     \
    text += std::string(name) + "=" + FormatBinding(keyboard.Get##Member()) + "\n";
#define QV_KEYMAP_WRITE_MOUSE(Member, name)                                                        \
    text += std::string(name) + "=" + FormatBinding(mouse.Get##Member()) + "\n";
    QV_VESKAN_KEYBOARD_ACTIONS(QV_KEYMAP_WRITE_KEYBOARD)
    text += "; mouse\n";
    QV_VESKAN_MOUSE_ACTIONS(QV_KEYMAP_WRITE_MOUSE)
#undef QV_KEYMAP_WRITE_KEYBOARD
#undef QV_KEYMAP_WRITE_MOUSE
    return text;
}

// Every action must be given exactly once, and an unknown name is refused too. The bindings passed
// in stay untouched if anything throws before the last step.
void qvVeskanKeyMap::Parse(const std::string& text, const std::string& source,
                           qvVeskanKeyboardBindings& keyboard, qvVeskanMouseBindings& mouse)
{
    if (text.size() > kMaxFileSize)
        Refuse(source, 0, "it is larger than " + std::to_string(kMaxFileSize) + " bytes");
    std::vector<Entry> entries = Entries();
    bool markerSeen = false;
    size_t number = 0;
    // When the last line has no line end, start moves past the size of the text and the loop
    // stops.
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Lets files with CR LF line ends pass; Trim would leave the CR in the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        // The first line that is neither blank nor a comment has to be the marker.
        if (!markerSeen)
        {
            CheckMarker(line, source, number);
            markerSeen = true;
            continue;
        }
        // The line is split at the first equals sign; later ones belong to the binding, as in
        // "Ctrl+=".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            Refuse(source, number, "\"" + line + "\" is not of the form name = binding");
        const std::string name = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        Entry* entry = nullptr;
        for (Entry& candidate : entries)
        {
            if (name == candidate.name)
                entry = &candidate;
        }
        if (entry == nullptr)
            Refuse(source, number, "unknown action \"" + name + "\"");
        if (entry->seen)
            Refuse(source, number, "action \"" + name + "\" is given twice");
        const std::string fault = ParseBindingText(value, entry->mouse, entry->binding);
        if (!fault.empty())
            Refuse(source, number, "the binding \"" + value + "\" of " + name + " " + fault);
        entry->seen = true;
    }
    if (!markerSeen)
        Refuse(source, 0, "it is not a key map");
    for (const Entry& entry : entries)
    {
        if (!entry.seen)
            Refuse(source, 0, "action \"" + std::string(entry.name) + "\" is missing");
    }
    // The index walks the table in the order Entries built it. Both expand the same two lists,
    // keyboard first; if the orders differed, bindings would go to the wrong actions without an
    // error.
    size_t index = 0;
#define QV_KEYMAP_SET(Object, Member, name) Object.Set##Member(entries[index++].binding);
#define QV_KEYMAP_SET_KEYBOARD(Member, name) QV_KEYMAP_SET(keyboard, Member, name)
#define QV_KEYMAP_SET_MOUSE(Member, name) QV_KEYMAP_SET(mouse, Member, name)
    QV_VESKAN_KEYBOARD_ACTIONS(QV_KEYMAP_SET_KEYBOARD)
    QV_VESKAN_MOUSE_ACTIONS(QV_KEYMAP_SET_MOUSE)
#undef QV_KEYMAP_SET_KEYBOARD
#undef QV_KEYMAP_SET_MOUSE
#undef QV_KEYMAP_SET
}

// Reads in binary mode, so the line ends arrive unchanged and Parse deals with them.
void qvVeskanKeyMap::Read(const std::string& path, qvVeskanKeyboardBindings& keyboard,
                          qvVeskanMouseBindings& mouse)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Refuse(path, 0, "it cannot be read");
    // One byte more than allowed tells a file that is too large.
    std::string text(kMaxFileSize + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read with the fail and end flags set, which is the
    // normal case here; only a bad stream counts as an error.
    if (in.bad())
        Refuse(path, 0, "it cannot be read");
    // Cut to the bytes really read. A file over the limit keeps one byte too many, and Parse
    // refuses it for its size.
    text.resize(static_cast<size_t>(in.gcount()));
    Parse(text, path, keyboard, mouse);
}

// The whole text is formatted before the file is touched, and a result other than 0 from the
// replacement is thrown as an error.
void qvVeskanKeyMap::Write(const std::string& path, const qvVeskanKeyboardBindings& keyboard,
                           const qvVeskanMouseBindings& mouse)
{
    if (platform::ReplaceFileContent(path, Format(keyboard, mouse), kNewFileMode) != 0)
        throw misc::qvException(0, "The key map " + path + " cannot be written.", nullptr);
}
