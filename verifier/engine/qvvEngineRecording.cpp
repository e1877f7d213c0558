// Call recording and replay control of the engine, and its reaction to
// changed debug settings.
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "verifier/engine/qvvBinPlayer.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineParamsHandlerOribil.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <memory>

namespace Verifier
{
namespace
{

const char* const kCallLogExtension = "csb";

// True on the thread that runs the settings reaction: only the host's thread
// waits for the engine's jobs, since the wait runs the host's idle handler.
thread_local bool t_inSettingsReaction = false;

class SettingsReactionScope
{
public:
    SettingsReactionScope() { t_inSettingsReaction = true; }
    ~SettingsReactionScope() { t_inSettingsReaction = false; }
    SettingsReactionScope(const SettingsReactionScope&) = delete;
    SettingsReactionScope& operator=(const SettingsReactionScope&) = delete;
};

bool IsCallLogEnabled()
{
    return qvvEngineDebug::GetInstance()->CsbLogEnabled;
}

} // namespace

std::string qvvEngine::GetCallLogFileName()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    return misc::qvFileSystem::CreateUniqueFileName(
        settings->GetLogFilesLocation(), kCallLogExtension, settings->GetCsbLogFileNameRoot());
}

void qvvEngine::StartRecord(std::string file)
{
    if (file.empty())
    {
        QVV_DEBUG_LOG("can't start record: StartRecord(empty string)");
        return;
    }
    QVV_DEBUG_LOG(file);
    // Made before anything changes: a file that cannot be created leaves the
    // running recorder as it is.
    misc::qvAutoPointer<qvvBinRecorder> recorder(new qvvBinRecorder(file));
    // The target job may be writing its block into the old recorder.
    if (!t_inSettingsReaction)
        WaitForTarget();
    m_recorder = recorder;
    m_recording = 1;
}

void qvvEngine::StartRecordFromSettings()
{
    StartRecord(GetCallLogFileName());
}

void qvvEngine::StopRecord()
{
    if (!t_inSettingsReaction)
        WaitForTarget();
    misc::qvAutoPointer<qvvBinRecorder> recorder = m_recorder;
    m_recorder = misc::qvAutoPointer<qvvBinRecorder>();
    m_recording = 0;
    if (recorder.IsNull())
        return;
    recorder->RecordStopRecord();
    // Reports a last write that failed instead of losing it in the destructor.
    recorder->Close();
}

bool qvvEngine::IsRecording()
{
    // Only asks: a query that started the log would hide from the settings
    // reaction that the settings started it, and it would never stop it.
    if (m_recorder.IsNull())
        return false;
    return m_recording == 1;
}

void qvvEngine::StartReplay(std::string file)
{
    // Opened and checked before the previous player is let go.
    misc::qvAutoPointer<qvvBinPlayer> player(new qvvBinPlayer(file, this));
    m_player = player;
}

bool qvvEngine::IsReplaying()
{
    return !m_player.IsNull();
}

std::string qvvEngine::NextStep()
{
    if (m_player.IsNull())
        return std::string();
    // A damaged block or a replayed call that fails leaves with its exception
    // and the player stays attached: an empty text would pass for the end of
    // a good log.
    const std::string text = m_player->NextStep();
    if (text.empty())
    {
        StopReplay();
        QVV_DEBUG_LOG("NextStep: Record end");
    }
    else
    {
        QVV_DEBUG_LOG("NextStep: " + text);
    }
    return text;
}

void qvvEngine::StopReplay()
{
    m_player = misc::qvAutoPointer<qvvBinPlayer>();
}

void qvvEngineParamsHandlerOribil::OnParametersChanged()
{
    const SettingsReactionScope scope;
    if (!m_engine.IsRecording() && IsCallLogEnabled())
    {
        m_engine.StartRecordFromSettings();
        m_startedRecording = true;
        return;
    }
    if (!m_startedRecording)
        return;
    if (IsCallLogEnabled())
        return;
    m_engine.StopRecord();
    m_startedRecording = false;
}

} // namespace Verifier
