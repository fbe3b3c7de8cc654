// Tree and memo views as the displays of the library see them: just what they fill. Plain
// in-memory implementations serve tests and the command line; a GUI host adapts its own
// widgets to the same interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Classes.h"
#include "framework/Strings.h"

namespace qz {

// A tree of labelled items, each carrying a reference to the object it shows.
class TTreeView {
 public:
  using ItemId = int32_t;
  static constexpr ItemId kNoItem = -1;

  virtual ~TTreeView() = default;
  // Brackets a batch of changes; calls nest.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Clear() = 0;
  // Adds an item as the last child of `parent` (kNoItem: a top-level item) and returns its id.
  virtual ItemId AddItem(ItemId parent, const std::string& label, TObject* data) = 0;
  virtual void FullExpand() = 0;
  virtual void ClearSelection() = 0;
};

// A multi-line text view.
class TMemo {
 public:
  virtual ~TMemo() = default;
  virtual TStrings& Lines() = 0;
};

// A tree view kept in memory; items in the order they were added (depth first for a tree that
// is filled depth first).
class TPlainTreeView final : public TTreeView {
 public:
  // One item: its parent and depth, its label, the node it stands for, and whether it is open.
  struct Item {
    ItemId parent;
    int32_t level;  // 0 for a top-level item
    std::string label;
    TObject* data;
    bool expanded;
  };

  void BeginUpdate() override { ++updating_; }
  void EndUpdate() override {
    if (updating_ > 0) --updating_;
  }
  void Clear() override {
    items_.clear();
    selected_ = kNoItem;
  }
  ItemId AddItem(ItemId parent, const std::string& label, TObject* data) override {
    const int32_t level = parent == kNoItem ? 0 : items_.at(static_cast<size_t>(parent)).level + 1;
    items_.push_back({parent, level, label, data, false});
    return static_cast<ItemId>(items_.size() - 1);
  }
  void FullExpand() override {
    for (Item& i : items_) i.expanded = true;
  }
  void ClearSelection() override { selected_ = kNoItem; }

  void Select(ItemId id) { selected_ = id; }
  ItemId Selected() const { return selected_; }
  bool Updating() const { return updating_ > 0; }
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
  ItemId selected_ = kNoItem;
  int updating_ = 0;
};

// A memo kept in memory: its Lines, for tests and the command line.
class TPlainMemo final : public TMemo {
 public:
  TStrings& Lines() override { return lines_; }

 private:
  TStringList lines_;
};

}  // namespace qz
