#pragma once
// A robot program as the pendant's editor shows it: its lines, with every
// inline-form command kept as one entry. An inline-form command is written
// as a fold block whose first line holds the command's program line and
// whose inner lines are the code its form generated:
//
//   ;FOLD GRIPPER(CLOSE,60,0.5)        the program line of the form
//   GRIPPER_CLOSE(60, 0.5)             the code of the form's folds
//   ;ENDFOLD
//
// Every other line is an entry of its own. Changing an entry replaces its
// lines only; all other bytes of the file stay as they were.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvaform_pendant {

struct ProgramEntry {
  enum class Kind { Line, Form };
  Kind kind = Kind::Line;
  std::size_t first = 0;          // 0-based index of its first line in the file
  std::size_t count = 1;          // lines it takes
  std::string text;               // a line: the line; a form: its program line
  std::vector<std::string> code;  // a form: the lines inside the block
};

class ProgramText {
 public:
  // Reads the bytes of a program file; never fails (an unclosed block is
  // read as plain lines).
  static ProgramText Parse(std::string_view bytes);

  const std::vector<ProgramEntry>& Entries() const { return entries_; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // The file with entry index (0-based) replaced by the block of a form
  // command; with replace false the block is inserted after the entry
  // (index == entries count: at the end). Lines are ended as the file ends
  // them.
  std::string WithForm(std::size_t index, bool replace, const std::string& programLine,
                       const std::vector<std::string>& code) const;

  // The first word of a program line: its keyword ("GRIPPER" of "GRIPPER(OPEN)").
  static std::string Keyword(std::string_view programLine);

 private:
  std::string Join(const std::vector<std::string>& lines) const;

  std::vector<std::string> lines_;
  std::string eol_ = "\n";
  bool finalEol_ = true;
  std::vector<ProgramEntry> entries_;
};

}  // namespace orvaform_pendant
