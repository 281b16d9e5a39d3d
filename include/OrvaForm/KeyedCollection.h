#pragma once
// The one ordered keyed collection of the library.
//
// A 1-based ordered list of values, each optionally stored under a unique
// key compared without regard to case. Key lookup, and add or remove by
// key, take constant time; walking the items by position from 1 to Count()
// takes constant time a step (the last position reached is remembered).
//
//   KeyedCollection<int> c;
//   c.Add(10, u"a");            // position 1
//   c.Add(20);                  // position 2, no key
//   c.AddBefore(5, 1, u"Z");    // position 1, the others move up
//   c.Item(u"A") == 10;  c.Item(3) == 20;
//   c.Add(1, u"z");             // throws Error(DuplicateKey)
//   c.Item(u"nope");            // throws Error(KeyNotFound)
//   for (auto& [key, value] : c) ...   // in order; key is "" when none

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <list>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// The one ordered keyed collection (see the overview above).
template <class T>
class KeyedCollection {
  struct Entry {
    Text key;  // "" when the item has none; never changed once added (the index views it)
    T value;
  };
  using List = std::list<Entry>;
  // A collection of texts keeps the storage of the items Clear() drops and
  // fills it again, as a structure value or a token list read again and
  // again into the same collection would otherwise allocate every item
  // anew. Other values are released at once.
  static constexpr bool kKeepsStorage = std::is_same_v<T, Text>;

 public:
  // Walks the items in order; each is a key and a value.
  using iterator = typename List::iterator;
  // Walks the items in order, read-only.
  using const_iterator = typename List::const_iterator;

  KeyedCollection() = default;
  // Copies every item with its key.
  KeyedCollection(const KeyedCollection& other) { *this = other; }
  // Copies every item with its key.
  KeyedCollection& operator=(const KeyedCollection& other) {
    if (this == &other) return *this;
    Clear();
    for (const auto& e : other.items_) Add(e.value, e.key);
    return *this;
  }
  // Takes the other's items.
  KeyedCollection(KeyedCollection&&) noexcept = default;
  // Takes the other's items.
  KeyedCollection& operator=(KeyedCollection&&) noexcept = default;

