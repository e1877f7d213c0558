#pragma once

// Byte encodings written out by hand for the tests of the kernel's binary
// files, so that expected bytes do not come from the writers under test, and
// the settings objects those tests write.

#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/kernel/tests/machine_definition_checks.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvLTXParam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

namespace kernel_file_bytes
{

inline std::string Int(int32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    return bytes;
}

inline std::string Dbl(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return bytes;
}

inline std::string Pt(double x, double y, double z)
{
    return Dbl(x) + Dbl(y) + Dbl(z);
}

inline std::string Byte(uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

inline std::string Str(const std::string& text)
{
    return Int(static_cast<int32_t>(text.size())) + text;
}

// Marker, version and the flag bytes that version holds.
inline std::string Head(const std::string& marker, uint32_t version)
{
    std::string bytes = marker + Int(static_cast<int32_t>(version));
    if (version > 18)
        bytes += Byte(0);
    if (version > 50)
        bytes += Byte(0);
    return bytes;
}

// The matrix record: "VALIDE" and the elements row by row.
inline std::string Matrix(const cadcam::qvMatrix<double, 4, 4>& matrix)
{
    std::string bytes = Str("VALIDE");
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            bytes += Dbl(matrix(row, column));
    return bytes;
}

inline std::string NoMatrix()
{
    return Str("QV_NULL");
}

// A translation by (x, y, z) with a turn about z by 90 degrees: no element is
// the identity's.
inline misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> SampleMatrix(double x, double y,
                                                                        double z)
{
    misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> matrix(
        new cadcam::qvMatrix<double, 4, 4>());
    matrix->SetIdentity();
    (*matrix)(0, 0) = 0.0;
    (*matrix)(0, 1) = -1.0;
    (*matrix)(1, 0) = 1.0;
    (*matrix)(1, 1) = 0.0;
    (*matrix)(0, 3) = x;
    (*matrix)(1, 3) = y;
    (*matrix)(2, 3) = z;
    return matrix;
}

// Post parameters as a file of the version holds them: metric, and values
// away from what older files fill in.
inline std::string Parameters(uint32_t version)
{
    std::string b = version >= 25 ? Int(1) : Byte(1);
    // first and second solution, jump limit, angle step, linear step, use
    // linear step, retract distance
    b += Byte(0) + Byte(1) + Dbl(33) + Dbl(2.5) + Dbl(0.75) + Byte(1) + Dbl(20);
    b += Dbl(0.5);                     // pole angle tolerance
    b += Byte(version >= 185 ? 2 : 1); // machine limits: a byte, before 185 a switch
    if (version >= 55)
        b += Dbl(0.002) + Byte(1) + Byte(2) + Dbl(0.25);
    if (version >= 100)
        b += Byte(1); // posting switch
    if (version >= 165)
        b += Byte(3); // interpolation type
    if (version >= 181)
        b += Byte(1); // align tool path
    if (version >= 220)
        b += Byte(7) + Byte(1);
    if (version >= 342)
        b += Dbl(1e-8) + Byte(1);
    if (version >= 361)
        b += Byte(0); // 3-axis fallback
    return b;
}

// What Parameters(version) reads back as, for a metric set.
inline void ExpectParameters(const post::qvLTXParam& p, uint32_t version)
{
    EXPECT_EQ(p.GetUnits(), measures::qvUnitsFactory::METRIC);
    EXPECT_FALSE(p.GetFirstSolution());
    EXPECT_TRUE(p.GetSecondSolution());
    EXPECT_EQ(p.GetLargeAngleJumpLimit(), 33.0);
    EXPECT_EQ(p.GetRetractDistance(), 20.0);
    EXPECT_EQ(p.GetPoleAngleTolerance(), version >= 16 ? 0.5 : 0.57);
    EXPECT_EQ(p.GetMachineLimits(), version >= 185  ? post::qvLTXParam::ROTARY_LIMITS
                                    : version >= 16 ? post::qvLTXParam::ALL_LIMITS
                                                    : post::qvLTXParam::NO_LIMITS);
    EXPECT_EQ(p.GetSelectionValue(), version >= 55 ? 0.25 : 0.0);
    EXPECT_EQ(p.GetAlignToolPath(), version >= 181);
    EXPECT_EQ(p.Get3axFallback(), version < 361);
}

// A 4-axis definition (kind 1) of a file of version 109 or later: inch,
// rotary about x through (0, 0, 50), -120..120, translations +-800, 600, 400.
inline std::string FourAxisDefinition(uint32_t version)
{
    std::string b = Int(2) + Int(1) + Int(1) + Pt(0, 0, 1) + Pt(1, 0, 0) + Pt(0, 0, 50) +
                    Dbl(-120) + Dbl(120) + Pt(-800, -600, -400) + Pt(800, 600, 400);
    if (version >= 205)
        b += Pt(1, 0, 0) + Pt(0, 1, 0) + Pt(0, 0, 1);
    if (version >= 282)
        b += NoMatrix() + NoMatrix();
    return b;
}

// A 3-axis definition (kind 0) of a file of version 109 or later, metric,
// spindle along -z, translations -10, -20, -30 to 10, 20, 30.
inline std::string ThreeAxisDefinition(uint32_t version)
{
    std::string b = Int(1) + Int(0) + Pt(0, 0, -1) + Pt(-10, -20, -30) + Pt(10, 20, 30);
    if (version >= 205)
        b += Pt(1, 0, 0) + Pt(0, 1, 0) + Pt(0, 0, 1);
    if (version >= 282)
        b += NoMatrix() + NoMatrix();
    return b;
}

// Before version 109 a definition has no kind and is a 5-axis one; before 25
// it has no units (metric). Configuration 1, spindle z, first rotary about z,
// second about x, translations -700..700.
inline std::string OldFiveAxisDefinition(uint32_t version)
{
    std::string b = version >= 25 ? Int(1) : "";
    b += Int(1) + Pt(0, 0, 1) + Pt(0, 0, 1) + Pt(1, 0, 0) + Pt(0, 0, 0) + Pt(0, 0, 100) +
         Dbl(-360) + Dbl(-100) + Dbl(360) + Dbl(100);
    if (version >= 16)
        b += Pt(-700, -700, -700) + Pt(700, 700, 700);
    return b;
}

// Control definition (-180..180, then 0..360) when the version holds one.
inline std::string Control(uint32_t version)
{
    return version >= 50 ? Int(2) + Int(1) : "";
}

// Machine dynamics (inch, 800, 9000, 7) when the version holds them.
inline std::string Dynamics(uint32_t version)
{
    return version >= 262 ? Int(2) + Dbl(800) + Dbl(9000) + Dbl(7) : "";
}

// A parameter block as a file of the version holds it: the definition given,
// control definition, origin (1, 2, 3), compensation 150, parameters,
// dynamics, and the matrix field after 361.
inline std::string Block(uint32_t version, const std::string& definition,
                         const std::string& matrix = NoMatrix())
{
    return definition + Control(version) + Pt(1, 2, 3) + Dbl(150) + Parameters(version) +
           Dynamics(version) + (version > 361 ? matrix : "");
}

// ---- Settings objects ----

typedef post::qvMachDef::Point P;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;
typedef misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> MatrixPointer;

inline Definition ThreeAxes()
{
    // Swapped x and y axes: the axis directions are stored, not assumed.
    return Definition(new post::qv3axMachDef(
        measures::qvUnitsFactory::INCH, P(0, 0, -1), P(-10, -20, -30), P(10, 20, 30), P(0, 1, 0),
        P(1, 0, 0), P(0, 0, 1), MatrixPointer(), MatrixPointer(), true));
}

inline Definition FourAxes()
{
    return Definition(new post::qv4axMachDef(
        2, measures::qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 1, 0), P(0, 0, 50), -90.0, 95.0,
        P(-800, -600, -400), P(800, 600, 400), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
        SampleMatrix(5, 0, 0), MatrixPointer(), true));
}

inline Definition FiveAxes()
{
    return Definition(new post::qv5axMachDef(
        1, measures::qvUnitsFactory::INCH, P(0, 0, 1), P(0, 0, 1), P(1, 0, 0), P(10, 0, 0.5),
        P(0, 20, 0), -360.0, -90.0, 360.0, 90.0, P(-500, -400, -300), P(500, 400, 300), P(1, 0, 0),
        P(0, 1, 0), P(0, 0, 1), SampleMatrix(1, 2, 3), SampleMatrix(0, 0, 150), true));
}

inline Definition SixAxes()
{
    return Definition(new post::qv6axMachDef(
        0, 1, 1, measures::qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, -1), P(0, -1, 0),
        P(-1, 0, 0), P(1, 2, 3), P(4, 5, 6), P(7, 8, 9), -10.0, -20.0, 30.0, 40.0, 45.0,
        P(-1, -2, -3), P(1, 2, 3), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(),
        SampleMatrix(0, 0, 25), true));
}

