/*
 * Generates a synthetic machine definition in a folder: an XML document, the STL part files it
 * names, a picture and a tool path, plus tallies of what was written. The entry function first
 * works out how many panels bring the total to the requested object count, then walks the machine
 * tree through a small writer class. That class indents and nests elements, counts objects per
 * tree and writes an STL file the first time a mesh names it. The order of calls is the document's
 * structure, so every opened element needs its own close. The document text grows in memory and
 * reaches the disk last.
 */
#include "testing/qvLargeMachine.h"

#include "testing/qvTempFolder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qvtest
{

namespace
{

constexpr std::size_t kCovers = 40;
// Each station costs two objects, its transform and its block, which is why the fixed total takes
// this number twice.
constexpr std::size_t kStations = 12;
constexpr std::size_t kChains = 40;
constexpr std::size_t kChainDepth = 12;
// A bolt sits on every third link of a chain.
constexpr std::size_t kBoltEvery = 3;
// Every fifth link and every tenth panel have a part file of their own.
constexpr std::size_t kOwnLinkEvery = 5;
constexpr std::size_t kOwnPanelEvery = 10;
constexpr std::size_t kHeads = 20;
// Body, spindle transform, tool and holder. This has to match what the magazine loop writes per
// head, or the total misses the requested count.
constexpr std::size_t kObjectsPerHead = 4;
// Objects of the main tree besides the panels, chains, covers and stations.
constexpr std::size_t kFixedMainObjects = 26;

typedef std::array<float, 3> Vertex;
// The corner order matters: it decides which way the computed normal points.
typedef std::array<Vertex, 3> Triangle;

// A closed box of 12 triangles, outward normals by the right-hand rule.
std::vector<Triangle> Box(const Vertex& low, const Vertex& high)
{
    const Vertex p[8] = {{low[0], low[1], low[2]},    {high[0], low[1], low[2]},
                         {high[0], high[1], low[2]},  {low[0], high[1], low[2]},
                         {low[0], low[1], high[2]},   {high[0], low[1], high[2]},
                         {high[0], high[1], high[2]}, {low[0], high[1], high[2]}};
    // Each row lists a face's corners counter-clockwise as seen from outside. For the first row, 0
    // to 3 runs along +Y and 0 to 2 along +X+Y, so the cross product points to -Z, out of the
    // bottom.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<Triangle> triangles;
    for (const auto& q : quads)
    {
        // Both halves share the diagonal from the first to the third corner and keep the face's
        // winding, so their normals agree.
        triangles.push_back({p[q[0]], p[q[1]], p[q[2]]});
        triangles.push_back({p[q[0]], p[q[2]], p[q[3]]});
    }
    return triangles;
}

// A box whose size depends on the seed, so that the files differ.
std::vector<Triangle> PartMesh(std::size_t seed)
{
    // The size runs from 10 to 46 and repeats for seeds 37 apart. Seed 14 gives 24, hence a box of
    // 24 x 13 x 8. No side can be zero, which the normal computation relies on.
    const float size = 10.0f + static_cast<float>(seed % 37);
    return Box({0.0f, 0.0f, 0.0f}, {size, 0.5f * size + 1.0f, 0.25f * size + 2.0f});
}

// Normalized cross product of the two edges leaving the first corner. The triangle must have a
// non-zero area, since the length is a divisor.
Vertex Normal(const Triangle& t)
{
    const Vertex u = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const Vertex v = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    Vertex n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n)
        c /= length;
    return n;
}

// Shifts out the lowest byte first, so the result is little-endian, as binary STL requires,
// whatever the byte order of the host. The count 12 becomes the bytes 0c 00 00 00.
void AppendUint32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xffu);
}

void AppendFloat(std::string& bytes, float value)
{
    uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value), "32-bit floats");
    // Copying the bytes gets at the bit pattern without the undefined behaviour of a pointer cast.
    std::memcpy(&bits, &value, sizeof(bits));
    AppendUint32(bytes, bits);
}

