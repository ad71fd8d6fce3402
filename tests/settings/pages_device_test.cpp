// The parameter page and its time, Wi-Fi and LAN dialogs against the camera of
// tests/common/camworld.h over the LAN road: what the camera holds is what the page shows (out-of-range values safely),
// every write is seen by a fresh read of the camera, refusals are put back and reported,
// questions default to Cancel, a silent camera gives 3001 and the failure text, and no
// worker keeps the session handle counted afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "apptestutil.h"
#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/mybasedialog.h"
#include "core/kit/mymessagebox.h"
#include "orva/device_api.h"
#include "settings/devicetimecfg.h"
#include "settings/getimputstringdialog.h"
#include "settings/lanset.h"
#include "settings/paramthreads.h"
#include "settings/settingsactions.h"
#include "settings/settingsthreads.h"
#include "settings/setwificfg.h"
#include "settings/smallpages.h"
#include "settings/somesettingcfg.h"
#include "simprocess.h"

using apptest::waitFor;

namespace {

using orvatest::camworld::kCam;
// The simulated camera's port from camworld; the fixture hands it to getDevice together with the
// camworld host when it opens the device.
constexpr unsigned short kPort = orvatest::camworld::kCamPort;

// What a message box showed.
struct boxSeen {
  // For a myMessageBox the title is read from its head bar, because that box shows it there; any
  // other box gives its window title.
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Stays NoButton when the box has no default button; otherwise it is the standard button that
  // the default button stands for.
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the modal boxes and text prompts that come up, in order: each step waits for the
// next message box or input dialog (busy boxes are left alone), notes it and answers.
class modalScript : public QObject {
 public:
  // One expected window. A prompt step only answers a getImputStringDialog or QInputDialog, and a
  // box step only answers a QMessageBox, so a window of the other kind leaves the step waiting.
  struct step {
    bool input = false;                                         // a text prompt rather than a message box
    // With NoButton the box gets a Return key press, so its own default button decides; enter()
    // relies on this to show which button is the default.
    QMessageBox::StandardButton press = QMessageBox::NoButton;  // NoButton: the Enter key
    QString text;                                               // typed into a prompt
    bool accept = true;                                         // a prompt: OK or Cancel
    // Filled only for message-box steps, and only when non-null; prompt steps never set it.
    boxSeen *seen = nullptr;
  };

  // The 5 ms timer fires from whatever event loop is running, including a modal box's own exec, so
  // a box opened from inside a click is still answered while the click has not returned.
  modalScript() {
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(5);
  }
  // Steps left over mean windows that never appeared; declaring the script in its own block makes
  // this check run at the end of that block.
  ~modalScript() override { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " expected windows never came"; }

  // Appends to the queue and returns the script, so a chain such as box(Cancel).box(Ok) answers
  // two boxes in the order they come up.
  modalScript &box(QMessageBox::StandardButton press, boxSeen *seen = nullptr) {
    step s;
    s.press = press;
    s.seen = seen;
    m_steps.push_back(s);
    return *this;
  }
  // Presses Return instead of a named button, which lets a test find out which button is the box's
  // default.
  modalScript &enter(boxSeen *seen = nullptr) { return box(QMessageBox::NoButton, seen); }
  // With accept false the prompt is rejected and text is ignored; with accept true text replaces
  // whatever the field held.
  modalScript &prompt(const QString &text, bool accept = true) {
    step s;
    s.input = true;
    s.text = text;
    s.accept = accept;
    m_steps.push_back(s);
    return *this;
  }
  bool done() const { return m_steps.empty(); }

 private:
  // Only the front step is tried. When the active modal widget is missing, hidden, a busy box, or
  // of the other kind, nothing is taken and the same step is tried again on the next tick.
  void poll() {
    if (m_steps.empty()) return;
    QWidget *w = QApplication::activeModalWidget();
    // A modal widget that is not yet visible is skipped so it is not answered before it has shown.
    if (!w || !w->isVisible()) return;
    // Copied by value, because pop_front below destroys the element at the front.
    const step s = m_steps.front();
    if (auto *box = qobject_cast<QMessageBox *>(w); box && !s.input) {
      m_steps.pop_front();
      if (s.seen) {
        auto *mine = qobject_cast<myMessageBox *>(box);
        s.seen->title = mine ? mine->headWidget()->title() : box->windowTitle();
        s.seen->text = box->text();
        s.seen->icon = box->icon();
        // Example: a box whose default button is its Cancel button records QMessageBox::Cancel
        // here.
        s.seen->defaultButton =
            box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
      }
      // The key event goes straight to the box, so its default button acts as if the user had
      // pressed Enter.
      if (s.press == QMessageBox::NoButton) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
      } else if (QAbstractButton *b = box->button(s.press)) {
        b->click();
      } else {
        // Rejecting still closes the box, so the modal loop ends and the test goes on instead of
        // hanging.
        ADD_FAILURE() << "the box has no such button";
        box->reject();
      }
    } else if (auto *ask = qobject_cast<getImputStringDialog *>(w); ask && s.input) {
      m_steps.pop_front();
      if (s.accept) {
        ask->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(s.text);
        ask->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
      } else {
        ask->reject();
      }
    } else if (auto *in = qobject_cast<QInputDialog *>(w); in && s.input) {
      m_steps.pop_front();
      if (s.accept) {
        in->setTextValue(s.text);
        in->accept();
      } else {
        in->reject();
      }
    }
  }

  // A member of the script, so polling stops when the script is destroyed.
  QTimer m_timer;
  std::deque<step> m_steps;
};

// True once no busy box is up and nothing is posted to run (a load posted by a show).
void settle() {
  // Runs what the show posted first, so a load's busy box is already up before the wait below
  // looks for one.
  QCoreApplication::processEvents();
  // Waits until no top-level loadingWidget2 is visible.
  waitFor([] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<loadingWidget2 *>(w) && w->isVisible()) return false;
    return true;
  });
  // Lets whatever the closing busy box posted (filling in the page, for example) run before the
  // caller checks.
  QCoreApplication::processEvents();
}

