/*
 * Checks that what the writers pack comes back unchanged through the launcher's archive reader.
 * Each parameterized case packs the same sources with qvPresentationWriter or a Python script,
 * compares the directory with checksums and streams worked out apart from the reader, then
 * extracts everything and compares bytes, progress and parameters. The script runs in either case,
 * because it writes the manifest the extracted files are checked with. Single tests cover an
 * explicit archive start, the checksum, the command line program and the names the writer refuses.
 */
#include "launcher/qvSolidArchive.h"
#include "launcher/qvSolidArchiveParameters.h"
#include "launcher/tests/qvArchiveFixtures.h"
#include "outside/presentation/qvPresentationWriter.h"

#include "foundation/misc/qvException.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace test_archive_round_trips
{
namespace
{

// A file to pack: its entry name and its bytes.
struct Source
{
    std::u16string name;
    std::string bytes;
};

// The ten parameter strings, empty and non-ASCII ones among them.
pack::qvPresentationParameters SampleParameters()
{
    pack::qvPresentationParameters parameters;
    parameters.m_mode = 3;
    parameters.m_deleteFlag = 1;
    // In stored order. The seventh ends in U+1D538, which takes two UTF-16 units, so a count of
    // characters would differ from the count of units that is stored.
    parameters.m_strings = {u"",
                            u"Pr\u00E4sentation \u2713",
                            u"Extrahiere nach: ",
                            u"Extrahiere: ",
                            u"Fortschritt Insgesamt",
                            u"Ok",
                            u"Abbrechen \U0001D538",
                            u"C:\\Benutzer\\J\u00FCrgen\\Pr\u00E4sentation.exe",
                            u"qvveskanpresentation",
                            u"-ncFile= -machDef=Maschine_\u00D6lwanne.xml"};
    return parameters;
}

std::string JsonText(const std::string& utf8)
{
    std::string out = "\"";
    // Unsigned, so that a byte such as 0xC3 compares as 195. As a signed char it would be negative
    // and be escaped as a control character.
    for (unsigned char c : utf8)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            // An escape takes six characters and a terminator.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Who writes the presentation under test. The two Python values differ in the layout asked of the
// script: PYTHON gives "shipped", PYTHON_DIRECTORY_FIRST gives "directory-first".
enum class Writer
{
    OURS,
    PYTHON,
    PYTHON_DIRECTORY_FIRST
};

// Used in the test names, where gtest takes letters, digits and underscores but no spaces or
// hyphens.
std::string WriterName(Writer writer)
{
    switch (writer)
    {
    case Writer::OURS:
        return "Ours";
    case Writer::PYTHON:
        return "Python";
    case Writer::PYTHON_DIRECTORY_FIRST:
        return "PythonDirectoryFirst";
    }
    return "";
}

// Writes the sources into a folder, then the presentation with the chosen
// writer; the Python writer also lists every entry's sha256 in the manifest.
class Presentation
{
public:
    Presentation(Writer writer, const std::vector<Source>& sources, bool withParameters)
        : m_path(m_root.File("presentation")), m_manifest(m_root.File("manifest"))
    {
        // The sources get a folder of their own, so an entry named "launcher" or "manifest" would
        // not overwrite the files of that name beside it.
        std::filesystem::create_directory(m_root.File("sources"));
        const std::string launcher = m_root.File("launcher");
        qvtest::WriteFileBytes(launcher, qvtest::kLauncherImage);
        std::vector<std::string> paths;
        for (const Source& source : sources)
        {
            // paths[i] belongs to sources[i]; RunPython pairs them by index.
            paths.push_back(m_root.File("sources/" + qvtest::Utf8(source.name)));
            qvtest::WriteFileBytes(paths.back(), source.bytes);
        }
        // The Python writer always runs: its manifest checks both outputs.
        RunPython(writer, launcher, writer == Writer::OURS ? std::string() : m_path, sources, paths,
                  withParameters);
        // AddFile takes the entry names from the file names, so its conversion from UTF-8 is
        // tested as well. The parameters go in last, which is where NamesOf and ExpectDirectory
        // look for them.
        if (writer == Writer::OURS)
        {
            pack::qvPresentationWriter ours(launcher, m_path);
            for (const std::string& path : paths)
                ours.AddFile(path);
            if (withParameters)
                ours.AddEntry(u"parameters.bin", pack::WriteParameters(SampleParameters()));
            ours.Finish();
        }
    }

    const std::string& Path() const { return m_path; }
    std::u16string Path16() const { return qvtest::Utf16(m_path); }
    std::string Folder(const std::string& name) const { return m_root.File(name); }

    // Python's sha256 of each extracted file against the sources'.
    bool Check(const std::string& folder) const
    {
        return qvtest::RunProgram({QV_PYTHON, QV_PYTHON_WRITER, "check", m_manifest, folder}) == 0;
    }

private:
    // Describes the job in a JSON file and runs the script on it. An empty output becomes null, as
    // the constructor passes it when qvPresentationWriter is to write the presentation and the
    // script is needed for the manifest alone.
    void RunPython(Writer writer, const std::string& launcher, const std::string& output,
                   const std::vector<Source>& sources, const std::vector<std::string>& paths,
                   bool withParameters)
    {
        std::string job =
            "{\"launcher\": " + JsonText(launcher) +
            ", \"output\": " + (output.empty() ? "null" : JsonText(output)) +
            ", \"manifest\": " + JsonText(m_manifest) + ", \"layout\": " +
            (writer == Writer::PYTHON_DIRECTORY_FIRST ? "\"directory-first\"" : "\"shipped\"");
        if (withParameters)
        {
            // The same values that qvPresentationWriter gets, so one expectation serves all
            // writers.
            const pack::qvPresentationParameters parameters = SampleParameters();
            job += ", \"parameters\": {\"mode\": " + std::to_string(parameters.m_mode) +
                   ", \"delete\": " + std::to_string(parameters.m_deleteFlag) + ", \"strings\": [";
            for (size_t i = 0; i < parameters.m_strings.size(); ++i)
                job += (i == 0 ? "" : ", ") + JsonText(qvtest::Utf8(parameters.m_strings[i]));
            job += "]}";
        }
        job += ", \"files\": [";
        // The std::string is needed: without it the line would try to add two character pointers.
        for (size_t i = 0; i < sources.size(); ++i)
            job += std::string(i == 0 ? "" : ", ") + "[" + JsonText(qvtest::Utf8(sources[i].name)) +
                   ", " + JsonText(paths[i]) + "]";
        job += "]}";
        const std::string jobFile = m_root.File("job.json");
        qvtest::WriteFileBytes(jobFile, job);
        // ASSERT_EQ needs a function that returns void and leaves only that function. The
        // constructor goes on after a failure, which is why the test asks HasFatalFailure once the
        // object is built.
        ASSERT_EQ(0, qvtest::RunProgram({QV_PYTHON, QV_PYTHON_WRITER, "write", jobFile}));
    }

    // Must stay the first member: the constructor builds the two paths below from it, and members
    // are initialised in the order they are declared.
    qvtest::TempFolder m_root;
    std::string m_path;
    std::string m_manifest;
};

// The names in the order the directory must have them, with parameters.bin behind the sources.
std::vector<std::u16string> NamesOf(const std::vector<Source>& sources, bool withParameters)
{
    std::vector<std::u16string> names;
    for (const Source& source : sources)
        names.push_back(source.name);
    if (withParameters)
        names.push_back(u"parameters.bin");
    return names;
}

// Every directory value against the sources and the stored bytes read apart.
void ExpectDirectory(const Presentation& presentation, const std::vector<Source>& sources,
                     bool withParameters, bool contiguous)
{
    // kFindStart leaves it to the reader to find the archive behind the launcher's bytes; the
    // ExplicitStart test passes the offset instead.
    pack::qvSolidArchive archive(presentation.Path16(), pack::qvSolidArchive::kFindStart);
    std::vector<std::string> contents;
    for (const Source& source : sources)
        contents.push_back(source.bytes);
    if (withParameters)
        contents.push_back(pack::WriteParameters(SampleParameters()));
    const std::vector<std::u16string> names = NamesOf(sources, withParameters);
    const auto& entries = archive.GetEntries();
    // names, contents and entries are indexed together below, so a wrong count has to end the
    // check here.
    ASSERT_EQ(names.size(), entries.size());

    const std::string file = qvtest::ReadFileBytes(presentation.Path());
    // Less the terminating zero, this is the launcher's length and so the file offset of the
    // archive's header.
    const size_t start = sizeof(qvtest::kLauncherImage) - 1;
    ASSERT_EQ(qvtest::kLauncherImage, file.substr(0, start));
    // The first stream follows the 12-byte header, and next then moves to the end of each stream.
    // With stored sizes of 30 and 20 the entries would start at 12 and 42.
    uint64_t next = 12;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(qvtest::Utf8(names[i]));
        EXPECT_EQ(names[i], entries[i].m_name);
        // The length counts UTF-16 units: U+1D538 followed by "xis.txt" has 2 + 7 = 9, though it
        // shows as eight characters.
        EXPECT_EQ(names[i].size(), entries[i].m_nameLength);
        EXPECT_EQ(contents[i].size(), entries[i].m_size);
        EXPECT_EQ(qvtest::ZlibCrc32(contents[i]), entries[i].m_crc);
        // With the directory in front, the first stream need not start at 12, so the positions are
        // left out. The other values are still compared.
        if (contiguous)
        {
            EXPECT_EQ(next, entries[i].m_offset);
        }
        // Added in 64 bits, so the sum cannot wrap at 4 GiB.
        next = entries[i].m_offset + uint64_t(entries[i].m_storedSize);
        // Directory offsets count from the archive's header, so the launcher's length is added to
        // find the bytes in the file.
        const std::string stored =
            file.substr(start + entries[i].m_offset, entries[i].m_storedSize);
        EXPECT_EQ(qvtest::ZlibCrc32(stored), entries[i].m_storedCrc);
        // Exactly the expected size: a stream that holds more makes uncompress fail for lack of
        // room.
        std::string inflated(contents[i].size(), '\0');
        uLongf size = inflated.size();
        ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &size,
                                   reinterpret_cast<const Bytef*>(stored.data()), stored.size()));
        EXPECT_EQ(contents[i], inflated);
    }
}

