/*
 * A test-only remote control that accepts connections on a local socket, reads newline-terminated
 * JSON objects and writes one compact JSON answer per line. handle() looks up "cmd" in a table of
 * handlers and, depending on the entry's target kind, first resolves a widget through select().
 * select() scans either every widget or the subtree of the active modal or active window, and
 * prefers a visible match over a hidden one. Handlers that act on the GUI queue their action with
 * a zero-delay single shot, so the answer is written before the action runs; QPointer guards drop
 * the action if the widget is destroyed first. audio_devices swaps the audio device factories for
 * a counting sink and a silent source, whose counters live in a file-scope struct.
 */
#include "automation/automation.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QAbstractScrollArea>
#include <QToolTip>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

#include "automation/clippedtexts.h"
#include "core/hub/camsdata.h"
#include "core/kit/applog.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "live/playwidget.h"

// QtGui's entries for mouse and key input as the window system delivers them (what QTest
// uses).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text = QString(), bool autorep = false, ushort count = 1);

namespace {

// Every failure answer has this shape, with "ok" false and a human-readable reason under "error";
// handlers return it directly.
QJsonObject fail(const QString &why) { return {{"ok", false}, {"error", why}}; }

// Returns the text of the first matching widget kind; a combo box gives its current item. Any
// other widget gives an empty string, so a "caption" selector can never match it.
QString widgetText(QWidget *w) {
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  if (auto *box = qobject_cast<QMessageBox *>(w)) return box->text();
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
  if (auto *t = qobject_cast<QTextEdit *>(w)) return t->toPlainText();
  if (auto *t = qobject_cast<QPlainTextEdit *>(w)) return t->toPlainText();
  return QString();
}

// The text a label shows, without its markup.
QString plainText(const QString &text) {
  QString out = text;
  // Drops every run from '<' to the next '>', so "<b>Save</b> now" becomes "Save now". Entities
  // such as "&amp;" are left as they are.
  out.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  return out.trimmed();
}

// A widget's name for selectors: its objectName, and ":<key>" when it publishes the
// dynamic property "automationKey" (one of many cards of one form, picked by its device).
QString selectorName(QWidget *w) {
  // With objectName "card" and automationKey "cam7" this gives "card:cam7"; without the property
  // it gives just "card".
  const QString key = w->property("automationKey").toString();
  return key.isEmpty() ? w->objectName() : w->objectName() + QLatin1Char(':') + key;
}

// Accepts either form, so "card" matches every card and "card:cam7" matches only the one with that
// key.
bool named(QWidget *w, const QString &name) { return w->objectName() == name || selectorName(w) == name; }

// The walk starts at w itself, so a widget that carries the window name counts as being under it.
bool underRoot(QWidget *w, const QString &window) {
  for (QWidget *p = w; p; p = p->parentWidget())
    if (named(p, window)) return true;
  return false;
}

// Builds the answer for find and read; "text" is raw and "plain" is the same text without markup.
QJsonObject describe(QWidget *w) {
  QJsonObject o{{"ok", true},
                {"found", true},
                {"class", QString::fromLatin1(w->metaObject()->className())},
                {"name", selectorName(w)},
                {"visible", w->isVisible()},
                {"enabled", w->isEnabled()},
                {"text", widgetText(w)},
                {"plain", plainText(widgetText(w))},
                {"title", w->window()->windowTitle()},
                {"is_window", w->isWindow()},
                {"full_screen", w->isWindow() && w->isFullScreen()},
                {"tooltip", w->toolTip()}};
  if (auto *b = qobject_cast<QAbstractButton *>(w)) o.insert("checked", b->isChecked());
  if (auto *e = qobject_cast<QLineEdit *>(w)) o.insert("placeholder", e->placeholderText());
  if (auto *slider = qobject_cast<QAbstractSlider *>(w)) {
    o.insert("value", slider->value());
    o.insert("range", QJsonArray{slider->minimum(), slider->maximum()});
  }
  if (auto *l = qobject_cast<QLabel *>(w)) {
    // Takes the pixmap by value; a label without a picture gives a null pixmap, and then no
    // "pixmap" key is added.
    const QPixmap pm = l->pixmap(Qt::ReturnByValue);
    if (!pm.isNull()) o.insert("pixmap", QJsonArray{pm.width(), pm.height()});
  }
  // The geometry is in global screen coordinates: the widget's top-left corner mapped to the
  // screen, plus its own size.
  const QRect g(w->mapToGlobal(QPoint(0, 0)), w->size());
  o.insert("geometry", QJsonArray{g.x(), g.y(), g.width(), g.height()});
  // The state a widget publishes as dynamic properties (a message's "pictureShown", ...).
  QJsonObject props;
  for (const QByteArray &name : w->dynamicPropertyNames()) {
    if (name.startsWith("_q_")) continue;  // Qt's own
    const QJsonValue v = QJsonValue::fromVariant(w->property(name.constData()));
    // Properties whose value converts to a null or undefined JSON value are left out.
    if (!v.isUndefined() && !v.isNull()) props.insert(QString::fromLatin1(name), v);
  }
  if (!props.isEmpty()) o.insert("properties", props);
  return o;
}

// The test-only sound devices: a sink that counts what the program plays and a
// microphone that records silence. GUI thread.
struct recordedSound {
  // Reset only by audio_devices with mode "record"; all other commands only read them.
  int opens = 0, closes = 0;
  qint64 bytes = 0;
  // Counted as the absolute value of a 16-bit sample above 512, so near-silent noise does not
  // count.
  qint64 loudSamples = 0;  // samples above a whisper: the camera's tone, not silence
};
// Shared by countingSink, which writes it, and cmdAudioDevices, which resets and reports it;
// everything runs on the GUI thread.
recordedSound g_sound;

class countingSink : public audioSink {
 public:
  // Opening always succeeds, so playback proceeds and each open is counted.
  bool open(QString *) override {
    ++g_sound.opens;
    return true;
  }
  // Treats the buffer as signed 16-bit samples in host byte order. A 4-byte buffer holds 2
  // samples; an odd trailing byte adds to "bytes" but is never checked as a sample.
  void write(const QByteArray &pcm) override {
    g_sound.bytes += pcm.size();
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    for (int i = 0; i < pcm.size() / 2; ++i)
      if (s[i] > 512 || s[i] < -512) ++g_sound.loudSamples;
  }
  void close() override { ++g_sound.closes; }
};

// Starting always succeeds and reading always yields no bytes, so capture runs without producing
// any data.
class silentSource : public audioSource {
 public:
  using audioSource::audioSource;
  bool start(QString *) override { return true; }
  QByteArray readAll() override { return {}; }
  void stop() override {}
};

}  // namespace

