// The device settings shell against orva-sim: the security page's round trip (levels it
// has no button for shown as Close), the cloud alarm-storage dialog, renaming LAN and account devices,
// the notification switch against the cloud's service list, the four-page dialog, the
// device use the dialogs hold, and a session dropped under a busy dialog and a page dialog.
#include <QActionGroup>
#include <algorithm>
#include <cctype>
#include <QButtonGroup>
#include <QCloseEvent>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolButton>

#include "settings/configdevicedialog.h"
#include "core/kit/windowchrome.h"
#include "settings/configdevicedialog2.h"
#include "settings/devicerename.h"
#include "settings/securityset.h"
#include "settings/settingsthreads.h"
#include "settings/storagecfg.h"
#include "shellworld.h"
#include "ui_alarmstorageservicecfg.h"
#include "ui_basicinfoconfig.h"
#include "ui_configdevicedialog2.h"
#include "ui_securityset.h"

namespace {

using namespace shellworld;

// The slot is called by name, so protected or private slots of the pages can be reached. An ASSERT
// inside this void helper ends only the helper, so the calling test goes on and records the slot's
// name in the failure.
void invoke(QObject *o, const char *slot) { ASSERT_TRUE(QMetaObject::invokeMethod(o, slot)) << slot; }

// Returns the position of the first checked button in the row's order, or -1 when none is checked.
// For example, with only the third button checked it returns 2, matching the Case fields below.
int checkedId(const QList<QRadioButton *> &row) {
  for (int i = 0; i < row.size(); ++i)
    if (row[i]->isChecked()) return i;
  return -1;
}

QString nameFile(const QString &folder) {
  QFile f(folder + QStringLiteral("/info.text"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<none>");
  QDataStream in(&f);
  QString name;
  in >> name;
  return name;
}

// The answerer fills the dialogs' prompts: boxes keeps the message texts in order, answers holds
// queued replies to name prompts, and questions counts the prompts asked.
class Shell : public World {
 protected:
  answerer answers;
};

// ---- the security page ----

TEST_F(Shell, SecurityPageRoundTripsTheAlarmRecord) {
  // In each row, index 0 is the Close button. The last four stored values must come back untouched
  // after a save.
  struct Case {
    const char *what;
    std::vector<long long> device;  // what the camera keeps before
    int shownMotion, shownSound;    // the buttons checked after the load (-1 none)
    int pickMotion, pickSound;      // the user's clicks (-1 none)
    std::vector<long long> sent;    // what the camera keeps after "Save"
  } cases[] = {
      {"both levels changed", {1, 2, 7, 8, 9, 10}, 1, 2, 3, 0, {3, 0, 7, 8, 9, 10}},
      {"saving unchanged sends the values read",
       {0, 3, 4294967295LL, 0, 123456, 5},
       0,
       3,
       -1,
       -1,
       {0, 3, 4294967295LL, 0, 123456, 5}},
      {"levels of 4 or more show Close and save as 0", {4, 9, 1, 2, 3, 4}, 0, 0, -1, -1, {0, 0, 1, 2, 3, 4}},
      {"a level shown as Close takes the user's pick", {7, 2, 11, 12, 13, 14}, 0, 2, 1, -1, {1, 2, 11, 12, 13, 14}},
  };
  orvaDevice *d = camera(true);
  ASSERT_TRUE(d->m_connected);
  for (const Case &c : cases) {
    // Builds a JSON array such as "[1,2,7,8,9,10]". A comma is added only once the string holds
    // more than the opening bracket, so the first value has none.
    std::string alarm = "[";
    for (long long v : c.device) alarm += (alarm.size() > 1 ? "," : "") + std::to_string(v);
    ok("camera.alarm", "{\"id\":" + jsonQuote(kCamera) + ",\"alarm\":" + alarm + "]}");
    // Clearing the boxes for each case means the check below sees only this case's "Save" message.
    answers.boxes.clear();
    securitySet page(d, &window);
    // Calling the load directly reads the camera without waiting for the page to be shown.
    invoke(&page, "loadData");
    ASSERT_TRUE(page.isEnabled()) << c.what;
    const Ui::securitySet *f = page.form();
    const QList<QRadioButton *> motion{f->radioButton, f->radioButton_2, f->radioButton_3, f->radioButton_4};
    const QList<QRadioButton *> sound{f->radioButton_5, f->radioButton_6, f->radioButton_7, f->radioButton_8};
    EXPECT_EQ(checkedId(motion), c.shownMotion) << c.what;
    EXPECT_EQ(checkedId(sound), c.shownSound) << c.what;
    // In the fourth case, motion level 7 shows Close; clicking index 1 makes the saved record
    // start with 1, while sound keeps its 2.
    if (c.pickMotion >= 0) motion[c.pickMotion]->click();
    if (c.pickSound >= 0) sound[c.pickSound]->click();
    invoke(&page, "on_pushButton_clicked");
    EXPECT_EQ(answers.boxes, std::vector<QString>{QStringLiteral("Save Success")}) << c.what;
    // A fresh read of the camera's state.
    EXPECT_EQ(cameraAlarm(), c.sent) << c.what;
    // Saving again sends the same record: nothing drifts.
    invoke(&page, "on_pushButton_clicked");
    EXPECT_EQ(cameraAlarm(), c.sent) << c.what << " (second save)";
  }
  d->unLogin();
  hub.freeDevice(d);
}

TEST_F(Shell, SecurityPageFailures) {
  // The camera is handed out without a login, so the page's first block sees a device that is not
  // connected.
  orvaDevice *d = camera(false);
  {
    // Not connected: disabled, nothing asked, nothing shown.
    securitySet page(d, &window);
    window.show();
    page.show();
    // The page disables itself on show; the wait allows this to happen after show() returns.
    ASSERT_TRUE(apptest::waitFor([&] { return !page.isEnabled(); }));
    EXPECT_TRUE(answers.boxes.empty());
    window.hide();
  }
  ASSERT_TRUE(d->login(QStringLiteral("admin"), QStringLiteral("secret"), &window, false));
  {
    // The read refused: disabled, silently.
    cameraFault("cmd-code", "GetAlarm", 7);
    securitySet page(d, &window);
    invoke(&page, "loadData");
    EXPECT_FALSE(page.isEnabled());
    EXPECT_TRUE(answers.boxes.empty());
    cameraFault("cmd-answer");
  }
  {
    // The write refused: "Save Failed", the choice stays for the next try, which goes through.
    securitySet page(d, &window);
    invoke(&page, "loadData");
    ASSERT_TRUE(page.isEnabled());
    // radioButton_4 is motion index 3, which shows up as the 3 checked at the end of this block.
    page.form()->radioButton_4->click();
    cameraFault("cmd-code", "SetAlarm", 7);
    invoke(&page, "on_pushButton_clicked");
    EXPECT_EQ(answers.boxes, std::vector<QString>{QStringLiteral("Save Failed")});
    cameraFault("cmd-answer");
    // The camera's record is reset to zeros, so a 3 read afterwards can only come from the retried
    // save.
    ok("camera.alarm", "{\"id\":" + jsonQuote(kCamera) + ",\"alarm\":[0,0,0,0,0,0]}");
    invoke(&page, "on_pushButton_clicked");
    EXPECT_EQ(answers.boxes.back(), QStringLiteral("Save Success"));
    EXPECT_EQ(cameraAlarm()[0], 3);
  }
  {
    // The first show reads once; showing the page again does not read again.
    const int reads = cameraCommands("GetAlarm");
    window.show();
    securitySet page(d, &window);
    page.show();
    ASSERT_TRUE(apptest::waitFor(
        [&] { return cameraCommands("GetAlarm") == reads + 1 && !QApplication::activeModalWidget(); }));
    page.hide();
    page.show();
    // The pumped events give a second show the chance to start a read if it were going to.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(cameraCommands("GetAlarm"), reads + 1);
    window.hide();
  }
  d->unLogin();
  hub.freeDevice(d);
}

// ---- the cloud alarm-storage dialog ----

TEST_F(Shell, AlarmStorageDialogReadsAndWritesTheCloudsPeriod) {
  // The eight buttons stand for codes 0 to 7 in order, and index 0 is Close. For example, picking
  // index 7 sends total_days 7.
  struct Case {
    const char *what;
    int stored;             // total_days the cloud keeps
    std::string readFault;  // a fault of "RecordGet"
    int shown;              // the button checked after the read (-1 none)
    bool editable;
    int pick;         // the user's choice (-1 none)
    std::string box;  // the message shown ("" none)
    int outcome;      // 1 accepted, 0 rejected, -1 still open
    int sets;         // "RecordSet" requests
    int storedAfter;
  } cases[] = {
      {"30 days shown, OK at once sends nothing", 3, "", 3, true, -1, "", 1, 0, 3},
      {"180 days is sent as code 7", 0, "", 0, true, 7, "", 1, 1, 7},
      {"0 shows Close, OK sends nothing", 0, "", 0, true, -1, "", 1, 0, 0},
      {"a code of 8 or more shows Close, OK sends 0", 9, "", 0, true, -1, "", 1, 1, 0},
      {"a code of 8 or more is replaced by the user's pick", 9, "", 0, true, 2, "", 1, 1, 2},
      {"no service (209): Close, read-only, nothing sent", 5, R"({"mode":"code","code":209,"cmd":"RecordGet"})", 0,
       false, -1, "", 1, 0, 5},
      {"another read failure: message and the dialog closes", 2, R"({"mode":"code","code":2,"cmd":"RecordGet"})", 0,
       false, -1, "Failed to load cloud storage setting(" + camsData::getErrorCode(2).toStdString() + ")", 0, 0, 2},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each case gets its own cloud id, "ORVS1", "ORVS2" and so on, so no stored period carries
    // over between cases.
    const std::string id = "ORVS" + std::to_string(++n);
    orvaDevice *d = accountDevice(id.c_str(), kUser, "\"total_days\":" + std::to_string(c.stored));
    // The fault is installed before the dialog exists, so its first RecordGet already fails.
    if (!c.readFault.empty()) cloudFault(c.readFault);
    clearRequests();
    answers.boxes.clear();
    AlarmStorageServiceCFG dialog(d, &window);
    QSignalSpy done(&dialog, &QDialog::finished);
    invoke(&dialog, "loadData");
    const Ui::AlarmStorageServiceCFG *f = dialog.form();
    const QList<QRadioButton *> buttons{f->radioButton,   f->radioButton_2, f->radioButton_3, f->radioButton_4,
                                        f->radioButton_5, f->radioButton_6, f->radioButton_7, f->radioButton_8};
    // A failed read can finish the dialog inside loadData itself; only a dialog still open is
    // checked and saved.
    if (done.isEmpty()) {
      EXPECT_EQ(checkedId(buttons), c.shown) << c.what;
      EXPECT_EQ(f->frame->isEnabled(), c.editable) << c.what;
      if (c.pick >= 0) buttons[c.pick]->click();
      invoke(&dialog, "on_pushButton_clicked");
    }
    EXPECT_EQ(answers.boxes.empty() ? std::string() : answers.boxes.front().toStdString(), c.box) << c.what;
    // QDialog::finished carries the result code: 1 means accepted, 0 rejected, and -1 here means
    // the signal never came.
    EXPECT_EQ(done.isEmpty() ? -1 : done.front().front().toInt(), c.outcome) << c.what;
    const std::vector<SimJson> sets = requests("RecordSet");
    EXPECT_EQ(int(sets.size()), c.sets) << c.what;
    if (!sets.empty()) {
      // The value sent is the user's pick, or else the button shown. In the case where code 9 was
      // stored, Close (0) was shown, so 0 goes out.
      EXPECT_EQ(sets.front()["request.body.total_days"].integer(), c.pick >= 0 ? c.pick : c.shown) << c.what;
    }
    // The cloud's own record is read back, so a write that the dialog believed had succeeded is
    // checked at its destination.
    EXPECT_EQ(sim.call("cloud.device", "{\"device_id\":" + jsonQuote(id) + "}").num("device.total_days"), c.storedAfter)
        << c.what;
    clearCloudFaults();
    hub.freeDevice(d);
  }
}

// Button 3 is code 2. The first save fails under the fault; the fault fires once, so the second
// save with the same choice reaches the cloud.
TEST_F(Shell, AlarmStorageWriteFailureKeepsTheDialogOpenForAnotherTry) {
  orvaDevice *d = accountDevice("ORVS9", kUser, "\"total_days\":1");
  AlarmStorageServiceCFG dialog(d, &window);
  QSignalSpy done(&dialog, &QDialog::finished);
  invoke(&dialog, "loadData");
  dialog.form()->radioButton_3->click();
  cloudFault(R"({"mode":"code","code":2,"cmd":"RecordSet"})");
  invoke(&dialog, "on_pushButton_clicked");
  EXPECT_EQ(answers.boxes, std::vector<QString>{QStringLiteral("Failed to set alarm storage sarvice")});
  EXPECT_TRUE(done.isEmpty()) << "the dialog stays open with the choice";
  EXPECT_TRUE(dialog.form()->radioButton_3->isChecked());
  invoke(&dialog, "on_pushButton_clicked");  // the same choice again: still "changed"
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done.front().front().toInt(), 1);
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"ORVS9"})").num("device.total_days"), 2);
  hub.freeDevice(d);
}