// Extraction gives every file with its bytes and reports once per entry.
void ExpectExtraction(const Presentation& presentation, const std::vector<Source>& sources,
                      bool withParameters)
{
    const std::string folder = presentation.Folder("out");
    std::filesystem::create_directory(folder);
    qvtest::RecordingProgress progress;
    {
        pack::qvSolidArchive archive(presentation.Path16(), pack::qvSolidArchive::kFindStart);
        archive.ExtractAll(qvtest::Utf16(folder), &progress);
    }
    // This check goes by the digests the script put in the manifest, the loop after it by the
    // bytes in memory.
    EXPECT_TRUE(presentation.Check(folder));
    for (const Source& source : sources)
        EXPECT_EQ(source.bytes, qvtest::ReadFileBytes(folder + "/" + qvtest::Utf8(source.name)));

    // An entry is reported with the share of uncompressed bytes finished before it, in
    // ten-thousandths and rounded down. Two entries of 1 and 2 bytes give 0, then floor(1 / 3 *
    // 10000) = 3333, and the closing report gives 10000 with an empty name.
    std::vector<std::pair<int, std::u16string>> expected;
    uint64_t total = 0;
    for (const Source& source : sources)
        total += source.bytes.size();
    if (withParameters)
        total += pack::WriteParameters(SampleParameters()).size();
    uint64_t done = 0;
    for (const Source& source : sources)
    {
        // When all entries are empty the total is 0; the expected position is then 0 and nothing
        // is divided.
        expected.emplace_back(
            total == 0 ? 0 : static_cast<int>(std::floor(double(done) / double(total) * 10000)),
            source.name);
        done += source.bytes.size();
    }
    // No test for a zero total is needed here, because parameters.bin itself has at least its
    // signature, mode, flag and string counts.
    if (withParameters)
        expected.emplace_back(static_cast<int>(std::floor(double(done) / double(total) * 10000)),
                              u"parameters.bin");
    // Expected even when there are no entries, where it is the one report made.
    expected.emplace_back(10000, u"");
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 10000}}), progress.ranges);
    EXPECT_EQ(expected, progress.positions);
}

