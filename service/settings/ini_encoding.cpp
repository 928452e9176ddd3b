#include "settings/ini_encoding.h"

#include <cstdint>

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";

bool StartsWith(const std::string& bytes, const char* prefix, size_t n) { return bytes.compare(0, n, prefix, n) == 0; }

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16Le(std::string& out, std::uint32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// The next code point of UTF-8 text that DecodeIni produced (so valid), advancing pos.
std::uint32_t NextCodePoint(const std::string& text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint32_t lead = byte(pos);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra && pos + i < text.size(); ++i)
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    pos += extra + 1;
    return cp;
}
}  // namespace

IniEncoding DetectIniEncoding(const std::string& bytes)
{
    if (StartsWith(bytes, kUtf8Bom, 3))
        return IniEncoding::Utf8WithBom;
    if (StartsWith(bytes, kUtf16LeBom, 2))
        return IniEncoding::Utf16Le;
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return IniEncoding::Utf16Be;
    return IniEncoding::Plain;
}

const char* IniEncodingName(IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf8WithBom: return "UTF-8 with a byte order mark";
    case IniEncoding::Utf16Le: return "UTF-16 LE";
    case IniEncoding::Utf16Be: return "UTF-16 BE";
    default: return "plain text";
    }
}

bool IniEncodingReadable(IniEncoding encoding)
{
#if defined(_WIN32)
    (void)encoding;
    return true;
#else
    return encoding == IniEncoding::Plain || encoding == IniEncoding::Utf8WithBom;
#endif
}

bool IniEncodingRewritable(IniEncoding encoding) { return encoding != IniEncoding::Utf16Be; }

bool DecodeIni(const std::string& bytes, IniEncoding encoding, std::string& text)
{
    text.clear();
    switch (encoding) {
    case IniEncoding::Plain: text = bytes; return true;
    case IniEncoding::Utf8WithBom: text = bytes.substr(3); return true;
    case IniEncoding::Utf16Be: return false;
    case IniEncoding::Utf16Le: break;
    }
    if (bytes.size() % 2 != 0)
        return false;
    text.reserve(bytes.size() / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t unit = static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;  // a trailing surrogate without its lead
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size())
                return false;
            std::uint32_t low = static_cast<std::uint8_t>(bytes[i + 2]) | static_cast<std::uint8_t>(bytes[i + 3]) << 8;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(text, unit);
    }
    return true;
}

std::string EncodeIni(const std::string& text, IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Plain: return text;
    case IniEncoding::Utf8WithBom: return kUtf8Bom + text;
    case IniEncoding::Utf16Be: return text;  // never decoded, so never encoded
    case IniEncoding::Utf16Le: break;
    }
    std::string out(kUtf16LeBom, 2);
    out.reserve(2 + text.size() * 2);
    for (size_t pos = 0; pos < text.size();) {
        std::uint32_t cp = NextCodePoint(text, pos);
        if (cp >= 0x10000) {
            AppendUtf16Le(out, 0xD800 + ((cp - 0x10000) >> 10));
            AppendUtf16Le(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            AppendUtf16Le(out, cp);
        }
    }
    return out;
}
