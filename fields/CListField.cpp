#include "OrvaForm/CListField.h"

#include <limits>

#include "OrvaForm/CParam.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/Variant.h"
#include "fields/FieldClause.h"
#include "formrules/ClauseWords.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {

using namespace std::string_view_literals;

using namespace InlineFormat;

namespace {

constexpr TextView kQuoteText = u"\"";
constexpr TextView kComma = u",";
constexpr TextView kPoint = u".";

bool Contains(TextView text, TextView what) { return text.find(what) != TextView::npos; }

// Upper-cased and trimmed of blanks: the form in which list texts are matched.
Text MatchForm(TextView text) { return ToUpper(TrimBlanks(text)); }

// The key of the parameter that owns a list, "" without one.
Text OwnerKey(const std::shared_ptr<CParam>& param) { return param ? param->Key() : Text(); }

// Message parameter texts of the list clause.
struct ListMessages {
  Text k;  // "PARAM " and the key

  Text Unreadable() const { return k + u"={VALUE {LIST: ??? }}"; }
  Text ItemUnreadable(TextView n) const { return k + u"={VALUE {LIST: ITEM[" + Text(n) + u"] {???}}}"; }
  Text ItemWithoutType(TextView n) const {
    return k + u"={VALUE{LIST: ITEM[" + Text(n) + u"] {???:}}}|ITEM[" + Text(n) + u"] {???:}";
  }
  // Takes the key as an argument because here "PARAM|" and the type stand before it, not the
  // prefix kept in k. Type " foo " with key "p1" gives PARAM|{FOO:}|P1= and the sketch.
  static Text UnknownType(TextView type, TextView key) {
    return u"PARAM|{" + MatchForm(type) + u":}|" + ToUpper(key) + u"={VALUE {LIST: {ITEM[] {???: }}}";
  }
  Text DefaultEmpty() const { return k + u"={VALUE {LIST: DEFAULT[] \"???\" }}"; }
  Text DefaultChar(TextView c) const { return k + u"={VALUE {LIST: DEFAULT[] \"???\"}}|" + Text(c); }
  Text PosNotNumeric() const { return k + u"={VALUE {LIST: POS ??? }}"; }
  Text PosChar(TextView c) const { return k + u"={VALUE {LIST: POS ??? }}|" + Text(c); }
};

// Message parameter texts of one item clause; the item number is shown as "?".
struct ItemMessages {
  Text k;

  Text Unreadable() const { return k + u"={VALUE {LIST: ITEM[?] {??? }}}"; }
  Text Char(TextView prop, TextView c) const {
    return k + u"={VALUE {LIST: ITEM[?] {ITEM: " + Text(prop) + u" \"???\"}}}|" + Text(c);
  }
  Text ValueMissing() const { return k + u"={VALUE {LIST: ITEM[?] {ITEM: ??? }}}|VALUE[] \"???\""; }
  Text ValueEmpty() const { return k + u"={VALUE {LIST: ITEM[?] {ITEM: VALUE[] \"???\" }}}"; }
};

// Reports one problem and gives the failure result of a reading.
struct Reporter {
  // The members only refer to the caller's arguments, so a Reporter must not outlive the call that
  // made it.
  const TechHandlerPtr& host;
  const std::shared_ptr<CMessageQueue>& queue;
  TextView appTitle;

  bool Fail(TextView key, TextView paramText) const {
    ReportProblem(queue, host, key, paramText, appTitle);
    return false;
  }
};

}  // namespace

// ---- CListItem ------------------------------------------------------------

void CListItem::Disp(TextView value) {
  // The flag is kept apart from the text so that an empty display text, once set, still differs
  // from none at all.
  disp_ = Text(value);
  dispSet_ = true;
}

// Without a display text of its own a visible item shows its value; a hidden item shows nothing.
Text CListItem::Disp() const {
  if (!visible_) return {};
  return dispSet_ ? disp_ : value_;
}

Text CListItem::GetFormated() const {
  if (!visible_) return {};
  Text out;
  // 24 covers the fixed words, brackets and four quotes, which come to 23 characters when both
  // properties are written.
  out.reserve(24 + value_.size() + disp_.size());
  AppendTo(out);
  return out;
}

