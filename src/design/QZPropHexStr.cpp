/*
 * Edits a hex string as lines of text in one memo, which is the only copy of the value while the
 * dialog is open. CreateDialog writes the property into the memo, the file and Base64 buttons
 * replace or export its lines, and ApplyDialog joins them back into one hex string. The memo may
 * hold other text in between; done checks that it is hex before an OK closes the dialog.
 * Identifiers typed in place skip the dialog and are checked as they are set.
 */
#include "design/QZPropHexStr.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "core/QZResStr.h"

namespace qz {

namespace {
const char* const kAllFiles = "All files (*.*)|*.*";
}

TQZ_HexStrDialog::TQZ_HexStrDialog(QWidget* Parent) : TQZ_Dialog(Parent, 376, 235, QStringLiteral("Dialog")) {
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl, 1);

  PageValue = new QWidget(PageControl);
  auto* valueLayout = new QVBoxLayout(PageValue);
  MemoValue = MakeFixedMemo(PageValue);
  valueLayout->addWidget(MemoValue);
  PageControl->addTab(PageValue, QStringLiteral("Value"));
  // The line-list view of the memo that the value methods and button actions go through; it refers
  // to MemoValue, so the memo has to exist first.
  memo_ = std::make_unique<TQtMemo>(*MemoValue);

  auto* files = new QWidget(PageControl);
  auto* filesLayout = new QVBoxLayout(files);
  ButtonLoadBinary = new QPushButton(QStringLiteral("Load Value from the &binary file..."), files);
  ButtonLoadText = new QPushButton(QStringLiteral("Load Value from the &text file..."), files);
  ButtonSaveBinary = new QPushButton(QStringLiteral("Save Value to the binary file..."), files);
  ButtonSaveText = new QPushButton(QStringLiteral("Save Value to the text file..."), files);
  for (QPushButton* b : {ButtonLoadBinary, ButtonLoadText, ButtonSaveBinary, ButtonSaveText}) filesLayout->addWidget(b);
  filesLayout->addStretch(1);
  PageControl->addTab(files, QStringLiteral("Files"));

  auto* conversions = new QWidget(PageControl);
  auto* convLayout = new QVBoxLayout(conversions);
  ButtonDecodeBase64 = new QPushButton(QStringLiteral("Decode Value from the base64"), conversions);
  convLayout->addWidget(ButtonDecodeBase64);
  convLayout->addStretch(1);
  PageControl->addTab(conversions, QStringLiteral("Conversions"));

  layout->addWidget(MakeButtonRow());

  connect(ButtonLoadBinary, &QPushButton::clicked, this, [this] { LoadBinaryFile(); });
  connect(ButtonLoadText, &QPushButton::clicked, this, [this] { LoadTextFile(); });
  connect(ButtonSaveBinary, &QPushButton::clicked, this, [this] { SaveBinaryFile(); });
  connect(ButtonSaveText, &QPushButton::clicked, this, [this] { SaveTextFile(); });
  connect(ButtonDecodeBase64, &QPushButton::clicked, this, [this] { DecodeBase64(); });
}

// The 16 is the number of bytes to a line, so a value of 20 bytes takes one full line and one of 4
// bytes.
void TQZ_HexStrDialog::SetValue(const std::string& Hex) { HexStrToHexStrings(Hex, memo_->Lines(), 16); }

std::string TQZ_HexStrDialog::GetValue() { return HexStringsToHexStr(memo_->Lines()); }

void TQZ_HexStrDialog::LoadBinaryFile() {
  RunReporting(this, [this] {
    const std::string name = ChooseFile(this, false, kAllFiles);
    if (name.empty()) return;
    // Reading and formatting go into a local list, and the memo is assigned last: a failure on the
    // way has not yet touched the user's text.
    TStringList lines;
    HexStrToHexStrings(LoadHexStrFromFile(name), lines, 16);
    memo_->Lines().Assign(lines);
  });
}

void TQZ_HexStrDialog::LoadTextFile() {
  RunReporting(this, [this] {
    const std::string name = ChooseFile(this, false, kAllFiles);
    if (name.empty()) return;
    TStringList lines;
    lines.LoadFromFile(name);
    // The lines are taken as they stand, without a hex check, so a Base64 text can be loaded here
    // and then converted with DecodeBase64.
    memo_->Lines().Assign(lines);
  });
}

void TQZ_HexStrDialog::SaveBinaryFile() {
  RunReporting(this, [this] {
    const std::string name = ChooseFile(this, true, kAllFiles);
    if (name.empty()) return;
    // The memo's lines are joined to plain hex first, so the line breaks and spacing of the
    // display do not reach the binary file.
    SaveHexStrToFile(name, HexStringsToHexStr(memo_->Lines()));
  });
}

void TQZ_HexStrDialog::SaveTextFile() {
  RunReporting(this, [this] {
    const std::string name = ChooseFile(this, true, kAllFiles);
    if (name.empty()) return;
    memo_->Lines().SaveToFile(name);
  });
}

void TQZ_HexStrDialog::DecodeBase64() {
  RunReporting(this, [this] {
    TStringList lines;
    // The whole memo is decoded as one text, so Base64 broken over several lines is handled
    // together, and the result comes back as hex lines. The memo is replaced only after decoding
    // has succeeded.
    HexStrToHexStrings(Base64DecodeString(StringsToStr(memo_->Lines())), lines, 16);
    memo_->Lines().Assign(lines);
  });
}

void TQZ_HexStrDialog::done(int Result) {
  // Only OK is checked; Cancel closes whatever the memo holds. On a refusal the Value page is
  // brought forward first, because the memo may be on a hidden tab when OK is pressed.
  if (Result == QDialog::Accepted && !AreHexLines(memo_->Lines())) {
    PageControl->setCurrentWidget(PageValue);
    ShowErrorMessage(this, sHexStrInvalid.Text());
    MemoValue->setFocus();
    return;
  }
  QDialog::done(Result);
}

std::unique_ptr<QDialog> TQZ_HexStrProperty::CreateDialog(QWidget* Parent) {
  auto dialog = std::make_unique<TQZ_HexStrDialog>(Parent);
  dialog->setWindowTitle(ToQ(Format("%s.%s", {GetComponent().GetName(), GetName()})));
  dialog->SetValue(GetStrValue());
  return dialog;
}

void TQZ_HexStrProperty::ApplyDialog(QDialog& Dialog) {
  SetStrValue(static_cast<TQZ_HexStrDialog&>(Dialog).GetValue());
}

void CheckOIDText(const std::string& Value) {
  if (!IsOIDStr(Value)) throw EPropertyError(Format(sInvalidObjectID.Text(), {Value}));
}

void TQZ_OIDStrProperty::SetValue(const std::string& Value) {
  // The check raises before the inherited setter runs, so a refused identifier leaves the
  // property's old value in place.
  CheckOIDText(Value);
  TStringProperty::SetValue(Value);
}

}  // namespace qz
