/*
 * Builds the Zone.Identifier text byte by byte. It writes the fixed header, then walks the URL one
 * UTF-16 unit at a time: control characters are dropped, ASCII is copied, and everything else is
 * joined into a code point and written as percent-encoded UTF-8 through AppendEncoded.
 */
#include "logic/update/ZoneIdentifier.h"

#include <cstdint>

namespace {

void AppendPercent(std::string& strOut, uint32_t nByte)
{
    static const char kHex[] = "0123456789ABCDEF";
    strOut += '%';
    strOut += kHex[(nByte >> 4) & 0xF];
    strOut += kHex[nByte & 0xF];
}

// The UTF-8 bytes of one code point, percent-encoded.
void AppendEncoded(std::string& strOut, uint32_t nCode)
{
    // Only called with code points of 0x80 and above; U+00E9 gives the bytes 0xC3 then 0xA9, so
    // "%C3%A9".
    if (nCode < 0x800) {
        AppendPercent(strOut, 0xC0 | (nCode >> 6));
    } else if (nCode < 0x10000) {
        AppendPercent(strOut, 0xE0 | (nCode >> 12));
        AppendPercent(strOut, 0x80 | ((nCode >> 6) & 0x3F));
    } else {
        AppendPercent(strOut, 0xF0 | (nCode >> 18));
        AppendPercent(strOut, 0x80 | ((nCode >> 12) & 0x3F));
        AppendPercent(strOut, 0x80 | ((nCode >> 6) & 0x3F));
    }
    AppendPercent(strOut, 0x80 | (nCode & 0x3F));
}

bool IsHighSurrogate(uint32_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

}  // namespace

std::string ZoneIdentifierText(const std::wstring& strUrl)
{
    std::string strText = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=";
    for (size_t i = 0; i < strUrl.size(); ++i) {
        uint32_t nCode = static_cast<uint32_t>(strUrl[i]);
        // C0 controls, DEL and the C1 range 0x80 to 0x9F are skipped, so a CR or LF in the URL
        // cannot start a line of its own.
        if (nCode < 0x20 || nCode == 0x7F || (nCode >= 0x80 && nCode < 0xA0))
            continue;
        if (nCode < 0x80) {
            strText += static_cast<char>(nCode);
            continue;
        }
        // UTF-16 (Windows) keeps a code point beyond the first plane in two units.
        if (IsHighSurrogate(nCode) && i + 1 < strUrl.size() && IsLowSurrogate(static_cast<uint32_t>(strUrl[i + 1]))) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit
            // is consumed with it.
            nCode = 0x10000 + ((nCode - 0xD800) << 10) + (static_cast<uint32_t>(strUrl[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(nCode) || IsLowSurrogate(nCode) || nCode > 0x10FFFF) {
            // A lone surrogate is written as U+FFFD, which comes out as "%EF%BF%BD".
            nCode = 0xFFFD;
        }
        AppendEncoded(strText, nCode);
    }
    strText += "\r\n";
    return strText;
}
