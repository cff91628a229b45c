#include "TZRV2KWorkerForm.h"

#include "LanguageText.h"
#include "TMeterTreeModel.h"

#include <QLabel>
#include <QLocale>

TZRV2KWorkerForm::TZRV2KWorkerForm(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : TAbstructCounterForm(meter, db, parent), m_job(db, data()), m_progress(new QLabel(this)) {
  m_progress->setObjectName(QStringLiteral("progress"));
  AddToHeader(m_progress);

  connect(&m_job.State(), &TReadingState::pictureChanged, this, &TZRV2KWorkerForm::ShowStatusPicture);
  connect(&m_job, &THeatCalculatorRead::readStarted, this, [this] {
    m_stored = 0;
    showProgress();
  });
  connect(&m_job, &THeatCalculatorRead::recordStored, this, [this] {
    ++m_stored;
    showProgress();
  });
  connect(&m_job, &THeatCalculatorRead::readFinished, this, [this] {
    showProgress();
    emit readFinished();
  });
}

void TZRV2KWorkerForm::FirstBuildTree() {
  m_job.FirstBuild();
  showProgress();
}

void TZRV2KWorkerForm::ReadData() { m_job.ReadData(); }

void TZRV2KWorkerForm::StopRead() { m_job.StopRead(); }

void TZRV2KWorkerForm::showProgress() {
  SetTitle(QLatin1Char('[') + Lang("ncZRV2KHeater", "ЗРВ-2К") + QStringLiteral("]   ") + CounterNodeText(FData));
  const QString lastRead = FData.LastRead.isValid() && FData.LastRead.date().year() > 1900
                               ? QLocale().toString(FData.LastRead, QLocale::ShortFormat)
                               : Lang("cwNeverRead", "ещё не читался");
  QString text = Lang("cwLastRead", "Последнее чтение:") + QLatin1Char(' ') + lastRead;
  if (m_job.IsReading() || m_stored > 0)
    text += QStringLiteral("\n") + Lang("cwStored", "Записей сохранено:") + QLatin1Char(' ') + QString::number(m_stored);
  m_progress->setText(text);
}