// Each test gets its own simulated camera process, an initialised library, a device hub and a
// device logged in over that camera; TearDown checks that no worker holds the session handle.
class SettingsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    orvatest::camworld::Options w;
    w.camera = {160, 120, 25, 25};
    sim = std::make_unique<orvatest::SimProcess>(orvatest::camworld::options(w));
    // On failure the message carries both the process error and its output.
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    hub = std::make_unique<camsData>(nullptr, false);
    dev = hub->getDevice(QString::fromLatin1(kCam), QString(), 1, 1, QString::fromLatin1(orvatest::camworld::kHost),
                         kPort);
    // The widget exists only during the login call; it is what login is given as its widget
    // argument.
    QWidget host;
    ASSERT_TRUE(dev->login(QString::fromLatin1(orvatest::camworld::kUser),
                           QString::fromLatin1(orvatest::camworld::kPass), &host, false));
    // Saved so tests can call the library directly on the same session and TearDown can count it.
    handle = dev->m_handle;
  }

  void TearDown() override {
    // dev stays null when SetUp stopped before getDevice, for example when the camera process did
    // not start; then there is nothing to settle or free.
    if (dev) {
      // Settling first lets workers whose busy box was the last thing up finish and release the
      // handle before it is counted.
      settle();
      EXPECT_EQ(handles.useCount(handle), 0) << "a worker kept the session handle counted";
      hub->freeDevice(dev);
    }
    // Order matters: the device goes back to the hub, the hub is destroyed, and only then is the
    // library that SetUp initialised shut down.
    hub.reset();
    COrvaLIB_OrvaVideoUnInit();
  }

  // Builds the JSON arguments for a camera call: with more set to "\"flip\":2" it gives
  // {"id":"<kCam>","flip":2}, with more empty just {"id":"<kCam>"}.
  std::string idArgs(const std::string &more = {}) {
    return std::string(R"({"id":")") + kCam + "\"" + (more.empty() ? "" : "," + more) + "}";
  }
  orvatest::SimJson state() { return sim->call("camera.state", idArgs())["state"]; }
  void setState(const std::string &fields) { ASSERT_TRUE(sim->call("camera.state.set", idArgs(fields)).ok); }
  // How many times the camera received the named command; tests compare it before and after an
  // action to see what was sent.
  int count(const char *method) {
    return int(sim->call("camera.stats", idArgs())[std::string("commands.") + method].num());
  }
  // The fields the camera recorded for the named command; tests look up keys such as "1", "6" or
  // "8" in it.
  orvatest::SimJson request(const char *method) {
    return sim->call("camera.requests", idArgs())[std::string("requests.") + method];
  }
  // Example: fault("code", "SetFlip") sends "fault":"cmd-code","method":"SetFlip","code":5. The
  // modes used are "code" (answer with that code), "silent" and "garbage".
  void fault(const char *mode, const char *method, int code = 5) {
    ASSERT_TRUE(sim->call("camera.fault", idArgs(std::string(R"("fault":"cmd-)") + mode + R"(","method":")" + method +
                                                 R"(","code":)" + std::to_string(code)))
                    .ok);
  }
  // Switching the fault to "cmd-answer" makes later commands answered normally again.
  void clearFault() { ASSERT_TRUE(sim->call("camera.fault", idArgs(R"("fault":"cmd-answer")")).ok); }

  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value; a
  // missing child fails the test and null comes back.
  template <class T>
  static T *child(QWidget *w, const char *name) {
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // Used here only for useCount of the session handle.
  globalData handles;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  orvaDevice *dev = nullptr;
  // The raw session handle copied from dev after login; it is not owned by the fixture.
  orvavideo *handle = nullptr;
};

// Returns the name of the first checked flip button, or "none" when a page checked nothing. The
// cases below map flip 0, 1, 2, 3 to radioButton, radioButton_2, radioButton_3, radioButton_4.
QString checkedFlip(QWidget *page) {
  for (const char *n : {"radioButton", "radioButton_2", "radioButton_3", "radioButton_4"})
    if (page->findChild<QRadioButton *>(QLatin1String(n))->isChecked()) return QLatin1String(n);
  return QStringLiteral("none");
}

// radioButton_5 shows frequency 0 and radioButton_6 any other value, as the cases below bear out.
QString checkedFreq(QWidget *page) {
  for (const char *n : {"radioButton_5", "radioButton_6"})
    if (page->findChild<QRadioButton *>(QLatin1String(n))->isChecked()) return QLatin1String(n);
  return QStringLiteral("none");
}

// ---- the parameter page ----

TEST_F(SettingsPages, ParameterPageReadsOnItsFirstShowOnly) {
  // Flip 2 and frequency 1 should end up as radioButton_3 and radioButton_6.
  setState(R"("flip":2,"freq":1)");
  someSettingCFG page(dev, nullptr);
  // Lets anything the constructor posted run, so a read started at construction would already be
  // counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(count("GetFlip"), 0) << "building the page asks nothing";
  EXPECT_EQ(count("GetPowerfreq"), 0);
  page.show();
  settle();
  EXPECT_EQ(checkedFlip(&page), QStringLiteral("radioButton_3"));
  EXPECT_EQ(checkedFreq(&page), QStringLiteral("radioButton_6"));
  // A hide and a second show must not start a second load; the counts below stay at one.
  page.hide();
  page.show();
  settle();
  EXPECT_EQ(count("GetFlip"), 1) << "a second show reads nothing again";
  EXPECT_EQ(count("GetPowerfreq"), 1);
  EXPECT_EQ(count("SetFlip") + count("SetPowerfreq"), 0) << "loading sends nothing";
}

TEST_F(SettingsPages, ParameterPageShowsWhatTheDeviceReportsSafely) {
  // Flip 1 to 3 their own, every other value "Upright"; frequency 0 is "50HZ", every other
  // value "60HZ".
  const struct {
    int flip;
    uint32_t freq;
    const char *flipButton, *freqButton;
  } cases[] = {{0, 0, "radioButton", "radioButton_5"},
               {1, 1, "radioButton_2", "radioButton_6"},
               {3, 2, "radioButton_4", "radioButton_6"},
               {4, 0, "radioButton", "radioButton_5"},
               {2, 4294967295u, "radioButton_3", "radioButton_6"},
               {7, 7, "radioButton", "radioButton_6"}};
  // A fresh page for each case, so each case gets its own first show and reads the values just
  // set.
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "flip " << c.flip << ", freq " << c.freq);
    setState("\"flip\":" + std::to_string(c.flip) + ",\"freq\":" + std::to_string(c.freq));
    someSettingCFG page(dev, nullptr);
    page.show();
    settle();
    EXPECT_EQ(checkedFlip(&page), QLatin1String(c.flipButton));
    EXPECT_EQ(checkedFreq(&page), QLatin1String(c.freqButton));
  }
  // The last case set flip 7 and frequency 7; the page showed "Upright" and 60HZ but wrote nothing
  // back.
  EXPECT_EQ(int(state()["flip"].num()), 7) << "a value the page has no choice for stays on the device";
  EXPECT_EQ(int(state()["freq"].num()), 7);
}

