/*
 * Registers the abstract DER component's class; the tree's TDERNode is not registered here.
 */
#include "der/internal/DERUnits.h"

#include "der/QZDER.h"

namespace qz {

void RegisterDERUnits() { RegisterClass(TQZ_DERComponent::StaticClass()); }

}  // namespace qz
