/*
 * Edits an RSA key through three linked memos: the encoded bit value, and the modulus and exponent
 * it is made of. A text change in one side runs Convert, which rewrites the other side while
 * FUpdating stops the resulting change signals from converting back. The bit value memo is what is
 * loaded, saved and stored in the property; edits to the parts reach it through PartChanged.
 * FPublicKey decides the PEM label and how a saved file is created, so the property editors set it
 * before handing out the dialog.
 */
#include "design/QZPropRSAKey.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "asymmetric/QZCryptoRSA.h"
#include "coding/QZUtils.h"
#include "core/QZOID.h"
#include "core/QZResStr.h"
#include "framework/Streams.h"

namespace qz {

namespace {
const char* const kKeyFiles = "DER files (*.der)|*.der|PEM files (*.pem)|*.pem";

// The extension of the file name's last part, dot included, upper-cased ("" when none).
std::string Extension(const std::string& name) {
  // A dot in a directory name is no extension: in "/keys.d/rsa" the last dot (5) lies before the
  // last slash (7), so the result is "". "/keys.d/rsa.pem" gives ".PEM".
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UpperCase(name.substr(dot));
}

// Adds a tab holding a single memo. The page is returned and the memo handed back through the
// reference, so the caller's member is set by the call.
QWidget* MemoPage(QTabWidget* pages, const char* title, QPlainTextEdit*& memo) {
  auto* page = new QWidget(pages);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(4, 4, 4, 4);
  memo = MakeFixedMemo(page);
  l->addWidget(memo);
  pages->addTab(page, QString::fromLatin1(title));
  return page;
}
}  // namespace

TQZ_RSAKeyDialog::TQZ_RSAKeyDialog(QWidget* Parent) : TQZ_Dialog(Parent, 377, 236, QStringLiteral("RSA key")) {
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl, 1);
  PageModulus = MemoPage(PageControl, "Modulus", MemoModulus);
  PageExponent = MemoPage(PageControl, "Exponent", MemoExponent);
  PageBitval = MemoPage(PageControl, "Bit value", MemoBitval);
  auto* files = new QWidget(PageControl);
  auto* fl = new QVBoxLayout(files);
  ButtonLoad = new QPushButton(QStringLiteral("Load from file..."), files);
  ButtonSave = new QPushButton(QStringLiteral("Save to file..."), files);
  fl->addWidget(ButtonLoad);
  fl->addWidget(ButtonSave);
  fl->addStretch(1);
  PageControl->addTab(files, QStringLiteral("Files"));
  StatusLabel = new QLabel(this);
  StatusLabel->setWordWrap(true);
  QPalette p = StatusLabel->palette();
  p.setColor(QPalette::WindowText, Qt::darkRed);
  StatusLabel->setPalette(p);
  layout->addWidget(StatusLabel);
  layout->addWidget(MakeButtonRow());

