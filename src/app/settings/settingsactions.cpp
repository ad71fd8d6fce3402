#include "settings/settingsactions.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPointer>
#include <climits>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/paramthreads.h"

namespace settingsActions {

namespace {
// A wait cut short (the worker then goes by itself).
constexpr int kInterrupted = INT_MIN;
// What the library answers for a device without a session.
constexpr int kNoSession = 3000;
}  // namespace

int run(orvaDevice *device, QWidget *page, action what, const texts &t) {
  if (myMessageBox::information(page, t.tip, t.question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) !=
      QMessageBox::Ok)
    return 1;
  QPointer<QWidget> alive(page);
  // The handle is read now: a device that logged out meanwhile has none, and the command
  // answers 3000 without sending anything.
  orvavideo *handle = device ? device->m_handle.load() : nullptr;
  deviceCallThread *worker = nullptr;
  switch (what) {
    case action::Restart: worker = new COrvaDevReboot_Multi_Thread(nullptr); break;
    case action::Format: worker = new COrvaSdcFormat_Multi_Thread(nullptr); break;
    case action::Reset: worker = new COrvaDevDef_Multi_Thread(nullptr); break;
  }
  worker->m_handle = handle;  // channel 0
  const int result = runSettingsCallAndDelete(worker, page, {}, kInterrupted);
  if (result == kInterrupted) return -1;
  if (!alive) return result;
  if (result == 0)
    myMessageBox::information(page, t.tip, t.success);
  else
    myMessageBox::information(page, t.error, t.failure);
  return result;
}

void writeChoice(orvaDevice *device, QWidget *page, choice what, int value, const std::function<void(int)> &show,
                 int &shown, bool *busy, const QString &errorTitle, const QString &failure) {
  if (busy && *busy) return;
  QPointer<QWidget> alive(page);
  if (busy) *busy = true;
  int result = kNoSession;
  if (what == choice::Flip) {
    // The device's own flip write: its worker, behind its overlay over the page.
    if (device) {
      device->setFlip(value, page, &result);
      if (result == orvaDevice::kWaitCutShort) result = kInterrupted;
    }
  } else {
    auto *worker = new COrvaSetPowerfreq_Multi_Thread(nullptr);
    worker->m_handle = device ? device->m_handle.load() : nullptr;
    worker->m_channel = 0;
    worker->m_freq = value;
    result = runSettingsCallAndDelete(worker, page, {}, kInterrupted);
  }
  if (!alive) return;
  if (busy) *busy = false;
  if (result == 0) {
    shown = value;
    return;
  }
  // Back to what the device still has.
  show(shown);
  if (result != kInterrupted) myMessageBox::warning(page, errorTitle, failure);
}

void refuseLoad(QDialog *dialog, QWidget *form, const QString &errorTitle, const QString &failure) {
  form->setEnabled(false);
  myMessageBox::warning(dialog, errorTitle, failure);
  dialog->reject();
}

void check(QButtonGroup *group, int id) {
  if (QAbstractButton *b = group->button(id)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; let go of that rule for a moment.
  const bool exclusive = group->exclusive();
  group->setExclusive(false);
  for (QAbstractButton *b : group->buttons()) b->setChecked(false);
  group->setExclusive(exclusive);
}

}  // namespace settingsActions
