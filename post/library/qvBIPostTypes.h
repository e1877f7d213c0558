#pragma once

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvLostDataList.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDefBuilder.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostedLists.h"
#include "post/library/qvPostedMove.h"
#include "post/library/qvPostedTP.h"
#include "post/library/qvPostedVisitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace post
{

// Reads the post types of every stream version from 3 to 380; what an older
// stream lacks gets a fixed value. Parameter sets, control definitions,
// dynamics, builders and machine definitions reach the caller only when
// their whole record was read; a posted move is read into the caller's move,
// a list or path gets each move once it was read in full.
class qvBIPostTypes
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;

    // A version outside 3..380 throws CAD/CAM error 2027.
    qvBIPostTypes(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                  cadcam::LostDataList& lostData, bool wideStrings, bool sizes64);
    virtual ~qvBIPostTypes();
    qvBIPostTypes(const qvBIPostTypes&) = delete;
    qvBIPostTypes& operator=(const qvBIPostTypes&) = delete;

    virtual uint32_t GetMaxVersion() const;
    virtual misc::qvBinInputStream& ReadUnits(int32_t& units);
    virtual misc::qvBinInputStream& ReadPoint(qvPostedPoint& point);
    virtual misc::qvBinInputStream& ReadMachDynamics(qvMachDynamics& dynamics);
    // One byte each.
    virtual misc::qvBinInputStream& ReadMachineLimits(int32_t& value);
    virtual misc::qvBinInputStream& ReadFirstSelectionMode(int32_t& value);
    virtual misc::qvBinInputStream& ReadSecondSelectionMode(int32_t& value);
    virtual misc::qvBinInputStream& ReadInterpolationType(int32_t& value);
    virtual misc::qvBinInputStream& ReadInterpolationCount(int32_t& value);
    // A new set in the caller's pointer; the setters' errors (5009, 5078)
    // leave the pointer as it was.
    virtual misc::qvBinInputStream& ReadParameters(misc::qvAutoPointer<qvLTXParam>& parameters);
    virtual misc::qvBinInputStream& ReadAngleLimit(int32_t& mode);
    virtual misc::qvBinInputStream& ReadControlDef(qv5axControlDef& control);
    virtual misc::qvBinInputStream& ReadMachDefKind(int32_t& kind);
    virtual misc::qvBinInputStream& ReadSide(int32_t& side);
    virtual misc::qvBinInputStream& Read5axConfiguration(int32_t& configuration);
    virtual misc::qvBinInputStream& Read4axConfiguration(int32_t& configuration);
    virtual misc::qvBinInputStream& ReadFactory(int32_t& factory);
    virtual misc::qvBinInputStream& ReadMachDefBuilder(qvMachDefBuilder& builder);
    // Built validated, of the kind in the stream; an unknown kind is post
    // error 5031. Old 5-axis layouts with the spindle along the second axis
    // are repaired and noted in the lost-data list.
    virtual misc::qvBinInputStream& ReadMachDef(misc::qvAutoPointer<qvMachDef>& definition);
    // The kind tag of a list or path: 0 to 3 for 3 to 6 axes.
    virtual misc::qvBinInputStream& ReadListKind(int32_t& kind);
    // 0 to 6, else CAD/CAM error 2708.
    virtual misc::qvBinInputStream& ReadPostedMoveType(int32_t& type);
    // 0 to 2, else CAD/CAM error 2637.
    virtual misc::qvBinInputStream& Read6axSingularity(int32_t& singularity);
    virtual misc::qvBinInputStream& Read5axSingularity(int32_t& singularity);
    // Into a freshly built move of the kind.
    virtual misc::qvBinInputStream& operator>>(qvPosted6axMove& move);
    virtual misc::qvBinInputStream& operator>>(qvPosted5axMove& move);
    virtual misc::qvBinInputStream& operator>>(qvPosted4axMove& move);
    virtual misc::qvBinInputStream& operator>>(qvPosted3axMove& move);
    // Empty for "QV_NULL"; another tag throws CAD/CAM error 2027.
    virtual misc::qvBinInputStream& ReadMatrix(MatrixPointer& matrix);
    // Appends to the caller's list, which must exist (post error 5047). A tag
    // of another kind, or a list other than the 5-axis one in a stream older
    // than 119, throws CAD/CAM error 2027.
    virtual misc::qvBinInputStream& operator>>(qvPosted6axListPointer& list);
    virtual misc::qvBinInputStream& operator>>(qvPosted5axListPointer& list);
    virtual misc::qvBinInputStream& operator>>(qvPosted4axListPointer& list);
    virtual misc::qvBinInputStream& operator>>(qvPosted3axListPointer& list);
    // Appends the moves; a kind tag above 3 throws CAD/CAM error 2027.
    virtual misc::qvBinInputStream& operator>>(qvPostedTP& path);

    uint32_t GetVersion() const { return m_version; }

private:
    uint8_t ReadByte();
    bool ReadBool();
    void ReadStrings(std::vector<std::string>& strings);
    template <class Move, class KindFields> void ReadMoveFields(Move& move, KindFields kindFields);
    template <class List> void ReadList(misc::qvAutoPointer<List>& list, int32_t tag);

    misc::qvBinInputStream& m_stream;
    misc::qvBIBasicTypes m_basicReader;
    cadcam::qvBICadcamTypes2 m_cadcamReader;
    uint32_t m_version;
    cadcam::LostDataList& m_lostData;
};

// Reads a move of the visited kind into a temporary and stores a new copy of
// it in the bound pointer; a plain posted move throws post error 2503.
class qvPostedVisitorBinInput : public qvPostedVisitor
{
public:
    qvPostedVisitorBinInput(qvBIPostTypes& reader, misc::qvAutoPointer<qvPostedMove>& move)
        : m_reader(reader), m_move(move)
    {
    }

    void Visit(qvPosted6axMove& move) override;
    void Visit(qvPosted5axMove& move) override;
    void Visit(qvPosted4axMove& move) override;
    void Visit(qvPosted3axMove& move) override;
    void Visit(qvPostedMove& move) override;

private:
    template <class Move> void Read();

    qvBIPostTypes& m_reader;
    misc::qvAutoPointer<qvPostedMove>& m_move;
};

} // namespace post