// An unset or empty variable gives null without creating anything. A server that failed to listen
// is deleted, so the caller only ever holds one that is listening.
automationServer *automationServer::startFromEnvironment(QObject *parent) {
  const QString path = qEnvironmentVariable("ORVA_AUTOMATION");
  if (path.isEmpty()) return nullptr;
  auto *server = new automationServer(path, parent);
  if (!server->isListening()) {
    delete server;
    return nullptr;
  }
  return server;
}

automationServer::automationServer(const QString &path, QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
  // Restricts the socket to the user who owns the process.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  // Listen under a name of our own and move it into place: a copy that ends after a
  // restart removes only that name when its server closes, never the socket its
  // successor already put at the shared path.
  const QString own = path + QStringLiteral(".%1").arg(::getpid());
  // Clears any stale socket file left under that private name, so listen() does not fail on it.
  QLocalServer::removeServer(own);
  // If either listening or the rename fails, the server is closed and no connection handler is
  // attached, so isListening() reports false and startFromEnvironment discards the server.
  if (!m_server->listen(own) ||
      ::rename(QFile::encodeName(own).constData(), QFile::encodeName(path).constData()) != 0) {
    qCWarning(lcAutomation) << "cannot listen on" << path << m_server->errorString();
    m_server->close();
    return;
  }
  qCDebug(lcAutomation) << "listening on" << path;
  connect(m_server, &QLocalServer::newConnection, this, &automationServer::onConnection);
}

bool automationServer::isListening() const { return m_server->isListening(); }

// Accepts every pending connection in one pass. Each socket deletes itself once it disconnects,
// and its readyRead handler answers lines as they arrive.
void automationServer::onConnection() {
  while (QLocalSocket *s = m_server->nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadable(s); });
  }
}

