/*
 * Holds the helpers the device settings dialogs share: prompting for a display name, storing it in
 * a local file for a LAN device or through a cloud command otherwise, and closing the modal
 * windows above a dialog. askDeviceName comes first and renameDevice applies its answer, passing
 * it on with updateLikeName when the store succeeded. Every text is translated in the
 * configDeviceDialog2 context, so it shares that dialog's translations.
 */
#include "settings/devicerename.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/settingsthreads.h"

namespace {
QString text(const char *source) { return QCoreApplication::translate("configDeviceDialog2", source); }
}  // namespace

bool askDeviceName(QWidget *parent, const QString &current, QString *name) {
  QString answer = current;
  for (;;) {
    // Renewed on each pass, since the input dialog runs its own event loop in which the parent may
    // be destroyed; after that, neither the result nor a warning may use it.
    QPointer<QWidget> alive(parent);
    bool ok = false;
    answer = myInputDialog::getText(parent, text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Set Device Name")),
                                    text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Device Name")), QLineEdit::Normal,
                                    answer, &ok);
    if (!ok || !alive) return false;
    // Only a truly empty answer is refused; a name of spaces alone passes.
    if (!answer.isEmpty()) break;
    myMessageBox::warning(parent, text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Error")),
                          text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Name can not be empty!")));
  }
  *name = answer;
  return true;
}

QString localNameFile(const QString &deviceId) {
  camsData *hub = camsData::m_currentData;
  const QString id = camsData::safePathComponent(deviceId);
  // An empty path here makes writeLocalName return false.
  if (!hub || hub->getAppDataPath().isEmpty() || id.isEmpty()) return QString();
  return QStringLiteral("%1/Devices/%2/info.text").arg(hub->getAppDataPath(), id);
}

bool writeLocalName(const QString &path, const QString &name) {
  // The device's folder is not made here: without it the name cannot be kept.
  if (path.isEmpty() || !QFileInfo(path).dir().exists()) return false;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The file is renamed over the old one: it is the owner's alone before a byte goes in.
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    f.cancelWriting();
    return false;
  }
  QDataStream out(&f);
  // The name goes in as QDataStream's serialised QString, not as plain text. A bad stream skips
  // commit, and the uncommitted QSaveFile leaves the old file in place.
  out << name;
  return out.status() == QDataStream::Ok && f.commit();
}

bool renameDevice(orvaDevice *device, const QString &name, QWidget *parent) {
  if (!device || name.isEmpty()) return false;
  // The cloud wait runs an event loop in which the parent may be destroyed; the guard keeps the
  // warning from using it.
  QPointer<QWidget> guard(parent);
  bool done = false;
  if (device->m_isLocal) {
    done = writeLocalName(localNameFile(device->m_devID), name);
  } else {
    auto *t = new COrvaUserDevEdit_Multi_Thread(parent);
    t->m_id = device->m_devID.toUtf8();
    t->m_name = name.toUtf8();
    // The wait ended early: false with no message.
    if (!runSettingsCall(t, parent, settingsWait::Overlay)) return false;
    done = t->result == 0;
    delete t;
  }
  if (done) {
    device->updateLikeName(name);
  } else if (guard) {
    myMessageBox::warning(parent, text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Error")),
                          text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Failed to set device name")));
  }
  return done;
}

int closeModalsAbove(QWidget *self, int bound) {
  int closed = 0;
  QSet<QWidget *> tried;
  // Each pass looks at the active modal widget and stops at `self` or when none is left. The first
  // time a widget is seen it gets close(); if it is still on top next pass, it is hidden. One that
  // ignores close() takes two passes and counts once. `bound` caps the passes when new modals keep
  // appearing.
  for (int i = 0; i < bound; ++i) {
    QPointer<QWidget> w = QApplication::activeModalWidget();
    if (!w || w == self) break;
    if (tried.contains(w.data())) {
      // It refused to close: take it off the screen, which also ends its exec().
      w->hide();
    } else {
      tried.insert(w.data());
      w->close();
    }
    if (!w || !w->isVisible()) ++closed;
  }
  return closed;
}
