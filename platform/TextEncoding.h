#pragma once
// The encodings of settings files as the platform's profile functions read
// them: a byte-order mark names UTF-8 or UTF-16 (either byte order); bytes
// without one are UTF-8 when they are valid UTF-8, and otherwise text of the
// Windows-1252 code page, the code page such files are written in.
//
//   DecodeSettingsText("Gr\xFC\xDF" "e").text == u"Grüße"   // Windows-1252
//   DecodeSettingsText("\xFF\xFEK\0").text == u"K"           // UTF-16LE

#include <string_view>

#include "OrvaForm/Text.h"

namespace OrvaForm::platform {

enum class SettingsEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

struct DecodedSettings {
  Text text;  // without the byte-order mark
  SettingsEncoding encoding = SettingsEncoding::Utf8;
};

DecodedSettings DecodeSettingsText(std::string_view bytes);

// Windows-1252 bytes as text; the five bytes the code page leaves undefined
// become the characters of the same number, as the platform converts them.
Text FromWindows1252(std::string_view bytes);

}  // namespace OrvaForm::platform