// Writes into the caller's text, so CListField::GetFormated can build the whole list in one
// string. A hidden item adds nothing.
void CListItem::AppendTo(Text& out) const {
  if (!visible_) return;
  out += u"{VALUE[] "sv;
  AppendQuoted(out, value_);
  if (dispSet_) {
    out += u", DISP[] "sv;
    AppendQuoted(out, disp_);
  }
  out += u'}';
}

// An empty strDisp or a blank strKey leaves the earlier display text or key in place, so on an
// item already in use this is no full reset.
void CListItem::Init(TextView strValue, TextView strDisp, TextView strKey, bool bVisible) {
  value_ = Text(strValue);
  if (!strDisp.empty()) Disp(strDisp);
  if (!TrimBlanks(strKey).empty()) key_ = Text(strKey);
  visible_ = bVisible;
}

bool CListItem::InitByAggregat(TextView strline, const std::shared_ptr<CListField>& clfParent,
                               const TechHandlerPtr& TechHandler, const std::shared_ptr<CMessageQueue>& MessageHandler,
                               TextView AppTitle) {
  try {
    // Everything is cleared before reading, so an item used twice carries nothing over. After a
    // failure the item may be partly filled, for instance with a display text but no value.
    parent_.reset();
    key_.clear();
    disp_.clear();
    value_.clear();
    visible_ = true;
    dispSet_ = false;
    parent_ = clfParent;

    const ItemMessages msg{MessagePrefix(OwnerKey(clfParent ? clfParent->Parent() : nullptr))};
    const Reporter report{TechHandler, MessageHandler, AppTitle};

    auto clause = Create<CStruct>();
    if (!clause->Init(strline)) return report.Fail(kMsgPropDescriptionFailure, msg.Unreadable());

    Text disp;
    // DISP[] is optional and is checked before VALUE[]; when both are faulty only the DISP[]
    // problem is reported.
    if (clause->ShowVar(ClauseWords::kItemDisp, disp)) {
      if (Contains(disp, kComma)) return report.Fail(kMsgInvalidCharDetect, msg.Char(u"DISP[]", kComma));
      if (Contains(disp, kQuoteText)) return report.Fail(kMsgInvalidCharDetect, msg.Char(u"DISP[]", kQuoteText));
      Disp(disp);
    }

    Text value;
    // A missing value, a reserved character and an empty value each have their own message; the
    // first one met ends the reading.
    if (!clause->ShowVar(ClauseWords::kItemValue, value)) return report.Fail(kMsgPropExpect, msg.ValueMissing());
    if (Contains(value, kComma)) return report.Fail(kMsgInvalidCharDetect, msg.Char(u"VALUE[]", kComma));
    if (Contains(value, kQuoteText)) return report.Fail(kMsgInvalidCharDetect, msg.Char(u"VALUE[]", kQuoteText));
    if (value.empty()) return report.Fail(kMsgPropDescriptionFailure, msg.ValueEmpty());
    value_ = value;
    return true;
  } catch (...) {
    // A failing queue or any other failure ends the reading without a
    // message of its own.
    return false;
  }
}

// The parent is not carried over, so the copy belongs to no list until it is given one.
std::shared_ptr<CListItem> CListItem::Copy() const {
  auto copy = Create<CListItem>();
  copy->dispSet_ = dispSet_;
  copy->key_ = key_;
  copy->visible_ = visible_;
  copy->value_ = value_;
  copy->disp_ = disp_;
  return copy;
}

// ---- CListField -----------------------------------------------------------

void CListField::pos(std::int16_t value) {
  // The flag makes GetFormated write POS. The value is not compared with the item count here;
  // ItemAtPos does that when the position is used.
  posSet_ = true;
  pos_ = value;
}

// Takes 32 bits so that a value too large is noticed instead of cut: 32767 is stored, 32768 throws
// and leaves the old flags.
void CListField::CField_CBF(std::int32_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
    throw Error(ErrorCode::Overflow, "list field flags outside the 16-bit range");
  cbf_ = static_cast<std::int16_t>(value);
}