// Every field that older files lack away from what they fill in.
inline post::qvLTXParam SampleParameters(measures::qvUnitsFactory::Units units)
{
    post::qvLTXParam p(units);
    p.SetFirstSolution(false);
    p.SetLargeAngleJumpLimit(77.0);
    p.SetRetractDistance(12.5);
    p.SetPoleAngleTolerance(0.125);
    p.SetMachineLimits(post::qvLTXParam::TRANSLATION_LIMITS);
    p.SetInterpolationCount(9);
    p.Set3axFallback(false);
    return p;
}

inline post::qv5axControlDef ControlDef(post::qv5axControlDef::angleLimit first,
                                        post::qv5axControlDef::angleLimit second)
{
    post::qv5axControlDef control;
    control.SetFirstAngleLimit(first);
    control.SetSecondAngleLimit(second);
    return control;
}

inline void ExpectSameMatrix(const MatrixPointer& actual, const MatrixPointer& expected)
{
    ASSERT_EQ(actual.IsNull(), expected.IsNull());
    if (expected.IsNull())
        return;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ((*actual)(row, column), (*expected)(row, column)) << row << "," << column;
}

typedef misc::qvAutoPointer<qvPostedTPCreator> CreatorPointer;

// Origin (-1.5, 2.25, 300), compensation 42, inch dynamics 120, 480, 3.5.
inline CreatorPointer SampleCreator(const Definition& definition, const MatrixPointer& matrix)
{
    const post::qv5axControlDef control =
        ControlDef(post::qv5axControlDef::LIMIT_0_360, post::qv5axControlDef::LIMIT_180_180);
    const post::qvLTXParam parameters = SampleParameters(definition->GetUnits());
    const cadcam::qvTPoint3d<double> origin(-1.5, 2.25, 300.0);
    const post::qvMachDynamics dynamics(measures::qvUnitsFactory::INCH, 120.0, 480.0, 3.5);
    CreatorPointer creator;
    switch (definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        creator = CreatorPointer(
            new qvPosted3axTPCreator(definition, control, parameters, origin, 42.0, dynamics));
        break;
    case post::qvMachDef::AXES_4:
        creator = CreatorPointer(
            new qvPosted4axTPCreator(definition, control, parameters, origin, 42.0, dynamics));
        break;
    case post::qvMachDef::AXES_5:
        creator = CreatorPointer(
            new qvPosted5axTPCreator(definition, control, parameters, origin, 42.0, dynamics));
        break;
    default:
        creator = CreatorPointer(
            new qvPosted6axTPCreator(definition, control, parameters, origin, 42.0, dynamics));
        break;
    }
    creator->SetAlignMatrix(matrix);
    return creator;
}

