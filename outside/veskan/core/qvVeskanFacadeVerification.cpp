/*
 * Keeps a simulated stock in step with the playback position, using a verifier that LoadVerifier
 * takes from a library found at run time. FollowWithStock hands the position to VerifyPlayedMoves,
 * which starts the verification when needed, lets CutMoves cut the moves the stock still lacks and
 * tells the handler of each failure. StartVerification sets the verifier up from a job holding the
 * tools, the stock and the colours. m_verifiedMoves counts the moves already cut, and
 * m_verificationStarted tells whether the verifier is set up. Work on the stock runs inside
 * CallVerifier, which turns an exception into an error for the handler and switches the
 * verification off.
 */
#include "outside/veskan/core/qvVeskanFacade.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>

#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "outside/veskan/core/qvVeskanCoreTolerances.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/qvVeskanVerificationJob.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvFiles.h"
#include "platform/qvSharedLibrary.h"
#include "verifier/api/qvVeskanVerifierColorScheme.h"
#include "verifier/host/qvVerifierHost.h"
#include "verifier/host/qvVerifierJobParts.h"
#include "verifier/host/qvVerifierLibraryPath.h"

namespace
{

// One rotary axis is enough to choose the extended field model in StartVerification; an empty list
// gives false and so the plain height field.
bool HasRotaryAxis(const std::vector<qvVeskanAxis>& axes)
{
    for (const qvVeskanAxis& axis : axes)
        if (axis.GetAxisType() == qvVeskanAxis::Rotary)
            return true;
    return false;
}

typedef qvVeskanPluginNotificationHandler Handler;
typedef misc::qvAutoPointer<Handler> HandlerPointer;
typedef cadcam::qvTPoint3d<float> P3;

const char* const kVerifierLibraryVariable = "QV_VERIFIER_LIBRARY";
// The second party of every failure told: the tool meets the stock.
const char* const kStockName = "stock";
// The verifier judges a move as a whole.
constexpr double kFailureCompletion = 1.0;
constexpr size_t kVerificationTranslationAxes = 3;
// The last bound of a colour scale: every value lies below it.
constexpr float kOpenDeviation = 3e38f;
// Its address lies in this library.
const char kThisLibrary = 0;

// A single NaN or infinite coordinate rejects the point. MovePoses relies on this to drop a move
// before its poses are narrowed to float.
bool IsFinitePoint(const cadcam::qvTPoint3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The verifier and the stock box take float points. Narrowing is left to the last step, so that
// the interpolation and the kinematics work in double.
P3 ToFloatPoint(const cadcam::qvTPoint3d<double>& p)
{
    return P3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The box holds the lowest x, y, z and then the highest. A box from 0, 0, 0 to 200, 100, 50 has
// 200 as its longest edge, so the precision is 200 divided by kVerificationCellsAlongStock, but
// not below kFinestVerificationPrecision. A larger stock thus gets coarser cells instead of more
// of them along that edge.
float VerificationPrecision(const std::array<float, 6>& box)
{
    const double longest = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
    return static_cast<float>(std::max(veskan::kFinestVerificationPrecision,
                                       longest / veskan::kVerificationCellsAlongStock));
}

} // namespace

// Entry i of the result is axis i of the move. The plain vector lets MovePoses interpolate between
// two moves value by value.
std::vector<double> qvVeskanFacade::PostedValues(const cadcam::qvEnrichedPostedMove& move)
{
    std::vector<double> values(move.GetAxisCount());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = move.GetAxisValue(i);
    return values;
}

std::string qvVeskanFacade::FindVerifierLibrary()
{
    std::string reason;
    return FindVerifierLibrary(reason);
}

// An empty result comes with a reason; a path comes with the reason cleared. A path named by the
// environment variable goes before the search and is not looked up here, so a wrong one shows only
// when LoadVerifier loads it.
std::string qvVeskanFacade::FindVerifierLibrary(std::string& reason)
{
    reason.clear();
    const char* named = std::getenv(kVerifierLibraryVariable);
    // A variable set to nothing counts as not set, so the search below still runs.
    if (named != nullptr && *named != '\0')
    {
        // A relative path would depend on the working directory. It ends the search with a reason
        // instead of falling back to another library than the one asked for.
        if (std::filesystem::path(named).is_absolute())
            return named;
        reason = std::string(kVerifierLibraryVariable) + " is not an absolute path: " + named;
        return std::string();
    }
    const std::string program = platform::GetExecutablePath();
    const std::string core = platform::GetModulePath(&kThisLibrary);
    // Installed beside the program or the core; else the build's, which a
    // program run from its build folder finds from either.
    for (const std::string& found :
         {FindVerifierLibraryBeside(program), FindVerifierLibraryBeside(core),
          FindVerifierLibraryInBuild(core), FindVerifierLibraryInBuild(program)})
        if (!found.empty())
            return found;
    // Reached only after all four places came up empty.
    reason = std::string("no ") + kVerifierLibraryFileName +
             " beside the program or the core library, nor in the verifier folder of a build "
             "above them";
    return std::string();
}

// Each step that fails writes its reason and returns, so that the program goes on without a
// verifier. The host and the path are stored only once a verifier exists; before that the local
// pointer releases the host on return.
void qvVeskanFacade::LoadVerifier()
{
    const std::string path = FindVerifierLibrary(m_verifierUnavailableReason);
    if (path.empty())
        return;
    std::unique_ptr<qvVerifierHost> host(new qvVerifierHost);
    if (!host->Load(path))
    {
        m_verifierUnavailableReason = path + " does not load: " + host->GetLastError();
        platform::OutputDebugString("The verifier " + m_verifierUnavailableReason + "\n");
        return;
    }
    // An exception from the making is treated like a null result, so both end in the same reason
    // below.
    try
    {
        m_verifier = host->CreateVerifier();
    }
    catch (...)
    {
        m_verifier = nullptr;
    }
    if (m_verifier == nullptr)
    {
        m_verifierUnavailableReason = path + " made no verifier";
        platform::OutputDebugString("The verifier " + m_verifierUnavailableReason + ".\n");
        return;
    }
    // Left in the local pointer, the host would be destroyed at the end of this function while
    // m_verifier still points to what it made.
    m_verifierHost = std::move(host);
    m_verifierLibrary = path;
}

// The count runs over all operations, and a move that has begun counts as whole. With m_firstNci
// 10 and m_move 2, a completion of 0.0 gives 12 and a completion of 0.4 gives 13. The result is an
// exclusive end: CutMoves cuts the numbers below it.
unsigned qvVeskanFacade::PlayedMoves(const Position& position) const
{
    const auto& operations = m_operations.GetStore()->GetOperations();
    // A position past the last operation counts as nothing played, which sends a stock that is
    // already cut back to its start in VerifyPlayedMoves.
    if (position.m_operation >= operations.size())
        return 0;
    const opCollection::qvVeskanStoredOperation& operation = operations[position.m_operation];
    if (position.m_move < operation.m_moves.size())
        return operation.m_firstNci + static_cast<unsigned>(position.m_move) +
               (position.m_completion > 0.0 ? 1u : 0u);
    // At the end of an operation without moves.
    return operation.m_firstNci + static_cast<unsigned>(operation.m_moves.size());
}

// Returns true when the call ran to its end, and false after an exception of any type. In that
// case the handler has already been told, so callers just leave and need not report anything
// themselves.
bool qvVeskanFacade::CallVerifier(const std::function<void()>& call)
{
    // This text stands for exceptions that are of neither type below; the last catch leaves it as
    // it is.
    misc::qvException error(0, "The verifier failed.", nullptr);
    try
    {
        call();
        return true;
    }
    catch (const misc::qvException& e)
    {
        error = e;
    }
    catch (const std::exception& e)
    {
        error = misc::qvException(0, std::string("The verifier failed: ") + e.what(), nullptr);
    }
    catch (...)
    {
    }
    // The stock is in no known state: the next start makes it anew.
    m_verifierEnabled = false;
    m_verifiedMoves = 0;
    m_verificationStarted = false;
    // The handler hears of the error only after the flags are cleared, so if it calls back into
    // the facade it finds the verification stopped and no moves counted as cut.
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
    {
        FreshenViewTool();
        handler->OnSimulationError(error);
    }
    return false;
}

// With dropJob the tools and the stock box are worked out again at the next start, which is needed
// when the operations have changed. Without it the job stays and only the cutting begins anew. In
// both cases StartVerification has to run again before the next cut.
void qvVeskanFacade::ResetVerification(bool dropJob)
{
    if (dropJob)
        m_verificationJob.reset();
    // Remembered before the flag is cleared, because only a verification that was started has a
    // stock to put back.
    const bool started = m_verificationStarted;
    m_verifiedMoves = 0;
    m_verificationStarted = false;
    if (started && m_verifier != nullptr)
        CallVerifier([this] { m_verifier->ResetToInitialStock(); });
}

// Returns false only when stillPlaying says that a reaction of the handler has overtaken this
// call; having nothing to do is a success. With 5 moves verified and 9 played, the numbers 5 to 8
// are cut and the count becomes 9. With 3 played instead, the stock is reset and 0 to 2 are cut.
bool qvVeskanFacade::VerifyPlayedMoves(const std::function<bool()>& stillPlaying)
{
    // Without moves there is nothing to size a stock by.
    if (!IsVerifying() || IsMoveListEmpty())
        return true;
    // A reaction may load other operations: these stay alive meanwhile.
    const opCollection::qvVeskanOperationList held = m_operations;
    const HandlerPointer handler = Handler();
    // Back before a move the stock holds: it is cut anew from the start.
    const unsigned played = PlayedMoves(m_position);
    if (played < m_verifiedMoves)
        ResetVerification(false);
    if (!m_verificationStarted)
    {
        // A failed start has been told to the handler, which may have moved the position or loaded
        // something else, so the answer comes from stillPlaying.
        if (!CallVerifier([this] { StartVerification(); }))
            return stillPlaying();
        if (!handler.IsNull())
        {
            FreshenViewTool();
            handler->OnVerificationStarted(m_verifier, held.GetNumberOfMoves());
            if (!stillPlaying())
                return false;
        }
    }
    // Asked again because the handler may have switched the verification off when it heard of the
    // start. The second test ends the call when the stock already holds the played moves.
    if (!IsVerifying() || m_verifiedMoves >= played)
        return true;
    // Every move the stock lacks in one batch: a jump over many moves cuts
    // them in parallel.
    std::vector<CutFailure> failures;
    const unsigned first = m_verifiedMoves;
    if (!CallVerifier([this, first, played, &failures] { failures = CutMoves(first, played); }))
        return stillPlaying();
    // Set before the failures are told, so that a handler that plays on from its reaction does not
    // have the same moves cut twice.
    m_verifiedMoves = played;
    if (handler.IsNull())
        return true;
    // The failures come in the order of their move numbers, since CutMoves collects them in a
    // sorted map. The iterators are made from the held list, as a reaction to an earlier failure
    // may have exchanged m_operations.
    for (const CutFailure& failure : failures)
    {
        const double completion = kFailureCompletion;
        FreshenViewTool();
        handler->OnVerificationFailed(
            opCollection::qvVeskanOperationIterator(held.GetStore(), failure.m_operation),
            opCollection::qvVeskanComplexMoveIterator(held.GetStore(), failure.m_operation,
                                                      failure.m_move),
            m_verificationJob->m_toolName[failure.m_operation], kStockName, completion,
            failure.m_kinds);
        if (!stillPlaying())
            return false;
    }
    return true;
}

// Subtracts the volume now from the one measured at the start: 1000 before and 940 now give 60.
// The volume is 0 whenever the result is false, and a measurement slightly above the first one
// gives 0 instead of a negative amount.
bool qvVeskanFacade::GetRemovedVolume(double& volume)
{
    volume = 0.0;
    if (!IsVerifying() || !m_verificationStarted || !m_verificationJob ||
        !m_verificationJob->m_hasStock)
        return false;
    const double before = m_verificationJob->m_stockVolume;
    double now = before;
    if (!CallVerifier([this, &now] { now = m_verifier->ComputeStockVolume(); }))
        return false;
    volume = std::max(0.0, before - now);
    return true;
}

// Remembers the count of position changes. When a handler moves the position in reaction to a
// message, the count differs and VerifyPlayedMoves tells no further failures of the old position.
// Nothing follows the call here, so its result is not needed.
void qvVeskanFacade::FollowWithStock()
{
    const unsigned changes = m_positionChanges;
    VerifyPlayedMoves([this, changes] { return m_positionChanges == changes; });
}

// Has to run inside CallVerifier, since exceptions of the verifier pass through it. It sets
// everything up again after SetReset, so it serves the first start and each later one alike.
void qvVeskanFacade::StartVerification()
{
    // A job outlives a reset without dropJob, so going back in the program does not size the stock
    // and collect the tools again.
    if (!m_verificationJob)
    {
        m_verificationJob = MakeVerificationJob();
        TakeMachineStock(*m_verificationJob);
    }
    qvVeskanVerificationJob& job = *m_verificationJob;
    m_verifier->SetReset();
    // Without a stock the verifier gets no further settings, and CutMoves returns at once without
    // failures.
    if (job.m_hasStock)
    {
        // A height field holds no undercut: a tool that the rotary axes tilt
        // would seem to cut away all above its path.
        m_verifier->ForceDataModel(HasRotaryAxis(m_machineAxes) ? qvVeskanVerifier::QVV_FM_EXTFIELD
                                                                : qvVeskanVerifier::QVV_FM_FIELD);
        // The precision follows from the box even where a mesh gives the shape, so job.m_stock
        // matters in both cases.
        m_verifier->SetPrecision(VerificationPrecision(job.m_stock));
        if (!job.m_stockMesh.IsNull())
            m_verifier->SetMesh(job.m_stockMesh);
        else
            m_verifier->SetStockCube(job.m_stock[0], job.m_stock[1], job.m_stock[2], job.m_stock[3],
                                     job.m_stock[4], job.m_stock[5]);
        // Opaque, whatever the machine's look: the cut is what is watched.
        const mmedia::qvColor& c = job.m_stockColor;
        m_verifier->SetMeshColor(c.GetRed(), c.GetGreen(), c.GetBlue(), 1.0f);
        // Shading shows the shape; sharp edges would draw dark lines over it.
        m_verifier->SetMeshRenderMode(0);
        // A negative volume means not measured yet. It has to be taken here, before any cut,
        // because GetRemovedVolume subtracts from it; later starts keep the first value.
        if (job.m_stockVolume < 0.0)
            job.m_stockVolume = m_verifier->ComputeStockVolume();
        if (!job.m_targetMesh.IsNull())
        {
            m_verifier->SetTarget(job.m_targetMesh, true, false);
            const mmedia::qvColor& t = job.m_targetColor;
            // The job holds a transparency and the verifier takes an opacity, so 0.25 becomes
            // 0.75.
            m_verifier->SetTargetColor(t.GetRed(), t.GetGreen(), t.GetBlue(),
                                       1.0f - job.m_targetTransparency);
            // The view draws the workpiece as a part of the machine.
            m_verifier->SetTargetVisibility(false);
        }
        // Every tool cuts in the one cut colour; what is not cut keeps the
        // stock's.
        qvVeskanVerifierColorScheme* cut = m_verifier->GetColorScheme(qvVeskanVerifier::WDM_TOOL);
        if (cut != nullptr)
        {
            // Cleared first, or colours from an earlier start would stay in the scheme beside the
            // new one.
            cut->Clear();
            cut->Add(0.0f, job.m_cutColor.GetRed(), job.m_cutColor.GetGreen(),
                     job.m_cutColor.GetBlue());
        }
        // With a target the stock shows its deviation from it; without one it shows where tools
        // have cut.
        const bool compared = !job.m_targetMesh.IsNull();
        if (compared)
        {
            const float tolerance = static_cast<float>(GetTargetTolerance());
            m_verifier->SetTargetTolerance(tolerance);
            qvVeskanVerifierColorScheme* deviation =
                m_verifier->GetColorScheme(qvVeskanVerifier::WDM_DEVIATION);
            if (deviation != nullptr)
            {
                // A deviation takes the colour of the first bound not below it.
                deviation->Clear();
                // The bounds have to rise. With a tolerance of 0.1, a deviation of -0.3 takes the
                // gouge colour, 0.05 the colour within tolerance and 0.4 the excess colour.
                const std::pair<float, const mmedia::qvColor*> bounds[] = {
                    {-tolerance, &job.m_gougeColor},
                    {tolerance, &job.m_inToleranceColor},
                    {kOpenDeviation, &job.m_excessColor}};
                for (const auto& bound : bounds)
                    deviation->Add(bound.first, bound.second->GetRed(), bound.second->GetGreen(),
                                   bound.second->GetBlue());
            }
        }
        m_verifier->SetDrawMode(compared ? qvVeskanVerifier::WDM_DEVIATION
                                         : qvVeskanVerifier::WDM_TOOL);
        // The view draws the tool.
        m_verifier->SetToolVisibility(false);
        // The cutting edge cuts; every part is checked against the stock,
        // the tools take both when they are set.
        m_verifier->SetCuttingPart(true, false, false, false);
        m_verifier->SetMoveModes(true, true, true, true);
        if (!job.m_tools.empty())
            m_verifier->SetTools(job.m_tools);
    }
    // Set last, so an exception above does not leave a half set up verifier marked as started. It
    // is also set when the job has no stock, which keeps each played move from trying the start
    // again.
    m_verificationStarted = true;
}

// Cuts the move numbers from first up to, but not including, end. Cuts are only buffered in the
// loop and then simulated in one call, after which the results are matched to their moves by the
// move ID. At most one failure comes back for each move, with all its kinds combined.
std::vector<qvVeskanFacade::CutFailure> qvVeskanFacade::CutMoves(unsigned first, unsigned end)
{
    std::vector<CutFailure> failures;
    const qvVeskanVerificationJob& job = *m_verificationJob;
    if (!job.m_hasStock)
        return failures;
    const auto& operations = m_operations.GetStore()->GetOperations();
    std::vector<veskan::qvToolPose> poses;
    // The move of each number cut, to tell its failures by.
    std::map<unsigned, std::pair<size_t, size_t>> places;
    // The index o also leads into job.m_toolIndex, which holds one entry for each operation, so
    // the job must have been made from these same operations.
    for (size_t o = 0; o < operations.size(); ++o)
    {
        const opCollection::qvVeskanStoredOperation& stored = operations[o];
        const unsigned begin = stored.m_firstNci;
        const unsigned after = begin + static_cast<unsigned>(stored.m_moves.size());
        // An operation wholly outside the range is passed over, and so is one without a cutting
        // tool, whose index is -1.
        if (after <= first || begin >= end || job.m_toolIndex[o] < 0)
            continue;
        m_verifier->SetCurrentCutTool(job.m_toolIndex[o]);
        // An operation that begins at 10 and has 5 moves covers 10 to 14; for a range from 12 to
        // 20 the loop takes 12, 13 and 14.
        for (unsigned nci = std::max(begin, first); nci < std::min(after, end); ++nci)
        {
            const size_t move = nci - begin;
            // The first move of an operation and a move with a pose that is not finite cut nothing
            // and get no place.
            if (!MovePoses(o, move, poses))
                continue;
            m_verifier->SetRapidMode(stored.m_moves[move]->GetRapid());
            // The number travels through the verifier as a float, which holds whole numbers up to
            // 16777216 exactly, and is rounded back when the results are read.
            m_verifier->SetMoveID(static_cast<float>(nci));
            // Each pair of neighbouring poses is one cut. All cuts of a move carry the same ID, so
            // a rotary move split into steps still counts as one move.
            for (size_t k = 1; k < poses.size(); ++k)
                m_verifier->BufferedCut(
                    VerifierToolFrame(ToFloatPoint(poses[k - 1].m_tip),
                                      ToFloatPoint(poses[k - 1].m_axis)),
                    VerifierToolFrame(ToFloatPoint(poses[k].m_tip), ToFloatPoint(poses[k].m_axis)));
            places[nci] = std::make_pair(o, move);
        }
    }
    // Nothing was buffered, so there is nothing to simulate.
    if (places.empty())
        return failures;
    qvVeskanVerifier::VerificationResultVector results;
    m_verifier->SimulateBufferedCuts(results);
    // Several results may belong to one move, and their masks are joined: 1 and 4 give 5. The
    // sorted map also puts the failures in playing order.
    std::map<unsigned, unsigned> kinds;
    for (const qvVeskanVerifier::VerificationResult& result : results)
        if (result.m_collisionMask != 0 && result.m_moveId >= 0.0f)
            kinds[static_cast<unsigned>(std::lround(result.m_moveId))] |=
                static_cast<unsigned>(result.m_collisionMask);
    for (const auto& entry : kinds)
    {
        // An ID that was not buffered in this call has no place and is dropped.
        const auto place = places.find(entry.first);
        if (place != places.end())
            failures.push_back({place->second.first, place->second.second, entry.second});
    }
    return failures;
}

// Gives the tip and the axis of the tool for one set of posted values. Without kinematics the
// values are read directly as a tip in the units of the toolpath and scaled to millimetres; with
// kinematics they are first turned into machine values, and the pose follows from these and the
// tool length of the operation.
veskan::qvToolPose qvVeskanFacade::WorkpiecePose(size_t operation,
                                                 const std::vector<double>& values) const
{
    veskan::qvToolPose pose;
    if (!m_kinematics)
    {
        // The first three values are the tip; the tool stands along z.
        const double scale = m_toolPathUnits == kInch ? veskan::kMillimetresPerInch : 1.0;
        // Coordinates without a value stay 0, so two posted values give a tip at z 0. Values after
        // the third have no effect here.
        double tip[kVerificationTranslationAxes] = {0.0, 0.0, 0.0};
        for (size_t i = 0; i < kVerificationTranslationAxes && i < values.size(); ++i)
            tip[i] = values[i] * scale;
        pose.m_tip = cadcam::qvTPoint3d<double>(tip[0], tip[1], tip[2]);
        pose.m_axis = cadcam::qvTPoint3d<double>(0.0, 0.0, 1.0);
        return pose;
    }
    const std::vector<double> machine = MachineValues(operation, values);
    return ToolPoseFrom(machine.data(), machine.size(), ToolLength(operation));
}

// Turns a move into the poses its cuts run between, starting from the values of the move before
// it: one step gives two poses, four steps give five. The vector is cleared first, but after a
// false result it may hold unusable poses, so callers must test the result before reading it.
bool qvVeskanFacade::MovePoses(size_t operation, size_t move,
                               std::vector<veskan::qvToolPose>& poses) const
{
    poses.clear();
    // The first move of an operation starts where it ends.
    if (move == 0)
        return false;
    const opCollection::qvVeskanStoredOperation& stored =
        m_operations.GetStore()->GetOperations()[operation];
    const std::vector<double> from = PostedValues(*stored.m_moves[move - 1]);
    const std::vector<double> to = PostedValues(*stored.m_moves[move]);
    // The steps are counted from the machine values, where the rotation takes place. Without
    // kinematics the tool keeps its direction, and one straight step is enough.
    const size_t steps = m_kinematics ? veskan::CountRotarySteps(MachineValues(operation, from),
                                                                 MachineValues(operation, to))
                                      : 1;
    poses.push_back(WorkpiecePose(operation, from));
    // The axes move together: the steps are taken between the values.
    std::vector<double> between(to.size());
    // Makes only the poses between the ends. For four steps and an axis going from 0 to 90 these
    // lie at 22.5, 45 and 67.5. The end pose is taken from the posted values themselves, so no
    // rounding of the shares gets into it.
    for (size_t step = 1; step < steps; ++step)
    {
        const double share = double(step) / double(steps);
        for (size_t i = 0; i < to.size(); ++i)
        {
            // An axis that the earlier move does not have starts from 0.
            const double a = i < from.size() ? from[i] : 0.0;
            between[i] = a + (to[i] - a) * share;
        }
        poses.push_back(WorkpiecePose(operation, between));
    }
    poses.push_back(WorkpiecePose(operation, to));
    // One bad pose rejects the whole move, since a cut needs both of its ends.
    for (const veskan::qvToolPose& pose : poses)
        if (!IsFinitePoint(pose.m_tip) || !IsFinitePoint(pose.m_axis))
            return false;
    return true;
}

// Goes through the operations once, gathering each distinct tool, the tool of each operation and a
// stock box around the feed moves. It is made for all operations and not just the played ones, so
// the stock keeps its size while playback goes on.
std::unique_ptr<qvVeskanVerificationJob> qvVeskanFacade::MakeVerificationJob() const
{
    std::unique_ptr<qvVeskanVerificationJob> job(new qvVeskanVerificationJob);
    const auto& operations = m_operations.GetStore()->GetOperations();
    // Operations may number several tools alike: the name tells them apart.
    std::map<std::pair<long, std::string>, int32_t> places;
    qvFeedMoveStockBox stock;
    std::vector<veskan::qvToolPose> poses;
    for (size_t o = 0; o < operations.size(); ++o)
    {
        const opCollection::qvVeskanStoredOperation& operation = operations[o];
        const cadcam::qvEnrichedTool* tool = FindCuttingTool(operation.m_operation.GetTools());
        // Both lists grow before the tool is examined, so they keep one entry for each operation
        // even where no cutting tool is found.
        job->m_toolIndex.push_back(-1);
        job->m_toolName.push_back(std::string());
        if (tool == nullptr)
            continue;
        const std::pair<long, std::string> key(tool->GetNumber(), tool->GetName());
        const auto found = places.find(key);
        if (found == places.end())
        {
            qvVeskanVerifier::ToolParameters parameters;
            parameters.m_tool = MakeVerifierTool(tool->GetTool());
            parameters.m_toolId = static_cast<int32_t>(tool->GetNumber());
            stock.AddToolRadius(GetVerifierToolRadius(*parameters.m_tool));
            // The index is taken before the tool is added, so the first tool gets 0 and the second
            // 1. Operations whose tools share number and name use the same entry.
            places[key] = static_cast<int32_t>(job->m_tools.size());
            job->m_tools.push_back(parameters);
        }
        job->m_toolIndex.back() = places[key];
        job->m_toolName.back() = "T" + std::to_string(tool->GetNumber());
        // Starts at 1 because MovePoses gives no poses for the first move. Rapid moves are left
        // out, or the box would stretch to places where the tool only travels.
        for (size_t m = 1; m < operation.m_moves.size(); ++m)
            if (!operation.m_moves[m]->GetRapid() && MovePoses(o, m, poses))
                for (size_t k = 1; k < poses.size(); ++k)
                    stock.AddFeedMove(ToFloatPoint(poses[k - 1].m_tip),
                                      ToFloatPoint(poses[k].m_tip));
    }
    // Without a feed move there is no box to take. With one, SpansVolume decides whether the box
    // counts as a stock.
    if (stock.HasFeedMove())
    {
        job->m_stock = stock.GetBox();
        job->m_hasStock = qvFeedMoveStockBox::SpansVolume(job->m_stock);
    }
    return job;
}

// Compares the stock as cut so far with the target, so it needs a started verification and a
// target mesh; otherwise it returns without telling the handler.
void qvVeskanFacade::MakeGougeReport()
{
    // Counts each request, also one that ends below without a report.
    ++m_gougeReportRequests;
    if (!IsVerifying() || !m_verificationStarted || !m_verificationJob ||
        m_verificationJob->m_targetMesh.IsNull())
        return;
    std::vector<qvVeskanVerifier::GougeReport> gouges;
    if (!CallVerifier(
            [this, &gouges]
            {
                // The calculation has to come before the list is read. Both share one
                // CallVerifier, so a failure in either gives no report at all.
                m_verifier->CalculateGougeExcess();
                m_verifier->GetGougeList(0.0f, gouges);
            }))
        return;
    qvVeskanGougeReport report;
    for (const qvVeskanVerifier::GougeReport& gouge : gouges)
        report.AddEntry(
            {gouge.deviation, gouge.position.x, gouge.position.y, gouge.position.z, gouge.moveId});
    // A report without entries is sent too, which tells the handler that the comparison ran and
    // listed nothing.
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnGougeReport(report);
}
