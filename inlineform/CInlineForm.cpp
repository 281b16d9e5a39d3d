/*
 * Keeps the ordered parameters and folds of an inline form, writes them as a form description or
 * as plain text, and reads values back from a line or from numbered display fields. The parameter
 * list is the state behind all of this: its order decides field numbers, focus and which token
 * goes to which parameter. Style only prepares the style parameters; GetFormated and Draw enter
 * them into the list before drawing. WalkDisplayFields holds the numbering that the default focus,
 * the search by field number and SetValue share.
 */
#include "OrvaForm/CInlineForm.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <vector>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CParser.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "toolkit/TokenReader.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {

using namespace InlineFormat;
using toolkit::TrimView;

namespace {

bool IsStaticField(const CFieldPtr& field) { return dynamic_cast<const CStaticField*>(field.get()) != nullptr; }

// Looks an entry up by position (a number) or by key (a text); null when
// there is none. A position beyond 32 bits fails with Error(Overflow).
template <class T>
T LookUp(const KeyedCollection<T>& list, const Variant& key) {
  // A text is taken as a key even when it looks like a number: u"2" finds the entry keyed "2", not
  // the second one.
  if (key.IsText()) {
    const T* found = list.TryItem(key.ToText());
    return found ? *found : T();
  }
  if (key.IsNumber()) {
    const std::int32_t position = key.ToInt32();
    // Positions start at 1. ToInt32 has already rounded, so 2.5 asks for entry 2, and a boolean
    // true arrives as -1 and finds nothing.
    if (position < 1 || position > list.Count()) return T();
    return list.Item(position);
  }
  return T();
}

// Files value under key: appended for nBefore 0 or beyond the end, else
// before position nBefore. A negative position or a duplicate key throws.
template <class T>
void FileEntry(KeyedCollection<T>& list, T value, TextView key, std::int16_t nBefore) {
  if (nBefore < 0) throw Error(ErrorCode::SubscriptOutOfRange, "a list position below 1");
  if (nBefore == 0 || nBefore > list.Count()) {
    list.Add(std::move(value), key);
  } else {
    list.AddBefore(std::move(value), nBefore, key);
  }
}

// True when a separator (text or display field) follows the parameter at it.
bool SeparatorFollowsEntry(const ParamCollection& params, ParamCollection::const_iterator it) {
  const auto next = std::next(it);
  const bool isLast = next == params.end();
  return SeparatorFollows(it->value->Key(), isLast, isLast ? TextView() : TextView(next->value->Key()));
}

// Walks the display fields of the visible parameters as the form
// description numbers them. visit(position, param, valueFieldNumber) is
// called after each value field; when it returns true the walk stops and
// the value field's number is the result. Otherwise the result is the
// number of the last display field (0 without visible parameters).
template <class Visit>
std::int32_t WalkDisplayFields(const ParamCollection& params, TextView separator, Visit&& visit) {
  std::int32_t count = 0;
  std::int32_t position = 0;
  for (auto it = params.begin(); it != params.end(); ++it) {
    // Hidden parameters count as positions but get no field numbers. Take a visible parameter with
    // short name and unit, a separator, then a plain visible one: short name 1, value 2, unit 3,
    // separator 4, and the second value 5.
    ++position;
    const CParamPtr& param = it->value;
    if (!param->Visible()) continue;
    if (param->HasShortName()) ++count;
    ++count;
    if (visit(position, param, count)) return count;
    if (param->HasUnit()) ++count;
    if (!separator.empty() && SeparatorFollowsEntry(params, it)) ++count;
  }
  return count;
}

bool EnclosedIn(TextView text, char16_t open, char16_t close) {
  // The length test leaves out a bare pair such as "()", which has nothing inside.
  return text.size() > 2 && text.front() == open && text.back() == close;
}

// The value-list item being read, which grows at its front as the items
// before it join it. It is filled from the back of one buffer, so that a
// join costs the length of the joined piece only; its first ":" and first
// digit are kept as distances from the end, which a join leaves valid.
class JoinedItem {
 public:
  // The capacity must cover all pieces of one joined item, as the buffer never grows.
  explicit JoinedItem(std::size_t capacity) : buffer_(capacity, u' '), start_(capacity) {}

