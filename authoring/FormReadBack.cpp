// The read-back check: the library itself says whether a form reads back
// what it writes. Each field is set in turn to every value it can take, the
// form writes the line it reads back, and a second form reads that line
// with SetParams; a value that does not come back is reported at the clause
// (or list item) that holds it, with the cause when one can be named.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/Variant.h"
#include "authoring/ClauseScan.h"
#include "authoring/FormFileText.h"

namespace OrvaForm {
namespace {

using namespace FormFileText;

inline constexpr std::string_view kCodeNoReadBack = "OF401";    // a value that does not come back
inline constexpr std::string_view kCodeReadsNothing = "OF402";  // a form that reads no value at all

// One value a field can take, and where the file gives it.
struct Candidate {
  Text value;        // as the field holds it (GetValue)
  std::string what;  // "ITEM[2] \"NZ3\"", "MAX 100", "DEFAULT[] \"P1\""
  FormFilePlace place;
  std::int32_t item = 0;  // a list item's position
};

bool IsReadKey(TextView key) {
  return key != InlineFormat::kKeyKeyword && key != InlineFormat::kKeyTp && key != InlineFormat::kKeyPreStyle &&
         key != InlineFormat::kKeyFuncStyle;
}

// The parameters SetParams gives tokens to, in list order.
std::vector<CParamPtr> ReadParams(const CInlineForm& form) {
  std::vector<CParamPtr> out;
  for (std::int32_t i = 1; i <= form.Count(); ++i) {
    CParamPtr p = form.param(Variant(static_cast<std::int16_t>(i)), true);
    if (!p) continue;
    if (p->Key() == InlineFormat::kKeyPostStyle) break;
    if (IsReadKey(p->Key())) out.push_back(p);
  }
  return out;
}

bool IsStatic(const CParamPtr& p) { return dynamic_cast<const CStaticField*>(p->Value().get()) != nullptr; }

std::string Quoted(TextView text) { return "\"" + ToUtf8(text) + "\""; }

std::string NumberText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

// A printf format of exactly one conversion among letters, with flags,
// width and precision only; the format with the length modifier the value
// needs ("ll" for whole numbers), or nullopt for any other format: a format
// from a file reaches snprintf only in this shape.
std::optional<std::string> PlainFormat(const std::string& format, std::string_view letters, bool whole) {
  std::string out;
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += "%%";
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
    }
    if (j >= format.size() || letters.find(format[j]) == std::string_view::npos || j - i > 8) return std::nullopt;
    out += format.substr(i, j - i);
    if (whole) out += "ll";
    out += format[j];
    ++conversions;
    i = j;
  }
  if (conversions != 1) return std::nullopt;
  return out;
}

// The text a host shows for a number field's value through its FORMAT[];
// nullopt without a format or for one that is no plain conversion.
std::optional<Text> ThroughFormat(const CField& field, TextView value) {
  const std::string format = ToUtf8(field.Format());
  if (format.empty()) return std::nullopt;
  char buffer[128];
  if (dynamic_cast<const CNumberField*>(&field)) {
    const auto plain = PlainFormat(format, "diouxX", true);
    if (!plain) return std::nullopt;
    std::snprintf(buffer, sizeof buffer, plain->c_str(), static_cast<long long>(ParseNumber(value)));
  } else {
    const auto plain = PlainFormat(format, "fFeEgG", false);
    if (!plain) return std::nullopt;
    std::snprintf(buffer, sizeof buffer, plain->c_str(), ParseNumber(value));
  }
  return FromUtf8(buffer);
}

class ReadBack {
 public:
  explicit ReadBack(const FormFileDefinition& d) : d_(d) { quiet_.check = false; }

  std::vector<FormDiagnostic> Run() {
    const auto form = Build();
    if (!form) return {};
    // One form writes every value and one reads every line: building them
    // anew for each value made the check quadratic in the file's size.
    writer_ = form;
    reader_ = Build();
    if (!reader_) return {};
    const std::vector<CParamPtr> read = ReadParams(*form);
    const bool editable = std::any_of(read.begin(), read.end(), [](const CParamPtr& p) { return !IsStatic(p); });
    if (!editable) return {};
    display_ = form->ReadsDisplayTexts();
    if (form->ParamSeparator().empty()) {
      Add(kCodeReadsNothing, d_.place,
          "the form has no separator: SetParams splits a line at the separator, so it reads no value back from a "
          "line and every parameter keeps its value (give the form a separator, e.g. separator \",\")");
      return std::move(found_);
    }
    CheckAll();
    return std::move(found_);
  }

 private:
  // What a field holds when the form is built, to give it back after each
  // value tried, so that every value is written beside the others' defaults.
  struct Initial {
    std::int16_t pos = 0;  // a list's position
    Text value;            // any other field's value
  };

