#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvMeasurable.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>

class qvIMachineStream;

namespace veskan
{

class qvVeskinMachDef;

// Told by the machine-file reader after each geometry mesh it has loaded.
class qvMeshLoadObserver
{
public:
    virtual ~qvMeshLoadObserver() = default;
    // Called with 1 for each file read.
    virtual void OnMeshesLoaded(int count) = 0;
};

// How the machine-file reader gets the meshes of its geometry objects: each
// STL file is read once per reader and its mesh shared by every object that
// names it. The XML reader derives from this; a derived reader may replace
// the two virtual operations.
class qvGeometryMeshLoader
{
public:
    typedef measures::qvUnitsFactory::Units Units;
    typedef misc::qvAutoPointer<cadcam::qvTMesh<float>> MeshPointer;
    typedef std::map<std::string, MeshPointer> MeshCache;

    // The size of a stream whose size is not known.
    static constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();

    // Both pointers are kept, not owned; either may be null, the stream only
    // when no mesh is loaded. The stream must outlive the loader.
    qvGeometryMeshLoader(qvIMachineStream* stream, qvMeshLoadObserver* observer);
    virtual ~qvGeometryMeshLoader();

    // The machine stream's file test.
    virtual bool GeometryFileExists(const std::string& path);
    // Fills the mesh from the STL file at path (ReadMeshFromStream), then
    // tells the observer. The names are for derived readers.
    virtual void LoadGeometryMesh(qvIMachineStream* stream, const std::string& elementName,
                                  const std::string& objectName, const std::string& path,
                                  Units units, cadcam::qvTMesh<float>& mesh);

    // The mesh of the file at path (the full path the reader built), in the
    // machine's units: a new empty mesh when load is false or the file does
    // not exist, else the cached mesh, else the file loaded and cached. A
    // failed load leaves the cache as it was.
    MeshPointer GetCachedMesh(bool load, const std::string& elementName,
                              const std::string& objectName, const std::string& path,
                              const qvVeskinMachDef& machine);

    // Sets the units (no scaling), then reads the stream's binary STL of
    // path, or the file by name when the stream offers none.
    void ReadMeshFromStream(qvIMachineStream* stream, const std::string& path, Units units,
                            cadcam::qvTMesh<float>& mesh);

    // Binary or ASCII STL by the file's content. A missing file throws
    // cadcam::qvSTLParserException 3500.
    static void ReadSTLFile(const std::string& path, cadcam::qvTMesh<float>& mesh);

    // The standard binary STL, little-endian, from the stream's position;
    // size is the number of bytes the stream holds from there. A count of 0,
    // a count the size cannot hold (refused before anything is allocated)
    // and any read or mesh error throw cadcam::qvSTLParserException 3501 with
    // the cause as its previous exception. Bytes after the last triangle are
    // not read.
    static void ReadBinarySTL(misc::qvBinInputStream& stream, cadcam::qvTMesh<float>& mesh,
                              uint64_t size = kUnknownSize);

    const MeshCache& GetMeshCache() const { return m_meshCache; }

protected:
    qvIMachineStream* GetMachineStream() const { return m_stream; }

private:
    qvIMachineStream* m_stream;
    qvMeshLoadObserver* m_observer;
    MeshCache m_meshCache;
};

} // namespace veskan