  void Reset(TextView text) {
    start_ = buffer_.size();
    colonFromEnd_ = 0;
    digitFromEnd_ = 0;
    Prepend(text);
  }
  // The item becomes text followed by the item.
  void Prepend(TextView text) {
    if (text.size() > start_) throw Error(ErrorCode::Overflow, "a value-list item outgrew its buffer");
    start_ -= text.size();
    std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    const std::size_t size = buffer_.size() - start_;
    // A match in the new front piece lies before any older one, so it replaces the kept distance.
    // In "1:A" the ":" is 2 from the end, and putting "x," in front leaves it at 2.
    if (const auto colon = text.find(u':'); colon != TextView::npos) colonFromEnd_ = size - colon;
    const auto digit = std::find_if(text.begin(), text.end(), toolkit::IsDigit);
    if (digit != text.end()) digitFromEnd_ = size - static_cast<std::size_t>(digit - text.begin());
  }
  TextView View() const { return TextView(buffer_).substr(start_); }
  bool HasColon() const { return colonFromEnd_ != 0; }
  // Call this only when HasColon is true: a distance of 0 would start one past the end and make
  // substr throw.
  TextView ValueText() const { return View().substr(View().size() - colonFromEnd_ + 1); }
  // The text before the first ":" as the number test reads it: it looks for
  // the first digit (or a "-" at the very start), so the text may begin
  // there without changing the outcome.
  TextView NumberText() const {
    const TextView item = View();
    const TextView number = item.substr(0, item.size() - colonFromEnd_);
    if (!number.empty() && number.front() == u'-') return number;
    if (digitFromEnd_ == 0) return TextView();
    const std::size_t digit = item.size() - digitFromEnd_;
    // The first digit may stand behind the ":", as in "A:5"; the number part is then empty.
    return digit < number.size() ? number.substr(digit) : TextView();
  }

 private:
  Text buffer_;
  std::size_t start_;
  std::size_t colonFromEnd_ = 0;  // 0: no ":"
  std::size_t digitFromEnd_ = 0;  // 0: no digit
};

}  // namespace

CInlineForm::CInlineForm() = default;

CInlineForm::~CInlineForm() {
  // Delete can throw, and an exception leaving a destructor would end the program.
  try {
    Delete();
  } catch (const std::exception&) {
    // A parameter without field stops Delete; the members go all the same.
  }
}

// ---- Set-up -----------------------------------------------------------------

void CInlineForm::Init(TextView strKey, TextView strKeyWord, TextView strSKB, TextView strModSKB,
                       std::int16_t nDefFocus, TextView strParamSeparator) {
  ParamSeparator(strParamSeparator);
  // Key goes before KeyWord: it creates the keyword parameter from strKey when there is none, so
  // an empty strKeyWord, which KeyWord ignores, leaves the key as the keyword.
  Key(strKey);
  KeyWord(strKeyWord);
  SKB(strSKB);
  ModSKB(strModSKB);
  DefFocus(nDefFocus);
}

CParamPtr CInlineForm::MakeKeywordParam(TextView value) const {
  auto keyword = Create<CParam>();
  keyword->InitAsStatic(kKeyKeyword, value, u"", u"", kKeywordShortCut, kKeywordUnit);
  return keyword;
}

void CInlineForm::InsertKeywordParam(const CParamPtr& keyword) {
  // The keyword goes to position 1, ahead of parameters added earlier; an empty list has no such
  // position to insert before.
  if (params_.Empty()) {
    params_.Add(keyword, kKeyKeyword);
  } else {
    params_.AddBefore(keyword, 1, kKeyKeyword);
  }
}

namespace {

// The keyword is written into every text of the form: one that no text can
// carry is a failure of the call, not a value kept silently.
void RefuseUnwritableKeyword(TextView value) {
  if (const auto c = UnwritableCharacter(value, false)) {
    throw Error(ErrorCode::InvalidArgument,
                u"a keyword cannot hold " + FromUtf8(CharacterName(*c)) + u": \"" + Text(value) + u"\"");
  }
}

}  // namespace

void CInlineForm::Key(TextView value) {
  // The check runs first, so a refused key leaves the form as it was. An existing keyword
  // parameter keeps its value; only the form's key changes.
  RefuseUnwritableKeyword(value);
  if (!param(Variant(kKeyKeyword))) InsertKeywordParam(MakeKeywordParam(value));
  key_ = Text(value);
}

void CInlineForm::KeyWord(TextView value) {
  if (value.empty()) return;
  RefuseUnwritableKeyword(value);
  if (const CParamPtr keyword = param(Variant(kKeyKeyword))) {
    keyword->SetValue(ToUpper(value));
  } else {
    InsertKeywordParam(MakeKeywordParam(value));
  }
}

Text CInlineForm::KeyWord() const {
  const CParamPtr keyword = param(Variant(kKeyKeyword));
  return keyword ? keyword->GetValue() : Text();
}

