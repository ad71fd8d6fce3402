// The account-session hub. For now it holds only what the program's shell needs: the
// one instance and the texts of result codes; the session itself is added with the
// account login.
#pragma once

#include <QObject>
#include <QString>

class camsData : public QObject {
  Q_OBJECT
public:
  explicit camsData(QObject *parent = nullptr);
  ~camsData() override;

  // The translated text of a cloud or connection result code; codes the table lacks
  // give "Unknow error(<code>)". Pure: any thread may call it.
  static QString getErrorCode(int code);
  // The untranslated table entry, or null when the code has none.
  static const char *errorCodeSource(int code);
  // Number of codes in the table.
  static int errorCodeCount();

  bool m_logined = false;

  static camsData *m_currentData;
};
