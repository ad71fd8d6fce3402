// The user centre's Pictures page of the local media library.
//
// STAND-IN until the local media library lands: the folder the pictures are kept in. The
// library replaces this file keeping the class name and constructor.
#pragma once

#include <QWidget>

class pictureManage : public QWidget {
  Q_OBJECT
public:
  explicit pictureManage(QWidget *parent);
};