// One case of the suite. The sources are given as a function, so listing the cases costs no
// content; the thirteen megabytes are made when their case runs.
struct RoundTrip
{
    // Becomes part of the test's name, so it must be unique and hold letters, digits or
    // underscores.
    const char* label;
    // also with the directory in front of the data
    bool reordered;
    // Made when the case runs, not when the cases are listed.
    std::function<std::vector<Source>()> sources;
    bool withParameters;
};

std::vector<Source> ShippedShape()
{
    // 43 entries as a presentation saved by the core holds them, the last
    // being parameters.bin (added by the writer).
    std::vector<Source> sources;
    // These ten, the 17 axes, the bitmap and the 14 further files make the 42 expected at the end;
    // a file added to one of the lists changes that count.
    const std::u16string named[] = {u"qvveskanpresentation",    u"libqvVeskApp.so",
                                    u"libqvVeskDefGui.so",      u"libqvVeskOperationBuilder.so",
                                    u"libqvVerifier.so",        u"libqvVerifierGui.so",
                                    u"libqvVerifierGui_res.so", u"libqvsimutil.so",
                                    u"libLintrex.so",           u"Fr\u00E4smaschine.xml"};
    // The list's length is read before the push, so the sizes run 3000, 3100 and on to 3900.
    // Different sizes make two swapped entries show in the directory check.
    for (const std::u16string& name : named)
        sources.push_back({name, qvtest::MakeContent(3000 + 100 * sources.size(), 11)});
    for (int i = 0; i < 17; ++i)
        sources.push_back({u"Achse_" + qvtest::Utf16(std::to_string(i)) + u"_\u00DC.stl",
                           qvtest::MakeContent(2000 + 37 * i, 100 + i)});
    // Equal bytes compress to far fewer than 4096, so a stored size mistaken for the real one
    // would show.
    sources.push_back({u"Tisch.bmp", std::string(4096, '\x7F')});
    const std::u16string rest[] = {u"qvVeskan_res.so",   u"presentation.ini",  u"simulation.sim",
                                   u"runtime1.manifest", u"runtime2.manifest", u"runtime3.manifest",
                                   u"libstdc++.so.6",    u"libgcc_s.so.1",     u"libgomp.so.1",
                                   u"libmfc.so",         u"libc_rt.so",        u"libz.so.1",
                                   u"default.layout",    u"gui_settings.ini"};
    for (const std::u16string& name : rest)
        sources.push_back({name, qvtest::MakeContent(500 + 10 * sources.size(), 5)});
    // With parameters.bin, 43.
    EXPECT_EQ(42u, sources.size());
    return sources;
}