// Layout: an 80-byte header, a 4-byte triangle count, then 50 bytes per triangle (12 floats and 2
// attribute bytes). A box of 12 triangles takes 684 bytes.
std::string BinarySTL(const std::vector<Triangle>& triangles)
{
    // The header must not begin with "solid", the word by which readers commonly recognise ASCII
    // STL.
    std::string bytes = "large machine part";
    bytes.resize(80, '\0');
    AppendUint32(bytes, static_cast<uint32_t>(triangles.size()));
    for (const Triangle& t : triangles)
    {
        for (const float c : Normal(t))
            AppendFloat(bytes, c);
        for (const Vertex& v : t)
            for (const float c : v)
                AppendFloat(bytes, c);
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// The stream's default six significant digits are enough here, because box sides are multiples of
// a quarter below 50.
std::string ASCIISTL(const std::string& name, const std::vector<Triangle>& triangles)
{
    std::ostringstream text;
    text << "solid " << name << "\n";
    for (const Triangle& t : triangles)
    {
        const Vertex n = Normal(t);
        text << "  facet normal " << n[0] << " " << n[1] << " " << n[2] << "\n    outer loop\n";
        for (const Vertex& v : t)
            text << "      vertex " << v[0] << " " << v[1] << " " << v[2] << "\n";
        text << "    endloop\n  endfacet\n";
    }
    text << "endsolid " << name << "\n";
    return text.str();
}

// Pads with zeros to at least the given digits and does not cut longer numbers: 7 with two digits
// gives "07", 123 gives "123".
std::string Numbered(const std::string& prefix, std::size_t number, int digits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%0*zu", digits, number);
    return prefix + buffer;
}

// Sixteen values row by row, with the shift in the fourth place of the first three rows.
std::string Translation(double x, double y, double z)
{
    std::ostringstream text;
    text << "1,0,0," << x << ",0,1,0," << y << ",0,0,1," << z << ",0,0,0,1";
    return text.str();
}

// A quarter turn about Z, then the translation.
std::string QuarterTurn(double x, double y, double z)
{
    std::ostringstream text;
    // The first column is (0, 1, 0), so +X turns to +Y before the shift is added.
    text << "0,-1,0," << x << ",1,0,0," << y << ",0,0,1," << z << ",0,0,0,1";
    return text.str();
}

// Builds the document element by element, nested by an explicit depth.
class Document
{
public:
    // Keeps a reference to the tallies, so the machine object must outlive the writer; the folder
    // is copied.
    Document(const std::string& folder, LargeMachine& machine)
        : m_folder(folder), m_machine(machine)
    {
    }

    void Open(const std::string& element, const std::string& attributes)
    {
        // Indenting comes before the push, so the tag stands at its parent's depth and only its
        // children move in.
        Indent();
        m_text << "<" << element << (attributes.empty() ? "" : " ") << attributes << ">\n";
        m_open.push_back(element);
    }
    void Close()
    {
        // The name is copied before the pop, and the pop precedes the indent, so the end tag lines
        // up with its start tag. At least one element must be open, because back() on an empty
        // vector is undefined.
        const std::string element = m_open.back();
        m_open.pop_back();
        Indent();
        m_text << "</" << element << ">\n";
    }
    void Leaf(const std::string& element, const std::string& attributes)
    {
        Indent();
        m_text << "<" << element << " " << attributes << " />\n";
    }
    void Line(const std::string& text)
    {
        Indent();
        m_text << text << "\n";
    }

    // Counts the object into the tree currently written.
    void Count() { ++m_machine.m_objects[m_tree]; }
    // The name stays in force until the next call. It starts out empty, which is the main tree, so
    // everything before the first magazine head is counted there.
    void SetTree(const std::string& tree) { m_tree = tree; }

    void OpenTransform(const std::string& id, const std::string& matrix)
    {
        // Axes and transforms count themselves, while plain Open, Leaf and Line do not. Wrappers
        // such as the magazine element therefore stay out of the totals.
        Count();
        Open("transform", "id=\"" + id + "\" initialvalue=\"" + matrix + "\"");
    }
    void OpenAxis(const std::string& attributes)
    {
        Count();
        Open("axis", attributes);
    }

    // The attributes of a mesh object naming the file, which is written the
    // first time it is named.
    std::string Mesh(const std::string& element, const std::string& name,
                     const std::string& objtype, const std::string& file, std::size_t seed,
                     bool ascii, bool open, const std::string& extra = std::string())
    {
        Count();
        // insert reports true only for a new name, so a shared file is written once, with the
        // first caller's name, seed and format. Later callers should pass the same seed and
        // format; theirs no longer affect the file.
        if (m_files.insert(file).second)
        {
            const std::vector<Triangle> mesh = PartMesh(seed);
            WriteFileBytes(m_folder + "/" + file, ascii ? ASCIISTL(name, mesh) : BinarySTL(mesh));
            ++m_machine.m_meshFiles;
        }
        // Counted on every call, unlike the file itself, so a shared file collects all its users.
        ++m_machine.m_meshUsers[file];
        // Red lies between 0.25 and 0.75 and blue is its complement. Seed 13 leaves 2, giving red
        // 0.35 and blue 0.65.
        const float shade = 0.25f + 0.5f * static_cast<float>(seed % 11) / 10.0f;
        std::ostringstream attributes;
        attributes << "name=\"" << name << "\" objtype=\"" << objtype << "\" geo=\"" << file
                   << "\" clrr=\"" << shade << "\" clrg=\"0.5\" clrb=\"" << 1.0f - shade
                   << "\" alpha=\"0.0\" reflectivity=\"0.2\"" << extra;
        // An open mesh becomes the parent of what follows, and the caller owes it a Close.
        if (open)
            Open(element, attributes.str());
        else
            Leaf(element, attributes.str());
        return name;
    }
    // A childless mesh. The returned name lets callers collect lists for the collision checks.
    std::string Geometry(const std::string& name, const std::string& file, std::size_t seed,
                         bool ascii = false)
    {
        return Mesh("geometry", name, "geometry", file, seed, ascii, false);
    }
    // A tool has no geometry file, so it raises the object count but not the mesh tallies.
    void Tool(const std::string& name)
    {
        Count();
        Leaf("geometry", "name=\"" + name +
                             "\" objtype=\"tool\" alpha=\"0.0\" reflectivity=\"0.1\" "
                             "cuttr=\"1.0\" cuttg=\"0.5\" cuttb=\"0.0\" noncuttr=\"0.75\" "
                             "noncuttg=\"0.75\" noncuttb=\"0.75\" holderr=\"0.0\" "
                             "holderg=\"0.5\" holderb=\"1.0\"");
    }

    std::string Text() const { return m_text.str(); }

private:
    // Four spaces per element still open; none at the root.
    void Indent() { m_text << std::string(4 * m_open.size(), ' '); }

    std::string m_folder;
    LargeMachine& m_machine;
    std::ostringstream m_text;
    std::vector<std::string> m_open;
    std::set<std::string> m_files;
    std::string m_tree;
};

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

} // namespace

LargeMachine WriteLargeMachine(const std::string& folder, std::size_t objectCount,
                               const std::string& name)
{
    // The division rounds up because link 0 already carries a bolt: links 0, 3, 6 and 9 make (12 +
    // 2) / 3 = 4. A chain is 12 transforms, 12 links and 4 bolts, so 40 chains hold 1120 objects.
    const std::size_t chainObjects =
        kChains * (2 * kChainDepth + (kChainDepth + kBoltEvery - 1) / kBoltEvery);
    // 26 + 40 + 24 + 1120 + 80 = 1290. Adding or removing an object below means adjusting these
    // terms as well.
    const std::size_t fixed =
        kFixedMainObjects + kCovers + 2 * kStations + chainObjects + kHeads * kObjectsPerHead;
    // Checked before anything is written. It guarantees at least one panel and keeps the unsigned
    // subtraction below from wrapping: 1290 throws, 1291 leaves one panel.
    if (objectCount <= fixed)
        throw std::invalid_argument("A large machine needs more than " + std::to_string(fixed) +
                                    " objects");
    // Panels absorb the remainder, 710 of them for 2000 objects.
    const std::size_t panels = objectCount - fixed;

    LargeMachine machine;
    machine.m_document = folder + "/" + name + ".xml";
    machine.m_objects[""] = 0;
    Document d(folder, machine);
    d.Line("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>");
    d.Line("<!-- A large generated machine: chains, panels, a turret and a magazine. -->");
    d.Open("machine_definition", "");
    d.Leaf("machine_data", "name=\"" + name + "\" version=\"1.7\" units=\"metric\"");

    // The head: X > Y > Z, covers on Z, a B swivel carrying the spindle.
    const std::string continuous = "valuetype=\"cont\" show_slider=\"true\"";
    // Each axis stays open while the next is written, so Y is nested in X, Z in Y and B in Z.
    d.OpenAxis("id=\"X\" type=\"translation\" x=\"1.0\" y=\"0.0\" z=\"0.0\" minvalue=\"0.0\" "
               "maxvalue=\"3000.0\" " +
               continuous);
    d.OpenAxis("id=\"Y\" type=\"translation\" x=\"0.0\" y=\"1.0\" z=\"0.0\" minvalue=\"0.0\" "
               "maxvalue=\"1500.0\" " +
               continuous);
    d.OpenAxis("id=\"Z\" type=\"translation\" x=\"0.0\" y=\"0.0\" z=\"1.0\" minvalue=\"-900.0\" "
               "maxvalue=\"0.0\" initial_value=\"-100\" " +
               continuous);
    d.OpenAxis("id=\"B\" type=\"rotation\" x=\"0.0\" y=\"1.0\" z=\"0.0\" rzx=\"0.0\" rzy=\"0.0\" "
               "rzz=\"-200.0\" minvalue=\"-120.0\" maxvalue=\"120.0\" " +
               continuous);
    d.Geometry("b_head", "b_head.stl", 1, true);
    d.OpenTransform("spindle", Translation(0, 0, -400));
    d.Tool("tool");
    d.Close();
    d.Close();
    // The spindle and B are closed by now, so this mesh and the covers hang on Z and do not swivel
    // with B.
    d.Geometry("head", "head.stl", 2);
    d.OpenTransform("head_covers", Translation(0, 0, 50));
    std::vector<std::string> covers;
    for (std::size_t i = 0; i < kCovers; ++i)
        covers.push_back(d.Geometry(Numbered("cover_", i, 2), "shared_cover.stl", 3, true));
    d.Close();
    // Ends Z, Y and X, back to the level of the machine definition.
    d.Close();
    d.Close();
    d.Close();

    // The table side under the bed.
    d.Mesh("base", "bed", "geometry", "bed.stl", 4, false, true);
    d.OpenAxis("id=\"A\" type=\"rotation\" x=\"1.0\" y=\"0.0\" z=\"0.0\" rzx=\"0.0\" "
               "rzy=\"700.0\" rzz=\"-800.0\" minvalue=\"-120.0\" maxvalue=\"120.0\" " +
               continuous);
    d.Geometry("a_cradle", "a_cradle.stl", 5);
    d.OpenAxis("id=\"C\" type=\"rotation\" x=\"0.0\" y=\"0.0\" z=\"1.0\" rzx=\"1500.0\" "
               "rzy=\"700.0\" rzz=\"-850.0\" minvalue=\"-360.0\" maxvalue=\"360.0\" " +
               continuous);
    WriteFileBytes(folder + "/chrome.bmp", "BM small picture");
    // The extra text starts with a space because it is appended straight after the last attribute.
    d.Mesh("geometry", "c_table", "geometry", "c_table.stl", 6, false, false,
           " reflectivityBitmapFileName=\"chrome.bmp\"");
    d.OpenTransform("workpiece_transform", QuarterTurn(1500, 700, -840));
    d.Mesh("geometry", "workpiece", "workpiece", "workpiece.stl", 7, false, false);
    d.Mesh("geometry", "vise", "fixture", "vise.stl", 8, true, false);
    d.Mesh("geometry", "stock", "stock", "stock.stl", 9, false, false);
    d.Mesh("geometry", "initialstock", "initialstock", "initialstock.stl", 10, false, false);
    // Counted by hand: Leaf does not count, and the tool path is no STL file, so it must bypass
    // Mesh and its tallies.
    d.Count();
    WriteFileBytes(folder + "/toolpath.asc", "0 0 0\n10 0 0\n10 10 0\n");
    d.Leaf("geometry", "name=\"toolpath\" objtype=\"toolpath\" geo=\"toolpath.asc\" clrr=\"0.0\" "
                       "clrg=\"1.0\" clrb=\"0.0\" alpha=\"0.0\" reflectivity=\"0.0\"");
    // Closes the workpiece transform, C and A. The bed stays open, so the turret, pallet, wire
    // head, panels and chains that follow are its children too.
    d.Close();
    d.Close();
    d.Close();

    // An indexed turret with a hidden slider, its stations a quarter apart.
    d.OpenAxis("id=\"turret\" type=\"rotation\" x=\"0.0\" y=\"0.0\" z=\"1.0\" rzx=\"2500.0\" "
               "rzy=\"200.0\" rzz=\"-500.0\" minvalue=\"0.0\" maxvalue=\"330.0\" "
               "valuetype=\"discrete_list\" values=\"0,30,60,90,120,150,180,210,240,270,300,330\" "
               "show_slider=\"false\"");
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < kStations; ++i)
    {
        const std::string station = Numbered("station_", i, 2);
        // Even stations shift along X by a cosine: station 2 lands at 2500 + 100 cos(1), about
        // 2554.03. Odd ones get a quarter turn and step along Y: station 3 lands at 230.
        d.OpenTransform(station,
                        i % 2 == 0 ? Translation(2500.0 + 100.0 * std::cos(0.5 * i), 200.0, -500.0)
                                   : QuarterTurn(2500.0, 200.0 + 10.0 * i, -500.0));
        blocks.push_back(d.Geometry(station + "_block", "shared_box.stl", 11));
        d.Close();
    }
    d.Close();
    d.OpenAxis("id=\"pallet\" type=\"translation\" x=\"0.0\" y=\"1.0\" z=\"0.0\" "
               "minvalue=\"0.0\" maxvalue=\"1000.0\" valuetype=\"discrete_stepped\" "
               "step=\"250\" show_slider=\"true\"");
    // This call writes the shared plate; the panels without a file of their own reuse it with the
    // same seed.
    d.Geometry("pallet_plate", "shared_plate.stl", 12);
    d.Close();
    d.Mesh("geometry", "wire_head", "wireedmhead", "wire_head.stl", 13, false, false,
           " associatedheadname=\"head01\"");

    // A wide level: the housing panels.
    d.OpenTransform("guard", Translation(0, 0, -1000));
    std::vector<std::string> panelNames;
    for (std::size_t i = 0; i < panels; ++i)
    {
        // Panels 0, 10, 20 and so on: 71 of the 710 in a default machine.
        const bool own = i % kOwnPanelEvery == 0;
        const std::string panel = Numbered("mh_panel_", i, 4);
        panelNames.push_back(
            d.Geometry(panel, own ? Numbered("panel_", i, 4) + ".stl" : "shared_plate.stl",
                       own ? 100 + i : 12));
    }
    d.Close();

    // Deep levels: cable chains, each link a transform carrying its link.
    d.OpenTransform("chains", Translation(0, 1500, 0));
    std::vector<std::string> firstChain;
    for (std::size_t c = 0; c < kChains; ++c)
    {
        for (std::size_t l = 0; l < kChainDepth; ++l)
        {
            const std::string link = Numbered("chain_", c, 2) + Numbered("_", l, 2);
            // Opened and left open, so each link is placed relative to the previous one and the
            // chain reaches 12 levels deep. Links 3, 7 and 11 add a quarter turn.
            d.OpenTransform(link, l % 4 == 3 ? QuarterTurn(40, 0, 0) : Translation(40, 0, 0));
            const bool own = l % kOwnLinkEvery == 0;
            // Dropping the five letters of "chain" turns "chain_02_05" into "link_02_05". That
            // link has its own file with seed 1000 + 2 * 12 + 5 = 1029; own files are ASCII in odd
            // chains and binary in even ones.
            const std::string linkName =
                d.Geometry("link" + link.substr(5), own ? link + ".stl" : "shared_link.stl",
                           own ? 1000 + c * kChainDepth + l : 14, own && c % 2 == 1);
            if (c == 0)
                firstChain.push_back(linkName);
            // The bolt sits in the same transform as its link. This condition has to agree with
            // the rounded-up bolt count in the fixed total.
            if (l % kBoltEvery == 0)
                d.Geometry("bolt" + link.substr(5), "shared_bolt.stl", 15);
        }
        // Unwinds the whole chain, so the next one starts again directly under the common
        // transform.
        for (std::size_t l = 0; l < kChainDepth; ++l)
            d.Close();
    }
    d.Close();
    // Ends the bed, which has been open since the table side began.
    d.Close();

    // Built only now because the groups need the names collected above. Each second string is an
    // element without its angle brackets, which the loop below adds. The panel group takes at most
    // 50 names, fewer when the machine has fewer panels.
    const std::vector<std::pair<std::string, std::string>> checks = {
        {"chain_covers", "collcheck id=\"chain_covers\" name=\"chain_covers\" group1=\"" +
                             JoinNames(firstChain) +
                             "\" dynamic1=\"false\" dynamic2=\"true\" active=\"true\" group2=\"" +
                             JoinNames(covers) + "\""},
        {"head_guard",
         "collcheck id=\"head_guard\" name=\"head_guard\" group1=\"b_head,head,tool\" "
         "dynamic1=\"true\" dynamic2=\"false\" active=\"true\" group2=\"" +
             JoinNames(std::vector<std::string>(panelNames.begin(),
                                                panelNames.begin() +
                                                    std::min<std::size_t>(50, panelNames.size()))) +
             "\""},
        {"head_table", "collcheck id=\"head_table\" name=\"head_table\" "
                       "group1=\"b_head,head,tool\" dynamic1=\"true\" dynamic2=\"true\" "
                       "active=\"true\" group2=\"bed,a_cradle,c_table,vise,workpiece\""},
        {"tool_turret", "collcheck id=\"tool_turret\" name=\"tool_turret\" group1=\"tool\" "
                        "dynamic1=\"true\" dynamic2=\"false\" active=\"true\" group2=\"" +
                            JoinNames(blocks) + "\""},
        {"wire_pallet", "collcheck id=\"wire_pallet\" name=\"wire_pallet\" group1=\"wire_head\" "
                        "dynamic1=\"true\" dynamic2=\"true\" active=\"true\" "
                        "group2=\"pallet_plate,stock,initialstock\""},
    };
    for (const auto& check : checks)
        d.Line("<" + check.second + " />");
    machine.m_collisionChecks = checks.size();

    // The magazine: heads of a body, a spindle, its tool and a holder.
    d.Open("magazine", "");
    // Numbering starts at 1, so the first head is "head01", the name the wire head refers to.
    for (std::size_t h = 1; h <= kHeads; ++h)
    {
        const std::string head = Numbered("head", h, 2);
        const std::string prefix = Numbered("h", h, 2);
        // Must precede the head's first object, or that object would be counted in the previous
        // tree.
        d.SetTree(head);
        d.Open("head", "name=\"" + head + "\"");
        d.Mesh("base", prefix + "_body", "geometry", "shared_box.stl", 11, false, true);
        // The offset differs per head: -101 for the first, -120 for the twentieth.
        d.OpenTransform(prefix + "_spindle", Translation(0, 0, -100.0 - h));
        d.Tool(prefix + "_tool");
        d.Geometry(prefix + "_holder", "shared_bolt.stl", 15);
        // Closes the spindle transform, the body and the head element.
        d.Close();
        d.Close();
        d.Close();
    }
    d.Close();
    d.Close();
    // Written after the last Close, when the text is complete and no element is left open.
    WriteFileBytes(machine.m_document, d.Text());
    return machine;
}

} // namespace qvtest
