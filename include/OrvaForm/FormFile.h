#pragma once
// Form files: an inline form written down as UTF-8 text, one setting a line,
// read into a CInlineForm with its parameters, fields and folds. Every
// problem comes back as a diagnostic with file, line, column and a stable
// code; the reader prints nothing.
//
//   # A gripper command                  comment lines start with "#"
//   form GRIP                            the form's key (first setting)
//   keyword GRIPPER                      keyword of the program line
//   style LIKE_UP                        NORMAL, LIKE_UP, ... or the number
//   separator ","                        parameter separator
//   focus STATE                          default focus: a parameter key or a list position
//
//   param STATE                          a parameter and its key
//     name Gripper state                 name, short (name), unit, shortcut
//     short "S="
//     usermode 0                         lowest user mode that may edit it
//     visible true                       visible, enabled, ascii: true/false
//                                        (yes/no/1/0 are taken and reported)
//     callback 1                         callback flags
//     field {LIST: ITEM[1] {ITEM: VALUE[] "OPEN"},
//            ITEM[2] {ITEM: VALUE[] "CLOSE"}, POS 1}
//
//   fold CODE                            a fold and its key
//     line GRIPPER_%STATE(%FORCE)        one template line each
//
// A value is the rest of the line without the blanks around it; enclose it
// in double quotes to keep blanks (separator ", "); a text the form writes
// between quotes (keys, keyword, short, unit, shortcut, separator) may hold
// no other double quote. A field clause is read by the field's own
// InitByAggregat and may go on over further lines until its braces close.
// A fold line is taken as written after "line "; the fold drops its blanks
// at both ends unless the whole line is in double quotes, and any other
// double quote makes the line a comment.
//
//   OrvaForm::FormFileOptions options{host, queue};  // the package's TechHandler and
//                                                    // Create<CMessageQueue>(); without
//                                                    // them messages go nowhere
//   OrvaForm::FormFile file = OrvaForm::ReadFormFile("gripper.form", options);
//   if (!file.Usable()) ...                    // errors: no form was built
//   for (const auto& d : file.diagnostics) std::cerr << d.Describe() << '\n';
//   file.form->GetFormated();                  // the form as the editor draws it
//
// Diagnostics of severity Error make the file unusable (a line the reader
// cannot take, an unknown field type, a key given twice); the reader stops
// at the first. Warnings are the strict checker's findings: the form is
// built as the library reads it, and the warning says what the library did
// with the word it points at.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaForm/Text.h"

