// Reports of value lists and program lines: the form is changed by its own
// SetValue and SetParams; the report compares the values before and after
// with what the list or line asked for.
#include <algorithm>
#include <cmath>
#include <map>

#include "OrvaForm/CField.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/FormReport.h"
#include "OrvaForm/Variant.h"
#include "authoring/FormFileText.h"

namespace OrvaForm {
namespace {

using namespace FormFileText;

// One item of a value list as the form joins them: "n:value" and the items
// without a field number that follow it.
struct ListItem {
  std::int16_t number = 0;
  Text value;
  std::size_t offset = 0;  // of the item in the list
  bool hasNumber = false;
};

struct RawItem {
  Text text;  // trimmed
  std::size_t offset;
};

std::vector<RawItem> SplitItems(TextView list) {
  std::vector<RawItem> out;
  std::size_t start = 0;
  bool inQuote = false;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] == u'"') inQuote = !inQuote;
    if (i < list.size() && (inQuote || list[i] != u',')) continue;
    TextView piece = list.substr(start, i - start);
    std::size_t lead = 0;
    while (lead < piece.size() && piece[lead] == u' ') ++lead;
    out.push_back({TrimBlanks(piece), start + lead});
    start = i + 1;
  }
  return out;
}

// The field number before the first ":", as the form reads it; nullopt
// when the item has no ":" or no number there.
std::optional<std::int16_t> FieldNumber(TextView item) {
  const auto colon = item.find(u':');
  if (colon == TextView::npos) return std::nullopt;
  std::int16_t n = 0;
  if (!SharedTools()->Str2Int(item.substr(0, colon), n)) return std::nullopt;
  return n;
}

// A value as a finding shows it: on one line, control characters written
// as \r, \n, \t or \uXXXX, so that a value never breaks the report.
std::string Shown(TextView value) {
  Text out;
  for (const char16_t c : value) {
    if (!InlineFormat::UnwritableCharacter(TextView(&c, 1), false) || c == u'"') {
      out += c;
      continue;
    }
    if (c == u'\r') out += u"\\r";
    else if (c == u'\n') out += u"\\n";
    else if (c == u'\t') out += u"\\t";
    else {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
  return ToUtf8(out);
}

bool SameValue(TextView asked, TextView kept) {
  const Text a = TrimBlanks(asked);
  const Text k = TrimBlanks(kept);
  if (IsNumeric(a) && IsNumeric(k)) {
    try {
      const double x = ParseNumber(a);
      const double y = ParseNumber(k);
      return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
    } catch (const std::exception&) {
      return false;  // a number beyond the range of a double is not what the field keeps
    }
  }
  return ToUpper(a) == ToUpper(k);
}

class ListReporter {
 public:
  ListReporter(CInlineForm& form, TextView list, const FormFilePlace& where)
      : form_(form), list_(list), where_(where) {}

  ValueListReport Run() {
    ValueListReport report;
    const std::vector<ListItem> items = Items();
    std::map<std::int16_t, CParamPtr> targets;
    std::map<std::int16_t, Text> before;
    for (const auto& item : items) {
      if (!item.hasNumber || item.number <= 0) continue;
      CParamPtr param = form_.GetVisibleParamByIndex(Variant(item.number));
      if (!param || param->Key().empty()) continue;
      targets[item.number] = param;
      before[item.number] = param->GetValue();
    }
    report.result = form_.SetValue(list_, report.callbackFlags);

    std::map<std::int16_t, std::size_t> winner;  // the form sets from the last item to the first
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].hasNumber && !winner.count(items[i].number)) winner[items[i].number] = i;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ListItem& item = items[i];
      if (!item.hasNumber) continue;
      const FormFilePlace at = At(item.offset);
      const std::string n = std::to_string(item.number);
      auto target = targets.find(item.number);
      if (item.number <= 0 || target == targets.end()) {
        Add(kCodeNoSuchField, at, "no value field " + n + " in the form: the item has no effect");
        continue;
      }
      const CParamPtr& param = target->second;
      const std::string name = "field " + n + " (" + ToUtf8(param->Key()) + ")";
      if (winner[item.number] != i) {
        Add(kCodeFieldTwice, at,
            name + " is set again by an earlier item of the list, which wins: this one has no effect");
        continue;
      }
      const Text kept = param->GetValue();
      const bool isStatic = dynamic_cast<const CStaticField*>(param->Value().get()) != nullptr;
      const Text why = form_.WhyValueRefused(*param, item.value);
      if ((isStatic || !param->EnableResult()) && (why.empty() || InlineFormat::IsReservedKey(param->Key()))) {
        Add(kCodeFieldNotEditable, at,
            name + " is " + (isStatic ? "static" : "disabled") + ": the editor sends no value for it" +
                (SameValue(before[item.number], kept) ? ", and the form keeps \"" + Shown(kept) + "\""
                                                      : ", but the form takes \"" + Shown(kept) + "\""));
        continue;
      }
      if (!why.empty()) {
        Add(kCodeValueUnwritable, at,
            name + " refuses \"" + Shown(TrimBlanks(item.value)) + "\": " + ToUtf8(why) + "; it keeps \"" +
                Shown(kept) + "\"");
        continue;
      }
      if (SameValue(item.value, kept)) continue;
      if (SameValue(before[item.number], kept)) {
        Add(kCodeValueNotTaken, at,
            name + " does not take \"" + Shown(TrimBlanks(item.value)) + "\": it keeps \"" + Shown(kept) + "\"");
      } else {
        Add(kCodeValueChanged, at,
            name + " changes \"" + Shown(TrimBlanks(item.value)) + "\": it keeps \"" + Shown(kept) + "\"");
      }
    }
    std::stable_sort(found_.begin(), found_.end(),
                     [](const FormDiagnostic& a, const FormDiagnostic& b) { return a.place.column < b.place.column; });
    report.findings = std::move(found_);
    return report;
  }

 private:
  // The items as the form joins them, each reported when merged.
  std::vector<ListItem> Items() {
    const Text rest = SharedTools()->RemoveFirstToken(list_, u"%P");
    const std::size_t restStart = list_.size() >= rest.size() ? list_.rfind(rest) : 0;
    std::vector<ListItem> out;
    for (const RawItem& raw : SplitItems(rest)) {
      const std::size_t offset = (restStart == Text::npos ? 0 : restStart) + raw.offset;
      if (raw.text.empty() && out.empty()) continue;
      const auto number = FieldNumber(raw.text);
      if (number && *number != 0) {
        ListItem item;
        item.number = *number;
        item.hasNumber = true;
        item.value = raw.text.substr(raw.text.find(u':') + 1);
        item.offset = offset;
        ReportRunOn(item, raw.text);
        out.push_back(std::move(item));
        continue;
      }
      if (out.empty()) {
        Add(kCodeItemMerged, At(offset),
            "\"" + Shown(raw.text) + "\" has no field number and no item before it: it has no effect");
        continue;
      }
      // No ":" or field 0: the item becomes part of the value before it.
      out.back().value += u",";
      out.back().value += raw.text;
      Add(kCodeItemMerged, At(offset),
          "\"" + Shown(raw.text) + "\" has no field number: it joins the item before it, whose value becomes \"" +
              Shown(TrimBlanks(out.back().value)) + "\"");
    }
    return out;
  }

  // "7:55 11:2": a second item after a blank, its comma missing.
  void ReportRunOn(const ListItem& item, TextView text) {
    for (std::size_t i = text.find(u':') + 1; i + 1 < text.size(); ++i) {
      if (text[i] != u' ') continue;
      std::size_t j = i + 1;
      while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
      if (j == i + 1 || j >= text.size() || text[j] != u':') continue;
      Add(kCodeItemMerged, At(item.offset + i + 1),
          "\"" + Shown(text.substr(i + 1)) + "\" follows without a comma: it is part of the value of field " +
              std::to_string(item.number));
      return;
    }
  }

  FormFilePlace At(std::size_t offset) const {
    return {where_.file, where_.line,
            static_cast<int>(ToUtf8(list_.substr(0, std::min(offset, list_.size()))).size()) + 1};
  }

  void Add(std::string_view code, FormFilePlace place, std::string message) {
    found_.push_back({std::string(code), std::move(place), FormDiagnostic::Severity::Warning, std::move(message)});
  }

  CInlineForm& form_;
  Text list_;
  FormFilePlace where_;
  std::vector<FormDiagnostic> found_;
};

