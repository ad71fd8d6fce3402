// What the parameter page and the initialisation page share: restart, SD-card format and
// factory reset behind one question, and checking a radio button by id in a group (or none).
#pragma once

#include <QString>
#include <climits>

class QButtonGroup;
class settingsCallThread;
class QWidget;
class orvaDevice;

namespace settingsActions {

// What write() returns when its wait was cut short (the worker then goes by itself).
constexpr int kInterrupted = INT_MIN;

// Runs a write-only worker (made with new; this takes it) behind the busy box over `page`:
// its result, or kInterrupted.
int write(settingsCallThread *worker, QWidget *page);

enum class action { Restart, Format, Reset };

// Translated by the caller, in its own context.
struct texts {
  QString tip, error, question, success, failure;
};

// Asks `question` (OK / Cancel, Cancel the default); on OK runs the command on a worker
// behind the busy box over `page` and reports success (information) or failure (warning).
// Returns the command's result; 1 when the user did not confirm; -1 when the wait was cut
// short (nothing is reported then: whoever closed the box tells the user why).
int run(orvaDevice *device, QWidget *page, action what, const texts &t);

// Checks the group's button with `id`, or unchecks every button for an id it lacks.
// Emits no click.
void check(QButtonGroup *group, int id);

}  // namespace settingsActions
