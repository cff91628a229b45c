#pragma once
// What the page area shows while no database is open: why, and the two ways to get one.

#include <QWidget>

class QLabel;
class QPushButton;

class TNoDataBasePanel : public QWidget {
  Q_OBJECT
public:
  explicit TNoDataBasePanel(QWidget *parent = nullptr);
  void SetLang();

signals:
  void openRequested();
  void createRequested();

private:
  QLabel *m_text;
  QPushButton *m_open;
  QPushButton *m_create;
};
