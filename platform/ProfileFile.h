#pragma once
// Reader of profile (INI) files with the rules of the platform's private
// profile functions:
//   [Section]          section names and keys compare without regard to case
//   Key = value        blanks and tabs around key and value are dropped;
//   Quoted="a b "      a value enclosed in matching ' or " loses the quotes
//   ; comment          only whole lines are comments: "a=1 ;x" is "1 ;x"
// The first section of a name and the first key of a name count.
//
//   auto ini = ProfileFile::Parse("[Version]\nOffice=true\n", "hw_inf.ini");
//   ini.Value(u"version", u"OFFICE") == u"true"

#include <optional>
#include <string_view>
#include <vector>

#include "OrvaForm/Text.h"

namespace OrvaForm::platform {

class ProfileFile {
 public:
  // Reads the bytes of a file (UTF-8, a byte-order mark is skipped). Throws
  // Error(ParseError) "name:line: reason" for a section header without "]",
  // a line that is neither a comment, a section nor "key=value", a key
  // before the first section, and a NUL byte.
  static ProfileFile Parse(std::string_view bytes, std::string_view fileName);

  // The value of key in section; nullopt when the section or key is missing.
  std::optional<Text> Value(TextView section, TextView key) const;

 private:
  struct Entry {
    Text key;
    Text value;
  };
  struct Section {
    Text name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

}  // namespace OrvaForm::platform