// Answers every complete line that is buffered. A partial line stays in the socket until more data
// arrives.
void automationServer::onReadable(QLocalSocket *socket) {
  while (socket->canReadLine()) {
    const QByteArray line = socket->readLine(1 << 20).trimmed();
    // Blank lines get no answer at all, not even a failure.
    if (line.isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // A parse error and valid JSON that is not an object, such as an array, both get the same
    // failure. The parse error details are not reported.
    const QJsonObject answer = doc.isObject() ? handle(doc.object()) : fail(QStringLiteral("not a JSON object"));
    // The newline lets the client read one answer per line, matching the request framing.
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
  }
  // A line that never ends is not kept forever.
  if (socket->bytesAvailable() > (1 << 20)) socket->abort();
}

// Reads four optional keys. With "@modal" or "@active" the search covers only that window and its
// descendants, while any other value searches every widget in the application.
QWidget *automationServer::select(const QJsonObject &sel, QString *why) {
  const QString window = sel.value("window").toString();
  const QString name = sel.value("name").toString();
  const QString text = sel.value("caption").toString();
  const QString cls = sel.value("class").toString();
  QList<QWidget *> pool;
  if (window == QLatin1String("@modal") || window == QLatin1String("@active")) {
    QWidget *root =
        window == QLatin1String("@modal") ? QApplication::activeModalWidget() : QApplication::activeWindow();
    if (!root) {
      if (why) *why = QStringLiteral("no %1 window").arg(window);
      return nullptr;
    }
    // The root is placed first, so with no other criteria the window itself is the first
    // candidate.
    pool << root << root->findChildren<QWidget *>();
  } else {
    pool = QApplication::allWidgets();
  }
  // The first hidden match is kept as a fallback and is used only if no visible widget matches.
  QWidget *hidden = nullptr;
  for (QWidget *w : qAsConst(pool)) {
    // A named window requires the widget to be that window or to lie under it. Names starting with
    // '@' skip this check because the pool is already restricted.
    if (!window.isEmpty() && !window.startsWith(QLatin1Char('@')) && !underRoot(w, window)) continue;
    if (!name.isEmpty() && !named(w, name)) continue;
    // The check uses the meta-object's class name, so "QAbstractButton" matches every kind of
    // button.
    if (!cls.isEmpty() && !w->inherits(cls.toLatin1().constData())) continue;
    if (!text.isEmpty()) {
      const QString t = widgetText(w);
      // A caption matches the raw text, the text without markup, or the text without mnemonic
      // ampersands, so a button labelled "&Save" matches "Save".
      if (t != text && plainText(t) != text && QString(t).remove(QLatin1Char('&')) != text) continue;
    }
    // When only a window is given, the widget must carry that name itself. So {"window":"main"}
    // picks "main" and not its first child.
    if (name.isEmpty() && text.isEmpty() && cls.isEmpty() && !window.startsWith(QLatin1Char('@')) && !named(w, window))
      continue;
    // Matches are tried in pool order, and the first visible one wins straight away.
    if (w->isVisible()) return w;
    if (!hidden) hidden = w;
  }
  // When only a hidden match exists it is returned and why is left unset; when nothing matches,
  // the result is null and why gives the reason.
  if (!hidden && why) *why = QStringLiteral("no widget matches");
  return hidden;
}

namespace {

// ---- the commands: one handler each; the table below maps the names to them ----

// What a command needs of the selector: nothing, the widget if there is one, or a widget.
enum class Target { None, Optional, Required };
// w and why: the selected widget (null when none matched) and why none did.
using Handler = QJsonObject (*)(const QJsonObject &c, QWidget *w, const QString &why);

// The pid lets a test confirm which process it is driving.
QJsonObject cmdPing(const QJsonObject &, QWidget *, const QString &) {
  return {{"ok", true}, {"pid", qint64(::getpid())}};
}

// The names of the visible widgets of a class under a window, in creation order.
QJsonObject cmdList(const QJsonObject &c, QWidget *, const QString &) {
  const QString window = c.value("window").toString();
  const QString cls = c.value("class").toString();
  // A class is mandatory, while the window is optional.
  if (cls.isEmpty()) return fail(QStringLiteral("give a class"));
  const QByteArray property = c.value("property").toString().toLatin1();
  QJsonArray names, values;
  for (QWidget *w : QApplication::allWidgets()) {
    if (!w->isVisible() || !w->inherits(cls.toLatin1().constData())) continue;
    if (!window.isEmpty() && !underRoot(w, window)) continue;
    names.append(selectorName(w));
    // "values" runs parallel to "names": entry i holds the property of widget i, or null when that
    // widget lacks the property.
    if (!property.isEmpty()) values.append(QJsonValue::fromVariant(w->property(property.constData())));
  }
  QJsonObject o{{"ok", true}, {"names", names}};
  if (!property.isEmpty()) o.insert("values", values);
  return o;
}

// Lists only visible top-level widgets. The active and modal fields are empty strings when no such
// window exists.
QJsonObject cmdWindows(const QJsonObject &, QWidget *, const QString &) {
  QJsonArray list;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    list.append(QJsonObject{{"name", w->objectName()},
                            {"class", QString::fromLatin1(w->metaObject()->className())},
                            {"title", w->windowTitle()},
                            {"text", widgetText(w)},
                            {"modal", w->isModal()}});
  }
  QWidget *active = QApplication::activeWindow();
  QWidget *modal = QApplication::activeModalWidget();
  return {{"ok", true},
          {"windows", list},
          {"active", active ? active->objectName() : QString()},
          {"active_class", active ? QString::fromLatin1(active->metaObject()->className()) : QString()},
          {"modal", modal ? modal->objectName() : QString()},
          {"modal_class", modal ? QString::fromLatin1(modal->metaObject()->className()) : QString()},
          {"modal_text", modal ? widgetText(modal) : QString()},
          {"modal_title", modal ? modal->windowTitle() : QString()}};
}

// The window of the selected widget when the command names one, else every visible
// top-level window. False (with why) when the named widget is not there.
bool windowsOf(const QJsonObject &c, QList<QWidget *> *tops, QString *why) {
  // The presence of either key is enough, even with an empty value; after that the selector must
  // match or the caller fails with select's reason.
  if (c.contains("name") || c.contains("window")) {
    QWidget *w = automationServer::select(c, why);
    if (!w) return false;
    *tops << w->window();
  } else {
    // With no selector, every visible top-level widget is searched.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) *tops << w;
  }
  return true;
}

// The texts not shown whole in the selected widget's window, or in every visible window.
QJsonObject cmdClipped(const QJsonObject &c, QWidget *, const QString &) {
  QList<QWidget *> tops;
  QString why;
  // Each clippedText is copied field by field; "count" is simply the length of the list.
  if (!windowsOf(c, &tops, &why)) return fail(why);
  QJsonArray list;
  for (QWidget *top : qAsConst(tops))
    for (const clippedText &t : clippedTexts(top))
      list.append(QJsonObject{
          {"widget", t.widget}, {"text", t.text}, {"needed", t.needed}, {"room", t.room}, {"vertical", t.vertical}});
  return {{"ok", true}, {"clipped", list}, {"count", list.size()}};
}

// Every text shown now: of the visible widgets of every visible window (or of one).
QJsonObject cmdTexts(const QJsonObject &c, QWidget *, const QString &) {
  QList<QWidget *> tops;
  QString why;
  if (!windowsOf(c, &tops, &why)) return fail(why);
  QJsonArray list;
  for (QWidget *top : qAsConst(tops)) {
    // The window itself comes first, followed by all of its descendants at any depth.
    QList<QWidget *> all{top};
    all += top->findChildren<QWidget *>();
    for (QWidget *w : qAsConst(all)) {
      if (!w->isVisible()) continue;
      auto *e = qobject_cast<QLineEdit *>(w);
      // Line edits that mask their input, such as password fields, are skipped so their contents
      // are never reported.
      if (e && e->echoMode() != QLineEdit::Normal) continue;
      const QString text = plainText(widgetText(w)).remove(QLatin1Char('&'));
      // Texts that are empty after stripping are skipped. A message box that is itself a window is
      // skipped too, although its children are still walked.
      if (text.trimmed().isEmpty() || (w->isWindow() && qobject_cast<QMessageBox *>(w))) continue;
      list.append(QJsonObject{{"window", top->objectName()},
                              {"widget", w->objectName()},
                              {"class", QString::fromLatin1(w->metaObject()->className())},
                              {"button", qobject_cast<QAbstractButton *>(w) != nullptr},
                              {"text", text}});
    }
  }
  return {{"ok", true}, {"texts", list}};
}

QJsonObject cmdTooltip(const QJsonObject &, QWidget *, const QString &) {
  return {{"ok", true}, {"visible", QToolTip::isVisible()}, {"text", QToolTip::text()}};
}

QJsonObject cmdSession(const QJsonObject &, QWidget *, const QString &) {
  // Reads the process-wide current hub; when none exists yet, the command fails instead of
  // reporting defaults.
  camsData *hub = camsData::m_currentData;
  if (!hub) return fail(QStringLiteral("no session hub"));
  const QImage avatar = hub->getUserImage().toImage();
  QJsonObject o{{"ok", true},
                {"logined", hub->isLogined()},
                {"user", hub->getUserName()},
                {"like_name", hub->getLikeName()},
                {"sign", hub->getSignInfo()},
                {"address_ready", hub->addressReady()},
                {"avatar_width", avatar.width()},
                {"avatar_height", avatar.height()},
                {"avatar_file", hub->userAvatarPath(hub->getUserName())}};
  // The alpha values are read only for a non-null image. For a 64x64 avatar they come from pixel
  // (0,0) and pixel (32,32).
  if (!avatar.isNull()) {
    o.insert("avatar_corner_alpha", qAlpha(avatar.pixel(0, 0)));
    o.insert("avatar_centre_alpha", qAlpha(avatar.pixel(avatar.width() / 2, avatar.height() / 2)));
  }
  return o;
}

QJsonObject cmdFileDialog(const QJsonObject &c, QWidget *, const QString &) {
  // Works only while the active modal widget is a Qt file dialog; any other modal state fails.
  auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
  if (!dialog) return fail(QStringLiteral("no file dialog"));
  const QString path = c.value("path").toString();
  QPointer<QFileDialog> guard(dialog);
  // Queued so this answer goes out before accept() ends the dialog's modal loop. The guard skips
  // everything if the dialog has closed in the meantime.
  QTimer::singleShot(0, dialog, [guard, path] {
    if (!guard) return;
    guard->selectFile(path);
    // The dialog's own name field takes the whole path, wherever the dialog stands.
    if (auto *name = guard->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) name->setText(path);
    QMetaObject::invokeMethod(guard, "accept");
  });
  return {{"ok", true}};
}

// The active message box by its standard button, whatever its caption reads.
QJsonObject cmdAnswer(const QJsonObject &c, QWidget *, const QString &) {
  auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  if (!box) return fail(QStringLiteral("no message box"));
  const QString which = c.value("button").toString();
  // Any value other than "Cancel", including a missing one, means the Ok button.
  QAbstractButton *b = box->button(which == QLatin1String("Cancel") ? QMessageBox::Cancel : QMessageBox::Ok);
  // Fails when the box lacks that standard button, even if it has one with a similar caption.
  if (!b) return fail(QStringLiteral("the box has no such button"));
  QPointer<QAbstractButton> guard(b);
  QTimer::singleShot(0, b, [guard] {
    if (guard) guard->click();
  });
  return {{"ok", true}};
}

QJsonObject cmdScreenshot(const QJsonObject &c, QWidget *, const QString &) {
  const QString path = c.value("path").toString();
  if (path.isEmpty()) return fail(QStringLiteral("no path"));
  QPixmap shot;
  // With selector keys, grabs the selected widget itself. Otherwise grabs the whole primary
  // screen, and if there is no primary screen the picture stays null and saving fails.
  if (c.contains("name") || c.contains("window")) {
    QString why;
    QWidget *w = automationServer::select(c, &why);
    if (!w) return fail(why);
    shot = w->grab();
  } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
    shot = screen->grabWindow(0);
  }
  // Always written as PNG, whatever extension the path has.
  if (shot.isNull() || !shot.save(path, "PNG")) return fail(QStringLiteral("cannot save the picture"));
  return {{"ok", true}, {"width", shot.width()}, {"height", shot.height()}};
}

