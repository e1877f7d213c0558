/*
 * Hand-built byte strings are fed to the cadcam reader at chosen format versions, and the values
 * or errors that come out are compared with expected ones. The builders assemble moves, meshes,
 * matrices and knot vectors field by field, so the expected layout of each version is spelled out
 * here independently of the writer. Parameterised suites hold the version gates and refusals as
 * tables, while plain tests send the writer's output back through the reader. A successful read is
 * often followed by a check that no input is left, because a field skipped or read twice shows up
 * there first.
 */
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBITools.h"
#include "foundation/tools/qvBOCadcamTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace test_binary_records
{

namespace
{

using namespace binary_test;
using cadcam::qv3axMove;
using cadcam::qv5axMove;
using cadcam::qvCNCMove;
using misc::qvAutoPointer;

const std::string kSubTagText =
    "QVGL binary log file version doesn't match logger version. Cannot process this file";

// The supported range is spelled out in the expected text, so changing the limits in the reader
// must be matched here. For version 381 the middle line ends in "Version read: 381, version known:
// 3 to 380."
std::string VersionText(uint32_t version)
{
    return "binary log file version doesn't match logger supported versions.\nVersion read: " +
           std::to_string(version) + ", version known: 3 to 380. Cannot process this file.";
}

TEST(BinaryRecords, VersionOutsideThreeTo380IsRefusedAtConstruction)
{
    // 2 and 381 sit directly outside the supported range, while 0 and 0xFFFFFFFF are the ends of
    // the unsigned type.
    for (uint32_t version : {0u, 2u, 381u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(version);
        // The lambda does nothing but construct the reader, so the error has to come from
        // construction and not from a later read.
        ExpectError<qvcadcamException>([&] { Reader r("", version); }, 2027, VersionText(version));
    }
    for (uint32_t version : {3u, 4u, 5u, 6u, 7u, 380u})
    {
        // The input is empty, which shows that an accepted version needs no bytes at construction.
        Reader r("", version);
        EXPECT_EQ(380u, r.m_reader.GetMaxVersion());
    }
    // The version check is also reached by building qvBITools directly, without the Reader helper,
    // and must give the same code and text.
    cadcam::LostDataList lost;
    qvtest::MemoryInput in("");
    ExpectError<qvcadcamException>([&]
                                   { cadcam::qvBITools tools(in, 381, false, lost, false, false); },
                                   2027, VersionText(381));
}

// One move record per version gate and the fields it must produce.
struct MoveCase
{
    // Used as the test name suffix, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    uint32_t version;
    std::string bytes;
    // Expected dynamic type of the result: true for qv5axMove, false for qv3axMove.
    bool fiveAxis;
    double x;
    // Only z of the orientation is compared; the builders leave x and y at zero.
    double orientationZ;
    double feed;
    bool rapid;
    int32_t value;
    double key;
    // When false, the two fields below are not compared and the table just holds zeros there.
    bool auxPresent;
    double aux2X;
    int32_t auxInteger;
};

// The fields of a move record of version 7 and later.
Bytes CncRecord(uint32_t version, double x, double feed, bool rapid, int32_t value, double oz,
                double key)
{
    // The leading kind word is left to the caller, because the same body serves three-axis and
    // five-axis records. With 8-byte doubles the body takes 24 + 8 + 1 + 4 + 24 = 61 bytes from
    // version 80 on, 65 before that with the dropped integer, and 69 from version 175 with the
    // key.
    Bytes b;
    b.P3(x, 2, 3).F64(feed).U8(rapid ? 1 : 0);
    if (version < 80)
        b.I32(-77); // dropped
    b.I32(value).P3(0, 0, oz);
    // Below version 175 the key argument is ignored, so those cases pass 0 and expect the key of a
    // fresh move instead.
    if (version >= 175)
        b.F64(key);
    return b;
}

// Old move attributes: feed, rapid, dropped integer, value.
Bytes OldAttributes(double feed, int32_t value)
{
    // The flag byte is fixed at 1, so a case built on these attributes has to expect rapid as
    // true. The 9 must not turn up in the result; if it did, the value comparison would fail.
    return Bytes().F64(feed).U8(1).I32(9).I32(value);
}

// Fields a version doesn't store must keep their constructor values. Those are taken from a fresh
// qv3axMove here, so the table follows the class if its defaults change.
std::vector<MoveCase> MoveCases()
{
    const qv3axMove fresh;
    const double z = fresh.GetOrientation().z;
    const double freshFeed = fresh.GetValue2();
    const int32_t freshValue = fresh.GetIntValue();
    const double freshKey = fresh.GetValue1();
    // Neighbouring versions straddle each gate: 79 and 80 for the dropped integer, 90 and 91 for
    // the integer after the second vector, 174 and 175 for the key. In version 4 a five-axis
    // record is kind 1, then sub-tag 0 and the position; in version 6 it is kind 1, then 2, then
    // 0. In V4FiveAxis the second auxiliary vector starts with 7, which is the expected aux2X, and
    // since no integer follows it, auxInteger is expected to be 0.
    return {
        {"V4ThreeAxisPositionOnly", 4, Bytes().I32(0).P3(5, 2, 3), false, 5, z, freshFeed, false,
         freshValue, freshKey, false, 0, 0},
        {"V4FiveAxis", 4,
         Bytes()
             .I32(1)
             .I32(0)
             .P3(6, 2, 3)
             .Add(OldAttributes(100, 4))
             .P3(0, 0, -1)
             .U8(1)
             .P3(1, 1, 1)
             .P3(7, 0, 0),
         true, 6, -1, 100, true, 4, freshKey, true, 7, 0},
        {"V6KindZeroPositionOnly", 6, Bytes().I32(0).P3(8, 2, 3), false, 8, z, freshFeed, false,
         freshValue, freshKey, false, 0, 0},
        {"V6KindTwoWithAttributes", 6, Bytes().I32(2).I32(0).P3(9, 2, 3).Add(OldAttributes(50, 3)),
         false, 9, z, 50, true, 3, freshKey, false, 0, 0},
        {"V6FiveAxis", 6,
         Bytes().I32(1).I32(2).I32(0).P3(10, 2, 3).Add(OldAttributes(60, 2)).P3(0, 0, 0.5).U8(0),
         true, 10, 0.5, 60, true, 2, freshKey, false, 0, 0},
        {"V79DropsAnInteger", 79, Bytes().I32(2).Add(CncRecord(79, 11, 70, true, 5, 1, 0)), false,
         11, 1, 70, true, 5, freshKey, false, 0, 0},
        {"V80HasNoDroppedInteger", 80, Bytes().I32(2).Add(CncRecord(80, 12, 80, false, 6, 1, 0)),
         false, 12, 1, 80, false, 6, freshKey, false, 0, 0},
        {"V90FiveAxisEndsAfterVectors", 90,
         Bytes().I32(1).Add(CncRecord(90, 13, 1, false, 1, 1, 0)).U8(1).P3(0, 0, 0).P3(3, 0, 0),
         true, 13, 1, 1, false, 1, freshKey, true, 3, 0},
        {"V91FiveAxisHasExtraCount", 91,
         Bytes()
             .I32(1)
             .Add(CncRecord(91, 14, 1, false, 1, 1, 0))
             .U8(1)
             .P3(0, 0, 0)
             .P3(4, 0, 0)
             .U32(42),
         true, 14, 1, 1, false, 1, freshKey, true, 4, 42},
        {"V91FlagClearEndsAtFlag", 91,
         Bytes().I32(1).Add(CncRecord(91, 15, 1, false, 1, 1, 0)).U8(0), true, 15, 1, 1, false, 1,
         freshKey, false, 0, 0},
        {"V174HasNoKey", 174, Bytes().I32(2).Add(CncRecord(174, 16, 1, false, 1, 1, 0)), false, 16,
         1, 1, false, 1, freshKey, false, 0, 0},
        {"V175HasKey", 175, Bytes().I32(2).Add(CncRecord(175, 17, 1, false, 1, 1, 12.5)), false, 17,
         1, 1, false, 1, 12.5, false, 0, 0},
        {"V380FiveAxis", 380,
         Bytes()
             .I32(1)
             .Add(CncRecord(380, 18, 2, true, 7, -1, 3.5))
             .U8(1)
             .P3(0, 1, 0)
             .P3(5, 0, 0)
             .U32(9),
         true, 18, -1, 2, true, 7, 3.5, true, 5, 9},
    };
}

class BinaryMoveGate : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(BinaryMoveGate, ReadsExactlyTheFieldsOfItsVersion)
{
    const MoveCase& c = GetParam();
    Reader r(c.bytes, c.version);
    qvAutoPointer<qvCNCMove> move;
    r.m_reader.ReadMove(move);
    // The assertion stops the test here, since the lines below dereference the pointer.
    ASSERT_FALSE(move.IsNull());
    // Reading too few fields leaves bytes behind, and reading too many runs off the end and
    // throws, so together with a normal return this pins the record length.
    EXPECT_EQ(0u, r.m_in.Left());
    // Exact comparison is fine because the doubles are stored in full and copied without
    // arithmetic.
    EXPECT_EQ(c.x, move->GetPosition().x);
    EXPECT_EQ(2.0, move->GetPosition().y);
    EXPECT_EQ(c.orientationZ, move->GetOrientation().z);
    EXPECT_EQ(c.feed, move->GetValue2());
    EXPECT_EQ(c.rapid, move->GetFlag());
    EXPECT_EQ(c.value, move->GetIntValue());
    EXPECT_EQ(c.key, move->GetValue1());
    auto fiveAxis = misc::DynamicPointerCast<qv5axMove>(move);
    // Compared in both directions, so a three-axis record that yields a five-axis move fails as
    // well as the reverse.
    ASSERT_EQ(c.fiveAxis, !fiveAxis.IsNull());
    // The early return is needed: fiveAxis is null for a three-axis move and is dereferenced
    // below.
    if (!c.fiveAxis)
    {
        EXPECT_FALSE(misc::DynamicPointerCast<qv3axMove>(move).IsNull());
        return;
    }
    EXPECT_EQ(c.auxPresent, fiveAxis->GetAuxVectorsPresent());
    if (c.auxPresent)
    {
        EXPECT_EQ(c.aux2X, fiveAxis->GetAuxVector2().x);
        EXPECT_EQ(c.auxInteger, fiveAxis->GetAuxInteger());
    }
}

// The table is built by a function because its expected defaults come from a constructed move.
INSTANTIATE_TEST_SUITE_P(Versions, BinaryMoveGate, ::testing::ValuesIn(MoveCases()),
                         [](const ::testing::TestParamInfo<MoveCase>& info)
                         { return info.param.name; });

// Bad move records and the error each gets.
struct BadMoveCase
{
    const char* name;
    uint32_t version;
    std::string bytes;
    // Two codes occur in the table: 2637 for a kind the version doesn't know and 2027 for a wrong
    // sub-tag inside a known kind.
    uint32_t code;
    std::string text;
};

class BinaryBadMove : public ::testing::TestWithParam<BadMoveCase>
{
};

TEST_P(BinaryBadMove, IsRefusedAndNothingIsHandedOver)
{
    const BadMoveCase& c = GetParam();
    Reader r(c.bytes, c.version);
    qvAutoPointer<qvCNCMove> move;
    ExpectError<qvcadcamException>([&] { r.m_reader.ReadMove(move); }, c.code, c.text);
    // The caller's pointer must still be null after the error, so a half-read move can't reach it.
    EXPECT_TRUE(move.IsNull());
}

const std::string kUnknownMove = "Unknown move type.";

// Whether a kind is valid depends on the version. Kind 2 is refused in version 4 but accepted in
// version 6, and kind 0 is accepted in version 6 but refused from version 7. V6FiveAxisSubTagZero
// starts like a valid version 4 five-axis record, with 1 then 0, and must fail because version 6
// wants 2 in second place.
INSTANTIATE_TEST_SUITE_P(
    Records, BinaryBadMove,
    ::testing::Values(
        BadMoveCase{"V4KindTwo", 4, Bytes().I32(2).P3(0, 0, 0), 2637, kUnknownMove},
        BadMoveCase{"V4FiveAxisSubTagOne", 4, Bytes().I32(1).I32(1), 2027, kSubTagText},
        BadMoveCase{"V6KindThree", 6, Bytes().I32(3), 2637, kUnknownMove},
        BadMoveCase{"V6ThreeAxisSubTagOne", 6, Bytes().I32(2).I32(1), 2027, kSubTagText},
        BadMoveCase{"V6FiveAxisSubTagZero", 6, Bytes().I32(1).I32(0), 2027, kSubTagText},
        BadMoveCase{"V6FiveAxisInnerSubTag", 6, Bytes().I32(1).I32(2).I32(5), 2027, kSubTagText},
        BadMoveCase{"V7KindZero", 7, Bytes().I32(0).P3(0, 0, 0), 2637, kUnknownMove},
        BadMoveCase{"V380KindThree", 380, Bytes().I32(3), 2637, kUnknownMove}),
    [](const ::testing::TestParamInfo<BadMoveCase>& info) { return info.param.name; });

TEST(BinaryRecords, WrittenMovesReadBackAtTheCurrentVersion)
{
    qv3axMove three;
    three.SetPosition({1, 2, 3});
    three.SetOrientation({0, 1, 0});
    three.SetValue2(250);
    three.SetFlag(true);
    three.SetIntValue(4);
    three.SetValue1(7.25);
    // Built from a copy of the base part of the three-axis move, so both share position, feed and
    // key and differ in type and auxiliary data.
    qv5axMove five(qvCNCMove(three), {1, 0, 0}, {0, 0, 1}, 17, true);
    // A five-axis move without auxiliary vectors takes the short branch of the record, which ends
    // at the cleared flag.
    qv5axMove bare;
    bare.SetPosition({9, 9, 9});

    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, false);
    // All three records go into one stream without separators, so each read has to stop exactly
    // where the next record starts.
    writer.qvBinMove(three);
    writer.qvBinMove(five);
    writer.qvBinMove(bare);
    // Tag, position, feed, rapid, value, orientation, key.
    EXPECT_EQ(Bytes().U32(2).Add(CncRecord(380, 1, 250, true, 4, 0, 7.25)).Str().size(),
              4u + 24 + 8 + 1 + 4 + 24 + 8);
    // 73 is the length of the first record, 4 + 24 + 8 + 1 + 4 + 24 + 8, so the comparison covers
    // the three-axis move alone.
    EXPECT_EQ(out.Bytes().substr(0, 73),
              Bytes().U32(2).P3(1, 2, 3).F64(250).U8(1).I32(4).P3(0, 1, 0).F64(7.25).Str());

    Reader r(out.Bytes(), 380);
    qvAutoPointer<qvCNCMove> a, b, c;
    r.m_reader.ReadMove(a);
    r.m_reader.ReadMove(b);
    r.m_reader.ReadMove(c);
    // Checked after the third read, since nothing may be left once every written record is
    // consumed.
    EXPECT_EQ(0u, r.m_in.Left());
    EXPECT_FALSE(misc::DynamicPointerCast<qv3axMove>(a).IsNull());
    EXPECT_EQ(three.GetPosition().y, a->GetPosition().y);
    EXPECT_EQ(three.GetOrientation().y, a->GetOrientation().y);
    EXPECT_EQ(7.25, a->GetValue1());
    auto readFive = misc::DynamicPointerCast<qv5axMove>(b);
    ASSERT_FALSE(readFive.IsNull());
    EXPECT_TRUE(readFive->GetAuxVectorsPresent());
    EXPECT_EQ(1.0, readFive->GetAuxVector1().x);
    EXPECT_EQ(1.0, readFive->GetAuxVector2().z);
    EXPECT_EQ(17, readFive->GetAuxInteger());
    auto readBare = misc::DynamicPointerCast<qv5axMove>(c);
    ASSERT_FALSE(readBare.IsNull());
    EXPECT_FALSE(readBare->GetAuxVectorsPresent());
    EXPECT_EQ(9.0, readBare->GetPosition().z);
}

TEST(BinaryRecords, PlainMoveIsRefusedBeforeAnyByte)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, false);
    // A bare qvCNCMove is neither of the two types that have a kind of their own, so the writer
    // has nothing to store for it.
    ExpectError<qvcadcamException>([&] { writer.qvBinMove(qvCNCMove()); }, 2637, kUnknownMove);
    // The refusal must come before the kind word is written; otherwise the stream would hold the
    // start of a record that can't be read.
    EXPECT_TRUE(out.Bytes().empty());
}