void CInlineForm::Style(std::int32_t s) {
  const StyleLayout layout = StyleLayoutOf(s);
  // A layout that does not change the style parameters leaves those of an earlier style in place.
  // Otherwise each slot is made anew, or cleared when the layout has no text for it. Nothing
  // enters the parameter list before EnterStyleParams runs.
  if (layout.changesStyleParams) {
    auto make = [](TextView key, const std::optional<Text>& value) -> CParamPtr {
      if (!value) return nullptr;
      auto styleParam = Create<CParam>();
      styleParam->InitAsStatic(key, *value, u"", u"", u"", u"", u"", u"", true, 0, nullptr, true);
      return styleParam;
    };
    preStyle_ = make(kKeyPreStyle, layout.pre);
    funcStyle_ = make(kKeyFuncStyle, layout.func);
    postStyle_ = make(kKeyPostStyle, layout.post);
  }
  style_ = s;
}

void CInlineForm::MenuItem(TextView value) {
  if (value.empty()) return;
  menuItem_ = Text(value);
  menuItemSet_ = true;
}

// Without a menu text of its own, the form follows later changes of the keyword.
Text CInlineForm::GetMenuItem() const { return menuItemSet_ ? menuItem_ : KeyWord(); }

std::int16_t CInlineForm::DefFocus() const {
  if (!defFocusSet_) throw Error(ErrorCode::InvalidArgument, "the default focus of the form was never set");
  return defFocus_;
}

void CInlineForm::DefFocus(std::int16_t value) {
  defFocus_ = value;
  defFocusSet_ = true;
}

CParamPtr CInlineForm::SetDefFocusOn(const Variant& vKey) {
  // Whatever fails here, the old focus stays, because DefFocus is called only after lookup and
  // conversion have succeeded.
  try {
    const bool numeric = vKey.IsNumber() || (vKey.IsText() && IsNumeric(vKey.ToText()));
    if (numeric) {
      CParamPtr found = LocalParam(vKey);
      if (!found) return nullptr;
      DefFocus(vKey.ToInt16());
      return found;
    }
    // A key is matched in capitals without outer blanks, and its position is then counted up to
    // the same object. Hidden parameters count, as they do in WalkDisplayFields.
    const Text key = TrimBlanks(ToUpper(vKey.ToText()));
    CParamPtr found = LocalParam(Variant(key));
    if (!found) return nullptr;
    std::int16_t position = 0;
    for (const auto& entry : params_) {
      ++position;
      if (entry.value == found) break;
    }
    DefFocus(position);
    return found;
  } catch (const std::exception&) {
    return nullptr;
  }
}

Text CInlineForm::FileName() const {
  const auto* parent = dynamic_cast<const IInlineFormParent*>(parent_.get());
  // A parent may ask this form back while it is being asked. The flag breaks that circle: the
  // inner call gets an empty text. Reset clears the flag even when the parent throws, or the form
  // would never reach its parent again.
  if (!parent || askingParent_) return Text();
  askingParent_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{askingParent_};
  return parent->FileName();
}

// ---- Parameters and folds -----------------------------------------------

