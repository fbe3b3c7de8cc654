# Prints Doxygen's warnings about undocumented public classes (cmake -DLOG=... -P this file).
file(STRINGS "${LOG}" lines REGEX "warning: Compound .* is not documented")
foreach(line IN LISTS lines)
  message("${line}")
endforeach()
list(LENGTH lines classes)
file(STRINGS "${LOG}" all REGEX "warning:")
list(LENGTH all warnings)
message(STATUS "API reference: ${classes} undocumented public classes; ${warnings} Doxygen warnings in all (${LOG})")
