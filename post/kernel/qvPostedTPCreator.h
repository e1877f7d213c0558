#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/TransfMatrix.h"
#include "foundation/post/qvRealArrayLarge.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTPSection.h"
#include "foundation/tools/qvTPSlice.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostLimitType.h"
#include "post/library/qvPostedMove.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

// What every posting creator shares: its settings, the align matrix, the
// move-building pass with its arc records, the unit check and the limit
// report. The concrete creators post for one machine kind each.
class qvPostedTPCreator
{
public:
    enum InstanceType : int32_t
    {
        BASE_INSTANCE = 0,
        INSTANCE_3AX = 1,
        INSTANCE_4AX = 2,
        INSTANCE_5AX = 3,
        INSTANCE_6AX = 4
    };

    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;
    // The workpiece transform of one run: rotation rows 0 to 2, columns 0 to
    // 2 of the machine's matrix, translation its column 3.
    typedef ::TransfMatrix TransfMatrix;
    typedef misc::qvAutoPointer<TransfMatrix> TransfMatrixPointer;

    // One arc or helix fit as a range of the move array.
    struct qvArcContainer
    {
        misc::qvAutoPointer<post::qvPostedArcMove> m_arc;
        uint32_t m_first = 0;
        uint32_t m_last = 0;
    };
    typedef std::list<qvArcContainer> qvArcList;
    // Null when the tool path has no arc fit.
    typedef misc::qvAutoPointer<qvArcList> qvArcListPointer;

    typedef std::pair<misc::qvAutoPointer<cadcam::qvCNCMove>, post::qvPostedMove::Types>
        qvMoveTypePair;
    // Built as qvMoveArray(kMoveArrayBlockSize, true), then Resize with the
    // tool path's move count, so no single block grows with the path.
    typedef misc::qvRealArrayLarge<qvMoveTypePair> qvMoveArray;
    static constexpr uint64_t kMoveArrayBlockSize = 174762;

    // The moves of one run as the posting reads them, in the order and with
    // the types of the move array. Without an align matrix or a workpiece
    // transform they are the tool path's own moves. With one, a move is
    // turned into the run's frame when it is read, into a copy that serves
    // until the next read, made as BuildMoves makes its copies: a run holds
    // no copy of the tool path, whose fresh memory would cost more than
    // turning a move twice.
    class qvRunMoves
    {
    public:
        explicit qvRunMoves(uint64_t count);
        ~qvRunMoves();
        qvRunMoves(const qvRunMoves&) = delete;
        qvRunMoves& operator=(const qvRunMoves&) = delete;

        uint64_t GetSize() const { return m_moves.GetSize(); }
        post::qvPostedMove::Types GetType(uint64_t i) const { return m_moves[i].second; }
        // The move, valid until the next read; a null move of the tool path
        // throws "Accessing QV_NULL pointer".
        const misc::qvAutoPointer<cadcam::qvCNCMove>& GetMove(uint64_t i) const;
        // Its tool orientation in the run's frame, without a copy.
        cadcam::qvTPoint3d<double> GetOrientation(uint64_t i) const;

    private:
        friend class qvPostedTPCreator;

        bool IsTurned() const { return !m_align.IsNull() || !m_workpiece.IsNull(); }

        qvMoveArray m_moves;
        // The frame of the run: either may be null.
        MatrixPointer m_align;
        TransfMatrixPointer m_workpiece;
        // The copy of the last read, and a pointer to it that does not own it.
        mutable cadcam::qv5axMove m_copy;
        misc::qvAutoPointer<cadcam::qvCNCMove> m_copyPointer;
    };

    // Matrices this close to the identity are not applied.
    static constexpr double kIdentityTolerance = 1e-5;

