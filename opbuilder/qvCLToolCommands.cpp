/*
 * Reads the lines that describe a tool's geometry and passes their numbers to the current tool
 * record of the CL file. Each handler splits its line with quotes, checks the word count where the
 * command limits it, converts the words to doubles and makes one call on the record. The record is
 * fetched only after the conversions, so a bad number leaves it untouched, just as a wrong count
 * does. The handlers keep no state of their own, so what the lines of one tool build up lives in
 * the record.
 */
#include "opbuilder/qvCLToolCommands.h"

#include <cstdint>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"

namespace
{
typedef std::vector<std::string> Words;

// Word counts, keyword included.
const size_t kAptWords = 8;
const size_t kLathePartWords = 2;
const size_t kExtrusionVectorWords = 4;
const size_t kPointWords = 3;
// The length is optional, so the wire line is the one with a range instead of a fixed count.
const size_t kWireMinWords = 2;
const size_t kWireMaxWords = 3;

// The number after the keyword that only sets the APT flag.
const size_t kAptFlagWord = 7;

// CL parser errors of wrong word counts.
const int32_t kUnknownToolDefinition = 25008;
const int32_t kUnknownLatheCuttingPart = 25026;
const int32_t kUnknownLatheHolderPart = 25027;
const int32_t kUnknownExtrusionVector = 25028;
const int32_t kUnknownPoint = 25034;
const int32_t kUnknownWireDefinition = 25049;

// The CL word rules with quotes.
Words SplitWords(const std::string& line)
{
    // The tokens are copied into strings of their own because the tokenizer ends with this
    // function.
    const misc::qvStringTokenizer tokenizer = SplitCommandWords(line, true);
    return Words(tokenizer.TokensBegin(), tokenizer.TokensEnd());
}

// A word as a double; qvmiscException 2579 naming the word and what it
// stands for when the whole word is no finite number.
double StringToDouble(const std::string& word, const std::string& what)
{
    return misc::ToNumber<double>(word, what);
}

// Has to run before a handler indexes into words, since it is what guarantees that words[count -
// 1] exists.
void RequireWordCount(const Words& words, size_t count, int32_t code)
{
    if (words.size() != count)
        throw qvCimCLParserException(code);
}

// Every word after the keyword, in order.
std::vector<double> NumbersAfterKeyword(const Words& words)
{
    std::vector<double> values;
    // The guard matters for an empty line: size() - 1 is unsigned and would wrap around to a huge
    // count. A keyword alone gives an empty list, which the callers still hand to the record.
    if (words.size() > 1)
        values.reserve(words.size() - 1);
    // Starts at 1 to skip the keyword, which makes i the position used in error texts: a bad
    // second number of a contour line is "value 2 of QV_CONTOUR".
    for (size_t i = 1; i < words.size(); ++i)
        values.push_back(
            StringToDouble(words[i], "value " + std::to_string(i) + " of " + words[0]));
    return values;
}

// The text after the first "=", or the whole word. The name is not checked.
double NamedValue(const std::string& word, const std::string& what)
{
    // "x=1.5" gives 1.5. Only the first "=" splits, so "a=b=2" leaves "b=2", which is no number
    // and throws.
    const std::string::size_type equals = word.find('=');
    if (equals == std::string::npos)
        return StringToDouble(word, what);
    return misc::ToNumber<double>(word.substr(equals + 1), what, word);
}

// Does not open a record. The id and name commands do that, so geometry lands in whichever record
// is current when its line is read.
qvCLToolRecord& CurrentRecord(misc::qvAutoPointer<qvCLFile>& file)
{
    return file->GetCurrentToolRecord();
}
} // namespace

void qvCimParserCmdToolDefApt::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                         const std::string& line)
{
    const Words words = SplitWords(line);
    RequireWordCount(words, kAptWords, kUnknownToolDefinition);
    // One label for each number, sized from kAptWords so that a changed count shows up here too.
    // Word i pairs with label i - 1, as word 0 is the keyword: a bad words[4] is reported as the
    // corner radius.
    static const char* const kAptValues[kAptWords - 1] = {
        "the diameter",    "the flute length", "the shoulder length", "the corner radius",
        "the point angle", "the taper angle",  "the APT flag"};
    std::vector<double> v;
    for (size_t i = 1; i < words.size(); ++i)
        v.push_back(StringToDouble(words[i], kAptValues[i - 1]));
    // Word 7 is v[6], as v leaves out the keyword. Any value except zero sets the flag, so 1, 0.5
    // and -1 all do.
    const bool flag = v[kAptFlagWord - 1] != 0.0;
    CurrentRecord(file).DefineApt(v[0], v[1], v[2], v[3], v[4], v[5], flag);
}

