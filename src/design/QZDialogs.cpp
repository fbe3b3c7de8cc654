#include "design/QZDialogs.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "design/QZQtViews.h"

namespace qz {

TQZ_Dialog::TQZ_Dialog(QWidget* Parent, int Width, int Height, const QString& Caption) : QDialog(Parent) {
  setWindowTitle(Caption);
  setFixedSize(Width, Height);
  setSizeGripEnabled(false);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(Width / 2, Height / 2));
  }
}

QWidget* TQZ_Dialog::MakeButtonRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("OK"), row);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), row);
  layout->addWidget(OKButton);
  layout->addWidget(CancelButton);
  // The Escape key rejects a QDialog, as the cancel key does.
  QObject::connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  QObject::connect(CancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  return row;
}

QPlainTextEdit* MakeFixedMemo(QWidget* Parent) {
  auto* memo = new QPlainTextEdit(Parent);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Small enough that a line of 16 bytes fits the dialogs' fixed width.
  font.setPointSize(8);
  memo->setFont(font);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

namespace {
TFileChooser& Chooser() {
  static TFileChooser chooser;
  return chooser;
}

// "Desc|*.a|Other|*.b" as Qt's "Desc (*.a);;Other (*.b)"; a description that already shows
// its pattern is kept as it is.
QString QtFilter(const std::string& filter) {
  const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& desc = parts[i];
    const QString& pattern = parts[i + 1];
    out << (desc.contains(QLatin1Char('(')) ? desc : desc + QStringLiteral(" (") + pattern + QLatin1Char(')'));
  }
  return out.join(QStringLiteral(";;"));
}
}  // namespace

std::string ChooseFile(QWidget* Parent, bool Save, const std::string& Filter, const std::string& DefaultSuffix) {
  if (Chooser()) return Chooser()(Parent, Save, Filter, DefaultSuffix);
  QFileDialog dialog(Parent);
  dialog.setNameFilter(QtFilter(Filter));
  dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!DefaultSuffix.empty()) dialog.setDefaultSuffix(ToQ(DefaultSuffix));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return FromQ(dialog.selectedFiles().first());
}

void SetFileChooser(TFileChooser C) { Chooser() = std::move(C); }

void RunReporting(QWidget* Parent, const std::function<void()>& Action) {
  try {
    Action();
  } catch (const std::exception& e) {
    ShowErrorMessage(Parent, e.what());
  }
}

}  // namespace qz