// The flag after the label asks for the directory-first layout too, the last one for
// parameters.bin. OnlyEmptyEntries has no parameters, which keeps its total at 0; NonAsciiNames
// goes up to a character of two UTF-16 units; ThirteenMegabytes packs 13 * 1048576 = 13631488
// bytes in one entry.
std::vector<RoundTrip> RoundTrips()
{
    using Sources = std::vector<Source>;
    return {
        {"NoEntries", true, [] { return Sources(); }, false},
        {"EmptyEntry", false,
         [] {
             return Sources{{u"empty.txt", ""}, {u"after.txt", "after"}};
         },
         true},
        {"OnlyEmptyEntries", false,
         [] {
             return Sources{{u"a", ""}, {u"b", ""}};
         },
         false},
        {"NonAsciiNames", true,
         []
         {
             return Sources{{u"\u00D6lwanne.stl", "solid a\n"},
                            {u"\u0396\u03B5\u03CD\u03C2.bmp", "BM"},
                            {u"\u65E5\u672C.xml", "<m/>"},
                            {u"\U0001D538xis.txt", "astral"}};
         },
         true},
        {"ThirteenMegabytes", false,
         [] {
             return Sources{{u"libqvVeskApp.so", qvtest::MakeContent(13u << 20, 3)}};
         },
         true},
        {"ShippedShape", true, ShippedShape, true},
    };
}

// gtest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Otherwise a failing case would be shown as raw bytes.
void PrintTo(const RoundTrip& trip, std::ostream* out)
{
    *out << trip.label;
}

void PrintTo(Writer writer, std::ostream* out)
{
    *out << WriterName(writer);
}

// Six cases with two writers, and a third run for the three marked as reordered: 6 * 2 + 3 = 15
// tests. A tuple holds its own copy of the case, as the list looped over is gone afterwards.
std::vector<std::tuple<Writer, RoundTrip>> Combinations()
{
    std::vector<std::tuple<Writer, RoundTrip>> combinations;
    for (const RoundTrip& trip : RoundTrips())
    {
        combinations.emplace_back(Writer::OURS, trip);
        combinations.emplace_back(Writer::PYTHON, trip);
        if (trip.reordered)
            combinations.emplace_back(Writer::PYTHON_DIRECTORY_FIRST, trip);
    }
    return combinations;
}

