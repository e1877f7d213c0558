#include "foundation/misc/qvCodecvt.h"

#include "foundation/misc/qvConversions.h"
#include "platform/qvAnsiCodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

constexpr char16_t kCarriageReturn = 0x000D;
constexpr char16_t kLineFeed = 0x000A;
// The end-of-file mark of old text tools; never written.
constexpr char16_t kRefusedUnit = 0x001A;

// The file buffer hands the facet whole chunks that may end anywhere, so a
// CR whose successor is not yet known is remembered in the state.
constexpr uint32_t kPendingCarriageReturn = 0x1;
// Set once a refused character was met: the buffer retries the same text.
constexpr uint32_t kOutputRefused = 0x2;

static_assert(sizeof(std::mbstate_t) >= sizeof(uint32_t), "the state holds the flags");

uint32_t GetFlags(const std::mbstate_t& state)
{
    uint32_t flags = 0;
    std::memcpy(&flags, &state, sizeof(flags));
    return flags;
}

void SetFlags(std::mbstate_t& state, uint32_t flags)
{
    std::memcpy(&state, &flags, sizeof(flags));
}

// 8-bit input: CR LF gives LF, any other CR stays. Writes at most room
// characters to to (or only counts them when to is null) and returns how
// many were produced.
size_t DecodeAscii(uint32_t& flags, const char*& from, const char* end, char* to, size_t room)
{
    size_t produced = 0;
    while (produced < room)
    {
        if ((flags & kPendingCarriageReturn) != 0)
        {
            if (from == end)
                break;
            flags &= ~kPendingCarriageReturn;
            if (*from == '\n')
            {
                ++from;
                if (to != nullptr)
                    to[produced] = '\n';
            }
            else if (to != nullptr)
            {
                // The byte after it is handled in the next round.
                to[produced] = '\r';
            }
            ++produced;
            continue;
        }
        if (from == end)
            break;
        // Text between CRs passes as it is, in one copy.
        const size_t span = std::min(room - produced, static_cast<size_t>(end - from));
        const void* const cr = std::memchr(from, '\r', span);
        const size_t run =
            cr == nullptr ? span : static_cast<size_t>(static_cast<const char*>(cr) - from);
        if (to != nullptr && run != 0)
            std::memcpy(to + produced, from, run);
        from += run;
        produced += run;
        if (cr != nullptr)
        {
            ++from;
            flags |= kPendingCarriageReturn;
        }
    }
    return produced;
}

// UTF-16 LE input: a CR is dropped and the unit after it, whatever it is,
// delivered. Units without a byte in the code page give the default char.
size_t DecodeUtf16(uint32_t& flags, const char*& from, const char* end, char* to, size_t room)
{
    size_t produced = 0;
    while (produced < room && end - from >= 2)
    {
        const auto low = static_cast<unsigned char>(from[0]);
        const auto high = static_cast<unsigned char>(from[1]);
        const auto unit = static_cast<char16_t>(low | (high << 8));
        from += 2;
        if ((flags & kPendingCarriageReturn) == 0 && unit == kCarriageReturn)
        {
            flags |= kPendingCarriageReturn;
            continue;
        }
        flags &= ~kPendingCarriageReturn;
        if (to != nullptr)
        {
            char c = 0;
            to[produced] =
                misc::WideToAnsi(unit, c) ? c : static_cast<char>(platform::kAnsiDefaultChar);
        }
        ++produced;
    }
    return produced;
}

void PutUnit(char16_t unit, char*& to)
{
    *to++ = static_cast<char>(unit & 0xFF);
    *to++ = static_cast<char>(unit >> 8);
}

} // namespace

qvCodecvt::qvCodecvt(size_t refs) : std::codecvt<char, char, std::mbstate_t>(refs) {}

qvCodecvt::~qvCodecvt() = default;

// --- 8-bit text

qvASCIICodecvt::qvASCIICodecvt(size_t refs) : qvCodecvt(refs) {}

std::string qvASCIICodecvt::GetFileHeader() const
{
    return std::string();
}

bool qvASCIICodecvt::IsBinary() const
{
    return false;
}

std::string qvASCIICodecvt::GetStreamHeader() const
{
    return std::string();
}

qvASCIICodecvt::result qvASCIICodecvt::do_out(state_type&, const intern_type* from,
                                              const intern_type*, const intern_type*& fromNext,
                                              extern_type* to, extern_type*,
                                              extern_type*& toNext) const
{
    fromNext = from;
    toNext = to;
    return noconv;
}

