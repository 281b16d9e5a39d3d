#pragma once
// CListField and CListItem: a value field that offers a fixed set of
// choices. Each choice is a list item with a code value (written into the
// program), an optional display text, an optional key and a visibility.
//
//   auto list = Create<CListField>();
//   auto a = Create<CListItem>();  a->Init(u"A");
//   auto b = Create<CListItem>();  b->Init(u"B", u"Beta");
//   list->Add(a);  list->Add(b);
//   list->SetValue(u" b ") == u"B";        // case and blanks do not matter
//   list->GetDisplay() == u"Beta";
//   list->GetFormated() ==
//     u"{LIST: ITEM[1] {VALUE[] \"A\"}, ITEM[2] {VALUE[] \"B\", DISP[] \"Beta\"}, POS 2},ENABLE TRUE,ASCII TRUE}";
//
// The list owns its items; an item given to Add is shared with the caller,
// who may go on changing it. Items refer back to their list without owning
// it, and the list refers back to its parameter without owning it.

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvaForm/CField.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class CListField;
class CMessageQueue;
class CParam;

// One choice of a list field.
class CListItem : public Object {
 public:
  Text TypeName() const override { return u"CListItem"; }

  // Optional key of the item (the list's collection key when added).
  void Key(TextView value) { key_ = Text(value); }
  Text Key() const { return key_; }
  // An invisible item is not offered and has no display text.
  bool Visible() const { return visible_; }
  void Visible(bool value) { visible_ = value; }
  // Writing sets the display text, "" included. Reading gives "" for an
  // invisible item, else the display text when one was set, else Value.
  void Disp(TextView value);
  Text Disp() const;
  // The code value.
  void Value(TextView value) { value_ = Text(value); }
  Text Value() const { return value_; }
  // The item clause {VALUE[] "v", DISP[] "d"}; "" for an invisible item.
  Text GetFormated() const;
  // Appends the item clause of GetFormated to out; nothing for an invisible item.
  void AppendTo(Text& out) const;
  // Sets the value, the display text only when strDisp is not "", the key
  // only when strKey is not blank, and the visibility. Resets nothing else.
  void Init(TextView strValue, TextView strDisp = u"", TextView strKey = u"", bool bVisible = true);
  // Reads an item clause {ITEM: VALUE[] "v", DISP[] "d"}. A problem queues
  // one message through MessageHandler and gives false; what was read
  // before stays. Never throws.
  bool InitByAggregat(TextView strline, const std::shared_ptr<CListField>& clfParent, const TechHandlerPtr& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle);

  // The list the item was read for (none unless InitByAggregat set it).
  std::shared_ptr<CListField> Parent() const { return parent_.lock(); }
  // A copy with the same key, value, display text and visibility, without
  // parent.
  std::shared_ptr<CListItem> Copy() const;

 private:
  friend class CListField;  // packs read items and makes them again
  std::weak_ptr<CListField> parent_;
  bool dispSet_ = false;
  Text key_;
  bool visible_ = true;
  Text value_;
  Text disp_;
};

using CListItemPtr = std::shared_ptr<CListItem>;
// The items of a list field, under their values.
using ListItemCollection = KeyedCollection<CListItemPtr>;

// The list field of a parameter: one of several fixed choices.
class CListField : public CField {
 public:
  Text TypeName() const override { return u"CListField"; }

  // The 1-based position of the chosen item; not checked against Count.
  void pos(std::int16_t value);
  std::int16_t pos() const { return pos_; }
  // Flags kept for the host; a value outside the 16-bit range is an
  // Overflow error and changes nothing.
  void CField_CBF(std::int32_t value);
  std::int16_t CField_CBF() const { return cbf_; }
  // Appends the item; it is stored under strKey when the item's own Key is
  // not blank, else without key. A key already present is a DuplicateKey
  // error and adds nothing.
  void Add(const CListItemPtr& cliItem, const Variant& strKey = Variant());
  // Number of items.
  std::int32_t Count() const;
  // Writing selects the first item whose value matches (case and blanks
  // ignored); no match changes nothing. Reading gives the chosen item's
  // value; a pos outside 1..Count is a SubscriptOutOfRange error.
  void Value(TextView value);
  Text Value() const;
  // The item at the 1-based position, none when there is no such item.
  CListItemPtr Item(std::int32_t nIndex) const;
  // The value and the display text (as CListItem::Disp reads it) of the
  // item at the 1-based position, "" when there is no such item. Unlike
  // Item, they make no item object of a list read from its clause.
  Text ItemValue(std::int32_t nIndex) const;
  Text ItemDisp(std::int32_t nIndex) const;  // the display text, as above
  // The item collection itself: changes through it change the list.
  std::shared_ptr<ListItemCollection> Items();
  // The owning parameter, none when there is none.
  std::shared_ptr<CParam> Parent() const;