namespace OrvaForm {

class CInlineForm;
class CMessageQueue;
class TechHandler;

// A place in a form file: 1-based line and column (0: none). Columns count
// the bytes of the UTF-8 line from 1.
struct FormFilePlace {
  std::string file;  // the file's name as given
  int line = 0;      // 1-based line, 0 for none
  int column = 0;    // 1-based byte column, 0 for none
  // "file:line:column", "file:line" or "file".
  std::string Describe() const;
};

// One finding of the reader or the checks: code, place and text.
struct FormDiagnostic {
  // An error makes the file unusable; a warning does not.
  enum class Severity { Error, Warning };
  std::string code;                       // stable: "OF101"; see the README for the list
  FormFilePlace place;                    // where the finding is
  Severity severity = Severity::Warning;  // error or warning
  std::string message;                    // what is wrong and what the reader does with it
  // "file:line:column: warning OF101: message".
  std::string Describe() const;
};

// A clause as read from the file, with the place of each of its pieces: a
// clause that goes on over several lines is joined with one blank between
// the lines.
struct FormFileClause {
  // One part of the clause and where it was written.
  struct Piece {
    std::size_t offset = 0;  // byte offset in text where the piece begins
    int line = 0;            // the line of the piece
    int column = 0;          // its column
  };
  std::string text;           // UTF-8
  std::vector<Piece> pieces;  // the pieces of text, in order
  // The file place of a byte offset in text.
  FormFilePlace PlaceOf(std::size_t offset, const std::string& file) const;
};

// A parameter as the file defines it.
struct FormFileParam {
  FormFilePlace place;             // the key on the "param" line
  FormFilePlace fieldPlace;        // the "{" of the clause
  Text key;                        // the parameter's key
  Text name;                       // "name": the parameter's name
  std::optional<Text> shortName;   // "short", when given
  std::optional<Text> unit;        // "unit", when given
  std::optional<Text> shortCut;    // "shortcut", when given
  std::int16_t userMode = 0;       // "usermode"
  bool visible = true;             // "visible"
  bool enabled = true;             // "enabled"
  bool ascii = true;               // "ascii"
  std::int32_t callbackFlags = 0;  // "callback"
  // The clause as the field reads it: made from clauseSource.text when
  // asked for, so that a definition holds its clauses once, in UTF-8.
  Text ClauseText() const;
  FormFileClause clauseSource;  // the clause with the places of its pieces
};

// One template line of a fold, with where it was written.
struct FormFileFoldLine {
  FormFilePlace place;  // the first character of the template
  Text text;            // the template as written
};

// A fold as the file defines it.
struct FormFileFold {
  FormFilePlace place;                  // the key on the "fold" line
  Text key;                             // the fold's key
  std::vector<FormFileFoldLine> lines;  // its template lines, in order
};

// Everything a form file defines, as it was read.
struct FormFileDefinition {
  std::string file;                   // the file's name as given
  FormFilePlace place;                // the key on the "form" line
  Text key;                           // the form's key
  Text keyword;                       // the keyword of the program line
  FormFilePlace keywordPlace;         // where the keyword was given
  std::int32_t style = 0;             // the style (CILF_STYLE)
  FormFilePlace stylePlace;           // where the style was given
  Text separator;                     // the parameter separator
  std::int16_t focus = 1;             // the focus position
  std::optional<Text> focusKey;       // "focus KEY"; focus is then the key's position
  FormFilePlace focusPlace;           // where the focus was given
  std::vector<FormFileParam> params;  // the parameters, in order
  std::vector<FormFileFold> folds;    // the folds, in order
  // A setting the reader took in a spelling of its own ("visible yes"):
  // the checker asks for true or false.
  struct OtherSpelling {
    FormFilePlace place;  // where the setting's value was written
    std::string written;  // "visible yes"
    bool value = false;   // what the reader took
  };
  std::vector<OtherSpelling> otherSpellings;  // every such setting, in order
};

// What reading a form file needs beside the file.
struct FormFileOptions {
  // Handed to the fields' InitByAggregat and the folds: the operator
  // messages of the library go through them as they always do.
  std::shared_ptr<TechHandler> host;
  std::shared_ptr<CMessageQueue> queue;  // the queue of the operator messages (see host)
  Text appTitle = u"TPBASIS";            // the application title the messages are raised under
  // Runs the strict checker on a usable file.
  bool check = true;
  // Codes of warnings not to report ("OF105").
  std::vector<std::string> suppress;
  // Called after each field clause was read, with the place of its "{":
  // a host that collects the operator messages places them there.
  std::function<void(const FormFilePlace&)> afterFieldRead;
};

// The result of reading a form file: the form, its definition and the diagnostics.
struct FormFile {
  FormFileDefinition definition;            // what the file defines, as read
  std::shared_ptr<CInlineForm> form;        // none when the file is unusable
  std::vector<FormDiagnostic> diagnostics;  // what the reader and the checks found, in order
  // True when the form was built.
  bool Usable() const { return form != nullptr; }
  // True when the form was built and nothing was found.
  bool Clean() const { return Usable() && diagnostics.empty(); }
};

// The largest form file read; a form of many parameters with long texts
// stays far below it.
inline constexpr std::size_t kMaxFormFileBytes = std::size_t{64} << 20;

// Reads and builds the form of a file. Never throws for bad input: a file
// that cannot be read or used gives an Error diagnostic and no form.
FormFile ReadFormFile(const std::filesystem::path& path, const FormFileOptions& options = {});
// The same for a text; fileName names the source in diagnostics.
FormFile ReadFormText(std::string_view utf8, const std::string& fileName, const FormFileOptions& options = {});

// The strict checks of a built form file alone (ReadFormFile runs them when
// options.check is set). form is the form built from definition.
std::vector<FormDiagnostic> CheckFormFile(const FormFileDefinition& definition, CInlineForm& form);

// The read-back check of a form file: builds its form anew (without host or
// queue: the fields' messages go nowhere), sets each field in turn to every
// value it can take (each list item; the limits, a value in the middle and
// the default of a number; the default of a text), writes the line the form
// reads back (the display line in display mode: CILF_STYLE_NORMAL or a form
// with a fold; the program line otherwise), reads it with SetParams into a
// second form and reports, at the clause that causes it, every value that
// does not come back as itself (OF401), and a form that reads nothing back
// at all (OF402). ReadFormFile runs it with the strict checks; a host that
// lists packages calls it for each definition it read.
std::vector<FormDiagnostic> CheckFormReadBack(const FormFileDefinition& definition);

// The style names of form files ("LIKE_UP", also "CILF_STYLE_LIKE_UP") and
// their values; a number is taken as it is.
std::optional<std::int32_t> StyleFromName(std::string_view name);
// "LIKE_UP", or the number for a value without name.
std::string StyleName(std::int32_t style);

}  // namespace OrvaForm
