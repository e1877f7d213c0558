/*
 * Exercises the parts that posting creators share through their base class, using a thin subclass
 * that makes the protected methods callable. Small machine definitions, tool paths and matrices
 * are built by helpers, and expected points, turns and messages are worked out separately from the
 * code being tested. The main path runs from a tool path through BuildMoves, which fills a
 * presized array with moves and section types, applies the align and workpiece transforms, and
 * collects arc records for helix fits. The remaining tests cover the instance check, copying and
 * comparison, unit and angle rules, and the report of exceeded machine limits. Refusals are
 * checked by exact exception class, code and text.
 */
#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/misc/qvcadcamException.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/kernel/qvPostedTPCreatorVisitors.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_posting_creator_base
{
namespace
{

using measures::qvUnitsFactory;
using qvtest::PostToolPathBuilder;
using P = cadcam::qvTPoint3d<double>;
using Matrix = cadcam::qvMatrix<double, 4, 4>;
using MatrixPointer = misc::qvAutoPointer<Matrix>;
using Move = cadcam::qvMovePointer;
using Types = post::qvPostedMove::Types;

constexpr double kPi = 3.14159265358979323846;
const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);
const char* const kNullAccess = "Accessing QV_NULL pointer";

// Runs the call and checks the class, code and text of what it throws.
template <class Exception>
void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "nothing thrown, expected " << code << " \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        // typeid compares the dynamic class, so an exception derived from the expected one fails
        // as well. Exceptions outside the qvException family are not caught here and end the test.
        EXPECT_EQ(typeid(Exception), typeid(e));
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

// Takes the expected text from the exception's own table, so it fits errors that carry the plain
// table text. Messages built at run time need ExpectError with the full text.
void ExpectPostError(const std::function<void()>& call, uint32_t code)
{
    ExpectError<post::qvPostException>(call, code, post::qvPostException::GetTableText(code));
}

// The creator base with its building blocks opened up; the instance type is
// whatever the test asks for.
class Creator : public qvPostedTPCreator
{
public:
    // The defaults double as the reference settings of the comparison test: origin (1, 2, 3), tool
    // length 25, metric parameters. Changing one here means changing the cases there, which repeat
    // these values and vary one at a time.
    explicit Creator(int32_t type = INSTANCE_3AX,
                     const post::qv5axControlDef& control = post::qv5axControlDef(),
                     const post::qvLTXParam& parameters = post::qvLTXParam(qvUnitsFactory::METRIC),
                     const P& origin = P(1.0, 2.0, 3.0), double toolLength = 25.0,
                     const post::qvMachDynamics& dynamics = post::qvMachDynamics())
        : qvPostedTPCreator(control, parameters, origin, toolLength, dynamics), m_type(type)
    {
    }

    misc::qvAutoPointer<post::qvMachDef> GetMachDefPtr() const override { return {}; }
    // The cast lets a test ask for numbers such as 5 or 7, which the caster check treats as
    // unknown types.
    InstanceType GetInstanceType() const override { return static_cast<InstanceType>(m_type); }
    // Posts nothing and only stores the append argument, which gives the tests a way to turn the
    // flag off before a copy is made.
    void PostRun(const cadcam::qvToolPath&, bool, bool append) override { SetAppendFlag(append); }
    void ClearPostedList() override {}
    void FilterDuplicateMoves() override {}

    using qvPostedTPCreator::operator==;
    using qvPostedTPCreator::operator!=;
    using qvPostedTPCreator::ApplyAngleLimitToRotAxis;
    using qvPostedTPCreator::BuildMoves;
    using qvPostedTPCreator::CheckUnits;
    using qvPostedTPCreator::ExceedingLimit;
    using qvPostedTPCreator::GenerateArcInfo;
    using qvPostedTPCreator::GetAppendFlag;
    using qvPostedTPCreator::GetPostedMoveType;
    using qvPostedTPCreator::GetWorkpieceTransf;

private:
    int32_t m_type;
};

// A creator that keeps the base's instance type.
class BaseCreator : public Creator
{
public:
    InstanceType GetInstanceType() const override { return qvPostedTPCreator::GetInstanceType(); }
};

// Reaches the caster's instance check.
struct CasterProbe : public qvPostedTPCreatorCaster
{
    static void Check(const qvPostedTPCreator& creator, VerifyInstance instance)
    {
        Verify(creator, instance);
    }
};

post::qv3axMachDef Machine3ax(qvUnitsFactory::Units units = qvUnitsFactory::METRIC)
{
    return post::qv3axMachDef(units, kZ, P(-10.0, -20.0, -30.0), P(10.0, 20.0, 30.0), kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), false);
}

// The single rotary axis runs from -120 to 120. The limit tests quote these two numbers in their
// expected messages.
post::qv4axMachDef Machine4ax()
{
    return post::qv4axMachDef(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, kZ, kX, P(),
                              -120.0, 120.0, P(-10.0, -20.0, -30.0), P(10.0, 20.0, 30.0), kX, kY,
                              kZ, MatrixPointer(), MatrixPointer(), false);
}

// Both rotary minima come before both maxima: -90 and -180, then 90 and 180. The first axis is
// thus limited to -90..90 and the second to -180..180, as the limit messages confirm.
post::qv5axMachDef Machine5ax()
{
    return post::qv5axMachDef(2, qvUnitsFactory::METRIC, kZ, P(0.0, 0.0, -1.0), P(0.0, -1.0, 0.0),
                              P(), P(), -90.0, -180.0, 90.0, 180.0, P(-10.0, -20.0, -30.0),
                              P(10.0, 20.0, 30.0), kX, kY, kZ, MatrixPointer(), MatrixPointer(),
                              false);
}

// As with the 5-axis machine, the rotary minima precede the maxima: the first axis has -45..45 and
// the second -135..135. The values differ from the 5-axis ones, so a message shows which machine
// and which axis it was built from.
post::qv6axMachDef Machine6ax()
{
    return post::qv6axMachDef(0, 1, 0, qvUnitsFactory::METRIC, kZ, P(0.0, 0.0, -1.0),
                              P(0.0, -1.0, 0.0), kZ, P(), P(), P(), -45.0, -135.0, 45.0, 135.0, 0.0,
                              P(-10.0, -20.0, -30.0), P(10.0, 20.0, 30.0), kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), false);
}

// A definition of a kind no machine has.
class UnknownKindMachDef : public post::qv3axMachDef
{
public:
    // Seven is set on an otherwise usable 3-axis definition, so code that branches on the axis
    // count reaches its branch for unknown kinds.
    UnknownKindMachDef() { SetNumberOfAxes(static_cast<NumbersOfAxes>(7)); }
};

// Needs 16 values, row by row, because the loop reads that many without checking the length. In
// this order entries 3, 7 and 11 form the translation column.
MatrixPointer MakeMatrix(const std::vector<double>& rowMajor)
{
    MatrixPointer m(new Matrix());
    for (int i = 0; i < 16; ++i)
        m->m_values[i] = rowMajor[i];
    return m;
}

MatrixPointer Identity()
{
    MatrixPointer m(new Matrix());
    m->SetIdentity();
    return m;
}

// Rotation about a unit axis through the origin by an angle in radians, plus
// a translation: Rodrigues' formula, written out here.
MatrixPointer RigidMatrix(const P& axis, double angle, const P& t)
{
    // The axis must have length 1, otherwise the result also scales. For Z and a quarter turn c =
    // 0, s = 1 and v = 1, so the rows become (0, -1, 0), (1, 0, 0) and (0, 0, 1), which carries X
    // onto Y.
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    return MakeMatrix({x * x * v + c, x * y * v - z * s, x * z * v + y * s, t.x, x * y * v + z * s,
                       y * y * v + c, y * z * v - x * s, t.y, x * z * v - y * s, y * z * v + x * s,
                       z * z * v + c, t.z, 0.0, 0.0, 0.0, 1.0});
}