  // The change handlers below read and write through these views, so they are created before the
  // signals are connected.
  modulus_ = std::make_unique<TQtMemo>(*MemoModulus);
  exponent_ = std::make_unique<TQtMemo>(*MemoExponent);
  bitval_ = std::make_unique<TQtMemo>(*MemoBitval);
  connect(MemoBitval, &QPlainTextEdit::textChanged, this, [this] { BitvalChanged(); });
  connect(MemoModulus, &QPlainTextEdit::textChanged, this, [this] { PartChanged(); });
  connect(MemoExponent, &QPlainTextEdit::textChanged, this, [this] { PartChanged(); });
  connect(ButtonLoad, &QPushButton::clicked, this, [this] { LoadFromFile(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { SaveToFile(); });
}

void TQZ_RSAKeyDialog::Convert(const std::function<void()>& Step) {
  // Drops the nested call: when BitvalChanged writes the modulus memo, that memo's textChanged
  // runs PartChanged, which ends here. Without this the two sides would keep rewriting each other,
  // and the text under the user's cursor with them.
  if (FUpdating) return;
  FUpdating = true;
  try {
    Step();
    StatusLabel->clear();
  } catch (const std::exception& e) {
    // Half-typed values fail routinely, so the reason goes to the label rather than a message box
    // at each keystroke. The next conversion that succeeds clears it.
    StatusLabel->setText(ToQ(e.what()));
  }
  FUpdating = false;
}

void TQZ_RSAKeyDialog::BitvalChanged() {
  Convert([this] {
    std::string n, x;
    // Both parts are decoded before either memo is written, so a bit value that cannot be decoded
    // leaves the previous modulus and exponent on show.
    BitStrToRSAKey(HexStringsToHexStr(bitval_->Lines()), n, x);
    HexStrToHexStrings(n, modulus_->Lines(), 16);
    HexStrToHexStrings(x, exponent_->Lines(), 16);
  });
}

void TQZ_RSAKeyDialog::PartChanged() {
  Convert([this] {
    // The encoding needs both parts, so a change in either memo reads the two again. It is
    // complete before the bit value memo is touched.
    const std::string bits =
        RSAKeyToBitStr(HexStringsToHexStr(modulus_->Lines()), HexStringsToHexStr(exponent_->Lines()));
    HexStrToHexStrings(bits, bitval_->Lines(), 16);
  });
}

// A value that cannot be decoded raises nothing here: it stays in the memo, and the reason appears
// in StatusLabel.
void TQZ_RSAKeyDialog::SetKeyBitValue(const std::string& Hex) {
  // Writing the memo runs the "Bit value" handler, which derives modulus and exponent.
  HexStrToHexStrings(Hex, bitval_->Lines(), 16);
}

std::string TQZ_RSAKeyDialog::GetKeyBitValue() { return HexStringsToHexStr(bitval_->Lines()); }

void TQZ_RSAKeyDialog::LoadFromFile() {
  RunReporting(this, [this] {
    const std::string name = ChooseFile(this, false, kKeyFiles);
    if (name.empty()) return;
    // The extension alone selects the format, in either case of letters; a name with another
    // extension changes nothing.
    const std::string ext = Extension(name);
    if (ext == ".DER") {
      SetKeyBitValue(LoadHexStrFromFile(name));
    } else if (ext == ".PEM") {
      std::string label, hex;
      // The label has to fit the kind of key being edited, so a private key file does not replace
      // a public key. On a mismatch the memos keep their content.
      if (LoadHexStrFromPEMFile(name, label, hex) && SameText(label, FPublicKey ? "RSA PUBLIC KEY" : "RSA PRIVATE KEY"))
        SetKeyBitValue(hex);
    }
  });
}

void TQZ_RSAKeyDialog::SaveToFile() {
  RunReporting(this, [this] {
    const std::string name = ChooseFile(this, true, kKeyFiles, "der");
    if (name.empty()) return;
    const std::string ext = Extension(name);
    // Tested before the stream is opened, so a name with another extension creates no file.
    if (ext != ".DER" && ext != ".PEM") return;
    // A private key's file is readable by its owner only, as the component's own export writes it.
    TAtomicFileStream file(name, !FPublicKey);
    if (ext == ".DER")
      file.WriteString(HexStrToStr(GetKeyBitValue()));
    else
      HexStrToPEMStream(file, FPublicKey ? "RSA PUBLIC KEY" : "RSA PRIVATE KEY", GetKeyBitValue());
    // Comes after all the writing, so an exception while the key is being encoded skips it and
    // goes to RunReporting.
    file.Commit();
  });
}

void TQZ_RSAKeyDialog::done(int Result) {
  if (Result == QDialog::Accepted) {
    // Modulus first, then exponent: the first one that is not hex is brought forward and gets the
    // focus, and the dialog stays open.
    if (!AreHexLines(modulus_->Lines())) {
      PageControl->setCurrentWidget(PageModulus);
      ShowErrorMessage(this, sRSAKeyModulusInvalid.Text());
      MemoModulus->setFocus();
      return;
    }
    if (!AreHexLines(exponent_->Lines())) {
      PageControl->setCurrentWidget(PageExponent);
      ShowErrorMessage(this, sRSAKeyExponentInvalid.Text());
      MemoExponent->setFocus();
      return;
    }
  }
  QDialog::done(Result);
}

std::unique_ptr<QDialog> TQZ_RSAKeyProperty::CreateDialog(QWidget* Parent) {
  auto dialog = std::make_unique<TQZ_RSAKeyDialog>(Parent);
  // One editor class serves both key properties, and the property's name tells them apart.
  const bool isPublic = SameText(GetName(), "PublicKeyBitValue");
  dialog->FPublicKey = isPublic;
  dialog->setWindowTitle(ToQ(Format("%s.%s", {GetComponent().GetName(), isPublic ? "Public Key" : "Private Key"})));
  dialog->SetKeyBitValue(GetStrValue());
  return dialog;
}

void TQZ_RSAKeyProperty::ApplyDialog(QDialog& Dialog) {
  // Only the bit value is stored; the modulus and exponent are not properties of their own here.
  SetStrValue(static_cast<TQZ_RSAKeyDialog&>(Dialog).GetKeyBitValue());
}

std::unique_ptr<QDialog> TQZ_X509PublicKeyProperty::CreateDialog(QWidget* Parent) {
  // The algorithm is read from the property of that name on the same component. If there is no
  // such property, or it has no string getter, the identifier is empty.
  const TPropInfo* alg = GetComponent().ClassType().FindProperty("PublicKeyAlgorithm");
  const std::string oid = alg && alg->GetStr ? alg->GetStr(GetComponent()) : std::string();
  const TClass* cls = FindComponentClassByOID(oid);
  // Classes derived from the RSA class are accepted too. The check comes before any dialog is
  // built, so a refusal opens no window.
  if (!cls || !cls->InheritsFrom(TQZ_RSACryptography::StaticClass()))
    throw EPropertyError(Format(sX509UnknownPubKeyAlgorithm.Text(), {oid}));
  return EditRSA(Parent);
}

std::unique_ptr<QDialog> TQZ_X509PublicKeyProperty::EditRSA(QWidget* Parent) {
  auto dialog = std::make_unique<TQZ_RSAKeyDialog>(Parent);
  // Fixed to public, since the inherited test on the property's name is not used on this path.
  dialog->FPublicKey = true;
  dialog->setWindowTitle(ToQ(Format(sX509EditKeyPropTitle.Text(), {"RSA"})));
  dialog->SetKeyBitValue(GetStrValue());
  return dialog;
}

}  // namespace qz
