/*
 * Keeps the company, product and section names of a parameter storage and builds the text of its
 * exceptions. Reading, writing, listing and deleting are left to derived classes. The name fields
 * are private, so those classes reach them through the virtual getters and setters.
 */
#include "foundation/misc/qvParamStorage.h"

namespace misc
{
namespace
{

// A free function because it runs while the base is being initialised, before m_kind and m_detail
// exist. READ_ERROR with detail "Flag" gives "Couldn't read parameter value: (Flag)".
std::string KindText(int32_t kind, const std::string& detail)
{
    switch (kind)
    {
    case qvParamStorageException::OPEN_ERROR:
        return "Couldn't open parameter storage: (" + detail + ")";
    case qvParamStorageException::READ_ERROR:
        return "Couldn't read parameter value: (" + detail + ")";
    case qvParamStorageException::WRITE_ERROR:
        return "Couldn't write parameter value: (" + detail + ")";
    case qvParamStorageException::DELETE_ERROR:
        return "Couldn't delete parameter/section from the parameter storage: (" + detail + ")";
    // An unlisted kind still gets a text, and m_kind keeps the number as passed.
    default:
        return "Unhandled parameter storage exception: (" + detail + ")";
    }
}

} // namespace

qvParamStorageException::qvParamStorageException(int32_t kind, const std::string& detail)
    : qvException(0, KindText(kind, detail), nullptr), m_kind(kind), m_detail(detail)
{
}

QV_EXCEPTION_CLONE_IMPL(qvParamStorageException)

qvParamStorage::qvParamStorage(const std::string& company, const std::string& product,
                               const std::string& section)
    : m_companyName(company), m_productName(product), m_sectionName(section)
{
}

qvParamStorage::~qvParamStorage() = default;

void qvParamStorage::SetCompanyName(const std::string& name)
{
    m_companyName = name;
}

std::string qvParamStorage::GetCompanyName() const
{
    return m_companyName;
}

void qvParamStorage::SetProductName(const std::string& name)
{
    m_productName = name;
}

std::string qvParamStorage::GetProductName() const
{
    return m_productName;
}

void qvParamStorage::SetSectionName(const std::string& name)
{
    m_sectionName = name;
}

std::string qvParamStorage::GetSectionName() const
{
    return m_sectionName;
}

} // namespace misc
