#pragma once
// Form definition files: an inline form written down as text, one setting a
// line, for designing and checking a form without a program editor.
//
//   # A gripper command                  comment lines start with "#"
//   form GRIP                            the form's key (first setting)
//   keyword GRIPPER                      keyword of the program line
//   style LIKE_UP                        NORMAL, LIKE_UP, ... or the number
//   separator ","                        parameter separator
//   focus 2                              list position of the default focus
//
//   param STATE                          a parameter and its key
//     name Gripper state                 name, short (name), unit, shortcut
//     short "S="
//     usermode 0                         lowest user mode that may edit it
//     visible true                       visible, enabled, ascii: true/false
//     callback 1                         callback flags
//     field {LIST: ITEM[1] {ITEM: VALUE[] "OPEN"},
//            ITEM[2] {ITEM: VALUE[] "CLOSE"}, DEFAULT 1}
//
//   fold CODE                            a fold and its key
//     line GRIPPER_%STATE(%FORCE)        one template line each
//
// A value is the rest of the line without the blanks around it; enclose it
// in double quotes to keep blanks (separator ", "). A field clause is read
// in the library's own clause syntax and may go on over further lines until
// its braces close. A fold line is taken as written after "line ".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Text.h"
#include "Session.h"

namespace orvaform_cli {

// A form file that cannot be used; what() is "file:line: problem".
class FormFileError : public std::runtime_error {
 public:
  FormFileError(const SourcePlace& place, const std::string& problem)
      : std::runtime_error(place.Describe() + ": " + problem), place_(place) {}
  const SourcePlace& Place() const { return place_; }

 private:
  SourcePlace place_;
};

struct ParamDefinition {
  SourcePlace place;        // the "param" line
  SourcePlace fieldPlace;   // the "field" line
  OrvaForm::Text key;
  OrvaForm::Text name;
  std::optional<OrvaForm::Text> shortName;
  std::optional<OrvaForm::Text> unit;
  std::optional<OrvaForm::Text> shortCut;
  std::int16_t userMode = 0;
  bool visible = true;
  bool enabled = true;
  bool ascii = true;
  std::int32_t callbackFlags = 0;
  OrvaForm::Text clause;
};

struct FoldLine {
  SourcePlace place;
  OrvaForm::Text text;
};

struct FoldDefinition {
  SourcePlace place;
  OrvaForm::Text key;
  std::vector<FoldLine> lines;
};

struct FormDefinition {
  std::string file;
  OrvaForm::Text key;
  OrvaForm::Text keyword;
  std::int32_t style = 0;
  OrvaForm::Text separator;
  std::int16_t focus = 1;
  std::vector<ParamDefinition> params;
  std::vector<FoldDefinition> folds;
};

// The largest form file the tool reads; a form of many parameters with long
// texts stays far below it.
inline constexpr std::size_t kMaxFormFileBytes = std::size_t{64} << 20;

// Reads a form file. Throws FormFileError naming the file and line.
FormDefinition ReadFormFile(const std::filesystem::path& path);
// Reads a form definition from text; file names the source in errors.
FormDefinition ParseFormText(std::string_view utf8, const std::string& file);

// A form built on the session's cell, with the messages its field clauses
// raised (each placed at its "field" line).
struct BuiltForm {
  std::shared_ptr<OrvaForm::CInlineForm> form;
  std::vector<RaisedMessage> messages;
};

// Builds the form: Init, Style, every parameter (its field read from its
// clause by the field class the clause's type word names) and every fold.
// Throws FormFileError for a clause of unknown type or a parameter or fold
// the form refuses (a key given twice).
BuiltForm BuildForm(const FormDefinition& definition, Session& session);

// The style names of form files ("LIKE_UP") and their values.
std::optional<std::int32_t> StyleFromName(std::string_view name);
std::string StyleName(std::int32_t style);

}  // namespace orvaform_cli
