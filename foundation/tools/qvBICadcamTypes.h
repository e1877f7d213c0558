#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/tools/qvBIHelper.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvCadcamValueRecords.h"
#include "foundation/tools/qvLostDataList.h"
#include "foundation/tools/qvTool.h"

#include <array>
#include <cstdint>

namespace cadcam
{

// The reader of CAD/CAM records in their oldest forms (versions up to 4).
// The later layers override what changed and hand older versions back to
// the layer below; the bodies call the virtual operations, so a nested
// record is always read by the most derived layer.
class qvBICadcamTypes
{
public:
    qvBICadcamTypes(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                    LostDataList& lostData, bool wideStrings, bool sizes64);
    virtual ~qvBICadcamTypes() = default;
    qvBICadcamTypes(const qvBICadcamTypes&) = delete;
    qvBICadcamTypes& operator=(const qvBICadcamTypes&) = delete;

    virtual uint32_t GetMaxVersion() const;
    virtual misc::qvBinInputStream& ReadKnotVectors(qvKnotVectorsUV& knots);
    virtual misc::qvBinInputStream& ReadMoveKind(int32_t& kind);
    virtual misc::qvBinInputStream& ReadMoveTag(int32_t& tag);
    // Feed rate, rapid flag, the enumerated value.
    virtual misc::qvBinInputStream& ReadMoveFields(qvCNCMove& move);
    virtual misc::qvBinInputStream& ReadFiveAxisMove(qv5axMove& move);
    virtual misc::qvBinInputStream& ReadThreeAxisMove(qv3axMove& move);
    // A new move of the kind the record names; the pointer changes only on
    // success.
    virtual misc::qvBinInputStream& ReadMove(misc::qvAutoPointer<qvCNCMove>& move);
    virtual misc::qvBinInputStream& ReadDoubleMatrix(qvMatrixOfDoubles& matrix);
    virtual misc::qvBinInputStream& ReadPointMatrix(qvMatrixOfPoints3d& matrix);
    virtual misc::qvBinInputStream& ReadFourComponentValue(std::array<double, 4>& value);
    virtual misc::qvBinInputStream& ReadFourComponentMatrix(qvMatrixOfPoints4d& matrix);
    virtual misc::qvBinInputStream& ReadPoint3d(qvTPoint3d<double>& point);
    virtual misc::qvBinInputStream& ReadPoint2d(qvTPoint2d<double>& point);
    virtual misc::qvBinInputStream& ReadAuxPoint2d(qvTPoint2d<double>& point);
    virtual misc::qvBinInputStream& ReadTool(misc::qvAutoPointer<qvTool>& tool,
                                             int32_t defaultUnits);

    uint32_t GetVersion() const { return m_version; }

protected:
    // The position-only body of a three-axis move, shared by the five-axis
    // record of the same versions.
    virtual void ReadThreeAxisBody(qvCNCMove& move);
    // The five-axis tail of versions up to 6: orientation, flag, and the two vectors when set.
    void ReadOrientationAndAuxVectors(qv5axMove& move);

    misc::qvBinInputStream& m_stream;
    misc::qvBIBasicTypes m_basicReader;
    qvBIHelper m_helper;
    uint32_t m_version;
    LostDataList& m_lostData;
    bool m_compact;
    bool m_wideStrings;
    bool m_sizes64;
};

// Refuses a sub-tag of an old move record other than the expected one.
void CheckMoveSubTag(int32_t tag, int32_t expected);

} // namespace cadcam