TEST_F(SettingsPages, ParameterPageWritesFlipAndFrequency) {
  setState(R"("flip":0,"freq":0)");
  someSettingCFG page(dev, nullptr);
  page.show();
  settle();
  // radioButton_4 stands for flip 3.
  child<QRadioButton>(&page, "radioButton_4")->click();
  settle();
  EXPECT_EQ(int(state()["flip"].num()), 3);
  child<QRadioButton>(&page, "radioButton_6")->click();
  settle();
  EXPECT_EQ(int(state()["freq"].num()), 1);
  // The choice already set goes to the device again.
  child<QRadioButton>(&page, "radioButton_6")->click();
  settle();
  EXPECT_EQ(count("SetPowerfreq"), 2);
  // A fresh read through the library sees the new values.
  uint32_t flip = 0;
  orva_getpowerfreq_rsp freq{};
  // Read through the library on the saved handle, not through the page, so the check does not rest
  // on anything the page cached.
  ASSERT_EQ(COrvaGetFlip(handle, 0, &flip), 0);
  ASSERT_EQ(COrvaGetPowerfreq(handle, 0, &freq), 0);
  EXPECT_EQ(flip, 3u);
  EXPECT_EQ(freq.freq, 1u);
}

TEST_F(SettingsPages, ParameterPagePutsBackAWriteTheDeviceRefuses) {
  const struct {
    const char *method, *click, *before;
    QString (*checked)(QWidget *);
    const char *text;
  } cases[] = {
      {"SetFlip", "radioButton_2", "radioButton", checkedFlip, "The device did not take the new flip setting."},
      {"SetPowerfreq", "radioButton_6", "radioButton_5", checkedFreq,
       "The device did not take the new power frequency."},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.method);
    setState(R"("flip":0,"freq":0)");
    someSettingCFG page(dev, nullptr);
    page.show();
    settle();
    // The fault is set after the load, so the page has read its values normally and only the write
    // is refused.
    fault("code", c.method);
    boxSeen seen;
    {
      modalScript script;
      script.box(QMessageBox::Ok, &seen);
      child<QRadioButton>(&page, c.click)->click();
      settle();
      EXPECT_TRUE(waitFor([&] { return script.done(); }));
    }
    // Cleared before the next case so that case's page loads and writes normally.
    clearFault();
    EXPECT_EQ(c.checked(&page), QLatin1String(c.before)) << "the choice went back";
    EXPECT_EQ(seen.title, QStringLiteral("Error"));
    EXPECT_EQ(seen.text, QLatin1String(c.text));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    // A sum of 0 means neither flip nor frequency changed on the camera.
    EXPECT_EQ(int(state()["flip"].num()) + int(state()["freq"].num()), 0);
  }
}

// Watches a page's waits: counts the device's busy overlays laid over the page and the
// settings busy boxes that come up, and while armed closes each overlay it sees (what a
// dropped session does to the windows above the settings dialog). Message boxes are
// counted and closed.
class waitWatch : public QObject {
 public:
  // A 1 ms timer, so an overlay is seen and, when armed, closed soon after it shows.
  explicit waitWatch(QWidget *page) : m_page(page) {
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(1);
  }
  bool armed = false;
  // overlays counts loadingWidget children of the page seen visible, cut those closed while armed,
  // busyBoxes top-level loadingWidget2 windows, messages message boxes.
  int overlays = 0, cut = 0, busyBoxes = 0, messages = 0;

 private:
  void poll() {
    // m_seen holds QPointers, so a deleted overlay becomes null and a new one at the same address
    // is still counted as new.
    for (loadingWidget *o : m_page->findChildren<loadingWidget *>()) {
      if (!o->isVisible() || m_seen.contains(o)) continue;
      m_seen.append(o);
      ++overlays;
      if (armed) {
        ++cut;
        o->close();
      }
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || m_seen.contains(w)) continue;
      if (qobject_cast<loadingWidget2 *>(w)) {
        m_seen.append(w);
        ++busyBoxes;
      } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
        ++messages;
        box->reject();
      }
    }
  }
  QWidget *m_page;
  QList<QPointer<QObject>> m_seen;
  QTimer m_timer;
};

// Both flip pages read and write the flip through the device's own calls: each waits
// behind the device's busy overlay over the page, never the settings busy box. A read whose
// wait is cut short shows no flip and asks nothing more; a write cut short puts the choice
// back without a word, one the device refuses (with -1 too) puts it back with a warning; a
// write the device takes is on the device.
TEST_F(SettingsPages, FlipPagesGoThroughTheDevicesOwnFlipCalls) {
  // Pages are built through factories so each iteration owns a fresh page in a unique_ptr.
  const struct {
    const char *name;
    std::function<QWidget *()> make;
  } pages[] = {{"someSettingCFG", [this] { return new someSettingCFG(dev, nullptr); }},
               {"flipScreenSetting", [this] { return new flipScreenSetting(dev, nullptr); }}};
  for (const auto &p : pages) {
    SCOPED_TRACE(p.name);
    setState(R"("flip":2,"freq":1)");
    std::unique_ptr<QWidget> page(p.make());
    waitWatch watch(page.get());
    // Baseline for checking that a cut read asks nothing further.
    const int freqReads = count("GetPowerfreq");

    // The camera leaves GetFlip unanswered, so the read waits until the armed watch closes its
    // overlay.
    fault("silent", "GetFlip");
    watch.armed = true;
    page->show();
    // cut reaching 1 means the read's wait was the page overlay and that it was closed.
    ASSERT_TRUE(waitFor([&] { return watch.cut == 1; })) << "the read waits behind the device's overlay";
    settle();
    EXPECT_EQ(checkedFlip(page.get()), QStringLiteral("none")) << "nothing read, nothing claimed";
    EXPECT_EQ(count("GetPowerfreq"), freqReads) << "a cut wait asks nothing more";
    clearFault();

    // Disarmed so the write's overlay is left to end by itself.
    watch.armed = false;
    child<QRadioButton>(page.get(), "radioButton_4")->click();
    settle();
    EXPECT_EQ(int(state()["flip"].num()), 3);
    EXPECT_EQ(checkedFlip(page.get()), QStringLiteral("radioButton_4"));

    // A silent SetFlip whose overlay is closed acts like a wait cut short, unlike a refusal.
    fault("silent", "SetFlip");
    watch.armed = true;
    child<QRadioButton>(page.get(), "radioButton_2")->click();
    EXPECT_TRUE(waitFor([&] { return watch.cut == 2; })) << "the write waits behind the device's overlay";
    settle();
    clearFault();
    EXPECT_EQ(checkedFlip(page.get()), QStringLiteral("radioButton_4")) << "back to what the device had";
    EXPECT_EQ(watch.messages, 0) << "whoever cut the wait says why";

    // The code -1 is the device's refusal, not a cut wait.
    watch.armed = false;
    // With -1 the camera answers with a refusal, so the write is not left waiting.
    fault("code", "SetFlip", -1);
    child<QRadioButton>(page.get(), "radioButton_2")->click();
    EXPECT_TRUE(waitFor([&] { return watch.messages == 1; })) << "a refused write warns";
    settle();
    clearFault();
    EXPECT_EQ(checkedFlip(page.get()), QStringLiteral("radioButton_4"));
    // Counted over the whole iteration: neither the reads nor the writes put up a loadingWidget2.
    EXPECT_EQ(watch.busyBoxes, 0) << "flip calls never wait behind the settings busy box";
  }
  // The calls still waiting for the silent camera end with the logout and let the handle go.
  dev->unLogin();
  EXPECT_TRUE(waitFor([&] { return handles.useCount(handle) == 0; }));
}

