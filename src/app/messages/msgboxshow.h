// The message centre: the account's alarm and system messages.
//
// STAND-IN until the message centre lands: a framed modal dialog that says the messages
// are not shown in this version. The message centre replaces this file keeping the class
// name and constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class msgboxshow : public myBaseDialog {
  Q_OBJECT
public:
  explicit msgboxshow(QWidget *parent);
};
