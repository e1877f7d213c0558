// Posting an operation of the CL file state through the post library.

#include <list>
#include <string>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoveMerge.h"
#include "opbuilder/qvCLMachineMoves.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvMachDefOrientation.h"
#include "opbuilder/qvMoveTexts.h"
#include "post/kernel/qvLTXJobFile.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"

namespace
{
// Name of the tool object when no post name was given; with a post name, ReadMachineDefinition
// takes the name from the machine definition instead.
const char* const kPostingToolObject = "tool";
const double kHalf = 0.5;
// Posting parameters the CL road always uses.
const double kLargeAngleJump = 120.0;
const double kAngleStep = 3.0;
// The two radii are the linear steps MakePostingParameters sets by unit system. They reach the
// creator only when the tool record has no defined tool, since MakeCreator otherwise overwrites
// the step with one derived from the tool.
const double kMetricToolRadius = 5.0;
const double kInchToolRadius = 0.25;
const double kLimitTolerance = 0.0001;
const double kNoRetractDistance = 0.0;
const int32_t kAngleSelectionMode = 1;
const int kLabelWidth = 4;

// The posted moves of a creator's list, by pointer, with the number of
// machine axes of their kind: nothing is copied per move.
struct PostedView
{
    // The pointers reach into the creator's own list, so a view can be used only while that
    // creator lives and its list is left unchanged.
    std::vector<const post::qvPostedMove*> moves;
    size_t axes = 0;
};

// Size of the value arrays that PostedValues fills; no view has more axes than this, so a new
// machine kind with more must raise it.
const size_t kMostAxes = 6;

// Creator must be the class that belongs to the creator's instance type: the cast to a reference
// throws std::bad_cast on a mismatch. A null list throws as well, while an empty list gives an
// empty view.
template <class Creator, class Move> void ViewList(qvPostedTPCreator& creator, PostedView& view)
{
    Creator& kind = dynamic_cast<Creator&>(creator);
    if (kind.GetPostedList().IsNull())
        misc::ThrowNullPointerAccess();
    view.moves.reserve(kind.GetPostedList()->GetCount());
    for (const Move& move : *kind.GetPostedList())
        view.moves.push_back(&move);
}

// X, Y, Z of the machine position, then the rotary values of the kind.
void PostedValues(const post::qvPostedMove& move, size_t axes, double* values)
{
    const post::qvPostedPoint& p = move.GetMachinePosition();
    values[0] = p.x;
    values[1] = p.y;
    values[2] = p.z;
    // The casts below are unchecked, so axes must be the count that was set together with the view
    // the move comes from. With 3 axes only values[0] to values[2] are written and the rest of the
    // array keeps its former content.
    switch (axes)
    {
    case 4:
        values[3] = static_cast<const post::qvPosted4axMove&>(move).GetAngle();
        break;
    case 5:
    {
        const auto& five = static_cast<const post::qvPosted5axMove&>(move);
        values[3] = five.GetAngle(0);
        values[4] = five.GetAngle(1);
        break;
    }
    case 6:
    {
        const auto& six = static_cast<const post::qvPosted6axMove&>(move);
        values[3] = six.GetAngle(0);
        values[4] = six.GetAngle(1);
        values[5] = six.GetAngle(2);
        break;
    }
    default:
        break;
    }
}

// The posted list of the creator, by its instance type.
PostedView ViewPostedList(qvPostedTPCreator& creator)
{
    PostedView view;
    // The instance type decides the creator class, the move class and the axis count together.
    // PostedValues relies on this match when it casts the moves, so the three must be changed as
    // one.
    switch (creator.GetInstanceType())
    {
    case qvPostedTPCreator::INSTANCE_3AX:
        ViewList<qvPosted3axTPCreator, post::qvPosted3axMove>(creator, view);
        view.axes = 3;
        break;
    case qvPostedTPCreator::INSTANCE_4AX:
        ViewList<qvPosted4axTPCreator, post::qvPosted4axMove>(creator, view);
        view.axes = 4;
        break;
    case qvPostedTPCreator::INSTANCE_5AX:
        ViewList<qvPosted5axTPCreator, post::qvPosted5axMove>(creator, view);
        view.axes = 5;
        break;
    case qvPostedTPCreator::INSTANCE_6AX:
        ViewList<qvPosted6axTPCreator, post::qvPosted6axMove>(creator, view);
        view.axes = 6;
        break;
    default:
        misc::ThrowNullPointerAccess();
    }
    return view;
}

// A move that the posting added has no CL move of its own.
bool IsAdded(const post::qvPostedMove& move)
{
    return move.HasNoInput() || move.IsInputInserted();
}

// The tag's own text wins; without one the label is built from the tag number. The number passes
// through uint32_t first, so -1 would enter the formatting as 4294967295.
std::string TagLabel(const qvCLToolPath::Tag& tag)
{
    if (!tag.second.empty())
        return tag.second;
    return FormatMoveColumn(static_cast<double>(static_cast<uint32_t>(tag.first)), kLabelWidth, 0);
}
} // namespace

