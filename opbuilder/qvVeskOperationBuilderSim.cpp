/*
 * Turns simulation text, from a file path or an open stream, into the list of its operations. Both
 * entry points end in one shared reader, which hands the stream to a parser; the path entry first
 * turns away an empty path, a folder and a file that does not open. With a handler, the rest of
 * the stream is measured before parsing starts, so the progress range is set before the parser
 * runs.
 */
#include "opbuilder/qvVeskOperationBuilder.h"

#include "foundation/misc/qvFileStreams.h"
#include "opbuilder/qvSimParser.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "post/machine/qvFileAccessException.h"
#include "post/machine/qvVeskanException.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace
{

const int kNoPathMessage = 5;
const char* const kNoPathText = "NC file path is not determined in the settings file. ";
const int kNotLoadedMessage = 37;
const char* const kNotLoadedText = "Simulation file could not be loaded!";
const int kReading = 0;
const int kTextMode = 0;

// The bytes from the stream's position to its end, the position left as it
// was; 0 when the stream cannot tell.
uint64_t RemainingBytes(std::istream& stream)
{
    const std::streampos start = stream.tellg();
    if (start == std::streampos(-1))
    {
        // Drops the error flags so that a stream which cannot tell its position can still be
        // parsed; its size then counts as 0.
        stream.clear();
        return 0;
    }
    stream.seekg(0, std::ios_base::end);
    const std::streampos end = stream.tellg();
    // seekg does nothing on a stream whose fail flag is set, so the flags left by the jump to the
    // end must go before the way back.
    stream.clear();
    stream.seekg(start);
    if (end == std::streampos(-1) || end < start)
        return 0;
    // The test above keeps a negative difference from wrapping to a huge unsigned size. A start at
    // 200 and an end at 1000 give 800.
    return static_cast<uint64_t>(static_cast<std::streamoff>(end - start));
}

// The operations of a simulation text; the file's name goes into the places
// of its errors.
qvVeskOperationBuilder::OperationList
ReadSimStream(std::istream& stream, qvIProgressHandler* handler, const std::string& fileName)
{
    qvSimParser parser(handler);
    parser.SetFileName(fileName);
    if (handler != nullptr)
    {
        handler->SetStepText("Preparing...");
        const uint64_t size = RemainingBytes(stream);
        handler->SetStepText("Parsing NC input...");
        // Both the range and the positions lose the same low bits.
        const unsigned int shift = qvSimParser::ProgressShiftFor(size);
        parser.SetProgressShift(shift);
        // The shift must be large enough for the cast: 6,000,000,000 bytes shifted by 2 give
        // 1,500,000,000, which fits 32 bits.
        handler->SetRange(static_cast<unsigned int>(size >> shift));
    }
    qvVeskOperationBuilder::OperationList operations = parser.Parse(stream);
    if (handler != nullptr)
        handler->SetStepText("Finishing...");
    return operations;
}

} // namespace

qvVeskOperationBuilder::OperationList
qvVeskOperationBuilder::GetOperationsFromSimFile(const std::string& simPath,
                                                 qvIProgressHandler* handler)
{
    if (simPath.empty())
    {
        std::vector<std::pair<int, std::string>> parts;
        parts.push_back(qvVeskanUtils::GetTranslatedErrorMessageBit(kNoPathMessage, kNoPathText));
        parts.push_back(std::make_pair(0, std::string("\n")));
        parts.push_back(
            qvVeskanUtils::GetTranslatedErrorMessageBit(kNotLoadedMessage, kNotLoadedText));
        throw exceptions::qvVeskanException(kNoPathMessage, parts, nullptr);
    }
    // With the error code argument the folder check answers false instead of throwing, so a
    // missing path goes on to the open test below.
    std::error_code error;
    // A folder opens as a stream on Linux but holds no text.
    if (std::filesystem::is_directory(simPath, error))
        throw exceptions::qvFileAccessException(simPath, kReading);
    misc::qvIFStream stream(simPath.c_str(), kTextMode);
    if (!stream.is_open() || stream.fail())
        throw exceptions::qvFileAccessException(simPath, kReading);
    return ReadSimStream(stream, handler, simPath);
}

qvVeskOperationBuilder::OperationList
qvVeskOperationBuilder::GetOperationsFromSimStream(std::istream& stream,
                                                   qvIProgressHandler* handler)
{
    return ReadSimStream(stream, handler, std::string());
}
