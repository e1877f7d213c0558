#pragma once

#include <fstream>
#include <istream>
#include <locale>
#include <ostream>
#include <string>

// The file buffer of the foundation's file streams. Its facet is the plain
// one until a stream gives it another through its locale.
template <class CharT, class Traits = std::char_traits<CharT>>
class w_basic_filebuf : public std::basic_filebuf<CharT, Traits>
{
public:
    w_basic_filebuf() { this->pubimbue(std::locale::classic()); }
    w_basic_filebuf(const w_basic_filebuf&) = delete;
    w_basic_filebuf& operator=(const w_basic_filebuf&) = delete;

    ~w_basic_filebuf() override
    {
        try
        {
            this->close();
        }
        catch (...)
        {
            // A refused character left in the buffer; the file is closed.
        }
    }

    // Fails when a file is already open. The name is used as given. At-end
    // is done by a seek after the open; a failed seek fails the open.
    w_basic_filebuf* open(const char* fileName, std::ios_base::openmode mode)
    {
        if (fileName == nullptr || this->is_open())
            return nullptr;
        const bool atEnd = (mode & std::ios_base::ate) != 0;
        if (this->std::basic_filebuf<CharT, Traits>::open(fileName, mode & ~std::ios_base::ate) ==
            nullptr)
            return nullptr;
        if (atEnd)
        {
            using pos_type = typename Traits::pos_type;
            if (this->pubseekoff(0, std::ios_base::end, mode) == pos_type(-1))
            {
                this->close();
                return nullptr;
            }
        }
        return this;
    }
};

// An output stream owning its file buffer.
template <class CharT, class Traits = std::char_traits<CharT>>
class basic_ofstream_ex : public std::basic_ostream<CharT, Traits>
{
public:
    basic_ofstream_ex() : std::basic_ostream<CharT, Traits>(nullptr) { this->init(&m_buffer); }
    ~basic_ofstream_ex() override = default;

    w_basic_filebuf<CharT, Traits>* rdbuf() const
    {
        return const_cast<w_basic_filebuf<CharT, Traits>*>(&m_buffer);
    }
    bool is_open() const { return m_buffer.is_open(); }

    // Text still buffered and refused by the facet fails the close.
    void close()
    {
        bool closed = false;
        try
        {
            closed = m_buffer.close() != nullptr;
        }
        catch (...)
        {
        }
        if (!closed)
            this->setstate(std::ios_base::failbit);
    }

protected:
    w_basic_filebuf<CharT, Traits> m_buffer;
};

// An input stream owning its file buffer.
template <class CharT, class Traits = std::char_traits<CharT>>
class basic_ifstream_ex : public std::basic_istream<CharT, Traits>
{
public:
    basic_ifstream_ex() : std::basic_istream<CharT, Traits>(nullptr) { this->init(&m_buffer); }
    ~basic_ifstream_ex() override = default;

    w_basic_filebuf<CharT, Traits>* rdbuf() const
    {
        return const_cast<w_basic_filebuf<CharT, Traits>*>(&m_buffer);
    }
    bool is_open() const { return m_buffer.is_open(); }

    void close()
    {
        if (m_buffer.close() == nullptr)
            this->setstate(std::ios_base::failbit);
    }

protected:
    w_basic_filebuf<CharT, Traits> m_buffer;
};

extern template class w_basic_filebuf<char>;
extern template class basic_ofstream_ex<char>;
extern template class basic_ifstream_ex<char>;

namespace misc
{

// A file output stream that can write 8-bit or UTF-16 LE text. Open failures
// set the fail state; nothing throws.
class qvOFStream : public basic_ofstream_ex<char>
{
public:
    enum qv_encoding
    {
        ENCODING_ASCII = 0,
        ENCODING_UTF16LE = 1
    };

    qvOFStream();
    qvOFStream(const char* fileName, int mode, qv_encoding encoding);

    // A text file gets its encoding's header unless it is appended to a
    // non-empty file. Binary mode writes the bytes as they come.
    void Open(const char* fileName, int mode, qv_encoding encoding);
};

// A file input stream that, in text mode, reads the encoding from the
// file's first bytes. Open failures set the fail state; nothing throws.
class qvIFStream : public basic_ifstream_ex<char>
{
public:
    qvIFStream(const char* fileName, int mode);

private:
    void Open(const char* fileName, int mode);
};

} // namespace misc
