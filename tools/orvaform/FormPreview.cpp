#include "FormPreview.h"

#include <cstdio>
#include <stdexcept>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Variant.h"
#include "FormStyles.h"

namespace orvaform_cli {
namespace {

using OrvaForm::Create;
using OrvaForm::CStruct;
using OrvaForm::Text;
using OrvaForm::TextView;
using OrvaForm::ToUtf8;

// Throws instead of answering null, so callers use the result at once; what names the piece in the
// error.
std::shared_ptr<CStruct> Read(TextView clause, const std::string& what) {
  auto s = Create<CStruct>();
  if (!s->Init(clause)) throw std::runtime_error("cannot read " + what + ": " + ToUtf8(clause));
  return s;
}

// An absent property gives nullopt, a present but empty one gives an empty text; ReadField needs
// the difference to reject an entry without VALUE.
std::optional<Text> Property(const CStruct& s, TextView name) {
  Text value;
  if (!s.ShowVar(name, value)) return std::nullopt;
  return value;
}

// An absent flag counts as true. Otherwise only TRUE does, in any case and with blanks around it,
// so "1" reads as false.
bool Flag(const CStruct& s, TextView name) {
  auto v = Property(s, name);
  return !v || OrvaForm::EqualsNoCase(OrvaForm::TrimBlanks(*v), u"TRUE");
}

// Also receives whole names such as "FIELD[2]", so it depends on Str2Long picking the number out
// of the text.
std::int32_t Whole(TextView text) {
  std::int32_t n = 0;
  OrvaForm::SharedTools()->Str2Long(text, n);
  return n;
}

// Positions count the matching items in the order of Items(), not by the number in brackets: with
// ITEM[3] and ITEM[7], POS 2 chooses ITEM[7]. A POS outside the list leaves chosen at 0 and the
// value empty.
void ReadList(const CStruct& clause, PreviewField& field) {
  for (const auto& [key, name] : clause.Items()) {
    if (!OrvaForm::EqualsNoCase(OrvaForm::Left(name, 5), u"ITEM[")) continue;
    auto item = Read(*Property(clause, name), ToUtf8(name));
    PreviewItem out;
    out.value = Property(*item, u"VALUE[]").value_or(Text());
    out.display = Property(*item, u"DISP[]").value_or(out.value);
    field.items.push_back(std::move(out));
  }
  field.chosen = Whole(Property(clause, u"POS").value_or(u"1"));
  // The range is tested while the number is still signed; a negative one cast to size_t would
  // become a huge index.
  if (field.chosen >= 1 && field.chosen <= static_cast<std::int32_t>(field.items.size())) {
    field.value = field.items[static_cast<std::size_t>(field.chosen - 1)].value;
  } else {
    field.chosen = 0;
  }
}

// An entry has two levels: the outer clause carries the switches and the shortcut, while the
// clause inside its VALUE names the type and holds the value.
PreviewField ReadField(std::int32_t number, TextView entry) {
  PreviewField field;
  field.number = number;
  const std::string what = "FIELD[" + std::to_string(number) + "]";
  auto outer = Read(entry, what);
  auto valueClause = Property(*outer, u"VALUE");
  if (!valueClause) throw std::runtime_error(what + " has no VALUE");
  field.enabled = Flag(*outer, u"ENABLE");
  field.ascii = Flag(*outer, u"ASCII");
  field.shortCut = Property(*outer, u"SHORTCUT[]").value_or(Text());
  auto clause = Read(*valueClause, what + " VALUE");
  Text type;
  clause->GetType(type);
  // Upper case here lets the exact comparisons below and in RenderField match a type written in
  // any case.
  field.type = ToUtf8(OrvaForm::ToUpper(type));
  if (field.type == "LIST") {
    ReadList(*clause, field);
  } else if (field.type == "NUMBER" || field.type == "FLOAT") {
    field.value = Property(*clause, u"VALUE").value_or(Text());
    field.min = Property(*clause, u"MIN");
    field.max = Property(*clause, u"MAX");
    field.step = Property(*clause, u"STEP");
    // A NUMBER gets no format, so its value is drawn exactly as written.
    if (field.type == "FLOAT") field.format = Property(*clause, u"FORMAT[]");
  } else {
    field.value = Property(*clause, u"VALUE[]").value_or(Text());
  }
  return field;
}

// The leading blank lets calls be chained inside a tag. Only the value is escaped, so name must be
// a plain literal.
std::string Attr(const char* name, TextView value) {
  return std::string(" ") + name + "=\"" + HtmlEscape(ToUtf8(value)) + "\"";
}

// A value field with its parameter's name as label and tooltip.
std::string Labelled(const std::string& field, const PreviewExtras& extras, std::int32_t number) {
  auto it = extras.labels.find(number);
  if (it == extras.labels.end() || it->second.empty()) return field;
  return "<label class=\"param\"" + Attr("title", it->second) + Attr("data-label", it->second) + ">" + field +
         "</label>";
}

std::string RenderField(const PreviewField& f, bool focus) {
  std::string common = " id=\"field-" + std::to_string(f.number) + "\" data-field=\"" + std::to_string(f.number) +
                       "\" data-type=\"" + HtmlEscape(f.type) + "\"";
  std::string cls = "field " + (f.type == "STATIC" ? std::string("static") : std::string("value"));
  if (!f.enabled) cls += " disabled";
  if (focus) cls += " focus";
  common += " class=\"" + cls + "\"";
  if (focus) common += " data-focus=\"true\"";
  if (!f.shortCut.empty()) common += Attr("data-shortcut", f.shortCut);
  const std::string disabled = f.enabled ? "" : " disabled";
  const std::string autofocus = focus ? " autofocus" : "";

  if (f.type == "STATIC") {
    return "<span" + common + ">" + HtmlEscape(ToUtf8(f.value)) + "</span>";
  }
  if (f.type == "LIST") {
    std::string out = "<select" + common + disabled + autofocus + ">";
    for (std::size_t i = 0; i < f.items.size(); ++i) {
      out += "<option" + Attr("value", f.items[i].value);
      if (static_cast<std::int32_t>(i + 1) == f.chosen) out += " selected";
      out += ">" + HtmlEscape(ToUtf8(f.items[i].display)) + "</option>";
    }
    return out + "</select>";
  }
  std::string extra;
  if (f.min) extra += Attr("data-min", *f.min);
  if (f.max) extra += Attr("data-max", *f.max);
  if (f.step) extra += Attr("data-step", *f.step);
  const Text shown = f.format ? OrvaForm::FromUtf8(FormatReal(ToUtf8(f.value), ToUtf8(*f.format))) : f.value;
  std::size_t width = shown.size() < 4 ? 4 : shown.size() + 1;
  return "<input type=\"text\"" + common + Attr("value", shown) + " size=\"" + std::to_string(width) + "\"" + extra +
         disabled + autofocus + ">";
}

}  // namespace

// Going byte by byte is sound for UTF-8, since the bytes of a multi-byte character are all above
// the ASCII range and match no case.
std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The pointer refers into the map and dies when Keep clears it, so copy the field before the next
// Keep.
const PreviewField* FieldCache::Find(const Text& entry) const {
  auto it = fields_.find(entry);
  return it == fields_.end() ? nullptr : &it->second;
}

void FieldCache::Keep(const Text& entry, const PreviewField& field) {
  // A bound, so a long session of edits does not grow it without end.
  if (fields_.size() >= 4096) fields_.clear();
  fields_[entry] = field;
}

PreviewForm ReadFormDescription(TextView description, FieldCache* cache) {
  return ReadOwnedFormDescription(Text(description), cache);
}

PreviewForm ReadOwnedFormDescription(Text text, FieldCache* cache) {
  // The description ends its lines with CR; the reader trims only blanks.
  for (auto& c : text) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  PreviewForm form;
  if (text.find_first_not_of(u' ') == Text::npos) return form;
  auto whole = Read(text, "the form description");
  // The reader holds every part now; the text goes, and each part goes once
  // its field is read, so the description is not held twice over.
  Text().swap(text);
  Text type;
  if (!whole->GetType(type) || !OrvaForm::EqualsNoCase(type, u"INLINEFORM")) {
    throw std::runtime_error("the text is no form description (it does not begin with \"{INLINEFORM:\")");
  }
  const auto names = whole->Items();
  std::size_t fieldCount = 0;
  for (const auto& [key, name] : names) {
    if (OrvaForm::EqualsNoCase(OrvaForm::Left(name, 6), u"FIELD[")) ++fieldCount;
  }
  form.fields.reserve(fieldCount);
  for (const auto& [key, name] : names) {
    Text upper = OrvaForm::ToUpper(name);
    if (upper == u"DEFFIELD") {
      form.defaultFocus = Whole(*Property(*whole, name));
    } else if (OrvaForm::Left(upper, 6) == u"FIELD[") {
      const std::int32_t number = Whole(name);
      const Text entry = *Property(*whole, name);
      const PreviewField* known = cache ? cache->Find(entry) : nullptr;
      PreviewField field = known ? *known : ReadField(number, entry);
      field.number = number;
      if (cache && !known) cache->Keep(entry, field);
      form.fields.push_back(std::move(field));
    }
    whole->RemoveItems(1);  // the part just read: the parts come in order
  }
  return form;
}

// Splits the format into before, conversion and after, then prints only the conversion: "2.5" with
// "%.1f mm" gives "2.5" and the literal " mm". Any doubt about value or format answers the value
// unchanged.
std::string FormatReal(const std::string& value, const std::string& format) {
  const OrvaForm::Text text = OrvaForm::FromUtf8(value);
  if (!OrvaForm::IsNumeric(text)) return value;
  // literal, one "%[flags][width][.precision]letter", literal; "%%" is "%".
  std::string before, after, conversion;
  bool seen = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    std::string& literal = seen ? after : before;
    if (format[i] != '%') {
      literal += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      literal += '%';
      ++i;
      continue;
    }
    // A second conversion would make snprintf read an argument that is not passed.
    if (seen) return value;
    std::size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
    // Width and precision take two digits at most. In "%100f" the third digit then stands where
    // the letter is expected, and the format is refused.
    std::size_t digits = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && digits < 2) ++j, ++digits;
    if (j < format.size() && format[j] == '.') {
      ++j;
      digits = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && digits < 2) ++j, ++digits;
    }
    // These letters all take a double, the one argument passed. The test also refuses "*" and
    // length modifiers, which would expect other arguments.
    if (j >= format.size() || std::string_view("fFeEgG").find(format[j]) == std::string_view::npos) return value;
    conversion = format.substr(i, j - i + 1);
    seen = true;
    i = j;
  }
  if (!seen) return value;
  char buffer[128];
  double number = 0;
  try {
    number = OrvaForm::ParseNumber(text);
  } catch (const std::exception&) {
    return value;
  }
  const int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), number);
  // snprintf answers the full length needed, so a result too long for the buffer, such as 1e200
  // with "%f", is noticed here instead of being shown cut off.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return value;
  return before + std::string(buffer, static_cast<std::size_t>(n)) + after;
}

