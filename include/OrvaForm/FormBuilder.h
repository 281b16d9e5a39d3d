#pragma once
// Builds an inline form in C++ with named setters that read like a form
// file, so that no argument can land in the wrong place of a positional
// InitAs... call. Build() writes the form file text and reads it with the
// form file reader: the form is the same, and so are the checks.
//
//   OrvaForm::FormBuilder b(u"GRIPPER");
//   b.Keyword(u"GRIPPER").Style(CILF_STYLE_LIKE_UP).Separator(u",").Focus(u"STATE");
//   b.List(u"STATE").Name(u"Gripper state").Item(u"OPEN", u"Open").Item(u"CLOSE", u"Close").Pos(2);
//   b.Number(u"FORCE").Short(u"F=").Unit(u"N").Range(0, 100).Step(5).Default(40);
//   b.Fold(u"CODE").Line(u"GRIPPER_%STATE/(%FORCE/)");
//   OrvaForm::FormFile built = b.Build({host, queue});
//   built.diagnostics                      // as for a form file; places are in b.Text()
//   b.Build();                             // the same form; without host and queue the
//                                          // fields' operator messages go nowhere
//
// A setter that the field type does not know (Pos on a number) writes its
// clause word all the same, and the checker reports it as unknown. Texts
// are single lines: a line end in one makes the written file unusable.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "OrvaForm/FormFile.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// Named setters of one parameter, as its lines of a form file read.
class FormParamBuilder {
 public:
  // A parameter of the field type type ("NUMBER", ...) under key.
  FormParamBuilder(TextView type, TextView key) : type_(ToUtf8(type)), key_(ToUtf8(key)) {}

  // The parameter's own settings.
  FormParamBuilder& Name(TextView value) { return Setting("name", value); }
  FormParamBuilder& Short(TextView value) { return Setting("short", value); }        // "short"
  FormParamBuilder& Unit(TextView value) { return Setting("unit", value); }          // "unit"
  FormParamBuilder& ShortCut(TextView value) { return Setting("shortcut", value); }  // "shortcut"
  FormParamBuilder& UserMode(std::int16_t value);                                    // "usermode"
  FormParamBuilder& Visible(bool value) { return Flag("visible", value); }           // "visible"
  FormParamBuilder& Enabled(bool value) { return Flag("enabled", value); }           // "enabled"
  FormParamBuilder& Ascii(bool value) { return Flag("ascii", value); }               // "ascii"
  FormParamBuilder& Callback(std::int32_t flags);                                    // "callback"

  // The field's clause words.
  FormParamBuilder& Range(double min, double max) { return Min(min).Max(max); }
  FormParamBuilder& Min(double value) { return Word("MIN", NumberText(value)); }                   // MIN
  FormParamBuilder& Max(double value) { return Word("MAX", NumberText(value)); }                   // MAX
  FormParamBuilder& Step(double value) { return Word("STEP", NumberText(value)); }                 // STEP
  FormParamBuilder& AutoLimit(bool value) { return Word("AUTOLIMIT", value ? "TRUE" : "FALSE"); }  // AUTOLIMIT
  // A number field's or real field's default.
  FormParamBuilder& Default(double value) { return Word("DEFAULT", NumberText(value)); }
  FormParamBuilder& Default(int value) { return Default(static_cast<double>(value)); }
  // A text field's or list's default (DEFAULT[]).
  FormParamBuilder& Default(TextView value) { return Word("DEFAULT[]", Quoted(value)); }
  FormParamBuilder& Default(const char16_t* value) { return Default(TextView(value)); }
  FormParamBuilder& Format(TextView value) { return Word("FORMAT[]", Quoted(value)); }  // FORMAT[]
  FormParamBuilder& Prefix(TextView value) { return Word("PREFIX[]", Quoted(value)); }  // PREFIX[] of a name field
  // A list item, numbered in the order given; disp "" leaves it out.
  FormParamBuilder& Item(TextView value, TextView disp = u"");
  FormParamBuilder& Pos(std::int16_t value) {
    return Word("POS", std::to_string(value));
  }  // POS: the list item selected at first
  // A clause word of your own, written as "WORD value".
  FormParamBuilder& Word(const std::string& word, const std::string& value);

  // The parameter's lines of the form file.
  std::string Text() const;

 private:
  FormParamBuilder& Setting(const char* name, TextView value);
  FormParamBuilder& Flag(const char* name, bool value) { return Raw(name, value ? "true" : "false"); }
  FormParamBuilder& Raw(const char* name, const std::string& value);
  static std::string NumberText(double value);
  static std::string Quoted(TextView value);

  std::string type_;
  std::string key_;
  std::vector<std::string> settings_;
  std::vector<std::string> words_;
  int items_ = 0;
};

// Named setters of one fold and its template lines.
class FormFoldBuilder {
 public:
  explicit FormFoldBuilder(TextView key);  // a fold under key
  // A template line as a fold takes it ("%NAME" is a parameter's value).
  FormFoldBuilder& Line(TextView line);
  std::string Text() const;  // the fold's lines of the form file

 private:
  std::string key_;
  std::vector<std::string> lines_;
};

// Builds an inline form with named setters (see the overview above).
class FormBuilder {
 public:
  explicit FormBuilder(TextView key);  // a form under key

  FormBuilder& Keyword(TextView value);    // "keyword": the keyword of the program line
  FormBuilder& Style(std::int32_t value);  // "style" (CILF_STYLE)
  FormBuilder& Separator(TextView value);  // "separator" between parameters
  // The parameter with the default focus.
  FormBuilder& Focus(TextView key);
  // The list position from which the default focus is searched.
  FormBuilder& Focus(std::int16_t position);

  // A parameter with a field of its type; set its words on the answer.
  FormParamBuilder& Number(TextView key) { return Param(u"NUMBER", key); }
  FormParamBuilder& Real(TextView key) { return Param(u"REAL", key); }       // a real field
  FormParamBuilder& Free(TextView key) { return Param(u"FREE", key); }       // a free-text field
  FormParamBuilder& NameField(TextView key) { return Param(u"NAME", key); }  // a name field
  FormParamBuilder& Static(TextView key) { return Param(u"STATIC", key); }   // a static text
  FormParamBuilder& List(TextView key) { return Param(u"LIST", key); }       // a list field
  FormFoldBuilder& Fold(TextView key);                                       // a fold; add its lines on the answer

  // The form file this builder writes.
  std::string Text() const;
  // Reads Text() as a form file named "KEY (built)": the form and every
  // diagnostic, placed in Text().
  FormFile Build(const FormFileOptions& options = {}) const;

 private:
  FormParamBuilder& Param(TextView type, TextView key);
  FormBuilder& Setting(const char* name, const std::string& value);

  std::string key_;
  std::vector<std::string> settings_;
  std::deque<FormParamBuilder> params_;
  std::deque<FormFoldBuilder> folds_;
};

}  // namespace OrvaForm
