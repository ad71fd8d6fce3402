#include "settings/devicerename.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QPointer>
#include <QSaveFile>
#include <QSet>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/privatefiles.h"
#include "core/kit/mymessagebox.h"
#include "settings/getimputstringdialog.h"
#include "settings/settingsthreads.h"

namespace {
QString text(const char *source) { return QCoreApplication::translate("configDeviceDialog2", source); }
}  // namespace

bool askDeviceName(QWidget *parent, const QString &current, QString *name) {
  QString answer = current;
  for (;;) {
    getImputStringDialog dialog(text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Set Device Name")),
                                text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Device Name")), answer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!answer.isEmpty()) break;
    myMessageBox::warning(parent, text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Error")),
                          text(QT_TRANSLATE_NOOP("configDeviceDialog2", "Name can not be empty!")));
  }
  *name = answer;
  return true;
}

bool writeLocalName(const QString &folder, const QString &name) {
  camsData *hub = camsData::m_currentData;
  if (folder.isEmpty() || !privatefiles::makeFolder(folder, hub ? hub->getAppDataPath() : QString())) return false;
  QSaveFile f(folder + QStringLiteral("/info.text"));
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The file is renamed over the old one: it is the owner's alone before a byte goes in.
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    f.cancelWriting();
    return false;
  }
  QDataStream out(&f);
  out << name;
  return out.status() == QDataStream::Ok && f.commit();
}

bool renameDevice(orvaDevice *device, const QString &name, QWidget *parent) {
  if (!device || name.isEmpty()) return false;
  QPointer<QWidget> guard(parent);
  bool done = false;
  if (device->m_isLocal) {
    done = writeLocalName(device->deviceFolder(), name);
  } else {
    auto *t = new COrvaUserDevEdit_Multi_Thread(device->m_devID, name, parent);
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