TEST(BinaryRecords, CompactWriterRefusesValuesThatDoNotFitTwoBytes)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, true);
    qv3axMove move;
    // 40000 would fit an unsigned 16-bit field but exceeds 32767, the largest signed one, and the
    // reader sign-extends compact integers.
    move.SetIntValue(40000);
    ExpectPlainError([&] { writer.qvBinMove(move); }, "Value does not fit its binary field");
    // Here the move's own value is fine and the auxiliary integer is the one that's too large.
    qv5axMove five(qvCNCMove(), {1, 0, 0}, {0, 0, 1}, 70000, true);
    ExpectPlainError([&] { writer.qvBinMove(five); }, "Value does not fit its binary field");
    // Both failures must leave the stream untouched. The integers stand behind other fields in the
    // record, so their range has to be checked before the first field goes out.
    EXPECT_TRUE(out.Bytes().empty());
    // A value that fits reads back from the compact stream: doubles as
    // floats rounded to 6 decimals, integers in two bytes.
    move.SetIntValue(-3);
    // 0.1 has no exact float form, which makes it a good probe for the rounding on the way back.
    move.SetPosition({0.1, 2, 3});
    writer.qvBinMove(move);
    // In order: kind 2 bytes, position 12, feed 4, flag 1, value 2, orientation 12, key 4, which
    // makes 37 bytes against 73 in the normal form.
    EXPECT_EQ(2u + 12 + 4 + 1 + 2 + 12 + 4, out.Bytes().size());
    // The third argument switches the reader to the compact form. It must match the writer's flag,
    // as the record itself carries no sign of it.
    Reader r(out.Bytes(), 380, true);
    qvAutoPointer<qvCNCMove> read;
    r.m_reader.ReadMove(read);
    EXPECT_EQ(0.1, read->GetPosition().x);
    EXPECT_EQ(-3, read->GetIntValue());
}

