#pragma once
// The page of a data collector. Its import and replay come with the collector's own page; until
// then the page shows the collector and its status picture and says so when asked to read.

#include "TAbstructCounterForm.h"

class TcReader : public TAbstructCounterForm {
  Q_OBJECT
public:
  TcReader(const TCounterData &meter, TCounterDB &db, QWidget *parent = nullptr);

  void FirstBuildTree() override;
  void ReadData() override;
  void StopRead() override {}
  bool IsReading() const override { return false; }
};
