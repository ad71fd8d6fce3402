// Work-area figures, each against an anchor measured in the same run:
//  - from the account sign-in to the first page of ten devices painted in the work area,
//    against the bare library calls the same steps need (login, profile, one list page);
//  - from a double click on a LAN device to the device logged in on the LAN road, against a
//    bare LAN session start.
// Run by hand under the LAN namespace, with orva-sim built:
//   scripts/netns-run --lan build/bench/app/workarea_bench
// The program's widgets run offscreen; orva-sim's cloud runs in this namespace, its LAN
// cameras in the peer namespace.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <vector>

#include "benchapp.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "live/playwidget.h"
#include "netns.h"
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "simprocess.h"

namespace {

using namespace orvabench;

// Notes the first paint of a device card once the work area shows ten entries.
struct paintWatch : QObject {
  workwindow *work = nullptr;
  bool painted = false;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint && work && work->entries().size() == 10 && qobject_cast<showDevicePixmapWindow *>(o))
      painted = true;
    return false;
  }
};

orvatest::SimProcess &cloud() {
  static orvatest::SimProcess *sim = [] {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    auto *s = new orvatest::SimProcess(std::vector<std::string>{"--cloud-account", "bench@orvane.test:bench1234"});
    if (!s->start()) std::fprintf(stderr, "orva-sim: %s\n", s->error().c_str());
    for (int i = 0; i < 25; ++i)
      s->call("cloud.add_device",
              "{\"device_id\":\"BENCH" + std::to_string(100 + i) + "\",\"owner_name\":\"bench@orvane.test\"}");
    return s;
  }();
  return *sim;
}

void BM_SignInToFirstPagePainted(benchmark::State &st) {
  app("workarea_bench");
  if (!cloud().running()) {
    st.SkipWithError("orva-sim did not start");
    return;
  }
  std::vector<double> full, anchor, signIn, built;
  QWidget window;
  for (auto _ : st) {
    camsData hub(nullptr);
    if (!waitFor([&] { return hub.addressReady(); })) {
      st.SkipWithError("no service addresses");
      break;
    }
    // The anchor: the library calls the same path needs, without a window.
    {
      const auto t0 = Clock::now();
      char id[64] = {};
      UserInf info{};
      InfList *list = nullptr;
      if (COrvaLogIn("bench@orvane.test", "bench1234", "1", "ZH_CN", "1,2,1,1", id) != 0 ||
          COrvaUserInfo("bench@orvane.test", &info) != 0 || COrvaUserDevList(1, 1, 10, &list) != 0) {
        st.SkipWithError("the bare calls failed");
        break;
      }
      COrvaFreeUserDevList(&list);
      anchor.push_back(ms(t0, Clock::now()));
    }
    // The program: sign in, build and show the work area, first page painted.
    const auto t0 = Clock::now();
    QString error;
    if (!hub.login(QStringLiteral("bench@orvane.test"), QStringLiteral("bench1234"), error, &window)) {
      st.SkipWithError("sign-in failed");
      break;
    }
    signIn.push_back(ms(t0, Clock::now()));
    auto work = std::make_unique<workwindow>(camsData::m_currentData, nullptr);
    built.push_back(ms(t0, Clock::now()));
    work->resize(1280, 760);
    paintWatch watch;
    watch.work = work.get();
    qApp->installEventFilter(&watch);
    work->show();
    const bool shown = waitFor([&] { return watch.painted; });
    qApp->removeEventFilter(&watch);
    if (!shown) {
      st.SkipWithError("the first page was not painted");
      break;
    }
    full.push_back(ms(t0, Clock::now()));
    work.reset();
  }
  setFigures(st, full, anchor);
  st.counters["sign_in_median_ms"] = median(signIn);
  st.counters["built_median_ms"] = median(built);
}
BENCHMARK(BM_SignInToFirstPagePainted)->Unit(benchmark::kMillisecond)->Iterations(10);

orvatest::SimProcess &lanCameras() {
  static orvatest::SimProcess *sim = [] {
    orvatest::SimProcess::Options o;
    o.args = {"--no-cloud", "--camera-all", "--platform-device",
              "id=BENCHLAN,lan=" + orvatest::peerAddr() + ":9101,user=admin,pass=secret,responder=1"};
    if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
    auto *s = new orvatest::SimProcess(o);
    if (!s->start()) std::fprintf(stderr, "orva-sim (LAN): %s\n", s->error().c_str());
    return s;
  }();
  return *sim;
}

void BM_DoubleClickToLanLogin(benchmark::State &st) {
  app("workarea_bench");
  if (!orvatest::hasLanPeer() || !lanCameras().running()) {
    st.SkipWithError("run under scripts/netns-run --lan");
    return;
  }
  camsData hub(nullptr, false);
  hub.loadData();
  workwindow work(camsData::m_currentData, nullptr);
  work.resize(1280, 760);
  work.show();
  if (!waitFor([&] { return work.entries().size() == 1; })) {
    st.SkipWithError("the LAN search found nothing");
    return;
  }
  OrvaDeviceInfo *entry = work.entries().first();
  orvaDevice *device = entry->m_device;
  const QByteArray ip = QByteArray::fromStdString(orvatest::peerAddr());
  std::vector<double> full, anchor;
  for (auto _ : st) {
    // The anchor: a bare LAN session start on this thread.
    {
      const auto t0 = Clock::now();
      orvavideo_callback cb{};
      orvavideo *v = COrvaLocalInit(nullptr, "BENCHLAN", "admin", "secret", &cb, 0, 8000000);
      const int r = v ? COrvaStartLocalConn(v, ip.constData(), 9101) : -1;
      anchor.push_back(ms(t0, Clock::now()));
      if (v) COrvaClean(v);
      if (r != 0) {
        st.SkipWithError("the bare LAN start failed");
        break;
      }
    }
    // The program: the double click, the credentials dialog answered at once, the login.
    auto *answer = new QTimer;
    QObject::connect(answer, &QTimer::timeout, [answer] {
      auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!d) return;
      if (auto *pass = d->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))) pass->setText(QStringLiteral("secret"));
      answer->stop();
      answer->deleteLater();
      d->accept();
    });
    answer->start(0);
    const auto t0 = Clock::now();
    emit entry->doubleClicked();
    if (!waitFor([&] { return device->m_connected.load(); })) {
      st.SkipWithError("no LAN login");
      break;
    }
    full.push_back(ms(t0, Clock::now()));
    // Back to idle: the tile closes, the device logs out.
    for (playwidget *t : work.tiles())
      if (t) t->closePlay(true);
    device->unLogin();
    waitFor([&] { return lanCameras().call("camera.stats", R"({"id":"BENCHLAN"})").num("open_sessions") == 0; });
  }
  setFigures(st, full, anchor);
}
BENCHMARK(BM_DoubleClickToLanLogin)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