QJsonObject cmdAudioDevices(const QJsonObject &c, QWidget *, const QString &) {
  const QString mode = c.value("mode").toString();
  if (mode == QLatin1String("record")) {
    // Resets the counters before installing the factories, so an answer to "record" reports zeros.
    g_sound = recordedSound();
    audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new countingSink); });
    audioDevices::setSourceFactory([](QObject *parent) { return new silentSource(parent); });
  } else if (mode == QLatin1String("system")) {
    // Empty factories are installed to select the system devices again; the counters keep their
    // last values.
    audioDevices::setSinkFactory({});
    audioDevices::setSourceFactory({});
  } else if (!mode.isEmpty()) {
    return fail(QStringLiteral("unknown mode"));
  }
  return {{"ok", true},
          {"opens", g_sound.opens},
          {"closes", g_sound.closes},
          {"bytes", double(g_sound.bytes)},
          {"loud_samples", double(g_sound.loudSamples)}};
}

QJsonObject cmdTile(const QJsonObject &, QWidget *w, const QString &why) {
  auto *tile = qobject_cast<playwidget *>(w);
  // With no matching widget this returns select's reason; with a widget of another kind it returns
  // "not a tile".
  if (!tile) return fail(w ? QStringLiteral("not a tile") : why);
  decodeWidget *surface = tile->surface();
  const decodeWidget::surfaceStats st = surface->stats();
  return {{"ok", true},
          {"playing", tile->isPlaying() && !tile->isStarting()},
          {"starting", tile->isStarting()},
          {"device", tile->m_device ? tile->m_device->m_devID : QString()},
          {"sound_on", tile->isSoundOn()},
          {"talking", tile->isTalking()},
          {"frames", double(surface->frames())},
          {"audio_frames", double(surface->audioFrames())},
          {"decoded", double(st.decoded)},
          {"displayed", double(st.displayed)},
          {"dropped", double(st.dropped)},
          {"output_open", surface->hasOutputDevice()},
          {"channels", QJsonArray::fromVariantList([surface] {
             // Copies the channel numbers into a variant list so they can become a JSON array.
             QVariantList l;
             for (int ch : surface->channelList()) l << ch;
             return l;
           }())},
          {"full_view", surface->isFullView()},
          {"full_view_channel", surface->fullViewChannel()},
          {"latest_channel", surface->latestChannel()},
          {"recording", surface->isRecording()},
          {"recording_file", surface->recordingFile()},
          {"status", surface->status()},
          {"reconnecting", tile->reconnectPending()}};
}