// A flip read that fails (an answer that does not decode, a refusal, a device code of -1,
// which the library also gives for its own failures) shows no flip and no message, and the
// parameter page goes on to read the frequency: only a cut wait stops the load.
TEST_F(SettingsPages, AFailedFlipReadShowsNoFlipAndTheLoadGoesOn) {
  // Three faults times both pages gives six runs, each with a fresh page and fresh baselines.
  const struct {
    const char *mode;
    int code;
  } faults[] = {{"garbage", 0}, {"code", 5}, {"code", -1}};
  for (const auto &f : faults) {
    for (const bool parameterPage : {true, false}) {
      SCOPED_TRACE(testing::Message() << f.mode << " " << f.code
                                      << (parameterPage ? " someSettingCFG" : " flipScreenSetting"));
      setState(R"("flip":2,"freq":1)");
      std::unique_ptr<QWidget> page(parameterPage ? static_cast<QWidget *>(new someSettingCFG(dev, nullptr))
                                                  : new flipScreenSetting(dev, nullptr));
      waitWatch watch(page.get());
      const int flipReads = count("GetFlip"), freqReads = count("GetPowerfreq");
      fault(f.mode, "GetFlip", f.code);
      page->show();
      settle();
      clearFault();
      // One show sends exactly one GetFlip, so a failed read is not retried.
      EXPECT_EQ(count("GetFlip"), flipReads + 1);
      EXPECT_EQ(checkedFlip(page.get()), QStringLiteral("none")) << "nothing read, nothing claimed";
      EXPECT_EQ(watch.messages, 0);
      if (parameterPage) {
        EXPECT_EQ(count("GetPowerfreq"), freqReads + 1) << "the load goes on";
        EXPECT_EQ(checkedFreq(page.get()), QStringLiteral("radioButton_6"));
      }
    }
  }
}

// Each button is paired with the camera counter it should raise and the texts of its question and
// success boxes.
TEST_F(SettingsPages, RestartFormatAndResetAskFirstWithCancelAsDefault) {
  const struct {
    const char *button, *counter, *question, *success;
  } cases[] = {
      {"pushButton_4", "reboots", "Sure to restart equipment?", "Restart success!"},
      {"pushButton_5", "sd.formats", "Sure to format SD card?", "Format success!"},
      {"pushButton_6", "factory_resets", "Sure to restore factory settings?", "Restore factory settings success!"},
  };
  someSettingCFG page(dev, nullptr);
  page.show();
  settle();
  for (auto c : cases) {
    SCOPED_TRACE(c.button);
    const int before = int(state()[c.counter].num());
    boxSeen question, answer;
    {
      modalScript script;
      // The question's default is Cancel, so Enter must leave the counter unchanged.
      script.enter(&question);  // Enter takes the default
      child<QPushButton>(&page, c.button)->click();
      EXPECT_TRUE(waitFor([&] { return script.done(); }));
    }
    EXPECT_EQ(question.title, QStringLiteral("Tip"));
    EXPECT_EQ(question.text, QLatin1String(c.question));
    EXPECT_EQ(question.defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(int(state()[c.counter].num()), before) << "Enter chose Cancel: nothing sent";
    {
      modalScript script;
      // The first Ok answers the question, the second closes the success box and records it.
      script.box(QMessageBox::Ok).box(QMessageBox::Ok, &answer);
      child<QPushButton>(&page, c.button)->click();
      EXPECT_TRUE(waitFor([&] { return script.done(); }));
    }
    EXPECT_EQ(int(state()[c.counter].num()), before + 1);
    EXPECT_EQ(answer.title, QStringLiteral("Tip"));
    EXPECT_EQ(answer.text, QLatin1String(c.success));
    EXPECT_EQ(answer.icon, QMessageBox::Information);
  }
}

TEST_F(SettingsPages, ASilentDeviceGives3001AndTheFailureText) {
  someSettingCFG page(dev, nullptr);
  page.show();
  settle();
  fault("silent", "DevReboot");
  boxSeen failure;
  int result = 0;
  {
    modalScript script;
    script.box(QMessageBox::Ok).box(QMessageBox::Ok, &failure);
    // The texts go in as box title, error title, question, success and failure; the failure box
    // seen below has the error title and the failure text.
    result = settingsActions::run(dev, &page, settingsActions::action::Restart,
                                  {QStringLiteral("Tip"), QStringLiteral("Error"), QStringLiteral("Sure?"),
                                   QStringLiteral("Restart success!"), QStringLiteral("Restart failed!")});
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  clearFault();
  // 3001 is what run gives for the unanswered restart.
  EXPECT_EQ(result, 3001);
  EXPECT_EQ(failure.title, QStringLiteral("Error"));
  EXPECT_EQ(failure.text, QStringLiteral("Restart failed!"));
  // The failure box uses the Information icon here.
  EXPECT_EQ(failure.icon, QMessageBox::Information);

  // A dialog whose load meets silence says so and closes.
  fault("silent", "GetTime");
  deviceTimeCFG dialog(dev, nullptr);
  boxSeen load;
  {
    modalScript script;
    script.box(QMessageBox::Ok, &load);
    dialog.show();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  clearFault();
  EXPECT_TRUE(waitFor([&] { return !dialog.isVisible(); }));
  // The dialog closes itself with Rejected once its warning is answered.
  EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
  EXPECT_EQ(load.text, QStringLiteral("Failed to load time config"));
  EXPECT_EQ(load.icon, QMessageBox::Warning);
}

// The settings dialog closes every window above it when the device drops: a fetch worker
// whose busy box closed first is not read, takes the reader's record with it and deletes
// itself once its call returned, also when it was made as a child of a dialog that is gone
// by then.
TEST_F(SettingsPages, AWorkerWhoseWaitWasCutShortIsNotReadAndGoesByItself) {
  // The frequency read stays unanswered, so both workers below are still in their calls when their
  // busy boxes close.
  fault("silent", "GetPowerfreq");
  QWidget page;
  page.show();
  QTimer closer;
  // Rejects every visible busy box every 5 ms, doing to the waits what a dropped session does.
  QObject::connect(&closer, &QTimer::timeout, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *box = qobject_cast<loadingWidget2 *>(w); box && box->isVisible()) box->reject();
  });
  closer.start(5);
  auto record = std::make_unique<orva_getpowerfreq_rsp>();
  auto *worker = new getPowerCFGThread(*record, handle, &page);
  QPointer<getPowerCFGThread> alive(worker);
  // runRecordCall gives false for a cut wait and moves the record into the worker, so the caller's
  // unique_ptr is empty afterwards.
  EXPECT_FALSE(runRecordCall(worker, &page, record));
  EXPECT_TRUE(alive) << "still waiting for the device";
  EXPECT_FALSE(record) << "the record went with the worker";
  // The worker is taken from its parent, so destroying the page cannot delete it while its call
  // runs.
  EXPECT_EQ(worker->parent(), nullptr);
  EXPECT_FALSE(worker->ok) << "nothing written yet";

  auto dialog = std::make_unique<QWidget>();
  dialog->show();
  auto record2 = std::make_unique<orva_getpowerfreq_rsp>();
  auto *child = new getPowerCFGThread(*record2, handle, dialog.get());
  QPointer<getPowerCFGThread> childAlive(child);
  EXPECT_FALSE(runRecordCall(child, dialog.get(), record2));
  closer.stop();
  EXPECT_FALSE(record2);
  // The dialog goes before the call returns; the worker was already taken from it, so it survives.
  dialog.reset();  // closing the dialog does not wait for the device
  EXPECT_TRUE(childAlive) << "taken from the dialog, still waiting for the device";
  // Zero even though two calls are still waiting: fetch workers hold the handle without counting
  // it.
  EXPECT_EQ(handles.useCount(handle), 0) << "a fetch worker does not count its handle";

  // The device dropping is what closes the boxes; the logout's clean ends the calls.
  dev->unLogin();
  // Both QPointers turn null only after each worker deleted itself once the logout ended its call.
  EXPECT_TRUE(waitFor([&] { return !alive && !childAlive; })) << "they deleted themselves once the calls returned";
  clearFault();
}

TEST_F(SettingsPages, ParameterPageOpensItsDialogs) {
  const struct {
    const char *button, *dialog;
  } cases[] = {{"pushButton_7", "setosddlg"},
               {"pushButton", "deviceTimeCFG"},
               {"pushButton_2", "setWifiCFG"},
               {"pushButton_3", "lanSet"},
               {"pushButton_8", "setRecordPlanDialog"}};
  // The loop reuses one page; each case checks only which dialog class its button opened.
  someSettingCFG page(dev, nullptr);
  page.show();
  settle();
  for (auto c : cases) {
    SCOPED_TRACE(c.button);
    QString opened;
    // A timer per case that notes the class name of the first visible modal that is not a busy box
    // and rejects it, so the click returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget *w = QApplication::activeModalWidget();
      if (!w || qobject_cast<loadingWidget2 *>(w) || !w->isVisible()) return;
      opened = QLatin1String(w->metaObject()->className());
      static_cast<QDialog *>(w)->reject();
    });
    poll.start(5);
    child<QPushButton>(&page, c.button)->click();
    settle();
    EXPECT_EQ(opened, QLatin1String(c.dialog));
  }
}

