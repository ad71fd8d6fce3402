// The OSD editors against orva-sim's camera, offscreen: the custom strings and what was not
// edited kept, positions at 100 %, a date format the editor has no name for, failures
// shown, and the compact form's custom strings up to the device's limit.
#include "plans_world.h"

using namespace planworld;

namespace {

std::unique_ptr<setosddlg> openOsd(orvaDevice *dev) {
  auto d = std::make_unique<setosddlg>(dev, nullptr);
  d->show();
  EXPECT_TRUE(apptest::waitFor([&] { return d->loads() > 0; }));
  return d;
}

void save(setosddlg *d, QString *message) {
  answerMessage(message);
  d->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
}

TEST_F(PlansWorld, OsdSaveKeepsCustomStringsAndUneditedFields) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 1},
                                            {"show_name_x", 63},
                                            {"show_name_y", 7},
                                            {"datetime_show", 1},
                                            {"show_datetime_x", 50},
                                            {"show_datetime_y", 100},
                                            {"show_format", 3},
                                            {"hour_format", 1},
                                            {"show_week", 0},
                                            {"datetime_attr", 1},
                                            {"custom1_show", 1},
                                            {"show_custom1_str", QString::fromUtf8("门口 Gate")},
                                            {"show_custom1_x", 4},
                                            {"show_custom1_y", 90},
                                            {"custom2_show", 1},
                                            {"show_custom2_str", "Second"},
                                            {"show_custom2_x", 60},
                                            {"show_custom2_y", 80}}}});
  const QJsonObject before = osd();
  auto d = openOsd(dev);
  EXPECT_TRUE(d->findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked());
  EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), 3);
  EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("radioButton_2"))->isChecked());
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd(), before) << "a save without edits changes nothing (63 % stays 63 %, custom strings stay)";

  // Edit the week day only: that field changes, nothing else.
  d->findChild<QRadioButton *>(QStringLiteral("radioButton_3"))->click();
  save(d.get(), &message);
  QJsonObject expect = before;
  expect.insert(QStringLiteral("16"), 1);  // show_week
  EXPECT_EQ(osd(), expect);
}

TEST_F(PlansWorld, OsdPositionsAtTheEdgesRoundTrip) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 1},
                                            {"show_name_x", 100},
                                            {"show_name_y", 100},
                                            {"datetime_show", 1},
                                            {"show_datetime_x", 0},
                                            {"show_datetime_y", 0},
                                            {"show_format", 0}}}});
  auto d = openOsd(dev);
  setosdtimeandname_xy *p = d->previewWidget();
  QWidget *name = p->nameBox();
  ASSERT_TRUE(name->isVisible());
  EXPECT_TRUE(p->area()->rect().contains(name->geometry())) << "a 100 % box lies inside and can be grabbed";
  // Drag the name box to the left by a quarter of its travel, the time box past the far corner.
  const QPoint grab = p->area()->mapTo(p, name->pos() + QPoint(20, 10));
  apptest::mouse(p, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseMove, grab - QPoint(61, 0), Qt::NoButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseButtonRelease, grab - QPoint(61, 0), Qt::LeftButton, Qt::NoButton);
  const QPoint tgrab = p->area()->mapTo(p, p->timeBox()->pos() + QPoint(5, 5));
  apptest::mouse(p, QEvent::MouseButtonPress, tgrab, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseMove, tgrab + QPoint(900, 900), Qt::NoButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseButtonRelease, tgrab + QPoint(900, 900), Qt::LeftButton, Qt::NoButton);
  QString message;
  save(d.get(), &message);
  const QJsonObject o = osd();
  EXPECT_EQ(o.value("2").toInt(), 47);  // (243 - 61) of 384
  EXPECT_EQ(o.value("3").toInt(), 85) << "dragged: where the box now is (171 of 202)";
  EXPECT_EQ(o.value("12").toInt(), 63) << "a drag to the far corner: what the edge is worth";
  EXPECT_EQ(o.value("13").toInt(), 85);
  EXPECT_EQ(p->pos(), QPoint(30, 285)) << "the preview where the form has it";
}