void qvCimParserCmdToolDefHolder::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                            const std::string& line)
{
    // No count is checked here, so how many numbers make sense is left to the record. The whole
    // list is converted first, so one bad number keeps all of the line out of the record.
    const std::vector<double> values = NumbersAfterKeyword(SplitWords(line));
    CurrentRecord(file).DefineHolder(values);
}

void qvCimParserCmdToolDefArbor::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                           const std::string& line)
{
    const std::vector<double> values = NumbersAfterKeyword(SplitWords(line));
    CurrentRecord(file).DefineArbor(values);
}

void qvCimParserCmdToolDefNonCuttingPart::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                    const std::string& line)
{
    const std::vector<double> values = NumbersAfterKeyword(SplitWords(line));
    CurrentRecord(file).AddNonCuttingPart(values);
}

void qvCimParserCmdToolDefCuttingPart::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                 const std::string& line)
{
    const std::vector<double> values = NumbersAfterKeyword(SplitWords(line));
    CurrentRecord(file).AddCuttingPart(values);
}

void qvCimParserCmdLatheToolCuttingPart::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                   const std::string& line)
{
    const Words words = SplitWords(line);
    RequireWordCount(words, kLathePartWords, kUnknownLatheCuttingPart);
    // The keyword in words[0] goes into the error text, which tells a bad cutting part from a bad
    // holder part.
    const double value = NamedValue(words[1], "the value of " + words[0]);
    CurrentRecord(file).SetLatheCuttingPart(value);
}

void qvCimParserCmdLatheToolHolderPart::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                  const std::string& line)
{
    const Words words = SplitWords(line);
    RequireWordCount(words, kLathePartWords, kUnknownLatheHolderPart);
    const double value = NamedValue(words[1], "the value of " + words[0]);
    CurrentRecord(file).SetLatheHolderPart(value);
}

void qvCimParserCmdExtrusionVector::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                              const std::string& line)
{
    const Words words = SplitWords(line);
    RequireWordCount(words, kExtrusionVectorWords, kUnknownExtrusionVector);
    // Position decides the axis, because NamedValue drops the name unread: the first value is x
    // whatever stands before its "=".
    const double x = NamedValue(words[1], "the x of the extrusion vector");
    const double y = NamedValue(words[2], "the y of the extrusion vector");
    const double z = NamedValue(words[3], "the z of the extrusion vector");
    CurrentRecord(file).SetExtrusionVector(x, y, z);
}

void qvCimParserCmdContour::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const std::vector<double> values = NumbersAfterKeyword(SplitWords(line));
    CurrentRecord(file).AddContour(values);
}

void qvCimParserCmdPoint::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const Words words = SplitWords(line);
    RequireWordCount(words, kPointWords, kUnknownPoint);
    // Plain numbers only: "x=1" is accepted by the extrusion vector but throws here, since
    // StringToDouble converts the whole word.
    const double x = StringToDouble(words[1], "the x of the point");
    const double z = StringToDouble(words[2], "the z of the point");
    CurrentRecord(file).AddPoint(x, z);
}

void qvCimParserCmdWireDefinition::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                             const std::string& line)
{
    const Words words = SplitWords(line);
    // Without a diameter word there is no wire to build.
    if (words.size() < kWireMinWords || words.size() > kWireMaxWords)
        throw qvCimCLParserException(kUnknownWireDefinition);
    const double diameter = StringToDouble(words[1], "the wire diameter");
    // With two words the record gets a length of 0.0. The third word is read only when it is
    // there.
    const double length =
        words.size() == kWireMaxWords ? StringToDouble(words[2], "the wire length") : 0.0;
    CurrentRecord(file).DefineWireTool(diameter, length);
}
