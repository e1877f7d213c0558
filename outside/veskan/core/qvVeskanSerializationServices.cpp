/*
 * Turns a simulation's operations and tool-path graphic into one string of bytes and back. Storing
 * builds the whole string in a Writer before it opens the file. Retrieving loads the whole file,
 * checks its mark and version, then lets one Reader move forward through the rest. The fields
 * carry no tags, so each reading function must take them in exactly the order and width in which
 * its writing counterpart put them; a change on one side needs the same change on the other and a
 * new version. Data that does not fit the form ends in a misc::qvException.
 */
#include "outside/veskan/core/qvVeskanSerializationServices.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <vector>

#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBITools.h"
#include "foundation/tools/qvBOTools.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"
#include "outside/veskan/model/qvToolPathGraphic.h"
#include "outside/veskan/model/qvVeskanSimulation.h"

namespace
{

// The stored form, little-endian throughout:
//   mark (8 bytes), version (u32), operation count (u32), the operations.
// Texts are a u32 length and the bytes; counts are u32. An operation is its
// header axis text, axis names, number (i64), comment, tools, transforms
// (name and 16 doubles by rows), mountings and tool jobs (two texts each),
// stop positions (u32 each), then a posted-path flag (u8) and, with it, the
// move count, the axis count and the moves: the values (f32 each), flags
// (u8: 1 rapid, 2 second flag), feed rate, spindle speed, time (f32),
// kind (i32), name and (version 2) the move's attributes: a count, then each
// as a kind (u8: 1 thread, 2 informative lines, 3 kept parts) with its data.
// A tool is its name, comment, number (i64), profile tolerance (f64) and the
// byte count of its tool record (0: no tool object) with the record in the
// form of the binary tool writers. Version 2 ends with a graphic flag (u8)
// and, with it, the tool-path graphic: units (i32), flag (u8) and its parts.
const char kMark[8] = {'Q', 'V', 'S', 'I', 'M', 'O', 'B', 'J'};
constexpr uint32_t kVersion = 2;
// Files of the first version have no attributes and no graphic.
constexpr uint32_t kFirstVersion = 1;

// The fewest bytes each kind of entry takes, to bound counts.
constexpr uint64_t kTextBytes = 4;
// 41 bytes: an operation whose texts and lists are all empty still stores their counts, its number
// and the posted-path flag. A bound set too high would make Reader::Count reject good files.
constexpr uint64_t kOperationBytes = 4 + 4 + 8 + 4 + 4 + 4 + 4 + 4 + 4 + 1;
constexpr uint64_t kToolBytes = 4 + 4 + 8 + 8 + 4;
constexpr uint64_t kTransformBytes = 4 + 16 * 8;
constexpr uint64_t kPairBytes = 2 * kTextBytes;
constexpr uint64_t kStopBytes = 4;
// 21 bytes: flags, feed rate, spindle speed, time, kind and the length of the name. The attribute
// count of version 2 is left out because the bound must hold for version 1 as well.
constexpr uint64_t kMoveFixedBytes = 1 + 4 + 4 + 4 + 4 + kTextBytes;
constexpr uint64_t kValueBytes = 4;
// The kind and one count, which is the smallest case: an informative or kept-parts attribute
// without entries. A thread attribute takes 18 bytes.
constexpr uint64_t kAttributeBytes = 1 + 4;
constexpr uint64_t kPointBytes = 3 * 4;
constexpr uint64_t kColorBytes = 4 + 3 * 4 + 1;
// 53 bytes: the counts of points and colours, the counts of the further point lists (3 * 4), two
// integers, the triple, the single value, two more integers and the flag.
constexpr uint64_t kPartBytes = 4 + 4 + 3 * 4 + 4 + 4 + 3 * 4 + 4 + 4 + 4 + 1;
constexpr uint8_t kThreadAttribute = 1;
constexpr uint8_t kInfoAttribute = 2;
constexpr uint8_t kKeepPartsAttribute = 3;
constexpr uint8_t kRapidFlag = 1;
constexpr uint8_t kSecondFlag = 2;
constexpr size_t kMatrixSize = 4;

// Collects a tool record in memory, because its byte count has to be stored ahead of it.
class MemoryOutput : public misc::qvBinOutputStream
{
public:
    void Write(const void* buffer, uint64_t& count) override
    {
        m_bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    }
    std::string m_bytes;
};

// Feeds a stored tool record to the binary tool reader. It keeps only a reference, so the string
// must outlive it.
class MemoryInput : public misc::qvBinInputStream
{
public:
    explicit MemoryInput(const std::string& bytes) : m_bytes(bytes) {}
    void Read(void* buffer, uint64_t& count) override
    {
        // Checked before anything is copied, so a request is met in full or not at all. The
        // position never exceeds the size, so the subtraction cannot wrap.
        if (count > m_bytes.size() - m_at)
            throw misc::qvException(0, "The tool record ends too early.", nullptr);
        std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(count));
        m_at += static_cast<size_t>(count);
    }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

class Writer
{
public:
    // Copies the value's bytes as they lie in memory, so the output is little-endian on a
    // little-endian host. Callers name T explicitly to fix the stored width whatever type the
    // argument has.
    template <class T> void Put(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_bytes.append(bytes, sizeof(T));
    }
    void Count(size_t count)
    {
        // Without this test the cast would cut the count short: 4294967296 entries would be stored
        // as 0.
        if (count > UINT32_MAX)
            throw misc::qvException(0, "A simulation too large to store.", nullptr);
        Put<uint32_t>(static_cast<uint32_t>(count));
    }
    void Text(const std::string& text)
    {
        Count(text.size());
        m_bytes += text;
    }
    std::string m_bytes;
};

// Walks the stored bytes from front to back, and checks what is left before each step. Both
// strings are held by reference and must outlive the reader.
class Reader
{
public:
    Reader(const std::string& bytes, const std::string& path) : m_bytes(bytes), m_path(path) {}