TEST(BinaryRecords, EveryCutOfAMoveEndsTheStreamError)
{
    // The longest form of a move is used so that the cuts fall in every kind of field: 4 + 69 + 1
    // + 48 + 4 = 126 bytes.
    const std::string bytes = Bytes()
                                  .I32(1)
                                  .Add(CncRecord(380, 1, 1, true, 1, 1, 1))
                                  .U8(1)
                                  .P3(0, 0, 0)
                                  .P3(1, 0, 0)
                                  .U32(3);
    // Cuts run from 0 to 125 bytes. The full length is left out because it would read
    // successfully.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        Reader r(bytes.substr(0, cut), 380);
        qvAutoPointer<qvCNCMove> move;
        ExpectError<qvmiscException>([&] { r.m_reader.ReadMove(move); }, 2018, kEndOfStream);
        // Even a cut in the very last integer, when all other fields have been read, must not hand
        // over a move.
        EXPECT_TRUE(move.IsNull());
    }
}

TEST(BinaryRecords, SixtyFourBitExtraCountWithAHighHalfIsRefused)
{
    // Everything up to the final count. Each block below copies it and appends its own 8-byte
    // count.
    const Bytes head =
        Bytes().I32(1).Add(CncRecord(380, 1, 1, true, 1, 1, 1)).U8(1).P3(0, 0, 0).P3(1, 0, 0);
    {
        // The fourth argument makes the reader take the count as 64 bits, though the value is
        // still kept as a 32-bit integer.
        Reader r(Bytes(head).U64(5), 380, false, true);
        qvAutoPointer<qvCNCMove> move;
        r.m_reader.ReadMove(move);
        EXPECT_EQ(5, misc::DynamicPointerCast<qv5axMove>(move)->GetAuxInteger());
    }
    // The first value has a bit in its upper half. The second, 2147483648, has an empty upper half
    // but is one more than a signed 32-bit integer can hold, so testing the upper half alone
    // wouldn't be enough.
    for (uint64_t bad : {0x100000000ull, 0x80000000ull})
    {
        Reader r(Bytes(head).U64(bad), 380, false, true);
        qvAutoPointer<qvCNCMove> move;
        ExpectError<qvmiscException>([&] { r.m_reader.ReadMove(move); }, 2157,
                                     "Conversion from 64 bytes data to 32 bytes data failed.");
    }
}