qvASCIICodecvt::result qvASCIICodecvt::do_in(state_type& state, const extern_type* from,
                                             const extern_type* fromEnd,
                                             const extern_type*& fromNext, intern_type* to,
                                             intern_type* toEnd, intern_type*& toNext) const
{
    uint32_t flags = GetFlags(state);
    const size_t produced = DecodeAscii(flags, from, fromEnd, to, static_cast<size_t>(toEnd - to));
    SetFlags(state, flags);
    fromNext = from;
    toNext = to + produced;
    return from == fromEnd ? ok : partial;
}

qvASCIICodecvt::result qvASCIICodecvt::do_unshift(state_type&, extern_type* to, extern_type*,
                                                  extern_type*& toNext) const
{
    toNext = to;
    return noconv;
}

int qvASCIICodecvt::do_encoding() const noexcept
{
    return 0;
}

bool qvASCIICodecvt::do_always_noconv() const noexcept
{
    return false;
}

int qvASCIICodecvt::do_length(state_type& state, const extern_type* from,
                              const extern_type* fromEnd, size_t max) const
{
    uint32_t flags = GetFlags(state);
    const extern_type* start = from;
    DecodeAscii(flags, from, fromEnd, nullptr, max);
    SetFlags(state, flags);
    return static_cast<int>(from - start);
}

int qvASCIICodecvt::do_max_length() const noexcept
{
    return 2;
}

// --- UTF-16 little-endian text

qvUTF16LECodecvt::qvUTF16LECodecvt(size_t refs)
    : qvCodecvt(refs), m_fileHeader("\xFF\xFE", 2),
      m_streamHeader(1, static_cast<char>(platform::kAnsiDefaultChar))
{
}

std::string qvUTF16LECodecvt::GetFileHeader() const
{
    return m_fileHeader;
}

bool qvUTF16LECodecvt::IsBinary() const
{
    return true;
}

// U+FEFF has no byte in the code page: the mark decodes as the default char.
std::string qvUTF16LECodecvt::GetStreamHeader() const
{
    return m_streamHeader;
}

qvUTF16LECodecvt::result qvUTF16LECodecvt::do_out(state_type& state, const intern_type* from,
                                                  const intern_type* fromEnd,
                                                  const intern_type*& fromNext, extern_type* to,
                                                  extern_type* toEnd, extern_type*& toNext) const
{
    uint32_t flags = GetFlags(state);
    const intern_type* start = from;
    result status = ok;
    if ((flags & kOutputRefused) != 0)
    {
        status = error;
    }
    else
    {
        for (; from != fromEnd; ++from)
        {
            const char16_t unit = misc::AnsiToWide(*from);
            if (unit == kRefusedUnit)
            {
                // The text before it still goes out (partial), then the
                // buffer's retry meets the flag and fails the write.
                flags |= kOutputRefused;
                status = from != start ? partial : error;
                break;
            }
            const ptrdiff_t needed = unit == kLineFeed ? 4 : 2;
            if (toEnd - to < needed)
            {
                status = partial;
                break;
            }
            if (unit == kLineFeed)
                PutUnit(kCarriageReturn, to);
            PutUnit(unit, to);
        }
    }
    SetFlags(state, flags);
    fromNext = from;
    toNext = to;
    return status;
}

qvUTF16LECodecvt::result qvUTF16LECodecvt::do_in(state_type& state, const extern_type* from,
                                                 const extern_type* fromEnd,
                                                 const extern_type*& fromNext, intern_type* to,
                                                 intern_type* toEnd, intern_type*& toNext) const
{
    uint32_t flags = GetFlags(state);
    const size_t produced = DecodeUtf16(flags, from, fromEnd, to, static_cast<size_t>(toEnd - to));
    SetFlags(state, flags);
    fromNext = from;
    toNext = to + produced;
    return from == fromEnd ? ok : partial;
}

qvUTF16LECodecvt::result qvUTF16LECodecvt::do_unshift(state_type&, extern_type* to, extern_type*,
                                                      extern_type*& toNext) const
{
    toNext = to;
    return noconv;
}

int qvUTF16LECodecvt::do_encoding() const noexcept
{
    return 0;
}

bool qvUTF16LECodecvt::do_always_noconv() const noexcept
{
    return false;
}

int qvUTF16LECodecvt::do_length(state_type& state, const extern_type* from,
                                const extern_type* fromEnd, size_t max) const
{
    uint32_t flags = GetFlags(state);
    const extern_type* start = from;
    DecodeUtf16(flags, from, fromEnd, nullptr, max);
    SetFlags(state, flags);
    return static_cast<int>(from - start);
}

int qvUTF16LECodecvt::do_max_length() const noexcept
{
    return 4;
}