// ---- rename ----

TEST_F(Shell, RenameLanAndAccountDevices) {
  // A fixed umask of 022 makes the permission check below independent of the environment. The old
  // umask is put back at the end.
  const mode_t umaskBefore = ::umask(022);
  // ORVTHEIRS is registered to another owner, so the cloud refuses the rename in the last case.
  ok("cloud.add_device", R"({"device_id":"ORVTHEIRS","owner_name":"other@orvane.test"})");
  struct Case {
    const char *what;
    const char *id;
    bool lan;
    bool folder;  // a LAN device's folder is there (its picture was kept once)
    std::vector<std::optional<QString>> answers;
    QString name;     // the device's name afterwards
    std::string box;  // the last message ("" none)
    int edits;        // "UserDeviceEdit" requests
  } cases[] = {
      {"a LAN device: its name file",
       "LANREN1",
       true,
       true,
       {QStringLiteral("Hall <b>&")},
       QStringLiteral("Hall <b>&"),
       "",
       0},
      {"a LAN device without its folder: refused, the name stays",
       "LANREN5",
       true,
       false,
       {QStringLiteral("Shed")},
       QStringLiteral("127.0.0.1"),
       "Failed to set device name",
       0},
      {"a LAN id that climbs out stays inside the data folder",
       "../../escape",
       true,
       true,
       {QStringLiteral("Shed")},
       QStringLiteral("Shed"),
       "",
       0},
      {"an empty name is refused and asked again",
       "LANREN2",
       true,
       true,
       {QString(), QStringLiteral("Porch 2")},
       QStringLiteral("Porch 2"),
       "Name can not be empty!",
       0},
      {"cancel changes nothing", "LANREN3", true, true, {std::nullopt}, QStringLiteral("127.0.0.1"), "", 0},
      {"an account device: the cloud's name",
       "ORVREN1",
       false,
       false,
       {QStringLiteral("客厅 camera")},
       QStringLiteral("客厅 camera"),
       "",
       1},
      {"the cloud refuses: the name stays",
       "ORVTHEIRS",
       false,
       false,
       {QStringLiteral("Mine now")},
       QStringLiteral("Porch"),
       "Failed to set device name",
       1},
  };
  for (const Case &c : cases) {
    orvaDevice *d = c.lan ? hub.getDevice(QString::fromLatin1(c.id), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9)
                          : (std::string(c.id) == "ORVTHEIRS" ? nullptr : accountDevice(c.id));
    if (!d) {
      DevInf r{};
      // The zeroed record together with a copy of at most size-1 bytes keeps both strings
      // terminated.
      std::strncpy(r.device_id, c.id, sizeof r.device_id - 1);
      std::strncpy(r.like_name, "Porch", sizeof r.like_name - 1);
      r.get_type = 2;
      d = hub.getDevice(r);
    }
    const QString folder = d->deviceFolder();
    // The folder is removed first and made again only when the case asks for it, so that field
    // alone decides whether it exists.
    QDir(folder).removeRecursively();
    if (c.folder) {
      ASSERT_TRUE(QDir().mkpath(folder)) << c.what;
    }
    clearRequests();
    answers.boxes.clear();
    // Each queued answer fills one prompt in order, and nullopt cancels it. The empty-name case
    // uses two answers because the empty one is asked again.
    answers.answers.assign(c.answers.begin(), c.answers.end());
    configDeviceDialog2 dialog(d, &window);
    // The rename slot is called directly, as the picture button would call it.
    dialog.on_toolButton_5_clicked();
    EXPECT_EQ(d->m_likeName, c.name) << c.what;
    EXPECT_EQ(answers.boxes.empty() ? std::string() : answers.boxes.back().toStdString(), c.box) << c.what;
    EXPECT_EQ(int(requests("UserDeviceEdit").size()), c.edits) << c.what;
    if (c.lan) {
      EXPECT_EQ(localNameFile(d->m_devID), folder + QStringLiteral("/info.text")) << c.what;
      // Even "../../escape" must end up under the app data path, unless the folder was never made.
      EXPECT_TRUE(QDir(folder).canonicalPath().startsWith(QDir(hub.getAppDataPath()).canonicalPath()) ||
                  !QDir(folder).exists())
          << c.what;
      EXPECT_EQ(QDir(folder).exists(), c.folder) << c.what << ": the folder is never made here";
      // The name file holds the new name only when the last answer was a name and the folder was
      // there beforehand.
      EXPECT_EQ(nameFile(folder), c.answers.back() && c.folder ? c.name : QStringLiteral("<none>")) << c.what;
      if (c.answers.back() && c.folder) {
        // What the program keeps about a device is the owner's alone, whatever the umask.
        EXPECT_EQ(int(QFile(folder + QStringLiteral("/info.text")).permissions() & 0x7777), 0x6600) << c.what;
      }
    } else if (c.edits) {
      // The cloud receives exactly the user's last answer, including the Chinese text.
      EXPECT_EQ(QString::fromStdString(requests("UserDeviceEdit").front()["request.body.like_name"].str()),
                *c.answers.back())
          << c.what;
    }
    // The link shows the name as text, inside the anchor.
    QTextDocument doc;
    // Parsing the label as HTML shows that "Hall <b>&" stays plain text, not markup.
    doc.setHtml(dialog.form()->label_4->text());
    EXPECT_EQ(doc.toPlainText(), d->m_likeName) << c.what;
    EXPECT_TRUE(dialog.form()->label_4->text().startsWith(QStringLiteral("<a href=\"Retrieve password\">"))) << c.what;
    hub.freeDevice(d);
  }
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"ORVREN1"})").str("device.like_name"), "客厅 camera");
  // The name file is what a LAN device reads at its next construction.
  orvaDevice *again = hub.getDevice(QStringLiteral("LANREN1"), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9);
  EXPECT_EQ(again->m_likeName, QStringLiteral("Hall <b>&"));
  hub.freeDevice(again);
  ::umask(umaskBefore);
}