// Meshes of the four stored forms.
TEST(BinaryRecords, MeshOfVersionNineComputesTheNormal)
{
    // A triangle count followed by three corners, with no normal stored.
    const std::string bytes = Bytes().U32(1).P3(0, 0, 0).P3(1, 0, 0).P3(0, 1, 0);
    Reader r(bytes, 9);
    // This form stores no units, so the mesh must keep the inches it was created with.
    cadcam::qvTMesh<double> mesh(measures::qvUnitsFactory::INCH);
    r.m_reader.ReadMesh(mesh);
    EXPECT_EQ(0u, r.m_in.Left());
    ASSERT_EQ(1u, mesh.GetNumberOfTriangles());
    const auto normal = mesh.GetTriangleNormal(0);
    EXPECT_EQ(0.0, normal.x);
    EXPECT_EQ(0.0, normal.y);
    // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), so the corner order decides
    // the sign.
    EXPECT_EQ(1.0, normal.z);
    EXPECT_EQ(1.0, mesh.GetTrianglePoint(0, 1).x);
    EXPECT_EQ(measures::qvUnitsFactory::INCH, mesh.GetUnits());
}

struct MeshCase
{
    const char* name;
    uint32_t version;
    std::string bytes;
    // The mesh starts out metric, so inches can only come from the record's units word.
    measures::qvUnitsFactory::Units units;
};

