// What the parameter page and the single-purpose pages share: restart, SD-card format and
// factory reset behind one question, the flip and frequency writes from a radio group, and
// checking a radio button by id in a group (or none).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "settings/settingsthreads.h"

class QButtonGroup;
class QWidget;
class orvaDevice;

namespace settingsActions {

enum class action { Restart, Format, Reset };

// Translated by the caller, in its own context.
struct texts {
  QString tip, error, question, success, failure;
};

// Asks `question` (OK / Cancel, Cancel the default); on OK runs the command on a worker
// behind the busy box over `page` and reports success or failure, both in information boxes.
// Returns the command's result; 1 when the user did not confirm; -1 when the wait was cut
// short (nothing is reported then: whoever closed the box tells the user why).
int run(orvaDevice *device, QWidget *page, action what, const texts &t);

enum class choice { Flip, PowerFrequency };

// Writes the clicked `value` of `what` on a worker behind the busy box over `page` (the
// flip through orvaDevice::setFlip, behind its overlay). Taken:
// `shown` becomes `value`. Refused: `show` puts the choice back to `shown` (what the device
// still has) and the user is warned with `errorTitle` / `failure` (translated by the
// caller); a wait cut short goes back without a word. With `busy`, a click while the page is
// busy is dropped and the page is busy during the write. Nothing of the page is touched once
// it is gone.
void writeChoice(orvaDevice *device, QWidget *page, choice what, int value, const std::function<void(int)> &show,
                 int &shown, bool *busy, const QString &errorTitle, const QString &failure);

// Checks the group's button with `id`, or unchecks every button for an id it lacks.
// Emits no click.
void check(QButtonGroup *group, int id);

// A dialog whose settings could not be read: its `form` is disabled, the user is warned
// with `errorTitle` / `failure` and the dialog rejected.
void refuseLoad(QDialog *dialog, QWidget *form, const QString &errorTitle, const QString &failure);

// Reads a dialog's settings with a fetch `worker` (made with new, handed over) into
// `record` behind the busy box. True when the read succeeded (the worker is gone, the
// record filled); false when the dialog went meanwhile, when the wait ended first (the
// dialog is rejected; the record went with the worker, `record` is empty) or when the read
// failed (refuseLoad).
template <class Worker, class Record>
bool loadForDialog(QDialog *dialog, QWidget *form, Worker *worker, std::unique_ptr<Record> &record,
                   const QString &errorTitle, const QString &failure) {
  QPointer<QDialog> self(dialog);
  if (!runRecordCall(worker, dialog, record)) {
    if (self) dialog->reject();
    return false;
  }
  const bool ok = worker->ok;
  delete worker;
  if (!self) return false;
  if (!ok) refuseLoad(dialog, form, errorTitle, failure);
  return ok;
}

}  // namespace settingsActions