QJsonObject cmdFind(const QJsonObject &, QWidget *w, const QString &) {
  // A selector that matches nothing is a success with "found" false, not an error; a hidden match
  // is still described.
  if (!w) return {{"ok", true}, {"found", false}};
  return describe(w);
}

QJsonObject cmdSetText(const QJsonObject &c, QWidget *w, const QString &) {
  const QString text = c.value("text").toString();
  // Applied at once rather than queued, so any signals the change emits run before the answer is
  // written.
  if (auto *e = qobject_cast<QLineEdit *>(w)) {
    e->setText(text);
  } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
    t->setPlainText(text);
  } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
    t->setPlainText(text);
  } else if (auto *b = qobject_cast<QComboBox *>(w)) {
    b->setCurrentText(text);
  } else {
    return fail(QStringLiteral("no text field"));
  }
  return {{"ok", true}};
}

QJsonObject cmdSetChecked(const QJsonObject &c, QWidget *w, const QString &) {
  auto *b = qobject_cast<QAbstractButton *>(w);
  if (!b) return fail(QStringLiteral("not a button"));
  // A missing "checked" key reads as false.
  b->setChecked(c.value("checked").toBool());
  return {{"ok", true}};
}

QJsonObject cmdClick(const QJsonObject &, QWidget *w, const QString &) {
  QPointer<QWidget> guard(w);
  if (auto *b = qobject_cast<QAbstractButton *>(w)) {
    // A disabled or hidden button is refused here and not left to fail silently in the queued
    // click.
    if (!b->isEnabled() || !b->isVisible()) return fail(QStringLiteral("the button is disabled or hidden"));
    QTimer::singleShot(0, b, [guard] {
      if (auto *button = qobject_cast<QAbstractButton *>(guard.data())) button->click();
    });
    return {{"ok", true}};
  }
  if (auto *l = qobject_cast<QLabel *>(w)) {
    // Uses the first href in the label's text; for '<a href="retry">Retry</a>' the queued call
    // emits linkActivated("retry").
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(l->text());
    if (!m.hasMatch()) return fail(QStringLiteral("the label has no link"));
    const QString href = m.captured(1);
    QTimer::singleShot(0, l, [guard, href] {
      if (auto *label = qobject_cast<QLabel *>(guard.data())) emit label->linkActivated(href);
    });
    return {{"ok", true}};
  }
  return fail(QStringLiteral("not clickable"));
}

