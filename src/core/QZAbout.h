// Product information shown by the designer's inspector and about box.
#pragma once

#include <string>

#include "framework/Classes.h"

namespace qz {

// Seven text fields, all published and none persisted. The constructor fills all but
// ProductName from the message table's about settings; each concrete component sets its own
// ProductName.
class TQZ_AboutInfo final : public TPersistent {
  QZ_DECLARE_CLASS(TQZ_AboutInfo)
 public:
  TQZ_AboutInfo();

  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  const std::string& GetCompanyName() const { return companyName_; }
  void SetCompanyName(const std::string& v) { companyName_ = v; }
  const std::string& GetProductName() const { return productName_; }
  void SetProductName(const std::string& v) { productName_ = v; }
  const std::string& GetVersion() const { return version_; }
  void SetVersion(const std::string& v) { version_ = v; }
  const std::string& GetPeriod() const { return period_; }
  void SetPeriod(const std::string& v) { period_ = v; }
  const std::string& GetURL() const { return url_; }
  void SetURL(const std::string& v) { url_ = v; }
  const std::string& GetEMail() const { return email_; }
  void SetEMail(const std::string& v) { email_ = v; }

 protected:
  // Copies CompanyName and ProductName only.
  void AssignTo(TPersistent& Dest) const override;

 private:
  std::string title_, companyName_, productName_, version_, period_, url_, email_;
};

}  // namespace qz
