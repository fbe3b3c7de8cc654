/*
 * Publishes the product information texts as properties, fills them from resource strings at
 * construction, and copies part of them on assignment.
 */
#include "core/QZAbout.h"

#include "core/QZResStr.h"

namespace qz {

QZ_IMPLEMENT_CLASS(TQZ_AboutInfo, TPersistent) {
  using T = TQZ_AboutInfo;
  b.String("Title", &T::GetTitle, &T::SetTitle, "", false);
  b.String("CompanyName", &T::GetCompanyName, &T::SetCompanyName, "", false);
  b.String("ProductName", &T::GetProductName, &T::SetProductName, "", false);
  b.String("Version", &T::GetVersion, &T::SetVersion, "", false);
  b.String("Period", &T::GetPeriod, &T::SetPeriod, "", false);
  b.String("URL", &T::GetURL, &T::SetURL, "", false);
  b.String("EMail", &T::GetEMail, &T::SetEMail, "", false);
}

// productName_ is left out and starts empty.
TQZ_AboutInfo::TQZ_AboutInfo()
    : title_(sTitle.Text()),
      companyName_(sCompanyName.Text()),
      version_(sVersion.Text()),
      period_(sPeriod.Text()),
      url_(sURL.Text()),
      email_(sEMail.Text()) {}

void TQZ_AboutInfo::AssignTo(TPersistent& Dest) const {
  // The destination's other five texts stay as they were. A destination of another class goes to
  // the base class's AssignTo instead.
  if (auto* d = dynamic_cast<TQZ_AboutInfo*>(&Dest)) {
    d->companyName_ = companyName_;
    d->productName_ = productName_;
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace qz