// The first word of a program line: up to a blank, "(" or "=".
Text FirstWord(TextView line) {
  const Text trimmed = TrimBlanks(line);
  const auto end = trimmed.find_first_of(u" (=");
  return trimmed.substr(0, end);
}

// Numbers compare by value, other pieces without regard to case; blanks do
// not count.
bool SameLine(TextView a, TextView b) {
  auto pieces = [](TextView text) {
    std::vector<Text> out;
    Text current;
    bool number = false;
    for (char16_t c : text) {
      if (c == u' ') continue;
      const bool digit = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+';
      if (!current.empty() && digit != number) {
        out.push_back(current);
        current.clear();
      }
      number = digit;
      current += c;
    }
    if (!current.empty()) out.push_back(current);
    return out;
  };
  const auto x = pieces(a);
  const auto y = pieces(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!SameValue(x[i], y[i])) return false;
  }
  return true;
}

}  // namespace

ValueListReport SetValueReported(CInlineForm& form, TextView valueList, const FormFilePlace& where) {
  return ListReporter(form, valueList, where).Run();
}

std::vector<FormDiagnostic> SetParamsReported(CInlineForm& form, TextView line, const FormFilePlace& where) {
  form.SetParams(line);
  std::vector<FormDiagnostic> found;
  const Text keyword = form.KeyWord();
  const Text first = FirstWord(line);
  const FormFilePlace at{where.file, where.line, 1};
  if (!keyword.empty() && ToUpper(first) != ToUpper(TrimBlanks(keyword))) {
    found.push_back({std::string(kCodeLineKeyword), at, FormDiagnostic::Severity::Warning,
                     "the line begins with \"" + ToUtf8(first) + "\", not with the form's keyword \"" +
                         ToUtf8(keyword) + "\": the form reads its values all the same"});
  }
  // A keyword of its own is reported above; the rest of the line counts.
  Text asRead = TrimBlanks(line);
  if (!keyword.empty()) asRead.replace(0, first.size(), keyword);
  // The form reads display texts (style NORMAL, a form with a fold) or
  // program values: the line is compared with the one it reads.
  const bool display = form.ReadsDisplayTexts();
  const Text readBack = display ? form.GetDisplay() : form.GetValue();
  if (!SameLine(asRead, readBack)) {
    found.push_back({std::string(kCodeLineReadBack), at, FormDiagnostic::Severity::Warning,
                     "the line does not fit the form's parameters: it reads back as the " +
                         std::string(display ? "display" : "program") + " line \"" + Shown(readBack) + "\""});
  }
  return found;
}

}  // namespace OrvaForm
