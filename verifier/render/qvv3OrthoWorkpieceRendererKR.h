#pragma once

#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <cstdint>

namespace Verifier
{

// The default renderer of the dexel block: it draws nothing itself. The
// output device draws a workpiece with this renderer through the
// workpiece's render manager, whose cells are meshed cube by cube.
class qvv3OrthoWorkpieceRendererKR : public qvvWorkpieceRenderer
{
public:
    qvv3OrthoWorkpieceRendererKR() = default;
    ~qvv3OrthoWorkpieceRendererKR() override = default;

    bool NeedsBottomCap() const override { return false; }
    void DrawAll(qvvWorkpiece& workpiece, const float* origin, const float* scale) override;
    void DrawBottomCap(qvvWorkpiece& workpiece, const float* origin, const float* scale) override;
    void DrawBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale, int colStart,
                   int colEnd, int rowStart, int rowEnd) override;

private:
    // Kept for the layout the creators expect; never read.
    int32_t m_reserved[6] = {0, 0, 0, 0, 0, 0};
};

} // namespace Verifier
