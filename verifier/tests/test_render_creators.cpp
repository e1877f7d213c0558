/*
 * Checks the functions that create workpieces, triangulators and renderers, and those that reset
 * drawing defaults and log verification results. The creator tests compare the exact class behind
 * the filled pointer and its reference count, first for each creator alone, then through the
 * choosers that go by field model, and with the debug setting that selects the dexel block
 * renderer. The log tests write result vectors to memory, compare the bytes and read them back, in
 * a plain and a compact form. Failing calls must leave the caller's pointers, the output and the
 * target vector as they were.
 */
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/render/qvv3OrthoWorkpieceRenderer.h"
#include "verifier/render/qvv3OrthoWorkpieceRendererDebug.h"
#include "verifier/render/qvv3OrthoWorkpieceRendererKR.h"
#include "verifier/render/qvv3OrthoWorkpieceTriangulator.h"
#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/render/qvvROAMTriangulator.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace test_render_creators
{

namespace
{

using Verifier::qvvTriangulator;
using Verifier::qvvWorkpiece;
using Verifier::qvvWorkpieceRenderer;
using Results = qvVeskanVerifier::VerificationResultVector;

// Dereferencing inside typeid gives the class of the object, not that of the pointer. A null
// pointer is handled first, since typeid would throw std::bad_typeid; void then matches none of
// the expected classes.
template <class T> std::type_index TypeOf(const misc::qvAutoPointer<T>& pointer)
{
    if (pointer.IsNull())
        return typeid(void);
    return typeid(*pointer.GetPointer());
}

// Exact classes: the debug renderer derives from the marching-cubes one, so
// a dynamic_cast would not tell them apart.
std::type_index DexelBlockRendererNow()
{
    misc::qvAutoPointer<qvvWorkpieceRenderer> renderer;
    Verifier::CreateDexelBlockRenderer(renderer);
    return TypeOf(renderer);
}

// Only 0 and 1 select a renderer of their own. The other values tried, including a negative one,
// lead to the debug renderer.
TEST(RenderCreators, DexelBlockRendererFollowsTheDebugSetting)
{
    // No settings file: the built-in default 1.
    EXPECT_EQ(std::type_index(typeid(Verifier::qvv3OrthoWorkpieceRendererKR)),
              DexelBlockRendererNow());

    const struct
    {
        const char* value;
        std::type_index expected;
    } cases[] = {
        {"0", typeid(Verifier::qvv3OrthoWorkpieceRenderer)},
        {"1", typeid(Verifier::qvv3OrthoWorkpieceRendererKR)},
        {"2", typeid(Verifier::qvv3OrthoWorkpieceRendererDebug)},
        {"-1", typeid(Verifier::qvv3OrthoWorkpieceRendererDebug)},
        {"7", typeid(Verifier::qvv3OrthoWorkpieceRendererDebug)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Lives for one round of the loop, so each value is in force for a single creation and the
        // next round starts from the defaults.
        qvvtest::ScopedDebugSettings settings(
            std::string("[DebugEngine]\nOrthoUseTriangulatorToRender=") + c.value + "\n");
        EXPECT_EQ(c.expected, DexelBlockRendererNow());
    }
    // Read at every creation: the defaults are back once the file is gone.
    EXPECT_EQ(std::type_index(typeid(Verifier::qvv3OrthoWorkpieceRendererKR)),
              DexelBlockRendererNow());
}

TEST(RenderCreators, EachCreatorFillsTheCallersPointerAlone)
{
    struct Case
    {
        const char* name;
        // Runs the creator on a pointer that holds another object of the
        // family.
        std::function<void()> check;
    };
    // Copying the seed makes two owners of one object. After the call the seed must be alone again
    // and the new object must have the caller's pointer as its only owner. An ASSERT that fails
    // leaves just this lambda, so the other creators are still checked.
    auto checkOne = [](auto creator, std::type_index expected, const auto& seed)
    {
        auto pointer = seed;
        ASSERT_EQ(2, seed.GetCount());
        // The addresses are compared, not the objects: the creator has to return the very pointer
        // it was given, so that calls can be chained.
        EXPECT_EQ(&pointer, &creator(pointer));
        EXPECT_EQ(expected, TypeOf(pointer));
        EXPECT_EQ(1, pointer.GetCount());
        // The caller's old object was let go.
        EXPECT_EQ(1, seed.GetCount());
    };
    using WP = misc::qvAutoPointer<qvvWorkpiece>;
    using TP = misc::qvAutoPointer<qvvTriangulator>;
    using RP = misc::qvAutoPointer<qvvWorkpieceRenderer>;
    // The seeds are shared by all cases. This works because each check ends with the seed's count
    // back at 1, which the next one requires. Some seeds have the same class as the expected
    // result; there the count is what shows that the object was replaced.
    const WP workpieceSeed(new Verifier::qvvFieldWorkpiece());
    const TP triangulatorSeed(new Verifier::qvvROAMTriangulator());
    const RP rendererSeed(new Verifier::qvvSimpleTriangulator());

    // The lambdas refer to the seeds and to checkOne by reference, so they may only run inside
    // this test.
    const Case cases[] = {
        {"CreateFieldWorkpiece",
         [&] {
             checkOne(Verifier::CreateFieldWorkpiece, typeid(Verifier::qvvFieldWorkpiece),
                      workpieceSeed);
         }},
        {"CreateExtFieldWorkpiece",
         [&]
         {
             checkOne(Verifier::CreateExtFieldWorkpiece, typeid(Verifier::qvvExtFieldWorkpiece),
                      workpieceSeed);
         }},
        {"CreateDexelBlockWorkpiece",
         [&]
         {
             checkOne(Verifier::CreateDexelBlockWorkpiece, typeid(Verifier::qvvExtFieldWorkpiece),
                      workpieceSeed);
         }},
        {"CreateFieldTriangulator",
         [&]
         {
             checkOne(Verifier::CreateFieldTriangulator, typeid(Verifier::qvvROAMTriangulator),
                      triangulatorSeed);
         }},
        {"CreateExtFieldTriangulator",
         [&]
         {
             checkOne(Verifier::CreateExtFieldTriangulator,
                      typeid(Verifier::qvvExtTriangulatorMarchingSegments), triangulatorSeed);
         }},
        {"CreateDexelBlockTriangulator",
         [&]
         {
             checkOne(Verifier::CreateDexelBlockTriangulator,
                      typeid(Verifier::qvv3OrthoWorkpieceTriangulator), triangulatorSeed);
         }},
        {"CreateFieldRenderer",
         [&]
         {
             checkOne(Verifier::CreateFieldRenderer, typeid(Verifier::qvvSimpleTriangulator),
                      rendererSeed);
         }},
        {"CreateExtFieldRenderer",
         [&]
         {
             checkOne(Verifier::CreateExtFieldRenderer, typeid(Verifier::qvvExtWorkpieceRenderer),
                      rendererSeed);
         }},
        {"CreateDexelBlockRenderer",
         [&]
         {
             checkOne(Verifier::CreateDexelBlockRenderer,
                      typeid(Verifier::qvv3OrthoWorkpieceRendererKR), rendererSeed);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(RenderCreators, ExtFieldWorkpiecesGetTheirViewCount)
{
    // Both creators make the same class, so only HasThreeViews tells the results apart. The second
    // call replaces the object of the first in the same pointer. The cast to a reference throws if
    // the class is wrong, which also fails the test.
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    Verifier::CreateExtFieldWorkpiece(workpiece);
    EXPECT_FALSE(dynamic_cast<Verifier::qvvExtFieldWorkpiece&>(*workpiece).HasThreeViews());
    Verifier::CreateDexelBlockWorkpiece(workpiece);
    EXPECT_TRUE(dynamic_cast<Verifier::qvvExtFieldWorkpiece&>(*workpiece).HasThreeViews());
}

struct FieldModelCase
{
    // A plain int, as the choosers take one; that also lets another test pass numbers that are not
    // a field model.
    int model;
    std::type_index workpiece;
    // Only looked at for an extended field workpiece. The plain field has no such property, and
    // its false is never compared.
    bool threeViews;
    std::type_index triangulator;
    std::type_index renderer;
};

TEST(RenderCreators, EveryFieldModelGetsItsTriangulatorAndRenderer)
{
    const FieldModelCase cases[] = {
        {qvVeskanVerifier::QVV_FM_FIELD, typeid(Verifier::qvvFieldWorkpiece), false,
         typeid(Verifier::qvvROAMTriangulator), typeid(Verifier::qvvSimpleTriangulator)},
        {qvVeskanVerifier::QVV_FM_EXTFIELD, typeid(Verifier::qvvExtFieldWorkpiece), false,
         typeid(Verifier::qvvExtTriangulatorMarchingSegments),
         typeid(Verifier::qvvExtWorkpieceRenderer)},
        {qvVeskanVerifier::QVV_FM_DEXELBLOCK, typeid(Verifier::qvvExtFieldWorkpiece), true,
         typeid(Verifier::qvv3OrthoWorkpieceTriangulator),
         typeid(Verifier::qvv3OrthoWorkpieceRendererKR)},
    };
    for (const FieldModelCase& c : cases)
    {
        SCOPED_TRACE(c.model);
        misc::qvAutoPointer<qvvWorkpiece> workpiece;
        ASSERT_EQ(&workpiece, &Verifier::CreateWorkpiece(workpiece, c.model));
        EXPECT_EQ(c.workpiece, TypeOf(workpiece));
        EXPECT_EQ(1, workpiece.GetCount());
        // The cast gives null for the plain field workpiece, which skips the view check without
        // failing.
        if (const auto* ext = dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(workpiece.GetPointer()))
        {
            EXPECT_EQ(c.threeViews, ext->HasThreeViews());
        }
        // The workpiece is the only owner of its triangulator and renderer.
        EXPECT_EQ(c.triangulator, TypeOf(workpiece->GetTriangulator()));
        // A count of 1 also requires the getter to hand out a reference, because a returned copy
        // would be counted as a second owner.
        EXPECT_EQ(1, workpiece->GetTriangulator().GetCount());
        EXPECT_EQ(c.renderer, TypeOf(workpiece->GetRenderer()));
        EXPECT_EQ(1, workpiece->GetRenderer().GetCount());

        // The two choosers alone give the same kinds.
        misc::qvAutoPointer<qvvTriangulator> triangulator;
        // Called on empty pointers without a workpiece, so this also shows that the choosers do
        // not depend on one being created first.
        EXPECT_EQ(&triangulator, &Verifier::CreateTriangulatorForFieldModel(triangulator, c.model));
        EXPECT_EQ(c.triangulator, TypeOf(triangulator));
        misc::qvAutoPointer<qvvWorkpieceRenderer> renderer;
        EXPECT_EQ(&renderer, &Verifier::CreateRendererForFieldModel(renderer, c.model));
        EXPECT_EQ(c.renderer, TypeOf(renderer));
    }
}

TEST(RenderCreators, DexelBlockWorkpieceTakesTheRendererOfTheSetting)
{
    // The setting has to pass through CreateWorkpiece and the renderer chooser, not just through
    // the creator itself. The default value 1 is already covered by the table of field models.
    const struct
    {
        const char* value;
        std::type_index expected;
    } cases[] = {{"0", typeid(Verifier::qvv3OrthoWorkpieceRenderer)},
                 {"2", typeid(Verifier::qvv3OrthoWorkpieceRendererDebug)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        qvvtest::ScopedDebugSettings settings(
            std::string("[DebugEngine]\nOrthoUseTriangulatorToRender=") + c.value + "\n");
        misc::qvAutoPointer<qvvWorkpiece> workpiece;
        Verifier::CreateWorkpiece(workpiece, qvVeskanVerifier::QVV_FM_DEXELBLOCK);
        EXPECT_EQ(c.expected, TypeOf(workpiece->GetRenderer()));
    }
}

TEST(RenderCreators, UnknownFieldModelsAreNotImplementedInEveryChooser)
{
    // All three pointers are filled first. With empty ones, a chooser that cleared its pointer
    // before failing would go unnoticed.
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    Verifier::CreateWorkpiece(workpiece, qvVeskanVerifier::QVV_FM_FIELD);
    misc::qvAutoPointer<qvvTriangulator> triangulator;
    Verifier::CreateFieldTriangulator(triangulator);
    misc::qvAutoPointer<qvvWorkpieceRenderer> renderer;
    Verifier::CreateFieldRenderer(renderer);
    // Raw addresses add no owner, so the count of 1 checked at the end stays meaningful.
    const void* const before[] = {workpiece.GetPointer(), triangulator.GetPointer(),
                                  renderer.GetPointer()};

    const std::function<void(int)> choosers[] = {
        [&](int model) { Verifier::CreateWorkpiece(workpiece, model); },
        [&](int model) { Verifier::CreateTriangulatorForFieldModel(triangulator, model); },
        [&](int model) { Verifier::CreateRendererForFieldModel(renderer, model); },
    };
    // None of these numbers is a known field model. Each goes through all three choosers before
    // the pointers are compared.
    for (int model : {0, 4, -1})
    {
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(testing::Message() << "model " << model << " chooser " << i);
            try
            {
                choosers[i](model);
                // Records the failure without throwing, so the handler below is not entered and
                // the remaining choosers still run.
                ADD_FAILURE() << "no error";
            }
            catch (const misc::qvException& e)
            {
                // The error has code 0, so only the message tells it from others.
                EXPECT_EQ(0u, e.GetErrorCode());
                EXPECT_EQ("NOT_IMPLEMENTED", e.GetErrorMessage());
            }
        }
        EXPECT_EQ(before[0], workpiece.GetPointer());
        EXPECT_EQ(before[1], triangulator.GetPointer());
        EXPECT_EQ(before[2], renderer.GetPointer());
        EXPECT_EQ(1, workpiece.GetCount());
    }
}

TEST(RenderCreators, DrawingDefaultsResetTheTurningSettingsOnly)
{
    // Declared before the settings object and removed after it, so the ini file exists for as long
    // as the settings are in use.
    qvtest::TempFolder folder;
    const std::string path = folder.File("DoduzuvoVozovo.ini");
    // Each key of the turning section gets a value other than its default; otherwise the reset
    // would change nothing and the checks below would pass without it. The two keys of the other
    // section also differ from their defaults or from what a reset might write.
    qvtest::WriteFileBytes(path, "[DebugEngine]\n"
                                 "Heal=0\n"
                                 "OrthoUseTriangulatorToRender=5\n"
                                 "[Turning]\n"
                                 "LogMesh=1\n"
                                 "LogPoly=1\n"
                                 "FailFast=1\n"
                                 "TurnDebugNailsOn=1\n"
                                 "TurnDebugPolyOn=1\n"
                                 "MeshTransparency=0.5\n"
                                 "DebugNailsColor=ABC\n"
                                 "DebugPolyColor=12\n"
                                 "DrawTracePolygon=1\n");
    qvvEngineDebug settings(folder.Path());
    settings.ReadIniFile(path);
    // The file was read: the reset below has something to undo.
    ASSERT_TRUE(settings.LogMesh);
    // Colours are read as hexadecimal digits without a prefix: ABC becomes 0xABC.
    ASSERT_EQ(0xABC, settings.DebugNailsColor);
    ASSERT_TRUE(settings.TurningDrawTracePolygon);

    Verifier::InitDebugDrawingDefaults(settings);
    EXPECT_FALSE(settings.LogMesh);
    EXPECT_FALSE(settings.LogPoly);
    EXPECT_FALSE(settings.FailFast);
    EXPECT_FALSE(settings.TurnDebugNailsOn);
    EXPECT_FALSE(settings.TurnDebugPolyOn);
    EXPECT_EQ(0.0, settings.MeshTransparency);
    // The defaults are 0x0000FF and 0xFF0000 in the same notation as the file, so they differ from
    // the ABC and 12 written there.
    EXPECT_EQ(255, settings.DebugNailsColor);
    EXPECT_EQ(0xFF0000, settings.DebugPolyColor);
    EXPECT_FALSE(settings.TurningDrawTracePolygon);
    // Keys of the other section keep what the file said.
    EXPECT_FALSE(settings.Heal);
    // The value is kept exactly as read, although 5 is none of the renderer's own two choices.
    EXPECT_EQ(5, settings.OrthoUseTriangulatorToRender);
}

// The move and tool ids are set to values other than a result's defaults. Reading back -1 and
// INT32_MIN thus proves that the log does not carry them.
Results::value_type Result(int32_t mask, bool cut, float moveId = 3.5f, int32_t toolId = 17)
{
    Results::value_type result;
    result.m_collisionMask = mask;
    result.m_cut = cut;
    result.m_moveId = moveId;
    result.m_toolId = toolId;
    return result;
}

// The bytes are taken while the writer still exists, so everything has to reach the output during
// the call and not when the writer is destroyed.
std::string Written(const Results& results, bool compact)
{
    qvtest::MemoryOutput output;
    misc::qvBOBasicTypes writer(output, compact);
    Verifier::WriteVerificationResultVector(writer, results);
    return output.Bytes();
}

TEST(RenderCreators, ResultVectorIsLoggedAndReadBack)
{
    // The log holds a count and then, for each result, the mask and one byte for the cut flag.
    // Count and mask take 4 bytes each in the plain form and 2 in the compact one, low byte first.
    // Two results thus need 4 + 2 * 5 = 14 or 2 + 2 * 3 = 8 bytes. The strings are given their
    // lengths because they contain zero bytes, at which they would otherwise end.
    const struct
    {
        const char* name;
        bool compact;
        Results results;
        std::string bytes;
    } cases[] = {
        {"empty", false, {}, std::string("\x00\x00\x00\x00", 4)},
        {"empty compact", true, {}, std::string("\x00\x00", 2)},
        // Count 2; mask 5, cut; mask 0x01020304, not cut.
        {"plain",
         false,
         {Result(5, true), Result(0x01020304, false)},
         std::string("\x02\x00\x00\x00"
                     "\x05\x00\x00\x00\x01"
                     "\x04\x03\x02\x01\x00",
                     14)},
        // A negative mask is a bit pattern in 4 bytes and comes back whole.
        {"negative",
         false,
         {Result(-5, false)},
         std::string("\x01\x00\x00\x00\xFB\xFF\xFF\xFF\x00", 9)},
        // Count 2; masks 65535 and 3 in 2 bytes each.
        {"compact",
         true,
         {Result(65535, false), Result(3, true)},
         std::string("\x02\x00"
                     "\xFF\xFF\x00"
                     "\x03\x00\x01",
                     8)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = Written(c.results, c.compact);
        EXPECT_EQ(c.bytes, bytes);

        qvtest::MemoryInput input(bytes);
        // The reader must be told the same form as the writer; nothing in the bytes says which one
        // was used.
        misc::qvBIBasicTypes reader(input, c.compact, false, false);
        // Appended behind what the target holds.
        Results target = {Result(9, true, 1.0f, 2)};
        Verifier::ReadVerificationResultVector(reader, target);
        // Nothing may be left over, as whatever follows in a log would then be read from the wrong
        // place.
        EXPECT_EQ(0u, input.Left());
        // Has to be an ASSERT, because the loop below reads target[i + 1] and would go past the
        // end of a shorter vector.
        ASSERT_EQ(c.results.size() + 1, target.size());
        EXPECT_EQ(9, target[0].m_collisionMask);
        EXPECT_EQ(2, target[0].m_toolId);
        for (size_t i = 0; i < c.results.size(); ++i)
        {
            SCOPED_TRACE(i);
            const auto& read = target[i + 1];
            EXPECT_EQ(c.results[i].m_collisionMask, read.m_collisionMask);
            EXPECT_EQ(c.results[i].m_cut, read.m_cut);
            // Not in the log: the defaults of a result.
            EXPECT_EQ(-1.0f, read.m_moveId);
            EXPECT_EQ(INT32_MIN, read.m_toolId);
        }
    }
}

TEST(RenderCreators, CompactLogRefusesValuesThatDoNotFit)
{
    // Two bytes hold 0 to 65535. The first case has a valid result before the bad one, and in the
    // last one each mask fits and only the count of 65536 is too large.
    const struct
    {
        const char* name;
        Results results;
        const char* message;
        int32_t bound;
    } cases[] = {
        {"mask above",
         {Result(1, true), Result(65536, true)},
         "Given value (65536.000000) is greater than allowed max value (65535.000000)",
         misc::qvBaseRangeException::ABOVE_MAXIMUM},
        {"negative mask",
         {Result(-1, false)},
         "Given value (-1.000000) is less than allowed min value (0.000000)",
         misc::qvBaseRangeException::BELOW_MINIMUM},
        {"count above", Results(65536, Result(0, false)),
         "Given value (65536.000000) is greater than allowed max value (65535.000000)",
         misc::qvBaseRangeException::ABOVE_MAXIMUM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryOutput output;
        misc::qvBOBasicTypes writer(output, true);
        try
        {
            Verifier::WriteVerificationResultVector(writer, c.results);
            ADD_FAILURE() << "no error";
        }
        catch (const misc::qvRangeException<double>& e)
        {
            EXPECT_EQ(c.message, e.GetErrorMessage());
            EXPECT_EQ(c.bound, e.GetBoundIndicator());
        }
        // Refused before the first byte: the log stays in step.
        EXPECT_EQ("", output.Bytes());
    }
    // The same values fit the full form.
    EXPECT_EQ(9u, Written({Result(-1, false)}, false).size());
    // 4 bytes for the count and 5 for each of the 65536 results, 327684 in all.
    EXPECT_EQ(4u + 65536u * 5u, Written(Results(65536, Result(0, false)), false).size());
}

TEST(RenderCreators, ShortResultLogThrowsAndAppendsNothing)
{
    // Each log ends at a different point: within the count, before the second element, and between
    // a mask and its flag. The last one announces 4294967295 elements but brings one, so reserving
    // memory for the count up front could fail with another error than the expected one.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no count", std::string("\x02\x00", 2)},
        // Count 2, one whole element.
        {"missing element", std::string("\x02\x00\x00\x00\x05\x00\x00\x00\x01", 9)},
        // Count 1, mask without its flag.
        {"missing flag", std::string("\x01\x00\x00\x00\x05\x00\x00\x00", 8)},
        // A huge count is not trusted before its elements are read.
        {"huge count", std::string("\xFF\xFF\xFF\xFF\x05\x00\x00\x00\x01", 9)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryInput input(c.bytes);
        misc::qvBIBasicTypes reader(input, false, false, false);
        // One element is there beforehand, so the size check at the end would notice both an
        // appended result and a cleared vector.
        Results target = {Result(9, true)};
        try
        {
            Verifier::ReadVerificationResultVector(reader, target);
            ADD_FAILURE() << "no error";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(2018u, e.GetErrorCode());
            EXPECT_EQ("Unexpected end of binary log stream!", e.GetErrorMessage());
        }
        // Two of the logs contain a complete first result, yet it must not show up in the target:
        // either all results are appended or none.
        EXPECT_EQ(1u, target.size());
    }
}

} // namespace

} // namespace test_render_creators