TEST_F(Shell, ThePictureAndTheLinkAskTheSameQuestion) {
  // No answers are queued, so both prompts end without a name.
  orvaDevice *d = hub.getDevice(QStringLiteral("LANREN4"), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9);
  configDeviceDialog2 dialog(d, &window);
  dialog.form()->toolButton_5->click();
  dialog.onLickActivited(QStringLiteral("Retrieve password"));
  // The picture button and the link each ask once, so the count is 2.
  EXPECT_EQ(answers.questions, 2);
  EXPECT_EQ(d->m_likeName, QStringLiteral("127.0.0.1")) << "both cancelled";
  hub.freeDevice(d);
}

// ---- the notification switch ----

TEST_F(Shell, NotificationSwitchActsOnTheCloudsServiceList) {
  // Only service type 4 is the notification switch. The "other" list holds type 2, which counts as
  // off.
  const std::string on = R"("services":[{"service_type":4,"service_arg":"","service_value":1,"expire_time":0}])";
  const std::string off = R"("services":[{"service_type":4,"service_arg":"","service_value":0,"expire_time":0}])";
  const std::string other = R"("services":[{"service_type":2,"service_arg":"","service_value":1,"expire_time":0}])";
  struct Case {
    const char *what;
    std::string services;
    std::string fault;
    int shownFirst;  // what the switch shows once the dialog is up
    int applied;     // the value sent (-1 none)
    std::string box;
    int shownAfter;
  } cases[] = {
      {"an empty list counts as off: turned on", "", "", 0, 1, "", 1},
      {"on: turned off", on, "", 1, 0, "", 0},
      {"off: turned on", off, "", 0, 1, "", 1},
      {"only another service: turned on", other, "", 0, 1, "", 1},
      {"the list cannot be read", on, R"({"mode":"code","code":2,"cmd":"UserDeviceServicesGet","count":-1})", -1, -1,
       "Setting the message failed!", -1},
      {"turning off refused", on, R"({"mode":"code","code":2,"cmd":"UserDeviceServicesApply"})", 1, 0,
       "Setting the message close failed!", 1},
      {"turning on refused", off, R"({"mode":"code","code":2,"cmd":"UserDeviceServicesApply"})", 0, 1,
       "Setting the message open failed!", 0},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string id = "ORVN" + std::to_string(++n);
    orvaDevice *d = accountDevice(id.c_str(), kUser, c.services);
    d->m_connected = true;  // the switch looks only at the flag; the calls go to the cloud
    if (!c.fault.empty()) cloudFault(c.fault);
    clearRequests();
    answers.boxes.clear();
    {
      configDeviceDialog2 dialog(d, &window);
      ASSERT_TRUE(dialog.form()->toolButton->isVisibleTo(&dialog)) << c.what;
      dialog.show();
      // The read is complete once its request has reached the cloud and its worker thread object
      // has left the dialog.
      ASSERT_TRUE(apptest::waitFor([&] {
        return !requests("UserDeviceServicesGet").empty() &&
               !dialog.findChild<COrvaUserDevServicesGet_Multi_Thread *>();
      })) << c.what;
      EXPECT_EQ(dialog.notificationShown(), c.shownFirst) << c.what;
      dialog.on_toolButton_clicked();
      const std::vector<SimJson> applies = requests("UserDeviceServicesApply");
      // When the list cannot be read, no apply is sent; otherwise exactly one is.
      ASSERT_EQ(applies.size(), c.applied < 0 ? 0u : 1u) << c.what;
      if (!applies.empty()) {
        // A refused request is logged as its text.
        std::string text = applies.front()["text"].str();
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); }),
                   text.end());
        const std::string want = "\"service_type\":4,\"service_value\":" + std::to_string(c.applied);
        if (text.empty()) {
          EXPECT_EQ(applies.front()["request.body.service.service_value"].integer(), c.applied) << c.what;
          EXPECT_EQ(applies.front()["request.body.service.service_type"].integer(), 4) << c.what;
        } else {
          EXPECT_NE(text.find(want), std::string::npos) << c.what << ": " << text;
        }
      }
      EXPECT_EQ(answers.boxes.empty() ? std::string() : answers.boxes.back().toStdString(), c.box) << c.what;
      EXPECT_EQ(dialog.notificationShown(), c.shownAfter) << c.what;
    }
    clearCloudFaults();
    // The connected flag is cleared again before the device is freed.
    d->m_connected = false;
    hub.freeDevice(d);
  }
  // Not connected: the tip, nothing asked.
  orvaDevice *d = accountDevice("ORVNX");
  clearRequests();
  answers.boxes.clear();
  configDeviceDialog2 dialog(d, &window);
  dialog.on_toolButton_clicked();
  EXPECT_EQ(answers.boxes, std::vector<QString>{QStringLiteral("After login account can do this!")});
  EXPECT_TRUE(requests("UserDeviceServicesApply").empty());
  hub.freeDevice(d);
}