class BinaryMeshForm : public ::testing::TestWithParam<MeshCase>
{
};

TEST_P(BinaryMeshForm, ReadsOneTriangleWithItsNormal)
{
    Reader r(GetParam().bytes, GetParam().version);
    cadcam::qvTMesh<double> mesh(measures::qvUnitsFactory::METRIC);
    r.m_reader.ReadMesh(mesh);
    EXPECT_EQ(0u, r.m_in.Left());
    ASSERT_EQ(1u, mesh.GetNumberOfTriangles());
    // The corners (0,0,0), (1,0,0), (0,2,0) would give a normal of +1 in z. Expecting -1 proves
    // the stored normal is used and not a computed one.
    EXPECT_EQ(-1.0, mesh.GetTriangleNormal(0).z);
    EXPECT_EQ(2.0, mesh.GetTrianglePoint(0, 2).y);
    EXPECT_EQ(GetParam().units, mesh.GetUnits());
}

Bytes ListsForm()
{
    // Point count and points come first, then the triangle count, three vertex indices and the
    // normal. The geometry equals that of the corner form, so one test body can check both.
    return Bytes().U32(3).P3(0, 0, 0).P3(1, 0, 0).P3(0, 2, 0).U32(1).U32(0).U32(1).U32(2).P3(0, 0,
                                                                                             -1);
}

