// What the settings forms make of the values they are given: the time dialog's zone list, the
// LAN dialog's configurations (accepted ones become the record sent, refused ones name the
// field and why), flip values outside the choices, Wi-Fi encryption names and signal
// pictures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <cstring>

#include "apptestutil.h"  // PrintTo for QString
#include "settings/devicetimecfg.h"
#include "settings/lanset.h"
#include "settings/setwificfg.h"
#include "settings/somesettingcfg.h"

namespace {

// The combo box named "comboBox" must hold 26 zones. Each sampled row sits at index hours + 12
// (index 0 is -12, index 25 is +13), and its item data is the whole hour as an int. The dialog is
// built with no device, so the constructor alone must fill the list.
TEST(DeviceZones, TheListHoldsTheWholeHoursWithTheirOffsets) {
  deviceTimeCFG dialog(nullptr, nullptr);
  auto *box = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 26);
  const struct {
    int index;
    const char *text;
    int hours;
  } cases[] = {{0, "GMT-12:00", -12}, {1, "GMT-11:00", -11}, {11, "GMT-01:00", -1},
               {12, "GMT+00:00", 0},  {20, "GMT+08:00", 8},  {25, "GMT+13:00", 13}};
  for (auto c : cases) {
    EXPECT_EQ(box->itemText(c.index), QLatin1String(c.text)) << c.index;
    EXPECT_EQ(box->itemData(c.index).toInt(), c.hours) << c.index;
    // The static zoneText must give the same label the list shows for that hour, so a text made
    // from an hour and a list entry can't disagree.
    EXPECT_EQ(deviceTimeCFG::zoneText(c.hours), QLatin1String(c.text));
  }
}

// Builds a static-address form with automatic DNS and port 9100. The strings go in untrimmed, so
// buildRecord has to deal with the spaces itself.
lanSet::form staticForm(const char *address, const char *mask, const char *gateway) {
  lanSet::form f;
  f.dhcp = false;
  f.address = QString::fromUtf8(address);
  f.mask = QString::fromUtf8(mask);
  f.gateway = QString::fromUtf8(gateway);
  f.autoDns = true;
  f.port = 9100;
  return f;
}

// DHCP is on and DNS is manual, so only the two DNS fields are under test in these forms.
lanSet::form manualDns(const char *dns1, const char *dns2) {
  lanSet::form f;
  f.dhcp = true;
  f.autoDns = false;
  f.dns1 = QString::fromUtf8(dns1);
  f.dns2 = QString::fromUtf8(dns2);
  f.port = 9100;
  return f;
}

