// PEM framing (RFC 7468) of a value held as a hex string: one block, a "-----BEGIN label-----"
// line, the Base64 text in lines of 64 characters, an "-----END label-----" line, every line
// ending in CR LF. Part of the QZUtils unit; its header coding/QZUtils.h includes this one.
#pragma once

#include <string>

namespace qz {

class TStream;

// Writes the block for the bytes of `hex` at the stream's position; an empty label writes
// nothing. A value of no bytes gives no Base64 line.
void HexStrToPEMStream(TStream& stream, const std::string& label, const std::string& hex);
// Creates (or truncates) the file first, then writes as HexStrToPEMStream.
void SaveHexStrToPEMFile(const std::string& fileName, const std::string& label, const std::string& hex);

// Reads one block from the stream's position to its end. Blank lines (only spaces and control
// characters) are ignored anywhere; the first and the last remaining lines are the delimiters,
// their labels being the text after the word "BEGIN" (resp. "END"), leading spaces skipped, up
// to the next "-". Returns false, raising nothing, when fewer than two lines remain, when the
// labels differ (ignoring case) or when there is no body line; the label is set as soon as the
// labels agree. Otherwise `hex` is the decoded body (upper-case) and the result true. A body
// that is not Base64 (header lines, a second block) raises ErrorBase64.
bool PEMStreamToHexStr(TStream& stream, std::string& label, std::string& hex);
// PEMStreamToHexStr over the whole file.
bool LoadHexStrFromPEMFile(const std::string& fileName, std::string& label, std::string& hex);

}  // namespace qz