// ---- the dialogs' frame ----

TEST_F(Shell, TheDialogsHoldOneUseAndShowTheirPages) {
  orvaDevice *d = hub.getDevice(QStringLiteral("LANUSE1"), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9);
  // getDevice holds one use, and each dialog holds one more while it lives.
  ASSERT_EQ(hub.deviceUseCount(d), 1);
  {
    configDeviceDialog2 dialog(d, &window);
    EXPECT_EQ(hub.deviceUseCount(d), 2);
    auto *f = dialog.form();
    EXPECT_FALSE(f->toolButton->isVisibleTo(&dialog)) << "no notification switch for a LAN device";
    EXPECT_FALSE(f->toolButton_4->isVisibleTo(&dialog)) << "the storage tab is not offered";
    // The LAN dialog has three pages, with security first, then the page of toolButton_3, then
    // storage.
    EXPECT_EQ(f->stackedWidget->count(), 3);
    EXPECT_TRUE(qobject_cast<securitySet *>(f->stackedWidget->currentWidget()));
    f->toolButton_3->click();
    EXPECT_EQ(f->stackedWidget->currentIndex(), 1);
    f->toolButton_2->click();
    EXPECT_EQ(f->stackedWidget->currentIndex(), 0);
    EXPECT_TRUE(qobject_cast<storageCfG *>(f->stackedWidget->widget(2)));
    // The close button lights up under the pointer and goes back when it leaves.
    auto picture = [&] { return f->toolButton_close->icon().pixmap(16).toImage(); };
    const QImage still = picture();
    for (QEvent::Type type : {QEvent::Enter, QEvent::Leave}) {
      QEvent e(type);
      QApplication::sendEvent(f->toolButton_close, &e);
      EXPECT_EQ(picture(), closeButtonPicture(type == QEvent::Enter).pixmap(16).toImage()) << int(type);
    }
    EXPECT_EQ(picture(), still);
  }
  {
    configDeviceDialog dialog(d, &window);
    EXPECT_EQ(hub.deviceUseCount(d), 2);
    QStackedWidget *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    ASSERT_TRUE(stack);
    // The four-page dialog switches pages through its tab actions: action 3 shows storage and
    // action 1 shows security.
    EXPECT_EQ(stack->count(), 4);
    const QList<QAction *> tabs = dialog.tabs()->actions();
    ASSERT_EQ(tabs.size(), 4);
    tabs[3]->trigger();
    EXPECT_TRUE(qobject_cast<storageCfG *>(stack->currentWidget()));
    tabs[1]->trigger();
    EXPECT_TRUE(qobject_cast<securitySet *>(stack->currentWidget()));
  }
  EXPECT_EQ(hub.deviceUseCount(d), 1);
  hub.freeDevice(d);
  // Once the last use is freed, the registry holds no device.
  EXPECT_EQ(hub.deviceCount(), 0) << "registry counts back to zero";
}

