#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "post/machine/qvParser.h"

#include <fstream>
#include <istream>
#include <string>

namespace misc
{
class qvFileName;
} // namespace misc

namespace cadcam
{

// What the ASCII STL commands fill: the triangles accepted so far (three
// corners each, welded only once at the end), the loop and facet being read
// and where in the block nesting the text is.
template <class T> class qvSTLFile
{
public:
    qvSTLFile();

    const MeshBuildLists<T>& GetLists() const { return m_lists; }

    const qvTPoint3d<T>& GetNormal() const { return m_normal; }
    void SetNormal(const qvTPoint3d<T>& normal) { m_normal = normal; }

    bool IsInSolid() const { return m_inSolid; }
    bool IsInFacet() const { return m_inFacet; }
    bool IsInLoop() const { return m_inLoop; }
    void SetInSolid(bool value) { m_inSolid = value; }
    void SetInFacet(bool value) { m_inFacet = value; }
    // Opening a loop starts its vertices afresh.
    void SetInLoop(bool value);
    bool IsInAnyBlock() const { return m_inSolid || m_inFacet || m_inLoop; }

    void AddLoopVertex(const qvTPoint3d<T>& vertex);
    // Adds the loop's triangle with the facet's normal; a loop of other than
    // three vertices throws 3509.
    void CloseLoop();

private:
    MeshBuildLists<T> m_lists;
    qvTPoint3d<T> m_loopVertices[3];
    unsigned int m_loopVertexCount;
    qvTPoint3d<T> m_normal;
    bool m_inFacet;
    bool m_inLoop;
    bool m_inSolid;
};

// The ASCII STL reader. Lines are lower-cased before they are dispatched, so
// keywords, names and numbers read in any case. After a solid closes, the
// next line must open another solid, or the parse ends there.
template <class T> class qvParserSTL : public misc::qvParser<qvSTLFile<T>>
{
public:
    explicit qvParserSTL(const misc::qvAutoPointer<qvSTLFile<T>>& target);

    void RegisterCommands() override;
    void ParseLine(const std::string& line, int lineNumber) override;
    void AfterLine(std::istream& stream) override;
    // Input that ends inside an open block throws 3501.
    void EndParse() override;

protected:
    // An overlong line or a failed stream: 3501.
    void OnInvalidInput(int lineNumber) override;

private:
    std::string m_lowered;
    bool m_solidClosed;
};

// Reads ASCII STL text from the stream's position into the mesh: equal
// corners welded into one vertex, the facet normals as written. The mesh's
// units are left as they were; an exception leaves the mesh unchanged.
template <class T> void ReadASCIISTL(std::istream& stream, qvContainerMesh<T>& mesh);

// Binary when the size is 84 + 50 n with n the count at offset 80, or at
// least that and the file does not begin with "solid" in any case; any other
// file, and one whose size cannot be read, is ASCII.
bool IsBinarySTLFile(const misc::qvFileName& file);

// True when the text holds one of the STL keywords in lower case.
bool IsASCIISTLText(const std::string& text);

void OpenSTLFile(const misc::qvFileName& file, bool binary, std::ifstream& stream);

// Replaces the file by the mesh as binary or ASCII STL; an open or write
// failure throws misc::qvmiscException 2149.
void WriteSTLFile(const misc::qvFileName& file, const qvTMesh<float>& mesh, bool binary);

extern template class qvSTLFile<float>;
extern template class qvSTLFile<double>;
extern template class qvParserSTL<float>;
extern template class qvParserSTL<double>;
extern template void ReadASCIISTL<float>(std::istream&, qvContainerMesh<float>&);
extern template void ReadASCIISTL<double>(std::istream&, qvContainerMesh<double>&);

} // namespace cadcam
