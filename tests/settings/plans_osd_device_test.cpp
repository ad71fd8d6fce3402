// The OSD editors against orva-sim's camera, offscreen: the custom strings and undragged
// positions kept, positions at 100 % and at the drag's edge, a date format the editor has
// no row for, failures shown, and the compact form's custom strings up to 45 bytes.
#include "plans_world.h"

using namespace planworld;

namespace {

// Showing the dialog starts a load, and the helper waits until at least one has finished. It
// checks with EXPECT, so on a timeout the test still gets the dialog and fails later with a
// clearer message.
std::unique_ptr<setosddlg> openOsd(orvaDevice *dev) {
  auto d = std::make_unique<setosddlg>(dev, nullptr);
  d->show();
  EXPECT_TRUE(apptest::waitFor([&] { return d->loads() > 0; }));
  return d;
}

// The message capture is set up before the click, so the text recorded is the one this save
// produces and not one left over from an earlier call.
void save(setosddlg *d, QString *message) {
  answerMessage(message);
  d->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
}

// A 63 % name position checks the undragged path. Per the shared percent table, 63 % is drawn at
// 241 px, and 241 px counts back as 62 %. So an unchanged save only keeps 63 % if the loaded
// percentage is sent, not one recounted from pixels.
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
  // osd() returns the record keyed by field number, not by the names used to store it. Later
  // comparisons therefore build their expected records from this snapshot.
  const QJsonObject before = osd();
  auto d = openOsd(dev);
  EXPECT_TRUE(d->findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked());
  EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), 3);
  EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("radioButton_2"))->isChecked());
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  // The two custom strings have no control on this form, yet they must come back unchanged.
  EXPECT_EQ(osd(), before) << "a save without edits changes nothing (63 % stays 63 %, custom strings stay)";

  // Edit the week day only: that field changes, nothing else.
  d->findChild<QRadioButton *>(QStringLiteral("radioButton_3"))->click();
  // The same dialog is saved again after the edit. Key 16 must change, and it proves a second save
  // also leaves the untouched fields alone.
  save(d.get(), &message);
  QJsonObject expect = before;
  expect.insert(QStringLiteral("16"), 1);  // show_week
  EXPECT_EQ(osd(), expect);
}

// The name box is placed at 100 %, which gives 384 x 202 in a 384 x 202 picture, so its top-left
// corner lies just past the far corner. The time box starts at 0 %, which is pixel 0, 0.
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
  EXPECT_EQ(name->pos(), QPoint(384, 202)) << "a 100 % box lies just outside the picture";
  EXPECT_FALSE(p->area()->rect().intersects(name->geometry()));
  // Drag the time box to the far corner, then past it: the move past is ignored.
  const QPoint tgrab = p->area()->mapTo(p, p->timeBox()->pos() + QPoint(5, 5));
  apptest::mouse(p, QEvent::MouseButtonPress, tgrab, Qt::LeftButton, Qt::LeftButton);
  // 243, 171 is 384 - 141 and 202 - 31, the farthest corner at which the 141 x 31 box still lies
  // wholly inside the picture.
  apptest::mouse(p, QEvent::MouseMove, tgrab + QPoint(243, 171), Qt::NoButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseMove, tgrab + QPoint(900, 900), Qt::NoButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseButtonRelease, tgrab + QPoint(900, 900), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(p->timeBox()->pos(), QPoint(243, 171));
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  const QJsonObject o = osd();
  // Counting from pixels would give 243 * 100 / 384 = 63.28 and 171 * 100 / 202 = 84.65, truncated
  // to 63 and 84. The name box was never dragged, so it keeps the 100 it loaded with.
  EXPECT_EQ(o.value("2").toInt(), 100) << "not dragged: 100 % goes back as 100 %";
  EXPECT_EQ(o.value("3").toInt(), 100);
  EXPECT_EQ(o.value("12").toInt(), 63) << "the far corner: 243 of 384";
  EXPECT_EQ(o.value("13").toInt(), 84) << "171 of 202";
  EXPECT_EQ(p->timeBox()->pos(), QPoint(243, 171)) << "the preview keeps what the user set";
  // Saving again sends the same record: nothing drifts.
  const int sets = count("SetOsd");
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(count("SetOsd"), sets + 1);
  EXPECT_EQ(osd(), o);
  EXPECT_EQ(p->pos(), QPoint(30, 285)) << "the preview where the form has it";
}