// The pairs 100 and 101, and 111 and 112, mark the switches from corners to indexed lists and from
// no units word to a leading one. A units word of 1 means metric and 2 means inches.
INSTANTIATE_TEST_SUITE_P(
    Versions, BinaryMeshForm,
    ::testing::Values(
        MeshCase{"V10Corners", 10, Bytes().U32(1).P3(0, 0, 0).P3(1, 0, 0).P3(0, 2, 0).P3(0, 0, -1),
                 measures::qvUnitsFactory::METRIC},
        MeshCase{"V100Corners", 100,
                 Bytes().U32(1).P3(0, 0, 0).P3(1, 0, 0).P3(0, 2, 0).P3(0, 0, -1),
                 measures::qvUnitsFactory::METRIC},
        MeshCase{"V101Lists", 101, ListsForm(), measures::qvUnitsFactory::METRIC},
        MeshCase{"V111Lists", 111, ListsForm(), measures::qvUnitsFactory::METRIC},
        MeshCase{"V112Units", 112, Bytes().I32(2).Add(ListsForm()), measures::qvUnitsFactory::INCH},
        MeshCase{"V380Units", 380, Bytes().I32(1).Add(ListsForm()),
                 measures::qvUnitsFactory::METRIC}),
    [](const ::testing::TestParamInfo<MeshCase>& info) { return info.param.name; });

TEST(BinaryRecords, WrittenMeshReadsBackAndBadMeshesAreRefused)
{
    // The units word 2 differs from the metric mesh below, so the written copy shows that the
    // units were carried through.
    Reader source(Bytes().I32(2).Add(ListsForm()), 380);
    cadcam::qvTMesh<double> mesh(measures::qvUnitsFactory::METRIC);
    source.m_reader.ReadMesh(mesh);
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, false);
    writer.WriteMesh(mesh);
    // The writer must reproduce the source bytes exactly, including the units word at the front.
    EXPECT_EQ(Bytes().U32(2).Add(ListsForm()).Str(), out.Bytes());

    ExpectError<qvmeasuresException>(
        []
        {
            // 3 lies just past the two known units. The expected text is taken from an exception
            // built with the same code, so only the code is fixed here.
            Reader r(Bytes().I32(3).Add(ListsForm()), 380);
            cadcam::qvTMesh<double> m(measures::qvUnitsFactory::METRIC);
            r.m_reader.ReadMesh(m);
        },
        2141, qvmeasuresException(2141).GetErrorMessage());
    // A vertex index beyond the points is refused by the mesh.
    EXPECT_THROW(
        {
            Reader r(Bytes().I32(1).U32(1).P3(0, 0, 0).U32(1).U32(0).U32(0).U32(5).P3(0, 0, 1),
                     380);
            cadcam::qvTMesh<double> m(measures::qvUnitsFactory::METRIC);
            r.m_reader.ReadMesh(m);
        },
        misc::qvException);
    // Huge counts run into the end of the stream, with nothing large held.
    ExpectError<qvmiscException>(
        []
        {
            // The count asks for over four billion points while a single one follows.
            Reader r(Bytes().I32(1).U32(0xFFFFFFFFu).P3(0, 0, 0), 380);
            cadcam::qvTMesh<double> m(measures::qvUnitsFactory::METRIC);
            r.m_reader.ReadMesh(m);
        },
        2018, kEndOfStream);
    ExpectError<qvmiscException>(
        []
        {
            // Version 9 has a triangle count first, so this drives the older corner loop with the
            // same oversized number.
            Reader r(Bytes().U32(0xFFFFFFFFu).P3(0, 0, 0), 9);
            cadcam::qvTMesh<double> m(measures::qvUnitsFactory::METRIC);
            r.m_reader.ReadMesh(m);
        },
        2018, kEndOfStream);
}

