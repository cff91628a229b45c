/*
 * Puts a vertical tool bar, filled with actions the caller supplies, to the left of the log view
 * and bounds the panel's height.
 */
#include "LogPanel.h"

#include "MainWindowActions.h"
#include "TLogView.h"
#include "TMeterTreeView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolBar>

namespace {

constexpr int MaximumHeight = 400;

} // namespace

LogPanel::LogPanel(const MainWindowActions &actions, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel2"));
  auto *logBar = new QToolBar(this);
  logBar->setOrientation(Qt::Vertical);
  logBar->setIconSize(QSize(20, 20));
  logBar->addAction(actions.ClearLog);
  logBar->addAction(actions.SaveLog);
  m_view = new TLogView(this);
  // The signal comes only when the checked state changes, so the view is told of later switches.
  connect(actions.ErrorsOnly, &QAction::toggled, m_view, &TLogView::SetErrorsOnly);
  logBar->addAction(actions.ErrorsOnly);
  m_view->setObjectName(QStringLiteral("logMem"));
  // A widget's palette is read-only in place, so a copy is changed and set back.
  QPalette logColours = m_view->palette();
  logColours.setColor(QPalette::Base, TMeterTreeView::BackgroundColor());
  m_view->setPalette(logColours);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(logBar);
  // Stretch 1 gives the view the spare width; the bar has none.
  layout->addWidget(m_view, 1);
  setMinimumHeight(MinimumHeight);
  setMaximumHeight(MaximumHeight);
}