QJsonObject cmdHover(const QJsonObject &c, QWidget *w, const QString &) {
  // Sent synchronously to the widget alone; the real pointer does not move.
  QEvent e(c.value("leave").toBool() ? QEvent::Leave : QEvent::Enter);
  QApplication::sendEvent(w, &e);
  return {{"ok", true}};
}

QJsonObject cmdMouse(const QJsonObject &c, QWidget *w, const QString &) {
  const QString action = c.value("action").toString();
  // Any other action, including a missing one, fails before anything is queued.
  if (action != QLatin1String("double") && action != QLatin1String("click") && action != QLatin1String("move"))
    return fail(QStringLiteral("action: double, click or move"));
  // Missing coordinates default to the widget's middle: a 200x100 widget is hit at (100, 50).
  const QPoint at(c.value("x").toInt(w->width() / 2), c.value("y").toInt(w->height() / 2));
  QPointer<QWidget> guard(w);
  QTimer::singleShot(0, w, [guard, action, at] {
    // Does nothing if the widget is gone or if its window has no native window yet.
    if (!guard || !guard->window()->windowHandle()) return;
    QWindow *win = guard->window()->windowHandle();
    // The window system entry takes coordinates relative to the top-level window, plus the global
    // ones.
    const QPointF local = win->mapFromGlobal(guard->mapToGlobal(at));
    const QPointF global = guard->mapToGlobal(at);
    // Times a few milliseconds apart: two presses make a double click, as the window
    // system's own would.
    static ulong stamp = 0;
    // Each command starts at least 1000 ms after the previous one, so separate clicks never merge
    // into a double click. With stamp 5000 and a clock of 3000 the result is 6000; the mask keeps
    // the value within int range.
    stamp = qMax<ulong>(stamp + 1000, ulong(QDateTime::currentMSecsSinceEpoch() & 0x3fffffff));
    // Each event advances the time by 10 ms, so the two presses of "double" are 20 ms apart. The
    // button is left for presses and releases and none for moves.
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
      qt_handleMouseEvent(win, local, global, held, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type,
                          Qt::NoModifier, int(stamp += 10));
    };
    // The pointer moves over the point first, so the widget there receives the press as though the
    // mouse had been moved to it.
    send(QEvent::MouseMove, Qt::NoButton);
    if (action == QLatin1String("move")) return;
    for (int i = action == QLatin1String("double") ? 2 : 1; i > 0; --i) {
      send(QEvent::MouseButtonPress, Qt::LeftButton);
      send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
  });
  return {{"ok", true}};
}