TEST_F(PlansWorld, OsdFormatWithoutANameIsKept) {
  call("camera.store",
       {{"osd", QJsonObject{{"chan_name_show", 0}, {"datetime_show", 0}, {"show_format", 7}, {"hour_format", 0}}}});
  auto d = openOsd(dev);
  auto *combo = d->findChild<QComboBox *>(QStringLiteral("comboBox"));
  EXPECT_EQ(combo->currentIndex(), -1);
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd().value("14").toInt(), 7) << "the time is off: its format stays the device's";

  // Shown with that format: the editor asks for a format instead of sending one it cannot.
  d->findChild<QCheckBox *>(QStringLiteral("checkBox_2"))->click();
  EXPECT_TRUE(d->previewWidget()->timeBox()->isVisible());
  const int sets = count("SetOsd");
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Please choose a time format"));
  EXPECT_EQ(count("SetOsd"), sets);
  combo->setCurrentIndex(2);
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd().value("10").toInt(), 1);
  EXPECT_EQ(osd().value("14").toInt(), 2);
}

TEST_F(PlansWorld, OsdFailuresAreShown) {
  auto d = openOsd(dev);
  fault("SetOsd", 4);
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info failed!"));
  EXPECT_TRUE(d->isVisible()) << "stays open";
  fault("GetOsd", 4);
  answerMessage(&message);
  d->hide();
  d->show();  // every show loads
  ASSERT_TRUE(apptest::waitFor([&] { return d->loads() == 2 && !d->isVisible(); }));
  EXPECT_EQ(message, QStringLiteral("Failed to load osd settings"));
}

TEST_F(PlansWorld, CompactOsdFormTakesCustomStringsUpToTheDevicesLimit) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 1},
                                            {"show_name_x", 10},
                                            {"show_name_y", 20},
                                            {"datetime_show", 1},
                                            {"show_datetime_x", 30},
                                            {"show_datetime_y", 40},
                                            {"show_format", 9},
                                            {"custom1_show", 1},
                                            {"show_custom1_str", QString::fromUtf8("大门")},
                                            {"show_custom1_x", 5},
                                            {"show_custom1_y", 95},
                                            {"custom2_show", 0}}}});
  setOsdDialog d(dev, nullptr);
  d.show();
  ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded(); }));
  auto *text1 = d.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
  auto *text2 = d.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"));
  EXPECT_EQ(text1->text(), QString::fromUtf8("大门"));
  EXPECT_EQ(d.findChild<QSpinBox *>(QStringLiteral("spinBox_6"))->value(), 95);
  EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), -1);

  struct Case {
    const char *what;
    QString text;
    bool taken;
  } cases[] = {
      {"14 three-byte characters and two letters: 44 bytes", QString::fromUtf8("一二三四五六七八九十一二三四") + "ab",
       true},
      {"15 three-byte characters: 45 bytes", QString::fromUtf8("一二三四五六七八九十一二三四五"), false},
      {"45 letters", QString(45, QLatin1Char('x')), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    text2->setMaxLength(100);  // typed or pasted past the edit's own limit
    text2->setText(c.text);
    orva_getosd_rsp o{};
    QWidget *tooLong = nullptr;
    EXPECT_EQ(d.recordToSave(&o, &tooLong), c.taken);
    EXPECT_EQ(tooLong, c.taken ? nullptr : static_cast<QWidget *>(text2));
  }
  const int sets = count("SetOsd");
  QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), &d);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(QToolTip::text(), QStringLiteral("String is too long"));
  EXPECT_EQ(count("SetOsd"), sets) << "nothing sent";

  // A format with no name here is asked for while the time is shown.
  text2->setText(QStringLiteral("Second line"));
  d.findChild<QGroupBox *>(QStringLiteral("groupBox_4"))->setChecked(true);
  QString message;
  answerMessage(&message);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(message, QStringLiteral("Please choose a time format"));
  d.findChild<QGroupBox *>(QStringLiteral("groupBox_2"))->setChecked(false);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const QJsonObject o = osd();
  EXPECT_EQ(o.value("21").toString(), QString::fromUtf8("大门"));
  EXPECT_EQ(o.value("30").toInt(), 1);
  EXPECT_EQ(o.value("31").toString(), QStringLiteral("Second line"));
  EXPECT_EQ(o.value("10").toInt(), 0);
  EXPECT_EQ(o.value("14").toInt(), 9) << "the device's format stays";
}

}  // namespace