    virtual misc::qvAutoPointer<post::qvMachDef> GetMachDefPtr() const = 0;
    virtual InstanceType GetInstanceType() const;
    virtual void PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append) = 0;
    virtual ~qvPostedTPCreator();
    virtual void ClearPostedList() = 0;
    virtual void FilterDuplicateMoves() = 0;

    const post::qvLTXParam& GetPar() const { return m_parameters; }
    const post::qv5axControlDef& GetControlDef() const { return m_controlDef; }
    const cadcam::qvTPoint3d<double>& GetPartOrigin() const { return m_partOrigin; }
    const double& GetToolLengthCompensationValue() const { return m_toolLength; }
    const post::qvMachDynamics& GetMachDynamics() const { return m_dynamics; }

    // Shared with the caller; a null pointer removes the matrix.
    MatrixPointer GetAlignMatrix() const { return m_alignMatrix; }
    void SetAlignMatrix(const MatrixPointer& matrix) { m_alignMatrix = matrix; }
    bool IsAlignMatrixValide() const { return !m_alignMatrix.IsNull(); }

    // The posted move type of the section the position stands on: 6 for a
    // contour, the link type 0 to 5 for a link, post error 5055 otherwise.
    post::qvPostedMove::Types
    GetPostedMoveType(const cadcam::qvToolPath& toolPath,
                      const cadcam::qvTPPassCollection::const_iterator& position) const;

    // The text that lists every exceeded axis with its machine limit.
    static std::string GetExeedLimitMsg(const post::qvPostLimitType& limits,
                                        const post::qvMachDef& definition,
                                        const std::vector<std::string>& axisNames,
                                        bool askToContinue, const std::string& suffix);

protected:
    qvPostedTPCreator(const post::qv5axControlDef& controlDef, const post::qvLTXParam& parameters,
                      const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                      const post::qvMachDynamics& dynamics);
    // Copies never share the align matrix, and their append flag is set.
    qvPostedTPCreator(const qvPostedTPCreator& other);
    qvPostedTPCreator& operator=(const qvPostedTPCreator& other);

    // Align matrices compare by identity, everything else by value.
    bool operator==(const qvPostedTPCreator& other) const;
    bool operator!=(const qvPostedTPCreator& other) const { return !(*this == other); }

    bool GetAppendFlag() const { return m_append; }
    void SetAppendFlag(bool append) { m_append = append; }

    post::qvPostedMove::Types
    GetPostedMoveType(const cadcam::qvTPSectionList::const_iterator& section) const;

    // Post error 5032 for a metric tool path on an inch machine, 5033 the
    // other way round.
    void CheckUnits(const post::qvMachDef& definition, const cadcam::qvToolPath& toolPath) const;

    double ApplyAngleLimitToRotAxis(double angle, post::qv5axControlDef::angleLimit mode) const;

    // Null for a null matrix.
    TransfMatrixPointer GetWorkpieceTransf(const MatrixPointer& matrix) const;

    // Flattens the tool path into the array (sized by the caller with the
    // move count), applying the align matrix and the workpiece transform,
    // and records every helix fit as a range of the array, its arc record
    // in the frame of the transformed moves.
    void BuildMoves(const cadcam::qvToolPath& toolPath, qvMoveArray& moves,
                    const TransfMatrixPointer& transf, qvArcListPointer& arcs) const;
    // The same pass into the moves of a run, which turn each move into the
    // frame when it is read rather than holding a copy of each; the arc
    // records are the same.
    void BuildMoves(const cadcam::qvToolPath& toolPath, qvRunMoves& moves,
                    const TransfMatrixPointer& transf, qvArcListPointer& arcs) const;

    // The arc record of a helix fit, stored in the container.
    void GenerateArcInfo(const cadcam::qvTPSectionFitList::const_iterator& fit,
                         qvArcContainer& container) const;

    // Post error 5008 with the limit message as its text.
    [[noreturn]] void ExceedingLimit(const post::qvPostLimitType& limits,
                                     const post::qvMachDef& definition) const;

private:
    // The move-building pass: with a frame, every move is copied into it when
    // copyTurned is set, else shared (and checked as the copy would be);
    // align receives the align matrix the frame uses.
    void FillMoves(const cadcam::qvToolPath& toolPath, qvMoveArray& moves,
                   const TransfMatrixPointer& transf, qvArcListPointer& arcs, bool copyTurned,
                   MatrixPointer* align) const;

    cadcam::qvTPoint3d<double> m_partOrigin;
    double m_toolLength;
    post::qvLTXParam m_parameters;
    post::qv5axControlDef m_controlDef;
    MatrixPointer m_alignMatrix;
    bool m_append;
    post::qvMachDynamics m_dynamics;
};