// Holds nothing, since each test builds its own Presentation in its own temporary folder.
class ArchiveRoundTrips : public ::testing::TestWithParam<std::tuple<Writer, RoundTrip>>
{
};

TEST_P(ArchiveRoundTrips, SameBytesValuesAndProgress)
{
    const Writer writer = std::get<0>(GetParam());
    const RoundTrip& trip = std::get<1>(GetParam());
    // Made once and used for packing and for both checks, so all of them see the same bytes.
    const std::vector<Source> sources = trip.sources();
    const Presentation presentation(writer, sources, trip.withParameters);
    // Stops here if the script failed, before anything tries to open a presentation that may not
    // exist.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ExpectDirectory(presentation, sources, trip.withParameters,
                    writer != Writer::PYTHON_DIRECTORY_FIRST);
    ExpectExtraction(presentation, sources, trip.withParameters);

    if (trip.withParameters)
    {
        pack::qvSolidArchiveParameters parameters(presentation.Path16(), nullptr);
        parameters.Load();
        const pack::qvPresentationParameters written = SampleParameters();
        EXPECT_EQ(written.m_mode, parameters.GetMode());
        EXPECT_EQ(written.m_deleteFlag, parameters.GetDeleteFlag());
        const std::u16string read[] = {
            parameters.GetFolder(),     parameters.GetTitle(),        parameters.GetFolderLabel(),
            parameters.GetEntryLabel(), parameters.GetOverallLabel(), parameters.GetOkText(),
            parameters.GetCancelText(), parameters.GetProgram(),      parameters.GetArguments()};
        // For each string in read, its index in m_strings. Index 7, the saved path, is left out,
        // so read[7], the program, is compared with string 8 counted from 0.
        const size_t kept[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(written.m_strings[kept[i]], read[i]) << "string " << kept[i] + 1;
        // The path the archive was opened by, not the saved path held among the strings.
        EXPECT_EQ(presentation.Path16(), parameters.GetArchivePath());
        EXPECT_TRUE(parameters.GetFileList().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Launcher, ArchiveRoundTrips, ::testing::ValuesIn(Combinations()),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, RoundTrip>>& info) {
                             // Writer and label together are unique, as gtest requires:
                             // "Ours_NoEntries", "Python_NoEntries" and so on.
                             return WriterName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).label;
                         });

// An explicit start skips the trailer.
TEST(ArchiveRoundTrip, ExplicitStart)
{
    const Presentation presentation(Writer::OURS, {{u"a.txt", "alpha"}}, false);
    const int start = sizeof(qvtest::kLauncherImage) - 1;
    std::string bytes = qvtest::ReadFileBytes(presentation.Path());
    // The last eight bytes are "PAKF" and the archive's size. Overwriting the four letters spoils
    // the trailer but keeps the file's length, so the opening below can only succeed without it.
    bytes.replace(bytes.size() - 8, 4, "XXXX");
    qvtest::WriteFileBytes(presentation.Path(), bytes);
    pack::qvSolidArchive archive(presentation.Path16(), start);
    std::string content;
    archive.FindEntry(u"a.txt", content);
    EXPECT_EQ("alpha", content);
    try
    {
        // One byte too far on, the header's letters are not where they are expected.
        pack::qvSolidArchive wrong(presentation.Path16(), start + 1);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Invalid archive", e.GetErrorMessage());
    }
}

TEST(ArchiveRoundTrip, Crc32)
{
    // The well-known check value of CRC-32 for these nine digits; another polynomial or bit order
    // would give a different number.
    EXPECT_EQ(0xCBF43926u, pack::qvSolidArchive::Crc32("123456789", 9));
    EXPECT_EQ(0u, pack::qvSolidArchive::Crc32("", 0));
}

