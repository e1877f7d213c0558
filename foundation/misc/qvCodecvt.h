#pragma once

#include <cstddef>
#include <cwchar>
#include <locale>
#include <string>

// A code-conversion facet of the file streams. Besides converting, it says
// how its files begin and whether they must be opened in binary mode.
class qvCodecvt : public std::codecvt<char, char, std::mbstate_t>
{
public:
    explicit qvCodecvt(size_t refs = 0);
    // Public so that a facet can be used on its own, outside a locale.
    ~qvCodecvt() override;

    // The bytes that mark the encoding at the start of a file.
    virtual std::string GetFileHeader() const = 0;
    // True when the facet converts line ends itself.
    virtual bool IsBinary() const = 0;
    // The file header as the stream sees it after decoding.
    virtual std::string GetStreamHeader() const = 0;
};

// Plain 8-bit text. Output is written unchanged; input turns CR LF into LF,
// as the Windows run-time's text mode does, so files made there read alike.
class qvASCIICodecvt : public qvCodecvt
{
public:
    explicit qvASCIICodecvt(size_t refs = 0);

    std::string GetFileHeader() const override;
    bool IsBinary() const override;
    std::string GetStreamHeader() const override;

protected:
    result do_out(state_type& state, const intern_type* from, const intern_type* fromEnd,
                  const intern_type*& fromNext, extern_type* to, extern_type* toEnd,
                  extern_type*& toNext) const override;
    result do_in(state_type& state, const extern_type* from, const extern_type* fromEnd,
                 const extern_type*& fromNext, intern_type* to, intern_type* toEnd,
                 intern_type*& toNext) const override;
    result do_unshift(state_type& state, extern_type* to, extern_type* toEnd,
                      extern_type*& toNext) const override;
    int do_encoding() const noexcept override;
    bool do_always_noconv() const noexcept override;
    int do_length(state_type& state, const extern_type* from, const extern_type* fromEnd,
                  size_t max) const override;
    int do_max_length() const noexcept override;
};

// UTF-16 little-endian text with the byte-order mark FF FE. Each character
// is one unit of the ANSI code page; LF is written as CR LF; on input a CR
// is dropped and the unit after it taken as it is.
class qvUTF16LECodecvt : public qvCodecvt
{
public:
    explicit qvUTF16LECodecvt(size_t refs = 0);

    std::string GetFileHeader() const override;
    bool IsBinary() const override;
    std::string GetStreamHeader() const override;

protected:
    // Refuses U+001A: the write fails and nothing after it is written.
    result do_out(state_type& state, const intern_type* from, const intern_type* fromEnd,
                  const intern_type*& fromNext, extern_type* to, extern_type* toEnd,
                  extern_type*& toNext) const override;
    result do_in(state_type& state, const extern_type* from, const extern_type* fromEnd,
                 const extern_type*& fromNext, intern_type* to, intern_type* toEnd,
                 intern_type*& toNext) const override;
    result do_unshift(state_type& state, extern_type* to, extern_type* toEnd,
                      extern_type*& toNext) const override;
    int do_encoding() const noexcept override;
    bool do_always_noconv() const noexcept override;
    int do_length(state_type& state, const extern_type* from, const extern_type* fromEnd,
                  size_t max) const override;
    int do_max_length() const noexcept override;

private:
    std::string m_fileHeader;
    std::string m_streamHeader;
};
