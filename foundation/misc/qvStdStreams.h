#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace misc
{

// Binary input from a file opened through qvIFStream, or from a caller's
// stream.
class qvStdInputStream : public qvBinInputStream
{
public:
    // An open failure shows at the first Read.
    explicit qvStdInputStream(const std::string& fileName);
    // The caller keeps ownership of the stream, which stays open after this
    // object is gone.
    explicit qvStdInputStream(std::istream& stream);
    // Out of line: the stream type is complete only there.
    ~qvStdInputStream() override;

    // Reads exactly count bytes or throws 2148; count is left as it was.
    void Read(void* buffer, uint64_t& count) override;

private:
    qvAutoPointer<std::istream> m_stream;
};

// Binary output into a file opened through qvOFStream, or into a caller's
// stream.
class qvStdOutputStream : public qvBinOutputStream
{
public:
    // Truncates the file; an open failure shows at the first Write.
    explicit qvStdOutputStream(const std::string& fileName);
    // The caller keeps ownership of the stream.
    explicit qvStdOutputStream(std::ostream* stream);
    ~qvStdOutputStream() override;

    // Writes count bytes or throws 2149.
    void Write(const void* buffer, uint64_t& count) override;

private:
    qvAutoPointer<std::ostream> m_stream;
};

} // namespace misc
