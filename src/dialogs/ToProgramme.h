#pragma once
// The About box: title with version, the notice, and buttons for the system information program
// and the manual's contact section.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

class ToProgramme : public QDialog {
  Q_OBJECT
public:
  explicit ToProgramme(QWidget *parent = nullptr);

  // The system information programs tried, in order, on PATH.
  static QStringList SystemInformationCandidates();
  // The full path of the first candidate found, or an empty text.
  static QString SystemInformationProgram();

private:
  void SystemClick();
  void SupportClick();

  QLabel *Label1;
  QLabel *Label2;
};