// The program: files and parameters in, one presentation out.
TEST(ArchiveRoundTrip, QvpackProgram)
{
    qvtest::TempFolder root;
    qvtest::WriteFileBytes(root.File("launcher"), qvtest::kLauncherImage);
    qvtest::WriteFileBytes(root.File("M\u00E4schine.xml"), "<machine/>");
    qvtest::WriteFileBytes(root.File("empty"), "");
    const std::string output = root.File("presentation");
    // Four of the parameters are given. The others must come out empty, which the comparison of
    // the whole parameters.bin further down shows.
    ASSERT_EQ(0,
              qvtest::RunProgram({QV_QVPACK, "--launcher", root.File("launcher"), "--output",
                                  output, "--mode", "2", "--delete", "0", "--title", "T\u00EFtel",
                                  "--program", "qvveskanpresentation", "--file",
                                  root.File("M\u00E4schine.xml"), "--file", root.File("empty")}));
    pack::qvSolidArchiveParameters parameters(qvtest::Utf16(output), nullptr);
    parameters.Load();
    EXPECT_EQ(2, parameters.GetMode());
    EXPECT_EQ(0, parameters.GetDeleteFlag());
    EXPECT_EQ(u"T\u00EFtel", parameters.GetTitle());
    EXPECT_EQ(u"qvveskanpresentation", parameters.GetProgram());
    EXPECT_EQ(u"", parameters.GetFolder());

    const std::string folder = root.File("out");
    std::filesystem::create_directory(folder);
    // The presentation was written without a folder, so the target has to be set before
    // extracting.
    parameters.SetFolder(qvtest::Utf16(folder));
    parameters.ExtractAll();
    EXPECT_EQ((std::set<std::string>{"M\u00E4schine.xml", "empty", "parameters.bin"}),
              qvtest::ListFolder(folder));
    EXPECT_EQ("<machine/>", qvtest::ReadFileBytes(folder + "/M\u00E4schine.xml"));
    // Builds the expected bytes from the defaults plus the four given values; index 1 is the title
    // and index 8 the program.
    EXPECT_EQ(pack::WriteParameters(
                  []
                  {
                      pack::qvPresentationParameters p;
                      p.m_mode = 2;
                      p.m_deleteFlag = 0;
                      p.m_strings[1] = u"T\u00EFtel";
                      p.m_strings[8] = u"qvveskanpresentation";
                      return p;
                  }()),
              qvtest::ReadFileBytes(folder + "/parameters.bin"));

    // A second file of the same name is refused and leaves no output.
    const std::string refused = root.File("refused");
    EXPECT_EQ(
        1, qvtest::RunProgram({QV_QVPACK, "--launcher", root.File("launcher"), "--output", refused,
                               "--file", root.File("empty"), "--file", root.File("empty")}));
    EXPECT_FALSE(std::filesystem::exists(refused));
    // A full listing, so a temporary file left beside the refused output would show here as well.
    EXPECT_EQ((std::set<std::string>{"launcher", "M\u00E4schine.xml", "empty", "out",
                                     "out/M\u00E4schine.xml", "out/empty", "out/parameters.bin",
                                     "presentation"}),
              qvtest::ListFolder(root.Path()));
}

} // namespace
} // namespace test_archive_round_trips

namespace test_archive_round_trips
{
namespace
{

// The writer refuses what the launcher would refuse, and leaves nothing.
TEST(PresentationWriter, RefusesNamesAndLeavesNoOutput)
{
    qvtest::TempFolder root;
    qvtest::WriteFileBytes(root.File("launcher"), qvtest::kLauncherImage);
    // Two names with a path separator, an empty one and a duplicate, each with the exact message.
    const struct
    {
        std::u16string name;
        const char* text;
    } cases[] = {
        {u"../x", "\"../x\" cannot be the name of an extracted file"},
        {u"a\\b", "\"a\\b\" cannot be the name of an extracted file"},
        {u"", "\"\" cannot be the name of an extracted file"},
        {u"taken", "two entries are named \"taken\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        {
            pack::qvPresentationWriter writer(root.File("launcher"), root.File("out"));
            // Makes the duplicate possible, and means that the writer has already written an entry
            // when it refuses the next.
            writer.AddEntry(u"taken", "x");
            try
            {
                writer.AddEntry(c.name, "y");
                ADD_FAILURE() << "nothing thrown";
            }
            catch (const misc::qvException& e)
            {
                EXPECT_EQ(c.text, e.GetErrorMessage());
            }
        }
        // The writer went out of scope without Finish, so its destructor must have removed the
        // temporary file from this folder.
        EXPECT_EQ((std::set<std::string>{"launcher"}), qvtest::ListFolder(root.Path()));
    }
}

} // namespace
} // namespace test_archive_round_trips
