#include "coding/internal/CodingUnits.h"

#include "coding/QZBase64.h"
#include "coding/QZCoding.h"

namespace qz {

void RegisterCodingUnits() {
  RegisterClass(TQZ_Coding::StaticClass());
  RegisterClass(TQZ_Base64Coding::StaticClass());
}

}  // namespace qz
