#pragma once
// The top-level words of a field description clause with their byte
// offsets, for pointing at a word of a form file. A view for the checks
// only: the field readers read the clause themselves.
//
//   ScanClause("{NUMBER: MIN 0, MAXX 9}", 0)
//     type "NUMBER", members {"MIN", "0"} at 9 and 13, {"MAXX", "9"} at 16 and 21
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaForm {

struct ClauseMember {
  std::string name;  // as written: "ITEM[1]", "FORMAT[]"
  std::size_t nameOffset = 0;
  std::string value;  // the rest of the member without the blanks around it
  std::size_t valueOffset = 0;
};

struct ScannedClause {
  std::string type;  // upper case; "" when the clause has no "TYPE:"
  std::vector<ClauseMember> members;
  std::size_t end = 0;  // the offset in text just after the closing "}"
};

// Scans text; offsets are text's offsets plus base. Commas and braces in
// double quotes and in nested clauses do not split members.
ScannedClause ScanClause(std::string_view text, std::size_t base);

}  // namespace OrvaForm
