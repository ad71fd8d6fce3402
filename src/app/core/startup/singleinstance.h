// One running copy of the program per user and executable.
//
// The first copy holds a lock file and listens on a local socket, both named after the
// executable's path and the user and kept in a folder the user owns with mode 0700 (checked):
// XDG_RUNTIME_DIR when it is so, else "orvaCMS-runtime" under the user's cache folder; never
// the shared temporary folder. A later copy fails to take the lock, sends its one message
// (the text "raies") over the socket and ends. The socket is reachable by the same user
// only. Without any such folder the program runs unguarded rather than not at all.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class singleInstanceGuard : public QObject {
  Q_OBJECT
 public:
  // `identity` defaults to the running executable's path; tests may name another one.
  explicit singleInstanceGuard(const QString &identity = QString(), QObject *parent = nullptr);
  ~singleInstanceGuard() override;

  // Takes the guard, waiting up to waitMs for a previous holder to let it go (0: try
  // once). A lock left by a copy that died is taken over.
  bool acquire(int waitMs = 0);
  bool isPrimary() const { return m_primary; }
  // Lets the guard go (the lock and the socket) before the process ends.
  void release();

  // Sends one message to the running copy; false when it could not be delivered within
  // timeoutMs.
  bool sendMessage(const QString &message, int timeoutMs);

  // The names derived from an identity: the socket's full path and the lock file's path.
  static QString serverNameFor(const QString &identity);
  static QString lockPathFor(const QString &identity);

  // The longest message taken from a second copy; longer ones are dropped.
  static constexpr int kMaxMessageBytes = 4096;
  // How long a second copy may take to send its message and leave (env
  // ORVA_INSTANCE_MESSAGE_MS, default 5000); a peer still connected then is dropped
  // together with what it sent.
  static int messageDeadlineMs();

 signals:
  void messageReceived(const QString &message);

 private:
  bool takeOverOwnNumber();
  void onNewConnection();

  QString m_identity;
  std::unique_ptr<QLockFile> m_lock;
  QLocalServer m_server;
  bool m_primary = false;
};
