// The registry of library handles. For now only the one instance exists; the handle
// counts come with the device registry.
#pragma once

#include <QObject>

class globalData : public QObject {
  Q_OBJECT
public:
  explicit globalData(QObject *parent = nullptr);
  ~globalData() override;

  static globalData *m_data;
};