void qvCLFile::ReadMachineDefinition()
{
    const std::string& path = m_machineDefinitionPath;
    // This check stands outside the try block, so the message about the absent file goes out as it
    // is and isn't wrapped in the retrieval error below.
    if (!misc::qvFileSystem::FileExists(path))
        throw misc::qvException(0, path + " No .xml files available!", nullptr);
    try
    {
        // The post name selects the machine only while the operation number remembered with it is
        // not below the current one. A name remembered with operation 5 is used at operation 5; at
        // operation 6 the test 5 >= 6 fails and the identifier is empty.
        const std::string identifier =
            m_postNameGiven && m_postNameOpNumber >= m_opNumber ? m_postName : std::string();
        const qvMachDefReader::ReparentingsPointer mountings(
            new qvXMLInput::Reparentings(m_mountings.begin(), m_mountings.end()));
        const qvMachDefReader reader(path, identifier, false, false, mountings, false, true, true);
        const post::qvMachDefBuilder& builder = reader.GetMachDefBuilder();
        m_machineDefinition = builder.GetMachDef();
        m_machineAxisNames = builder.GetAxisNames();
        // A new map for every read keeps the matrices of a formerly read definition from staying
        // behind. It exists, though empty, even when the reader has no transformation matrices.
        m_machineTransforms =
            misc::qvAutoPointer<std::map<std::string, Matrix>>(new std::map<std::string, Matrix>());
        if (!reader.GetTransfMatrix().IsNull())
        {
            for (const auto& entry : reader.GetTransfMatrix()->GetToolMatrices())
                (*m_machineTransforms)[entry.first] = entry.second;
            // Tool and workpiece matrices share one map by name. The workpiece entries are written
            // second, so a name found in both ends up with the workpiece matrix.
            for (const auto& entry : reader.GetTransfMatrix()->GetWorkpieceMatrices())
                (*m_machineTransforms)[entry.first] = entry.second;
        }
        // Each axis name is mapped to its position: names X, Y, C give X 0, Y 1 and C 2. If a name
        // occurs twice, the later position replaces the earlier one.
        std::map<std::string, unsigned int> axisMap;
        for (size_t i = 0; i < m_machineAxisNames.size(); ++i)
            axisMap[m_machineAxisNames[i]] = static_cast<unsigned int>(i);
        m_machineMoves->SetAxisMap(axisMap);
        m_machineMoves->SetDynamics(reader.GetMachDynamics());
        m_ccMachineMoves->SetDynamics(reader.GetMachDynamics());
        // PostingToolRecord later looks up the tool record by this name, so the choice made here
        // also decides which tool's length and size the posting uses.
        m_toolObjectName = m_postNameGiven ? reader.GetToolName() : kPostingToolObject;
        m_workpieceName = reader.GetWorkpieceName();
        m_spindleDirections = reader.GetSpindlesDir();
        ApplyWorkpieceRelativeTransform();
    }
    catch (const misc::qvException& e)
    {
        // The error code of the cause is kept and the path is added to its text. Anything that is
        // not a qvException ends in the handler below with code 0.
        throw misc::qvException(e.GetErrorCode(),
                                "An error occurred while retrieving the " + path +
                                    " machine definition data: " + e.GetCompleteErrorMessage(),
                                nullptr);
    }
    catch (...)
    {
        throw misc::qvException(0,
                                "An unknown error occurred while retrieving the " + path +
                                    " machine definition data: ",
                                nullptr);
    }
    // The inputs of this read are remembered only after it has succeeded; a read that throws
    // leaves the three remembered values as they were.
    m_readPostName = m_postName;
    m_readPostNameOpNumber = m_postNameOpNumber;
    m_readMountings = m_mountings;
}