    uint64_t Left() const { return m_bytes.size() - m_at; }
    template <class T> T Get()
    {
        if (Left() < sizeof(T))
            Fail("ends too early");
        T value;
        // Copied rather than read through a cast pointer, because texts of any length leave the
        // position unaligned.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // A count of entries of at least the given size each.
    uint32_t Count(uint64_t entryBytes)
    {
        const uint32_t count = Get<uint32_t>();
        // Callers size vectors with the result, so a damaged count must be caught before memory is
        // reserved for it. A count of 1000 tools needs at least 28000 bytes to follow. The product
        // is formed in 64 bits and cannot overflow.
        if (uint64_t(count) * entryBytes > Left())
            Fail("is corrupt: a count exceeds the bytes left");
        return count;
    }
    std::string Text()
    {
        // With one byte per entry, Count has already made sure that the whole text is there, so
        // substr cannot come back shorter than length.
        const uint32_t length = Count(1);
        std::string text = m_bytes.substr(m_at, length);
        m_at += length;
        return text;
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw misc::qvException(0, "The stored simulation " + m_path + " " + what + ".", nullptr);
    }

private:
    const std::string& m_bytes;
    const std::string& m_path;
    size_t m_at = 0;
};

void WriteTool(Writer& out, const cadcam::qvEnrichedTool& tool)
{
    out.Text(tool.GetName());
    out.Text(tool.GetComment());
    out.Put<int64_t>(tool.GetNumber());
    out.Put<double>(tool.GetProfileTolerance());
    // Stays empty when there is no tool object; ReadTool takes an empty record to mean just that
    // and leaves its pointer null.
    std::string record;
    if (!tool.GetTool().IsNull())
    {
        MemoryOutput bytes;
        cadcam::qvBOTools(bytes, false).WriteTool(*tool.GetTool());
        record = bytes.m_bytes;
    }
    out.Text(record);
}

cadcam::qvEnrichedTool ReadTool(Reader& in)
{
    const std::string name = in.Text();
    const std::string comment = in.Text();
    const long number = static_cast<long>(in.Get<int64_t>());
    const double tolerance = in.Get<double>();
    const std::string record = in.Text();
    misc::qvAutoPointer<cadcam::qvTool> tool;
    if (!record.empty())
    {
        // The tool reader's exceptions do not name the stored file, so they are caught and thrown
        // again through Fail, which adds its path.
        try
        {
            MemoryInput bytes(record);
            cadcam::LostDataList notes;
            cadcam::qvBICadcamTypes2 reader(bytes, cadcam::kMaxBinaryVersion, false, notes, false,
                                            false);
            reader.ReadTool(tool, 0);
            // Bytes left over mean that the reader and the record disagree on the layout, even if
            // a tool came out.
            if (bytes.Left() != 0 || tool.IsNull())
                in.Fail("is corrupt: a tool record has bytes left");
        }
        catch (const misc::qvException& e)
        {
            in.Fail("holds a tool that cannot be read: " + e.GetErrorMessage());
        }
    }
    return cadcam::qvEnrichedTool(tool, name, comment, number, tolerance);
}

typedef veskan::qvToolPathGraphic<float> Graphic;

// Writes one attribute by its kind.
class AttributeWriter : public qvExtendedMoveAttributeVisitor
{
public:
    explicit AttributeWriter(Writer& out) : m_out(out) {}