QJsonObject cmdKey(const QJsonObject &c, QWidget *w, const QString &) {
  const QString key = c.value("key").toString();
  // Only these three keys are known; any other name, including a missing one, maps to 0 and fails.
  const int code = key == QLatin1String("Escape")   ? Qt::Key_Escape
                   : key == QLatin1String("Return") ? Qt::Key_Return
                   : key == QLatin1String("Enter")  ? Qt::Key_Enter
                                                    : 0;
  if (!code) return fail(QStringLiteral("unknown key"));
  QPointer<QWidget> guard(w);
  // This path reaches the top-level window through the window system, so shortcuts see the key;
  // the other path sends it straight to the widget.
  if (c.value("window_system").toBool()) {
    // Through the window system's input, as a keyboard gives it: shortcuts see it.
    QTimer::singleShot(0, w, [guard, code] {
      if (!guard || !guard->window()->windowHandle()) return;
      QWindow *win = guard->window()->windowHandle();
      qt_handleKeyEvent(win, QEvent::KeyPress, code, Qt::NoModifier);
      qt_handleKeyEvent(win, QEvent::KeyRelease, code, Qt::NoModifier);
    });
    return {{"ok", true}};
  }
  QTimer::singleShot(0, w, [guard, code] {
    if (!guard) return;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(guard, &press);
    // Checked again because handling the press, for example Escape closing a dialog, can destroy
    // the widget.
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QApplication::sendEvent(guard, &release);
  });
  return {{"ok", true}};
}

QJsonObject cmdSelect(const QJsonObject &c, QWidget *w, const QString &) {
  auto *box = qobject_cast<QComboBox *>(w);
  if (!box) return fail(QStringLiteral("not a combo box"));
  // A missing index defaults to -2 and is rejected. Index -1 is allowed and clears the selection;
  // with 3 items, -1 to 2 are accepted.
  const int index = c.value("index").toInt(-2);
  if (index < -1 || index >= box->count()) return fail(QStringLiteral("no such item"));
  QPointer<QComboBox> guard(box);
  QTimer::singleShot(0, box, [guard, index] {
    if (guard) guard->setCurrentIndex(index);
  });
  return {{"ok", true}};
}