// ---- the time dialog ----

TEST_F(SettingsPages, TimeDialogShowsTheDevicesZoneOrFallsBackWithoutSending) {
  // Only a text equal to an item's selects it; any other shows GMT+08:00.
  const struct {
    // zone is what the camera holds, shown the combo box text, hours the offset the dialog applies
    // to the time.
    const char *zone, *shown;
    int hours;
  } cases[] = {{"GMT+09:00", "GMT+09:00", 9}, {"GMT-05:00", "GMT-05:00", -5}, {"GMT+05:30", "GMT+08:00", 8},
               {"GMT+14:00", "GMT+08:00", 8}, {"GMT+9", "GMT+08:00", 8},      {"", "GMT+08:00", 8},
               {"Mars/Base", "GMT+08:00", 8}, {"GMT+15:00", "GMT+08:00", 8}};
  for (auto c : cases) {
    SCOPED_TRACE(c.zone);
    setState(std::string(R"("time_zone":")") + c.zone + "\"");
    deviceTimeCFG dialog(dev, nullptr);
    dialog.show();
    settle();
    auto *box = child<QComboBox>(&dialog, "comboBox");
    EXPECT_EQ(box->currentText(), QLatin1String(c.shown));
    EXPECT_EQ(box->currentData().toInt(), c.hours);
    const QDateTime shown = child<QDateTimeEdit>(&dialog, "dateTimeEdit")->dateTime();
    // The expected display: the device time read as UTC plus the offset, for example hours 9 adds
    // 32400 seconds; one second of slack covers reading it while the clock moves.
    const QDateTime want = QDateTime::fromSecsSinceEpoch(dialog.record().time, Qt::UTC).addSecs(c.hours * 3600);
    EXPECT_LE(qAbs(shown.secsTo(want)), 1) << shown.toString().toStdString() << " vs " << want.toString().toStdString();
    // The record keeps the camera's text even when the combo box fell back, so "Mars/Base" stays
    // "Mars/Base".
    EXPECT_EQ(QString::fromUtf8(dialog.record().time_zone), QString::fromUtf8(c.zone)) << "kept as the device gave it";
  }
  // No case wrote, including the ones that fell back to GMT+08:00.
  EXPECT_EQ(count("SetTime"), 0) << "showing a zone sends nothing";

  // A zone the list has no entry for goes back unchanged with a server edit.
  deviceTimeCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  {
    modalScript script;
    script.prompt(QStringLiteral("pool.orvane.test"));
    child<QAbstractButton>(&dialog, "toolButton")->click();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  settle();
  EXPECT_EQ(request("SetTime")["6"].str(), "GMT+15:00");
  EXPECT_EQ(state()["time.ntp1"].str(), "pool.orvane.test");
}

TEST_F(SettingsPages, TimeDialogShowsAClockBeyondItsRangeByItsLow32Bits) {
  // 2^40 + 12345; its low 32 bits are 12345, since 2^40 is a multiple of 2^32, so the display
  // should show 12345 seconds past the epoch, 03:25:45 on 1 January 1970 UTC.
  const qint64 far = (qint64(1) << 40) + 12345;  // far beyond the year 9999
  // Set through the library with zone GMT+00:00, so the display gets no offset added.
  ASSERT_EQ(COrvaSetTime(handle, 0, far, "GMT+00:00", nullptr, nullptr), 0);
  deviceTimeCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  EXPECT_TRUE(dialog.isVisible());
  const QDateTime shown = child<QDateTimeEdit>(&dialog, "dateTimeEdit")->dateTime();
  const QDateTime want = QDateTime::fromSecsSinceEpoch(qint64(quint32(dialog.record().time)), Qt::UTC);
  EXPECT_LE(qAbs(shown.secsTo(want)), 1) << shown.toString().toStdString();
  // At least far, since the camera's clock goes on from the value set.
  EXPECT_GE(dialog.record().time, far) << "the device's own value is kept";
}

TEST_F(SettingsPages, TimeDialogChangesTheZoneAndPutsBackARefusal) {
  setState(R"("time_zone":"GMT+01:00")");
  deviceTimeCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  auto *box = child<QComboBox>(&dialog, "comboBox");
  box->setCurrentIndex(box->findText(QStringLiteral("GMT+03:00")));
  settle();
  EXPECT_EQ(state()["time.time_zone"].str(), "GMT+03:00");
  // A zone change sends 0 in the request's "1" field.
  EXPECT_EQ(request("SetTime")["1"].num(), 0);
  orva_gettime_rsp fresh{};
  ASSERT_EQ(COrvaGetTime(handle, 0, &fresh), 0);
  EXPECT_STREQ(fresh.time_zone, "GMT+03:00");

  // A refusal puts the box back without a word.
  fault("code", "SetTime");
  box->setCurrentIndex(box->findText(QStringLiteral("GMT-02:00")));
  settle();
  clearFault();
  EXPECT_EQ(box->currentText(), QStringLiteral("GMT+03:00")) << "back to the zone the device kept";
  EXPECT_STREQ(dialog.record().time_zone, "GMT+03:00");
  EXPECT_EQ(state()["time.time_zone"].str(), "GMT+03:00");
  EXPECT_EQ(count("SetTime"), 2) << "putting the box back sent nothing";
}

TEST_F(SettingsPages, TimeDialogSynchronizesWithTheComputersZone) {
  const QByteArray oldTz = qgetenv("TZ");
  // The computer's offset in whole hours, toward zero. A new zone item sends a second write
  // (first field 0, the same zone).
  const struct {
    const char *tz, *deviceZone, *zone;
    int writes;
  } cases[] = {{"Asia/Shanghai", "GMT-08:00", "GMT+08:00", 2},   {"UTC", "GMT+00:00", "GMT+00:00", 1},
               {"Asia/Kolkata", "GMT-08:00", "GMT+05:00", 2},    {"Asia/Kathmandu", "GMT+05:00", "GMT+05:00", 1},
               {"America/Noronha", "GMT-08:00", "GMT-02:00", 2}, {"Pacific/Marquesas", "GMT-08:00", "GMT-09:00", 2}};
  for (auto c : cases) {
    SCOPED_TRACE(c.tz);
    // tzset makes the C library's local-time functions take up the new TZ.
    qputenv("TZ", c.tz);
    tzset();
    setState(std::string(R"("time_zone":")") + c.deviceZone + "\"");
    deviceTimeCFG dialog(dev, nullptr);
    dialog.show();
    settle();
    const int writes = count("SetTime");
    child<QPushButton>(&dialog, "pushButton")->click();
    settle();
    EXPECT_EQ(count("SetTime"), writes + c.writes);
    const orvatest::SimJson sent = request("SetTime");
    // A single write carries 1 in "1"; with two writes the last one is the zone write with 0.
    EXPECT_EQ(sent["1"].num(), c.writes == 1 ? 1 : 0);
    EXPECT_EQ(sent["6"].str(), c.zone);
    // The sent time must be the computer's current time, within a minute.
    EXPECT_LE(std::abs(sent["3"].num() - double(QDateTime::currentSecsSinceEpoch())), 60);
    EXPECT_EQ(child<QComboBox>(&dialog, "comboBox")->currentText(), QLatin1String(c.zone));
    EXPECT_EQ(state()["time.time_zone"].str(), c.zone);
  }

  // An offset the list has no item for sends nothing and says so.
  qputenv("TZ", "Pacific/Kiritimati");
  tzset();
  {
    deviceTimeCFG dialog(dev, nullptr);
    dialog.show();
    settle();
    const int writes = count("SetTime");
    boxSeen seen;
    {
      modalScript script;
      script.box(QMessageBox::Ok, &seen);
      child<QPushButton>(&dialog, "pushButton")->click();
      EXPECT_TRUE(waitFor([&] { return script.done(); }));
    }
    EXPECT_EQ(seen.text, QStringLiteral("The computer's time zone cannot be set on the device."));
    EXPECT_EQ(count("SetTime"), writes);
  }
  // Back to UTC so the refusal part below does not depend on the last zone used.
  qputenv("TZ", "UTC");
  tzset();

  // A refused synchronisation changes nothing shown, silently.
  setState(R"("time_zone":"GMT-08:00")");
  deviceTimeCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  fault("code", "SetTime");
  child<QPushButton>(&dialog, "pushButton")->click();
  settle();
  clearFault();
  EXPECT_EQ(child<QComboBox>(&dialog, "comboBox")->currentText(), QStringLiteral("GMT-08:00"));
  EXPECT_EQ(state()["time.time_zone"].str(), "GMT-08:00");
  // TZ is put back as it was, unset if it was absent before the test.
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  tzset();
}

TEST_F(SettingsPages, TimeDialogSendsAClearedServerEmptyAndThenLeavesItOut) {
  deviceTimeCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  // Answers one prompt with text (or cancels it), clicks the given edit button and waits for the
  // write to finish.
  auto edit = [&](const char *button, const QString &text, bool accept = true) {
    modalScript script;
    script.prompt(text, accept);
    child<QAbstractButton>(&dialog, button)->click();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
    settle();
  };
  edit("toolButton", QStringLiteral("a.ntp.test"));
  EXPECT_EQ(request("SetTime")["8"].str(), "a.ntp.test");
  EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit")->text(), QStringLiteral("a.ntp.test"));
  EXPECT_EQ(state()["time.ntp1"].str(), "a.ntp.test");

  // Clearing the first server sends key "8" as an empty string and the record drops
  // has_ntpServer1.
  edit("toolButton", QString());
  EXPECT_EQ(request("SetTime")["8"].type(), orvatest::SimJson::String) << "a cleared server goes as an empty text";
  EXPECT_EQ(request("SetTime")["8"].str(), "");
  EXPECT_FALSE(dialog.record().has_ntpServer1);
  EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit")->text(), QString());

  // With has_ntpServer1 gone, the next write leaves key "8" out entirely.
  edit("toolButton_2", QStringLiteral("b.ntp.test"));
  EXPECT_TRUE(request("SetTime")["8"].isNull()) << "then it is left out";
  EXPECT_EQ(request("SetTime")["9"].str(), "b.ntp.test");
  EXPECT_EQ(state()["time.ntp2"].str(), "b.ntp.test");

  const int writes = count("SetTime");
  edit("toolButton_2", QStringLiteral("ignored"), false);
  EXPECT_EQ(count("SetTime"), writes) << "a cancelled prompt sends nothing";

  // A refused edit changes nothing, silently.
  fault("code", "SetTime");
  edit("toolButton_2", QStringLiteral("c.ntp.test"));
  clearFault();
  EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_2")->text(), QStringLiteral("b.ntp.test"));
  EXPECT_STREQ(dialog.record().ntpServer2, "b.ntp.test");
}

// ---- the Wi-Fi dialog ----

TEST_F(SettingsPages, WifiDialogListsMarksAndJoins) {
  setWifiCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  // Columns: 0 the network name, 1 the encryption name with the raw type under Qt::UserRole, 3 the
  // mark icon.
  auto *tree = child<QTreeWidget>(&dialog, "treeWidget");
  const orvatest::SimJson st = state();
  const orvatest::SimJson aps = st["aps"];
  ASSERT_EQ(size_t(tree->topLevelItemCount()), aps.size());
  int marked = -1;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = tree->topLevelItem(i);
    EXPECT_EQ(row->text(0).toStdString(), aps.at(size_t(i))["essid"].str());
    EXPECT_EQ(row->text(1), setWifiCFG::encryptionName(unsigned(aps.at(size_t(i))["enc_type"].num())));
    EXPECT_EQ(row->data(1, Qt::UserRole).toUInt(), unsigned(aps.at(size_t(i))["enc_type"].num()));
    // Names may repeat; only the first row with the joined name counts as marked.
    if (marked < 0 && row->text(0).toStdString() == st["wifi.essid"].str()) marked = i;
  }
  ASSERT_GE(marked, 0);
  EXPECT_EQ(dialog.currentRow(), tree->topLevelItem(marked)) << "the first row of the joined name is marked";
  for (int i = 0; i < tree->topLevelItemCount(); ++i) EXPECT_EQ(tree->topLevelItem(i)->icon(3).isNull(), i != marked);

  // Join another network.
  int other = (marked + 1) % tree->topLevelItemCount();
  while (tree->topLevelItem(other)->text(0) == tree->topLevelItem(marked)->text(0))
    other = (other + 1) % tree->topLevelItemCount();
  QTreeWidgetItem *row = tree->topLevelItem(other);
  {
    modalScript script;
    // A key with a non-ASCII letter checks that it reaches the camera unchanged.
    script.prompt(QStringLiteral("s3cret-kéy"));
    // The signal is emitted directly instead of simulating a double click on the row.
    emit tree->itemDoubleClicked(row, 0);
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  settle();
  EXPECT_EQ(state()["wifi.essid"].str(), row->text(0).toStdString());
  EXPECT_EQ(state()["wifi.auth_key"].str(), "s3cret-kéy");
  EXPECT_EQ(unsigned(state()["wifi.enc_type"].num()), row->data(1, Qt::UserRole).toUInt());
  EXPECT_EQ(dialog.currentRow(), row);
  EXPECT_TRUE(tree->topLevelItem(marked)->icon(3).isNull());
  EXPECT_FALSE(row->icon(3).isNull());

  // A cancelled prompt sends nothing; a refused join leaves the mark, silently.
  const int joins = count("SetWifi");
  {
    modalScript script;
    script.prompt(QString(), false);
    emit tree->itemDoubleClicked(tree->topLevelItem(marked), 0);
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  EXPECT_EQ(count("SetWifi"), joins);
  // The refused join keeps the mark on the row joined before.
  fault("code", "SetWifi");
  {
    modalScript script;
    script.prompt(QStringLiteral("wrong"));
    emit tree->itemDoubleClicked(tree->topLevelItem(marked), 0);
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  settle();
  clearFault();
  EXPECT_EQ(count("SetWifi"), joins + 1);
  EXPECT_EQ(dialog.currentRow(), row);
  EXPECT_EQ(state()["wifi.essid"].str(), row->text(0).toStdString());
}

TEST_F(SettingsPages, WifiDialogWithoutTheCurrentNetworkMarksNothing) {
  // Only the current-network read fails; the list of networks still loads.
  fault("code", "GetWifi");
  setWifiCFG dialog(dev, nullptr);
  dialog.show();
  settle();
  clearFault();
  EXPECT_GT(child<QTreeWidget>(&dialog, "treeWidget")->topLevelItemCount(), 0);
  EXPECT_EQ(dialog.currentRow(), nullptr);
}

// ---- the LAN dialog ----

TEST_F(SettingsPages, LanDialogWritesAValidConfigurationAndRefusesAnInvalidOne) {
  lanSet dialog(dev, nullptr);
  dialog.show();
  settle();
  const orvatest::SimJson net = state()["net"];
  // The checkbox mirrors ip_type: checked for any non-zero value.
  EXPECT_EQ(child<QCheckBox>(&dialog, "checkBox")->isChecked(), net["ip_type"].num() != 0);
  EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit")->text().toStdString(), net["ipaddr"].str());
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox")->value(), int(net["port"].num()));

  // Unchecking makes the address field editable, as the next line checks.
  child<QCheckBox>(&dialog, "checkBox")->setChecked(false);
  EXPECT_FALSE(child<QLineEdit>(&dialog, "lineEdit")->isReadOnly());
  // These addresses are settings the simulated camera stores as texts of its state; nothing
  // binds to or connects to them (the test runs in its own network namespace).
  child<QLineEdit>(&dialog, "lineEdit")->setText(QStringLiteral("192.168.7.20"));
  // A netmask of three parts is refused by the dialog itself, before anything is sent.
  child<QLineEdit>(&dialog, "lineEdit_2")->setText(QStringLiteral("255.255.255"));
  child<QLineEdit>(&dialog, "lineEdit_3")->setText(QStringLiteral("192.168.7.1"));
  child<QCheckBox>(&dialog, "checkBox_2")->setChecked(false);
  child<QLineEdit>(&dialog, "lineEdit_4")->setText(QStringLiteral("192.168.7.1"));
  child<QLineEdit>(&dialog, "lineEdit_5")->setText(QString());
  child<QSpinBox>(&dialog, "spinBox")->setValue(9200);
  auto *ok = child<QPushButton>(&dialog, "pushButton");
  ok->click();
  EXPECT_EQ(dialog.lastRefusal(), QStringLiteral("Net mask is not in the correct format"));
  EXPECT_EQ(count("SetNetinfo"), 0) << "a refused form sends nothing";

  child<QLineEdit>(&dialog, "lineEdit_2")->setText(QStringLiteral("255.255.255.0"));
  // Now the form passes the dialog's check, but the camera refuses the write.
  fault("code", "SetNetinfo");
  boxSeen failed;
  {
    modalScript script;
    script.box(QMessageBox::Ok, &failed);
    ok->click();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  clearFault();
  EXPECT_EQ(failed.text, QStringLiteral("Failed"));
  EXPECT_EQ(failed.icon, QMessageBox::Warning);
  // A failed write keeps the dialog open with the entries as typed.
  EXPECT_TRUE(dialog.isVisible()) << "the dialog stays with the user's entries";
  EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit")->text(), QStringLiteral("192.168.7.20"));

  boxSeen done;
  {
    modalScript script;
    script.box(QMessageBox::Ok, &done);
    ok->click();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  EXPECT_EQ(done.title, QStringLiteral("Tip"));
  EXPECT_EQ(done.text, QStringLiteral("Success"));
  // The success box also uses the Warning icon, and the dialog then closes Accepted.
  EXPECT_EQ(done.icon, QMessageBox::Warning);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
  orva_getnetinfo_rsp fresh{};
  ASSERT_EQ(COrvaGetNetinfo(handle, 0, &fresh), 0);
  // Unchecked boxes became ip_type 0 and dns_type 0, and the empty second DNS field went out as an
  // empty string.
  EXPECT_EQ(fresh.ip_type, 0u);
  EXPECT_STREQ(fresh.ipaddr, "192.168.7.20");
  EXPECT_STREQ(fresh.netmask, "255.255.255.0");
  EXPECT_STREQ(fresh.gateway, "192.168.7.1");
  EXPECT_EQ(fresh.dns_type, 0u);
  EXPECT_STREQ(fresh.dns_name1, "192.168.7.1");
  EXPECT_STREQ(fresh.dns_name2, "");
  EXPECT_EQ(fresh.port, 9200u);
}

TEST_F(SettingsPages, LanDialogSendsThePortAsShownAndTheDnsAsTyped) {
  // Port 0 is shown as 0 and, below, sent as 0.
  setState(R"("port":0)");
  lanSet dialog(dev, nullptr);
  dialog.show();
  settle();
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox")->value(), 0);
  // With the checkbox checked, ip_type goes out as 1 and the typed address is not sent: ipaddr
  // ends up empty.
  child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
  child<QLineEdit>(&dialog, "lineEdit")->setText(QStringLiteral("not looked at"));
  child<QCheckBox>(&dialog, "checkBox_2")->setChecked(false);
  // A name that is not an address goes into dns_name1 just as typed.
  child<QLineEdit>(&dialog, "lineEdit_4")->setText(QStringLiteral("dns.home"));
  child<QLineEdit>(&dialog, "lineEdit_5")->setText(QString());
  {
    modalScript script;
    script.box(QMessageBox::Ok);
    child<QPushButton>(&dialog, "pushButton")->click();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  const orvatest::SimJson net = state()["net"];
  EXPECT_EQ(int(net["port"].num()), 0);
  EXPECT_EQ(int(net["ip_type"].num()), 1);
  EXPECT_EQ(net["ipaddr"].str(), "");
  EXPECT_EQ(net["dns_name1"].str(), "dns.home");
}

// ---- the single-purpose pages ----

TEST_F(SettingsPages, FrequencyPagePutsBackARefusedChange) {
  setState(R"("freq":1)");
  powerfrequencySet page(dev, nullptr);
  page.show();
  settle();
  // radioButton is 50 Hz and radioButton_2 60 Hz; frequency 1 checks the latter.
  auto *fifty = child<QRadioButton>(&page, "radioButton");
  auto *sixty = child<QRadioButton>(&page, "radioButton_2");
  EXPECT_TRUE(sixty->isChecked());
  fault("code", "SetPowerfreq");
  boxSeen seen;
  {
    modalScript script;
    script.box(QMessageBox::Ok, &seen);
    fifty->click();
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  clearFault();
  EXPECT_TRUE(sixty->isChecked()) << "60 Hz stays, as on the device";
  EXPECT_EQ(seen.text, QStringLiteral("Failed"));
  // Without the fault the same click goes through and the camera holds 0.
  fifty->click();
  settle();
  EXPECT_EQ(int(state()["freq"].num()), 0);
}

TEST_F(SettingsPages, FlipAndFrequencyPagesFollowTheDevicesLogin) {
  setState(R"("flip":1,"freq":0)");
  flipScreenSetting flip(dev, nullptr);
  powerfrequencySet freq(dev, nullptr);
  const struct {
    QWidget *page;
    const char *slot, *method;
  } pages[] = {{&flip, "onDeviceLogined", "GetFlip"}, {&freq, "onLogined", "GetPowerfreq"}};
  for (auto p : pages) {
    SCOPED_TRACE(p.method);
    p.page->show();
    settle();
    const int reads = count(p.method);
    // A logout notice disables the page.
    ASSERT_TRUE(QMetaObject::invokeMethod(p.page, p.slot, Q_ARG(bool, false)));
    EXPECT_FALSE(p.page->isEnabled()) << "logged out: disabled";
    ASSERT_TRUE(QMetaObject::invokeMethod(p.page, p.slot, Q_ARG(bool, true)));
    settle();
    EXPECT_FALSE(p.page->isEnabled()) << "nothing enables the page again";
    EXPECT_EQ(count(p.method), reads + 1) << "logged in while shown: read again";
    p.page->hide();
    // Once hidden, a login notice starts no read; the count stays one above the baseline.
    ASSERT_TRUE(QMetaObject::invokeMethod(p.page, p.slot, Q_ARG(bool, true)));
    settle();
    EXPECT_EQ(count(p.method), reads + 1) << "a hidden page reads nothing";
  }
  // The camera's flip 1 and frequency 0 show as radioButton_2 and radioButton.
  EXPECT_TRUE(child<QRadioButton>(&flip, "radioButton_2")->isChecked());
  EXPECT_TRUE(child<QRadioButton>(&freq, "radioButton")->isChecked());
}

TEST_F(SettingsPages, InitializationPageRestartsAfterTheQuestion) {
  InitializationCFG page(dev, nullptr);
  page.show();
  const int before = int(state()["reboots"].num());
  {
    modalScript script;
    // Cancel answers the first question; Ok answers the second question and Ok the result box, so
    // only one restart is sent.
    script.box(QMessageBox::Cancel).box(QMessageBox::Ok).box(QMessageBox::Ok);
    child<QPushButton>(&page, "pushButton")->click();  // cancelled
    child<QPushButton>(&page, "pushButton")->click();  // confirmed
    EXPECT_TRUE(waitFor([&] { return script.done(); }));
  }
  EXPECT_EQ(int(state()["reboots"].num()), before + 1);
}

}  // namespace