// m * (p, w) in long double.
P Apply(const MatrixPointer& m, const P& p, long double w)
{
    // A weight w of 1 treats p as a point and adds the translation column; 0 treats it as a
    // direction and leaves the translation out. The fourth row is ignored, so there is no division
    // by a homogeneous coordinate.
    long double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = static_cast<long double>((*m)(i, 0)) * p.x +
               static_cast<long double>((*m)(i, 1)) * p.y +
               static_cast<long double>((*m)(i, 2)) * p.z +
               static_cast<long double>((*m)(i, 3)) * w;
    return P(static_cast<double>(r[0]), static_cast<double>(r[1]), static_cast<double>(r[2]));
}

// The tolerance is inclusive, so passing 0.0 demands exact equality in each coordinate.
void ExpectNear(const P& expected, const P& actual, double tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The move array as the creators make it, sized for the path.
struct MoveArray : public qvPostedTPCreator::qvMoveArray
{
    // BuildMoves writes into existing slots and refuses an array that is too small, so the size
    // has to be set from the move count beforehand.
    explicit MoveArray(const cadcam::qvToolPath& path)
        : qvPostedTPCreator::qvMoveArray(qvPostedTPCreator::kMoveArrayBlockSize, true)
    {
        Resize(path.GetMoveCount());
    }
};

// ---- instance check ----

TEST(PostingCreatorCaster, VerifyRefusesTheBaseAndOtherKindsAndPassesUnknownTypes)
{
    const qvPostedTPCreatorCaster::VerifyInstance wanted[] = {
        qvPostedTPCreatorCaster::VERIFY_3AX, qvPostedTPCreatorCaster::VERIFY_4AX,
        qvPostedTPCreatorCaster::VERIFY_5AX, qvPostedTPCreatorCaster::VERIFY_6AX};
    const BaseCreator base;
    EXPECT_EQ(qvPostedTPCreator::BASE_INSTANCE, base.GetInstanceType());
    for (const qvPostedTPCreatorCaster::VerifyInstance w : wanted)
    {
        SCOPED_TRACE(w);
        ExpectPostError([&] { CasterProbe::Check(base, w); }, 2503);
        ExpectPostError([&] { CasterProbe::Check(Creator(0), w); }, 2503);
        // Instance types 1 to 4 stand for 3 to 6 axes and the wanted values start at 0, hence the
        // comparison with type - 1. Type 2 passes only for VERIFY_4AX and gives 5043 for the other
        // three.
        for (int32_t type = 1; type <= 4; ++type)
        {
            SCOPED_TRACE(type);
            const Creator creator(type);
            if (type - 1 == w)
                EXPECT_NO_THROW(CasterProbe::Check(creator, w));
            else
                ExpectPostError([&] { CasterProbe::Check(creator, w); }, 5043);
        }
        // Numbers above the known types are let through, whichever kind is wanted. A passed check
        // therefore does not prove that the creator is of that kind.
        EXPECT_NO_THROW(CasterProbe::Check(Creator(5), w));
        EXPECT_NO_THROW(CasterProbe::Check(Creator(7), w));
    }
}

// ---- settings, copies and comparison ----

TEST(PostingCreatorBase, KeepsItsSettingsAndSharesTheAlignMatrix)
{
    post::qv5axControlDef control;
    control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_0_360);
    control.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_180_180);
    post::qvLTXParam parameters(qvUnitsFactory::INCH);
    const post::qvMachDynamics dynamics(qvUnitsFactory::INCH, 100.0, 200.0, 3.0);
    Creator creator(1, control, parameters, P(4.0, 5.0, 6.0), 7.5, dynamics);

    EXPECT_EQ(post::qv5axControlDef::LIMIT_0_360, creator.GetControlDef().GetFirstAngleLimit());
    EXPECT_EQ(post::qv5axControlDef::LIMIT_180_180, creator.GetControlDef().GetSecondAngleLimit());
    EXPECT_TRUE(creator.GetPar() == parameters);
    EXPECT_EQ(6.0, creator.GetPartOrigin().z);
    EXPECT_EQ(7.5, creator.GetToolLengthCompensationValue());
    EXPECT_TRUE(creator.GetMachDynamics() == dynamics);
    EXPECT_TRUE(creator.GetAppendFlag());
    EXPECT_FALSE(creator.IsAlignMatrixValide());
    EXPECT_TRUE(creator.GetAlignMatrix().IsNull());

    const MatrixPointer matrix = Identity();
    creator.SetAlignMatrix(matrix);
    EXPECT_TRUE(creator.IsAlignMatrixValide());
    EXPECT_EQ(matrix.GetPointer(), creator.GetAlignMatrix().GetPointer());
    // The setter shares the matrix instead of copying it, so the count rises to two. A later
    // change to the caller's matrix would show in the creator. Setting a null pointer gives the
    // share back and the count drops to one.
    EXPECT_EQ(2, matrix.GetCount());
    creator.SetAlignMatrix(MatrixPointer());
    EXPECT_FALSE(creator.IsAlignMatrixValide());
    EXPECT_EQ(1, matrix.GetCount());
}

// A copy gets its own matrix with equal values, and its append flag starts as true whatever the
// source had. That holds for construction and for assignment; the assigned creator begins with
// other units, origin and tool length, so a setting that was not carried over would show in the
// comparison.
TEST(PostingCreatorBase, CopiesOwnTheirAlignMatrixAndStartWithTheAppendFlag)
{
    for (const bool withMatrix : {false, true})
    {
        SCOPED_TRACE(withMatrix);
        Creator source;
        const MatrixPointer matrix = RigidMatrix(kZ, 0.5, P(1.0, 2.0, 3.0));
        if (withMatrix)
            source.SetAlignMatrix(matrix);
        // The last argument switches the flag off in the source, because the default of true could
        // not show whether a copy resets it.
        source.PostRun(cadcam::qvToolPath(qvUnitsFactory::METRIC), false, false);
        ASSERT_FALSE(source.GetAppendFlag());

        const Creator copy(source);
        Creator assigned(2, post::qv5axControlDef(), post::qvLTXParam(qvUnitsFactory::INCH), P(),
                         0.0);
        assigned.PostRun(cadcam::qvToolPath(qvUnitsFactory::METRIC), false, false);
        assigned = source;
        for (const Creator* c : {&copy, static_cast<const Creator*>(&assigned)})
        {
            EXPECT_TRUE(c->GetAppendFlag());
            EXPECT_EQ(withMatrix, c->IsAlignMatrixValide());
            // Matrices compare by identity: a copied one makes the creators differ.
            EXPECT_EQ(!withMatrix, *c == source);
            EXPECT_EQ(withMatrix, *c != source);
            if (withMatrix)
            {
                EXPECT_NE(matrix.GetPointer(), c->GetAlignMatrix().GetPointer());
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(matrix->m_values[i], c->GetAlignMatrix()->m_values[i]);
            }
        }
        // Sharing the source's matrix makes them equal again.
        assigned.SetAlignMatrix(source.GetAlignMatrix());
        EXPECT_TRUE(assigned == source);
        // Self-assignment must not clone the matrix. A clone would have a new address, and the
        // comparison with the source, which still holds the shared one, would turn false.
        assigned = assigned;
        EXPECT_TRUE(assigned == source);
    }
}

