#include "opbuilder/qvCLFile.h"

#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvCutterCompensation.h"
#include "foundation/tools/qvCNCMove.h"
#include "opbuilder/qvCLMachineMoves.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace
{

// Polygonizing, z and junction tolerance of the compensation.
constexpr double kCompensationTolerance = 0.01;

// Squared distances below this count as no motion when the position source is
// chosen; 1e-6 taken as a float.
constexpr double kMotionTolerance = static_cast<double>(1e-6f);

double SquaredDistance(const post::qvPostedPoint& a, const post::qvPostedPoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A stretch that ends where it began and touches itself only there: the lead
// split would take its first and last sides for leads, and a lead's free end
// move is never offset, so those sides would be lost and their ends left on
// the programmed profile. Such a stretch is all profile.
bool IsClosedWithoutLeads(const cadcam::qvCompensationMoves& moves)
{
    const std::size_t n = moves.size();
    // Ends coincide as the lead split tells coincident moves.
    if (n < 4 ||
        std::sqrt(SquaredDistance(moves.front()->GetPosition(), moves.back()->GetPosition())) >
            cadcam::kCompensationSegmentTolerance)
        return false;
    int first = 0;
    int second = 0;
    return cadcam::FindCompensationLoop(moves, first, second) && first == 1 &&
           second == static_cast<int>(n) - 2;
}

} // namespace

void qvCLFile::ApplyCutterCompensation(misc::qvAutoPointer<qvCLFile>& file)
{
    const int mode = file->GetCompensationState();
    const int side = file->GetCompensationSide();
    const double value = file->GetCompensationValue();
    const misc::qvAutoPointer<qvCLMoveCollector> buffer = file->GetCurrentCollector();
    const std::list<post::qvPosted5axMove>& recorded = buffer->GetMoves();
    if (file->GetMachineDefinition().IsNull() || file->GetCurrentToolRecord().GetTool().IsNull())
        misc::ThrowNullPointerAccess();

    // Too short a stretch to offset: it stays recorded and compensation stays on.
    if (recorded.size() < 2 || buffer->GetTags().empty())
        return;

    const post::qvPosted5axMove& first = recorded.front();
    const post::qvPosted5axMove& second = *std::next(recorded.begin());
    // The machine moved while the recorded tips stayed put: the tips come
    // from the machine axes.
    const bool machineMode =
        SquaredDistance(first.GetMachinePosition(), second.GetMachinePosition()) >
            kMotionTolerance &&
        SquaredDistance(first.GetPartPosition(), second.GetPartPosition()) < kMotionTolerance;

    // Tips and machine axes go through the steps that placed the recorded
    // moves: the machine's kinematics with the file's part origin, work-piece
    // transform and tool length compensation, on 3 to 5 axes alike.
    cadcam::qvCompensationMoves moves;
    moves.reserve(recorded.size());
    for (const post::qvPosted5axMove& move : recorded)
    {
        const post::qvPostedPoint tip =
            machineMode ? ApplyMachineAxes(*file, move, qvMachineAxisValues()).GetPartPosition()
                        : move.GetPartPosition();
        misc::qvAutoPointer<cadcam::qvCNCMove> tipMove(new cadcam::qv3axMove());
        tipMove->SetPosition(tip);
        tipMove->SetMoveType(cadcam::kCompensationProfile);
        moves.push_back(tipMove);
    }

    std::vector<cadcam::qvCompensationMoves> parts(3);
    if (IsClosedWithoutLeads(moves))
    {
        // Closed exactly: tips from the machine axes carry rounding, and the
        // offsetter would take the outline for open and leave out its last corner.
        moves.back()->SetPosition(moves.front()->GetPosition());
        parts[1] = moves;
    }
    else if (!cadcam::SplitCompensationMoves(parts, moves))
        parts[1] = moves;

    int state = cadcam::kCompensationUnmarked;
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        const int before = state;
        cadcam::CompensateMovePart(parts[k], mode, side, value, kCompensationTolerance, state);
        // A lead starts with its first move twice.
        if (k != 1 && !parts[k].empty())
            parts[k].insert(parts[k].begin(), parts[k].front());
        const bool beforeIsProfile = before == cadcam::kCompensationProfile;
        const bool nowIsProfile = state == cadcam::kCompensationProfile;
        if (k > 0 && !parts[k - 1].empty() && !parts[k].empty() && beforeIsProfile != nowIsProfile)
            cadcam::TrimPartJunction(parts[k - 1], parts[k], nowIsProfile, kCompensationTolerance);
    }

    // Everything that may fail runs before the state changes and a move is
    // appended.
    std::vector<post::qvPosted5axMove> emitted;
    post::qvPosted5axMove templateMove = first;
    for (const cadcam::qvCompensationMoves& part : parts)
        for (const misc::qvAutoPointer<cadcam::qvCNCMove>& move : part)
        {
            if (move->GetMoveType() == cadcam::kCompensationDropped)
                continue;
            // The machine goes where the compensated tip is; a tip alone
            // would leave it at the first move.
            templateMove.SetPartPosition(move->GetPosition());
            RelativeMoveToMachineAxes(*file, templateMove, first);
            emitted.push_back(templateMove);
        }

    const qvCLMoveCollector::Tag tag = buffer->GetTags().front();
    file->SetCompensation(CC_OFF, side, value);
    const misc::qvAutoPointer<qvCLMoveCollector> target = file->GetCurrentCollector();
    // Each compensated move is timed from where the machine stands before
    // it: the template's time is the first programmed move's.
    const post::qvPosted5axMove* before =
        target->GetMoves().empty() ? nullptr : &target->GetMoves().back();
    for (post::qvPosted5axMove& move : emitted)
    {
        if (before != nullptr)
            move.SetTime(MachineMoveTime(*file, *target, *before, move));
        before = &move;
    }
    int number = tag.first;
    for (const post::qvPosted5axMove& move : emitted)
        target->Store(move, number++, tag.second);
    // Applied once: a later stretch of the operation is offset on its own.
    buffer->Clear();
}
