#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvCNCMove.h"
#include "post/library/qv5axControlDef.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostedMove.h"
#include "post/library/qvPostedTP.h"

#include <utility>

// Posts with the creator that fits the machine's kind. The facade keeps its
// own copies of the definitions, the parameters and the origin, so it never
// depends on objects the caller may let go.
class qvLTX5AxBase
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;
    typedef misc::qvAutoPointer<post::qvPostedMove> PostedMovePointer;
    typedef misc::qvAutoPointer<post::qvMirrorAngle> MirrorPointer;
    // The posted move and, for 5 and 6 axes, the record of its other solution.
    typedef std::pair<PostedMovePointer, MirrorPointer> PostedMovePair;
    // For 3 and 4 axes the move and null; for 5 and 6 axes the primary and
    // the mirror move, each null when it leaves the limits.
    typedef std::pair<PostedMovePointer, PostedMovePointer> PostedMovesWithinLimits;

    // A null definition throws "Accessing QV_NULL pointer".
    qvLTX5AxBase(const misc::qvAutoPointer<post::qvMachDef>& definition,
                 const post::qv5axControlDef& controlDef, const post::qvLTXParam& parameters,
                 const cadcam::qvTPoint3d<double>& partOrigin, double toolLength);
    qvLTX5AxBase(const post::qvMachDef& definition, const post::qv5axControlDef& controlDef,
                 const post::qvLTXParam& parameters, const cadcam::qvTPoint3d<double>& partOrigin,
                 double toolLength);
    // The same settings; no posted moves and no align matrix.
    qvLTX5AxBase(const qvLTX5AxBase& other);
    qvLTX5AxBase& operator=(const qvLTX5AxBase& other) = delete;
    ~qvLTX5AxBase();

    const post::qvMachDef& GetMachDef() const { return *m_definition; }
    const post::qv5axControlDef& GetControlDef() const { return m_controlDef; }
    const post::qvLTXParam& GetPar() const { return m_parameters; }
    const cadcam::qvTPoint3d<double>& GetPartOrigin() const { return m_partOrigin; }
    double GetToolLengthCompensationValue() const { return m_toolLength; }

    MatrixPointer GetAlignMatrix() const { return m_alignMatrix; }
    void SetAlignMatrix(const MatrixPointer& matrix) { m_alignMatrix = matrix; }
    bool IsAlignMatrixValide() const { return !m_alignMatrix.IsNull(); }

    // Post error 5031 for a kind outside 0 to 3. The result is cleared first
    // and filled only when the creator succeeded.
    post::qvPostedTP& Post(const cadcam::qvToolPath& toolPath);

    PostedMovePair PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                            post::qvPostedMove::Types type) const;
    PostedMovesWithinLimits
    PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             post::qvPostedMove::Types type) const;

    // 6 for a contour, the link type 0 to 5 for a link; another link type
    // throws qvLintrexException 2637.
    post::qvPostedMove::Types
    GetPostedMoveType(const cadcam::qvToolPath& toolPath,
                      const cadcam::qvTPPassCollection::const_iterator& position) const;

private:
    // The facade's own copy, never handed out for change.
    misc::qvAutoPointer<post::qvMachDef> m_definition;
    post::qv5axControlDef m_controlDef;
    post::qvLTXParam m_parameters;
    cadcam::qvTPoint3d<double> m_partOrigin;
    double m_toolLength;
    post::qvPostedTP m_postedTP;
    MatrixPointer m_alignMatrix;
};