    void Visit(qvThreadAttribute& attribute) override
    {
        // The cast selects the const overload, which does the writing; without it this function
        // would call itself without end.
        Visit(static_cast<const qvThreadAttribute&>(attribute));
    }
    void Visit(const qvThreadAttribute& attribute) override
    {
        // The kind goes first in each overload, since ReadAttributes chooses by it how to read the
        // data that follows.
        m_out.Put<uint8_t>(kThreadAttribute);
        m_out.Put<double>(attribute.GetFirstValue());
        m_out.Put<double>(attribute.GetSecondValue());
        // The first flag is bit 0 and the second bit 1, so both together give 3, the largest value
        // that ReadAttributes accepts.
        m_out.Put<uint8_t>((attribute.GetFirstFlag() ? 1 : 0) |
                           (attribute.GetSecondFlag() ? 2 : 0));
    }
    void Visit(const qvAdditionalInfoAttribute& attribute) override
    {
        m_out.Put<uint8_t>(kInfoAttribute);
        m_out.Count(
            static_cast<size_t>(std::distance(attribute.GetTableBegin(), attribute.GetTableEnd())));
        for (auto line = attribute.GetTableBegin(); line != attribute.GetTableEnd(); ++line)
        {
            // Each line stores its own cell count, so lines may differ in length.
            m_out.Count(line->size());
            for (const std::string& cell : *line)
                m_out.Text(cell);
        }
    }
    void Visit(const qvKeepPartsAttribute& attribute) override
    {
        m_out.Put<uint8_t>(kKeepPartsAttribute);
        m_out.Count(attribute.GetPoints().size());
        for (const cadcam::qvTPoint3d<float>& p : attribute.GetPoints())
            WritePoint(p);
    }
    void Visit(const qvExtendedMoveAttribute&) override
    {
        // Skipping the attribute is no choice: WriteAttributes has already stored the count, and
        // the reader would take the bytes after the list for the missing entry.
        throw misc::qvException(0, "A move attribute of no known kind cannot be stored.", nullptr);
    }

