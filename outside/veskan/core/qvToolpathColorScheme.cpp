/*
 * Keeps an ordered list of key and colour pairs for one draw mode, in which two spellings of the
 * same number count as one key. The helpers at the top define when keys are equal and which comes
 * first. Find and Holds apply that equality for the methods that add, edit, rename and remove, and
 * Sort applies the order. A refused change returns false and leaves the list as it was.
 */
#include "outside/veskan/core/qvToolpathColorScheme.h"

#include <algorithm>
#include <cctype>

#include "foundation/misc/qvConversions.h"

namespace tpgraphic
{
namespace
{

// A key is a number only when all of it is one (blanks around allowed), so
// "3 axes" stays a text.
bool KeyValue(const std::string& key, double& value)
{
    const char* begin = key.c_str();
    char* end = nullptr;
    value = misc::StrtodClassic(begin, &end);
    // Nothing was converted, as for an empty key or "rapid".
    if (end == begin)
        return false;
    // The cast matters because isspace is undefined for negative values, which bytes above 127
    // give where char is signed.
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == '\0';
}

// Makes "1" and "1.00000" one key, while texts must match exactly, case included.
bool SameKey(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    double x = 0.0;
    double y = 0.0;
    return KeyValue(a, x) && KeyValue(b, y) && x == y;
}

// Strict weak order: numbers by value, then texts by text.
bool KeyLess(const std::string& a, const std::string& b)
{
    double x = 0.0;
    double y = 0.0;
    const bool aNumber = KeyValue(a, x);
    const bool bNumber = KeyValue(b, y);
    // Just one of the two is a number, and it goes first, so "10" comes before "feed".
    if (aNumber != bNumber)
        return aNumber;
    // By value 2 comes before 10; compared as text, "10" would come first.
    if (aNumber)
        return x < y;
    return a < b;
}

} // namespace

bool qvToolpathColorScheme::OpInfoStruct::operator==(const OpInfoStruct& other) const
{
    return m_operationIndex == other.m_operationIndex &&
           m_operationNumber == other.m_operationNumber && m_toolIndex == other.m_toolIndex &&
           m_toolNumber == other.m_toolNumber && m_operationText == other.m_operationText &&
           m_toolText == other.m_toolText;
}

bool qvToolpathColorScheme::GetRGB(int index, std::string& key, float& red, float& green,
                                   float& blue) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return false;
    const Entry& entry = m_entries[static_cast<std::size_t>(index)];
    key = entry.first;
    red = entry.second.GetRed();
    green = entry.second.GetGreen();
    blue = entry.second.GetBlue();
    return true;
}

bool qvToolpathColorScheme::AddRGB(const std::string& key, float red, float green, float blue)
{
    // With "1" in the list, "1.0" is refused too, and the colour already stored stays; EditRGB is
    // the way to change it.
    if (key.empty() || Holds(key, nullptr))
        return false;
    m_entries.emplace_back(key, mmedia::qvColor(red, green, blue));
    return true;
}

bool qvToolpathColorScheme::EditRGB(const std::string& key, float red, float green, float blue)
{
    const auto it = Find(key);
    if (it == m_entries.end())
        return false;
    // Only the colour changes: editing "0.5" may reach an entry spelled "0.50000", which keeps its
    // spelling and place.
    it->second = mmedia::qvColor(red, green, blue);
    return true;
}

bool qvToolpathColorScheme::RemoveRGB(const std::string& key)
{
    const auto it = Find(key);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool qvToolpathColorScheme::SetRGBProperty(const std::string& oldKey, const std::string& newKey)
{
    const auto it = Find(oldKey);
    // Leaving out the entry itself lets "1" be respelled as "1.00000". The end test must come
    // first, since the end iterator can't be dereferenced.
    if (it == m_entries.end() || newKey.empty() || Holds(newKey, &*it))
        return false;
    it->first = newKey;
    return true;
}

void qvToolpathColorScheme::Sort(bool ascending, bool keysOnly)
{
    // Descending swaps the arguments instead of negating the result, so equal keys still compare
    // false both ways, as stable_sort requires.
    const auto less = [ascending](const std::string& a, const std::string& b)
    { return ascending ? KeyLess(a, b) : KeyLess(b, a); };
    if (keysOnly)
    {
        // Ascending, ("5", red), ("1", blue) becomes ("1", red), ("5", blue) here; the full sort
        // below gives ("1", blue), ("5", red).
        std::vector<std::string> keys;
        keys.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            keys.push_back(entry.first);
        std::stable_sort(keys.begin(), keys.end(), less);
        for (std::size_t i = 0; i < keys.size(); ++i)
            m_entries[i].first = keys[i];
        return;
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [&less](const Entry& a, const Entry& b) { return less(a.first, b.first); });
}

bool qvToolpathColorScheme::GetOpInfo(int index, OpInfoStruct& info) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_opInfo.size())
        return false;
    info = m_opInfo[static_cast<std::size_t>(index)];
    return true;
}

bool qvToolpathColorScheme::operator==(const qvToolpathColorScheme& other) const
{
    // Order and spelling count here: the same entries in another order, or "1" against "1.0", make
    // the schemes differ.
    return m_drawMode == other.m_drawMode && m_entries == other.m_entries &&
           m_opInfo == other.m_opInfo;
}

std::vector<qvToolpathColorScheme::Entry>::iterator
qvToolpathColorScheme::Find(const std::string& key)
{
    // The exact text first: it is what the lists read back with GetRGB.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&key](const Entry& entry) { return entry.first == key; });
    if (it == m_entries.end())
        it = std::find_if(m_entries.begin(), m_entries.end(),
                          [&key](const Entry& entry) { return SameKey(entry.first, key); });
    return it;
}

bool qvToolpathColorScheme::Holds(const std::string& key, const Entry* except) const
{
    // The excepted entry is recognised by its address, so it must point into m_entries; null
    // leaves nothing out.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry)
                       { return &entry != except && SameKey(entry.first, key); });
}

} // namespace tpgraphic
