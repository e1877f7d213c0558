#include "post/kernel/qvLTXWriterParam.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_nc_writer_settings
{

namespace
{

typedef std::vector<std::string> Names;
const Names kDefaultNames = {"X", "Y", "Z", "A", "B"};

void ExpectDefaults(const qvLTXWriterParam& settings, unsigned short precision)
{
    EXPECT_FALSE(settings.GetOutputAbsoluteMachineCoordsFlag());
    EXPECT_EQ(settings.GetProgNo(), 1);
    EXPECT_EQ(settings.GetAxisNames(), kDefaultNames);
    EXPECT_EQ(settings.GetToolComment(), "SAMPLE TOOL");
    EXPECT_EQ(settings.GetToolPathComment(), "SOME 5 AXIS OPERATION");
    EXPECT_EQ(settings.GetToolNumber(), 1);
    EXPECT_EQ(settings.GetStartLineNo(), 10);
    EXPECT_EQ(settings.GetLineNoIncrement(), 5);
    EXPECT_EQ(settings.GetSpindleSpeed(), 1000);
    EXPECT_EQ(settings.GetOutputCoordinatesType(), 2);
    EXPECT_EQ(settings.GetOutputNCFormat(), 0);
    EXPECT_EQ(settings.GetOutputNCPrecision(), precision);
    EXPECT_TRUE(settings.IsWithTLC());
    EXPECT_EQ(settings.GetOutputArcFormat(), 0);
}

// Every field away from its default.
qvLTXWriterParam Changed()
{
    qvLTXWriterParam settings(measures::qvUnitsFactory::INCH);
    settings.SetOutputAbsoluteMachineCoordsFlag(true);
    settings.SetProgNo(4711);
    settings.SetAxisNames({"U", "V", "W"}, 3u);
    settings.SetToolComment("BALL 6");
    settings.SetToolPathComment("FINISH");
    settings.SetToolNumber(12);
    settings.SetStartLineNo(100);
    settings.SetLineNoIncrement(2);
    settings.SetSpindleSpeed(24000);
    settings.SetOutputCoordinatesType(static_cast<qvLTXWriterParam::OutputCoordinatesType>(-7));
    settings.SetOutputNCFormat(static_cast<qvLTXWriterParam::OutputNCFormat>(3));
    settings.SetOutputNCPrecision(7);
    settings.SetWithTLC(false);
    settings.SetOutputArcFormat(static_cast<qvLTXWriterParam::OutputArcFormat>(1));
    return settings;
}

void ExpectChanged(const qvLTXWriterParam& settings)
{
    EXPECT_EQ(settings.GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_TRUE(settings.GetOutputAbsoluteMachineCoordsFlag());
    EXPECT_EQ(settings.GetProgNo(), 4711);
    EXPECT_EQ(settings.GetAxisNames(), (Names{"U", "V", "W"}));
    EXPECT_EQ(settings.GetToolComment(), "BALL 6");
    EXPECT_EQ(settings.GetToolPathComment(), "FINISH");
    EXPECT_EQ(settings.GetToolNumber(), 12);
    EXPECT_EQ(settings.GetStartLineNo(), 100);
    EXPECT_EQ(settings.GetLineNoIncrement(), 2);
    EXPECT_EQ(settings.GetSpindleSpeed(), 24000);
    EXPECT_EQ(settings.GetOutputCoordinatesType(), -7);
    EXPECT_EQ(settings.GetOutputNCFormat(), 3);
    EXPECT_EQ(settings.GetOutputNCPrecision(), 7);
    EXPECT_FALSE(settings.IsWithTLC());
    EXPECT_EQ(settings.GetOutputArcFormat(), 1);
}

} // namespace

TEST(NCWriterSettings, DefaultsFollowTheUnits)
{
    const struct
    {
        measures::qvUnitsFactory::Units units;
        unsigned short precision;
    } cases[] = {{measures::qvUnitsFactory::METRIC, 3}, {measures::qvUnitsFactory::INCH, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.units);
        qvLTXWriterParam settings(c.units);
        EXPECT_EQ(settings.GetUnits(), c.units);
        ExpectDefaults(settings, c.precision);
    }
}

TEST(NCWriterSettings, ThePrecisionFollowsNewUnitsOnlyAtDefault)
{
    qvLTXWriterParam settings = Changed();
    settings.SetUnits(measures::qvUnitsFactory::METRIC);
    EXPECT_EQ(settings.GetOutputNCPrecision(), 7);
    settings.SetOutputNCPrecision(5);
    EXPECT_EQ(settings.GetOutputNCPrecision(), 5);
    settings.Default();
    // Default keeps the units it finds.
    EXPECT_EQ(settings.GetUnits(), measures::qvUnitsFactory::METRIC);
    ExpectDefaults(settings, 3);
    settings.SetUnits(measures::qvUnitsFactory::INCH);
    EXPECT_EQ(settings.GetOutputNCPrecision(), 3);
    settings.Default();
    EXPECT_EQ(settings.GetOutputNCPrecision(), 5);
}

TEST(NCWriterSettings, CopiesHoldEveryFieldAndStayApart)
{
    const qvLTXWriterParam source = Changed();
    qvLTXWriterParam copy(source);
    ExpectChanged(copy);
    qvLTXWriterParam assigned(measures::qvUnitsFactory::METRIC);
    assigned = source;
    ExpectChanged(assigned);

    // A change to a copy leaves the source alone, names included.
    copy.SetAxisNames({"X", "Y", "Z", "C"}, 4u);
    copy.SetToolComment("OTHER");
    EXPECT_EQ(source.GetAxisNames(), (Names{"U", "V", "W"}));
    EXPECT_EQ(source.GetToolComment(), "BALL 6");

    // Assigning an object to itself changes nothing.
    qvLTXWriterParam& self = assigned;
    assigned = self;
    ExpectChanged(assigned);
}

TEST(NCWriterSettings, AxisNamesAreChecked)
{
    const struct
    {
        const char* name;
        Names names;
        bool byKind;
        unsigned int expected;
        post::qvMachDef::NumbersOfAxes kind;
        uint32_t code; // 0: accepted
        const char* text;
    } cases[] = {
        {"three of four",
         {"X", "Y", "Z"},
         false,
         4,
         post::qvMachDef::AXES_3,
         5003,
         "The number of axes names is invalid."},
        {"six of five",
         {"X", "Y", "Z", "A", "B", "C"},
         false,
         5,
         post::qvMachDef::AXES_3,
         5003,
         "The number of axes names is invalid."},
        {"none of zero", {}, false, 0, post::qvMachDef::AXES_3, 0, ""},
        {"X Y X",
         {"X", "Y", "X"},
         false,
         3,
         post::qvMachDef::AXES_3,
         5004,
         "Duplicate axis name found."},
        {"last two equal",
         {"X", "Y", "Z", "B", "B"},
         false,
         5,
         post::qvMachDef::AXES_3,
         5004,
         "Duplicate axis name found."},
        {"case counts", {"X", "x", "Z"}, false, 3, post::qvMachDef::AXES_3, 0, ""},
        {"count before duplicates",
         {"X", "X"},
         false,
         3,
         post::qvMachDef::AXES_3,
         5003,
         "The number of axes names is invalid."},
        {"kind 3 axes", {"X", "Y", "Z"}, true, 0, post::qvMachDef::AXES_3, 0, ""},
        {"kind 4 axes", {"X", "Y", "Z", "A"}, true, 0, post::qvMachDef::AXES_4, 0, ""},
        {"kind 5 axes", {"X", "Y", "Z", "A", "C"}, true, 0, post::qvMachDef::AXES_5, 0, ""},
        {"kind 6 axes", {"X", "Y", "Z", "A", "B", "C"}, true, 0, post::qvMachDef::AXES_6, 0, ""},
        {"kind 5 given 4",
         {"X", "Y", "Z", "A"},
         true,
         0,
         post::qvMachDef::AXES_5,
         5003,
         "The number of axes names is invalid."},
        {"kind 6 with duplicate",
         {"X", "Y", "Z", "A", "B", "A"},
         true,
         0,
         post::qvMachDef::AXES_6,
         5004,
         "Duplicate axis name found."},
        // The kind is refused before the names: these would be a duplicate too.
        {"kind 4",
         {"X", "X", "X", "X", "X", "X", "X"},
         true,
         0,
         static_cast<post::qvMachDef::NumbersOfAxes>(4),
         5031,
         "Machine type is unknown."},
        {"kind -1",
         {"X", "Y", "Z"},
         true,
         0,
         static_cast<post::qvMachDef::NumbersOfAxes>(-1),
         5031,
         "Machine type is unknown."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvLTXWriterParam settings(measures::qvUnitsFactory::METRIC);
        const auto call = [&]
        {
            if (c.byKind)
                settings.SetAxisNames(c.names, c.kind);
            else
                settings.SetAxisNames(c.names, c.expected);
        };
        if (c.code == 0)
        {
            call();
            EXPECT_EQ(settings.GetAxisNames(), c.names);
            continue;
        }
        qvtest::ExpectError<post::qvPostException>(call, c.code, c.text);
        EXPECT_EQ(settings.GetAxisNames(), kDefaultNames);
    }
}

} // namespace test_nc_writer_settings