post::qvLTXParam qvCLFile::MakePostingParameters(const misc::qvAutoPointer<double>& angle) const
{
    const bool metric = m_units == measures::qvUnitsFactory::METRIC;
    post::qvLTXParam params(static_cast<measures::qvUnitsFactory::Units>(m_units));
    // A given angle turns the first solution off and becomes the selection value. A null angle, as
    // PostCLMoves and PostMachineAxisMoves pass it, switches both solutions on instead.
    if (!angle.IsNull())
    {
        params.SetFirstSolution(false);
        params.SetFirstSelectionMode(kAngleSelectionMode);
        params.SetSelectionValue(*angle);
    }
    else
    {
        params.SetFirstSolution(true);
        params.SetSecondSolution(true);
    }
    params.SetLargeAngleJumpLimit(kLargeAngleJump);
    params.SetAngleStep(kAngleStep);
    params.SetUseLinearStep(false);
    params.SetLinearStep(metric ? kMetricToolRadius : kInchToolRadius);
    params.SetMachineLimits(m_machineLimits);
    params.SetLimitTolerance(kLimitTolerance);
    params.SetRetractDistance(kNoRetractDistance);
    return params;
}

// The first record that matches by id or by name wins, so an earlier match by name goes before a
// later one by id. Without a match the first tool is used, which means m_tools must not be empty.
// The result refers into m_tools and lasts only as long as that record stays in place.
const qvCLToolRecord& qvCLFile::PostingToolRecord() const
{
    const std::string id = ToolNumberText(m_toolObjectName);
    for (const qvCLToolRecord& record : m_tools)
        if (record.GetToolId() == id || record.GetToolName() == m_toolObjectName)
            return record;
    return m_tools.front();
}

// Gathers parameters, tool, origin and a machine definition in the file's units, and builds the
// creator whose class fits the number of axes. Both posting paths start here, so a change to the
// setup affects CL moves and machine-axis moves alike.
misc::qvAutoPointer<qvPostedTPCreator>
qvCLFile::MakeCreator(const misc::qvAutoPointer<double>& angle)
{
    post::qvLTXParam params = MakePostingParameters(angle);
    const post::qv5axControlDef control;
    const qvCLToolRecord& record = PostingToolRecord();
    // The tool's size replaces the default step: a revolved tool of diameter 12 gives 6, another
    // tool with a flute length of 20 gives 10, and a lathe tool that is not a revolved one gives
    // 0. The revolved test comes first, so a revolved tool never reaches the lathe test.
    if (record.IsToolDefined())
    {
        const cadcam::qvTool& tool = *record.GetTool();
        const auto* revolved = dynamic_cast<const cadcam::qvRevolvedTool*>(&tool);
        if (revolved != nullptr)
            params.SetLinearStep(revolved->GetDiameter() * kHalf);
        else
            params.SetLinearStep(cadcam::IsLatheTool(tool) ? 0.0 : tool.GetFluteLength() * kHalf);
    }
    const cadcam::qvTPoint3d<double> origin = PostingWorkpiecePoint();
    if (m_machineDefinition.IsNull())
        misc::ThrowNullPointerAccess();
    // A clone is scaled: the definition may be the caller's, and scaling it
    // again for every operation would compound.
    misc::qvAutoPointer<post::qvMachDef> definition;
    m_machineDefinition->Clone(definition);
    definition->SetUnits(static_cast<measures::qvUnitsFactory::Units>(m_units));
    const double length = record.GetLengthCompensation();
    const post::qvMachDynamics dynamics;
    misc::qvAutoPointer<qvPostedTPCreator> creator;
    // An axis count without a case leaves the creator null; the callers test for this before they
    // use it.
    switch (definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        creator = misc::qvAutoPointer<qvPostedTPCreator>(
            new qvPosted3axTPCreator(definition, control, params, origin, length, dynamics));
        break;
    case post::qvMachDef::AXES_4:
        creator = misc::qvAutoPointer<qvPostedTPCreator>(
            new qvPosted4axTPCreator(definition, control, params, origin, length, dynamics));
        break;
    case post::qvMachDef::AXES_5:
        creator = misc::qvAutoPointer<qvPostedTPCreator>(
            new qvPosted5axTPCreator(definition, control, params, origin, length, dynamics));
        break;
    case post::qvMachDef::AXES_6:
        creator = misc::qvAutoPointer<qvPostedTPCreator>(
            new qvPosted6axTPCreator(definition, control, params, origin, length, dynamics));
        break;
    }
    return creator;
}