  static Initial InitialOf(const CParamPtr& param) {
    if (auto* list = dynamic_cast<CListField*>(param->Value().get())) return {list->pos(), {}};
    return {0, param->Value()->GetValue()};
  }

  static void Restore(const CParamPtr& param, const Initial& initial) {
    if (auto* list = dynamic_cast<CListField*>(param->Value().get())) {
      list->pos(initial.pos);
    } else {
      param->Value()->SetValue(initial.value);
    }
  }

  // A field of the form to check, with the values it is tried at.
  struct Checked {
    const FormFileParam* p = nullptr;
    CParamPtr written;  // in the writing form
    CParamPtr target;   // in the reading form
    Initial initial;
    std::vector<Candidate> candidates;
    std::vector<std::size_t> suspects;  // candidates that did not come back beside the others
  };

  // The most findings one parameter gives; the rest are counted in one.
  static constexpr std::size_t kFindingsPerParam = 5;

  // Every field takes its k-th value at once and one line is read back for
  // each k: a list of n items costs n lines, not one per item of the whole
  // form. A value that does not come back beside the others is tried again
  // alone, and only then reported, with its cause.
  void CheckAll() {
    std::vector<Checked> fields;
    std::size_t rounds = 0;
    for (const auto& p : d_.params) {
      Checked c;
      c.p = &p;
      c.written = writer_->param(Variant(p.key), true);
      c.target = reader_->param(Variant(p.key), true);
      if (!c.written || !c.written->Value() || !c.target || IsStatic(c.written)) continue;
      c.initial = InitialOf(c.written);
      c.candidates = CandidatesOf(p, *c.written->Value());
      rounds = std::max(rounds, c.candidates.size());
      fields.push_back(std::move(c));
    }
    for (std::size_t k = 0; k < rounds; ++k) {
      std::vector<Text> wanted(fields.size());
      for (std::size_t f = 0; f < fields.size(); ++f) {
        auto& c = fields[f];
        if (k >= c.candidates.size()) continue;
        Give(c.written, c.candidates[k]);
        if (const Candidate* other = OtherThan(c.candidates, k)) Give(c.target, *other);
        wanted[f] = c.written->GetValue();
      }
      const Text line = display_ ? writer_->GetDisplay() : writer_->GetValue();
      bool read = true;
      try {
        reader_->SetParams(line);
      } catch (const std::exception&) {
        read = false;
      }
      for (std::size_t f = 0; f < fields.size(); ++f) {
        auto& c = fields[f];
        if (k >= c.candidates.size()) continue;
        if (!read || TrimBlanks(c.target->GetValue()) != TrimBlanks(wanted[f]) || !FormatKeeps(c.written, wanted[f])) {
          c.suspects.push_back(k);
        }
        Restore(c.written, c.initial);
      }
    }
    for (auto& c : fields) {
      std::size_t reported = 0, more = 0;
      for (const std::size_t k : c.suspects) {
        if (reported == kFindingsPerParam) {
          ++more;
          continue;
        }
        const std::size_t before = found_.size();
        CheckValue(*c.p, c.candidates[k], OtherThan(c.candidates, k));
        Restore(c.written, c.initial);
        if (found_.size() > before) ++reported;
      }
      if (more > 0) {
        Add(kCodeNoReadBack, c.p->fieldPlace,
            ToUtf8(c.p->key) + ": " + std::to_string(more) + " more of its values do not read back (the first " +
                std::to_string(kFindingsPerParam) + " are reported at their items)");
      }
    }
  }

  // The first value unlike the k-th: the reading form starts there, so that
  // a line that changes nothing is no success.
  static const Candidate* OtherThan(const std::vector<Candidate>& candidates, std::size_t k) {
    for (const auto& c : candidates) {
      if (ToUpper(c.value) != ToUpper(candidates[k].value)) return &c;
    }
    return nullptr;
  }

  // Whether the field takes back the value as the editor shows it through
  // its FORMAT[]; leaves the field changed.
  static bool FormatKeeps(const CParamPtr& written, const Text& want) {
    const auto shown = ThroughFormat(*written->Value(), want);
    if (!shown) return true;
    written->Value()->SetValue(*shown);
    return ParseNumber(written->GetValue()) == ParseNumber(want);
  }

  std::shared_ptr<CInlineForm> Build() const { return BuildFormOf(d_, quiet_); }

  void Add(std::string_view code, FormFilePlace place, std::string message) {
    found_.push_back({std::string(code), std::move(place), FormDiagnostic::Severity::Warning, std::move(message)});
  }

  FormFilePlace At(const FormFileParam& p, std::size_t offset) const { return p.clauseSource.PlaceOf(offset, d_.file); }

