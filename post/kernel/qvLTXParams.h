#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvLostDataList.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"

#include <cstdint>
#include <memory>

// Writes the parameter block of a posting run: machine definition, control
// definition, part origin, tool-length compensation, post parameters,
// machine dynamics and the optional align matrix.
class qvBOLTXParams
{
public:
    qvBOLTXParams(misc::qvBinOutputStream& stream, bool compact);
    // The copy writes to the same stream with writers of its own.
    qvBOLTXParams(const qvBOLTXParams& other);
    qvBOLTXParams& operator=(const qvBOLTXParams&) = delete;
    virtual ~qvBOLTXParams();

    // A pointer without creator, or a creator without machine definition,
    // throws "Accessing QV_NULL pointer" before anything is written.
    virtual misc::qvBinOutputStream&
    operator<<(const misc::qvAutoPointer<qvPostedTPCreator>& creator);
    // The facade keeps no dynamics: its block carries the default ones.
    virtual misc::qvBinOutputStream& operator<<(const qvLTX5AxBase& facade);

private:
    misc::qvBinOutputStream& m_stream;
    bool m_compact;
    misc::qvBOBasicTypes m_basicWriter;
    post::qvBOPostTypes m_postWriter;
};

// Reads a parameter block of file versions 11 to 380 and builds the posting
// creator of the machine's kind from it.
class qvBILTXParams
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;

    // A version outside 11..380 throws qvLintrexException 2027 before any
    // reader is made.
    qvBILTXParams(misc::qvBinInputStream& stream, unsigned int version, bool compact,
                  cadcam::LostDataList lostData, bool wideStrings, bool sizes64);
    // Shares the post parameters, definition and matrix; reads on with
    // readers of its own.
    qvBILTXParams(const qvBILTXParams& other);
    qvBILTXParams& operator=(const qvBILTXParams&) = delete;
    virtual ~qvBILTXParams();

    void CheckVersion() const;
    static unsigned int GetLowerKnownBinVersion() { return kLowerKnownVersion; }
    virtual unsigned int GetUpperKnownBinVersion() const;

    // The block into a new facade, which replaces what the target held once
    // the whole block was read. Dynamics and matrix are read after 361.
    virtual misc::qvBinInputStream& operator>>(misc::qvAutoPointer<qvLTX5AxBase>& facade);

    // The block into a new creator of the definition's kind, which replaces
    // what the target held once the whole block was read.
    virtual misc::qvBinInputStream& operator>>(misc::qvAutoPointer<qvPostedTPCreator>& creator);

    misc::qvAutoPointer<post::qvMachDef> GetMachDef() const { return m_definition; }
    const post::qv5axControlDef& Get5AxControlDef() const { return m_controlDef; }
    const cadcam::qvTPoint3d<double>& GetPartOrigin() const { return m_partOrigin; }
    double GetToolLengthCompensation() const { return m_toolLength; }
    // "Accessing QV_NULL pointer" before a block was read.
    const post::qvLTXParam& GetLTXParam() const;
    const post::qvMachDynamics& GetMachDynamics() const { return m_dynamics; }
    MatrixPointer GetToolpathAlignMetrix() const { return m_alignMatrix; }
    // What the readers had to adjust in an old block.
    const cadcam::LostDataList& GetLostData() const { return m_lostData; }
    unsigned int GetVersion() const { return m_version; }

private:
    static constexpr unsigned int kLowerKnownVersion = 11;

    // Machine definition to post parameters, in block order.
    void ReadSettings();

    misc::qvBinInputStream& m_stream;
    bool m_compact;
    bool m_wideStrings;
    bool m_sizes64;
    cadcam::LostDataList m_lostData;
    std::unique_ptr<misc::qvBIBasicTypes> m_basicReader;
    std::unique_ptr<post::qvBIPostTypes> m_postReader;
    unsigned int m_version;
    misc::qvAutoPointer<post::qvLTXParam> m_parameters;
    misc::qvAutoPointer<post::qvMachDef> m_definition;
    cadcam::qvTPoint3d<double> m_partOrigin;
    double m_toolLength;
    post::qv5axControlDef m_controlDef;
    post::qvMachDynamics m_dynamics;
    MatrixPointer m_alignMatrix;
};