TEST(PostingCreatorBase, EqualityComparesEverySetting)
{
    const Creator reference;
    EXPECT_TRUE(reference == reference);
    EXPECT_TRUE(reference == Creator());

    post::qv5axControlDef firstMode;
    firstMode.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_0_360);
    post::qv5axControlDef secondMode;
    secondMode.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_180_180);
    post::qvLTXParam otherParameters(qvUnitsFactory::METRIC);
    otherParameters.SetRetractDistance(99.0);
    const post::qvLTXParam metric(qvUnitsFactory::METRIC);
    const post::qvMachDynamics otherDynamics(qvUnitsFactory::METRIC, 5000.0, 10000.0, 6.0);

    const struct
    {
        const char* name;
        Creator creator;
    } cases[] = {
        {"first angle mode", Creator(1, firstMode)},
        {"second angle mode", Creator(1, secondMode)},
        {"parameters", Creator(1, post::qv5axControlDef(), otherParameters)},
        {"origin", Creator(1, post::qv5axControlDef(), metric, P(1.0, 2.0, 3.0 + 1e-15))},
        {"tool length",
         Creator(1, post::qv5axControlDef(), metric, P(1.0, 2.0, 3.0), 25.0 + 1e-14)},
        {"dynamics",
         Creator(1, post::qv5axControlDef(), metric, P(1.0, 2.0, 3.0), 25.0, otherDynamics)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.creator == reference);
        EXPECT_TRUE(c.creator != reference);
    }

    // One creator has a matrix and the other has none. An identity matrix changes no coordinates,
    // yet it is not equal to having no matrix.
    Creator withMatrix;
    withMatrix.SetAlignMatrix(Identity());
    EXPECT_FALSE(withMatrix == reference);
}

// ---- units, angle modes, workpiece transform ----

TEST(PostingCreatorBase, UnitCheckNamesTheToolPathUnits)
{
    const Creator creator;
    const cadcam::qvToolPath metric(qvUnitsFactory::METRIC);
    const cadcam::qvToolPath inch(qvUnitsFactory::INCH);
    // Machine and path only have to agree with each other, so two inch inputs pass as well. On a
    // mismatch the code follows the path: 5032 for a metric path, 5033 for an inch path.
    EXPECT_NO_THROW(creator.CheckUnits(Machine3ax(qvUnitsFactory::METRIC), metric));
    EXPECT_NO_THROW(creator.CheckUnits(Machine3ax(qvUnitsFactory::INCH), inch));
    ExpectError<post::qvPostException>(
        [&] { creator.CheckUnits(Machine3ax(qvUnitsFactory::INCH), metric); }, 5032,
        "Toolpath is in metric and machine definition is in inch.");
    ExpectError<post::qvPostException>(
        [&] { creator.CheckUnits(Machine3ax(qvUnitsFactory::METRIC), inch); }, 5033,
        "Toolpath is in inch and machine definition is in metric.");
}

