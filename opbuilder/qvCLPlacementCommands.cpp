/*
 * Turns the placement and marking lines of a CL file into calls on the qvCLFile that collects
 * them. A handler splits its line and checks the word count, then converts the numbers, and makes
 * its one call on the file last, so a throw on the way leaves the file as it was. The transform
 * handlers share a path: SplitTransformLine strips the parentheses and counts the words, then
 * ReadMatrix turns the matrix word into numbers. Nothing is kept here between lines.
 */
#include "opbuilder/qvCLPlacementCommands.h"

#include <cstddef>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"

namespace
{

const char* const kMatrixSeparators = ",";
const char* const kQuoteCharacters = "\"";
const std::size_t kMatrixSize = 4;

// The words of a line whose double quotes stay, when there are count of them.
misc::qvStringTokenizer SplitUnquoted(const std::string& line, std::size_t count, int32_t error)
{
    // This overload takes no count, so the check follows here. After it the callers can index up
    // to words[count - 1].
    misc::qvStringTokenizer words = SplitCommandWords(line, false);
    if (words.GetSize() != count)
        throw qvCimCLParserException(error);
    return words;
}

// The words of a transform line once its first "(" and then its first ")"
// are dropped.
misc::qvStringTokenizer SplitTransformLine(const std::string& line, std::size_t count,
                                           int32_t error)
{
    std::string text = line;
    const std::string::size_type open = text.find('(');
    if (open != std::string::npos)
        text.erase(open, 1);
    // Searched in the text already shortened by the first erase, so the position found is valid
    // for the second one.
    const std::string::size_type close = text.find(')');
    if (close != std::string::npos)
        text.erase(close, 1);
    // The matrix has to come out as one word: keyword, name and matrix make three. Only ReadMatrix
    // splits it at the commas.
    return SplitCommandWords(text, count, error);
}

// 16 comma-separated numbers, row by row.
qvCLFile::Matrix ReadMatrix(const std::string& word, int32_t error)
{
    misc::qvStringTokenizer numbers(kMatrixSeparators, kQuoteCharacters, true);
    numbers.Parse(word);
    // 15 or 17 values throw the caller's code. The check also keeps the index in the loop within
    // the tokens.
    if (numbers.GetSize() != kMatrixSize * kMatrixSize)
        throw qvCimCLParserException(error);
    qvCLFile::Matrix matrix;
    matrix.SetIdentity();
    for (std::size_t row = 0; row < kMatrixSize; ++row)
        for (std::size_t column = 0; column < kMatrixSize; ++column)
        {
            // Row 1, column 3 gives 1 * 4 + 3 = 7, the eighth number of the line. Error texts
            // count from 1 and call it value 8.
            const std::size_t index = row * kMatrixSize + column;
            matrix(static_cast<int>(row), static_cast<int>(column)) =
                misc::ToNumber<double>(numbers[static_cast<unsigned>(index)],
                                       "value " + std::to_string(index + 1) + " of the matrix");
        }
    return matrix;
}

} // namespace

void qvCimParserCmdMounting::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitUnquoted(line, 3, qvCimCLParserException::INVALID_MOUNTING);
    file->AddMounting(words[1], words[2]);
}

void qvCimParserCmdToolJob::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitUnquoted(line, 3, qvCimCLParserException::INVALID_TOOL_JOB);
    file->AddToolJob(words[1], words[2]);
}

void qvCimParserCmdTransform::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                        const std::string& line)
{
    // One code serves both the word count and the count of 16 values. A value that is no number
    // raises ToNumber's error instead.
    const int32_t error = qvCimCLParserException::INVALID_TRANSFORM;
    const misc::qvStringTokenizer words = SplitTransformLine(line, 3, error);
    const qvCLFile::Matrix matrix = ReadMatrix(words[2], error);
    file->AddTransform(words[1], matrix);
}

void qvCimParserCmdRelativeTransform::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                const std::string& line)
{
    const int32_t error = qvCimCLParserException::INVALID_RELATIVE_TRANSFORM;
    const misc::qvStringTokenizer words = SplitTransformLine(line, 3, error);
    qvCLRelativeTransform transform;
    transform.matrix = qvCLFile::MatrixPointer(new qvCLFile::Matrix(ReadMatrix(words[2], error)));
    transform.name = words[1];
    file->AddRelativeTransform(transform);
}

void qvCimParserCmdToolpathTransform::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                const std::string& line)
{
    // This line carries no name, so it has two words and the matrix is words[1].
    const int32_t error = qvCimCLParserException::INVALID_TOOLPATH_TRANSFORM;
    const misc::qvStringTokenizer words = SplitTransformLine(line, 2, error);
    file->SetToolpathTransform(
        qvCLFile::MatrixPointer(new qvCLFile::Matrix(ReadMatrix(words[1], error))));
}

void qvCimParserCmdKeepPart::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 4, qvCimCLParserException::INVALID_KEEP_PART);
    const double x = misc::ToNumber<double>(words[1], "the x of the kept part");
    const double y = misc::ToNumber<double>(words[2], "the y of the kept part");
    const double z = misc::ToNumber<double>(words[3], "the z of the kept part");
    // The file takes a list of float points, so a line gives a list of one, narrowed from double
    // to about seven significant digits.
    file->AddKeepParts({cadcam::qvTPoint3d<float>(static_cast<float>(x), static_cast<float>(y),
                                                  static_cast<float>(z))});
}

void qvCimParserCmdStop::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    // Called only for its check, the words are dropped. Any word after the keyword throws before a
    // stop is added.
    SplitCommandWords(line, 1, qvCimCLParserException::INVALID_STOP);
    file->AddStop();
}