ListItemCollection& CListField::EnsureItems() {
  Unpack();
  if (!items_) items_ = std::make_shared<ListItemCollection>();
  return *items_;
}

// The null check comes first, so a refused call does not create the collection. The keyed form
// needs both a non-blank key in the item and a given strKey, and then files the item under
// strKey's text.
void CListField::Add(const CListItemPtr& cliItem, const Variant& strKey) {
  if (!cliItem) throw Error(ErrorCode::ObjectRequired, "list item required");
  auto& items = EnsureItems();
  if (TrimBlanks(cliItem->Key()).empty() || strKey.IsMissing()) {
    items.Add(cliItem);
  } else {
    items.Add(cliItem, strKey.ToText());
  }
}

std::int32_t CListField::Count() const {
  if (packed_) return static_cast<std::int32_t>(packed_->items.size());
  return items_ ? items_->Count() : 0;
}

// Selects the first item whose value matches; a value that no item has is ignored without an
// error.
void CListField::Value(TextView value) { SelectPosition(FindItemPosition(value, false)); }

Text CListField::Value() const {
  CheckPos();
  return ValueAt(pos_);
}

CListItemPtr CListField::Item(std::int32_t nIndex) const {
  if (nIndex < 1 || nIndex > Count()) return nullptr;
  Unpack();
  return items_->Item(nIndex);
}

Text CListField::ItemValue(std::int32_t nIndex) const {
  if (nIndex < 1 || nIndex > Count()) return {};
  if (packed_) return Text(packed_->Value(packed_->items[static_cast<std::size_t>(nIndex - 1)]));
  const auto& item = items_->Item(nIndex);
  return item ? item->Value() : Text();
}

Text CListField::ItemDisp(std::int32_t nIndex) const {
  if (nIndex < 1 || nIndex > Count()) return {};
  if (packed_) return DispAt(nIndex);
  const auto& item = items_->Item(nIndex);
  return item ? item->Disp() : Text();
}

// Hands out the field's own collection, not a copy: changes made through it change this list, and
// Reset empties it for its holders too.
std::shared_ptr<ListItemCollection> CListField::Items() {
  EnsureItems();
  return items_;
}

void CListField::AddReadItem(const CListItem& item) {
  const std::size_t size = item.value_.size() + (item.dispSet_ ? item.disp_.size() : 0);
  if (!items_) {
    if (!packed_) packed_ = std::make_unique<PackedItems>();
    auto& texts = packed_->texts;
    if (texts.size() + size <= std::numeric_limits<std::uint32_t>::max()) {
      packed_->items.push_back({static_cast<std::uint32_t>(texts.size()),
                                static_cast<std::uint32_t>(item.value_.size()),
                                static_cast<std::uint32_t>(size - item.value_.size()), item.dispSet_});
      texts += item.value_;
      if (item.dispSet_) texts += item.disp_;
      return;
    }
  }
  // Texts beyond what a packed record can place: the item as an object.
  auto copy = item.Copy();
  copy->parent_ = item.parent_;
  EnsureItems().Add(std::move(copy));
}

void CListField::Unpack() const {
  if (!packed_) return;
  const auto self = packed_->parented
                        ? std::static_pointer_cast<CListField>(std::const_pointer_cast<Object>(weak_from_this().lock()))
                        : nullptr;
  auto items = std::make_shared<ListItemCollection>();
  for (const auto& packed : packed_->items) {
    auto item = Create<CListItem>();
    item->value_ = Text(packed_->Value(packed));
    if (packed.dispSet) item->Disp(packed_->Disp(packed));
    item->parent_ = self;
    items->Add(std::move(item));
  }
  items_ = std::move(items);
  packed_.reset();
}

std::shared_ptr<CParam> CListField::Parent() const { return ParentParam(); }

std::shared_ptr<CField> CListField::Clone() const {
  auto copy = Create<CListField>();
  copy->SetParentLink(ParentParam());
  copy->posSet_ = posSet_;
  copy->cbf_ = cbf_;
  copy->pos_ = pos_;
  if (packed_) {
    copy->packed_ = std::make_unique<PackedItems>(*packed_);
    copy->packed_->parented = false;  // as CListItem::Copy leaves the parent
  }
  if (items_) {
    auto& items = copy->EnsureItems();
    for (const auto& [key, item] : *items_) items.Add(item ? item->Copy() : nullptr, key);
  }
  return copy;
}