typedef misc::qvAutoPointer<qvLTX5AxBase> FacadePointer;

// Origin (4, 5, 6), compensation 77.5, control -180..180 and as posted.
inline FacadePointer Facade(const Definition& definition, const MatrixPointer& matrix)
{
    FacadePointer facade(new qvLTX5AxBase(
        definition,
        ControlDef(post::qv5axControlDef::LIMIT_180_180, post::qv5axControlDef::NO_LIMIT),
        SampleParameters(definition->GetUnits()), cadcam::qvTPoint3d<double>(4, 5, 6), 77.5));
    facade->SetAlignMatrix(matrix);
    return facade;
}

inline void ExpectSameFacade(const qvLTX5AxBase& actual, const qvLTX5AxBase& expected)
{
    EXPECT_TRUE(
        machine_definition_checks::SameDefinition(actual.GetMachDef(), expected.GetMachDef()));
    EXPECT_EQ(actual.GetControlDef().GetFirstAngleLimit(),
              expected.GetControlDef().GetFirstAngleLimit());
    EXPECT_EQ(actual.GetControlDef().GetSecondAngleLimit(),
              expected.GetControlDef().GetSecondAngleLimit());
    EXPECT_EQ(actual.GetPartOrigin().x, expected.GetPartOrigin().x);
    EXPECT_EQ(actual.GetPartOrigin().z, expected.GetPartOrigin().z);
    EXPECT_EQ(actual.GetToolLengthCompensationValue(), expected.GetToolLengthCompensationValue());
    EXPECT_TRUE(actual.GetPar() == expected.GetPar());
    ExpectSameMatrix(actual.GetAlignMatrix(), expected.GetAlignMatrix());
}

inline void ExpectSameSettings(const qvPostedTPCreator& actual, const qvPostedTPCreator& expected)
{
    EXPECT_EQ(typeid(actual), typeid(expected));
    EXPECT_EQ(actual.GetInstanceType(), expected.GetInstanceType());
    EXPECT_TRUE(machine_definition_checks::SameDefinition(*actual.GetMachDefPtr(),
                                                          *expected.GetMachDefPtr()));
    EXPECT_EQ(actual.GetControlDef().GetFirstAngleLimit(),
              expected.GetControlDef().GetFirstAngleLimit());
    EXPECT_EQ(actual.GetControlDef().GetSecondAngleLimit(),
              expected.GetControlDef().GetSecondAngleLimit());
    EXPECT_EQ(actual.GetPartOrigin().x, expected.GetPartOrigin().x);
    EXPECT_EQ(actual.GetPartOrigin().y, expected.GetPartOrigin().y);
    EXPECT_EQ(actual.GetPartOrigin().z, expected.GetPartOrigin().z);
    EXPECT_EQ(actual.GetToolLengthCompensationValue(), expected.GetToolLengthCompensationValue());
    EXPECT_TRUE(actual.GetPar() == expected.GetPar());
    EXPECT_TRUE(actual.GetMachDynamics() == expected.GetMachDynamics());
    ExpectSameMatrix(actual.GetAlignMatrix(), expected.GetAlignMatrix());
}

} // namespace kernel_file_bytes