TEST(BinaryRecords, ArraysAndKnotsReadRowByRow)
{
    {
        // Row count, column count, then the values row by row. With 2 rows of 3, row 0 is 1, 2, 3
        // and row 1 starts at 4; filling by columns would put 5 at the end of row 0.
        Reader r(Bytes().U32(2).U32(3).F64(1).F64(2).F64(3).F64(4).F64(5).F64(6), 380);
        cadcam::qvMatrixOfDoubles matrix;
        r.m_reader.ReadDoubleMatrix(matrix);
        ASSERT_EQ(2u, matrix.GetRowCount());
        ASSERT_EQ(3u, matrix.GetColumnCount());
        EXPECT_EQ(3.0, matrix.GetRow(0)[2]);
        EXPECT_EQ(4.0, matrix.GetRow(1)[0]);
    }
    {
        Reader r(Bytes().U32(1).U32(2).P3(1, 2, 3).P3(4, 5, 6), 380);
        cadcam::qvMatrixOfPoints3d matrix;
        r.m_reader.ReadPointMatrix(matrix);
        EXPECT_EQ(6.0, matrix.GetRow(0)[1].z);
    }
    {
        // Two rows of one column with four doubles per element, so the last component of the
        // second row is the eighth value.
        Reader r(Bytes().U32(2).U32(1).F64(1).F64(2).F64(3).F64(4).F64(5).F64(6).F64(7).F64(8),
                 380);
        cadcam::qvMatrixOfPoints4d matrix;
        r.m_reader.ReadFourComponentMatrix(matrix);
        EXPECT_EQ(8.0, matrix.GetRow(1)[0][3]);
        EXPECT_EQ(0u, r.m_in.Left());
    }
    {
        // Both counts come before any knot: 2 and 1, then 0 and 1 for U, then 0.5 for V.
        Reader r(Bytes().U32(2).U32(1).F64(0).F64(1).F64(0.5), 380);
        cadcam::qvKnotVectorsUV knots;
        r.m_reader.ReadKnotVectors(knots);
        ASSERT_EQ(2u, knots.GetUCount());
        EXPECT_EQ(1.0, knots.GetUKnots()[1]);
        EXPECT_EQ(0.5, knots.GetVKnots()[0]);
    }
}

// Counts that the records refuse or that the stream cannot back.
struct BadCountCase
{
    const char* name;
    std::string bytes;
    // The reader call under test, held as a function so that one table can cover matrices and knot
    // vectors.
    std::function<void(cadcam::qvBICadcamTypes2&)> read;
    // Chooses the expected exception type: true for qvcadcamException, false for qvmiscException.
    bool cadcam;
    uint32_t code;
    std::string text;
};

class BinaryBadCount : public ::testing::TestWithParam<BadCountCase>
{
};

TEST_P(BinaryBadCount, FailsCleanly)
{
    const BadCountCase& c = GetParam();
    Reader r(c.bytes, 380);
    // The exception type is a template argument and must be known at compile time, hence a branch
    // and not a table value.
    if (c.cadcam)
        ExpectError<qvcadcamException>([&] { c.read(r.m_reader); }, c.code, c.text);
    else
        ExpectError<qvmiscException>([&] { c.read(r.m_reader); }, c.code, c.text);
}

// This and the three readers below discard their result, since the cases that use them expect an
// exception.
void ReadDoubles(cadcam::qvBICadcamTypes2& reader)
{
    cadcam::qvMatrixOfDoubles matrix;
    reader.ReadDoubleMatrix(matrix);
}

void ReadPoints(cadcam::qvBICadcamTypes2& reader)
{
    cadcam::qvMatrixOfPoints3d matrix;
    reader.ReadPointMatrix(matrix);
}

