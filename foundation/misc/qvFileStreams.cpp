#include "foundation/misc/qvFileStreams.h"

#include "foundation/misc/qvCodecvt.h"

#include <memory>

template class w_basic_filebuf<char>;
template class basic_ofstream_ex<char>;
template class basic_ifstream_ex<char>;

namespace misc
{
namespace
{

// The facets in the order detection tries them; the index is the encoding.
qvCodecvt* MakeFacet(int encoding)
{
    if (encoding == qvOFStream::ENCODING_UTF16LE)
        return new qvUTF16LECodecvt();
    return new qvASCIICodecvt();
}

constexpr int kEncodingCount = 2;

std::ios_base::openmode ToOpenMode(int mode)
{
    return static_cast<std::ios_base::openmode>(mode);
}

// Reads the longest file header the first bytes begin with, on a buffer
// opened for binary input at the start.
int DetectEncoding(std::streambuf& buffer)
{
    std::string headers[kEncodingCount];
    for (int i = 0; i < kEncodingCount; ++i)
        headers[i] = std::unique_ptr<qvCodecvt>(MakeFacet(i))->GetFileHeader();

    using traits = std::char_traits<char>;
    const std::streampos start = buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    std::string candidate;
    int matched = -1;
    for (int c = buffer.sgetc(); !traits::eq_int_type(c, traits::eof()); c = buffer.sgetc())
    {
        candidate.push_back(traits::to_char_type(c));
        int found = -1;
        for (int i = 0; i < kEncodingCount && found < 0; ++i)
        {
            if (headers[i].size() >= candidate.size() &&
                headers[i].compare(0, candidate.size(), candidate) == 0)
                found = i;
        }
        if (found < 0)
            break;
        if (headers[found] == candidate)
            matched = found;
        buffer.sbumpc();
    }
    if (matched < 0)
    {
        buffer.pubseekpos(start, std::ios_base::in);
        return qvOFStream::ENCODING_ASCII;
    }
    return matched;
}

} // namespace

qvOFStream::qvOFStream() = default;

qvOFStream::qvOFStream(const char* fileName, int mode, qv_encoding encoding)
{
    Open(fileName, mode, encoding);
}

void qvOFStream::Open(const char* fileName, int mode, qv_encoding encoding)
{
    // Checked before the facet is touched: an open file keeps its encoding.
    if (is_open() || (encoding != ENCODING_ASCII && encoding != ENCODING_UTF16LE))
    {
        setstate(std::ios_base::failbit);
        return;
    }
    std::ios_base::openmode openMode = ToOpenMode(mode) | std::ios_base::out;
    m_buffer.pubimbue(std::locale::classic());
    if ((openMode & std::ios_base::binary) != 0)
    {
        if (m_buffer.open(fileName, openMode) == nullptr)
            setstate(std::ios_base::failbit);
        else
            clear();
        return;
    }

    qvCodecvt* facet = MakeFacet(encoding);
    const std::locale textLocale(std::locale::classic(), facet);
    if (facet->IsBinary())
        openMode |= std::ios_base::binary;
    if (m_buffer.open(fileName, openMode) == nullptr)
    {
        setstate(std::ios_base::failbit);
        return;
    }
    clear();

    bool writeHeader = true;
    if ((openMode & std::ios_base::app) != 0)
        writeHeader =
            m_buffer.pubseekoff(0, std::ios_base::end, std::ios_base::out) == std::streampos(0);
    if (writeHeader)
    {
        // The header goes out as raw bytes before the facet is active: its
        // mark has no character of its own in the code page.
        const std::string header = facet->GetFileHeader();
        write(header.data(), static_cast<std::streamsize>(header.size()));
        flush();
        if (!good())
            return;
    }
    m_buffer.pubimbue(textLocale);
}

qvIFStream::qvIFStream(const char* fileName, int mode)
{
    Open(fileName, mode);
}

void qvIFStream::Open(const char* fileName, int mode)
{
    std::ios_base::openmode openMode = ToOpenMode(mode) | std::ios_base::in;
    if ((openMode & std::ios_base::binary) != 0)
    {
        if (m_buffer.open(fileName, openMode) == nullptr)
            setstate(std::ios_base::failbit);
        return;
    }

    // Detection looks at the raw bytes, so the plain facet is used for it.
    if (m_buffer.open(fileName, std::ios_base::in | std::ios_base::binary) == nullptr)
    {
        setstate(std::ios_base::failbit);
        return;
    }
    const int encoding = DetectEncoding(m_buffer);
    m_buffer.close();

    qvCodecvt* facet = MakeFacet(encoding);
    m_buffer.pubimbue(std::locale(std::locale::classic(), facet));
    if (facet->IsBinary())
        openMode |= std::ios_base::binary;
    if (m_buffer.open(fileName, openMode) == nullptr)
    {
        setstate(std::ios_base::failbit);
        return;
    }
    ignore(static_cast<std::streamsize>(facet->GetStreamHeader().size()));
}

} // namespace misc
