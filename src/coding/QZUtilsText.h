// Text forms shared by the DER, certificate and editor code: object identifiers in dotted
// decimal and their DER content octets, UTCTime texts, name=value lines, fixed-width line
// splitting, and handing an address to the desktop's opener. Part of the QZUtils unit; its
// header coding/QZUtils.h includes this one.
#pragma once

#include <cstdint>
#include <string>

namespace qz {

class TStrings;

// DER content octets (X.690, 8.19) of a dotted identifier such as "1.2.840.113549.1.1.1", as
// upper-case hex. At least three arcs are needed, but a trailing "." after the second arc is
// enough ("1.2." gives "2A"); a final "." is accepted; any other malformed text gives "".
// An arc above 2147483647 raises EConvertError. The first two arcs are combined as
// 40 * arc1 + arc2 and written base 128 as X.690 requires (one octet up to 127).
std::string OIDStrToHexStr(const std::string& oid);

// True for "" and for every text OIDStrToHexStr accepts (its EConvertError propagates).
bool IsOIDStr(const std::string& oid);

// Dotted text of DER identifier content octets; "" for a null pointer or count <= 0. An arc
// whose last octet is missing (bit 8 still set at the end of the data) is dropped. Arcs of any
// size are decoded exactly.
std::string BytesToOIDStr(const void* data, int32_t count);

// Reads "YYMMDDHHMMSSZ" (13 characters, the last "Z" or "z"). The values are not range-checked.
// On any other text returns false and leaves the outputs unchanged.
bool StrToYMDHNS(const std::string& s, int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                 int32_t& second);

// "%.2d%.2d%.2d%.2d%.2d%.2dZ" over the six values; they are not reduced (a year of 2004 gives a
// 15-character text), so callers pass the year modulo 100.
std::string YMDHNSToStr(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

// Appends "name=value"; an existing line with the same name stays.
void AddValue(TStrings& strings, const std::string& name, const std::string& value);
// Index of the first line whose value (after its first "=") equals `value` ignoring ASCII case;
// lines without "=" never match; -1 when none does.
int32_t IndexOfValue(const TStrings& strings, const std::string& value);
// The text after the first "=" of the line; "" when it has none.
std::string ValueOfString(const std::string& line);

// Clears the list and cuts `s` into lines of `width` characters (non-positive: 16), the last line
// holding the rest; "" gives no line.
void StrToStrings(const std::string& s, TStrings& strings, int32_t width);
// The lines joined with nothing between them, each trimmed of spaces and control characters.
std::string StringsToStr(const TStrings& strings);

// The characters from the 1-based position `start` up to, not including, the first `stop`
// character, or to the end of the text when there is none.
std::string CopyUntil(const std::string& s, int32_t start, char stop);

// Hands a web address to the desktop's opener, "http://" put in front when the text holds no
// "//". The address travels whole as one argument, never through a shell; the opener's own
// failure is not reported.
void OpenURL(const std::string& address);
// Opens a new mail to the address, "mailto:" put in front when the text holds no ":".
void OpenEMail(const std::string& address);

}  // namespace qz
