// The export and import round trip under other settings of the host and of the server: a host
// that has switched its C library to the user's locale (decimal commas, Turkish letter case,
// GBK text) and time zone, and a server whose TimeZone is not UTC. Every value arrives byte
// for byte as it left.
#include <stdlib.h>
#include <time.h>

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "frame/globals.h"
#include "reliability/reliability_fixture.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::IsEmpty;
using ::testing::Not;

// Locales are compiled into a folder of their own (LOCPATH), so that the test needs no locale
// installed on the machine; a locale that cannot be compiled skips its case.
class LocaleFolder {
 public:
  static LocaleFolder& Instance() {
    static LocaleFolder folder;
    return folder;
  }
  // The locale's name, or "" when it cannot be made.
  std::string Make(const std::string& source, const std::string& charmap) {
    const std::string name = source + "." + charmap;
    const std::string command =
        "localedef -i " + source + " -f " + charmap + " " + dir_ + "/" + name + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir_ + "/" + name)) return "";
    return name;
  }
  const std::string& Dir() const { return dir_; }

 private:
  LocaleFolder() {
    char pattern[] = "/tmp/travik-locales-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~LocaleFolder() { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// The host's settings for the duration of a case: the environment a user's shell gives, taken
// up by the C library as a host does at start-up.
class HostSettings {
 public:
  HostSettings(const std::string& locale, const std::string& tz) {
    setenv("LOCPATH", LocaleFolder::Instance().Dir().c_str(), 1);
    setenv("LC_ALL", locale.c_str(), 1);
    setenv("LANG", locale.c_str(), 1);
    setenv("TZ", tz.c_str(), 1);
    tzset();
    applied_ = std::setlocale(LC_ALL, "") != nullptr;
  }
  ~HostSettings() {
    std::setlocale(LC_ALL, "C");
    for (const char* name : {"LOCPATH", "LC_ALL", "LANG", "TZ"}) unsetenv(name);
    tzset();
  }
  bool applied() const { return applied_; }

 private:
  bool applied_ = false;
};

class SettingsRoundTripTest : public ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    // Oracle words through the library's server client, as a server of the library's has them.
    PgServer::Instance().Psql("drop table if exists st_src cascade");
    DropAtEnd("ST_SRC");
    ASSERT_EQ(
        g_oraDb.ExecuteSQL("CREATE TABLE ST_SRC(ID NUMBER(10) PRIMARY KEY, NAME "
                           "VARCHAR2(40), ITEM CHAR(6), AMOUNT NUMBER(14,4), RATIO FLOAT, "
                           "BIG NUMBER(30), HIRED DATE, NOTE VARCHAR2(2000), PHOTO LONG RAW)"),
        OSUCCESS)
        << g_oraDb.GetErrorText();
    DropAtEnd("ST_DST");
    Psql(
        "insert into st_src values"
        "(1,'张三 O''Neil','isti',1.5,0.1,123456789012345678901234567890,"
        "'2021-03-14 02:30:00','iInci Iis',decode('000aff','hex')),"
        "(2,'Irmak',null,-0.0001,-2.5e-10,-1,'2021-11-07 01:30:00',null,null),"
        "(3,'idil','I',99999999.9999,12345.678,0,'1900-01-01 00:00:00','a;b -- c',"
        "decode(repeat('ab',700),'hex')),"
        "(4,'汉字',' ',0,1e300,5,'2038-01-19 03:14:08','',decode('','hex'))");
  }

  // Every value as the server's own text, from psql in a process with no settings of ours. An
  // empty text or binary value travels as a null, as Oracle keeps it.
  std::vector<std::string> Values(const std::string& table) {
    return Psql(
        "select id, coalesce(name,'<n>'), coalesce(item,'<n>'), coalesce(amount::text,"
        "'<n>'), coalesce(ratio::text,'<n>'), coalesce(big::text,'<n>'), "
        "coalesce(hired::text,'<n>'), coalesce(nullif(note,''),'<n>'), "
        "coalesce(nullif(encode(photo,'hex'),''),'<n>') from " +
        table + " order by id");
  }

  // Export under the settings, import under them into a new table; the values of both.
  void RoundTrip(const std::string& file) {
    Psql("drop table if exists st_dst");
    ASSERT_EQ(Connect(), "");
    const std::string path = NewTransferFile(file);
    EXPECT_EQ(Export("st_src"), "");
    EXPECT_EQ(Import("st_src", "st_dst", "st_dst_pk"), "");
    ::CloseMdb();
  }
};

TEST_F(SettingsRoundTripTest, HostLocaleAndTimeZone) {
  struct Case {
    const char *source, *charmap, *tz;
  };
  const Case cases[] = {
      {"de_DE", "UTF-8", "America/Los_Angeles"},  // decimal comma; a day with a DST gap
      {"tr_TR", "ISO-8859-9", "Asia/Kolkata"},    // toupper('i') is not 'I'
      {"zh_CN", "GBK", "Pacific/Chatham"},        // the interface's own code page
  };
  // The values as the server holds them, before any setting changed.
  const std::vector<std::string> expected = Values("st_src");
  ASSERT_EQ(expected.size(), 4u);
  int n = 0;
  for (const Case& c : cases) {
    const std::string locale = LocaleFolder::Instance().Make(c.source, c.charmap);
    SCOPED_TRACE(locale + " " + c.tz);
    if (locale.empty()) {
      ADD_FAILURE() << "cannot compile the locale " << c.source << "." << c.charmap;
      continue;
    }
    {
      HostSettings settings(locale, c.tz);
      ASSERT_TRUE(settings.applied());
      RoundTrip("host" + std::to_string(++n) + ".mdb");
    }
    EXPECT_EQ(Values("st_dst"), expected);
  }
  ASSERT_EQ(Connect(), "");
}

TEST_F(SettingsRoundTripTest, ServerTimeZoneNotUtc) {
  const std::vector<std::string> expected = Values("st_src");
  // The database's own setting goes back on every way out.
  struct Reset {
    ~Reset() { PgServer::Instance().Psql("alter database travik_test reset timezone"); }
  } reset;
  for (const char* zone : {"America/St_Johns", "Asia/Shanghai"}) {
    SCOPED_TRACE(zone);
    Psql(std::string("alter database travik_test set timezone to '") + zone + "'");
    RoundTrip(std::string("server_") + (zone[0] == 'A' && zone[1] == 'm' ? "a" : "b") + ".mdb");
    EXPECT_EQ(Psql("show timezone"), std::vector<std::string>{zone});
    EXPECT_EQ(Values("st_dst"), expected);
  }
  ASSERT_EQ(Connect(), "");
}

// The library works under its own locale and gives the host's back: after a call, and inside
// a handler of the host's that the library calls, the host's locale is current.
TEST_F(SettingsRoundTripTest, HostKeepsItsLocaleAroundCalls) {
  const std::string locale = LocaleFolder::Instance().Make("de_DE", "UTF-8");
  ASSERT_FALSE(locale.empty());
  HostSettings settings(locale, "Europe/Berlin");
  ASSERT_TRUE(settings.applied());
  std::string seen;
  auto handler = [](void* context, const char*, unsigned) {
    *static_cast<std::string*>(context) = localeconv()->decimal_point;
    return TRAVIK_IDOK;
  };
  TravikSetMessageBoxHandler(handler, &seen);
  EXPECT_STREQ(::ShowMe("x"), "x This a test");
  TravikSetMessageBoxHandler(nullptr, nullptr);
  EXPECT_EQ(seen, ",");
  EXPECT_STREQ(localeconv()->decimal_point, ",");
}

}  // namespace
}  // namespace travik::test
