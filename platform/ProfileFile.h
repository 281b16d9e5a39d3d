#pragma once
// Reader of profile (INI) files with the rules of the platform's private
// profile functions:
//   [Section]          section names and keys compare without regard to case
//   Key = value        blanks and tabs around key and value are dropped;
//   Quoted="a b "      a value enclosed in matching ' or " loses the quotes
//   ; comment          only whole lines are comments: "a=1 ;x" is "1 ;x"
//   [a]b]              a section name runs to the last "]" of its line
// The first section of a name and the first key of a name count. Keys
// before the first section belong to a section without a name (""), a key
// may have an empty name, and a line is read up to a NUL character. Lines
// that cannot be read (a line without "=", a "[" without "]") are passed
// over and the rest of the file answers; PassedOver() lists them, Notes()
// the lines read otherwise than they may seem to mean. The text is
// decoded as DecodeSettingsText does (UTF-8, UTF-16 with its byte-order
// mark, else Windows-1252).
//
//   auto ini = ProfileFile::Parse("[Version]\nOffice=true\n");
//   ini.Value(u"version", u"OFFICE") == u"true"

#include <optional>
#include <string_view>
#include <vector>

#include "OrvaForm/Text.h"
#include "platform/TextEncoding.h"
#include "platform/TextLines.h"

namespace OrvaForm::platform {

class ProfileFile {
 public:
  static ProfileFile Parse(std::string_view bytes);

  // The value of key in section; nullopt when the section or key is missing.
  std::optional<Text> Value(TextView section, TextView key) const;
  // The lines passed over, in file order.
  const std::vector<PassedOverLine>& PassedOver() const { return passedOver_; }
  const std::vector<PassedOverLine>& Notes() const { return notes_; }
  // The encoding the bytes were read in.
  SettingsEncoding Encoding() const { return encoding_; }

 private:
  struct Entry {
    Text key;
    Text value;
  };
  struct Section {
    Text name;
    std::vector<Entry> entries;
  };
  void ReadLine(TextView line, std::size_t number);

  std::vector<Section> sections_;
  std::vector<PassedOverLine> passedOver_;
  std::vector<PassedOverLine> notes_;
  SettingsEncoding encoding_ = SettingsEncoding::Utf8;
};

}  // namespace OrvaForm::platform
