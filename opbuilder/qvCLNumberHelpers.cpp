/*
 * Converts between numbers, CL text and posted-move kinds for the CL writer and reader. The
 * routines keep no state, and they differ in how they treat bad input: axis counts, type numbers
 * and formatting throw, while the text-to-number conversions share one template that turns a
 * failure into zero.
 */
#include "opbuilder/qvCLNumberHelpers.h"

#include <cmath>
#include <limits>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostedMoveCaster.h"

namespace
{
// Kinds the posted-move visitor writes: 0 to 3 for 3 to 6 axes.
const int kFirstKind = 0;
const int kLastKind = 3;
const int kAxesOfFirstKind = 3;
// post::qvPostException "The number of axes names is invalid."
const uint32_t kInvalidAxisCount = 5003;
// Posted-move types are 0 to 7.
const unsigned int kLastMoveType = 7;
// qvmiscException "Conversion from value to string failed."
const uint32_t kNumberFormatFailed = 2576;

// The value truncated toward zero, when an int holds it.
int TruncateToInt(double value)
{
    const double truncated = std::trunc(value);
    // Written as a negated range test so that NaN, for which both comparisons are false, throws
    // too. The cast below would be undefined for a value outside int.
    if (!(truncated >= static_cast<double>(std::numeric_limits<int>::min()) &&
          truncated <= static_cast<double>(std::numeric_limits<int>::max())))
        throw qvmiscException(kNumberFormatFailed);
    return static_cast<int>(truncated);
}

template <class T> T ToValueOrZero(const std::string& text)
{
    try
    {
        T value{};
        misc::to_value(text, value);
        return value;
    }
    catch (const misc::qvException&)
    {
        return T(0);
    }
}
} // namespace

int GetPostedMoveAxisCount(const post::qvPostedMove& move)
{
    // Starts at -1, outside the valid kinds, so a visitor that writes nothing ends in the
    // exception below.
    int kind = kFirstKind - 1;
    post::qvPostedVisitorMoveType visitor(kind);
    // Accept is not const, but this visitor only reads the move's kind.
    const_cast<post::qvPostedMove&>(move).Accept(visitor);
    if (kind < kFirstKind || kind > kLastKind)
        throw post::qvPostException(kInvalidAxisCount);
    return kind + kAxesOfFirstKind;
}

int PostedMoveTypeNumber(unsigned int type)
{
    if (type > kLastMoveType)
        throw misc::qvException(0, "Unknown qvPostedMove type!", nullptr);
    return static_cast<int>(type) + 1;
}

std::string FormatRightAligned(double value, int width, int16_t precision)
{
    if (precision < 0)
        throw qvmiscException(kNumberFormatFailed);
    const std::string text = precision == 0
                                 ? misc::from_value(TruncateToInt(value))
                                 : misc::from_value(value, static_cast<unsigned short>(precision));
    // Signed arithmetic, because unsigned would wrap for long text: width 3 and five characters
    // give -2, and the text returns unpadded.
    const long missing = static_cast<long>(width) - static_cast<long>(text.size());
    if (missing <= 0)
        return text;
    return std::string(static_cast<size_t>(missing), ' ') + text;
}

float ToFloatOrZero(const std::string& text)
{
    return ToValueOrZero<float>(text);
}

double ToDoubleOrZero(const std::string& text)
{
    return ToValueOrZero<double>(text);
}

int ToIntOrZero(const std::string& text)
{
    return ToValueOrZero<int>(text);
}

std::string SplitLetterPrefix(std::string& word)
{
    // "X-12.5" gives "X" and leaves "-12.5"; a word that starts with a digit or sign gives an
    // empty prefix and stays as it is.
    const std::string::size_type first = word.find_first_of("0123456789+-");
    const std::string::size_type length = first == std::string::npos ? word.size() : first;
    std::string prefix = word.substr(0, length);
    word.erase(0, length);
    return prefix;
}
