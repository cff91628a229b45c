#pragma once
// The window's event log with its tool column: clear, save, errors only.

#include <QWidget>

class TLogView;
struct MainWindowActions;

class LogPanel : public QWidget {
  Q_OBJECT
public:
  static constexpr int MinimumHeight = 100;

  LogPanel(const MainWindowActions &actions, QWidget *parent);

  TLogView *View() const { return m_view; }

private:
  TLogView *m_view;
};