bool CListField::Enable() const { return ParentEnable(); }
bool CListField::EnableASCII() const { return ParentEnableASCII(); }
Text CListField::ShortCut() const { return ParentShortCut(); }

void CListField::Format(TextView) {}
Text CListField::Format() const { return {}; }

bool CListField::Visible() const {
  if (packed_) return !packed_->items.empty();
  if (!items_) return false;
  for (const auto& entry : *items_)
    if (entry.value && entry.value->Visible()) return true;
  return false;
}

Text CListField::GetFormated() const {
  if (!Visible()) return {};
  Text out;
  out.reserve(96 + 48 * static_cast<std::size_t>(Count()));
  out += u"{LIST: "sv;
  std::int32_t n = 0;
  auto itemHead = [&] {
    if (++n > 1) out += u", "sv;
    out += u"ITEM["sv;
    AppendNumber(out, n);
    out += u"] "sv;
  };
  if (packed_) {
    for (const auto& item : packed_->items) {
      itemHead();
      out += u"{VALUE[] "sv;
      AppendQuoted(out, packed_->Value(item));
      if (item.dispSet) {
        out += u", DISP[] "sv;
        AppendQuoted(out, packed_->Disp(item));
      }
      out += u'}';
    }
  } else {
    for (const auto& entry : *items_) {
      itemHead();
      if (entry.value) entry.value->AppendTo(out);
    }
  }
  if (posSet_) {
    // The position written is kept within 1 .. Count + 1.
    std::int64_t p = pos_;
    if (p < 1) p = 1;
    if (p > Count() + 1) p = Count() + 1;
    out += u", POS "sv;
    AppendNumber(out, p);
  }
  out += u'}';
  AppendFieldAttributes(out, ShortCut(), Enable(), EnableASCII());
  return out;
}

Text CListField::GetValue() const {
  if (pos_ > Count()) return {};
  CheckPos();
  return ValueAt(pos_);
}

// Returns the value after the change, where the number and static fields return the one before.
// Without a match that is the value of the item still selected.
Text CListField::SetValue(TextView strNewValue) {
  Value(strNewValue);
  return GetValue();
}

Text CListField::GetDisplay() const {
  CheckPos();
  return Visible() ? DispAt(pos_) : Text();
}

Text CListField::SetDisplay(TextView strDisp) {
  SelectPosition(FindItemPosition(strDisp, true));
  return GetDisplay();
}

void CListField::Parent(const std::shared_ptr<CParam>& parent) { SetParentLink(parent); }

std::int32_t CListField::FindItemPosition(TextView text, bool byDisplay) const {
  // Compared as MatchForm would give them, without making the texts.
  const TextView wanted = toolkit::TrimView(text);
  std::int32_t position = 0;
  if (packed_) {
    for (const auto& item : packed_->items) {
      ++position;
      const TextView candidate = byDisplay && item.dispSet ? packed_->Disp(item) : packed_->Value(item);
      if (EqualsNoCase(toolkit::TrimView(candidate), wanted)) return position;
    }
    return -1;
  }
  if (!items_) return -1;
  for (const auto& entry : *items_) {
    ++position;
    if (!entry.value) continue;
    const Text candidate = byDisplay ? entry.value->Disp() : entry.value->Value();
    if (EqualsNoCase(toolkit::TrimView(candidate), wanted)) return position;
  }
  return -1;
}

void CListField::SelectPosition(std::int32_t position) {
  // Positions come from the item collection; one beyond the 16-bit range
  // cannot be chosen and leaves the selection as it is.
  if (position < 1 || position > std::numeric_limits<std::int16_t>::max()) return;
  // Goes through pos() so that a selection by value or display also marks the position as set.
  pos(static_cast<std::int16_t>(position));
}

void CListField::CheckPos() const {
  if (pos_ < 1 || pos_ > Count()) throw Error(ErrorCode::SubscriptOutOfRange, "list position outside the items");
  if (!packed_ && !items_->Item(pos_)) throw Error(ErrorCode::ObjectRequired, "list item required");
}

