#pragma once
// The encodings an INI file may come in. Windows reads UTF-16 LE with its byte order mark (Notepad's
// "Unicode", PowerShell 5's Out-File) and UTF-8 with or without one; a rewrite keeps the file's own.
#include <string>

enum class IniEncoding { Plain, Utf8WithBom, Utf16Le, Utf16Be };

IniEncoding DetectIniEncoding(const std::string& bytes);
const char* IniEncodingName(IniEncoding encoding);
// Whether this build's INI reading understands the encoding (on Windows the system reads the file).
bool IniEncodingReadable(IniEncoding encoding);
// Whether a rewrite can keep the encoding.
bool IniEncodingRewritable(IniEncoding encoding);

// The text as UTF-8 without a byte order mark; false when it is not valid in its encoding (a lone
// surrogate, an odd length) or the encoding is UTF-16 BE, which is never rewritten.
bool DecodeIni(const std::string& bytes, IniEncoding encoding, std::string& text);
// Text from DecodeIni back into the encoding, with its byte order mark.
std::string EncodeIni(const std::string& text, IniEncoding encoding);
