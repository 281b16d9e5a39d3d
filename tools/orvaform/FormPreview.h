#pragma once
// A picture of an inline form as the teach pendant draws it, rendered as an
// HTML page from the form description text alone: the description is read
// back with the library's aggregate reader, field by field.
//
//   auto fields = ReadFormDescription(form->GetFormated());
//   std::string page = RenderPreviewPage(fields, "GRIPPER");
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvaForm/Text.h"

namespace orvaform_cli {

struct PreviewItem {
  OrvaForm::Text value;
  OrvaForm::Text display;  // the item's display text, or its value
};

// One display field of a form description.
struct PreviewField {
  std::int32_t number = 0;  // n of "FIELD[n]"
  std::string type;         // STATIC, FREE, NAME, NUMBER, FLOAT, LIST
  OrvaForm::Text value;     // the value (a list: the chosen item's value)
  bool enabled = true;
  bool ascii = true;
  OrvaForm::Text shortCut;
  std::vector<PreviewItem> items;                // LIST only
  std::int32_t chosen = 0;                       // LIST only: 1-based position, 0 for none
  std::optional<OrvaForm::Text> min, max, step;  // NUMBER, FLOAT
  std::optional<OrvaForm::Text> format;          // FLOAT: FORMAT[]
};

struct PreviewForm {
  std::vector<PreviewField> fields;
  std::int32_t defaultFocus = 0;
};

// Fields already read, by the text of their entry in a description: a
// form drawn again after one change reads only the changed fields anew.
class FieldCache {
 public:
  const PreviewField* Find(const OrvaForm::Text& entry) const;
  void Keep(const OrvaForm::Text& entry, const PreviewField& field);

 private:
  std::unordered_map<OrvaForm::Text, PreviewField> fields_;
};

// Reads a form description; with a cache, fields whose entry it holds are
// taken from it. Throws std::runtime_error naming the first piece that
// cannot be read.
PreviewForm ReadFormDescription(OrvaForm::TextView description, FieldCache* cache = nullptr);
// The same for a description the reader takes over: it lets go of each
// part once read, so a large form's description is not held twice.
PreviewForm ReadOwnedFormDescription(OrvaForm::Text description, FieldCache* cache = nullptr);

// What the description does not carry: the parameter names as the value
// fields' labels, and the findings listed under the form.
struct PreviewExtras {
  std::map<std::int32_t, OrvaForm::Text> labels;  // by field number
  std::vector<std::string> findings;              // one line each
};

// The HTML page; every text from the form is escaped. A real value is shown
// with its FORMAT[] ("%.1f") when that is one plain conversion.
std::string RenderPreviewPage(const PreviewForm& form, const std::string& title, OrvaForm::TextView programLine,
                              const PreviewExtras& extras = {});

// A real number text in a format of one conversion (%f, %e, %g with flags,
// width and precision) and literal text; the text as it is for any other
// format, so a format never reaches the formatter unchecked.
std::string FormatReal(const std::string& value, const std::string& format);

// Escapes & < > " ' for HTML text and attribute values.
std::string HtmlEscape(std::string_view utf8);

}  // namespace orvaform_cli
