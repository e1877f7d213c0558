/*
 * Implements the renderer's drawing calls with empty bodies; the void casts only keep
 * unused-parameter warnings away. They can be called in any order and with any arguments, since
 * nothing is read, and they leave the workpiece and the GL state as they were.
 */
#include "verifier/render/qvv3OrthoWorkpieceRendererKR.h"

namespace Verifier
{

void qvv3OrthoWorkpieceRendererKR::DrawAll(qvvWorkpiece& workpiece, const float* origin,
                                           const float* scale)
{
    (void)workpiece;
    (void)origin;
    (void)scale;
}

void qvv3OrthoWorkpieceRendererKR::DrawBottomCap(qvvWorkpiece& workpiece, const float* origin,
                                                 const float* scale)
{
    (void)workpiece;
    (void)origin;
    (void)scale;
}

void qvv3OrthoWorkpieceRendererKR::DrawBlock(qvvWorkpiece& workpiece, const float* origin,
                                             const float* scale, int colStart, int colEnd,
                                             int rowStart, int rowEnd)
{
    (void)workpiece;
    (void)origin;
    (void)scale;
    (void)colStart;
    (void)colEnd;
    (void)rowStart;
    (void)rowEnd;
}

} // namespace Verifier
