// Every translatable text of the program has a Chinese line in translations/lan_zh_CN.ts
// (a finished translation; a text meant to stay as it is repeats its source), and the
// catalogue holds no other.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

// The CPU time, in clock ticks, a running process has used so far (0 once it is gone).
qint64 cpuTicks(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  // After the name in parentheses: utime and stime 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : 0;
}

// Waits for the process to end however long a busy machine makes it: gives up only when it
// used no CPU for the hang deadline.
bool finishedWhileWorking(QProcess &p) {
  QElapsedTimer idle;
  idle.start();
  qint64 last = cpuTicks(p.processId());
  while (!p.waitForFinished(1000)) {
    if (p.state() == QProcess::NotRunning) return p.error() != QProcess::FailedToStart;  // it ended
    const qint64 now = cpuTicks(p.processId());
    if (now != last) {
      last = now;
      idle.restart();
    } else if (idle.elapsed() > orvatest::kHangMs) {
      return false;
    }
  }
  return true;
}

struct Message {
  QString context, source, translation;
  bool unfinished = false;
};

QList<Message> readTs(const QString &path) {
  QList<Message> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QString context;
  Message m;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name"))
      context = xml.readElementText();
    else if (xml.name() == QLatin1String("message"))
      m = Message{context, {}, {}, false};
    else if (xml.name() == QLatin1String("source"))
      m.source = xml.readElementText();
    else if (xml.name() == QLatin1String("translation")) {
      m.unfinished = xml.attributes().value(QLatin1String("type")).length() > 0;
      m.translation = xml.readElementText();
      out << m;
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return out;
}

TEST(Catalogue, EveryTextHasItsChineseLine) {
  const QString src = QString::fromStdString(orvatest::sourceDir());
  const QString ts = src + QStringLiteral("/translations/lan_zh_CN.ts");
  QTemporaryDir tmp;
  const QString found = tmp.filePath(QStringLiteral("found.ts"));
  QProcess lupdate;
  lupdate.start(QStringLiteral(ORVA_LUPDATE),
                {"-silent", "-locations", "none", "-no-obsolete", src + "/src/app", "-ts", found});
  ASSERT_TRUE(finishedWhileWorking(lupdate));
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

  QSet<QString> have;
  QSet<QString> dup;
  for (const Message &m : readTs(ts)) {
    const QString key = m.context + QLatin1Char('|') + m.source;
    if (have.contains(key)) dup << key;
    have << key;
    EXPECT_FALSE(m.unfinished || m.translation.isEmpty()) << "no Chinese for " << key.toStdString();
  }
  EXPECT_TRUE(dup.isEmpty()) << QStringList(dup.values()).join(", ").toStdString();
  const QList<Message> texts = readTs(found);
  EXPECT_GT(texts.size(), 200);
  QSet<QString> used;
  for (const Message &m : texts) {
    const QString key = m.context + QLatin1Char('|') + m.source;
    used << key;
    EXPECT_TRUE(have.contains(key)) << "translations/lan_zh_CN.ts lacks " << key.toStdString();
  }
  // A text the program no longer has goes from the catalogue with it.
  for (const QString &key : qAsConst(have))
    EXPECT_TRUE(used.contains(key)) << "translations/lan_zh_CN.ts still has " << key.toStdString();
}

}  // namespace
