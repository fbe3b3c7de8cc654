/*
 * Polls with a timer while an action blocks in a modal dialog's event loop, answering message
 * boxes and handing another kind of dialog to the caller's handler once.
 */
#include "design/DesignTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <fstream>

namespace qz::test {

// The function-local static is built on first use, so suites registered by static objects find a
// live map whatever the initialisation order.
std::map<std::string, SuiteFactory>& Suites() {
  static std::map<std::string, SuiteFactory> suites;
  return suites;
}

Messages CollectMessages(const std::function<void()>& action) { return WithModalDialog(action, nullptr); }

Messages WithModalDialog(const std::function<void()>& action, const std::function<void(QWidget*)>& handler) {
  Messages out;
  QTimer timer;
  timer.setInterval(5);
  bool handled = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (modal && !box && handler && !handled && modal->isVisible()) {
      // Set before the call: if the handler runs an event loop of its own, the timer would
      // otherwise hand over the same dialog again.
      handled = true;
      handler(modal);
      return;
    }
    if (!box || !box->isVisible()) return;
    out.texts.push_back(box->text());
    const QList<QAbstractButton*> buttons = box->buttons();
    if (buttons.size() != 1 || box->standardButton(buttons.front()) != QMessageBox::Ok) out.singleOkButton = false;
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
  });
  timer.start();
  action();
  timer.stop();
  return out;
}

std::string Slurp(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string DataFile(const char* Name) { return std::string(QZ_DESIGN_TEST_DATA) + "/" + Name; }

}  // namespace qz::test
