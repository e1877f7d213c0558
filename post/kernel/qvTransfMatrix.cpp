/*
 * Keeps two name-keyed stores of 4x4 matrices, one for workpieces and one for tools. Matrices come
 * in as float and are widened on storing, so readers work in double throughout. Setting replaces
 * an existing entry silently, so a caller that must reject duplicates runs the matching check
 * first.
 */
#include "post/kernel/qvTransfMatrix.h"

#include "post/library/qvPostException.h"

namespace
{

// Widening float to double is exact, so the stored values equal the ones handed in.
qvTransfMatrix::Matrix ToDouble(const qvTransfMatrix::FloatMatrix& matrix)
{
    qvTransfMatrix::Matrix result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result(row, column) = matrix(row, column);
    return result;
}

// On a miss the output matrix keeps its former contents, so callers must look at the result before
// using it.
bool Find(const std::map<std::string, qvTransfMatrix::Matrix>& matrices, const std::string& name,
          qvTransfMatrix::Matrix& matrix)
{
    const auto found = matrices.find(name);
    if (found == matrices.end())
        return false;
    matrix = found->second;
    return true;
}

} // namespace

qvTransfMatrix::qvTransfMatrix() = default;

qvTransfMatrix::~qvTransfMatrix() = default;

bool qvTransfMatrix::FindWorkpieceMatrix(const std::string& name, Matrix& matrix) const
{
    return Find(m_workpieces, name, matrix);
}

bool qvTransfMatrix::FindToolMatrix(const std::string& name, Matrix& matrix) const
{
    return Find(m_tools, name, matrix);
}

void qvTransfMatrix::SetWorkpieceMatrix(const std::string& name, const FloatMatrix& matrix)
{
    m_workpieces[name] = ToDouble(matrix);
}

void qvTransfMatrix::SetToolMatrix(const std::string& name, const FloatMatrix& matrix)
{
    m_tools[name] = ToDouble(matrix);
}

void qvTransfMatrix::CheckWorkpieceAbsent(const std::string& name, uint32_t code) const
{
    if (m_workpieces.count(name) != 0)
        throw post::qvPostException(code);
}

void qvTransfMatrix::CheckToolAbsent(const std::string& name, uint32_t code) const
{
    if (m_tools.count(name) != 0)
        throw post::qvPostException(code);
}
