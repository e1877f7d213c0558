#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>
#include <string>

namespace misc
{

// A failure of a parameter storage. The code is 0; the text follows from the
// kind and the detail.
class qvParamStorageException : public qvException
{
public:
    enum Kind
    {
        OPEN_ERROR = 0,
        READ_ERROR = 1,
        WRITE_ERROR = 2,
        DELETE_ERROR = 3
    };

    qvParamStorageException(int32_t kind, const std::string& detail);
    qvParamStorageException(const qvParamStorageException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvParamStorageException)

    int32_t GetKind() const { return m_kind; }
    const std::string& GetDetail() const { return m_detail; }

private:
    int32_t m_kind;
    std::string m_detail;
};

} // namespace misc