    void WritePoint(const cadcam::qvTPoint3d<float>& p)
    {
        m_out.Put<float>(p.x);
        m_out.Put<float>(p.y);
        m_out.Put<float>(p.z);
    }

private:
    Writer& m_out;
};

void WriteAttributes(Writer& out, const cadcam::qvEnrichedPostedMove::AttributeList& attributes)
{
    out.Count(attributes.size());
    AttributeWriter writer(out);
    for (const misc::qvAutoPointer<qvExtendedMoveAttribute>& attribute : attributes)
    {
        if (attribute.IsNull())
            throw misc::qvException(0, "An empty move attribute cannot be stored.", nullptr);
        // The attribute answers by calling the Visit overload for its own type, so no kind is
        // tested here.
        attribute->AcceptVisitor(writer);
    }
}

cadcam::qvTPoint3d<float> ReadPoint(Reader& in)
{
    // Read in separate statements because the order in which function arguments are evaluated is
    // not fixed; three Get calls inside the constructor call could mix up the coordinates.
    const float x = in.Get<float>();
    const float y = in.Get<float>();
    const float z = in.Get<float>();
    return cadcam::qvTPoint3d<float>(x, y, z);
}

cadcam::qvEnrichedPostedMove::AttributeList ReadAttributes(Reader& in)
{
    cadcam::qvEnrichedPostedMove::AttributeList attributes;
    // The count is read once, in the loop's initializer; n then runs down to zero.
    for (uint32_t n = in.Count(kAttributeBytes); n > 0; --n)
    {
        const uint8_t kind = in.Get<uint8_t>();
        if (kind == kThreadAttribute)
        {
            const double first = in.Get<double>();
            const double second = in.Get<double>();
            const uint8_t flags = in.Get<uint8_t>();
            if (flags > 3)
                in.Fail("is corrupt: a thread attribute has unknown flags");
            qvThreadAttribute* thread = new qvThreadAttribute(first, second);
            attributes.emplace_back(thread);
            thread->SetFirstFlag((flags & 1) != 0);
            thread->SetSecondFlag((flags & 2) != 0);
        }
        else if (kind == kInfoAttribute)
        {
            qvAdditionalInfoAttribute* info = new qvAdditionalInfoAttribute;
            // The list takes the attribute before its lines are read, because a damaged line makes
            // the reader throw and a bare pointer would then leak.
            attributes.emplace_back(info);
            for (uint32_t lines = in.Count(4); lines > 0; --lines)
            {
                std::vector<std::string> line(in.Count(kTextBytes));
                for (std::string& cell : line)
                    cell = in.Text();
                info->AddLine(line);
            }
        }
        else if (kind == kKeepPartsAttribute)
        {
            // Here the points are read first and the attribute is created last, so a failure in
            // between leaves nothing to release.
            std::vector<cadcam::qvTPoint3d<float>> points(in.Count(kPointBytes));
            for (cadcam::qvTPoint3d<float>& p : points)
                p = ReadPoint(in);
            attributes.emplace_back(new qvKeepPartsAttribute(points));
        }
        else
        {
            // The length of an unknown kind's data is not stored, so the entry cannot be skipped
            // and reading has to stop.
            in.Fail("is corrupt: a move attribute has the unknown kind " + std::to_string(kind));
        }
    }
    return attributes;
}

void WritePoints(Writer& out, const Graphic::PointList& points)
{
    out.Count(points.size());
    AttributeWriter writer(out);
    for (const Graphic::Point& p : points)
        writer.WritePoint(p);
}

Graphic::PointList ReadPoints(Reader& in)
{
    Graphic::PointList points(in.Count(kPointBytes));
    for (Graphic::Point& p : points)
        p = ReadPoint(in);
    return points;
}

void WriteGraphic(Writer& out, const Graphic& graphic)
{
    out.Put<int32_t>(graphic.GetUnits());
    out.Put<uint8_t>(graphic.GetFlag() ? 1 : 0);
    const Graphic::PartList& parts = *graphic.GetParts();
    out.Count(parts.size());
    for (const Graphic::qvToolPathGraphicPart& part : parts)
    {
        WritePoints(out, *part.m_points);
        out.Count(part.m_colorMap->size());
        for (const auto& entry : *part.m_colorMap)
        {
            out.Put<int32_t>(entry.first);
            out.Put<float>(entry.second.m_red);
            out.Put<float>(entry.second.m_green);
            out.Put<float>(entry.second.m_blue);
            out.Put<uint8_t>(entry.second.m_flag ? 1 : 0);
        }
        // The number of further lists is not stored. ReadGraphic fills as many as a new part has,
        // so changing that number changes the stored form and kPartBytes.
        for (const Graphic::PointList& further : part.m_furtherPoints)
            WritePoints(out, further);
        out.Put<int32_t>(part.m_firstInt);
        out.Put<int32_t>(part.m_secondInt);
        AttributeWriter(out).WritePoint(part.m_floatTriple);
        out.Put<float>(part.m_floatValue);
        out.Put<int32_t>(part.m_thirdInt);
        out.Put<int32_t>(part.m_fourthInt);
        out.Put<uint8_t>(part.m_flag ? 1 : 0);
    }
}

bool ReadFlag(Reader& in, const char* what)
{
    const uint8_t flag = in.Get<uint8_t>();
    // Stricter than taking any nonzero byte as true: a value such as 7 shows that the reader has
    // lost its place or the file is damaged.
    if (flag > 1)
        in.Fail(std::string("is corrupt: ") + what + " is neither 0 nor 1");
    return flag == 1;
}

misc::qvAutoPointer<Graphic> ReadGraphic(Reader& in)
{
    const int32_t units = in.Get<int32_t>();
    // Tested while still a plain integer, so that the cast to Units below only meets values the
    // enumeration has.
    if (units != measures::qvUnitsFactory::METRIC && units != measures::qvUnitsFactory::INCH)
        in.Fail("is corrupt: the graphic's units are neither 1 nor 2");
    const bool flag = ReadFlag(in, "a graphic flag");
    Graphic::PartList parts;
    for (uint32_t n = in.Count(kPartBytes); n > 0; --n)
    {
        // The lists are filled through the pointers the new part holds, so this constructor must
        // have created them.
        Graphic::qvToolPathGraphicPart part(false);
        *part.m_points = ReadPoints(in);
        // If a key occurs twice, the later colour replaces the earlier one.
        for (uint32_t colors = in.Count(kColorBytes); colors > 0; --colors)
        {
            const int32_t key = in.Get<int32_t>();
            const float red = in.Get<float>();
            const float green = in.Get<float>();
            const float blue = in.Get<float>();
            veskan::qvToolPathGraphicColor color(red, green, blue);
            color.m_flag = ReadFlag(in, "a colour flag");
            (*part.m_colorMap)[key] = color;
        }
        for (Graphic::PointList& further : part.m_furtherPoints)
            further = ReadPoints(in);
        part.m_firstInt = in.Get<int32_t>();
        part.m_secondInt = in.Get<int32_t>();
        part.m_floatTriple = ReadPoint(in);
        part.m_floatValue = in.Get<float>();
        part.m_thirdInt = in.Get<int32_t>();
        part.m_fourthInt = in.Get<int32_t>();
        part.m_flag = ReadFlag(in, "a part flag");
        parts.push_back(part);
    }
    return misc::qvAutoPointer<Graphic>(
        new Graphic(static_cast<measures::qvUnitsFactory::Units>(units), parts, flag));
}

void WriteOperation(Writer& out, const qvVeskanCADCAMInputOperation& operation)
{
    out.Text(operation.GetHeaderAxisNames());
    out.Count(operation.GetAxisNames().size());
    for (const std::string& name : operation.GetAxisNames())
        out.Text(name);
    out.Put<int64_t>(operation.GetNumber());
    out.Text(operation.GetComment());
    out.Count(operation.GetTools().size());
    for (const cadcam::qvEnrichedTool& tool : operation.GetTools())
        WriteTool(out, tool);
    out.Count(operation.GetTransforms().size());
    for (const auto& transform : operation.GetTransforms())
    {
        out.Text(transform.first);
        // Row by row, with the column running fastest; ReadOperation nests its loops the same way,
        // and swapping them on one side would transpose the matrix.
        for (size_t r = 0; r < kMatrixSize; ++r)
            for (size_t c = 0; c < kMatrixSize; ++c)
                out.Put<double>(transform.second(r, c));
    }
    out.Count(operation.GetMountings().size());
    for (const auto& mounting : operation.GetMountings())
    {
        out.Text(mounting.first);
        out.Text(mounting.second);
    }
    out.Count(operation.GetToolJobs().size());
    for (const auto& job : operation.GetToolJobs())
    {
        out.Text(job.m_first);
        out.Text(job.m_second);
    }
    out.Count(operation.GetStopPositions().size());
    for (const unsigned stop : operation.GetStopPositions())
        out.Put<uint32_t>(stop);
    const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& posted = operation.GetEnrichedPostedTP();
    out.Put<uint8_t>(posted.IsNull() ? 0 : 1);
    // Without a posted path the flag is the operation's last byte; no zero counts follow it.
    if (posted.IsNull())
        return;
    out.Count(posted->GetMoveCount());
    // The first move's axis count stands for the whole path; an empty path has no first move to
    // ask and stores 0.
    out.Count(posted->IsEmpty() ? 0 : posted->GetFirstMove().GetAxisCount());
    for (const cadcam::qvEnrichedPostedMove& move : *posted)
    {
        // The values carry no count of their own. Every move must therefore have as many axes as
        // the first, or the reader would take values for flags or flags for values.
        for (size_t i = 0; i < move.GetAxisCount(); ++i)
            out.Put<float>(move.GetAxisValue(i));
        out.Put<uint8_t>((move.GetRapid() ? kRapidFlag : 0) |
                         (move.GetSecondFlag() ? kSecondFlag : 0));
        out.Put<float>(move.GetFeedRate());
        out.Put<float>(move.GetSpindleSpeed());
        out.Put<float>(move.GetTime());
        out.Put<int32_t>(move.GetKind());
        out.Text(move.GetName());
        // Written even when the list is empty, as a count of 0, because the reader expects the
        // count in each move of a version 2 file.
        WriteAttributes(out, move.GetAttributes());
    }
}

qvVeskanCADCAMInputOperation ReadOperation(Reader& in, uint32_t version)
{
    qvVeskanCADCAMInputOperation operation;
    const std::string header = in.Text();
    std::vector<std::string> axisNames(in.Count(kTextBytes));
    for (std::string& name : axisNames)
        name = in.Text();
    const long number = static_cast<long>(in.Get<int64_t>());
    const std::string comment = in.Text();
    std::vector<cadcam::qvEnrichedTool> tools;
    for (uint32_t n = in.Count(kToolBytes); n > 0; --n)
        tools.push_back(ReadTool(in));
    qvVeskanCADCAMInputOperation::TransformList transforms(in.Count(kTransformBytes));
    for (auto& transform : transforms)
    {
        transform.first = in.Text();
        for (size_t r = 0; r < kMatrixSize; ++r)
            for (size_t c = 0; c < kMatrixSize; ++c)
                transform.second(r, c) = in.Get<double>();
    }
    qvVeskanCADCAMInputOperation::MountingList mountings(in.Count(kPairBytes));
    for (auto& mounting : mountings)
    {
        mounting.first = in.Text();
        mounting.second = in.Text();
    }
    std::vector<qvVeskanOperationDefines::ToolJob> jobs(in.Count(kPairBytes));
    for (auto& job : jobs)
    {
        job.m_first = in.Text();
        job.m_second = in.Text();
    }
    std::vector<unsigned> stops(in.Count(kStopBytes));
    for (unsigned& stop : stops)
        stop = in.Get<uint32_t>();
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> posted;
    if (ReadFlag(in, "a posted-path flag"))
    {
        // Read without Reader::Count, because the size of a move depends on the axis count that
        // comes after it; the bound is tested below, once both are known.
        const uint32_t moves = in.Get<uint32_t>();
        const uint32_t axes = in.Get<uint32_t>();
        // Comes before the axis count is used to build a move. No moves with no axes is valid,
        // being what WriteOperation stores for an empty path, but moves without axes are refused.
        if (axes > cadcam::qvEnrichedPostedMove::MaxAxisCount || (moves > 0 && axes == 0))
            in.Fail("is corrupt: an axis count is out of range");
        // For 1000 moves with 5 axes at least 1000 * (21 + 4 * 5) = 41000 bytes must be left.
        if (uint64_t(moves) * (kMoveFixedBytes + kValueBytes * axes) > in.Left())
            in.Fail("is corrupt: a count exceeds the bytes left");
        posted = misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>(new cadcam::qvEnrichedPostedTP);
        // One move object serves all rounds, so each round must set every stored field, or a value
        // of the previous move would carry over.
        cadcam::qvEnrichedPostedMove move(axes);
        for (uint32_t m = 0; m < moves; ++m)
        {
            for (uint32_t i = 0; i < axes; ++i)
                move.SetAxisValue(i, in.Get<float>());
            const uint8_t flags = in.Get<uint8_t>();
            move.SetRapid((flags & kRapidFlag) != 0);
            move.SetSecondFlag((flags & kSecondFlag) != 0);
            move.SetFeedRate(in.Get<float>());
            move.SetSpindleSpeed(in.Get<float>());
            move.SetTime(in.Get<float>());
            move.SetKind(in.Get<int32_t>());
            move.SetOptionalString(in.Text());
            // In a version 1 file the next bytes already belong to the next move or operation, so
            // nothing may be read here.
            if (version > kFirstVersion)
                move.SetAttributes(ReadAttributes(in));
            posted->AddMove(move);
        }
    }
    operation =
        qvVeskanCADCAMInputOperation(header, axisNames, tools, std::vector<qvVeskanToolParams>(),
                                     transforms, posted, comment, number, mountings);
    // The constructor does not take the jobs and stop positions. They must be set after the
    // assignment above, which replaces the whole operation.
    operation.SetToolJobs(jobs);
    operation.SetStopPositions(stops);
    return operation;
}

} // namespace

misc::qvAutoPointer<qvVeskanSimulation>
qvVeskanSerializationServices::RetrieveSimulationObject(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw misc::qvException(0, "The stored simulation " + path + " cannot be opened.", nullptr);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // The size is tested first so that memcmp never reads past the end of a short file.
    if (bytes.size() < sizeof kMark || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0)
        throw misc::qvException(0, "The file " + path + " is not a stored simulation.", nullptr);
    // A named string, since the Reader only refers to it; it has to live until the last read.
    const std::string body = bytes.substr(sizeof kMark);
    Reader in(body, path);
    const uint32_t version = in.Get<uint32_t>();
    if (version != kVersion && version != kFirstVersion)
        in.Fail("has version " + std::to_string(version) + "; this core reads versions " +
                std::to_string(kFirstVersion) + " to " + std::to_string(kVersion));
    std::list<qvVeskanCADCAMInputOperation> operations;
    for (uint32_t n = in.Count(kOperationBytes); n > 0; --n)
        operations.push_back(ReadOperation(in, version));
    misc::qvAutoPointer<qvVeskanSimulation> simulation(new qvVeskanSimulation);
    // The version is tested first: a version 1 file ends with its operations, and reading a flag
    // there would fail for want of bytes.
    if (version > kFirstVersion && ReadFlag(in, "a graphic flag"))
        simulation->SetToolpathGraphic(ReadGraphic(in));
    // A sound file is used up exactly, so leftover bytes reveal damage that the separate checks
    // let through.
    if (in.Left() != 0)
        in.Fail("is corrupt: bytes follow the last operation");
    simulation->SetOperations(operations);
    return simulation;
}

void qvVeskanSerializationServices::StoreSimulationObject(const qvVeskanSimulation& simulation,
                                                          const std::string& path)
{
    Writer out;
    out.m_bytes.assign(kMark, sizeof kMark);
    out.Put<uint32_t>(kVersion);
    out.Count(simulation.GetOperations().size());
    for (const qvVeskanCADCAMInputOperation& operation : simulation.GetOperations())
        WriteOperation(out, operation);
    const misc::qvAutoPointer<Graphic>& graphic = simulation.GetToolpathGraphic();
    out.Put<uint8_t>(graphic.IsNull() ? 0 : 1);
    if (!graphic.IsNull())
        WriteGraphic(out, *graphic);
    // Opening empties an existing file. It happens only now, so that data which cannot be stored
    // throws above and leaves the old file as it was.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.m_bytes.data(), static_cast<std::streamsize>(out.m_bytes.size()));
    // Closing flushes what is still buffered, so the one test below covers a failed open, write or
    // flush alike.
    file.close();
    if (!file)
        throw misc::qvException(0, "The stored simulation " + path + " cannot be written.",
                                nullptr);
}
