#pragma once

#include <cstdint>
#include <memory>
#include <string>

class qvVeskanVerifier;

namespace VerifierUtil
{
class qvvBinInputStream;
} // namespace VerifierUtil

namespace Verifier
{

// Where a replay finds and puts the files a call log names.
struct qvvBinPlayerOptions
{
    // Where recorded files are read; empty: the log's folder.
    std::string m_replayFolder;
    // Where recorded files are written; empty: the replay folder.
    std::string m_outputFolder;
    // Use recorded names as given, absolute paths and ".." included.
    bool m_allowForeignPaths = false;
};

// Replays a call log onto a verifier, one recorded call per NextStep.
//
// File names read from the log are never used as given: each is reduced to
// its file-name part and looked up in the replay folder (writes go to the
// output folder). A name that is absolute or climbs with ".." is refused
// unless the options allow foreign paths, so a log from elsewhere cannot
// reach outside those folders.
//
// A block that cannot be read (an unknown id, data that end inside a
// payload) fails the player: that step throws, every later step returns the
// empty text, and no byte after the damage is taken for a block id.
class qvvBinPlayer
{
public:
    typedef qvvBinPlayerOptions Options;

    // Opens the log (compressed) and checks its header, which may throw.
    // The verifier is not owned.
    qvvBinPlayer(const std::string& fileName, qvVeskanVerifier* verifier,
                 const Options& options = Options());
    // Replays from a stream whose header is checked; its name serves as the
    // log's name for the default folder.
    qvvBinPlayer(std::unique_ptr<VerifierUtil::qvvBinInputStream> stream,
                 qvVeskanVerifier* verifier, const Options& options = Options());
    ~qvvBinPlayer();

    qvvBinPlayer(const qvvBinPlayer&) = delete;
    qvvBinPlayer& operator=(const qvvBinPlayer&) = delete;

    // Replays one block; returns its numbered text, or the empty text at the
    // end of the log.
    std::string NextStep();

    uint32_t GetStepCount() const { return m_counter; }
    bool HasFailed() const { return m_failed; }
    const std::string& GetReplayFolder() const { return m_replayFolder; }
    const std::string& GetOutputFolder() const { return m_outputFolder; }

private:
    class Reader;

    void SetFolders(const std::string& logName, const Options& options);
    // Replays the block and sets the text when the block gives one. Throws
    // what the read or the call throws; m_inPayload tells which.
    void ReplayBlock(uint32_t id);
    // The path a recorded name stands for, or false with the refusal text.
    bool ResolvePath(const std::string& recorded, bool forWriting, std::string& path,
                     const char* operation);

    std::unique_ptr<VerifierUtil::qvvBinInputStream> m_stream;
    qvVeskanVerifier* m_verifier;
    std::string m_text;
    uint32_t m_counter = 0;
    bool m_failed = false;
    bool m_inPayload = false;
    std::string m_replayFolder;
    std::string m_outputFolder;
    bool m_allowForeignPaths = false;
};

} // namespace Verifier