  // The number of items.
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(items_.size()); }
  // True when there is no item.
  bool Empty() const noexcept { return items_.empty(); }

  // Adds at the end; an empty key stores the item without one.
  void Add(T value, TextView key = {}) { Insert(items_.end(), std::move(value), key); }
  // Adds at the end like Add, but returns false, adding nothing, when the
  // key is taken (instead of throwing DuplicateKey).
  // The value may be anything T is assigned from (a view for texts).
  template <class V = T>
  bool TryAdd(V&& value, TextView key = {}) {
    return TryInsert(items_.end(), std::forward<V>(value), key);
  }
  // Adds before the item at position (1..Count()); SubscriptOutOfRange otherwise.
  void AddBefore(T value, std::int32_t position, TextView key = {}) { Insert(At(position), std::move(value), key); }
  // Adds after the item at position (1..Count()).
  void AddAfter(T value, std::int32_t position, TextView key = {}) {
    Insert(std::next(At(position)), std::move(value), key);
  }

  // The item at position (1..Count()); SubscriptOutOfRange otherwise.
  T& Item(std::int32_t position) { return At(position)->value; }
  const T& Item(std::int32_t position) const { return const_cast<KeyedCollection*>(this)->At(position)->value; }
  // The item under key; KeyNotFound when there is none.
  T& Item(TextView key) { return Find(key)->value; }
  const T& Item(TextView key) const { return const_cast<KeyedCollection*>(this)->Find(key)->value; }
  // The key of the item at position, "" when it has none.
  const Text& KeyAt(std::int32_t position) const { return const_cast<KeyedCollection*>(this)->At(position)->key; }

  // True when an item is stored under key.
  bool Contains(TextView key) const { return !key.empty() && index_.count(IndexKey::Of(key)) != 0; }
  // The item under key, or null when there is none (no error).
  T* TryItem(TextView key) {
    if (key.empty()) return nullptr;
    auto it = index_.find(IndexKey::Of(key));
    return it == index_.end() ? nullptr : &it->second->value;
  }
  const T* TryItem(TextView key) const { return const_cast<KeyedCollection*>(this)->TryItem(key); }  // read-only
  // 1-based position of the item under key, 0 when there is none. Linear.
  std::int32_t PositionOf(TextView key) const {
    std::int32_t pos = 1;
    for (const auto& e : items_) {
      if (!e.key.empty() && EqualsNoCase(e.key, key)) return pos;
      ++pos;
    }
    return 0;
  }

  // Removes the item at position; SubscriptOutOfRange outside 1..Count().
  void Remove(std::int32_t position) { Erase(At(position)); }
  // Removes the item under key; KeyNotFound when there is none.
  void Remove(TextView key) { Erase(Find(key)); }
  // Removes every item.
  void Clear() noexcept {
    if constexpr (kKeepsStorage) KeepStorage();
    items_.clear();
    index_.clear();
    ForgetCursor();
  }

  // The items in order.
  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }                  // past the last item
  const_iterator begin() const noexcept { return items_.begin(); }  // the items in order, read-only
  const_iterator end() const noexcept { return items_.end(); }      // past the last item

 private:
  void Insert(iterator where, T value, TextView key) {
    if (!TryInsert(where, std::move(value), key))
      throw Error(ErrorCode::DuplicateKey,
                  u"key is already associated with an element of this collection: " + Text(key));
  }
  // The item goes into the list first, so that the index is asked only
  // once; a key that is taken takes it out again.
  template <class V>
  bool TryInsert(iterator where, V&& value, TextView key) {
    const iterator it = NewItem(where, std::forward<V>(value), key);
    if (!key.empty()) {
      bool added = false;
      try {
        added = AddToIndex(it);
      } catch (...) {
        DropItem(it);
        throw;
      }
      if (!added) {
        DropItem(it);
        return false;
      }
    }
    ForgetCursor();
    return true;
  }
  template <class V>
  iterator NewItem(iterator where, V&& value, TextView key) {
    if constexpr (kKeepsStorage) {
      if (!spareItems_.empty()) {
        Entry& e = spareItems_.front();
        Refill(e.key, key);
        if constexpr (std::is_convertible_v<V&&, TextView>) Refill(e.value, TextView(value));
        else e.value = std::forward<V>(value);
        items_.splice(where, spareItems_, spareItems_.begin());
        return std::prev(where);
      }
    }
    return items_.insert(where, Entry{Text(key), T(std::forward<V>(value))});
  }
  // Replaces a spare text's characters within the storage it has.
  static void Refill(Text& text, TextView with) {
    text.clear();
    text.append(with);
  }
  void DropItem(iterator it) {
    if constexpr (kKeepsStorage) spareItems_.splice(spareItems_.begin(), items_, it);
    else items_.erase(it);
  }
  bool AddToIndex(iterator it) {
    if constexpr (kKeepsStorage) {
      if (!spareIndex_.empty()) {
        auto node = std::move(spareIndex_.back());
        spareIndex_.pop_back();
        node.key() = IndexKey::Of(it->key);
        node.mapped() = it;
        auto result = index_.insert(std::move(node));
        if (!result.inserted) spareIndex_.push_back(std::move(result.node));
        return result.inserted;
      }
    }
    return index_.emplace(IndexKey::Of(it->key), it).second;
  }
  // Moves the items and the index entries to the spares, where their old
  // texts stay unseen until they are filled again; what cannot be kept (no
  // memory for the list of spares) is released.
  void KeepStorage() noexcept {
    spareItems_.splice(spareItems_.begin(), items_);
    try {
      spareIndex_.reserve(spareIndex_.size() + index_.size());
      while (!index_.empty()) spareIndex_.push_back(index_.extract(index_.begin()));
    } catch (...) {
    }
  }
  void Erase(iterator it) {
    if (!it->key.empty()) index_.erase(IndexKey::Of(it->key));
    items_.erase(it);
    ForgetCursor();
  }
  iterator Find(TextView key) {
    auto it = key.empty() ? index_.end() : index_.find(IndexKey::Of(key));
    if (it == index_.end())
      throw Error(ErrorCode::KeyNotFound, u"no element of this collection has the key " + Text(key));
    return it->second;
  }
  // Position to iterator, starting from the nearest of the front, the back
  // and the remembered cursor.
  iterator At(std::int32_t position) {
    const auto count = Count();
    if (position < 1 || position > count)
      throw Error(ErrorCode::SubscriptOutOfRange, "collection position out of range");
    std::int32_t from = 1;
    iterator it = items_.begin();
    if (count - position < position - 1) {
      from = count;
      it = std::prev(items_.end());
    }
    if (cursorPos_ != 0 && std::abs(cursorPos_ - position) < std::abs(from - position)) {
      from = cursorPos_;
      it = cursor_;
    }
    for (; from < position; ++from) ++it;
    for (; from > position; --from) --it;
    cursorPos_ = position;
    cursor_ = it;
    return it;
  }
  void ForgetCursor() noexcept { cursorPos_ = 0; }

  List items_;
  // A key of the index with its hash, computed once: growing the index and
  // taking entries out of it then read no key again.
  struct IndexKey {
    TextView text;
    std::size_t hash;
    static IndexKey Of(TextView text) { return {text, NoCaseHash{}(text)}; }
  };
  struct IndexKeyHash {
    std::size_t operator()(const IndexKey& key) const noexcept { return key.hash; }
  };
  struct IndexKeyEqual {
    bool operator()(const IndexKey& a, const IndexKey& b) const noexcept {
      return a.hash == b.hash && EqualsNoCase(a.text, b.text);
    }
  };
  using Index = std::unordered_map<IndexKey, iterator, IndexKeyHash, IndexKeyEqual>;
  // Keyed by views of the items' own keys: list nodes never move, not even
  // when the collection is moved.
  Index index_;
  List spareItems_;  // kept by Clear() when kKeepsStorage
  std::vector<typename Index::node_type> spareIndex_;
  std::int32_t cursorPos_ = 0;  // 0: no cursor
  iterator cursor_{};
};

}  // namespace OrvaForm