// The basic page sends any answer for any device to the cloud: an empty one and a LAN
// device's alike (the cloud refuses both), and never writes the local name file.
TEST_F(Shell, TheBasicPageRenamesEveryDeviceInTheCloud) {
  struct Case {
    const char *what;
    bool lan;
    std::optional<QString> answer;
    QString name;  // the device's name afterwards
    std::string box;
    int edits;
  } cases[] = {
      {"an account device", false, QStringLiteral("Garage"), QStringLiteral("Garage"), "", 1},
      {"an empty answer goes to the cloud", false, QString(), QStringLiteral("Porch"), "Failed to set device name", 1},
      {"a LAN device goes to the cloud too", true, QStringLiteral("Shed"), QStringLiteral("127.0.0.1"),
       "Failed to set device name", 1},
      {"cancel sends nothing", false, std::nullopt, QStringLiteral("Porch"), "", 0},
  };
  for (const Case &c : cases) {
    orvaDevice *d = c.lan ? hub.getDevice(QStringLiteral("LANBASIC"), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9)
                          : accountDevice("ORVBASIC");
    const QString folder = d->deviceFolder();
    if (c.lan) {
      // The folder is made so that a name file written there would be found at the check below.
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    clearRequests();
    answers.boxes.clear();
    answers.answers.assign({c.answer});
    configDeviceDialog dialog(d, &window);
    auto *page = dialog.findChild<basicInfoConfig *>();
    ASSERT_TRUE(page);
    // The basic page's rename button asks through the same answerer queue.
    page->form()->toolButton->click();
    EXPECT_EQ(d->m_likeName, c.name) << c.what;
    EXPECT_EQ(page->form()->lineEdit->text(), c.name) << c.what;
    // The line edit and the dialog's "label" must both show the name the device ends up with.
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), c.name) << c.what;
    const std::vector<SimJson> edits = requests("UserDeviceEdit");
    ASSERT_EQ(int(edits.size()), c.edits) << c.what;
    if (!edits.empty()) {
      EXPECT_EQ(QString::fromStdString(edits.front()["request.body.like_name"].str()), *c.answer) << c.what;
    }
    EXPECT_EQ(answers.boxes.empty() ? std::string() : answers.boxes.back().toStdString(), c.box) << c.what;
    if (c.lan) {
      EXPECT_EQ(nameFile(folder), QStringLiteral("<none>")) << c.what;
    }
    hub.freeDevice(d);
  }
}

