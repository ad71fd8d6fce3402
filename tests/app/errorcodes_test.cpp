// Result-code texts: the whole table, shared texts, gaps and the fallback.
#include <QCoreApplication>
#include <QSet>
#include <QTranslator>
#include <gtest/gtest.h>

#include "core/hub/camsdata.h"

namespace {

// One expected answer of the lookup: a code paired with the exact text camsData::getErrorCode must
// return, or with no text for a code the lookup must treat as absent.
struct Row {
  int code;
  // A null text sends the row to the fallback checks, which expect the formatted unknown-code text
  // and a null errorCodeSource.
  const char *text;  // nullptr: not in the table
};

// Several texts stand under more than one code, e.g. 222 and 229, 312 and 317, 1002 and 2200, 2501
// and 2601, 5001 and 7006, so the test counts rows and distinct texts separately.
const Row kRows[] = {
    {0, "Success"},
    {1, "Error CMD"},
    {2, "Server error"},
    {100, "Incorrect JSON format."},
    {101, "CMD parameter is not set."},
    {102, "Page or page_size is not correct"},
    {103, "Do not have permission"},
    {104, "Request_id parameter is missing."},
    {201, "The agent does not exist"},
    {202, "The agent user name password does not match"},
    {203, "The agent state is not available"},
    {204, "Agent distribution system ID exceeds the maximum value allowed"},
    {205, "The ID need to remove is empty"},
    {206, "The device ID to delete does not belong to the agent"},
    {207, "The device ID has been added by other users"},
    {208, "The Device ID does not exist"},
    {209, "The Device state is not available"},
    {211, "Is not a valid DeviceID parameters"},
    {212, "Device id cannot be empty, and can not be the same"},
    {213, "Already exists"},
    {214, "The device is not shared, cannot cancel"},
    {215, "The device has been shared with the user"},
    {216, "Proxy username password does not match"},
    {219, "scheme_code error"},
    {220, "product_code error"},
    {221, "Users without device is unable to detect Rom"},
    {222, "Gets the user device error, ROM cannot check"},
    {223, "Gets the user equipment of the productcode error, ROM cannot check"},
    {224, "There is no corresponding update to the Rom"},
    {225, "The device is not open service, unable to obtain the list of services"},
    {226, "No need to upgrade"},
    {227, "The equipment does not have the corresponding product information"},
    {228, "The device has no information corresponding to the manufacturer"},
    {229, "Gets the user device error, ROM cannot check"},
    {300, "User unknown error"},
    {301, "User does not exist"},
    {302, "This user name already exists"},
    {303, "The user name and password does not match"},
    {305, "The user state is not available"},
    {306, "The user does not belong to the agent"},
    {307, "User does not exist or the user state is not available"},
    {308, "Does not support the action parameters"},
    {309, "Username length less than 6"},
    {310, "Unknown body"},
    {312, "Verification code error"},
    {313, "No this account"},
    {314, "incorrect user name or password"},
    {315, "Registered mail is not legitimate"},
    {316, "Registered phone number is not legitimate"},
    {317, "Verification code error"},
    {318, "The user has already been activated"},
    {319, "The user is not logged"},
    {320, "An error occurred when submitted data to the platform"},
    {321, "An error occurred when submitted data to the platform"},
    {322, "No Agent User"},
    {323, "Agent_user and agent_pass do not match"},
    {324, "Agent is not available"},
    {325, "The picture has been in existence, delete failed"},
    {326, "Send confirmation message failed"},
    {327, "The device does not belong to the user"},
    {328, "Send the validation message failed"},
    {329, "The new password is too short"},
    {330, "Verification code expired"},
    {331, "Session key does not exist"},
    {1001, "Authentication error,please log in again"},
    {1002, "User not exist"},
    {1003, "Request information error, please try later"},
    {1004, "Authentication error,please log in again"},
    {1005, "Logged in elsewhere"},
    {1006, "App type error"},
    {1100, "Password could not be less than 6 letters"},
    {2000, "Incorrect data type"},
    {2001, "Command parameter error"},
    {2002, "Body parameter error"},
    {2003, "Body to array error"},
    {2004, "Lack ID parameter"},
    {2005, "Lack page parameter"},
    {2006, "Page parameter must be bigger than 0"},
    {2007, "Lack page size parameter"},
    {2008, "Page size parameter must be bigger than 0"},
    {2009, "Page or page size parameter must be bigger than 0"},
    {2010, "Lack port parameter"},
    {2011, "Platform data error"},
    {2012, "Code type error"},
    {2100, "Core code error"},
    {2101, "Incorrect email format"},
    {2102, "Invalid mobile number"},
    {2103, "Fail to send activate email, please check email address again"},
    {2104, "Fail to send activate message,please try again later"},
    {2105, "Already activated"},
    {2150, "Incorrect verification code"},
    {2151, "Edit error"},
    {2152, "Already registered"},
    {2200, "User not exist"},
    {2201, "Submit failed"},
    {2250, "Incorrect verification code"},
    {2251, "Verification code expired, please request again"},
    {2300, "Platform error,please try again later"},
    {2350, "Account not exist"},
    {2351, "Account not valid"},
    {2352, "Incorrect password"},
    {2400, "Lack necessary parameter in share"},
    {2450, "Lack necessary parameter in service"},
    {2500, "Agent user name and password not match"},
    {2501, "Agent status invalid"},
    {2502, "Chip code error"},
    {2503, "Scheme code error"},
    {2504, "Product code error"},
    {2505, "Agent not exist"},
    {2550, "Fail to obtain device, cannot check ROM"},
    {2600, "Agent user not exist"},
    {2601, "Agent status invalid"},
    {2650, "Latest version already"},
    {2700, "Message push setting"},
    {2750, "Corresponding order not found"},
    {2751, "Already solved"},
    {2752, "Service expired"},
    {2800, "Price not obtained"},
    {2850, "Device info not match"},
    {2851, "Cloud storage can not open"},
    {2852, "Corresponding service not found"},
    {2853, "Service degraded"},
    {2854, "currency conflict"},
    {2890, "Cloud storage can not open"},
    {2891, "Order not found"},
    {2892, "Service not found"},
    {5001, "Device ID not exist"},
    {5002, "No service information"},
    {5003, "Fail to follow"},
    {5004, "Already followed"},
    {5005, "Not followed,cannot cancel"},
    {5006, "Already added"},
    {5007, "Failed as you are not device owner"},
    {5008, "Not shared, cannot cancel"},
    {5009, "Already public shared"},
    {5010, "Already shared"},
    {5011, "Service not opened,cannot close"},
    {5012, "No device yet, cannot check ROM"},
    {5013, "Fail to obtain device information,cannot check ROM"},
    {5014, "Fail to obtain product code, cannot check ROM"},
    {5015, "Latest ROM already"},
    {5016, "No product information"},
    {5017, "No manufacturer information"},
    {5018, "Fail to obtain device information,cannot check ROM"},
    {5019, "Fail to set device active time"},
    {7006, "Device ID not exist"},
    {7007, "Centre device ID not exist"},
    {7008, "Query error"},
    {7012, "This Scenario not exist"},
    {7013, "Device info not found"},
    {7016, "New scenario device error"},
    {7018, "Scenario device replacement error"},
    {7022, "Pushing message not exist"},
    {7023, "Specified scenarios not exist"},
    {7024, "Incorrect message pushing value"},
    {7025, "Bell reporting query error"},
    {7026, "Corresponding scenarios query error"},
    {7027, "Scenarios replacement error"},
    {7036, "Specified scenarios not exist"},
    {7037, "Device status error"},
    {7043, "Status query error"},
    {7044, "Device IDS request error"},
    {7045, "Request scenarios error"},
    {7062, "Parameter transmission error"},
    {7082, "Parameter transmission error"},
    {8000, "Invalid access parameter"},
    {8001, "Fail to resolute domain name,please check network"},
    {8002, "Unsupported operation"},
    {8003, "Unknown error"},
    {8004, "Fail to connect server, please log in again"},
    {8005, "Fail to connect network"},
    {8006, "Test error,please check network"},
    {8007, "Invalid test data"},
    {8008, "Fail to upload test data"},
    {8009, "Connection time-out,please try again"},
    {8010, "Network error-8010"},
    {8011, "Network error-8011"},
    {8012, "Network error-8012"},
    {8013, "Network error-8013"},
    {8014, "Network error-8014"},
    {8015, "Network error-8015"},
    {8016, "Incorrect username/password"},
    {8017, "Network error-8017"},
    {8018, "Network error-8018"},
    {8019, "Network error-8019"},
    {8020, "Network error-8020"},
    // Outside the table: gaps, library codes, negatives, extremes.
    {-1, nullptr},
    {-8016, nullptr},
    {3, nullptr},
    {210, nullptr},
    {304, nullptr},
    {311, nullptr},
    {332, nullptr},
    {1007, nullptr},
    {2013, nullptr},
    {3000, nullptr},
    {3001, nullptr},
    {8021, nullptr},
    {2147483647, nullptr},
    {-2147483647 - 1, nullptr},
};

// Runs every row through getErrorCode, counts the rows that carry text and collects their distinct
// texts, then checks both numbers against the table's own size.
TEST(ErrorCodes, EveryCodeOfTheTableAndTheFallback) {
  int inTable = 0;
  QSet<QString> texts;
  for (const Row &r : kRows) {
    const QString got = camsData::getErrorCode(r.code);
    if (r.text) {
      ++inTable;
      // The set keeps each text once, so a text shared by several codes counts once toward the
      // distinct total.
      texts.insert(QString::fromLatin1(r.text));
      // Streaming the code into the failure message names the row that failed, which the text
      // alone cannot do when codes share a text.
      EXPECT_EQ(got, QString::fromLatin1(r.text)) << r.code;
    } else {
      // An unlisted code is spliced into the fallback as decimal: 304 gives "Unknow error(304)"
      // and the smallest int gives "Unknow error(-2147483648)".
      EXPECT_EQ(got, QStringLiteral("Unknow error(%1)").arg(r.code)) << r.code;
      EXPECT_EQ(camsData::errorCodeSource(r.code), nullptr) << r.code;
    }
  }
  // 186 rows carry text, and matching errorCodeCount below means every table entry appears in this
  // list, given that the listed codes are distinct.
  EXPECT_EQ(inTable, 186);
  EXPECT_EQ(camsData::errorCodeCount(), 186);
  // 186 codes but only 174 distinct texts: 12 rows reuse a text already seen, such as
  // "Verification code error" for both 312 and 317.
  EXPECT_EQ(texts.size(), 174);
  // Pins the literal fallback for a negative code, independent of the arg-built expectation used
  // in the loop.
  EXPECT_EQ(camsData::getErrorCode(-1), QStringLiteral("Unknow error(-1)"));
}

// getErrorCode passes both the table texts and the fallback through whatever translator is
// installed at the moment of the call.
TEST(ErrorCodes, TextsComeThroughTheChineseCatalogue) {
  QTranslator zh;
  // The catalogue has to be built into the test's resources; the ASSERT ends the test here, before
  // anything is installed, if it cannot be loaded.
  ASSERT_TRUE(zh.load(QStringLiteral(":/lan_zh_CN.qm")));
  // From here on, every text that has a catalogue entry comes back in Chinese.
  QCoreApplication::installTranslator(&zh);
  // 1005 now gives its catalogue line instead of "Logged in elsewhere".
  EXPECT_EQ(camsData::getErrorCode(1005), QString::fromUtf8("已在别处登录"));
  // The fallback is translated as well, and the code is still filled in after translation.
  EXPECT_EQ(camsData::getErrorCode(304), QString::fromUtf8("未知错误(304)"));
  // Every text of the table has its Chinese line.
  for (const Row &r : kRows)
    if (r.text) {
      // Each listed code must come back changed, so a table text that lacks a catalogue entry
      // fails here and reports its code.
      EXPECT_NE(camsData::getErrorCode(r.code), QString::fromLatin1(r.text)) << r.code;
    }
  // The translator is a local, but installing it affects the whole process, so it must be removed
  // before it goes out of scope and before later tests run.
  QCoreApplication::removeTranslator(&zh);
  // English returns at once, which shows the text is looked up on each call and not kept from an
  // earlier translated call.
  EXPECT_EQ(camsData::getErrorCode(1005), QStringLiteral("Logged in elsewhere"));
}

}  // namespace