TEST(LanConfigurations, ValidOnesBecomeTheRecordInvalidOnesNameTheirField) {
  using F = lanSet::field;
  // The form is taken by value, so each case gets its own copy with only the port changed.
  auto withPort = [](lanSet::form f, int port) {
    f.port = port;
    return f;
  };
  // The address is not an IP and the gateway holds 999. With DHCP switched on, the case expects
  // acceptance and empty address fields: under DHCP, buildRecord neither checks nor copies them.
  lanSet::form dhcpJunk = staticForm("not an address", "", "999.1.1.1");
  dhcpJunk.dhcp = true;
  // The record fields default to "". Refusal cases list only name, form, field and reason, and
  // accepted cases with DHCP or auto DNS expect the unused strings to be empty.
  struct Case {
    const char *name;
    lanSet::form form;
    F bad;            // None: accepted
    const char *why;  // the refusal's text
    // What the accepted record holds (refusals leave it unread).
    const char *ip = "", *mask = "", *gateway = "", *dns1 = "", *dns2 = "";
  } cases[] = {
      {"static, complete", staticForm("192.168.1.20", "255.255.255.0", "192.168.1.1"), F::None, "", "192.168.1.20",
       "255.255.255.0", "192.168.1.1", "", ""},
      {"spaces around and inside are dropped", staticForm(" 10.0. 0.5 ", "255.0.0.0 ", " 10.0.0.1"), F::None, "",
       "10.0.0.5", "255.0.0.0", "10.0.0.1", "", ""},
      {"leading zeros allowed", staticForm("010.001.000.009", "255.255.0.0", "10.1.0.1"), F::None, "",
       "010.001.000.009", "255.255.0.0", "10.1.0.1", "", ""},
      {"DHCP ignores whatever the address fields hold", dhcpJunk, F::None, "", "", "", "", "", ""},
      {"manual DNS, two servers", manualDns("8.8.8.8", "1.1.1.1"), F::None, "", "", "", "", "8.8.8.8", "1.1.1.1"},
      {"manual DNS, preferred only", manualDns("9.9.9.9", " "), F::None, "", "", "", "", "9.9.9.9", ""},
      {"manual DNS of 15 bytes", manualDns("255.255.255.255", "100.100.100.100"), F::None, "", "", "", "",
       "255.255.255.255", "100.100.100.100"},
      {"empty address", staticForm("  ", "255.255.255.0", "192.168.1.1"), F::Address, "IP address can not be empty"},
      {"256 in the address", staticForm("256.1.1.1", "255.255.255.0", "192.168.1.1"), F::Address,
       "IP address is not in the correct format"},
      {"three parts", staticForm("1.2.3", "255.255.255.0", "1.2.3.1"), F::Address,
       "IP address is not in the correct format"},
      {"five parts", staticForm("1.2.3.4.5", "255.255.255.0", "1.2.3.1"), F::Address,
       "IP address is not in the correct format"},
      {"an empty mask and gateway are taken", staticForm("192.168.1.20", " ", ""), F::None, "", "192.168.1.20", "", ""},
      {"mask not an address", staticForm("192.168.1.20", "255.255.255", "192.168.1.1"), F::Mask,
       "Net mask is not in the correct format"},
      {"gateway malformed", staticForm("192.168.1.20", "255.255.255.0", "192.168.1.x"), F::Gateway,
       "Gateway is not in the correct format"},
      {"manual DNS left empty", manualDns("", ""), F::None, "", "", "", "", "", ""},
      {"a DNS host name is sent as typed", manualDns("dns.example", "8.8.8"), F::None, "", "", "", "", "dns.example",
       "8.8.8"},
      {"DNS of 16 bytes", manualDns("1234567890123456", ""), F::Dns1, "DNS is too long"},
      {"alternative DNS of 16 bytes", manualDns("8.8.8.8", "1234567890123456"), F::Dns2, "DNS is too long"},
      {"port 0 as the spin box shows it", withPort(staticForm("192.168.1.20", "255.255.255.0", "192.168.1.1"), 0),
       F::None, "", "192.168.1.20", "255.255.255.0", "192.168.1.1", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    orva_getnetinfo_rsp r;
    // Filling the record with 0x5a bytes means a string field that buildRecord does not write
    // can't read as "", so the EXPECT_STREQ checks against "" prove each field was set.
    std::memset(&r, 0x5a, sizeof r);
    // No case expects Port. If buildRecord left `bad` untouched, the comparison below would fail,
    // even for accepted forms, which must report None.
    F bad = F::Port;
    QString why;
    const bool ok = lanSet::buildRecord(c.form, &r, &bad, &why);
    // A form is accepted exactly when no field is named as bad.
    EXPECT_EQ(ok, c.bad == F::None);
    EXPECT_EQ(int(bad), int(c.bad));
    // On a refusal only the reason text is checked; the record's contents are not read.
    if (!ok) {
      EXPECT_EQ(why, QString::fromUtf8(c.why));
      continue;
    }
    // ip_type is 1 for DHCP and 0 for static; dns_type is 1 for automatic DNS and 0 for manual.
    EXPECT_EQ(r.ip_type, c.form.dhcp ? 1u : 0u);
    EXPECT_EQ(r.dns_type, c.form.autoDns ? 1u : 0u);
    EXPECT_STREQ(r.ipaddr, c.ip);
    EXPECT_STREQ(r.netmask, c.mask);
    EXPECT_STREQ(r.gateway, c.gateway);
    EXPECT_STREQ(r.dns_name1, c.dns1);
    EXPECT_STREQ(r.dns_name2, c.dns2);
    // The port is copied as given, 0 included.
    EXPECT_EQ(r.port, uint32_t(c.form.port));
  }
}

// flipButtonFor returns the button of the same index for values 0 to 3. Any other value (4, 7,
// 0xffffffff) maps to button 0.
TEST(ParameterPage, FlipValuesOutsideTheChoicesShowUpright) {
  const struct {
    unsigned value;
    int button;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}, {0xffffffffu, 0}};
  for (auto c : cases) EXPECT_EQ(someSettingCFG::flipButtonFor(c.value), c.button) << c.value;
}

// Codes 1 to 6 have names. 0 and 7 both give "Invalid", so codes outside the table fall back to
// that text.
TEST(WifiDialog, EncryptionNamesAndSignalPictures) {
  const struct {
    unsigned enc;
    const char *name;
  } encs[] = {{0, "Invalid"}, {1, "None"},      {2, "Wep"},      {3, "WPA-TKIP"},
              {4, "WPA-AES"}, {5, "WPA2-TKIP"}, {6, "WPA2-AES"}, {7, "Invalid"}};
  for (auto e : encs) EXPECT_EQ(setWifiCFG::encryptionName(e.enc), QString::fromLatin1(e.name)) << e.enc;
  // Quality is bucketed: below 10 gives picture 1, then one step per 20 points (10–29 is 2, 30–49
  // is 3, 50–69 is 4, 70–89 is 5). Everything from 90 up is 6, even 250, above 100.
  const struct {
    unsigned quality;
    int level;
  } qs[] = {{0, 1},  {9, 1},  {10, 2}, {29, 2}, {30, 3},  {49, 3}, {50, 4},
            {69, 4}, {70, 5}, {89, 5}, {90, 6}, {100, 6}, {250, 6}};
  for (auto q : qs) {
    const QString icon = setWifiCFG::qualityIcon(q.quality);
    EXPECT_EQ(icon, QStringLiteral(":/images/wifi_d%1.png").arg(q.level)) << q.quality;
    // The returned path must also exist in the Qt resources linked into the test, so a renamed
    // picture fails here and not only on screen.
    EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();
  }
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/yes.png")));
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/pen.png")));
}

}  // namespace