  // CField: true, true and "" without parent, else the parent's
  // EnableResult, EnableASCII and ShortCut.
  bool Enable() const override;
  bool EnableASCII() const override;
  Text ShortCut() const override;
  // The list has no format: writing is ignored, reading gives "".
  void Format(TextView value) override;
  Text Format() const override;
  // True when at least one item is visible.
  bool Visible() const override;
  // The list clause with its attributes; "" when the list is not visible.
  Text GetFormated() const override;
  // The chosen item's value; "" when pos is beyond the last item; a pos
  // below 1 is a SubscriptOutOfRange error.
  Text GetValue() const override;
  // Selects by value, then returns GetValue (after the change).
  Text SetValue(TextView strNewValue) override;
  // The chosen item's display text, "" when the list is not visible; a pos
  // outside 1..Count is a SubscriptOutOfRange error.
  Text GetDisplay() const override;
  // Reads a list clause {LIST: ITEM[1] {ITEM: VALUE[] "v"}, ..., DEFAULT[] "v", POS n}.
  // Starts empty; a problem queues its message and gives false, keeping what
  // was read before. Never throws.
  bool InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent, const TechHandlerPtr& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) override;
  // Stores the owning parameter (none allowed).
  void Parent(const std::shared_ptr<CParam>& parent) override;
  // Selects the first item whose display text matches, then returns
  // GetDisplay (after the change).
  Text SetDisplay(TextView strDisp) override;
  // A copy with copies of all items and the same parent.
  std::shared_ptr<CField> Clone() const override;

  // The same operations under the interface's names.
  bool CField_Enable() const { return Enable(); }
  bool CField_EnableASCII() const { return EnableASCII(); }
  Text CField_ShortCut() const { return ShortCut(); }
  void CField_Format(TextView value) { Format(value); }
  Text CField_Format() const { return Format(); }
  bool CField_Visible() const { return Visible(); }
  Text CField_GetFormated() const { return GetFormated(); }
  Text CField_GetValue() const { return GetValue(); }
  Text CField_SetValue(TextView strNewValue) { return SetValue(strNewValue); }
  Text CField_GetDisplay() const { return GetDisplay(); }
  // InitByAggregat() under the name of the CField interface.
  bool CField_InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                             const TechHandlerPtr& TechHandler, const std::shared_ptr<CMessageQueue>& MessageHandler,
                             TextView AppTitle) {
    return InitByAggregat(strline, cprmParent, TechHandler, MessageHandler, AppTitle);
  }
  void CField_Parent(const std::shared_ptr<CParam>& parent) { Parent(parent); }
  Text CField_SetDisplay(TextView strDisp) { return SetDisplay(strDisp); }

 private:
  // Position of the first item whose value (or display text) equals text,
  // case and surrounding blanks ignored; -1 when none.
  std::int32_t FindItemPosition(TextView text, bool byDisplay) const;
  void SelectPosition(std::int32_t position);
  // Checks pos against 1..Count (SubscriptOutOfRange) and an item object
  // being there (ObjectRequired).
  void CheckPos() const;
  // Value and display text of the item at a valid 1-based position.
  Text ValueAt(std::int32_t position) const;
  Text DispAt(std::int32_t position) const;
  void Reset();
  bool ReadItems(TextView paramKey, const TechHandlerPtr& TechHandler,
                 const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle);
  ListItemCollection& EnsureItems();

  // Keeps an item read from the list clause.
  void AddReadItem(const CListItem& item);
  // Makes the item objects of the packed items, once something asks for
  // the objects themselves (Item, Items, Add).
  void Unpack() const;

  // The items read from a list clause, before anyone asks for their
  // objects: all texts in one buffer and a small record per item, as a list
  // of thousands of items would otherwise take several times the size of
  // its clause. Such items are visible and have no key.
  struct PackedItem {
    std::uint32_t offset;  // of the value in texts; the display text follows it
    std::uint32_t valueSize;
    std::uint32_t dispSize;
    bool dispSet;
  };
  struct PackedItems {
    Text texts;
    std::vector<PackedItem> items;
    bool parented = true;  // items made of them refer back to the list (not in a clone)
    TextView Value(const PackedItem& item) const { return TextView(texts).substr(item.offset, item.valueSize); }
    TextView Disp(const PackedItem& item) const {
      return TextView(texts).substr(item.offset + item.valueSize, item.dispSize);
    }
  };

  bool posSet_ = false;
  std::int16_t cbf_ = 0;
  std::int16_t pos_ = 1;
  // At most one of the two holds items; the packed ones become objects on
  // first demand.
  mutable std::unique_ptr<PackedItems> packed_;
  mutable std::shared_ptr<ListItemCollection> items_;  // created on first use
};

}  // namespace OrvaForm
