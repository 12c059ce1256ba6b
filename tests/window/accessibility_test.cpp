// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of what a screen reader gets: the question area's text with
// its line ends, also with accessibility on before the first widget, and
// each label's caption and its changes.

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QtTest>

#include "desktop/student_look.h"
#include "desktop/text_codec.h"
#include "tests/support/window_driver.h"
#include "tests/window/window_test_helpers.h"

using quiz::testing::BothPrograms;
using quiz::testing::kSampleAnswers;
using quiz::testing::kSampleKey;
using quiz::testing::Window;
using quiz::window::TForm1;

namespace {

QList<std::pair<QObject*, QString>>& nameChanges() {
  static QList<std::pair<QObject*, QString>> changes;
  return changes;
}

void RecordNameChange(QAccessibleEvent* event) {
  if (event->type() != QAccessible::NameChanged) return;
  if (QAccessibleInterface* changed = event->accessibleInterface()) {
    nameChanges().push_back({event->object(), changed->text(QAccessible::Name)});
  }
}

}  // namespace

class WindowAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  // What assistive technology reads of the question area has the text's
  // line ends, also where a long line is broken into blocks for showing.
  void theQuestionAreaReadsWithLineEnds() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    std::string words;
    while (words.size() < 10'000) words += "\xF1\xEB\xEE\xE2\xEE ";  // "слово"
    const std::string small =
        "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
        "1\r\n\xC3\xEE\xF0\xEE\xE4?\r\n\xE0) 1\r\n\xE1) 2";
    for (const std::string& piece : {small, small + "\r\n" + words + "\r\nend"}) {
      form.SetText(quiz::TextBox::Memo1, piece);
      QAccessibleInterface* area = QAccessible::queryAccessibleInterface(form.Memo1);
      QVERIFY(area->textInterface() != nullptr);
      const int count = area->textInterface()->characterCount();
      const QString read = area->textInterface()->text(0, count);
      QCOMPARE(read.size(), count);
      QCOMPARE(area->text(QAccessible::Value), read);
      QString expected = quiz::desktop::FromWindows1251(piece);
      expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      QVERIFY(!read.contains(QChar::LineSeparator) && !read.contains(QChar::ParagraphSeparator));
      if (piece == small) {
        QCOMPARE(read, expected);
        QCOMPARE(area->textInterface()->text(9, 15), QStringLiteral("Город?"));
      } else {
        // One more line end where the long line was broken for showing.
        QCOMPARE(QString(read).remove(u'\n'), QString(expected).remove(u'\n'));
        QVERIFY(read.count(u'\n') >= expected.count(u'\n'));
        QVERIFY(read.count(u'\n') <= expected.count(u'\n') + form.Memo1->document()->blockCount());
        QVERIFY(read.startsWith(QStringLiteral("Вопрос№1\nГород?\nа) 1\nб) 2\nслово слово")));
      }
    }
  }

  // Under a screen reader that listens from the start, the interface it
  // gets for the question area is the one with line ends: it is made as the
  // area is, so the factory must be there before any widget. Run alone in a
  // process of its own as well (CMakeLists.txt), where no earlier window can
  // have installed anything.
  void theQuestionAreaReadsWithLineEndsUnderAScreenReader() {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-3"));
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(window.form.Memo1);
    QVERIFY(area != nullptr && area->textInterface() != nullptr);
    const QString read = area->textInterface()->text(0, area->textInterface()->characterCount());
    QVERIFY(read.startsWith(QStringLiteral("Вопрос№1\n")));
    QVERIFY(read.count(u'\n') >= 3);
    QVERIFY(!read.contains(QChar::LineSeparator) && !read.contains(QChar::ParagraphSeparator));
    QCOMPARE(area->text(QAccessible::Value), read);
  }

  void labelsSpeakWhatTheyShow_data() { BothPrograms(); }

  // A screen reader hears each label's caption as its name, and hears of
  // each change as the label's name changing.
  void labelsSpeakWhatTheyShow() {
    QFETCH(QString, program);
    const bool training = program == QLatin1String("training");
    // As when a screen reader is listening: the platform's accessibility is on.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    nameChanges().clear();
    QAccessible::installUpdateHandler(&RecordNameChange);
    Window window(program);
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-2"));
    window.Answer(kSampleAnswers[0] == QChar(u'а') ? QChar(u'б') : QChar(u'а'));
    if (training) window.Answer(kSampleAnswers[0]);
    window.Answer(kSampleAnswers[1]);
    QAccessible::installUpdateHandler(nullptr);

    const auto nameOf = [](QWidget* label) {
      return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    };
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Label1)->text(QAccessible::Description),
             QStringLiteral("Номер вопроса"));
    QCOMPARE(nameOf(form.Label1), form.Label1->text());
    QCOMPARE(nameOf(form.Label2), form.Label2->text());
    QCOMPARE(nameOf(form.Label3), form.Label3->text());
    const auto heard = [](QWidget* label, const QString& name) {
      return nameChanges().contains(std::pair<QObject*, QString>(label, name));
    };
    QVERIFY(heard(form.Label1, QStringLiteral("Вопрос№1")));
    QVERIFY(heard(form.Label1, QStringLiteral("Вопрос№2")));
    if (training) {
      QVERIFY(heard(form.Label2, QStringLiteral("Неправильно")));
      QVERIFY(heard(form.Label2, QStringLiteral("Правильно")));
    } else {
      QVERIFY(heard(form.Label2, QStringLiteral("Из  2 вопросов правильно   1")));
      QVERIFY(heard(form.Label3, QStringLiteral("Оценка 2")));
    }
  }
};

QTEST_MAIN(WindowAccessibilityTest)
#include "accessibility_test.moc"
