/*
 * Converts the bytes of settings text to UTF-16 text and back. Decoding looks for a byte-order
 * mark and strips it; without one it tries strict UTF-8 and then falls back to Windows-1252, which
 * has a character here for each byte value. Encoding writes no mark, so a caller that needs one
 * adds it. Both Windows-1252 directions use the same table, which keeps them inverse to each
 * other.
 */
#include "platform/TextEncoding.h"

#include <algorithm>
#include <iterator>

#include "OrvaForm/Error.h"

namespace OrvaForm::platform {

namespace {

// Characters of the bytes 0x80 to 0x9F; the others are their own code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

Text FromUtf16(std::string_view bytes, bool bigEndian) {
  Text out;
  out.reserve(bytes.size() / 2);
  // An odd last byte has no partner and is dropped: five bytes give two units. Surrogates are not
  // checked, so unpaired ones pass through unchanged.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return out;
}

}  // namespace

Text FromUtf16LittleEndian(std::string_view bytes) { return FromUtf16(bytes, false); }

const char* EncodingName(SettingsEncoding encoding) {
  switch (encoding) {
    case SettingsEncoding::Utf8: return "UTF-8";
    case SettingsEncoding::Utf16LittleEndian: return "UTF-16LE";
    case SettingsEncoding::Utf16BigEndian: return "UTF-16BE";
    case SettingsEncoding::Windows1252: return "Windows-1252";
  }
  return "?";
}

std::optional<std::string> EncodeSettingsText(TextView text, SettingsEncoding encoding) {
  std::string out;
  switch (encoding) {
    case SettingsEncoding::Utf8: return ToUtf8(text);
    case SettingsEncoding::Utf16LittleEndian:
    case SettingsEncoding::Utf16BigEndian: {
      const bool big = encoding == SettingsEncoding::Utf16BigEndian;
      out.reserve(text.size() * 2);
      for (char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        out += big ? high : low;
        out += big ? low : high;
      }
      return out;
    }
    case SettingsEncoding::Windows1252:
      out.reserve(text.size());
      for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
          out += static_cast<char>(c);
          continue;
        }
        // Only characters that need the table get here. U+2122 stands at index 25 and becomes
        // 0x99; U+0081 maps to itself, but U+0080 is not in the table and makes the whole text
        // unencodable.
        const char16_t* found = std::find(std::begin(kHighControls), std::end(kHighControls), c);
        if (found == std::end(kHighControls)) return std::nullopt;
        out += static_cast<char>(0x80 + (found - kHighControls));
      }
      return out;
  }
  return std::nullopt;
}

Text FromWindows1252(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    out += b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

DecodedSettings DecodeSettingsText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {FromUtf8(bytes.substr(3)), SettingsEncoding::Utf8};
  if (bytes.starts_with("\xFF\xFE")) return {FromUtf16(bytes.substr(2), false), SettingsEncoding::Utf16LittleEndian};
  if (bytes.starts_with("\xFE\xFF")) return {FromUtf16(bytes.substr(2), true), SettingsEncoding::Utf16BigEndian};
  // Strict decoding is itself the test: one invalid sequence throws, and all the bytes are then
  // read as Windows-1252. Plain ASCII passes and is reported as Utf8, just like bytes with the
  // UTF-8 mark.
  try {
    return {FromUtf8(bytes, InvalidSequence::Throw), SettingsEncoding::Utf8};
  } catch (const Error&) {
    return {FromWindows1252(bytes), SettingsEncoding::Windows1252};
  }
}

}  // namespace OrvaForm::platform
