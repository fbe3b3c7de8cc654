// Editors of hex-string properties (keys, initial vectors, RSA numbers, serial numbers,
// signature values) and of object identifiers typed in place.
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qz {

// A hex value shown as lines of 16 space-separated bytes, with file loading and saving and a
// Base64 decoder. OK is refused while the memo holds anything but hex digits, colons, spaces
// and control characters.
class TQZ_HexStrDialog final : public TQZ_Dialog {
 public:
  explicit TQZ_HexStrDialog(QWidget* Parent = nullptr);

  void SetValue(const std::string& Hex);
  std::string GetValue();

  // The buttons' actions (each reports its own failure and leaves the memo as it was).
  void LoadBinaryFile();
  void LoadTextFile();
  void SaveBinaryFile();
  void SaveTextFile();
  void DecodeBase64();

  void done(int Result) override;

  QTabWidget* PageControl = nullptr;
  QWidget* PageValue = nullptr;
  QPlainTextEdit* MemoValue = nullptr;
  QPushButton* ButtonLoadBinary = nullptr;
  QPushButton* ButtonLoadText = nullptr;
  QPushButton* ButtonSaveBinary = nullptr;
  QPushButton* ButtonSaveText = nullptr;
  QPushButton* ButtonDecodeBase64 = nullptr;
  TQtMemo& Memo() { return *memo_; }

 private:
  std::unique_ptr<TQtMemo> memo_;
};

// Every hex-string property: the dialog above, or typing in place.
class TQZ_HexStrProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  uint32_t GetAttributes() const override { return paDialog; }
  int32_t GetEditLimit() const override { return 2147483647; }
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
  void ApplyDialog(QDialog& Dialog) override;
};

// An object identifier typed in place: stored only when it is dotted decimal (or empty).
class TQZ_OIDStrProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  void SetValue(const std::string& Value) override;
};

// The check the OID editors share: raises EPropertyError (sInvalidObjectID) unless IsOIDStr.
void CheckOIDText(const std::string& Value);

}  // namespace qz