namespace
{

// post::qvPostException "the machine limits are reached and exceeded".
const uint32_t kLimitsExceeded = 5008;
const double kTranslationalLimitTolerance = 1e-12;

// The refusal of a program beyond the limits says where: the block of the
// first posted move that passes a limit. Without one found (a rotary limit
// of a list already rewound) the error stays as it was.
[[noreturn]] void ThrowNamingFirstBlockBeyondLimits(const post::qvPostException& error,
                                                    qvPostedTPCreator& creator,
                                                    const qvCLToolPath& path)
{
    PostedView view;
    try
    {
        view = ViewPostedList(creator);
    }
    catch (const misc::qvException&)
    {
        // Failing to view the list must not hide the reason for the refusal, so the original limit
        // error is thrown in its place.
        throw error;
    }
    const misc::qvAutoPointer<post::qvMachDef> definition = creator.GetMachDefPtr();
    if (definition.IsNull())
        throw error;
    const qvCLToolPath::TagList& tags = path.GetTags();
    for (const post::qvPostedMove* move : view.moves)
    {
        if (!post::ExceedsTranslationalLimits(*move, *definition, kTranslationalLimitTolerance))
            continue;
        const int32_t source = move->GetInputMoveIndex();
        // The search ends at the first move beyond the limits even if that move has no CL source.
        // Going on would name a later block as the first one.
        if (source < 0 || static_cast<size_t>(source) >= tags.size())
            break;
        // The input move index is a position in the tag list, not a block number: source 2 takes
        // the third tag, and the number stored in that tag is what the message shows.
        auto tag = tags.begin();
        std::advance(tag, source);
        post::qvPostException named(error);
        named.SetErrorMessage(error.GetErrorMessage() + "\n\nfirst at block " +
                              std::to_string(static_cast<uint32_t>(tag->first)));
        throw named;
    }
    throw error;
}

} // namespace

