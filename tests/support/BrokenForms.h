#pragma once
// Form files with one mistake each (tests/authoring/data), the diagnostic
// code and place the reader gives for it, and the exit status of the tool.
// The library's tests and the tool's tests run the same table.
#include <string>
#include <vector>

namespace broken_forms {

struct Case {
  const char* file;  // in tests/authoring/data
  const char* code;
  int line;
  int column;
  int status;  // of "orvaform check": 1 for a finding, 2 for an unusable file
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"unknown_word.form", "OF101", 10, 25, 1},          // MAXX 100: no maximum
      {"misspelt_default.form", "OF101", 10, 34, 1},      // DEFALT 60: a default of 0
      {"description_words.form", "OF101", 10, 18, 1},     // VALUE 60 copied from a description
      {"default_outside.form", "OF103", 10, 42, 1},       // DEFAULT 150 on 0..100
      {"min_above_max.form", "OF104", 10, 18, 1},         // MIN 100, MAX 0
      {"step_misses.form", "OF105", 10, 39, 1},           // STEP 7 on 0..100
      {"word_twice.form", "OF102", 10, 46, 1},            // MAX twice
      {"format_of_real.form", "OF108", 10, 53, 1},        // FORMAT[] "%d" on a real field
      {"pos_outside.form", "OF106", 11, 46, 1},           // POS 5 on three items
      {"same_item_value.form", "OF107", 11, 33, 1},       // two items "THIN"
      {"item_gap.form", "OF110", 11, 10, 1},              // ITEM[3] without ITEM[2]
      {"missing_comma.form", "OF109", 11, 10, 1},         // an item lost to a missing comma
      {"unquoted_text.form", "OF109", 10, 26, 1},         // DEFAULT[] bead
      {"real_runs_on.form", "OF109", 10, 31, 1},          // DEFAULT 1.5 MAX 10
      {"keyword_no_name.form", "OF201", 3, 9, 1},         // keyword 1GLUE
      {"focus_on_keyword.form", "OF203", 6, 7, 1},        // focus 1: the keyword's position
      {"focus_no_param.form", "OF203", 6, 7, 1},          // focus AMOUNTS
      {"placeholder_no_param.form", "OF202", 13, 28, 1},  // %AMONT in a fold line
      {"unknown_setting.form", "OF003", 7, 3, 2},         // colour red
      {"unknown_type.form", "OF007", 6, 9, 2},            // {SLIDER: ...}
  };
  return cases;
}

inline std::string DataDir() { return std::string(ORVAFORM_SOURCE_DIR) + "/tests/authoring/data"; }

}  // namespace broken_forms
