#pragma once
// The columns a meter's table shows for one table type: the stored fields it has delivered and,
// for daily and hourly data, the computed difference columns after them.

#include <QString>
#include <cstdint>
#include <vector>

struct TFieldInfo {
  // The widths a column gets when it is first stored, before the user has resized it.
  static constexpr int32_t StoredFieldWidth = 70;
  static constexpr int32_t ComputedColumnWidth = 80;

  uint64_t fType = 0; // stored field: its catalogue mask; computed column: 2
  QString FName;      // catalogue column name, or the computed column's name
  uint8_t FNum = 0;   // stored field: catalogue index + 1; computed column: 0
  int32_t FWidth = 0;
  uint8_t FVisible = 1;
  uint8_t FRazr = 0;     // unit code (a computed column carries its source field's)
  int16_t FAutoType = 0; // 0 stored field; 1..22 computed column

  bool IsComputed() const { return FAutoType != 0; }
  // Still as first stored: the grid may widen the column to its texts without storing that.
  bool HasFirstWidth() const { return FWidth == (IsComputed() ? ComputedColumnWidth : StoredFieldWidth); }
};

class TFieldInfoCollection {
public:
  TFieldInfo &Add() { return m_items.emplace_back(); }
  TFieldInfo &Insert(int index) { return *m_items.emplace(m_items.begin() + index); }
  int Count() const { return int(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  TFieldInfo &operator[](int index) { return m_items[size_t(index)]; }
  const TFieldInfo &operator[](int index) const { return m_items[size_t(index)]; }
  void Clear() { m_items.clear(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

private:
  std::vector<TFieldInfo> m_items;
};