// Runs the creator over the CL tool path, assigns each posted move to the tag it came from, and
// then copies moves, values and labels into the enriched result. On the way it adds to the stop
// positions, the keep parts by posted move and the posted move count, so calling it twice for one
// operation would record these twice.
qvCLFile::PostedTPPointer qvCLFile::PostCLMoves()
{
    misc::qvAutoPointer<qvPostedTPCreator> creator = MakeCreator(misc::qvAutoPointer<double>());
    if (creator.IsNull())
        misc::ThrowNullPointerAccess();
    // A turning tool's path is written along (0, 0, 1): it is turned onto the
    // machine's spindle before posting.
    if (IsCurrentToolLathe())
    {
        MatrixPointer align(new Matrix());
        CreateSpindleAlignment(*align, creator->GetMachDefPtr(), 0.0, 0.0);
        creator->SetAlignMatrix(align);
    }
    // Never compact: labels, stops and keep parts all follow the source CL
    // move that only the full posted record carries.
    try
    {
        creator->PostRun(*m_toolPath, false, true);
    }
    catch (const post::qvPostException& e)
    {
        // Only the limit error is extended with a block; the other post errors pass on unchanged.
        if (e.GetErrorCode() != kLimitsExceeded)
            throw;
        ThrowNamingFirstBlockBeyondLimits(e, *creator, *m_toolPath);
    }

    const PostedView view = ViewPostedList(*creator);
    const std::vector<const post::qvPostedMove*>& moves = view.moves;
    if (moves.empty() || !m_toolPath->HasMoves())
        throw qvCimCLParserException(qvCimCLParserException::POSTED_MOVE_COUNT_MISMATCH);

    // Stops and keep parts follow the source CL move of each posted move;
    // keep parts are mapped also without stops, or they would be lost. Each
    // posted move keeps the index of the tag it is labelled by, -1 for none.
    std::vector<const qvCLToolPath::Tag*> tags;
    // The pointers give direct access by source index, so the tag list need not be walked again
    // for each posted move.
    tags.reserve(m_toolPath->GetTags().size());
    for (const qvCLToolPath::Tag& tag : m_toolPath->GetTags())
        tags.push_back(&tag);
    std::vector<int32_t> labels(moves.size());
    int32_t next = -1;
    // Walking backwards lets an added move take the source of the next move that has one. For
    // source 0, two added moves and source 1, the labels become 0, 1, 1, 1. Added moves at the
    // very end have nothing after them and keep -1.
    for (size_t i = moves.size(); i-- > 0;)
    {
        const post::qvPostedMove& move = *moves[i];
        // An added move belongs to the CL move it leads to.
        if (!IsAdded(move))
        {
            const int32_t source = move.GetInputMoveIndex();
            // A source outside the tags counts as none, and the added moves that lead to it get -1
            // too. This check is what allows the label loop below to index tags without testing
            // the upper bound.
            next = source >= 0 && static_cast<size_t>(source) < tags.size() ? source : -1;
        }
        labels[i] = next;
    }
    if (!m_stopMarks.empty() || !m_keepPartsByCLMove.empty())
        for (size_t i = 0; i < moves.size(); ++i)
        {
            const post::qvPostedMove& move = *moves[i];
            // Added moves are left out here although they carry a label, or a stop would also be
            // set on the moves leading to its position. If several posted moves have the same
            // source, each of them gets the stop and the keep parts.
            if (IsAdded(move))
                continue;
            const int32_t source = move.GetInputMoveIndex();
            // The break records a posted move once even when the same mark is listed twice.
            for (const int mark : m_stopMarks)
                if (mark == source)
                {
                    m_stopPositions.push_back(static_cast<unsigned int>(i));
                    break;
                }
            const auto parts = m_keepPartsByCLMove.find(source);
            if (parts != m_keepPartsByCLMove.end())
                m_keepPartsByPostedMove[static_cast<int>(i)] = parts->second;
        }
    m_postedMoveCount += static_cast<int>(moves.size());

    if (!m_jobFileName.empty())
    {
        // A job file that cannot be written must not cost the operation.
        try
        {
            const qvCLToolRecord& first = m_tools.front();
            if (!first.GetTool().IsNull())
                qvLTXOutput(m_jobFileName, creator, *m_toolPath, *first.GetTool());
        }
        catch (...)
        {
        }
    }

    // One record filled move by move; consecutive moves of one tag share
    // its label text.
    PostedTPPointer posted(new cadcam::qvEnrichedPostedTP());
    cadcam::qvEnrichedPostedMove enriched(static_cast<uint32_t>(view.axes));
    double values[kMostAxes];
    std::string label;
    // The start value -1 matches the empty label, so leading moves without a tag need no text.
    // After that TagLabel runs only when the index changes: labels 0, 1, 1, 1 call it twice.
    int32_t labelled = -1;
    for (size_t i = 0; i < moves.size(); ++i)
    {
        if (labels[i] != labelled)
        {
            labelled = labels[i];
            label = labelled < 0 ? std::string() : TagLabel(*tags[static_cast<size_t>(labelled)]);
        }
        PostedValues(*moves[i], view.axes, values);
        FillEnrichedMove(enriched, *moves[i], values, view.axes, label);
        posted->AddMove(enriched);
    }
    return posted;
}

namespace
{

// The collected moves as posted moves of the creator's kind, handed to the
// creator and read back.
template <class Creator, class Move>
PostedView CreatorRound(qvPostedTPCreator& creator, const std::list<post::qvPosted5axMove>& moves,
                        Move (*convert)(const post::qvPosted5axMove&), size_t axes)
{
    typedef misc::qvMemoryPoolList<Move> List;
    misc::qvThreadPools pools;
    // The list takes its nodes from these pools, so pools must be declared before list: locals are
    // destroyed in reverse order, and the list pointer then goes first.
    misc::qvAutoPointer<List> list(new List(pools.GetThreadPool(List::GetNodeSize())));
    for (const post::qvPosted5axMove& move : moves)
        list->Append(convert(move));
    Creator& kind = dynamic_cast<Creator&>(creator);
    kind.SetPostedList(list);
    list->Clear();
    PostedView view;
    // The view is read from the creator because the local list has just been cleared and its pools
    // end with this function. The creator must therefore hold moves of its own once SetPostedList
    // returns.
    ViewList<Creator, Move>(creator, view);
    view.axes = axes;
    return view;
}

// Leaves the move as it is, so that 5-axis machines can go through CreatorRound with the same kind
// of conversion argument as To3axMove and To4axMove.
post::qvPosted5axMove Same5axMove(const post::qvPosted5axMove& move)
{
    return move;
}

const char* const kSixAxisMachineMoves = "Machine moves are not supported on 6-axis machines.";
const int kLabelWithTip = 2;

} // namespace

