// The editor of RSA key bit values (the DER key encoding) as modulus and exponent, for the RSA
// component's two keys and a certificate's public key, with DER and PEM files.
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qz {

// Three memos kept in step: a change of "Bit value" shows its modulus and exponent, a change of
// either of those shows the bit value they encode.
class TQZ_RSAKeyDialog final : public TQZ_Dialog {
 public:
  explicit TQZ_RSAKeyDialog(QWidget* Parent = nullptr);

  void SetKeyBitValue(const std::string& Hex);
  std::string GetKeyBitValue();
  // True: the dialog edits a public key (its PEM label is "RSA PUBLIC KEY").
  bool FPublicKey = false;
  bool Updating() const { return FUpdating; }

  void LoadFromFile();
  void SaveToFile();
  void done(int Result) override;

  QTabWidget* PageControl = nullptr;
  QWidget* PageModulus = nullptr;
  QWidget* PageExponent = nullptr;
  QWidget* PageBitval = nullptr;
  QPlainTextEdit* MemoModulus = nullptr;
  QPlainTextEdit* MemoExponent = nullptr;
  QPlainTextEdit* MemoBitval = nullptr;
  QPushButton* ButtonLoad = nullptr;
  QPushButton* ButtonSave = nullptr;
  // Where a conversion that fails while the user types is reported (the memos keep their text).
  QLabel* StatusLabel = nullptr;

 private:
  void BitvalChanged();
  void PartChanged();
  // Runs a conversion with FUpdating set, cleared again whatever happens.
  void Convert(const std::function<void()>& Step);

  bool FUpdating = false;
  std::unique_ptr<TQtMemo> modulus_, exponent_, bitval_;
};

class TQZ_RSAKeyProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  uint32_t GetAttributes() const override { return paDialog; }
  int32_t GetEditLimit() const override { return 2147483647; }
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
  void ApplyDialog(QDialog& Dialog) override;
};

// A certificate's public key: the RSA dialog when the key algorithm belongs to an RSA class.
class TQZ_X509PublicKeyProperty : public TQZ_RSAKeyProperty {
 public:
  using TQZ_RSAKeyProperty::TQZ_RSAKeyProperty;
  // Raises EPropertyError (sX509UnknownPubKeyAlgorithm) for any other algorithm.
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;

 protected:
  std::unique_ptr<QDialog> EditRSA(QWidget* Parent);
};

}  // namespace qz