std::string RenderPreviewPage(const PreviewForm& form, const std::string& title, TextView programLine,
                              const PreviewExtras& extras) {
  std::string page = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>)" + HtmlEscape(title) +
                     R"(</title>
<style>
body { font-family: sans-serif; background: #d8dde3; margin: 24px; }
)" + std::string(kFormStyles) +
                     R"(</style>
</head>
<body>
<div class="pendant">
<div class="caption">)" +
                     HtmlEscape(title) + R"(</div>
<div class="form" id="inlineform" data-deffield=")" +
                     std::to_string(form.defaultFocus) + "\">\n";
  for (const auto& f : form.fields) {
    const std::string field = RenderField(f, f.number == form.defaultFocus);
    page += (f.type == "STATIC" ? field : Labelled(field, extras, f.number)) + "\n";
  }
  page += "</div>\n<div class=\"program\" id=\"program-line\">" + HtmlEscape(ToUtf8(programLine)) + "</div>\n";
  if (!extras.findings.empty()) {
    page += "<ul class=\"findings\" id=\"findings\">\n";
    for (const auto& line : extras.findings) page += "<li class=\"finding\">" + HtmlEscape(line) + "</li>\n";
    page += "</ul>\n";
  }
  page += "</div>\n</body>\n</html>\n";
  return page;
}

}  // namespace orvaform_cli