void ReadFours(cadcam::qvBICadcamTypes2& reader)
{
    cadcam::qvMatrixOfPoints4d matrix;
    reader.ReadFourComponentMatrix(matrix);
}

void ReadKnots(cadcam::qvBICadcamTypes2& reader)
{
    cadcam::qvKnotVectorsUV knots;
    reader.ReadKnotVectors(knots);
}

const std::string kZeroMatrix = "Cannot create a 0 sized matrix";
const std::string kZeroKnots = "Cannot create 0 sized uv knot vectors";

// One zero count is enough for a refusal, even if the other is valid. In HugePointMatrix 65536
// times 65536 is 2^32, which would wrap to 0 in 32 bits; the case expects the end-of-stream error
// and not the zero-size one. ShortRow needs four doubles and has three, so it fails in its second
// row.
INSTANTIATE_TEST_SUITE_P(
    Records, BinaryBadCount,
    ::testing::Values(
        BadCountCase{"ZeroRows", Bytes().U32(0).U32(3), ReadDoubles, true, 2500, kZeroMatrix},
        BadCountCase{"ZeroColumns", Bytes().U32(3).U32(0), ReadPoints, true, 2500, kZeroMatrix},
        BadCountCase{"ZeroFours", Bytes().U32(0).U32(0), ReadFours, true, 2500, kZeroMatrix},
        BadCountCase{"ZeroU", Bytes().U32(0).U32(1).F64(0), ReadKnots, true, 2501, kZeroKnots},
        BadCountCase{"ZeroV", Bytes().U32(1).U32(0).F64(0), ReadKnots, true, 2501, kZeroKnots},
        BadCountCase{"HugeMatrix", Bytes().U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).F64(1), ReadDoubles,
                     false, 2018, kEndOfStream},
        BadCountCase{"HugePointMatrix", Bytes().U32(65536).U32(65536).P3(1, 2, 3), ReadPoints,
                     false, 2018, kEndOfStream},
        BadCountCase{"HugeKnots", Bytes().U32(0x7FFFFFFFu).U32(1).F64(1), ReadKnots, false, 2018,
                     kEndOfStream},
        BadCountCase{"ShortRow", Bytes().U32(2).U32(2).F64(1).F64(2).F64(3), ReadDoubles, false,
                     2018, kEndOfStream}),
    [](const ::testing::TestParamInfo<BadCountCase>& info) { return info.param.name; });

TEST(BinaryRecords, PointsAndEnumeratedValuesInNormalAndCompactStreams)
{
    {
        Reader r(Bytes().P3(1, 2, 3).P2(4, 5).P2(6, 7).I32(-2).I32(2), 380);
        cadcam::qvTPoint3d<double> p3;
        cadcam::qvTPoint2d<double> p2, aux;
        int32_t kind = 0, units = 0;
        r.m_reader.ReadPoint3d(p3);
        r.m_reader.ReadPoint2d(p2);
        r.m_reader.ReadAuxPoint2d(aux);
        // The kind comes back as stored, even a meaningless -2; refusing unknown kinds is left to
        // ReadMove.
        r.m_reader.ReadMoveKind(kind);
        r.m_reader.ReadUnits(units);
        EXPECT_EQ(3.0, p3.z);
        EXPECT_EQ(5.0, p2.y);
        EXPECT_EQ(6.0, aux.x);
        EXPECT_EQ(-2, kind);
        EXPECT_EQ(2, units);
        EXPECT_EQ(0u, r.m_in.Left());
    }
    {
        // Compact: floats rounded to 6 decimals, 16-bit integers sign-extended.
        Reader r(Bytes().F32(0.1f).F32(1.0000004f).F32(-2.5f).U16(0xFFFF), 380, true);
        cadcam::qvTPoint3d<double> p3;
        int32_t tag = 0;
        r.m_reader.ReadPoint3d(p3);
        r.m_reader.ReadMoveTag(tag);
        // 0.1f widened to double is about 0.1000000015, and rounding to 6 decimals restores the
        // double 0.1. In the same way 1.0000004f becomes exactly 1.
        EXPECT_EQ(0.1, p3.x);
        EXPECT_EQ(1.0, p3.y);
        EXPECT_EQ(-2.5, p3.z);
        // 0xFFFF read as a signed 16-bit integer is -1; without sign extension it would be 65535.
        EXPECT_EQ(-1, tag);
        EXPECT_EQ(0u, r.m_in.Left());
    }
}

} // namespace

} // namespace test_binary_records