// A scroll area takes the turn on its viewport, as the mouse gives it.
QJsonObject cmdWheel(const QJsonObject &c, QWidget *w, const QString &) {
  QWidget *target = w;
  if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) target = area->viewport();
  // The default of -120 is one notch towards the user. It is sent as the vertical angle delta with
  // no pixel delta, at the centre of the target.
  const int delta = c.value("delta").toInt(-120);
  QPointer<QWidget> guard(target);
  QTimer::singleShot(0, target, [guard, delta] {
    if (!guard) return;
    const QPoint at = guard->rect().center();
    QWheelEvent e(QPointF(at), QPointF(guard->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(guard, &e);
  });
  return {{"ok", true}};
}

QJsonObject cmdInvoke(const QJsonObject &c, QWidget *w, const QString &) {
  const QByteArray method = c.value("method").toString().toLatin1();
  const QJsonArray args = c.value("args").toArray();
  // Accepts at most two arguments; each one is converted with toString(), so a JSON value that is
  // not a string arrives as an empty string.
  if (method.isEmpty() || args.size() > 2) return fail(QStringLiteral("bad method or arguments"));
  QPointer<QWidget> guard(w);
  const QString a0 = args.size() > 0 ? args.at(0).toString() : QString();
  const QString a1 = args.size() > 1 ? args.at(1).toString() : QString();
  const int n = args.size();
  // The call is queued, so the answer is already "ok" by the time it runs; a method that cannot be
  // found, or whose signature does not match, is only logged.
  QTimer::singleShot(0, w, [guard, method, a0, a1, n] {
    if (!guard) return;
    bool done = false;
    if (n == 0)
      done = QMetaObject::invokeMethod(guard, method.constData());
    else if (n == 1)
      done = QMetaObject::invokeMethod(guard, method.constData(), Q_ARG(QString, a0));
    else
      done = QMetaObject::invokeMethod(guard, method.constData(), Q_ARG(QString, a0), Q_ARG(QString, a1));
    if (!done) qCWarning(lcAutomation) << "cannot invoke" << method;
  });
  return {{"ok", true}};
}

struct Command {
  // Compared exactly against the request's "cmd"; "find" and "read" share the same handler.
  const char *name;
  // Decides whether handle() runs select() first, and whether a missing widget is passed on to the
  // handler or answered as a failure.
  Target target;
  Handler run;
};

// Every command the server knows (automation.h says what each takes and answers).
const Command kCommands[] = {
    {"ping", Target::None, cmdPing},
    {"list", Target::None, cmdList},
    {"windows", Target::None, cmdWindows},
    {"clipped", Target::None, cmdClipped},
    {"texts", Target::None, cmdTexts},
    {"tooltip", Target::None, cmdTooltip},
    {"session", Target::None, cmdSession},
    {"file_dialog", Target::None, cmdFileDialog},
    {"answer", Target::None, cmdAnswer},
    {"screenshot", Target::None, cmdScreenshot},
    {"audio_devices", Target::None, cmdAudioDevices},
    {"tile", Target::Optional, cmdTile},
    {"find", Target::Optional, cmdFind},
    {"read", Target::Optional, cmdFind},
    {"set_text", Target::Required, cmdSetText},
    {"set_checked", Target::Required, cmdSetChecked},
    {"click", Target::Required, cmdClick},
    {"hover", Target::Required, cmdHover},
    {"mouse", Target::Required, cmdMouse},
    {"key", Target::Required, cmdKey},
    {"select", Target::Required, cmdSelect},
    {"wheel", Target::Required, cmdWheel},
    {"invoke", Target::Required, cmdInvoke},
};

}  // namespace

QJsonObject automationServer::handle(const QJsonObject &c) {
  const QString cmd = c.value("cmd").toString();
  const Command *command = nullptr;
  // A linear search; the first entry whose name matches is used.
  for (const Command &k : kCommands) {
    if (cmd != QLatin1String(k.name)) continue;
    command = &k;
    break;
  }
  // Commands without a target never run a selector, even when the request contains selector keys.
  if (command && command->target == Target::None) return command->run(c, nullptr, QString());
  QString why;
  QWidget *w = select(c, &why);
  // The handler receives the widget, which may be null, together with select's reason, and
  // produces its own answer.
  if (command && command->target == Target::Optional) return command->run(c, w, why);
  // A widget command, or an unknown one: a selector that picks nothing is the answer first.
  if (!w) return fail(why);
  if (!command) return fail(QStringLiteral("unknown command"));
  return command->run(c, w, why);
}
