#pragma once
// The window's tree side: the field that narrows the tree, the meter tree, and below it the focused
// meter's name with its line parameters, the two sharing the height through a splitter.

#include <QWidget>

class QLabel;
class QLineEdit;
class QSplitter;
class TMeterTreeModel;
class TMeterTreeView;
class TOptionList;
struct TCounterData;

class MeterTreePanel : public QWidget {
  Q_OBJECT
public:
  // The narrowest the tree side gets, and the narrowest width a stored one may restore.
  static constexpr int MinimumWidth = 185;

  MeterTreePanel(TMeterTreeModel *tree, QWidget *parent);

  TMeterTreeView *Tree() const { return m_tree; }
  TOptionList *Parameters() const { return m_parameters; }
  QLabel *MeterName() const { return m_meterName; }
  // Between the tree and the parameter list, kept across runs.
  QSplitter *Splitter() const { return m_splitter; }

  // The heading above the parameters: the meter's kind and name.
  void ShowMeterName(const TCounterData &meter);
  // The last run set the parameter list's height: it is no longer fitted to the panel.
  void SetParametersPlaced() { m_parametersPlaced = true; }
  void SetLang();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Shares the panel's `height` between the tree and the parameter list.
  void fitParameterList(int height);

  QLineEdit *m_filter;
  TMeterTreeView *m_tree;
  QLabel *m_meterName;
  TOptionList *m_parameters;
  QSplitter *m_splitter;
  bool m_parametersPlaced = false; // the operator, or the last run, set the parameter list's height
};