bool CInlineForm::Add(const ObjectPtr& myObject, std::int16_t nBefore) {
  try {
    // A duplicate key or a negative position makes FileEntry throw and comes back as false. Fold
    // keys are filed in capitals, parameter keys as they are.
    if (auto param = As<CParam>(myObject)) {
      const Text key = param->Key();
      FileEntry(params_, std::move(param), key, nBefore);
      return true;
    }
    if (auto fold = As<CFold>(myObject)) {
      const Text key = ToUpper(fold->Key());
      FileEntry(folds_, std::move(fold), key, nBefore);
      return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool CInlineForm::Remove(ObjectPtr& myObject) {
  if (!myObject) return false;
  // Looks for the very object, not for its key, and gives up the caller's reference only when it
  // was found. It returns right after the removal, so the loop never goes on over a changed list.
  auto removeFrom = [&](auto& list) {
    std::int32_t position = 0;
    for (const auto& entry : list) {
      ++position;
      if (static_cast<const Object*>(entry.value.get()) == myObject.get()) {
        list.Remove(position);
        myObject.reset();
        return true;
      }
    }
    return false;
  };
  try {
    if (As<CParam>(myObject)) return removeFrom(params_);
    if (As<CFold>(myObject)) return removeFrom(folds_);
  } catch (const std::exception&) {
  }
  return false;
}

std::int16_t CInlineForm::Count() const {
  if (params_.Count() > INT16_MAX) throw Error(ErrorCode::Overflow, "the form has more than 32767 parameters");
  return static_cast<std::int16_t>(params_.Count());
}

std::int16_t CInlineForm::FoldCount() const {
  if (folds_.Count() > INT16_MAX) throw Error(ErrorCode::Overflow, "the form has more than 32767 folds");
  return static_cast<std::int16_t>(folds_.Count());
}

CParamPtr CInlineForm::LocalParam(const Variant& Key) const { return LookUp(params_, Key); }

CParamPtr CInlineForm::ParentParam(const Variant& Key) const {
  const auto* parent = dynamic_cast<const IInlineFormParent*>(parent_.get());
  // The flag is the one FileName uses, so neither call can re-enter the parent while the other is
  // waiting. Passing false below lets the parent search on in its own parent.
  if (!parent || askingParent_) return nullptr;
  askingParent_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{askingParent_};
  return parent->param(Key, false);
}

CParamPtr CInlineForm::param(const Variant& Key, bool bOnlyLocal) const {
  try {
    // The form's own parameter hides one of the parent with the same key. A failure, such as a
    // position beyond 32 bits, counts as not found.
    if (CParamPtr found = LocalParam(Key)) return found;
    if (bOnlyLocal) return nullptr;
    return ParentParam(Key);
  } catch (const std::exception&) {
    return nullptr;
  }
}

CFoldPtr CInlineForm::Fold(const Variant& Key) const {
  try {
    return LookUp(folds_, Key);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<CInlineForm> CInlineForm::Copy() const {
  auto copy = Create<CInlineForm>();
  if (defFocusSet_) copy->DefFocus(defFocus_);
  // KeyWord comes before Key, which would otherwise create the keyword parameter from the key
  // instead of the keyword.
  copy->KeyWord(KeyWord());
  // GetMenuItem falls back to the keyword, so the copy gets a fixed menu text even where the
  // source has none set.
  copy->MenuItem(GetMenuItem());
  copy->Key(key_);
  copy->Style(style_);
  copy->SKB(skb_);
  copy->ModSKB(modSkb_);
  // The new form already has its keyword parameter, so Add refuses the copied one as a duplicate;
  // that result is ignored on purpose of keeping a single keyword in front. Folds are not copied.
  for (const auto& entry : params_) copy->Add(entry.value->Copy(), 0);
  return copy;
}

void CInlineForm::Delete() {
  onAccept_.reset();
  onTouchUp_.reset();
  parent_.reset();
  preStyle_.reset();
  funcStyle_.reset();
  postStyle_.reset();
  // Each field is cut from its parent before its parameter goes, as the field may still be held
  // elsewhere. A parameter without a field stops the loop: it and those behind it stay, and so do
  // the folds.
  while (!params_.Empty()) {
    const CFieldPtr field = params_.Item(1)->Value();
    if (!field) throw Error(ErrorCode::ObjectRequired, u"the parameter " + params_.Item(1)->Key() + u" has no field");
    field->Parent(nullptr);
    params_.Remove(1);
  }
  folds_.Clear();
}

// ---- Writing ----------------------------------------------------------------

void CInlineForm::EnterAfter(const CParamPtr& styleParam, TextView styleKey, TextView anchorKey) {
  // The lookup through param can find the anchor in the parent, whereas PositionOf sees only the
  // form's own list, where the new entry must go.
  const std::int32_t anchor = params_.PositionOf(anchorKey);
  if (anchor == 0)
    throw Error(ErrorCode::KeyNotFound,
                u"the parameter " + Text(anchorKey) + u" belongs to the parent, not to the form");
  params_.AddAfter(styleParam, anchor, styleKey);
}

void CInlineForm::EnterStyleParams() {
  // Keys already on the list are left alone, so each drawing may call this again. The order
  // becomes keyword, preStyle_, funcStyle_, the remaining parameters, postStyle_. A parameter
  // appended after the first drawing lands behind postStyle_, where SetParams stops reading.
  if (postStyle_ && !params_.Contains(kKeyPostStyle)) params_.Add(postStyle_, kKeyPostStyle);
  if (!preStyle_ || params_.Contains(kKeyPreStyle)) return;
  if (param(Variant(kKeyKeyword))) {
    EnterAfter(preStyle_, kKeyPreStyle, kKeyKeyword);
  } else if (param(Variant(kKeyTp))) {
    EnterAfter(preStyle_, kKeyPreStyle, kKeyTp);
  } else {
    // With no anchor preStyle_ stays out, and funcStyle_ with it, since its place is directly
    // behind preStyle_.
    return;
  }
  if (funcStyle_ && !params_.Contains(kKeyFuncStyle)) EnterAfter(funcStyle_, kKeyFuncStyle, kKeyPreStyle);
}

Text CInlineForm::GetFormated(bool bOnlyParams, std::int16_t nActUserMode) {
  EnterStyleParams();
  if (params_.Empty()) return Text();
  Text out;
  // Room for a typical entry per parameter: one allocation for small forms.
  // A form of long value lists is measured first, drawing it once more, so
  // that its description is made in one piece of the size it needs: grown
  // by doubling, it would take up to three times that size on the way.
  std::size_t room = 256 * static_cast<std::size_t>(params_.Count());
  if (ListItemCount() > kMeasuredListItems) {
    // This pass writes into a scratch text and only counts; the 32 leaves room for the focus line.
    Text entry;
    room = kFormStart.size() + AppendParamEntries(entry, nActUserMode, true) + kFieldSeparator.size() + 32 +
           kFormEnd.size();
  }
  out.reserve(room);
  if (!bOnlyParams) out = kFormStart;
  AppendParamEntries(out, nActUserMode, false);
  if (bOnlyParams) return out;
  out += kFieldSeparator;
  // Without a set focus, position 1 is used, and the walk moves on from there to the first field
  // that is not static.
  out += DefaultFocusLine(GetDefFieldIndex(defFocusSet_ ? defFocus_ : 1));
  out += kFormEnd;
  return out;
}

void CInlineForm::Draw(std::int16_t nActUserMode) {
  EnterStyleParams();
  if (params_.Empty()) return;
  // Goes through the same steps as GetFormated but drops the text, so that only what the
  // parameters do while being drawn remains. One small buffer serves all entries in turn.
  Text entry;
  AppendParamEntries(entry, nActUserMode, true);
  DefaultFocusLine(GetDefFieldIndex(defFocusSet_ ? defFocus_ : 1));
}

std::size_t CInlineForm::ListItemCount() const {
  std::size_t items = 0;
  for (const auto& entry : params_) {
    if (const auto* list = entry.value ? dynamic_cast<const CListField*>(entry.value->Value().get()) : nullptr)
      items += static_cast<std::size_t>(list->Count());
  }
  return items;
}

std::size_t CInlineForm::AppendParamEntries(Text& out, std::int16_t nActUserMode, bool keepOnlyLast) {
  std::int16_t index = 0;
  bool first = true;
  std::size_t appended = 0;
  const std::size_t start = out.size();
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    const CParamPtr& param = it->value;
    if (!param->Visible()) continue;
    if (keepOnlyLast) {
      // The text so far is counted and thrown away before each entry. Entries of 300, 120 and 80
      // characters bring the count to 0, 300 and 420, and the return adds the last 80 for 500. The
      // caller must pass an empty text, or its length would be counted too.
      appended += out.size();
      out.clear();
    }
    // A flag is used rather than the position, because hidden parameters in front must not cause a
    // leading separator.
    if (!first) out += kFieldSeparator;
    first = false;
    param->AppendFormated(out, index, nActUserMode);
    if (!paramSeparator_.empty() && SeparatorFollowsEntry(params_, it)) {
      // The separator takes a field number of its own, just as WalkDisplayFields counts it; the
      // two must change together.
      index = NextFieldNumber(index);
      out += kFieldSeparator;
      AppendSeparatorFieldEntry(out, index, paramSeparator_);
    }
  }
  return keepOnlyLast ? appended + out.size() : out.size() - start;
}

Text CInlineForm::GetValue(TextView) const {
  Text out;
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    const CParamPtr& param = it->value;
    if (style_ == CILF_STYLE_LIKE_ASSIGN_AGG) {
      const Text shortName = param->ShortName();
      // Only the part before "=" is used, or the whole short name when it has none: "VEL=" with
      // the value " 50 " gives "VEL 50".
      const Text name = TrimBlanks(TextView(shortName).substr(0, shortName.find(u'=')));
      if (!name.empty()) {
        out += name;
        out += u' ';
      }
    }
    out += TrimView(param->GetValue());
    if (SeparatorFollowsEntry(params_, it)) out += paramSeparator_;
  }
  return out;
}

Text CInlineForm::GetDisplay(TextView strDelimiter) const {
  switch (style_) {
    case CILF_STYLE_NORMAL: {
      Text out;
      for (auto it = params_.begin(); it != params_.end(); ++it) {
        out += it->value->GetDisplay();
        if (DisplaySeparatorFollows(it->value->Key(), std::next(it) == params_.end())) {
          out += paramSeparator_;
          out += strDelimiter;
        }
      }
      return out;
    }
    case CILF_STYLE_LIKE_UP:
    case CILF_STYLE_LIKE_ASSIGN:
    case CILF_STYLE_LIKE_ASSIGN_AGG:
    case CILF_STYLE_LIKE_FUNCT: return GetValue(u" ");
    case CILF_STYLE_LIKE_DESCRIBED_UP:
    case CILF_STYLE_LIKE_DESCRIBED_FUNCT: {
      Text out = GetValue(u" ");
      const Text descriptions = GetParamDescr(u" ");
      // Without this test a form whose parameters have no descriptions would end in a lone ";".
      if (!TrimBlanks(descriptions).empty()) {
        out += strDelimiter;
        out += u';';
        out += descriptions;
      }
      return out;
    }
    default: return Text();
  }
}

Text CInlineForm::GetParamDescr(TextView) const {
  Text out;
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    out += it->value->GetParamDescr();
    if (SeparatorFollowsEntry(params_, it)) out += paramSeparator_;
  }
  // Separators alone are no description: three parameters without one can give ",," and that has
  // to come back as an empty text.
  const Text withoutCommas = SharedTools()->ReplaceAllSubStrings(out, u",", Variant(u""));
  return TrimBlanks(withoutCommas).empty() ? Text() : out;
}

// Finds the first visible, non-static parameter at or behind position a. With a static first
// parameter (field 1) and a second one with short name (field 2) and value (field 3), and no
// separator, a = 1 gives 3. When none fits, the result is the number of the last display field,
// which can be a unit.
std::int32_t CInlineForm::GetDefFieldIndex(std::int32_t a) const {
  return WalkDisplayFields(params_, paramSeparator_, [a](std::int32_t position, const CParamPtr& param, std::int32_t) {
    return position >= a && !IsStaticField(param->Value());
  });
}

std::pair<std::int32_t, CParamPtr> CInlineForm::FindParamByFieldIndex(std::int32_t n) const {
  std::pair<std::int32_t, CParamPtr> found{0, nullptr};
  WalkDisplayFields(params_, paramSeparator_, [&](std::int32_t position, const CParamPtr& param, std::int32_t number) {
    // Numbers only grow, so the walk can stop once it has passed n. A number that belongs to a
    // short name, unit or separator matches no value field and leaves position 0 and a null
    // parameter.
    if (number != n) return number > n;
    found = {position, param};
    return true;
  });
  return found;
}

CParamPtr CInlineForm::GetVisibleParamByIndex(const Variant& nFieldIndex) const {
  try {
    if (nFieldIndex.IsMissing()) return nullptr;
    const std::int16_t n = nFieldIndex.ToInt16();
    if (CParamPtr found = FindParamByFieldIndex(n).second) return found;
    // An unused number gives a fresh parameter, while a missing or unconvertible argument gives
    // null, so callers can tell the two apart.
    return Create<CParam>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// ---- Reading ----------------------------------------------------------------

bool CInlineForm::ReadsDisplayTexts() const { return style_ == CILF_STYLE_NORMAL || folds_.Count() >= 1; }

std::optional<Text> CInlineForm::TokenText(const Text& line) const {
  // Picks the part of the line that holds the parameter texts. An empty optional means there is
  // nothing to read, and a line without the expected brackets is mostly returned whole. Parts are
  // counted from 1.
  const auto& tools = SharedTools();
  TextArray parts;
  switch (style_) {
    case CILF_STYLE_LIKE_UP:
    case CILF_STYLE_LIKE_DESCRIBED_UP:
      tools->DisambleLine(line, parts);
      for (std::int32_t j = 1; j <= parts.UBound(); ++j) {
        const TextView part = TrimView(parts(j));
        if (EnclosedIn(part, u'(', u')')) return tools->RemoveOutsideRoundBrackets(part);
      }
      return line;
    case CILF_STYLE_LIKE_ASSIGN_AGG:
      tools->DisambleLine(line, parts);
      for (std::int32_t j = 1; j <= parts.UBound(); ++j) {
        const TextView part = TrimView(parts(j));
        if (EnclosedIn(part, u'{', u'}')) return tools->RemoveOutsideCurlyBrackets(part);
        if (EnclosedIn(part, u'(', u')')) return tools->RemoveOutsideRoundBrackets(part);
      }
      return line;
    case CILF_STYLE_LIKE_FUNCT:
    case CILF_STYLE_LIKE_DESCRIBED_FUNCT: {
      tools->DisambleLine(line, parts);
      const std::int32_t partCount = parts.UBound();
      if (partCount < 1) return std::nullopt;
      if (partCount >= 2) {
        for (std::int32_t j = 2; j <= partCount; ++j) {
          const TextView part = TrimView(parts(j));
          if (EnclosedIn(part, u'(', u')')) return tools->RemoveOutsideRoundBrackets(part);
        }
        return line;
      }
      const Text part = ToUpper(TrimBlanks(parts(1)));
      if (part.size() <= 2) return line;
      if (EnclosedIn(part, u'(', u')')) return tools->RemoveOutsideRoundBrackets(part);
      const CParamPtr funcStyle = param(Variant(kKeyFuncStyle));
      if (!funcStyle) throw Error(ErrorCode::ObjectRequired, "a function-style line needs the parameter %FUNC_STYLE");
      if (part.find(ToUpper(TrimBlanks(funcStyle->GetValue()))) != Text::npos) return std::nullopt;
      const auto bracket = part.find(u'(');
      // The part is not enclosed as a whole, so everything behind its first "(" is taken, in
      // capitals because the part was converted above: "MOVE(A,B" gives "A,B".
      if (bracket != Text::npos) return part.substr(bracket + 1);
      return line;
    }
    default: return line;
  }
}

std::int32_t CInlineForm::FindListItemIndex(const CListField& field, TextView text, bool byDisplay) {
  // Blanks at the ends and case do not count.
  const TextView wanted = TrimView(text);
  // Of several equal items the first one wins; positions start at 1, so -1 is free to mean none.
  const std::int32_t count = field.Count();
  for (std::int32_t i = 1; i <= count; ++i) {
    const Text candidate = byDisplay ? field.ItemDisp(i) : field.ItemValue(i);
    if (EqualsNoCase(TrimView(candidate), wanted)) return i;
  }
  return -1;
}

void CInlineForm::ReadToken(const CParamPtr& param, TextView token, bool displayMode, bool bSave) const {
  // Every step keeps a part of the token: views into it serve throughout.
  TextView tok = TrimView(token);
  const TextView orig = tok;
  const CFieldPtr& field = param->Value();
  const auto* list = dynamic_cast<const CListField*>(field.get());
  // A text that names a list item keeps what looks like a unit or short name.
  auto namesNoItem = [&] { return !list || FindListItemIndex(*list, tok, displayMode) == -1; };

  if (namesNoItem()) {
    // With short name "Vel=" and unit "m/s", the token "Vel=2 m/s" shrinks to "Vel=2 " here and to
    // "2" further down. A token that is nothing but the unit is not longer than it and stays.
    const TextView unit = TrimView(param->Unit());
    if (tok.size() > unit.size() && EqualsNoCase(tok.substr(tok.size() - unit.size()), unit))
      tok.remove_suffix(unit.size());
  }
  // When removing the unit leaves just the short cut, the removal is undone and the whole token
  // counts as the value.
  if (EqualsNoCase(TrimView(tok), TrimView(param->ShortCut()))) tok = orig;
  if (namesNoItem()) {
    const TextView shortName = TrimView(param->ShortName());
    if (tok.size() > shortName.size() && EqualsNoCase(tok.substr(0, shortName.size()), shortName))
      tok = TrimView(tok.substr(shortName.size()));
  }
  // With bSave set a static field keeps its value, though SetParams has still used up a token for
  // it.
  if (bSave && IsStaticField(field)) return;
  if (!field) throw Error(ErrorCode::ObjectRequired, u"the parameter " + param->Key() + u" has no field");
  const TextView value = TrimView(tok);
  if (list || displayMode) {
    field->SetDisplay(value);
  } else {
    field->SetValue(value);
  }
}

void CInlineForm::SetParams(TextView szParam, bool bSave) {
  const Text line = TrimBlanks(szParam);
  if (line.empty()) return;
  const std::optional<Text> text = TokenText(line);
  if (!text) return;
  // The tokens are views into *text; they are all taken before the first
  // one is read, as reading may change the parameters.
  std::vector<TextView> tokens;
  if (!toolkit::ForEachToken(*text, paramSeparator_, u" ", [&](TextView token) { tokens.push_back(token); })) return;

  std::vector<CParamPtr> params;
  params.reserve(static_cast<std::size_t>(params_.Count()));
  // Works on a copy of the pointers, which also keeps each parameter alive should the list change
  // while a field is set.
  for (const auto& entry : params_) params.push_back(entry.value);
  const bool displayMode = ReadsDisplayTexts();

  std::size_t next = 0;  // index of the next parameter to look at
  for (const TextView token : tokens) {
    // These four keys take no token. For keyword, pre-style, P1, P2 and post-style, the tokens
    // "10" and "20" go to P1 and P2. Hidden and other static parameters do use up a token.
    while (next < params.size()) {
      const Text& key = params[next]->Key();
      if (key != kKeyTp && key != kKeyKeyword && key != kKeyPreStyle && key != kKeyFuncStyle) break;
      ++next;
    }
    // Surplus tokens are ignored; parameters left without a token keep their values.
    if (next >= params.size()) break;
    // The index moves on before the token is read, so a failing token does not shift the later
    // ones.
    const CParamPtr& param = params[next++];
    if (param->Key() == kKeyPostStyle) break;
    try {
      ReadToken(param, token, displayMode, bSave);
    } catch (const std::exception&) {
      // A failing token is skipped; reading goes on with the next one.
    }
  }
}

Text CInlineForm::SetValue(TextView szParam) {
  std::int32_t flags = 0;
  return SetValue(szParam, flags);
}

Text CInlineForm::SetValue(TextView szParam, std::int32_t& nCallbackFlags) {
  try {
    return SetValueItems(szParam, nCallbackFlags);
  } catch (const std::exception&) {
    // Items set before the failure keep their new values; only the result and the flags are
    // cleared.
    nCallbackFlags = 0;
    return Text();
  }
}

Text CInlineForm::WhyValueRefused(const CParam& param, TextView value) const {
  try {
    const Text& key = param.Key();
    if (key == kKeyKeyword) return u"the keyword is no value of the operator's";
    if (IsStyleKey(key)) return u"the brackets of the style are no value of the operator's";
    const CFieldPtr& field = param.Value();
    const bool isName = dynamic_cast<const CNameField*>(field.get()) != nullptr;
    // Fields of other kinds pass without a character check, and so does a missing field; an empty
    // text means the value may be set.
    if (!isName && !IsStaticField(field) && !dynamic_cast<const CFreeField*>(field.get())) return {};
    if (const auto c = UnwritableCharacter(value, isName)) {
      if (*c == u';') return u"a semicolon cannot stand in a name: it would begin a comment of the program line";
      return FromUtf8(CharacterName(*c)) + u" cannot stand in the form's texts";
    }
    return {};
  } catch (const std::exception&) {
    // A check that fails counts as a refusal, so SetValueItems leaves the parameter alone.
    return u"the value cannot be checked";
  }
}

Text CInlineForm::SetValueItems(TextView szParam, std::int32_t& nCallbackFlags) {
  Text result;
  const auto& tools = SharedTools();
  const Text rest = tools->RemoveFirstToken(szParam, u"%P");
  if (TrimView(rest).empty()) return result;
  std::vector<TextView> items;
  toolkit::ForEachToken(rest, u",", u" ", [&](TextView token) { items.push_back(token); });

  // Value-field numbers do not change while values are set: one walk
  // serves every item.
  struct Target {
    std::int32_t number;
    CParamPtr param;
  };
  std::vector<Target> targets;
  WalkDisplayFields(params_, paramSeparator_, [&](std::int32_t, const CParamPtr& param, std::int32_t number) {
    targets.push_back({number, param});
    return false;
  });
  auto targetOf = [&](std::int32_t number) -> CParamPtr {
    // The binary search needs ascending numbers, which the walk delivers; a number that is no
    // value field gives null.
    auto it = std::lower_bound(targets.begin(), targets.end(), number,
                               [](const Target& t, std::int32_t n) { return t.number < n; });
    return it != targets.end() && it->number == number ? it->param : nullptr;
  };

  // One extra character per item leaves room for the commas put back on joining.
  std::size_t capacity = items.size();
  for (const auto& item : items) capacity += item.size();
  JoinedItem s(capacity);
  // Items are taken from the back, since a value may itself hold commas and only its front piece
  // shows the field number. "2:A,B,4:C" first sets field 4 to "C"; then "B" has no ":" and joins
  // "2:A", which sets field 2 to "A,B".
  for (std::size_t idx = items.size(); idx >= 1; --idx) {
    s.Reset(TrimView(items[idx - 1]));
    while (true) {
      if (s.HasColon()) {
        std::int16_t k = 0;
        if (!tools->Str2Int(s.NumberText(), k)) {
          // No number before the ":": the item continues the one before it.
          if (idx == 1) break;
          --idx;
          s.Prepend(items[idx - 1]);
          continue;
        }
        if (k > 0) {
          // An unknown field number or a refused value is dropped without notice. Otherwise the
          // latest call supplies the result, which, going from the back, is the leftmost item that
          // was set.
          if (const CParamPtr target = targetOf(k); target && WhyValueRefused(*target, s.ValueText()).empty()) {
            result = target->SetValue(s.ValueText());
            // Bits are added to what the caller passed in; only a failure resets them.
            nCallbackFlags |= target->CBF();
          }
          break;
        }
        if (k < 0) break;
      }
      // No ":" or the number 0: the item is part of the value before it.
      if (idx == 1) break;
      // The counter is shared with the outer loop, so joined items are not visited again.
      // Prepending works backwards, which is why the comma goes in before the item that stands
      // ahead of it.
      --idx;
      s.Prepend(u",");
      s.Prepend(items[idx - 1]);
    }
  }
  return result;
}

}  // namespace OrvaForm
