#pragma once
// The encodings of settings files as the platform's profile functions read
// them: a byte-order mark names UTF-8 or UTF-16 (either byte order); bytes
// without one are UTF-8 when they are valid UTF-8, and otherwise text of the
// Windows-1252 code page, the code page such files are written in.
//
//   DecodeSettingsText("Gr\xFC\xDF" "e").text == u"Grüße"   // Windows-1252
//   DecodeSettingsText("\xFF\xFEK\0").text == u"K"           // UTF-16LE

#include <optional>
#include <string>
#include <string_view>

#include "OrvaForm/Text.h"

namespace OrvaForm::platform {

enum class SettingsEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

struct DecodedSettings {
  Text text;  // without the byte-order mark
  SettingsEncoding encoding = SettingsEncoding::Utf8;
};

DecodedSettings DecodeSettingsText(std::string_view bytes);

// The name of an encoding for messages ("UTF-16LE", "Windows-1252", ...).
const char* EncodingName(SettingsEncoding encoding);

// Text as the bytes of the encoding, without a byte-order mark; nullopt when
// a character has no byte in Windows-1252. Text decoded from bytes of that
// encoding gives the same bytes back.
std::optional<std::string> EncodeSettingsText(TextView text, SettingsEncoding encoding);

// UTF-16LE bytes as text, code unit by code unit; an odd last byte is dropped.
Text FromUtf16LittleEndian(std::string_view bytes);

// Windows-1252 bytes as text; the five bytes the code page leaves undefined
// become the characters of the same number, as the platform converts them.
Text FromWindows1252(std::string_view bytes);

}  // namespace OrvaForm::platform