TEST_F(Shell, TheTitleBarDragsTheDialog) {
  orvaDevice *d = hub.getDevice(QStringLiteral("LANDRAG"), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9);
  struct Case {
    const char *what;
    QPoint press, to;
    Qt::MouseButtons held;
    bool moves;
  } cases[] = {
      {"a drag in the title bar moves it", {300, 20}, {340, 50}, Qt::LeftButton, true},
      {"a press below the bar does not", {300, 300}, {340, 330}, Qt::LeftButton, false},
      {"less than the drag distance does not", {300, 20}, {301, 20}, Qt::LeftButton, false},
      {"without the left button held it does not", {300, 20}, {340, 50}, Qt::NoButton, false},
  };
  for (const Case &c : cases) {
    configDeviceDialog2 dialog(d, &window);
    dialog.show();  // lays the title bar out
    dialog.move(100, 100);
    const QPoint start = dialog.pos();
    apptest::mouse(&dialog, QEvent::MouseButtonPress, c.press, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(&dialog, QEvent::MouseMove, c.to, Qt::NoButton, c.held);
    // A window that followed the pointer has it where the press was.
    apptest::mouse(&dialog, QEvent::MouseButtonRelease, dialog.pos() == start ? c.to : c.press, Qt::LeftButton,
                   Qt::NoButton);
    // A drag from (300,20) to (340,50) must move the window by exactly (40,30).
    EXPECT_EQ(dialog.pos() - start, c.moves ? c.to - c.press : QPoint()) << c.what;
  }
  hub.freeDevice(d);
}

// ---- closing what is open above a dialog ----

// A dialog that will not close (as a busy box that ignores close requests).
class stubbornDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  // Ignoring every close request leaves closeModalsAbove to remove this window by other means.
  void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

TEST(CloseModals, EndsEveryWindowAboveAndIsBounded) {
  struct Case {
    const char *what;
    std::vector<bool> stubborn;  // the windows above the base, bottom first
    int bound;
    int closed;  // what closeModalsAbove reports
    bool allGone;
  } cases[] = {
      {"a page dialog and a busy box", {false, false}, 16, 2, true},
      {"one that refuses close() is taken off the screen", {false, true}, 16, 2, true},
      {"the bound stops the loop", {false, false, false}, 2, 2, false},
  };
  for (const Case &c : cases) {
    QDialog base;
    std::vector<std::unique_ptr<QDialog>> above;
    int closed = -1;
    bool ended = false;
    // Each window opens the next from inside its own exec(); the top one closes the rest.
    std::function<void(size_t)> open = [&](size_t i) {
      if (i == c.stubborn.size()) {
        closed = closeModalsAbove(&base, c.bound);
        return;
      }
      above.emplace_back(c.stubborn[i] ? new stubbornDialog(&base) : new QDialog(&base));
      // The timer fires only once this window's exec() is running, so the next window opens above
      // it.
      QTimer::singleShot(0, [&, i] { open(i + 1); });
      above.back()->exec();
    };
    // open(0) returns only after every window above the base has ended its exec(); only then is
    // ended set and the base rejected.
    QTimer::singleShot(0, [&] {
      open(0);
      ended = true;
      base.reject();
    });
    if (c.allGone) {
      base.exec();
      EXPECT_TRUE(ended) << c.what;
    } else {
      // What the bound left open is closed here, so the test itself can end.
      QTimer cleanup;
      // Once the bound has stopped, the window it left is hidden here, so the nested exec() calls
      // can return and the test can end.
      QObject::connect(&cleanup, &QTimer::timeout, [&] {
        if (closed >= 0)
          if (QWidget *w = QApplication::activeModalWidget(); w && w != &base) w->hide();
      });
      cleanup.start(5);
      base.exec();
    }
    EXPECT_EQ(closed, c.closed) << c.what;
  }
}

// ---- a dropped session ----

TEST_F(Shell, ADroppedSessionSaysSoAndClosesTheDialog) {
  for (bool fourPage : {false, true}) {
    SCOPED_TRACE(fourPage ? "four-page dialog" : "settings dialog");
    // The camera is registered in the cloud to the user, so its storage dialog reads from the
    // cloud.
    ok("cloud.add_device", "{\"device_id\":" + jsonQuote(kCamera) + ",\"owner_name\":" + jsonQuote(kUser) + "}");
    orvaDevice *d = camera(true);
    ASSERT_TRUE(d->m_connected);
    // The alarm-storage read hangs, so its busy dialog stays up over the storage dialog.
    cloudFault(R"({"mode":"delay","delay_ms":3000,"cmd":"RecordGet"})");
    answers.boxes.clear();
    // QPointer becomes null when the thread object is deleted, which the wait after the dialog
    // relies on.
    QPointer<QThread> hanging;
    bool dropped = false;
    bool stayed = false;  // the storage dialog was still open after the message
    // -2 is neither Accepted nor Rejected, so a dialog that never returned from exec() would show
    // up here.
    int result = -2;
    {
      std::unique_ptr<QDialog> dialog(fourPage ? static_cast<QDialog *>(new configDeviceDialog(d, &window))
                                               : new configDeviceDialog2(d, &window));
      EXPECT_EQ(hub.deviceUseCount(d), 2);
      storageCfG *storage = dialog->findChild<storageCfG *>();
      ASSERT_TRUE(storage);
      QTimer step;
      // The timer works in steps. First it opens the storage dialog once the settings dialog is on
      // top and its security page has read GetAlarm. Then it drops the session while a busy box
      // sits above the storage dialog. After the drop, it closes what the four-page dialog left
      // open.
      QObject::connect(&step, &QTimer::timeout, [&] {
        if (dropped) {
          // The four-page dialog leaves what is open above it: the user closes it.
          auto *sub = dialog->findChild<AlarmStorageServiceCFG *>();
          if (!answers.boxes.empty() && sub && QApplication::activeModalWidget() == sub) {
            stayed = true;
            sub->reject();
          }
          return;
        }
        auto *sub = dialog->findChild<AlarmStorageServiceCFG *>();
        if (!sub) {
          // Once the dialog and its security page settled, open the storage dialog over it.
          if (QApplication::activeModalWidget() == dialog.get() && cameraCommands("GetAlarm") > 0)
            QMetaObject::invokeMethod(storage, "on_pushButton_clicked", Qt::QueuedConnection);
          return;
        }
        QWidget *top = QApplication::activeModalWidget();
        // A modal widget above both dialogs, while the read thread is still alive, is the busy box
        // of the hanging read.
        if (top && top != sub && top != dialog.get() && sub->findChild<getAlarmStorageServiceThread *>()) {
          hanging = sub->findChild<getAlarmStorageServiceThread *>();
          dropped = true;
          cameraFault("drop");
        }
      });
      step.start(10);
      result = dialog->exec();
      step.stop();
      EXPECT_TRUE(dropped);
      // Only the four-page dialog leaves the storage dialog open above it after the message, so
      // only that run has to reject it here.
      EXPECT_EQ(stayed, fourPage) << "only the settings dialog closes what is open above it";
      EXPECT_FALSE(dialog->findChild<AlarmStorageServiceCFG *>()) << "the storage dialog went";
    }
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(answers.boxes, std::vector<QString>{QStringLiteral("The device is offline")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Once the dialog is gone, only getDevice's own use of the device is left.
    EXPECT_EQ(hub.deviceUseCount(d), 1) << "the dialog let its use go";
    // The cloud read that was cut off ends on its own and cleans up after itself.
    EXPECT_TRUE(apptest::waitFor([&] { return hanging.isNull(); }));
    clearCloudFaults();
    hub.freeDevice(d);
    // Freeing can finish later than the call itself, so the registry is polled for up to the hang
    // limit.
    EXPECT_TRUE(apptest::waitFor([&] { return hub.deviceCount() == 0; }, orvatest::kHangMs));
  }
}

}  // namespace
