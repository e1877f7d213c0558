#pragma once

namespace misc
{

// An object whose contents change over its life; a destroyed one reads -1.
class qvVersionedObject
{
public:
    qvVersionedObject() : m_version(0) {}
    qvVersionedObject(const qvVersionedObject& other) = default;
    qvVersionedObject& operator=(const qvVersionedObject& other) = default;
    virtual ~qvVersionedObject() { m_version = -1; }

    int GetVersion() const { return m_version; }

private:
    int m_version;
};

} // namespace misc
