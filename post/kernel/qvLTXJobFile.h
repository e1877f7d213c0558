#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvLostDataList.h"
#include "foundation/tools/qvTool.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvLTXParams.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostedTP.h"

#include <string>

// Writes one posting run as a job file ("LTX "): the parameter block, the
// tool, the tool path and the posted moves. All the work happens in the
// constructor. A file written by name appears only once it is complete: the
// record goes into a temporary file beside it, renamed into place.
class qvLTXOutput
{
public:
    // The creator form, read back by qvLTXInput.
    qvLTXOutput(misc::qvBinOutputStream& stream,
                const misc::qvAutoPointer<qvPostedTPCreator>& creator,
                const cadcam::qvToolPath& toolPath, const cadcam::qvTool& tool);
    // The same, zlib-packed ("ZLIB", packed size, raw size, deflate data).
    qvLTXOutput(std::string fileName, const misc::qvAutoPointer<qvPostedTPCreator>& creator,
                const cadcam::qvToolPath& toolPath, const cadcam::qvTool& tool);
    // The facade form: the facade's block and the given posted tool path.
    qvLTXOutput(misc::qvBinOutputStream& stream, const qvLTX5AxBase& facade,
                const cadcam::qvToolPath& toolPath, const post::qvPostedTP& postedTP,
                const cadcam::qvTool& tool);
    // The same into a plain binary file.
    qvLTXOutput(std::string fileName, const qvLTX5AxBase& facade,
                const cadcam::qvToolPath& toolPath, const post::qvPostedTP& postedTP,
                const cadcam::qvTool& tool);
    qvLTXOutput(const qvLTXOutput& other);
    qvLTXOutput& operator=(const qvLTXOutput& other);
    ~qvLTXOutput();

protected:
    void Serialize(misc::qvBinOutputStream& stream,
                   const misc::qvAutoPointer<qvPostedTPCreator>& creator,
                   const cadcam::qvToolPath& toolPath, const cadcam::qvTool& tool);
    void Serialize(misc::qvBinOutputStream& stream, const qvLTX5AxBase& facade,
                   const cadcam::qvToolPath& toolPath, const post::qvPostedTP& postedTP,
                   const cadcam::qvTool& tool);

private:
    // Marker, version, the two flags and a new block writer.
    void WriteHead(misc::qvBinOutputStream& stream);

    misc::qvAutoPointer<qvBOLTXParams> m_params;
};

// Reads a job file, packed or not, and rebuilds the posting creator of its
// machine holding the read posted moves. Complete when constructed; the
// posted tool path and the facade are made on demand.
class qvLTXInput
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;

    // A wrong marker throws qvLintrexException 2019, a version outside
    // 11..380 2027; short or corrupt data the error of the reader that met it.
    explicit qvLTXInput(misc::qvBinInputStream& stream);
    // Packed when the file starts with "ZLIB": its sizes are checked against
    // the file before anything is unpacked.
    explicit qvLTXInput(std::string fileName);
    // Shares what was read; the posted tool path and the notes are copied.
    qvLTXInput(const qvLTXInput& other);
    qvLTXInput& operator=(const qvLTXInput& other);
    ~qvLTXInput();

    misc::qvAutoPointer<qvPostedTPCreator> GetPostedTPCreator() const { return m_creator; }
    const cadcam::qvTool& GetTool() const { return *m_tool; }
    const cadcam::qvToolPath& GetToolPath() const { return *m_toolPath; }
    // The notes of every reader, the parameter block's included.
    const cadcam::LostDataList& GetLostData() const { return m_lostData; }

    // The values of the parameter block.
    misc::qvAutoPointer<post::qvMachDef> GetMachDef() const;
    const post::qvLTXParam& GetLTXParam() const;
    const cadcam::qvTPoint3d<double>& GetPartOrigin() const;
    double GetToolLengthCompensation() const;
    const post::qv5axControlDef& GetControlDef() const;
    const post::qvMachDynamics& GetMachDynamics() const;
    MatrixPointer GetToolpathAlignMetrix() const;

    // Copies of the creator's posted moves, filled anew on every call.
    const post::qvPostedTP& GetPosted5axTP();

    // A new facade of the read settings in place of the previous one.
    qvLTX5AxBase& refLTX5AxBase();
    const qvLTX5AxBase& ctrefLTX5AxBase();

private:
    void Deserialize(misc::qvBinInputStream& stream);
    // True when the file starts with the zlib packing's marker.
    bool IsFileCompress(std::string fileName) const;
    template <class List> void FixReferenceBetweenTPAndpTP(List& list) const;
    template <class Creator> void ReadPostedList(post::qvBIPostTypes& reader, bool withMatrix);
    template <class Creator> void AppendPostedMoves();
    const qvBILTXParams& Params() const;

    misc::qvAutoPointer<qvBILTXParams> m_params;
    misc::qvAutoPointer<cadcam::qvToolPath> m_toolPath;
    post::qvPostedTP m_postedTP;
    misc::qvAutoPointer<qvLTX5AxBase> m_facade;
    misc::qvAutoPointer<cadcam::qvTool> m_tool;
    cadcam::LostDataList m_lostData;
    misc::qvAutoPointer<qvPostedTPCreator> m_creator;
    uint32_t m_version;
};
