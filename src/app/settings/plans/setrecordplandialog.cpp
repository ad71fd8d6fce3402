/*
 * Loads the device's plans once, after the first show, and builds a row for each. After that, the
 * add button, a row's switch and a row's double-click each send one plan through savePlan. The
 * rows change only when savePlan returns 0. Rows are kept in a map keyed by position 0 to 2, which
 * also tells on_toolButton_clicked which positions are free. Every device call waits on a worker
 * through runSettingsCallAndDelete, and results are copied out before the worker is deleted.
 */
#include "settings/plans/setrecordplandialog.h"

#include <QFontMetrics>
#include <QTimer>
#include <QToolTip>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/plans/addrecordplandialog.h"
#include "settings/plans/recordplanpart.h"
#include "settings/plans/recordplanthreads.h"
#include "settings/settingsthreads.h"
#include "ui_setrecordplandialog.h"

namespace {
constexpr int kMaxPlans = 3;
// Reading and sending both use this format, so a time read as 07:30:00 goes back in the same form.
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// A text field of the device's record: up to its first NUL, never past its size.
QString fieldText(const char *text, size_t size) {
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return QString::fromUtf8(text, int(n));
}
}  // namespace

setRecordPlanDialog::setRecordPlanDialog(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), m_device(device), ui(new Ui::setRecordPlanDialog) {
  setObjectName(QStringLiteral("setRecordPlanDialog"));
  ui->setupUi(this);
  setTitle(tr("SD card plan management"));
  setMoveAble(true);
}

setRecordPlanDialog::~setRecordPlanDialog() { delete ui; }

void setRecordPlanDialog::showEvent(QShowEvent *e) {
  myBaseDialog::showEvent(e);
  if (loaded) return;
  loaded = true;
  // Loading is queued so the dialog is already on screen, able to host the busy box, before the
  // blocking call. loaded keeps a later show from loading again.
  QTimer::singleShot(0, this, &setRecordPlanDialog::loadData);
}

void setRecordPlanDialog::loadData() {
  auto *worker = new getRecordPlanThread(m_device ? m_device->m_handle.load() : nullptr, this);
  orva_recplanget_rsp rsp{};
  bool ok = false;
  runSettingsCallAndDelete(worker, this, [&] {
    // Copying inside the callback matters because the worker is deleted right after it runs.
    ok = worker->ok;
    rsp = worker->m_plans;
  });
  m_loadDone = true;
  // An interrupted wait never runs the callback, so ok stays false and it ends the same way as a
  // failed read.
  if (!ok) {
    ui->frame->setEnabled(false);
    myMessageBox::warning(this, tr("Error"), tr("Failed to load record plan config"), QMessageBox::Ok,
                          QMessageBox::NoButton);
    reject();
    return;
  }
  // More than three plans from the device are cut to three: a count of 5 gives rows at positions 0
  // to 2.
  const int count = int(qMin<quint64>(rsp.rec_plans_count, kMaxPlans));
  for (int o = 0; o < count; ++o) {
    const orva_rec_plan &p = rsp.rec_plans[o];
    QList<int> days;
    for (quint64 i = 0; i < qMin<quint64>(p.week_count, 7); ++i) days.append(int(p.week[i]));
    // A text that doesn't parse gives an invalid QTime, which the row then shows as empty text.
    const QTime start = QTime::fromString(fieldText(p.start_time, sizeof p.start_time), kTimeFormat);
    const QTime end = QTime::fromString(fieldText(p.end_time, sizeof p.end_time), kTimeFormat);
    addRow(o, days, start, end, p.status != 0);
  }
}

recordPlanPart *setRecordPlanDialog::addRow(int index, const QList<int> &days, const QTime &start, const QTime &end,
                                            bool on) {
  auto *row = new recordPlanPart(index, days, start, end, on, ui->frame_2);
  connect(row, &recordPlanPart::clickedButton, this, &setRecordPlanDialog::onClickedButton);
  connect(row, &recordPlanPart::doubleclicked, this, &setRecordPlanDialog::onDoubleClicked);
  ui->verticalLayout_2->addWidget(row);
  // Rows are keyed by position, so gaps among the positions show up as free places for new plans.
  plans.insert(index, row);
  return row;
}

void setRecordPlanDialog::showTip(const QString &text, QPoint at) { QToolTip::showText(at, text, this); }

int setRecordPlanDialog::savePlan(int planNo, const QList<int> &days, const QTime &start, const QTime &end,
                                  int status) {
  auto *worker = new COrvaRecPlanSet_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, 0, planNo, days,
                                                  start.toString(kTimeFormat).toUtf8(),
                                                  end.toString(kTimeFormat).toUtf8(), status, this);
  const int r = runSettingsCallAndDelete(worker, this);
  if (r != 0) showTip(tr("Failed to save plan"), mapToGlobal(contentsRect().center()));
  return r;
}

void setRecordPlanDialog::onClickedButton() {
  auto *row = qobject_cast<recordPlanPart *>(sender());
  if (!row) return;
  // Sends the toggled state, with 1 meaning on as in onDoubleClicked, so an enabled row sends 0.
  // The icon flips only after the device took it.
  if (savePlan(row->index + 1, row->days, row->startTime, row->endTime, row->enabled ? 0 : 1) == 0)
    row->updateEnable(!row->enabled);
}

void setRecordPlanDialog::onDoubleClicked() {
  auto *row = qobject_cast<recordPlanPart *>(sender());
  if (!row) return;
  QList<int> days = row->days;
  QTime start = row->startTime, end = row->endTime;
  // The entry dialog edits these copies, so the row keeps its old values until the save succeeds.
  addRecordPlanDialog entry(days, start, end, this);
  if (entry.exec() != QDialog::Accepted) return;
  // Keeps the row's current on/off state; only the days and times change.
  if (savePlan(row->index + 1, days, start, end, row->enabled ? 1 : 0) != 0) return;
  row->updateTime(start, end);
  row->updateList(days);
}

void setRecordPlanDialog::on_toolButton_clicked() {
  // Takes the lowest free position: with rows at 0 and 2, a new plan gets position 1 and goes out
  // as plan number 2.
  int free = -1;
  for (int i = 0; i < kMaxPlans && free < 0; ++i)
    if (!plans.contains(i)) free = i;
  if (free < 0) {
    const QString text = tr("Supports up to 3 plans");
    const QPoint c = mapToGlobal(contentsRect().center());
    const int w = QFontMetrics(QToolTip::font()).horizontalAdvance(text);
    // The text's width centres the tip horizontally on the dialog before the fixed offsets are
    // applied.
    showTip(text, QPoint(c.x() - w / 2 - 43, c.y() - 35));
    return;
  }
  QList<int> days;
  // A new plan starts as the whole day with no days selected, so the entry dialog refuses OK until
  // a day is picked.
  QTime start(0, 0, 0), end(23, 59, 59);
  addRecordPlanDialog entry(days, start, end, this);
  if (entry.exec() != QDialog::Accepted) return;
  // New plans are sent switched off (status 0), and the row is made off to match.
  if (savePlan(free + 1, days, start, end, 0) != 0) return;
  addRow(free, days, start, end, false);
}

void setRecordPlanDialog::on_pushButton_clicked() { accept(); }
