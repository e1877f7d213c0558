#pragma once

#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvBOCadcamTypes.h"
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

// The post types are the current stream version of the CAD/CAM records.
constexpr uint32_t kPostTypesVersion = 380;

// Writes the post types in today's form. Records carry no marker and no
// length: a reader finds them only by the order in which they were written.
// A value that its field would cut (a count beyond a compact integer, an
// interpolation count beyond a byte) is refused before its record starts.
class qvBOPostTypes
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;

    qvBOPostTypes(misc::qvBinOutputStream& stream, bool compact);
    virtual ~qvBOPostTypes();
    qvBOPostTypes(const qvBOPostTypes&) = delete;
    qvBOPostTypes& operator=(const qvBOPostTypes&) = delete;

    bool IsCompact() const { return m_compact; }

    misc::qvBinOutputStream& operator<<(measures::qvUnitsFactory::Units units);
    misc::qvBinOutputStream& operator<<(const qvMachDynamics& dynamics);
    misc::qvBinOutputStream& operator<<(const qv5axControlDef& control);
    // An interpolation count outside 0..255 throws misc::qvRangeException<double>.
    misc::qvBinOutputStream& operator<<(const qvLTXParam& parameters);
    // Units, kind, the part of the kind, then the common part.
    misc::qvBinOutputStream& operator<<(const qvMachDef& definition);
    misc::qvBinOutputStream& operator<<(const qvMachDefBuilder& builder);
    misc::qvBinOutputStream& operator<<(const qvPostedArcMove& arc);
    // "VALIDE" and the matrix row by row, or "QV_NULL" for an empty pointer.
    misc::qvBinOutputStream& WriteMatrix(const MatrixPointer& matrix);
    misc::qvBinOutputStream& operator<<(const qvPosted3axMove& move);
    misc::qvBinOutputStream& operator<<(const qvPosted4axMove& move);
    misc::qvBinOutputStream& operator<<(const qvPosted5axMove& move);
    misc::qvBinOutputStream& operator<<(const qvPosted6axMove& move);
    // The count, the kind tag, the moves; an empty pointer throws.
    misc::qvBinOutputStream& operator<<(const qvPosted3axListPointer& list);
    misc::qvBinOutputStream& operator<<(const qvPosted4axListPointer& list);
    misc::qvBinOutputStream& operator<<(const qvPosted5axListPointer& list);
    misc::qvBinOutputStream& operator<<(const qvPosted6axListPointer& list);
    // The count, the kind tag of the first move (5 axes when empty), the
    // moves and the alignment matrix. An empty move pointer throws before
    // anything is written.
    misc::qvBinOutputStream& operator<<(const qvPostedTP& path);

private:
    void WriteByte(uint8_t value);
    void WritePoint(const qvPostedPoint& point);
    void WriteStrings(const std::vector<std::string>& strings);
    // Refuses a count that the integer field cannot hold.
    void CheckCount(uint64_t count) const;
    // The fields of every kind around the kind's own, given as a callback.
    template <class Move, class KindFields>
    void WriteMoveFields(const Move& move, KindFields kindFields);
    template <class List> void WriteList(const List& list, int32_t tag);

    misc::qvBinOutputStream& m_stream;
    misc::qvBOBasicTypes m_basicWriter;
    cadcam::qvBOCadcamTypes m_cadcamWriter;
    bool m_compact;
};

// Writes the visited move with the writer's operation of its kind; a plain
// posted move throws misc::qvException 2183.
class qvPostedVisitorBinOutput : public qvPostedVisitor
{
public:
    explicit qvPostedVisitorBinOutput(qvBOPostTypes& writer) : m_writer(writer) {}

    void Visit(qvPosted6axMove& move) override;
    void Visit(qvPosted5axMove& move) override;
    void Visit(qvPosted4axMove& move) override;
    void Visit(qvPosted3axMove& move) override;
    void Visit(qvPostedMove& move) override;

private:
    qvBOPostTypes& m_writer;
};

} // namespace post