// A date format the box has no row for: sent as it is, which the library refuses while
// the time is shown; with the time off it is not sent and stays the device's.
TEST_F(PlansWorld, OsdFormatWithoutARow) {
  // Format 7 has no row in the combo box, so the box shows no selection. Both overlays start
  // switched off.
  call("camera.store",
       {{"osd", QJsonObject{{"chan_name_show", 0}, {"datetime_show", 0}, {"show_format", 7}, {"hour_format", 0}}}});
  auto d = openOsd(dev);
  auto *combo = d->findChild<QComboBox *>(QStringLiteral("comboBox"));
  EXPECT_EQ(combo->currentIndex(), -1);
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd().value("14").toInt(), 7) << "the time is off: its format is not sent";

  // Turning the time display on makes the unmatched format go out as it is. The library refuses
  // it, the save fails before any SetOsd reaches the device, and the dialog keeps every choice.
  d->findChild<QCheckBox *>(QStringLiteral("checkBox_2"))->click();
  EXPECT_TRUE(d->previewWidget()->timeBox()->isVisible());
  const int sets = count("SetOsd");
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info failed!"));
  EXPECT_EQ(count("SetOsd"), sets) << "refused before anything is sent";
  EXPECT_TRUE(d->isVisible()) << "stays open";
  EXPECT_TRUE(d->findChild<QCheckBox *>(QStringLiteral("checkBox_2"))->isChecked()) << "the controls keep the choice";
  // Choosing row 2 gives a format the library takes. The save then sends the time as shown, key 10
  // becomes 1, and the format becomes 2.
  combo->setCurrentIndex(2);
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd().value("10").toInt(), 1);
  EXPECT_EQ(osd().value("14").toInt(), 2);
}

// The radio pairs send what they show: a device value of 2 reads as 1 and is saved as 1.
TEST_F(PlansWorld, OsdRadioPairsSendWhatTheyShow) {
  // hour_format 2 and show_week 3 lie outside the 0 and 1 that a radio pair can show. The test
  // checks that they load as the second choice and are saved as 1, not as the device's value.
  call("camera.store", {{"osd", QJsonObject{{"datetime_show", 1},
                                            {"show_datetime_x", 10},
                                            {"show_datetime_y", 10},
                                            {"show_format", 1},
                                            {"hour_format", 2},
                                            {"show_week", 3},
                                            {"datetime_attr", 0}}}});
  auto d = openOsd(dev);
  EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("radioButton_2"))->isChecked());
  EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("radioButton_3"))->isChecked());
  EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("radioButton_5"))->isChecked());
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  const QJsonObject o = osd();
  EXPECT_EQ(o.value("15").toInt(), 1);
  EXPECT_EQ(o.value("16").toInt(), 1);
  EXPECT_EQ(o.value("17").toInt(), 0);
}

// The first fault makes the save fail while the dialog stays open. The second fault makes the load
// that the next show starts fail. That load must close the dialog, which is why the wait checks
// for two loads and the dialog hidden.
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

// The compact form counts custom strings in UTF-8 bytes, not in characters. A CJK character takes
// three bytes, so 15 characters give 45 bytes and are taken, while 16 give 48 and are refused. 46
// ASCII letters give 46 bytes and are refused too.
TEST_F(PlansWorld, CompactOsdFormTakesCustomStringsUpTo45Bytes) {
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
  // Format 9 has no row here either, so the combo box loads with no selection.
  EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), -1);

  struct Case {
    const char *what;
    QString text;
    bool taken;
  } cases[] = {
      {"14 three-byte characters and two letters: 44 bytes", QString::fromUtf8("一二三四五六七八九十一二三四") + "ab",
       true},
      {"15 three-byte characters: 45 bytes", QString::fromUtf8("一二三四五六七八九十一二三四五"), true},
      {"16 three-byte characters: 48 bytes", QString::fromUtf8("一二三四五六七八九十一二三四五六"), false},
      {"46 letters", QString(46, QLatin1Char('x')), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Lifting the edit's own limit lets the 45-byte rule in recordToSave be the one tested.
    text2->setMaxLength(100);  // typed or pasted past the edit's own limit
    text2->setText(c.text);
    // A zeroed record for each case keeps one case's output from leaking into the next.
    orva_getosd_rsp o{};
    QWidget *tooLong = nullptr;
    EXPECT_EQ(d.recordToSave(&o, &tooLong), c.taken);
    EXPECT_EQ(tooLong, c.taken ? nullptr : static_cast<QWidget *>(text2));
  }
  const int sets = count("SetOsd");
  // A placeholder tip is shown first, so a matching text can only come from the save's own
  // rejection. The 46-letter string from the last case is still in the edit.
  QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), &d);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(QToolTip::text(), QStringLiteral("String is too long"));
  EXPECT_EQ(count("SetOsd"), sets) << "nothing sent";

  // A format with no row here is sent as it is, which the library refuses while the time
  // is shown: the dialog stays open.
  text2->setText(QStringLiteral("Second line"));
  d.findChild<QGroupBox *>(QStringLiteral("groupBox_4"))->setChecked(true);
  QString message;
  answerMessage(&message);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(message, QStringLiteral("Failed to save osd settings"));
  EXPECT_EQ(count("SetOsd"), sets) << "nothing sent";
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_TRUE(d.isVisible());
  // With this group unchecked, the save goes through and the dialog accepts. The format is not
  // sent, so key 14 keeps the device's 9. The first custom string, loaded and never edited, goes
  // back unchanged.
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