// Unlike PostCLMoves this has no PostRun: the collected moves already hold machine positions, so
// they are only converted to the creator's kind, passed through it and labelled.
qvCLFile::PostedTPPointer qvCLFile::PostMachineAxisMoves(int labelMode)
{
    misc::qvAutoPointer<qvPostedTPCreator> creator = MakeCreator(misc::qvAutoPointer<double>());
    if (creator.IsNull())
        misc::ThrowNullPointerAccess();
    const std::list<post::qvPosted5axMove>& moves = m_machineMoves->GetMoves();
    PostedView view;
    switch (creator->GetInstanceType())
    {
    case qvPostedTPCreator::INSTANCE_3AX:
        view = CreatorRound<qvPosted3axTPCreator>(*creator, moves, &To3axMove, 3);
        break;
    case qvPostedTPCreator::INSTANCE_4AX:
        view = CreatorRound<qvPosted4axTPCreator>(*creator, moves, &To4axMove, 4);
        break;
    case qvPostedTPCreator::INSTANCE_5AX:
        view = CreatorRound<qvPosted5axTPCreator>(*creator, moves, &Same5axMove, 5);
        break;
    case qvPostedTPCreator::INSTANCE_6AX:
        // Machine-axis moves are collected as 5-axis moves: six axes have no
        // posted form for them.
        throw misc::qvException(0, kSixAxisMachineMoves, nullptr);
    default:
        misc::ThrowNullPointerAccess();
    }

    const std::list<qvCLMoveCollector::Tag>& tags = m_machineMoves->GetTags();
    // Tags are paired with moves by position, which makes sense only when the counts agree. With
    // 10 tags and 12 moves no tag is used: the mode with tip then labels by the running number 1
    // to 12, and the other modes leave the label empty.
    const bool useTags = tags.size() == view.moves.size();
    PostedTPPointer posted(new cadcam::qvEnrichedPostedTP());
    auto tag = tags.begin();
    int running = 1;
    double values[kMostAxes];
    for (const post::qvPostedMove* move : view.moves)
    {
        const int k = running++;
        int block = -1;
        if (useTags)
            block = (tag++)->first;
        PostedValues(*move, view.axes, values);
        std::string label;
        if (labelMode == kLabelWithTip)
        {
            // The rotary values start behind X, Y and Z: a 3-axis machine gives an empty vector, a
            // 5-axis machine gives two values.
            const std::vector<double> rotary(values + 3, values + view.axes);
            label = MoveTextWithTip(block != -1 ? block : k, move->GetPartPosition(), rotary);
        }
        else if (block != -1)
            label = misc::IntToString(block);
        posted->AddMove(
            EnrichedMoveFromValues(*move, std::vector<double>(values, values + view.axes), label));
    }
    return posted;
}

// An operation may hold collected axis moves, ready posted records or both. One kind alone is
// returned as it is, and only two non-empty lists are merged. If both are empty, the empty records
// are returned.
qvCLFile::PostedTPPointer qvCLFile::PostMachineMoveOperation()
{
    PostedTPPointer posted(new cadcam::qvEnrichedPostedTP());
    const bool hasRecords = m_machineMovePostedTP->HasMoves();
    if (m_machineMoves->HasMoves())
    {
        // Mode 2 is kLabelWithTip and is used only when the axis moves stand alone. Beside records
        // mode 3 applies, which writes just the block number.
        posted = PostMachineAxisMoves(hasRecords ? 3 : 2);
        // Axis names that are already set are kept here, whereas an operation without axis moves
        // takes over the names of its records.
        if (m_axisNames.empty())
            m_axisNames = AxisNamesByIndex(m_machineMoves->GetAxisMap());
    }
    else
        m_axisNames = m_machineMovePostedTP->GetAxisNames();
    const PostedTPPointer records = m_machineMovePostedTP->GetPostedTP();
    // Both sources are counted in full before merging, so the total does not depend on how many
    // moves the merged list holds.
    m_postedMoveCount +=
        static_cast<int>(m_machineMoves->GetMoves().size() + records->GetMoveCount());
    if (posted->IsEmpty())
        return records;
    if (records->IsEmpty())
        return posted;
    return MergeMachineMoves(*posted, m_axisNames, *records, m_machineMovePostedTP->GetAxisNames(),
                             m_machineMoveIndices, IsCurrentToolLathe());
}
