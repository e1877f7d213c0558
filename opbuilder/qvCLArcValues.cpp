/*
 * Turns the text of an arc line into the numbers an arc needs: end, centre, normal and radius.
 * ParseArcNamedValues cuts off the comment and fills one map of names and values, which the Arc
 * functions then read. They share no state beyond that map. ArcRadius also takes the raw line,
 * because its fallback scans the text again for the decimals as written, which a parsed double no
 * longer carries.
 */
#include "opbuilder/qvCLArcValues.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvcadcamException.h"
#include "opbuilder/qvCLArcMoves.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"

namespace
{

typedef cadcam::qvTPoint3d<double> Point;

const char kCommentMark = '#';
const char* const kValueStart = "-+0123456789.";
const char* const kRadiusName = "R";

// The text before the first '#'; the rest after it goes to comment.
std::string CutComment(const std::string& line, std::string* comment)
{
    const std::string::size_type mark = line.find(kCommentMark);
    if (mark == std::string::npos)
    {
        if (comment != nullptr)
            comment->clear();
        return line;
    }
    if (comment != nullptr)
        *comment = line.substr(mark + 1);
    return line.substr(0, mark);
}

bool Find(const qvArcNamedValues& values, const char* name, double& value)
{
    const auto found = values.find(name);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

// Reads into a local point first, so p keeps its old value unless the three names are present.
// ArcNormal relies on this to keep its default when, say, NK is missing.
bool FindAll(const qvArcNamedValues& values, const char* a, const char* b, const char* c, Point& p)
{
    Point q;
    if (!Find(values, a, q.x) || !Find(values, b, q.y) || !Find(values, c, q.z))
        return false;
    p = q;
    return true;
}

// F followed by inf or nan in any case: no character of a number's start,
// yet a feed word.
bool IsNonFiniteFeed(const std::string& word)
{
    if (word.size() < 4 || word[0] != 'F')
        return false;
    std::string head = word.substr(1, 3);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head == "inf" || head == "nan";
}

} // namespace

qvArcLineValues ParseArcNamedValues(const std::string& line, bool rapidDefault, double feedDefault)
{
    qvArcLineValues parsed;
    const std::string arguments = CutComment(line, &parsed.comment);
    const misc::qvStringTokenizer words = SplitCommandWords(arguments, true);
    parsed.rapid = rapidDefault;
    // Word 0 is the command keyword, so values start at word 1, or at word 2 after RAPID or FEED.
    unsigned first = 1;
    if (words.GetSize() > 1 && (words[1] == "RAPID" || words[1] == "FEED"))
    {
        parsed.rapid = words[1] == "RAPID";
        first = 2;
    }
    for (unsigned i = first; i < words.GetSize(); ++i)
    {
        const std::string& word = words[i];
        const std::string::size_type start = word.find_first_of(kValueStart);
        if (start == std::string::npos)
        {
            // Finf or FNaN holds no digit but is a feed that no number is.
            if (IsNonFiniteFeed(word))
                misc::ToNumber<double>(word.substr(1), "the value of F", word);
            parsed.values.emplace(word, 0.0);
        }
        else
        {
            // X-12.5 splits at the minus into the name X and the value -12.5.
            const std::string name = word.substr(0, start);
            parsed.values.emplace(
                name, misc::ToNumber<double>(word.substr(start), "the value of " + name, word));
        }
    }
    // The range is tested before the cast because converting a double that no int holds is
    // undefined. A NaN fails the comparison too, so the block stays 0; BLK12.9 gives 12.
    double block = 0.0;
    // Truncated toward zero; a value no int holds reads 0.
    if (Find(parsed.values, "BLK", block) && std::fabs(block) < 2147483648.0)
        parsed.block = static_cast<int>(block);
    // Find writes its target on a hit alone, so the default set here survives a line without F.
    parsed.feed = feedDefault;
    Find(parsed.values, "F", parsed.feed);
    return parsed;
}

double ScanArcRadius(const std::string& line)
{
    const misc::qvStringTokenizer words = SplitCommandWords(CutComment(line, nullptr), true);
    for (auto it = words.TokensBegin(); it != words.TokensEnd(); ++it)
    {
        const std::string& word = *it;
        const std::string::size_type start = word.find_first_of(kValueStart);
        if (start == std::string::npos || word.compare(0, start, kRadiusName) != 0)
            continue;
        double value = misc::ToNumber<double>(word.substr(start), "the radius", word);
        // The decimals are counted from the dot to the end of the word. R2.25 has 5 characters and
        // its dot at index 2, so 5 - 2 - 1 = 2 decimals add 0.01 and give 2.26. R10 and R10. come
        // back as read.
        const std::string::size_type dot = word.find('.');
        if (std::fabs(value) > kArcScanMinimum && dot != std::string::npos && dot + 1 < word.size())
            value += std::pow(10.0, -static_cast<double>(word.size() - dot - 1));
        return value;
    }
    return 0.0;
}

Point ArcEndPosition(const qvArcNamedValues& values, const Point& start)
{
    Point end = start;
    // The three lookups run before the test: inside a short-circuited condition, the first hit or
    // miss would leave the later axes unread.
    const bool x = Find(values, "X", end.x);
    const bool y = Find(values, "Y", end.y);
    const bool z = Find(values, "Z", end.z);
    if (!x && !y && !z)
        throw qvCimCLParserException(qvCimCLParserException::MISSING_POSITION);
    return end;
}

bool ArcCentre(const qvArcNamedValues& values, Point& centre)
{
    return FindAll(values, "CX", "CY", "CZ", centre);
}

bool ArcRadiusValue(const qvArcNamedValues& values, double& radius)
{
    return Find(values, kRadiusName, radius);
}

Point ArcNormal(const qvArcNamedValues& values, const Point& defaultNormal)
{
    Point normal = defaultNormal;
    // A complete NI NJ NK is taken as given, CW or not. The name's presence is what counts, so CW0
    // reverses the default as well.
    if (!FindAll(values, "NI", "NJ", "NK", normal) && values.count("CW") != 0)
        normal = normal * -1.0;
    const double length = normal.Length();
    // The negated comparison refuses a NaN length together with a zero one, before the division
    // below.
    if (!(length > 0.0) || !std::isfinite(length))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return normal * (1.0 / length);
}

double ArcRadius(const qvArcLineValues& parsed, const std::string& line, const Point& start,
                 const Point& end)
{
    Point centre;
    if (ArcCentre(parsed.values, centre))
        return 0.5 * ((centre - end).Length() + (centre - start).Length());
    double radius = 0.0;
    if (!ArcRadiusValue(parsed.values, radius))
        throw qvCimCLParserException(qvCimCLParserException::MISSING_RADIUS);
    // Signed, as written: a negative radius always takes the scan.
    if (radius > 0.5 * (end - start).Length() + kArcRadiusTolerance)
        return radius;
    // A chord of 10 with R5.0 ends here, as 5 does not exceed half the chord. The scan returns
    // 5.1, which spans it.
    return ScanArcRadius(line);
}
