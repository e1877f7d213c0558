/*
 * Checks how the kernel's settings are saved to and loaded from marked binary sections: machine
 * definition, control definition, post parameters, tool length, writer settings, and one section
 * holding all parameters. Sections are written to memory, or put together by hand for older
 * versions, and then loaded from a memory stream whose remaining byte count shows how far the
 * reader got. A section starts with a four-character marker, a version and two flag bytes, and
 * loading checks the marker and then the version before it touches the payload. Refused input has
 * to leave the caller's targets unchanged.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvLTXBinaryIOManager.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/tests/kernel_file_fixtures.h"
#include "post/kernel/tests/machine_definition_checks.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_settings_sections
{

namespace
{

using namespace kernel_file_bytes;
using machine_definition_checks::SameDefinition;
using measures::qvUnitsFactory;
typedef qvLTXBinaryIOManager Manager;
typedef misc::qvAutoPointer<qvLTXWriterParam> SettingsPointer;
typedef std::vector<std::string> Names;

// The marker text goes with error code 2019, the version text below with 2027.
const char* const kMarkerText = "QVGL binary marker not found. Cannot process this file";
const char* const kVersionText =
    "QVGL binary log file version doesn't match logger version. Cannot process this file";

// Runs one save call on a fresh memory stream and returns the bytes, so a section can be compared,
// cut or joined with others as a string.
std::string Saved(const std::function<void(misc::qvBinOutputStream&)>& save)
{
    qvtest::MemoryOutput out;
    save(out);
    return out.Bytes();
}

// Every stored field away from its default, the unstored ones too.
qvLTXWriterParam Settings(qvUnitsFactory::Units units, int32_t coordinatesType)
{
    qvLTXWriterParam settings(units);
    settings.SetOutputAbsoluteMachineCoordsFlag(true);
    settings.SetProgNo(-4711);
    settings.SetAxisNames({"X1", "Y1", "Z1", "C", "A"}, 5u);
    settings.SetToolComment("BALL 6, \"long\"");
    settings.SetToolPathComment("");
    settings.SetToolNumber(12);
    settings.SetStartLineNo(100);
    settings.SetLineNoIncrement(-2);
    settings.SetSpindleSpeed(24000);
    // The cast lets tests pass numbers without regard to the named enum values, including negative
    // ones and ones too large to be stored.
    settings.SetOutputCoordinatesType(
        static_cast<qvLTXWriterParam::OutputCoordinatesType>(coordinatesType));
    // Format, precision, tool length compensation flag and arc format are not stored. They get
    // unusual values here so that a load which returned them would be noticed.
    settings.SetOutputNCFormat(static_cast<qvLTXWriterParam::OutputNCFormat>(3));
    settings.SetOutputNCPrecision(7);
    settings.SetWithTLC(false);
    settings.SetOutputArcFormat(static_cast<qvLTXWriterParam::OutputArcFormat>(1));
    return settings;
}

// The stored fields equal, the others at the defaults of the units.
void ExpectLoadedSettings(const qvLTXWriterParam& read, const qvLTXWriterParam& saved)
{
    EXPECT_EQ(read.GetUnits(), saved.GetUnits());
    EXPECT_EQ(read.GetOutputAbsoluteMachineCoordsFlag(),
              saved.GetOutputAbsoluteMachineCoordsFlag());
    EXPECT_EQ(read.GetProgNo(), saved.GetProgNo());
    EXPECT_EQ(read.GetAxisNames(), saved.GetAxisNames());
    EXPECT_EQ(read.GetToolComment(), saved.GetToolComment());
    EXPECT_EQ(read.GetToolPathComment(), saved.GetToolPathComment());
    EXPECT_EQ(read.GetToolNumber(), saved.GetToolNumber());
    EXPECT_EQ(read.GetStartLineNo(), saved.GetStartLineNo());
    EXPECT_EQ(read.GetLineNoIncrement(), saved.GetLineNoIncrement());
    EXPECT_EQ(read.GetSpindleSpeed(), saved.GetSpindleSpeed());
    EXPECT_EQ(read.GetOutputCoordinatesType(), saved.GetOutputCoordinatesType());
    // From here on the expected values do not come from the saved object: Settings() gave it
    // format 3, arc format 1, precision 7 and no TLC. The default precision depends on the loaded
    // units, 3 for metric and 5 for inch.
    EXPECT_EQ(read.GetOutputNCFormat(), 0);
    EXPECT_EQ(read.GetOutputArcFormat(), 0);
    EXPECT_EQ(read.GetOutputNCPrecision(), saved.GetUnits() == qvUnitsFactory::METRIC ? 3 : 5);
    EXPECT_TRUE(read.IsWithTLC());
}

// The writer-settings section as hand-written bytes.
std::string WriterSection(uint32_t version, const Names& names, int8_t coordinatesType)
{
    // The header takes 10 bytes and the units, flag and program number 4 + 1 + 4, so the name
    // count starts at byte 19. A test below cuts the section there, so a change to this order has
    // to be followed in that test.
    std::string b = Head("LTXW", version) + Int(2) + Byte(1) + Int(9);
    b += Int(static_cast<int32_t>(names.size()));
    for (const std::string& name : names)
        b += Str(name);
    b += Str("T") + Str("TP") + Int(3) + Int(20) + Int(10) + Int(8000);
    // The cast keeps the bit pattern, so -1 is written as 0xFF and has to come back as -1.
    b += Byte(static_cast<uint8_t>(coordinatesType));
    return b;
}

} // namespace

// The sections are written back to back and loaded in the same order from one stream. A loader
// that takes a byte too many or too few makes the next marker check fail, and the final count of
// zero covers the last section.
TEST(SettingsSections, EverySectionRoundTripsOneAfterAnother)
{
    const Definition definitions[] = {ThreeAxes(), FourAxes(), FiveAxes(), SixAxes()};
    // The two limits differ on purpose; with equal ones a loader that swapped first and second
    // would pass.
    const post::qv5axControlDef control =
        ControlDef(post::qv5axControlDef::LIMIT_180_180, post::qv5axControlDef::LIMIT_0_360);
    const post::qvLTXParam parameters = SampleParameters(qvUnitsFactory::INCH);
    const qvLTXWriterParam settings = Settings(qvUnitsFactory::INCH, -3);

    qvtest::MemoryOutput out;
    for (const Definition& definition : definitions)
        Manager::SaveMachineDefinition(out, *definition);
    Manager::SaveControlDefinition(out, control);
    Manager::SaveTrelixParams(out, parameters);
    Manager::SaveToolParams(out, 123.456);
    Manager::SaveWriterParams(out, settings);

    qvtest::MemoryInput in(out.Bytes());
    for (const Definition& definition : definitions)
    {
        SCOPED_TRACE(definition->GetNumberOfAxes());
        misc::qvAutoPointer<post::qvMachDef> read;
        // The load returns notes about data it had to change. A definition that was just saved
        // must need no such repair, so the list is empty.
        EXPECT_TRUE(Manager::LoadMachineDefinition(in, read).empty());
        ASSERT_FALSE(read.IsNull());
        EXPECT_TRUE(SameDefinition(*read, *definition));
        EXPECT_EQ(read->GetUnits(), definition->GetUnits());
    }
    post::qv5axControlDef readControl;
    EXPECT_TRUE(Manager::LoadControlDefinition(in, readControl).empty());
    EXPECT_EQ(readControl.GetFirstAngleLimit(), post::qv5axControlDef::LIMIT_180_180);
    EXPECT_EQ(readControl.GetSecondAngleLimit(), post::qv5axControlDef::LIMIT_0_360);
    misc::qvAutoPointer<post::qvLTXParam> readParameters;
    EXPECT_TRUE(Manager::LoadTrelixParams(in, readParameters).empty());
    ASSERT_FALSE(readParameters.IsNull());
    EXPECT_TRUE(*readParameters == parameters);
    double toolLength = 0.0;
    Manager::LoadToolParams(in, toolLength);
    EXPECT_EQ(toolLength, 123.456);
    SettingsPointer readSettings;
    Manager::LoadWriterParams(in, readSettings);
    ASSERT_FALSE(readSettings.IsNull());
    ExpectLoadedSettings(*readSettings, settings);
    EXPECT_EQ(in.Left(), 0u);
}

// Pins the byte layout itself, which a round trip can't do: a change made alike in saving and
// loading would still round trip but make existing files unreadable. Cases without a payload
// string have just their ten header bytes compared here.
TEST(SettingsSections, EverySectionStartsWithItsMarkerVersion380AndTwoZeroFlags)
{
    const qvLTXWriterParam settings(qvUnitsFactory::METRIC);
    const struct
    {
        const char* marker;
        std::string bytes;
        std::string payload;
    } cases[] = {
        {"LTXM",
         Saved([](misc::qvBinOutputStream& s) { Manager::SaveMachineDefinition(s, *ThreeAxes()); }),
         ""},
        {"LTXC",
         Saved(
             [](misc::qvBinOutputStream& s)
             {
                 // The payload is the first limit, then the second, four bytes each: LIMIT_0_360
                 // is stored as 1 and NO_LIMIT as 0.
                 Manager::SaveControlDefinition(s, ControlDef(post::qv5axControlDef::LIMIT_0_360,
                                                              post::qv5axControlDef::NO_LIMIT));
             }),
         Int(1) + Int(0)},
        {"LTXP",
         Saved([](misc::qvBinOutputStream& s)
               { Manager::SaveTrelixParams(s, post::qvLTXParam(qvUnitsFactory::METRIC)); }),
         ""},
        {"LTXT", Saved([](misc::qvBinOutputStream& s) { Manager::SaveToolParams(s, -2.5); }),
         Dbl(-2.5)},
        {"LTXW", Saved([&](misc::qvBinOutputStream& s) { Manager::SaveWriterParams(s, settings); }),
         // units, flag, program number, the five default names, the two
         // comments, tool number, start line, increment, speed, type 2
         Int(1) + Byte(0) + Int(1) + Int(5) + Str("X") + Str("Y") + Str("Z") + Str("A") + Str("B") +
             Str("SAMPLE TOOL") + Str("SOME 5 AXIS OPERATION") + Int(1) + Int(10) + Int(5) +
             Int(1000) + Byte(2)},
        {"LTXA",
         Saved(
             [&](misc::qvBinOutputStream& s)
             { Manager::SaveAllLintrexParams(s, *Facade(FourAxes(), MatrixPointer()), settings); }),
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.marker);
        ASSERT_GE(c.bytes.size(), 10u);
        // The version is stored low byte first: 0x7C + 0x01 * 256 = 124 + 256 = 380. The length 4
        // is given explicitly because the literal contains zero bytes, at which a plain C string
        // would end.
        EXPECT_EQ(c.bytes.substr(0, 10), std::string(c.marker) +
                                             std::string("\x7C\x01\x00\x00", 4) +
                                             std::string(2, '\0'));
        if (!c.payload.empty())
        {
            EXPECT_EQ(c.bytes.substr(10), c.payload);
        }
    }
    // The all-parameters section ends with a whole writer-settings section.
    const std::string writer = cases[4].bytes;
    // The indices follow the order of the table above, 4 for LTXW and 5 for LTXA, so a new case
    // belongs at the end.
    const std::string all = cases[5].bytes;
    // The sizes are unsigned, so without this stop a shorter section would make the subtraction
    // below wrap around to a huge offset.
    ASSERT_GT(all.size(), writer.size());
    EXPECT_EQ(all.substr(all.size() - writer.size()), writer);
}

// Gives the loaders a valid section of another kind or a changed marker. The targets start in
// different states, some null and some already filled, so that both an unwanted assignment and an
// unwanted reset would show at the end.
TEST(SettingsSections, AWrongMarkerIs2019AndNothingOfThePayloadIsRead)
{
    const std::string machine =
        Saved([](misc::qvBinOutputStream& s) { Manager::SaveMachineDefinition(s, *FourAxes()); });
    const std::string tool =
        Saved([](misc::qvBinOutputStream& s) { Manager::SaveToolParams(s, 1.0); });
    post::qv5axControlDef control =
        ControlDef(post::qv5axControlDef::LIMIT_0_360, post::qv5axControlDef::LIMIT_0_360);
    misc::qvAutoPointer<post::qvMachDef> definition = ThreeAxes();
    // The raw address is remembered so the test can tell that the pointer still holds the very
    // same object, not an equal new one.
    const post::qvMachDef* const heldDefinition = definition.GetPointer();
    misc::qvAutoPointer<post::qvLTXParam> parameters;
    double toolLength = 8.0;
    SettingsPointer settings;
    FacadePointer facade;
    const struct
    {
        const char* name;
        std::string bytes;
        std::function<void(misc::qvBinInputStream&)> load;
    } cases[] = {
        {"tool parameters from LTXM", machine,
         [&](misc::qvBinInputStream& s) { Manager::LoadToolParams(s, toolLength); }},
        {"machine definition from LTXT", tool,
         [&](misc::qvBinInputStream& s) { Manager::LoadMachineDefinition(s, definition); }},
        {"control definition from LTXM", machine,
         [&](misc::qvBinInputStream& s) { Manager::LoadControlDefinition(s, control); }},
        {"post parameters from LTXT", tool,
         [&](misc::qvBinInputStream& s) { Manager::LoadTrelixParams(s, parameters); }},
        {"writer settings from LTXM", machine,
         [&](misc::qvBinInputStream& s) { Manager::LoadWriterParams(s, settings); }},
        {"all from LTXM", machine,
         [&](misc::qvBinInputStream& s) { Manager::LoadAllLintrexParams(s, facade, settings); }},
        {"machine definition from the job marker", "LTX " + machine.substr(4),
         [&](misc::qvBinInputStream& s) { Manager::LoadMachineDefinition(s, definition); }},
        {"lower-case marker", "ltxm" + machine.substr(4),
         [&](misc::qvBinInputStream& s) { Manager::LoadMachineDefinition(s, definition); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryInput in(c.bytes);
        qvtest::ExpectError<qvLintrexException>([&] { c.load(in); }, 2019, kMarkerText);
        // Just the four marker bytes are consumed. The version behind them has not been read,
        // which also shows that the marker is checked first.
        EXPECT_EQ(in.Left(), c.bytes.size() - 4);
    }
    EXPECT_EQ(toolLength, 8.0);
    EXPECT_EQ(definition.GetPointer(), heldDefinition);
    EXPECT_EQ(control.GetFirstAngleLimit(), post::qv5axControlDef::LIMIT_0_360);
    EXPECT_TRUE(parameters.IsNull());
    EXPECT_TRUE(settings.IsNull());
    EXPECT_TRUE(facade.IsNull());
}

// 381 is the first version too new. 0xFFFFFFFF has the same bits as -1, so a signed comparison
// with 380 would wrongly accept it.
TEST(SettingsSections, VersionsAbove380AreRefusedBeforeThePayload)
{
    double toolLength = 0.0;
    misc::qvAutoPointer<post::qvMachDef> definition;
    post::qv5axControlDef control;
    misc::qvAutoPointer<post::qvLTXParam> parameters;
    SettingsPointer settings;
    FacadePointer facade;
    const struct
    {
        const char* marker;
        std::function<void(misc::qvBinInputStream&)> load;
    } sections[] = {
        {"LTXM", [&](misc::qvBinInputStream& s) { Manager::LoadMachineDefinition(s, definition); }},
        {"LTXC", [&](misc::qvBinInputStream& s) { Manager::LoadControlDefinition(s, control); }},
        {"LTXP", [&](misc::qvBinInputStream& s) { Manager::LoadTrelixParams(s, parameters); }},
        {"LTXT", [&](misc::qvBinInputStream& s) { Manager::LoadToolParams(s, toolLength); }},
        {"LTXW", [&](misc::qvBinInputStream& s) { Manager::LoadWriterParams(s, settings); }},
        {"LTXA",
         [&](misc::qvBinInputStream& s) { Manager::LoadAllLintrexParams(s, facade, settings); }},
    };
    for (const auto& section : sections)
        for (const uint32_t version : {381u, 999u, 0xFFFFFFFFu})
        {
            SCOPED_TRACE(testing::Message() << section.marker << " " << version);
            const std::string payload(200, '\x01');
            qvtest::MemoryInput in(std::string(section.marker) + Int(int32_t(version)) + payload);
            qvtest::ExpectError<qvLintrexException>([&] { section.load(in); }, 2027, kVersionText);
            // Marker and version are gone, 8 bytes, and the rest is untouched. The two flag bytes
            // count as part of the rest here, so the refusal comes before they are read.
            EXPECT_EQ(in.Left(), payload.size());
        }
    // Only the all-parameters section knows a lower bound.
    qvtest::MemoryInput old(Head("LTXA", 10) + std::string(200, '\x01'));
    // Too old gives the same code and text as too new. The tool section below carries the same
    // version 10 and still loads its 5.5.
    qvtest::ExpectError<qvLintrexException>(
        [&] { Manager::LoadAllLintrexParams(old, facade, settings); }, 2027, kVersionText);
    qvtest::MemoryInput oldTool(Head("LTXT", 10) + Dbl(5.5));
    Manager::LoadToolParams(oldTool, toolLength);
    EXPECT_EQ(toolLength, 5.5);
    EXPECT_TRUE(facade.IsNull());
    EXPECT_TRUE(settings.IsNull());
}

TEST(SettingsSections, HandWrittenSectionsOfOlderVersionsReadTheirGatedFields)
{
    // The versions lie on both sides of the format changes checked below: angle limits are stored
    // from 50 on, and the axis kind is present in 183 and 361 but not in 18 and 50.
    for (const uint32_t version : {18u, 50u, 183u, 361u})
    {
        SCOPED_TRACE(testing::Message() << "version " << version);
        // Machine definitions of 18 and 50 have no kind: 5 axes.
        const std::string definitionBytes =
            version < 109 ? OldFiveAxisDefinition(version) : FourAxisDefinition(version);
        // All five sections carry the same version and share one stream, so reading a field that
        // the version does not have, or skipping one it has, shifts whatever follows.
        const std::string bytes = Head("LTXM", version) + definitionBytes + Head("LTXC", version) +
                                  kernel_file_bytes::Control(version) + Head("LTXP", version) +
                                  Parameters(version) + Head("LTXT", version) + Dbl(-7.25) +
                                  WriterSection(version, {"U", "V", "W"}, -1);
        qvtest::MemoryInput in(bytes);

        misc::qvAutoPointer<post::qvMachDef> definition;
        Manager::LoadMachineDefinition(in, definition);
        ASSERT_FALSE(definition.IsNull());
        EXPECT_EQ(definition->GetNumberOfAxes(),
                  version < 109 ? post::qvMachDef::AXES_5 : post::qvMachDef::AXES_4);
        EXPECT_EQ(definition->GetUnits(),
                  version < 109 ? qvUnitsFactory::METRIC : qvUnitsFactory::INCH);

        // Starts with limits that differ from NO_LIMIT. For version 18, which stores no limits,
        // the load therefore has to set NO_LIMIT itself and can't just leave the object alone.
        post::qv5axControlDef control =
            ControlDef(post::qv5axControlDef::LIMIT_0_360, post::qv5axControlDef::LIMIT_0_360);
        Manager::LoadControlDefinition(in, control);
        EXPECT_EQ(control.GetFirstAngleLimit(), version >= 50 ? post::qv5axControlDef::LIMIT_180_180
                                                              : post::qv5axControlDef::NO_LIMIT);
        EXPECT_EQ(control.GetSecondAngleLimit(), version >= 50 ? post::qv5axControlDef::LIMIT_0_360
                                                               : post::qv5axControlDef::NO_LIMIT);

        misc::qvAutoPointer<post::qvLTXParam> parameters;
        Manager::LoadTrelixParams(in, parameters);
        ASSERT_FALSE(parameters.IsNull());
        ExpectParameters(*parameters, version);

        double toolLength = 0.0;
        Manager::LoadToolParams(in, toolLength);
        EXPECT_EQ(toolLength, -7.25);

        SettingsPointer settings;
        Manager::LoadWriterParams(in, settings);
        ASSERT_FALSE(settings.IsNull());
        EXPECT_EQ(settings->GetUnits(), qvUnitsFactory::INCH);
        EXPECT_TRUE(settings->GetOutputAbsoluteMachineCoordsFlag());
        EXPECT_EQ(settings->GetProgNo(), 9);
        // Three names instead of the default five show that the stored count decides how many
        // names are read.
        EXPECT_EQ(settings->GetAxisNames(), (Names{"U", "V", "W"}));
        EXPECT_EQ(settings->GetToolPathComment(), "TP");
        EXPECT_EQ(settings->GetSpindleSpeed(), 8000);
        EXPECT_EQ(settings->GetOutputCoordinatesType(), -1);
        EXPECT_EQ(in.Left(), 0u) << "bytes left unread";
    }
}

// -128 and 127 are the ends of what one signed byte can hold, so both must survive the round trip.
TEST(SettingsSections, WriterSettingsKeepTheirStoredFieldsOnly)
{
    for (const qvUnitsFactory::Units units : {qvUnitsFactory::METRIC, qvUnitsFactory::INCH})
        for (const int32_t type : {-128, -1, 0, 2, 100, 127})
        {
            SCOPED_TRACE(testing::Message() << "units " << units << ", type " << type);
            const qvLTXWriterParam saved = Settings(units, type);
            qvtest::MemoryInput in(
                Saved([&](misc::qvBinOutputStream& s) { Manager::SaveWriterParams(s, saved); }));
            // The target already holds metric settings. For the inch cases the load has to replace
            // the units and also the precision default that depends on them, 5 instead of 3.
            SettingsPointer read(new qvLTXWriterParam(qvUnitsFactory::METRIC));
            Manager::LoadWriterParams(in, read);
            ExpectLoadedSettings(*read, saved);
            EXPECT_EQ(in.Left(), 0u);
        }
}

// 128 and -129 are the first values outside a signed byte. 255 would fit an unsigned one but read
// back as -1, and the low byte of 1 << 20 is 0, so plain truncation would silently turn it into
// type 0.
TEST(SettingsSections, ACoordinatesTypeBeyondOneByteIsRefusedBeforeAnythingIsWritten)
{
    for (const int32_t type : {128, -129, 255, 1 << 20})
    {
        SCOPED_TRACE(type);
        const qvLTXWriterParam settings = Settings(qvUnitsFactory::METRIC, type);
        qvtest::MemoryOutput out;
        qvtest::ExpectError<misc::qvException>([&] { Manager::SaveWriterParams(out, settings); }, 0,
                                               "Output coordinates type does not fit in one byte.");
        qvtest::ExpectError<misc::qvException>(
            [&] {
                Manager::SaveAllLintrexParams(out, *Facade(ThreeAxes(), MatrixPointer()), settings);
            },
            0, "Output coordinates type does not fit in one byte.");
        // Both saves used this stream. In the all-parameters section the writer settings come
        // last, so the type has to be checked before the marker and the other parts go out;
        // otherwise half a section would be left behind.
        EXPECT_TRUE(out.Bytes().empty());
    }
}

// Breaks the section in three ways: a repeated name, a count of a million names with no data
// behind it, and an end of data in the closing type byte, when the fields before it have been
// read.
TEST(SettingsSections, RefusedWriterSettingsLeaveTheTargetAsItWas)
{
    const struct
    {
        const char* name;
        std::string bytes;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"duplicate names", WriterSection(380, {"X", "Y", "X"}, 0), 5004,
         "Duplicate axis name found."},
        {"count beyond the data", WriterSection(380, {"X"}, 0).substr(0, 19) + Int(1000000), 2018,
         ""},
        {"cut in the last field", WriterSection(380, {"X", "Y"}, 0).substr(0, 60), 2018, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryInput in(c.bytes);
        // Both pointers share one object. The address comparison below finds a replaced target,
        // and the name comparison finds an object that was partly overwritten in place.
        const SettingsPointer held(new qvLTXWriterParam(qvUnitsFactory::METRIC));
        SettingsPointer target = held;
        try
        {
            Manager::LoadWriterParams(in, target);
            // Reaching this line means that the broken section was accepted. The failure is
            // recorded and the checks on the target still run.
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), c.code);
            // The message is compared just for the cases that name one; for data that ends too
            // early the code 2018 is enough.
            if (!c.text.empty())
            {
                EXPECT_EQ(e.GetErrorMessage(), c.text);
            }
        }
        EXPECT_EQ(target.GetPointer(), held.GetPointer());
        EXPECT_EQ(target->GetAxisNames(), (Names{"X", "Y", "Z", "A", "B"}));

        // Inside an all-parameters section neither target changes.
        const std::string block = Saved(
            [](misc::qvBinOutputStream& s)
            {
                Manager::SaveAllLintrexParams(s, *Facade(FiveAxes(), MatrixPointer()),
                                              qvLTXWriterParam(qvUnitsFactory::METRIC));
            });
        // Has to use the same settings as the block above, because its length is used to cut the
        // writer section off the end of that block.
        const std::string writer =
            Saved([](misc::qvBinOutputStream& s)
                  { Manager::SaveWriterParams(s, qvLTXWriterParam(qvUnitsFactory::METRIC)); });
        // The parts in front of the writer settings are valid, so the failure comes at the very
        // end of the load. The facade must still be null then, which means that neither target may
        // be assigned until everything has been read.
        qvtest::MemoryInput all(block.substr(0, block.size() - writer.size()) + c.bytes);
        FacadePointer facade;
        EXPECT_THROW(Manager::LoadAllLintrexParams(all, facade, target), misc::qvException);
        EXPECT_TRUE(facade.IsNull());
        EXPECT_EQ(target.GetPointer(), held.GetPointer());
    }
}

// Covers a facade with and without a matrix, as the saved form has to keep that difference. The
// writer settings follow it in the stream, so a matrix read wrongly would also spoil them or leave
// bytes over.
TEST(SettingsSections, AllParametersGiveAFacadeAndWriterSettings)
{
    const struct
    {
        const char* name;
        Definition definition;
        MatrixPointer matrix;
    } cases[] = {
        {"3 axes without matrix", ThreeAxes(), MatrixPointer()},
        {"5 axes with matrix", FiveAxes(), SampleMatrix(10, 20, 30)},
        {"6 axes with matrix", SixAxes(), SampleMatrix(-1, 0, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FacadePointer saved = Facade(c.definition, c.matrix);
        const qvLTXWriterParam settings = Settings(qvUnitsFactory::INCH, 5);
        qvtest::MemoryInput in(Saved([&](misc::qvBinOutputStream& s)
                                     { Manager::SaveAllLintrexParams(s, *saved, settings); }));
        FacadePointer facade;
        SettingsPointer readSettings;
        EXPECT_TRUE(Manager::LoadAllLintrexParams(in, facade, readSettings).empty());
        EXPECT_EQ(in.Left(), 0u);
        ASSERT_FALSE(facade.IsNull());
        ASSERT_FALSE(readSettings.IsNull());
        ExpectSameFacade(*facade, *saved);
        ExpectLoadedSettings(*readSettings, settings);
    }
}

// A version-100 definition with the spindle along the second rotary axis is
// repaired on reading; the note of that comes back from the load.
TEST(SettingsSections, LoadsReturnTheNotesOfTheirReaders)
{
    // The first and third vectors are both (0, 0, 1), which is the clash to be repaired. Both
    // lower angle limits come before the upper ones: -360 and -100, then 360 and 100.
    const std::string definition = Int(1) + Int(1) + Pt(0, 0, 1) + Pt(1, 0, 0) + Pt(0, 0, 1) +
                                   Pt(0, 0, 0) + Pt(0, 0, 0) + Dbl(-360) + Dbl(-100) + Dbl(360) +
                                   Dbl(100) + Pt(-700, -700, -700) + Pt(700, 700, 700);
    qvtest::MemoryInput in(Head("LTXM", 100) + definition);
    misc::qvAutoPointer<post::qvMachDef> read;
    const cadcam::LostDataList notes = Manager::LoadMachineDefinition(in, read);
    // Stops the test if there is no note, because the next line reads the first element.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].m_code, 5);
    EXPECT_EQ(in.Left(), 0u);

    // The same definition in an all-parameters section of version 100.
    const std::string block =
        definition + kernel_file_bytes::Control(100) + Pt(1, 2, 3) + Dbl(150) + Parameters(100);
    // Inside this section the definition, control and parameters follow each other without markers
    // of their own, while the writer settings keep their full header. Version 100 is new enough
    // for the lower bound that refuses version 10.
    qvtest::MemoryInput all(Head("LTXA", 100) + block +
                            WriterSection(100, {"X", "Y", "Z", "A", "B"}, 2));
    FacadePointer facade;
    SettingsPointer settings;
    const cadcam::LostDataList allNotes = Manager::LoadAllLintrexParams(all, facade, settings);
    // The note arises in the nested definition, so the outer load has to pass it on, and do so
    // once.
    ASSERT_EQ(allNotes.size(), 1u);
    EXPECT_EQ(allNotes[0].m_code, 5);
    EXPECT_EQ(all.Left(), 0u);
    ASSERT_FALSE(facade.IsNull());
    // Version 100 stores no axis kind, so the definition has to come out as a 5-axis one here too.
    EXPECT_EQ(facade->GetMachDef().GetNumberOfAxes(), post::qvMachDef::AXES_5);
}

} // namespace test_settings_sections
