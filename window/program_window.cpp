#include "program_window.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTranslator>
#include <algorithm>

namespace quiz::window {

QString ApplicationTitle(const QString& programPath) {
  const QString name = QFileInfo(programPath).fileName();
  const QString stem = name.left(name.indexOf(QChar(u'.')));
  if (stem.isEmpty()) return stem;
  return stem.left(1) + stem.mid(1).toLower();
}

void SubstituteDesignFonts() {
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"),
                                                               QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                             {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QIcon QuizIcon() {
  QIcon icon;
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
    painter.setPen(QPen(QColor(255, 0, 0), std::max(1.5, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

bool InstallRussianTranslation(QCoreApplication& application) {
  // Dates and sizes in the file dialogs follow the same language.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QPoint FitOnScreen(const QRect& designedFrame, const QRect& available) {
  const int overRight = std::max(0, designedFrame.right() - available.right());
  const int overBottom = std::max(0, designedFrame.bottom() - available.bottom());
  return {std::max(designedFrame.left() - overRight, available.left()),
          std::max(designedFrame.top() - overBottom, available.top())};
}

}  // namespace quiz::window
