#pragma once

#include "foundation/geometry/qvMatrix.h"

#include <cstdint>
#include <map>
#include <string>

// The placements a machine-simulation file gives its workpieces and tools,
// by object name, as the transforms directly above them hold them.
class qvTransfMatrix
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef cadcam::qvMatrix<float, 4, 4> FloatMatrix;

    qvTransfMatrix();
    qvTransfMatrix(const qvTransfMatrix& other) = default;
    qvTransfMatrix& operator=(const qvTransfMatrix& other) = default;
    ~qvTransfMatrix();

    // Copy the matrix out; false when the name has none.
    bool FindWorkpieceMatrix(const std::string& name, Matrix& matrix) const;
    bool FindToolMatrix(const std::string& name, Matrix& matrix) const;

    void SetWorkpieceMatrix(const std::string& name, const FloatMatrix& matrix);
    void SetToolMatrix(const std::string& name, const FloatMatrix& matrix);

    // Throw post::qvPostException of the caller's code when the name is taken.
    void CheckWorkpieceAbsent(const std::string& name, uint32_t code) const;
    void CheckToolAbsent(const std::string& name, uint32_t code) const;

    const std::map<std::string, Matrix>& GetWorkpieceMatrices() const { return m_workpieces; }
    const std::map<std::string, Matrix>& GetToolMatrices() const { return m_tools; }

private:
    std::map<std::string, Matrix> m_workpieces;
    std::map<std::string, Matrix> m_tools;
};
