// Random clicks, keys and wheel turns on a form holding one of every palette class: the designer
// never crashes, and undoing every change gives back the saved form byte for byte.
//
// QZ_MONKEY_EVENTS (default 600, a CI-sized run; thousands locally) sets the number of events, QZ_MONKEY_SEED (default
// fixed) the seed; a failure prints the seed so that it can be run again.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <random>

#include "MainWindow.h"
#include "ObjectInspector.h"
#include "design/DesignTestSupport.h"
#include "design/QZDialogs.h"
#include "design/QZRegister.h"
#include "framework/Application.h"

namespace qz::test {

namespace {
uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const QByteArray v = qgetenv(name);
  bool ok = false;
  const qulonglong n = v.toULongLong(&ok);
  return ok ? n : fallback;
}

const Qt::Key kKeys[] = {Qt::Key_A,       Qt::Key_F,      Qt::Key_0,         Qt::Key_1,      Qt::Key_9,
                         Qt::Key_Period,  Qt::Key_Minus,  Qt::Key_Backslash, Qt::Key_Return, Qt::Key_Tab,
                         Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Up,        Qt::Key_Down,   Qt::Key_Backspace,
                         Qt::Key_Delete,  Qt::Key_Space,  Qt::Key_Home,      Qt::Key_End,    Qt::Key_X};
}  // namespace

class MonkeyTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    Register();
    // Nothing leaves the process: no file dialogs, no questions, no browser.
    SetFileChooser([](QWidget*, bool, const std::string&, const std::string&) { return std::string(); });
    TMainWindow::SetSaveQuestion([](QWidget*, const std::string&) { return TMainWindow::TSaveAnswer::Cancel; });
    TMainWindow::SetItemChooser(
        [](QWidget*, const std::string&, const std::vector<std::string>&) { return std::string(); });
    SetShellOpener({"true"});
  }
  void cleanupTestCase() {
    SetFileChooser(nullptr);
    TMainWindow::SetSaveQuestion(nullptr);
    TMainWindow::SetItemChooser(nullptr);
    SetShellOpener({"xdg-open"});
  }

  void randomUseNeverLosesTheForm() {
    const uint64_t seed = EnvNumber("QZ_MONKEY_SEED", 20270104);
    const uint64_t count = EnvNumber("QZ_MONKEY_EVENTS", 600);
    std::mt19937_64 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };

    TMainWindow w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const TPaletteRegistration& page : PalettePages())
      for (const std::string& cls : page.ClassNames) QVERIFY2(w.AddComponent(cls), cls.c_str());
    const std::string file = dir_.filePath(QStringLiteral("monkey.qzf")).toStdString();
    w.SaveForm(file);
    // Opened again, the saved form is where the history starts.
    w.OpenForm(file);
    const std::string saved = w.Form().Text();
    QVERIFY(!w.CanUndo());

    // Whatever modal window opens meanwhile gets a few keys, then is closed one way or the other.
    QTimer closer;
    closer.setInterval(1);
    // Each action is posted: one that opens another modal window (an error box on OK) runs its
    // loop outside this timer's slot, where the timer can still reach the new window.
    connect(&closer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      const size_t choice = pick(6);
      const Qt::Key key = kKeys[pick(std::size(kKeys))];
      QTimer::singleShot(0, modal, [modal, choice, key] {
        if (QApplication::activeModalWidget() != modal) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
          else
            box->reject();
          return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) return modal->close(), void();
        if (choice == 0) return dialog->accept();
        if (choice == 1) return dialog->reject();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
      });
    });
    closer.start();

    auto targets = [&]() {
      std::vector<QWidget*> t{w.FormArea()->viewport(), w.Inspector().Table()->viewport(), w.Inspector().FilterBox()};
      for (QToolButton* b : w.findChildren<QToolButton*>())
        if (b->isVisible()) t.push_back(b);
      if (auto* bar = w.Inspector().Pages()->findChild<QTabBar*>()) t.push_back(bar);
      for (QWidget* c : w.Inspector().Table()->viewport()->findChildren<QWidget*>())
        if (c->isVisible() && (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c))) t.push_back(c);
      return t;
    };
    for (uint64_t i = 0; i < count; ++i) {
      const std::vector<QWidget*> t = targets();
      QWidget* target = t[pick(t.size())];
      const QPoint at(static_cast<int>(pick(static_cast<size_t>(std::max(1, target->width())))),
                      static_cast<int>(pick(static_cast<size_t>(std::max(1, target->height())))));
      const size_t what = pick(100);
      if (what < 40) {
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
      } else if (what < 43) {
        QTest::mouseDClick(w.FormArea()->viewport(), Qt::LeftButton, {}, at);
      } else if (what < 80) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        const Qt::KeyboardModifiers mods = pick(10) == 0 ? Qt::ControlModifier : Qt::NoModifier;
        QTest::keyClick(focus, kKeys[pick(std::size(kKeys))], mods);
      } else if (what < 94) {
        const QPointF p(at);
        QWheelEvent e(p, target->mapToGlobal(p), QPoint(), QPoint(0, pick(2) ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
      } else if (what < 97) {
        w.Undo();
      } else {
        w.Redo();
      }
      if (QWidget* popup = QApplication::activePopupWidget(); popup && pick(3) == 0) popup->close();
      QApplication::processEvents();
    }
    closer.stop();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();

    size_t steps = 0;
    while (w.CanUndo()) {
      w.Undo();
      ++steps;
    }
    qInfo("seed %llu, %llu events, %zu changes undone", static_cast<unsigned long long>(seed),
          static_cast<unsigned long long>(count), steps);
    QVERIFY2(w.Form().Text() == saved, qPrintable(QStringLiteral("seed %1").arg(seed)));
    QVERIFY(!w.IsModified());
  }
};

static RegisterSuite<MonkeyTest> reg("Monkey");

}  // namespace qz::test

#include "monkey_test.moc"