  // The place of a clause word ("ITEM[2]", "MAX"), the clause's own when
  // the word is not written.
  // The clause is scanned once per parameter: a list asks for the place of
  // each of its items.
  FormFilePlace WordPlace(const FormFileParam& p, const std::string& word) const {
    if (wordsOf_ != &p) {
      wordsOf_ = &p;
      wordOffsets_.clear();
      for (const auto& m : ScanClause(p.clauseSource.text, 0).members)
        wordOffsets_.emplace(Upper(m.name), m.nameOffset);
    }
    const auto found = wordOffsets_.find(word);
    return found == wordOffsets_.end() ? p.fieldPlace : At(p, found->second);
  }

  std::vector<Candidate> CandidatesOf(const FormFileParam& p, CField& field) const {
    std::vector<Candidate> out;
    if (auto* list = dynamic_cast<CListField*>(&field)) {
      for (std::int32_t i = 1; i <= list->Count(); ++i) {
        const Text value = list->ItemValue(i);
        const Text disp = list->ItemDisp(i);
        const std::string word = "ITEM[" + std::to_string(i) + "]";
        std::string what = word + " " + Quoted(value);
        if (ToUpper(TrimBlanks(disp)) != ToUpper(TrimBlanks(value))) what += " (DISP[] " + Quoted(disp) + ")";
        out.push_back({value, what, WordPlace(p, word), i});
      }
      return out;
    }
    const Text initial = field.GetValue();
    auto number = [&](bool minSet, double min, bool maxSet, double max, double step) {
      if (minSet) out.push_back({FromUtf8(NumberText(min)), "MIN " + NumberText(min), WordPlace(p, "MIN")});
      if (maxSet) out.push_back({FromUtf8(NumberText(max)), "MAX " + NumberText(max), WordPlace(p, "MAX")});
      out.push_back({initial, "the default " + ToUtf8(initial), WordPlace(p, "DEFAULT")});
      if (minSet && maxSet && max > min) {
        double middle = (min + max) / 2;
        if (step > 0) middle = min + std::floor((max - min) / step / 2) * step;
        out.push_back({FromUtf8(NumberText(middle)), "the value " + NumberText(middle), p.fieldPlace});
      }
      // A value met before is checked once, at the word that gives it first.
      std::vector<Candidate> distinct;
      for (auto& c : out) {
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const Candidate& d) { return ParseNumber(d.value) == ParseNumber(c.value); });
        if (!seen) distinct.push_back(std::move(c));
      }
      out = std::move(distinct);
    };
    if (auto* whole = dynamic_cast<CNumberField*>(&field)) {
      number(whole->MinSet(), whole->Min(), whole->MaxSet(), whole->Max(), whole->Step());
    } else if (auto* real = dynamic_cast<CFloatField*>(&field)) {
      number(real->MinSet(), real->Min(), real->MaxSet(), real->Max(), real->Step());
    } else if (dynamic_cast<CFreeField*>(&field) || dynamic_cast<CNameField*>(&field)) {
      out.push_back({initial, "the default " + Quoted(initial), WordPlace(p, "DEFAULT[]")});
    }
    return out;
  }

  static void Give(const CParamPtr& param, const Candidate& c) {
    if (auto* list = dynamic_cast<CListField*>(param->Value().get())) {
      list->pos(static_cast<std::int16_t>(c.item));
    } else {
      param->Value()->SetValue(c.value);
    }
  }

  void CheckValue(const FormFileParam& p, const Candidate& c, const Candidate* other) {
    CInlineForm* const writer = writer_.get();
    CInlineForm* const reader = reader_.get();
    const CParamPtr written = writer->param(Variant(p.key), true);
    Give(written, c);
    const Text want = written->GetValue();
    const Text line = display_ ? writer->GetDisplay() : writer->GetValue();
    const CParamPtr target = reader->param(Variant(p.key), true);
    if (other) Give(target, *other);
    try {
      reader->SetParams(line);
    } catch (const std::exception&) {
      Add(kCodeNoReadBack, c.place,
          c.what + " does not read back: SetParams refuses the line " + Quoted(line) + " it is written in");
      return;
    }
    const std::string lineName = std::string(display_ ? "display" : "program") + " line " + Quoted(line);
    // Blanks at the ends are not written into a line: they do not count.
    const Text got = target->GetValue();
    if (TrimBlanks(got) != TrimBlanks(want)) {
      Add(kCodeNoReadBack, c.place,
          ToUtf8(p.key) + ": " + c.what + " does not read back: the " + lineName + " gives " + Quoted(got) +
              Cause(*writer, written, want, line));
      return;
    }
    if (auto shown = ThroughFormat(*written->Value(), want)) {
      written->Value()->SetValue(*shown);
      if (ParseNumber(written->GetValue()) != ParseNumber(want)) {
        Add(kCodeNoReadBack, c.place,
            ToUtf8(p.key) + ": " + c.what + " does not come back through FORMAT[] " +
                Quoted(written->Value()->Format()) + ": the editor shows it as " + Quoted(*shown) +
                ", and the field takes that as " + Quoted(written->GetValue()));
      }
    }
  }

  // What makes the value not come back, when the form's rules name it.
  std::string Cause(const CInlineForm& form, const CParamPtr& param, TextView value, TextView line) const {
    const Text sep = form.ParamSeparator();
    auto upper = [](TextView t) { return ToUpper(TrimBlanks(t)); };
    const auto read = ReadParams(form);
    if (auto* list = dynamic_cast<CListField*>(param->Value().get())) {
      const Text chosenValue = list->ItemValue(list->pos());
      const Text chosenDisp = list->ItemDisp(list->pos());
      if (display_ && form.Style() != CILF_STYLE_NORMAL && upper(chosenDisp) != upper(chosenValue)) {
        return ": a form with a fold reads its line by display texts, and the line holds the item's value, not its "
               "display text " +
               Quoted(chosenDisp) + " (give the item no DISP[], or its value as DISP[])";
      }
      const Text& mine = display_ ? chosenDisp : chosenValue;
      for (std::int32_t i = 1; i < list->pos(); ++i) {
        const Text theirs = display_ ? list->ItemDisp(i) : list->ItemValue(i);
        if (upper(mine) == upper(theirs)) {
          return ": ITEM[" + std::to_string(i) + "] has the same " + (display_ ? "display text" : "value") +
                 " without regard to case, and reading takes the first";
        }
      }
    }
    if (TrimBlanks(value).empty()) {
      if (!read.empty() && read.back() != param) {
        return ": the value is empty, and the reader skips an empty piece of the line, so the values after it move "
               "up by one (give the field a default)";
      }
      return ": the value is empty, and the line holds nothing the reader can give the field (give it a default)";
    }
    if (!sep.empty() && value.find(sep) != TextView::npos) {
      return ": the value holds the separator " + Quoted(sep) + ", which splits it in two";
    }
    const Text unit = TrimBlanks(param->Unit());
    if (!unit.empty() && upper(value).size() > unit.size() && upper(value).ends_with(ToUpper(unit))) {
      return ": the value ends with the unit " + Quoted(unit) + ", which the reader cuts off";
    }
    const Text shortName = TrimBlanks(param->ShortName());
    if (!shortName.empty() && upper(value).size() > shortName.size() && upper(value).starts_with(ToUpper(shortName))) {
      return ": the value begins with the short name " + Quoted(shortName) + ", which the reader cuts off";
    }
    // Styles whose token text is the whole line: the keyword stands in the
    // first token unless a separator follows it.
    const std::int32_t style = form.Style();
    const bool wholeLine = style != CILF_STYLE_LIKE_UP && style != CILF_STYLE_LIKE_DESCRIBED_UP &&
                           style != CILF_STYLE_LIKE_ASSIGN_AGG && style != CILF_STYLE_LIKE_FUNCT &&
                           style != CILF_STYLE_LIKE_DESCRIBED_FUNCT;
    const Text keyword = upper(form.KeyWord());
    const Text first = upper(line.substr(0, line.find(sep)));
    if (wholeLine && !read.empty() && read.front() == param && !keyword.empty() && first.starts_with(keyword)) {
      return ": the keyword runs into the first value (" +
             std::string(style == CILF_STYLE_NORMAL ? "style NORMAL" : "the style") +
             " writes no separator after the keyword), so the reader gives it the token " +
             Quoted(TrimBlanks(line.substr(0, line.find(sep))));
    }
    return "";
  }

  const FormFileDefinition& d_;
  FormFileOptions quiet_;
  mutable const FormFileParam* wordsOf_ = nullptr;
  mutable std::unordered_map<std::string, std::size_t> wordOffsets_;  // first place of each word
  std::shared_ptr<CInlineForm> writer_;
  std::shared_ptr<CInlineForm> reader_;
  bool display_ = false;
  std::vector<FormDiagnostic> found_;
};

}  // namespace

std::vector<FormDiagnostic> CheckFormReadBack(const FormFileDefinition& definition) {
  try {
    return ReadBack(definition).Run();
  } catch (const std::exception& e) {
    return {{std::string(kCodeNoReadBack), definition.place, FormDiagnostic::Severity::Warning,
             std::string("the read-back check could not run: ") + e.what()}};
  }
}

}  // namespace OrvaForm