Text CListField::ValueAt(std::int32_t position) const {
  if (packed_) return Text(packed_->Value(packed_->items[static_cast<std::size_t>(position - 1)]));
  return items_->Item(position)->Value();
}

Text CListField::DispAt(std::int32_t position) const {
  if (!packed_) return items_->Item(position)->Disp();
  const auto& item = packed_->items[static_cast<std::size_t>(position - 1)];
  return Text(item.dispSet ? packed_->Disp(item) : packed_->Value(item));
}

void CListField::Reset() {
  packed_.reset();
  if (items_) items_->Clear();
  items_.reset();
  SetParentLink(nullptr);
  cbf_ = 0;
  posSet_ = false;
  pos_ = 1;
}

bool CListField::InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                                const TechHandlerPtr& TechHandler, const std::shared_ptr<CMessageQueue>& MessageHandler,
                                TextView AppTitle) {
  try {
    Reset();
    SetParentLink(cprmParent);

    const Text key = ParentKey();
    const ListMessages msg{MessagePrefix(key)};
    const Reporter report{TechHandler, MessageHandler, AppTitle};

    auto clause = Create<CStruct>();
    if (!clause->Init(strline)) return report.Fail(kMsgPropDescriptionFailure, msg.Unreadable());

    // The items ITEM[1], ITEM[2], ... up to the first number that is absent.
    const auto self = std::static_pointer_cast<CListField>(weak_from_this().lock());
    const auto item = Create<CListItem>();  // reads each item in turn
    for (std::int32_t n = 1;; ++n) {
      const Text number = NumberText(n);
      Text itemText;
      if (!clause->ShowVar(Text(ClauseWords::kItemOpen) + number + u"]", itemText)) break;

      auto itemClause = Create<CStruct>();
      if (!itemClause->Init(itemText)) return report.Fail(kMsgPropDescriptionFailure, msg.ItemUnreadable(number));
      Text type;
      if (!itemClause->GetType(type)) return report.Fail(kMsgDescriptionTypeExpect, msg.ItemWithoutType(number));
      if (MatchForm(type) != ClauseWords::kItemType) {
        // An entry of another type is reported and skipped.
        ReportProblem(MessageHandler, TechHandler, kMsgUnknownDescriptionType, ListMessages::UnknownType(type, key),
                      AppTitle);
        continue;
      }
      if (!item->InitByAggregat(itemText, self, TechHandler, MessageHandler, AppTitle))
        return report.Fail(kMsgPropDescriptionFailure, msg.ItemUnreadable(number));
      AddReadItem(*item);
    }
    if (packed_) {
      packed_->texts.shrink_to_fit();
      packed_->items.shrink_to_fit();
    }

    Text defaultValue;
    if (clause->ShowVar(ClauseWords::kDefaultText, defaultValue)) {
      if (defaultValue.empty()) return report.Fail(kMsgPropDescriptionFailure, msg.DefaultEmpty());
      if (Contains(defaultValue, kComma)) return report.Fail(kMsgInvalidCharDetect, msg.DefaultChar(kComma));
      if (Contains(defaultValue, kQuoteText)) return report.Fail(kMsgInvalidCharDetect, msg.DefaultChar(kQuoteText));
      Value(defaultValue);
    }

    Text position;
    if (clause->ShowVar(ClauseWords::kPos, position)) {
      if (TrimBlanks(position).empty() || !FieldText::IsLocaleNumeric(position))
        return report.Fail(kMsgPropDescriptionFailure, msg.PosNotNumeric());
      if (Contains(position, kComma)) return report.Fail(kMsgInvalidCharDetect, msg.PosChar(kComma));
      if (Contains(position, kPoint)) return report.Fail(kMsgInvalidCharDetect, msg.PosChar(kPoint));
      pos(RoundToInt16(LeadingNumber(position)));
    }
    return true;
  } catch (...) {
    // A position beyond the 16-bit range, a failing queue or any other
    // failure ends the reading with false and no message of its own.
    return false;
  }
}

}  // namespace OrvaForm
