/*
 * Writes the text of a form file from chained calls and reads that text back into a form. Each
 * call turns its arguments into a finished line or clause word at once, and the Text methods join
 * these pieces in the order the file syntax asks for. Build passes the result to ReadFormText, so
 * a built form meets the same refusals and checks as one from disk. Nothing is validated before
 * that call.
 */
#include "OrvaForm/FormBuilder.h"

#include <charconv>

namespace OrvaForm {
namespace {

// A setting's value in double quotes: the reader takes what is between
// the first and the last one, blanks included.
std::string QuotedSetting(TextView value) { return "\"" + ToUtf8(value) + "\""; }

}  // namespace

// ---- FormParamBuilder -------------------------------------------------------

FormParamBuilder& FormParamBuilder::Setting(const char* name, TextView value) {
  return Raw(name, QuotedSetting(value));
}

// The value goes out as given, so the reader trims the blanks around it; Setting adds quotes to
// keep them.
FormParamBuilder& FormParamBuilder::Raw(const char* name, const std::string& value) {
  settings_.push_back(std::string(name) + " " + value);
  return *this;
}

FormParamBuilder& FormParamBuilder::UserMode(std::int16_t value) { return Raw("usermode", std::to_string(value)); }

FormParamBuilder& FormParamBuilder::Callback(std::int32_t flags) { return Raw("callback", std::to_string(flags)); }

FormParamBuilder& FormParamBuilder::Item(TextView value, TextView disp) {
  std::string item = "{ITEM: VALUE[] " + Quoted(value);
  if (!disp.empty()) item += ", DISP[] " + Quoted(disp);
  item += "}";
  // Items are numbered from 1 in call order. The list reader stops at the first missing number, so
  // the counter must not skip one.
  return Word("ITEM[" + std::to_string(++items_) + "]", item);
}

FormParamBuilder& FormParamBuilder::Word(const std::string& word, const std::string& value) {
  words_.push_back(value.empty() ? word : word + " " + value);
  return *this;
}

// to_chars writes the shortest text that reads back as the same double, with a point in every
// locale: 0.1 gives "0.1".
std::string FormParamBuilder::NumberText(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string FormParamBuilder::Quoted(TextView value) { return "\"" + ToUtf8(value) + "\""; }

std::string FormParamBuilder::Text() const {
  std::string out = "param " + key_ + "\n";
  for (const auto& s : settings_) out += "  " + s + "\n";
  // Words NUMBER, "MIN 0" and "MAX 9" become field {NUMBER: MIN 0, MAX 9}.
  out += "  field {" + type_ + ":";
  for (std::size_t i = 0; i < words_.size(); ++i) out += (i ? ", " : " ") + words_[i];
  out += "}\n";
  return out;
}

// ---- FormFoldBuilder --------------------------------------------------------

FormFoldBuilder::FormFoldBuilder(TextView key) : key_(ToUtf8(key)) {}

FormFoldBuilder& FormFoldBuilder::Line(TextView line) {
  lines_.push_back(ToUtf8(line));
  return *this;
}

std::string FormFoldBuilder::Text() const {
  std::string out = "fold " + key_ + "\n";
  for (const auto& l : lines_) out += "  line " + l + "\n";
  return out;
}

// ---- FormBuilder ------------------------------------------------------------

FormBuilder::FormBuilder(TextView key) : key_(ToUtf8(key)) {}

FormBuilder& FormBuilder::Setting(const char* name, const std::string& value) {
  settings_.push_back(std::string(name) + " " + value);
  return *this;
}

FormBuilder& FormBuilder::Keyword(TextView value) { return Setting("keyword", ToUtf8(value)); }
// StyleName falls back to the plain number for a style without a name, and StyleFromName reads
// both forms.
FormBuilder& FormBuilder::Style(std::int32_t value) { return Setting("style", StyleName(value)); }
FormBuilder& FormBuilder::Separator(TextView value) { return Setting("separator", QuotedSetting(value)); }
FormBuilder& FormBuilder::Focus(TextView key) { return Setting("focus", ToUtf8(key)); }
FormBuilder& FormBuilder::Focus(std::int16_t position) { return Setting("focus", std::to_string(position)); }

FormParamBuilder& FormBuilder::Param(TextView type, TextView key) { return params_.emplace_back(type, key); }

FormFoldBuilder& FormBuilder::Fold(TextView key) { return folds_.emplace_back(key); }

// Settings come first whatever the order of the calls, because the parser refuses a form setting
// after the first param or fold.
std::string FormBuilder::Text() const {
  std::string out = "form " + key_ + "\n";
  for (const auto& s : settings_) out += s + "\n";
  for (const auto& p : params_) out += "\n" + p.Text();
  for (const auto& f : folds_) out += "\n" + f.Text();
  return out;
}

FormFile FormBuilder::Build(const FormFileOptions& options) const {
  // The second argument stands in for a file name in the places of diagnostics.
  return ReadFormText(Text(), key_ + " (built)", options);
}

}  // namespace OrvaForm
