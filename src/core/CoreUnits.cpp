/*
 * Registers the TQZ_Component class with the framework's class registry on request.
 */
#include "core/internal/CoreUnits.h"

#include "core/QZComponent.h"

namespace qz {

void RegisterCoreUnits() { RegisterClass(TQZ_Component::StaticClass()); }

}  // namespace qz
