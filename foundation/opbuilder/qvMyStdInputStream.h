#pragma once

#include "foundation/misc/qvBinStream.h"

#include <iosfwd>

namespace misc
{

// Binary input from a stream the caller opened and keeps. Reports no failure
// of its own: the count tells how many bytes arrived, so the binary readers
// notice a short input, and the stream's state is left for the caller.
class qvMyStdInputStream : public qvBinInputStream
{
public:
    explicit qvMyStdInputStream(std::istream& stream);

    // On return count holds the bytes delivered; never throws.
    void Read(void* buffer, uint64_t& count) override;
    // The stream is neither closed nor deleted.
    ~qvMyStdInputStream() override;

private:
    std::istream* m_stream;
};

} // namespace misc
