#include "TcReader.h"

#include "LanguageText.h"
#include "TLogThread.h"
#include "TMeterTreeModel.h"


TcReader::TcReader(const TCounterData &meter, TCounterDB &db, QWidget *parent) : TAbstructCounterForm(meter, db, parent) {}

void TcReader::FirstBuildTree() {
  SetTitle(QStringLiteral("[VA-4]   ") + CounterNodeText(FData));
}

void TcReader::ReadData() {
  LogAdd(Lang("crNotInWindow", "Чтение накопителя из окна программы пока недоступно."));
}
