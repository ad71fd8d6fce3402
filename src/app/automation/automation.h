// Remote control of the running program for end-to-end tests. Off by default: it exists
// only when the environment names a local socket, ORVA_AUTOMATION=<path>, which the
// program then listens on (owner only). One JSON object per line each way.
//
// Widgets are picked by a selector: "name" (objectName, or "objectName:key" for a widget
// whose dynamic property "automationKey" is key), optionally "window" (the
// name of the widget or of one of its ancestors; "@modal" the active modal window,
// "@active" the active window), "caption" (a button's or label's text) and "class" (a Qt class
// the widget inherits). Visible matches win over hidden ones.
//
//   {"cmd":"ping"}                          -> {"ok":true,"pid":N}
//   {"cmd":"windows"}                       -> visible top-level windows, the active and modal one
//   {"cmd":"list", "window", "class", ["property"]}  -> {"names", "values"}: the visible widgets
//                                           of the class under it (and that property of each)
//   {"cmd":"find", <selector>}              -> {"found":true,"class","visible","enabled","text",
//                                               "plain","checked","title","is_window","full_screen",
//                                               "tooltip",
//                                               "geometry":[x,y,w,h],
//                                               "pixmap":[w,h] (labels),
//                                               "properties":{the dynamic properties}}
//   {"cmd":"set_text", <selector>, "text"}  line edits, text edits, combo boxes
//   {"cmd":"set_checked", <selector>, "checked"}
//   {"cmd":"click", <selector>}             buttons (queued: a modal window it opens never
//                                           blocks the answer); a link label activates its
//                                           first link
//   {"cmd":"key", <selector>, "key":"Escape"|"Return"|"Enter", "window_system":false}
//                                           true: through the window system (shortcuts see it)
//   {"cmd":"hover", <selector>, "leave":false}  the pointer enters (or leaves) the widget
//   {"cmd":"select", <selector>, "index"}   picks a combo box item (queued)
//   {"cmd":"wheel", <selector>, "delta"}    a wheel turn (120 per notch, negative towards the
//                                           user) over the widget, or a scroll area's viewport
//   {"cmd":"invoke", <selector>, "method", "args":[text,...]}   a slot or invokable (queued)
//   {"cmd":"file_dialog", "path"}           chooses the file in the open file dialog
//   {"cmd":"answer", "button":"Ok"|"Cancel"} presses a button of the active message box
//   {"cmd":"tooltip"}                       -> {"visible","text"} of the tool tip
//   {"cmd":"clipped", [<selector>]}         -> {"clipped":[{widget,text,needed,room,vertical}],
//                                           "count"}: texts cut or elided in the selected
//                                           widget's window, or in every visible window
//   {"cmd":"screenshot", "path", [<selector>]}  a PNG of the widget's window, or of the screen
//   {"cmd":"session"}                       -> the session hub's account state and avatar
//   {"cmd":"audio_devices", "mode":"record"|"system"|""}
//                                           record: sound goes to a counting sink and talk
//                                           captures silence ("system": the computer's
//                                           devices again); -> {"opens","closes","bytes",
//                                           "loud_samples"} of the counting sink
//   {"cmd":"tile", <selector>}              -> a live tile's {"playing","starting","device",
//                                           "sound_on","talking","frames","audio_frames",
//                                           "decoded","displayed","dropped","output_open",
//                                           "channels":[..],"full_view","full_view_channel",
//                                           "latest_channel" (of the picture stored last),
//                                           "recording","recording_file","status" (the line
//                                           over its picture),"reconnecting"}
//   {"cmd":"texts", [<selector>]}           -> {"texts":[{window,widget,class,button,text}]}:
//                                           every text shown in the selected widget's window,
//                                           or in every visible window
//   {"cmd":"mouse", <selector>, "action":"double"|"click"|"move", "x", "y"}  the left button
//                                           through the window system at (x, y) of the widget
//                                           (default: its middle), as a mouse gives it: the
//                                           widget under the pointer gets it (queued)
// Every answer has "ok"; failures carry "error".
#pragma once

#include <QJsonObject>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QWidget;

class automationServer : public QObject {
  Q_OBJECT
 public:
  // Starts listening when ORVA_AUTOMATION is set; returns the server or null.
  static automationServer *startFromEnvironment(QObject *parent);

  automationServer(const QString &path, QObject *parent);
  bool isListening() const;

  // One command, answered (for tests in the same process).
  QJsonObject handle(const QJsonObject &command);
  // The widget a selector picks, or null.
  static QWidget *select(const QJsonObject &selector, QString *why = nullptr);

 private:
  void onConnection();
  void onReadable(QLocalSocket *socket);

  QLocalServer *m_server;
};
