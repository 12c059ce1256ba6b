// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/program_window.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

#include "journal/journal_file.h"

namespace quiz::window {

// Turns what a program is started with into a title, an icon, a parsed command line, its printed
// texts and a window position. The functions keep no state between calls apart from two constant
// option lists. Arguments pass through ReadCommandLine, which asks ToolkitOptionLength about each
// one before trying its own options. A usage error is returned in the result, not thrown.
QString ApplicationTitle(const QString& programPath) {
  const QString name = QFileInfo(programPath).fileName();
  // Without a full stop indexOf gives -1, and left(-1) returns the whole name. "TRAINING.EXE"
  // becomes "TRAINING" here and "Training" below.
  const QString stem = name.left(name.indexOf(QChar(u'.')));
  if (stem.isEmpty()) return stem;
  return stem.left(1) + stem.mid(1).toLower();
}

QIcon QuizIcon() {
  QIcon icon;
  // Each size is drawn afresh from proportions of its side, so small icons are not scaled-down
  // large ones.
  for (const int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 0, 128));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    // A tick over a sheet: a test answered.
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(size * 0.22, size * 0.15, size * 0.56, size * 0.7));
    QPainterPath tick;
    tick.moveTo(size * 0.32, size * 0.5);
    tick.lineTo(size * 0.45, size * 0.64);
    tick.lineTo(size * 0.70, size * 0.32);
    painter.setBrush(Qt::NoBrush);
    // The pen is 1.6 wide at 16 pixels and 6.4 at 64; the floor of 1.5 would matter only below 15
    // pixels.
    painter.setPen(QPen(QColor(255, 0, 0), std::max(1.5, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    // Painting has to end before the pixmap is handed on, since a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

namespace {

// How many arguments a toolkit option at the front takes: 0 when it is none.
int ToolkitOptionLength(const QString& argument) {
  static const QStringList withValue = {QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
                                        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
                                        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                                        QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
                                        QStringLiteral("display"),         QStringLiteral("geometry"),
                                        QStringLiteral("style"),           QStringLiteral("stylesheet")};
  static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                    QStringLiteral("dograb"), QStringLiteral("sync")};
  if (!argument.startsWith(QChar(u'-'))) return 0;
  // One dash or two are accepted alike, so "-style" and "--style" give the same name.
  QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
  // With "=" the value is in the same argument: "-style=fusion" has length 1, while "-style
  // fusion" reaches the last line and has length 2.
  if (const qsizetype equals = name.indexOf(QChar(u'=')); equals >= 0) {
    return withValue.contains(name.left(equals)) || name.startsWith(QLatin1String("qmljsdebugger=")) ? 1 : 0;
  }
  if (flags.contains(name)) return 1;
  return withValue.contains(name) ? 2 : 0;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  CommandLine line;
  bool options = true;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // The loop's own ++i accounts for one argument, so only length - 1 is added. If "-platform"
    // comes last without its value, i passes the end and the loop stops with no error.
    if (const int length = options ? ToolkitOptionLength(argument) : 0; length > 0) {
      i += length - 1;
    } else if (options && argument == QLatin1String("--")) {
      // From here on every argument counts as a file name, so a key file whose name begins with a
      // dash can be opened.
      options = false;
    } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
      line.help = true;
    } else if (options && argument == QLatin1String("--version")) {
      line.version = true;
    } else if (options && argument == QLatin1String("--ask-name")) {
      line.askName = true;
    } else if (options && argument.startsWith(QLatin1String("--journal="))) {
      // 10 is the length of "--journal=".
      line.journalFolder = argument.mid(10);
    } else if (options && argument == QLatin1String("--journal")) {
      // Checked before ++i below, which would otherwise read past the list. The next argument is
      // taken as the folder whatever it looks like, even "--help".
      if (i + 1 == arguments.size()) {
        line.error = QStringLiteral("после «--journal» нужна папка журнала");
        return line;
      }
      line.journalFolder = arguments[++i];
    } else if (options && argument.startsWith(QChar(u'-'))) {
      line.error = QStringLiteral("неизвестный параметр «%1»").arg(argument);
      return line;
    } else if (line.testFile) {
      // The first file stays in testFile although error is set, so a caller has to look at error
      // first.
      line.error = QStringLiteral("лишний аргумент «%1»: открыть можно один тест").arg(argument);
      return line;
    } else {
      line.testFile = argument;
    }
  }
  return line;
}

QString UsageLine(const QString& program) {
  return QStringLiteral("Использование: %1 [--journal ПАПКА] [--ask-name] [ФАЙЛ_КЛЮЧА]").arg(program);
}

QString HelpText(const QString& program) {
  // arg() applies to the literal alone, before the joining, so a "%1" in the program's name is
  // left untouched.
  return UsageLine(program) + QStringLiteral(
                                  "\nОткрывает окно теста; ФАЙЛ_КЛЮЧА, если он указан, загружается сразу, как через "
                                  "«Загрузить тест».\n"
                                  "  --journal ПАПКА  журнал результатов в этой папке (иначе из настроек или\n"
                                  "                   %1)\n"
                                  "  --ask-name       спрашивать фамилию и имя перед каждым прогоном\n"
                                  "  -h, --help       эта справка\n  --version        версия\n")
                                  .arg(QString::fromUtf8(journal::kLocalJournalFolderAsWritten));
}

QString VersionLine(const QString& program) { return program + QStringLiteral(" " QUIZ_VERSION "\n"); }

// Both right edges follow QRect's inclusive convention, so their difference is exact. A frame from
// 100 to 902 on an area from 0 to 799 is 103 over; 100 - 103 = -3 is then raised to 0, so a frame
// too wide keeps its left edge in view and overhangs on the right.
QPoint FitOnScreen(const QRect& designedFrame, const QRect& available) {
  const int overRight = std::max(0, designedFrame.right() - available.right());
  const int overBottom = std::max(0, designedFrame.bottom() - available.bottom());
  return {std::max(designedFrame.left() - overRight, available.left()),
          std::max(designedFrame.top() - overBottom, available.top())};
}

}  // namespace quiz::window
