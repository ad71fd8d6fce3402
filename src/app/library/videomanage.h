// The user centre's Recordings page of the local media library.
//
// STAND-IN until the local media library lands: the folder the recordings are kept in. The
// library replaces this file keeping the class name and constructor.
#pragma once

#include <QWidget>

class videoManage : public QWidget {
  Q_OBJECT
public:
  explicit videoManage(QWidget *parent);
};