// The first mode yields values from 0 up to but not including 360: 360 becomes 0 and 725 becomes 5
// after two full turns. The second excludes -180 and includes 180, so -180 becomes 180 and 190
// becomes -170. No limit, or a mode number the code does not know, leaves the angle as it is, even
// at 400.
TEST(PostingCreatorBase, AngleModesWrapOneAngle)
{
    const Creator creator;
    const struct
    {
        double angle;
        post::qv5axControlDef::angleLimit mode;
        double expected;
    } cases[] = {
        {-90.0, post::qv5axControlDef::LIMIT_0_360, 270.0},
        {360.0, post::qv5axControlDef::LIMIT_0_360, 0.0},
        {725.0, post::qv5axControlDef::LIMIT_0_360, 5.0},
        {190.0, post::qv5axControlDef::LIMIT_180_180, -170.0},
        {-180.0, post::qv5axControlDef::LIMIT_180_180, 180.0},
        {180.0, post::qv5axControlDef::LIMIT_180_180, 180.0},
        {-190.0, post::qv5axControlDef::NO_LIMIT, -190.0},
        {400.0, static_cast<post::qv5axControlDef::angleLimit>(9), 400.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(c.expected, creator.ApplyAngleLimitToRotAxis(c.angle, c.mode), 1e-12);
    }
}

// With the entries numbered 1 to 16, a wrong index shows at once. The translation has to be 4, 8
// and 12 from the last column; taking the bottom row by mistake would give 13, 14 and 15. A null
// matrix yields a null transform, which later means no workpiece step.
TEST(PostingCreatorBase, WorkpieceTransformTakesRotationAndColumnThree)
{
    const Creator creator;
    EXPECT_TRUE(creator.GetWorkpieceTransf(MatrixPointer()).IsNull());
    const MatrixPointer m = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const qvPostedTPCreator::TransfMatrixPointer t = creator.GetWorkpieceTransf(m);
    ASSERT_FALSE(t.IsNull());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ((*m)(i, j), t->m_rotation(i, j));
    EXPECT_EQ(4.0, t->m_translation.x);
    EXPECT_EQ(8.0, t->m_translation.y);
    EXPECT_EQ(12.0, t->m_translation.z);
}

// ---- section types ----

TEST(PostingCreatorBase, SectionTypesAreLinkTypesOrSixForContours)
{
    const Creator creator;
    PostToolPathBuilder builder;
    std::vector<int32_t> expected;
    // Each round adds a link section and a contour section with one move apiece. That makes twelve
    // sections and twelve moves, so the same expected list serves the check by section and the
    // check by move position.
    for (int32_t linkType = 0; linkType <= 5; ++linkType)
    {
        builder.Link(linkType).Lines({qvtest::Move3ax(P(linkType, 0.0, 0.0))});
        builder.Contour().Lines({qvtest::Move3ax(P(linkType, 1.0, 0.0))});
        expected.push_back(linkType);
        expected.push_back(post::qvPostedMove::CONTOUR);
    }
    const cadcam::qvToolPath& path = *builder.Get();

    // Protected form, by section.
    const cadcam::qvTPSectionList& sections =
        path.GetContainers().front()->GetContainers().front()->GetContainers();
    std::vector<int32_t> bySection;
    for (auto s = sections.begin(); s != sections.end(); ++s)
        bySection.push_back(creator.GetPostedMoveType(s));
    EXPECT_EQ(expected, bySection);

    // Public form, by move position.
    std::vector<int32_t> byMove;
    for (auto position = path.Begin(); position != path.End(); position.Step())
        byMove.push_back(creator.GetPostedMoveType(path, position));
    EXPECT_EQ(expected, byMove);
}

TEST(PostingCreatorBase, UnknownLinkTypesAndNullSectionsAreRefused)
{
    const Creator creator;
    // Valid link types are 0 to 5. The value 6 matters most, since it is the number given to
    // contours: passing it through would make a link look like a contour. The same error must come
    // from the section form, the position form and BuildMoves.
    for (const int32_t linkType : {-1, 6, 42})
    {
        SCOPED_TRACE(linkType);
        PostToolPathBuilder builder;
        builder.Link(linkType).Lines({qvtest::Move3ax(P())});
        const cadcam::qvToolPath& path = *builder.Get();
        const cadcam::qvTPSectionList& sections =
            path.GetContainers().front()->GetContainers().front()->GetContainers();
        ExpectPostError([&] { creator.GetPostedMoveType(sections.begin()); }, 5055);
        ExpectPostError([&] { creator.GetPostedMoveType(path, path.Begin()); }, 5055);
        MoveArray moves(path);
        qvPostedTPCreator::qvArcListPointer arcs;
        ExpectPostError([&] { creator.BuildMoves(path, moves, {}, arcs); }, 5055);
    }
    // A list of one null section pointer. The failure is the general null access error with code
    // 0, not one from the posting table.
    const cadcam::qvTPSectionList nullSection(1);
    ExpectError<misc::qvException>([&] { creator.GetPostedMoveType(nullSection.begin()); }, 0,
                                   kNullAccess);
}

// ---- the move-building pass ----

// Two passes, a link and contours, 3- and 5-axis moves.
misc::qvAutoPointer<cadcam::qvToolPath> MixedPath(std::vector<Move>& moves,
                                                  std::vector<int32_t>& types)
{
    // Returns five moves in posting order: one on a link of type 3, two on a contour, one on a
    // link of type 0 in a second pass and one on a contour in a further slice. The two output
    // vectors grow in step, so index i names the same move in both and in the array that
    // BuildMoves fills.
    PostToolPathBuilder builder;
    auto add = [&](int32_t type, std::vector<Move> fit)
    {
        if (type == post::qvPostedMove::CONTOUR)
            builder.Contour();
        else
            builder.Link(type);
        builder.Lines(fit);
        for (const Move& m : fit)
        {
            moves.push_back(m);
            types.push_back(type);
        }
    };
    add(3, {qvtest::Move3ax(P(1.0, 2.0, 3.0), kZ, 0.0, true)});
    add(6, {qvtest::Move3ax(P(4.0, -5.0, 6.0), P(0.0, 0.6, 0.8), 150.0),
            qvtest::Move5ax(P(-7.0, 8.0, 0.5), P(0.36, 0.48, 0.8), 200.0)});
    builder.Pass();
    add(0, {qvtest::Move5ax(P(0.25, 0.5, -9.0), P(1.0, 0.0, 0.0))});
    builder.Slice();
    add(6, {qvtest::Move3ax(P(10.0, 11.0, 12.0), P(0.0, 0.0, 1.0), 75.0)});
    return builder.Get();
}

struct TransformCase
{
    const char* name;
    MatrixPointer align;     // null: none
    MatrixPointer workpiece; // null: none
    bool shared;             // the moves of the path are used as they are
};

TEST(PostingCreatorMoves, AlignAndWorkpieceTransformsMoveCopiesOnly)
{
    // (1, 2, 2) has length 3, so the factor of one third gives the unit axis that RigidMatrix
    // needs.
    const P axis = P(1.0, 2.0, 2.0) * (1.0 / 3.0);
    // The align matrix is skipped when all its entries lie within 1e-5 of the identity,
    // translation included. The workpiece is judged differently: its rotation has the same
    // tolerance, but its translation must be exactly zero, so even 1e-300 leads to copies, and its
    // bottom row of 7, 8, 9, 10 has no effect. The diagonals use 0.99e-5 because 1 - 1e-5 is
    // rounded when stored and could fall outside the tolerance.
    const std::vector<TransformCase> cases = {
        {"none", {}, {}, true},
        {"identity align", Identity(), {}, true},
        {"align within 1e-5 of the identity",
         MakeMatrix({1 + 0.99e-5, -1e-5, 1e-5, 1e-5, 1e-5, 1 - 0.99e-5, 0, -1e-5, 0, 0, 1, 1e-5,
                     1e-5, 0, -1e-5, 1 - 0.99e-5}),
         {},
         true},
        {"align just beyond 1e-5",
         MakeMatrix({1, 0, 0, 2e-5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         {},
         false},
        {"identity workpiece", {}, Identity(), true},
        {"workpiece rotation within 1e-5",
         {},
         MakeMatrix({1, 1e-5, 0, 0, 0, 1, -1e-5, 0, 0, 0, 1 - 0.99e-5, 0, 7, 8, 9, 10}),
         true},
        {"workpiece translation only", {}, RigidMatrix(kZ, 0.0, P(0.0, 0.0, 1e-300)), false},
        {"workpiece translation", {}, RigidMatrix(kZ, 0.0, P(5.0, -6.0, 7.0)), false},
        {"align rotation and translation", RigidMatrix(axis, 0.7, P(10.0, 20.0, 30.0)), {}, false},
        {"align translation only", RigidMatrix(kX, 0.0, P(-3.0, 4.0, 5.0)), {}, false},
        {"workpiece rotation and translation",
         {},
         RigidMatrix(axis, -1.1, P(-2.0, 3.0, 0.5)),
         false},
        {"both", RigidMatrix(kZ, kPi / 2, P(1.0, 0.0, 0.0)),
         RigidMatrix(axis, 0.4, P(0.0, 2.0, -1.0)), false},
    };
    for (const TransformCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Move> source;
        std::vector<int32_t> types;
        const misc::qvAutoPointer<cadcam::qvToolPath> path = MixedPath(source, types);
        std::vector<P> positions, orientations;
        for (const Move& m : source)
        {
            positions.push_back(m->GetPosition());
            orientations.push_back(m->GetOrientation());
        }

        Creator creator;
        creator.SetAlignMatrix(c.align);
        MoveArray moves(*path);
        ASSERT_EQ(source.size(), moves.GetSize());
        // Starts with a list that already has an entry, to show that BuildMoves resets the pointer
        // to null when the path has no helix fit.
        qvPostedTPCreator::qvArcListPointer arcs(new qvPostedTPCreator::qvArcList(1));
        creator.BuildMoves(*path, moves, creator.GetWorkpieceTransf(c.workpiece), arcs);
        EXPECT_TRUE(arcs.IsNull());

        for (std::size_t i = 0; i < source.size(); ++i)
        {
            SCOPED_TRACE(i);
            const qvPostedTPCreator::qvMoveTypePair& entry = moves[i];
            EXPECT_EQ(types[i], entry.second);
            // The path's own moves never change.
            EXPECT_EQ(positions[i].x, source[i]->GetPosition().x);
            EXPECT_EQ(orientations[i].z, source[i]->GetOrientation().z);
            if (c.shared)
            {
                // Pointer equality, not equal values: without an effective transform the array
                // refers to the path's own moves, so changing an entry there would change the tool
                // path.
                EXPECT_EQ(source[i].GetPointer(), entry.first.GetPointer());
                continue;
            }
            ASSERT_NE(source[i].GetPointer(), entry.first.GetPointer());
            // Transformed moves are of the 5-axis class even when the source is a 3-axis move. The
            // second value and the flag must survive that change of class.
            const cadcam::qv5axMove* copy =
                dynamic_cast<const cadcam::qv5axMove*>(entry.first.GetPointer());
            ASSERT_NE(nullptr, copy);
            EXPECT_EQ(source[i]->GetValue2(), copy->GetValue2());
            EXPECT_EQ(source[i]->GetFlag(), copy->GetFlag());

            // Align as a point and as a direction (w = 0), then R p + t and R o.
            P p = positions[i], o = orientations[i];
            // The skip rule is repeated here because an align matrix inside the tolerance must not
            // add its tiny offset. The order matters too: align comes first and the workpiece acts
            // on its result, and swapping two rotations about different axes would give other
            // points.
            if (!c.align.IsNull() && !c.align->IsIdentity(1e-5))
            {
                p = Apply(c.align, p, 1.0L);
                o = Apply(c.align, o, 0.0L);
            }
            if (!c.workpiece.IsNull())
            {
                p = Apply(c.workpiece, p, 1.0L);
                o = Apply(c.workpiece, o, 0.0L);
            }
            ExpectNear(p, copy->GetPosition(), 1e-12);
            ExpectNear(o, copy->GetOrientation(), 1e-14);
        }
    }
}

TEST(PostingCreatorMoves, ATooSmallArrayIsRefusedBeforeItsEnd)
{
    std::vector<Move> source;
    std::vector<int32_t> types;
    const misc::qvAutoPointer<cadcam::qvToolPath> path = MixedPath(source, types);
    qvPostedTPCreator::qvMoveArray moves(qvPostedTPCreator::kMoveArrayBlockSize, true);
    // Four slots for five moves. The error comes only when the fifth move needs a place, so the
    // slots before it are already filled, as the check of index 3 shows. After such a failure the
    // array holds a partial result.
    moves.Resize(source.size() - 1);
    qvPostedTPCreator::qvArcListPointer arcs;
    ExpectError<misc::qvException>([&] { Creator().BuildMoves(*path, moves, {}, arcs); }, 0,
                                   "The move array has no room for the moves of the tool path");
    EXPECT_EQ(source[3].GetPointer(), moves[3].first.GetPointer());
}

// ---- arc records ----

// An arc of the circle about centre c with radius r in the plane spanned by
// the unit vectors u and v, turning counter-clockwise about w = u x v, rising
// `rise` per radian along w. Its start move (not one of the fit's moves) is
// at angle -before; the fit's moves are at sweep * f for f = 0 and each
// fraction.
struct ArcCase
{
    std::string name;
    P u, v;
    double sweep;
    std::vector<double> fractions;
    double rise;
    uint32_t error;   // 0: a record is expected
    int direction;    // expected direction, 0 when the axis leaves it to rounding
    int sign;         // expected sign of the radius, 0: from sampling the helix
    bool nearlyXAxis; // the axis must be within 1e-12 of X but not exactly X
};

const P kCentre(10.0, -5.0, 2.0);
constexpr double kRadius = 7.0;

P OnArc(const ArcCase& c, double t)
{
    return qvtest::CirclePoint(kCentre, c.u, c.v, kRadius, t, c.u.Cross(c.v), c.rise);
}

// Whether the helix from the fit's first move to its last spans more than a
// half turn, from the turn summed over a dense sampling of the helix.
bool SpansMoreThanHalfTurn(const ArcCase& c)
{
    const P w = c.u.Cross(c.v);
    // Removes the part along the axis, so a helix is measured by its turn in the plane and its
    // rise does not count.
    auto flat = [&](double t)
    {
        const P d = OnArc(c, t) - kCentre;
        return d - w * d.Dot(w);
    };
    // The widest sweep is just under 2 pi, which makes a step of about 0.0003 radians. Each step
    // is far below half a turn, so atan2 returns the true signed angle and the sum can go past pi,
    // where one angle between the first and last points could not.
    const int samples = 20000;
    long double turn = 0.0L;
    P previous = flat(0.0);
    for (int k = 1; k <= samples; ++k)
    {
        const P next = flat(c.sweep * k / samples);
        turn += std::atan2(previous.Cross(next).Dot(w), previous.Dot(next));
        previous = next;
    }
    // The margin keeps rounding in the sum from turning an exact half turn into a long arc.
    return turn > kPi + 1e-9;
}

// The start move lies this far before the first move of the fit, so that the
// turn from the start to the last move stays below a whole turn.
double StartBefore(const ArcCase& c)
{
    // For a quarter arc the limit is (6.283 - 1.571) / 2 = 2.356, so 0.5 is used. For a sweep of
    // 6.2 only about 0.042 is left. Taking half of the remaining angle keeps the total under a
    // full turn.
    return std::min(0.5, (2 * kPi - c.sweep) / 2);
}

// A contour of a line, the case's helix fit and a line, then a link.
misc::qvAutoPointer<cadcam::qvToolPath> ArcPath(const ArcCase& c, std::vector<Move>& fitMoves)
{
    const double before = StartBefore(c);
    // A fit without fractions has a single move at angle 0, so its turn covers only the stretch
    // from the start move.
    const double last = c.fractions.empty() ? 0.0 : c.sweep;
    fitMoves = {qvtest::Move3ax(OnArc(c, 0.0))};
    for (const double f : c.fractions)
        fitMoves.push_back(qvtest::Move3ax(OnArc(c, c.sweep * f)));
    PostToolPathBuilder builder;
    builder.Contour().Lines({qvtest::Move3ax(P(0.0, 0.0, 50.0))});
    // The fit takes the tangent of a quarter of the whole turn, counted from the start move. For
    // the quarter arc this is tan((1.571 + 0.5) / 4), about 0.57. The start move is handed over
    // separately and takes no place in the move array, so after the one line move the fit begins
    // at index 1.
    builder.Helix(qvtest::Move3ax(OnArc(c, -before)), c.u.Cross(c.v), std::tan((last + before) / 4),
                  fitMoves);
    builder.Link(1).Lines({qvtest::Move3ax(P(0.0, 0.0, 60.0))});
    return builder.Get();
}

// The helix centre: the circle's centre at the height of the start move.
P ArcCentre(const ArcCase& c)
{
    // At a rise of 0.5 per radian and a start 0.5 before the first move, the centre lies 0.25
    // below the circle's plane along the axis. For flat arcs this is simply the circle's centre.
    return kCentre + c.u.Cross(c.v) * (c.rise * -StartBefore(c));
}

std::vector<ArcCase> ArcCases()
{
    // The cosine is 1 - 1e-13, inside the 1e-12 band around X, while the sine is about 4.5e-7. The
    // axis built from it thus has an x that is nearly 1 and a small negative z, and the sign of
    // that z settles the expected direction.
    const double phi = std::acos(1.0 - 1e-13);
    const P nearX(std::cos(phi), 0.0, -std::sin(phi));
    const P tilted(0.0, std::sin(0.1), std::cos(0.1));
    // Direction 2 means counter-clockwise about +Z and 1 means counter-clockwise about -Z, which
    // is what swapping kX and kY produces. The radius is positive up to and including half a turn
    // and negative beyond it, so a sweep of 4.0 gives -7. Axes that lie along no principal
    // direction are refused with 5097, and that check comes before the one for a single move,
    // 5098.
    std::vector<ArcCase> cases = {
        {"quarter arc about +Z", kX, kY, kPi / 2, {0.5, 1.0}, 0.0, 0, 2, 1, false},
        {"three quarters about +Z", kX, kY, 3 * kPi / 2, {0.3, 0.6, 1.0}, 0.0, 0, 2, -1, false},
        {"quarter arc about -Z, decided on +Z", kY, kX, kPi / 2, {0.5, 1.0}, 0.0, 0, 1, 1, false},
        {"beyond a half turn about -Z", kY, kX, 4.0, {0.2, 1.0}, 0.0, 0, 1, -1, false},
        {"quarter helix about +Z", kX, kY, kPi / 2, {0.5, 1.0}, 0.5, 0, 2, 1, false},
        {"half turn counts as short", kX, kY, kPi, {0.5, 1.0}, 0.0, 0, 2, 1, false},
        // Two moves cannot tell the long way round from the short one: the
        // record is the short turn from the first to the last.
        {"two moves: the second is the last", kX, kY, 3 * kPi / 2, {1.0}, 0.0, 0, 1, 1, false},
        // The travel decides the direction, also when the second move lies
        // beyond a half turn of the first.
        {"second move beyond a half turn", kX, kY, 5.5, {0.7, 1.0}, 0.0, 0, 2, -1, false},
        {"second move beyond a half turn about -Z", kY, kX, 5.5, {0.7, 1.0}, 0.3, 0, 1, -1, false},
        // Counter-clockwise about an axis within 1e-12 of +X: X would say 2,
        // but Z is taken, where the axis points slightly down.
        {"axis within 1e-12 of X takes Z",
         kY,
         nearX.Cross(kY),
         kPi / 2,
         {0.5, 1.0},
         0.0,
         0,
         1,
         1,
         true},
        {"one move", kX, kY, kPi / 2, {}, 0.0, 5098, 0, 0, false},
        {"tilted axis", kX, tilted.Cross(kX), kPi / 2, {0.5, 1.0}, 0.0, 5097, 0, 0, false},
        {"tilted axis, one move", kX, tilted.Cross(kX), kPi / 2, {}, 0.0, 5097, 0, 0, false},
    };
    // Sweeps from 1e-4 to 2 pi - 1e-4 in the three principal planes, as arcs
    // and helices, with the second move early or late on the arc.
    const double sweeps[] = {1e-4, 0.1, 1.0, kPi / 2, kPi - 1e-4,     kPi + 1e-4,
                             4.0,  5.0, 6.0, 6.2,     2 * kPi - 1e-3, 2 * kPi - 1e-4};
    // In the YZ and ZX planes the axis is a cross product along X or Y, and the expected direction
    // is left open as 0. The sign is left at 0 too, so the test derives it from the sampled turn.
    const struct
    {
        const char* name;
        P u, v;
        int direction;
    } planes[] = {{"XY", kX, kY, 2}, {"YX", kY, kX, 1}, {"YZ", kY, kZ, 0}, {"ZX", kZ, kX, 0}};
    // Four planes, twelve sweeps, two places for the second move and two rises make 192 cases. The
    // pairs around pi sit 1e-4 to either side, where the sign of the radius has to flip.
    for (const auto& plane : planes)
        for (const double sweep : sweeps)
            for (const double second : {0.25, 0.75})
                for (const double rise : {0.0, -0.8})
                    cases.push_back({std::string(plane.name) + " sweep " + std::to_string(sweep) +
                                         " second at " + std::to_string(second) + " rise " +
                                         std::to_string(rise),
                                     plane.u,
                                     plane.v,
                                     sweep,
                                     {second, 0.9, 1.0},
                                     rise,
                                     0,
                                     plane.direction,
                                     0,
                                     false});
    return cases;
}

TEST(PostingCreatorArcs, RecordsTheSideDirectionAndAxisOfEveryHelixFit)
{
    for (const ArcCase& c : ArcCases())
    {
        SCOPED_TRACE(c.name);
        const P w = c.u.Cross(c.v);
        std::vector<Move> fitMoves;
        const misc::qvAutoPointer<cadcam::qvToolPath> pathPointer = ArcPath(c, fitMoves);
        const cadcam::qvToolPath& path = *pathPointer;
        MoveArray moves(path);
        qvPostedTPCreator::qvArcListPointer arcs;
        const Creator creator;
        if (c.error != 0)
        {
            ExpectPostError([&] { creator.BuildMoves(path, moves, {}, arcs); }, c.error);
            continue;
        }
        creator.BuildMoves(path, moves, {}, arcs);
        ASSERT_FALSE(arcs.IsNull());
        ASSERT_EQ(1u, arcs->size());
        const qvPostedTPCreator::qvArcContainer& container = arcs->front();
        EXPECT_EQ(1u, container.m_first);
        // The path has one line move at index 0, so the fit covers indices 1 to n and its last
        // index equals its number of moves. A three-move fit ends at 3, and the link after it is
        // not part of the range.
        EXPECT_EQ(fitMoves.size(), container.m_last);
        EXPECT_EQ(fitMoves.back().GetPointer(), moves[container.m_last].first.GetPointer());
        EXPECT_EQ(6, moves[container.m_last].second);
        ASSERT_FALSE(container.m_arc.IsNull());
        const post::qvPostedArcMove& arc = *container.m_arc;

        const int sign = c.sign != 0 ? c.sign : (SpansMoreThanHalfTurn(c) ? -1 : 1);
        EXPECT_NEAR(sign * kRadius, arc.m_radius, 1e-9);
        // Kind 1 is a flat arc and kind 2 one that rises along its axis. The sign of the rise
        // plays no part.
        EXPECT_EQ(c.rise == 0.0 ? 1 : 2, arc.m_arcKind);
        if (c.direction != 0)
        {
            EXPECT_EQ(c.direction, arc.m_direction);
        }
        else
        {
            EXPECT_TRUE(arc.m_direction == 1 || arc.m_direction == 2);
        }
        ExpectNear(ArcCentre(c), arc.m_centre, 1e-9);
        // The normal is the axis of the helix, not one derived from the recorded direction. In the
        // case with two moves the record runs the short way with direction 1, and its normal is
        // still +Z.
        ExpectNear(w, arc.m_normal, 1e-9);
        // The machine centre must be exactly zero and the place 0, so this pass leaves both unset.
        ExpectNear(P(), arc.m_machineCentre, 0.0);
        EXPECT_EQ(0, arc.m_place);
        if (c.nearlyXAxis)
        {
            // Guards the test data: had the axis rounded to exactly X, the case would no longer
            // reach the choice between X and Z.
            EXPECT_NE(1.0, std::fabs(arc.m_normal.x));
            EXPECT_LE(std::fabs(std::fabs(arc.m_normal.x) - 1.0), 1e-12);
        }
    }
}

TEST(PostingCreatorArcs, RecordsLieInTheFrameOfTheTransformedMoves)
{
    // An axis tilted by 0.1 radians from Z towards Y. Turning it by 0.1 about X brings it back
    // onto Z, so the slanted arc, refused on its own, is accepted once aligned. The same turn
    // applied to the flat arc by the workpiece does the opposite and leads to 5097. Arcs are
    // therefore judged after the transforms, not as they lie in the path.
    const P tilted(0.0, std::sin(0.1), std::cos(0.1));
    const ArcCase flat = {"", kX, kY, kPi / 2, {0.5, 1.0}, 0.2, 0, 0, 0, false};
    const ArcCase slanted = {"", kX, tilted.Cross(kX), kPi / 2, {0.5, 1.0}, 0.0, 0, 0, 0, false};
    const struct
    {
        const char* name;
        const ArcCase* arc;
        MatrixPointer align;
        MatrixPointer workpiece;
        uint32_t error;
        int direction;
    } cases[] = {
        // The turned axis is -Y only up to rounding, and the direction of
        // such an axis is left to the exact comparison of its components.
        {"align turns the plane to XZ",
         &flat,
         RigidMatrix(kX, kPi / 2, P(1.0, 2.0, 3.0)),
         {},
         0,
         0},
        {"align brings a slanted arc into XY", &slanted, RigidMatrix(kX, 0.1, P()), {}, 0, 2},
        {"workpiece slants a flat arc", &flat, {}, RigidMatrix(kX, 0.1, P()), 5097, 0},
        {"workpiece translation", &flat, {}, RigidMatrix(kZ, 0.0, P(4.0, -4.0, 1.0)), 0, 2},
        {"both", &flat, RigidMatrix(kY, kPi, P()), RigidMatrix(kZ, 0.3, P(0.0, 1.0, 0.0)), 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Move> fitMoves;
        const misc::qvAutoPointer<cadcam::qvToolPath> path = ArcPath(*c.arc, fitMoves);
        Creator creator;
        creator.SetAlignMatrix(c.align);
        MoveArray moves(*path);
        qvPostedTPCreator::qvArcListPointer arcs;
        const qvPostedTPCreator::TransfMatrixPointer transf =
            creator.GetWorkpieceTransf(c.workpiece);
        if (c.error != 0)
        {
            ExpectPostError([&] { creator.BuildMoves(*path, moves, transf, arcs); }, c.error);
            continue;
        }
        creator.BuildMoves(*path, moves, transf, arcs);
        ASSERT_FALSE(arcs.IsNull());
        const post::qvPostedArcMove& arc = *arcs->front().m_arc;
        // The expected centre and normal go through the same two steps as the moves, align and
        // then workpiece. The centre is a point and takes the translation; the normal is a
        // direction and does not. In the last case a half turn about Y sends +Z to -Z, which is
        // why direction 1 is expected there.
        P centre = ArcCentre(*c.arc), normal = c.arc->u.Cross(c.arc->v);
        for (const MatrixPointer& m : {c.align, c.workpiece})
            if (!m.IsNull())
            {
                centre = Apply(m, centre, 1.0L);
                normal = Apply(m, normal, 0.0L);
            }
        ExpectNear(centre, arc.m_centre, 1e-9);
        ExpectNear(normal, arc.m_normal, 1e-12);
        EXPECT_NEAR(kRadius, arc.m_radius, 1e-9);
        if (c.direction != 0)
        {
            EXPECT_EQ(c.direction, arc.m_direction);
        }
        // The record's centre keeps its distance to the moves as posted.
        for (uint32_t i = arcs->front().m_first; i <= arcs->front().m_last; ++i)
        {
            // Taking off the part along the normal leaves the distance from the axis. This is
            // needed because the flat case rises by 0.2 per radian, so the plain distance to the
            // centre would exceed 7.
            const P d = moves[i].first->GetPosition() - arc.m_centre;
            EXPECT_NEAR(kRadius, (d - arc.m_normal * d.Dot(arc.m_normal)).Length(), 1e-9);
        }
    }
}

TEST(PostingCreatorArcs, ArcRangesFollowTheMoveOrder)
{
    PostToolPathBuilder builder;
    // Supplies only the frame and the radius for OnArc; its sweep and empty fraction list play no
    // part in this test.
    const ArcCase quarter = {"", kX, kY, kPi / 2, {}, 0.0, 0, 0, 0, false};
    auto arcMoves = [&](double from, int count)
    {
        std::vector<Move> m;
        // Moves are 0.3 radians apart. The first fit starts at 0 and has moves at 0.3, 0.6 and
        // 0.9, a turn of 0.9; the second starts at 1.0 and ends at 1.6, a turn of 0.6. These are
        // the numbers inside the two tangents below.
        for (int k = 0; k < count; ++k)
            m.push_back(qvtest::Move3ax(OnArc(quarter, from + 0.3 * k)));
        return m;
    };
    builder.Contour()
        .Lines({qvtest::Move3ax(P()), qvtest::Move3ax(P(1.0, 0.0, 0.0))})
        .Helix(qvtest::Move3ax(OnArc(quarter, 0.0)), kZ, std::tan(0.9 / 4), arcMoves(0.3, 3))
        .Lines({qvtest::Move3ax(P(2.0, 0.0, 0.0))});
    builder.Pass().Link(2).Helix(qvtest::Move3ax(OnArc(quarter, 1.0)), kZ, std::tan(0.6 / 4),
                                 arcMoves(1.3, 2));
    const cadcam::qvToolPath& path = *builder.Get();
    MoveArray moves(path);
    ASSERT_EQ(8u, moves.GetSize());
    qvPostedTPCreator::qvArcListPointer arcs;
    Creator().BuildMoves(path, moves, {}, arcs);
    ASSERT_FALSE(arcs.IsNull());
    ASSERT_EQ(2u, arcs->size());
    EXPECT_EQ(2u, arcs->front().m_first);
    EXPECT_EQ(4u, arcs->front().m_last);
    EXPECT_EQ(6u, arcs->back().m_first);
    EXPECT_EQ(7u, arcs->back().m_last);
    EXPECT_EQ(2, moves[7].second);
    EXPECT_NE(arcs->front().m_arc.GetPointer(), arcs->back().m_arc.GetPointer());
}

TEST(PostingCreatorArcs, GenerateArcInfoRefusesOtherFitsAndNullPointers)
{
    const Creator creator;
    qvPostedTPCreator::qvArcContainer container;
    cadcam::qvTPSectionFitList fits(1);
    ExpectError<misc::qvException>([&] { creator.GenerateArcInfo(fits.begin(), container); }, 0,
                                   kNullAccess);
    fits.front() = cadcam::qvTPSectionFitPointer(new cadcam::qvTPPolyLineFit());
    fits.front()->push_back(qvtest::Move3ax(P()));
    fits.front()->push_back(qvtest::Move3ax(P(1.0, 0.0, 0.0)));
    // A poly-line fit is refused as the wrong kind, and the container stays empty. The caller thus
    // never sees a half-filled record.
    ExpectPostError([&] { creator.GenerateArcInfo(fits.begin(), container); }, 5043);
    EXPECT_TRUE(container.m_arc.IsNull());

    // A move at the centre has no direction from it.
    const ArcCase quarter = {"", kX, kY, kPi / 2, {}, 0.0, 0, 0, 0, false};
    // The first move sits on the centre, so the vector from the centre to it is zero and cannot be
    // normalised. This surfaces as the geometry library's error 2189 and not as a posting error.
    const std::vector<Move> moves = {qvtest::Move3ax(kCentre),
                                     qvtest::Move3ax(OnArc(quarter, kPi / 2))};
    const cadcam::qvMoveList list(moves.begin(), moves.end());
    fits.front() = cadcam::qvTPSectionFitPointer(
        new cadcam::qvTPHelixFit(qvtest::Move3ax(OnArc(quarter, 0.0)), kZ, std::tan(kPi / 8), 1e-3,
                                 1.0, list.begin(), list.end()));
    ExpectError<qvcadcamException>([&] { creator.GenerateArcInfo(fits.begin(), container); }, 2189,
                                   "Can't normalize null vector.");
}

// A fit of a kind neither helix nor poly-line.
class OtherFit : public cadcam::qvTPSectionFit
{
public:
    // Hands itself to the visitor as the base class, which is how a visitor meets a fit it has no
    // specific overload for.
    void AcceptVisitor(cadcam::qvTPSFitVisitor& visitor) const override
    {
        visitor.Visit(static_cast<const cadcam::qvTPSectionFit&>(*this));
    }
};

// The same unknown fit gives two different errors: 5093 when asked for its arc directly, and 2639
// from the walk over the whole path. Code that handles such failures has to expect both exception
// classes.
TEST(PostingCreatorArcs, FitsOfAThirdKindAreRefused)
{
    const Creator creator;
    cadcam::qvTPSectionFitList fits = {cadcam::qvTPSectionFitPointer(new OtherFit())};
    fits.front()->push_back(qvtest::Move3ax(P()));
    qvPostedTPCreator::qvArcContainer container;
    ExpectPostError([&] { creator.GenerateArcInfo(fits.begin(), container); }, 5093);

    PostToolPathBuilder builder;
    builder.Contour().Lines({qvtest::Move3ax(P())});
    // Descends from the path to its first section and appends the unknown fit behind the ordinary
    // line. The builder has no call for such a fit, so it is added by hand.
    builder.Get()
        ->GetContainers()
        .front()
        ->GetContainers()
        .front()
        ->GetContainers()
        .front()
        ->GetContainers()
        .push_back(fits.front());
    MoveArray moves(*builder.Get());
    qvPostedTPCreator::qvArcListPointer arcs;
    ExpectError<qvcadcamException>([&] { creator.BuildMoves(*builder.Get(), moves, {}, arcs); },
                                   2639, "Unknown toolpath section type.");
}

using V = mathdef::qvTVector3<double>;

// A coordinate system of the abstract kind only.
class ForeignSystem : public geoDef::qvTAbstractCoordSystem3d<double>
{
public:
    V ProjectToAxes(const V& point) const override { return point; }
    V ToGlobal(const V& local) const override { return local; }
    misc::qvAutoPointer<geoDef::qvTAbstractCoordSystem3d<double>> Clone() const override
    {
        return misc::qvAutoPointer<geoDef::qvTAbstractCoordSystem3d<double>>(
            new ForeignSystem(*this));
    }
    void Accept(geoDef::qvTCSGetter3dIntf<double>& getter) const override
    {
        getter.Visit(static_cast<const geoDef::qvTAbstractCoordSystem3d<double>&>(*this));
    }
    void Accept(geoDef::qvTCSGetter3dIntf<double>& getter) override
    {
        getter.Visit(static_cast<const geoDef::qvTAbstractCoordSystem3d<double>&>(*this));
    }
    void SetOrigin(const V& origin) override { m_origin = origin; }
    const V& GetOrigin() const override { return m_origin; }

private:
    V m_origin;
};

// A system with three stored axes returns the third as given, length included, so (0, 0, -4) is
// not normalised. With two axes the third is their cross product: (0, 2, 0) x (0, 0, 3) = (6, 0,
// 0). Code that needs a unit axis has to normalise it. Systems that offer no third axis end in an
// error, with a code of its own for each kind.
TEST(PostingCreatorArcs, HelixSystemsGiveTheirThirdAxisOrAPostError)
{
    qvTCSGetter3dIntfGetter<double> getter;
    const geoDef::qvTijkCoordSystem3d<double> ijk(V(1, 2, 3), V(1, 0, 0), V(0, 1, 0), V(0, 0, -4));
    ijk.Accept(getter);
    ExpectNear(P(1, 2, 3), getter.GetOrigin(), 0.0);
    ExpectNear(P(0, 0, -4), getter.GetK(), 0.0);
    const geoDef::qvTijCoordSystem3d<double> ij(V(-1, 0, 5), V(0, 2, 0), V(0, 0, 3));
    ij.Accept(getter);
    ExpectNear(P(-1, 0, 5), getter.GetOrigin(), 0.0);
    ExpectNear(P(6, 0, 0), getter.GetK(), 0.0);

    const ForeignSystem foreign;
    ExpectPostError([&] { foreign.Accept(getter); }, 5094);
    // No class of these kinds exists; the getter only looks at the kind.
    ExpectPostError(
        [&] { getter.Visit(reinterpret_cast<const geoDef::qvTCoordSystem3d<double>&>(foreign)); },
        5095);
    ExpectPostError(
        [&] { getter.Visit(reinterpret_cast<const geoDef::qvTiCoordSystem3d<double>&>(foreign)); },
        5096);
}

// ---- the limit report ----

post::qvPostLimitType
Limits(const std::vector<std::pair<post::qvPostLimitType::Limit, double>>& set)
{
    // Limits that are not listed keep their initial state and must not show up in a message. The
    // reached flag is set together with the value.
    post::qvPostLimitType limits;
    for (const auto& entry : set)
    {
        limits[entry.first].m_value = entry.second;
        limits[entry.first].m_reached = true;
    }
    return limits;
}

// The order is fixed by use: the three translations first, then the first rotary axis at index 3
// and the second at index 4.
const std::vector<std::string> kNames = {"X", "Y", "Z", "A", "B"};
const char* const kHeader = "The machine limits are reached and exceeded for:\n";

// Metric values are printed with two decimals and inch values with four, so -12.3456 becomes
// -12.35 or stays as it is. The lines follow the limit numbering and not the order of entry: Z, X,
// Y go in and X, Y, Z come out. Rounding can hide the excess, as 10.004 is printed as 10.00 beside
// a maximum of 10.00. The question comes after the last axis, and the suffix closes the text with
// or without it.
TEST(PostingCreatorLimits, MessageListsEveryExceededAxisWithItsLimit)
{
    typedef post::qvPostLimitType L;
    const post::qv3axMachDef metric = Machine3ax(qvUnitsFactory::METRIC);
    const post::qv3axMachDef inch = Machine3ax(qvUnitsFactory::INCH);
    const post::qv4axMachDef four = Machine4ax();
    const post::qv5axMachDef five = Machine5ax();
    const post::qv6axMachDef six = Machine6ax();
    const struct
    {
        const char* name;
        const post::qvMachDef* definition;
        post::qvPostLimitType limits;
        bool ask;
        std::string suffix;
        std::string expected;
    } cases[] = {
        {"metric x minimum", &metric, Limits({{L::X_MIN, -12.3456}}), false, "",
         "The machine limits are reached and exceeded for:\n\n\tX = -12.35 (min.-10.00)"},
        {"inch x minimum", &inch, Limits({{L::X_MIN, -12.3456}}), false, "",
         "The machine limits are reached and exceeded for:\n\n\tX = -12.3456 (min.-10.0000)"},
        {"nothing exceeded", &metric, L(), false, "", kHeader},
        {"every translation in record order, asked, with suffix", &metric,
         Limits({{L::Z_MAX, 31.5}, {L::X_MAX, 10.004}, {L::Y_MIN, -20.5}}), true, " [ok]",
         std::string(kHeader) + "\n\tX = 10.00 (max.10.00)\n\tY = -20.50 (min.-20.00)" +
             "\n\tZ = 31.50 (max.30.00)" +
             "\n\nWould you like to continue? (Tip: if you continue some of the Post Settings "
             "could be ignored) [ok]"},
        {"4-axis rotary", &four, Limits({{L::FIRST_ROTARY_MAX, 130.25}}), false, "",
         std::string(kHeader) + "\n\tA = 130.25 (max.120.00)"},
        {"5-axis rotaries", &five,
         Limits({{L::FIRST_ROTARY_MIN, -91.0}, {L::SECOND_ROTARY_MAX, 181.0}}), false, "",
         std::string(kHeader) + "\n\tA = -91.00 (min.-90.00)\n\tB = 181.00 (max.180.00)"},
        {"6-axis rotaries", &six,
         Limits({{L::FIRST_ROTARY_MAX, 46.0}, {L::SECOND_ROTARY_MIN, -136.0}}), false, "!",
         std::string(kHeader) + "\n\tA = 46.00 (max.45.00)\n\tB = -136.00 (min.-135.00)!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, qvPostedTPCreator::GetExeedLimitMsg(c.limits, *c.definition, kNames,
                                                                  c.ask, c.suffix));
    }
}

// The first rotary axis needs four names and the second five, otherwise 5081 is raised. This is
// checked before the machine: a 4-axis machine has no second rotary axis, yet with four names the
// answer is 5081, and only with all five does it become 5082. An axis count of 7 is reported as
// 5031.
TEST(PostingCreatorLimits, MissingNamesAndAxesAreRefused)
{
    typedef post::qvPostLimitType L;
    const std::vector<std::string> four(kNames.begin(), kNames.begin() + 4);
    const std::vector<std::string> three(kNames.begin(), kNames.begin() + 3);
    const post::qv3axMachDef threeAxes = Machine3ax();
    const post::qv4axMachDef fourAxes = Machine4ax();
    const UnknownKindMachDef unknown;
    const struct
    {
        const char* name;
        const post::qvMachDef* definition;
        L limits;
        const std::vector<std::string>* names;
        uint32_t code;
    } cases[] = {
        {"second rotary with four names", &fourAxes, Limits({{L::SECOND_ROTARY_MIN, 1.0}}), &four,
         5081},
        {"first rotary with three names", &threeAxes, Limits({{L::FIRST_ROTARY_MAX, 1.0}}), &three,
         5081},
        {"second rotary of a 4-axis machine", &fourAxes, Limits({{L::SECOND_ROTARY_MAX, 1.0}}),
         &kNames, 5082},
        {"first rotary of a 3-axis machine", &threeAxes, Limits({{L::FIRST_ROTARY_MIN, 1.0}}),
         &kNames, 5082},
        {"rotary of an unknown kind", &unknown, Limits({{L::FIRST_ROTARY_MIN, 1.0}}), &kNames,
         5031},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectPostError(
            [&]
            { qvPostedTPCreator::GetExeedLimitMsg(c.limits, *c.definition, *c.names, false, ""); },
            c.code);
    }
}

TEST(PostingCreatorLimits, ExceedingLimitThrows5008WithTheMessageAndTheRecord)
{
    typedef post::qvPostLimitType L;
    const L limits = Limits({{L::Y_MAX, 20.126}, {L::FIRST_ROTARY_MIN, -130.0}});
    // This path has no axis names to work with, so the rotary axis appears under a general label
    // instead of a letter. No question or suffix is added.
    const std::string expected = std::string(kHeader) + "\n\tY = 20.13 (max.20.00)" +
                                 "\n\tFirst Rot. Axis = -130.00 (min.-120.00)";
    try
    {
        Creator().ExceedingLimit(limits, Machine4ax());
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(5008u, e.GetErrorCode());
        EXPECT_EQ(expected, e.GetErrorMessage());
        // Compares the whole record, including the limits that were not reached, so a handler can
        // rely on the exception for the raw values and need not parse the text.
        for (int i = 0; i < L::LIMIT_COUNT; ++i)
        {
            const L::Limit limit = static_cast<L::Limit>(i);
            EXPECT_EQ(limits[limit].m_reached, e.GetLimits()[limit].m_reached);
            EXPECT_EQ(limits[limit].m_value, e.GetLimits()[limit].m_value);
        }
        // A rethrown copy keeps the built text.
        ExpectError<post::qvPostException>([&] { e.GetCopy()->Throw(); }, 5008, expected);
    }
    // When the record names an axis that the machine lacks, building the message fails first. The
    // caller then receives 5082 in place of 5008, without a limit report.
    ExpectPostError(
        [&] {
            Creator().ExceedingLimit(Limits({{L::SECOND_ROTARY_MAX, 1.0}}), Machine4ax());
        },
        5082);
}

} // namespace
} // namespace test_posting_creator_base
