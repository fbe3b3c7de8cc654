# Installation, the exported CMake package, pkg-config, the Debian package and the API reference.
# The public surface is what src/qz.h reaches through its includes (and, for the design-time
# layer, what src/design's headers reach): headers under an internal/ folder are never installed,
# and one that a public header includes is a configure error.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# qz_header_closure(OUT ROOT HEADER...): every header under ROOT reached from HEADER... through
# quoted includes rooted at ROOT, as paths relative to ROOT.
function(qz_header_closure out root)
  set(seen "")
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue rel)
    if(rel IN_LIST seen OR NOT EXISTS "${root}/${rel}")
      continue()
    endif()
    list(APPEND seen "${rel}")
    file(STRINGS "${root}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      list(APPEND queue "${inc}")
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(qz_install_headers component)
  foreach(rel IN LISTS ARGN)
    if(rel MATCHES "(^|/)internal/")
      message(FATAL_ERROR "public header reaches an internal one: ${rel}")
    endif()
    get_filename_component(dir "${rel}" DIRECTORY)
    install(FILES "${PROJECT_SOURCE_DIR}/src/${rel}"
      DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qz/${dir}" COMPONENT ${component})
  endforeach()
endfunction()

qz_header_closure(QZ_PUBLIC_HEADERS "${PROJECT_SOURCE_DIR}/src" qz.h)
qz_install_headers(Development ${QZ_PUBLIC_HEADERS})
# A core header is either public (reached from qz.h) or internal (under internal/), never left
# between, installed by nobody and used by whoever finds it.
file(GLOB_RECURSE core_headers RELATIVE "${PROJECT_SOURCE_DIR}/src" CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.h")
foreach(rel IN LISTS core_headers)
  if(NOT rel MATCHES "^design/" AND NOT rel MATCHES "(^|/)internal/" AND NOT rel IN_LIST QZ_PUBLIC_HEADERS)
    message(FATAL_ERROR "src/${rel} is neither reached from src/qz.h nor under an internal/ folder")
  endif()
endforeach()
# The headers depend on the source tree's folders: re-run the walk when qz.h changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/qz.h")

install(TARGETS qz qz_shared EXPORT qzTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(TARGETS qz_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

set(QZ_PACKAGE_HAS_DESIGN OFF)
if(TARGET qz_design)
  set(QZ_PACKAGE_HAS_DESIGN ON)
  file(GLOB design_headers RELATIVE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/src/design/*.h")
  qz_header_closure(QZ_DESIGN_HEADERS "${PROJECT_SOURCE_DIR}/src" ${design_headers})
  list(REMOVE_ITEM QZ_DESIGN_HEADERS ${QZ_PUBLIC_HEADERS})
  qz_install_headers(Design ${QZ_DESIGN_HEADERS})
  set_target_properties(qz_design PROPERTIES EXPORT_NAME design)
  install(TARGETS qz_design EXPORT qzDesignTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Design)
  install(TARGETS qz_designer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Design)
  install(EXPORT qzDesignTargets NAMESPACE qz::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qz COMPONENT Design)
endif()

set(QZ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qz)
install(EXPORT qzTargets NAMESPACE qz:: DESTINATION ${QZ_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qzConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qzConfig.cmake INSTALL_DESTINATION ${QZ_CMAKE_DIR})
# Before 1.0 a minor release may change the interface, so only the same minor version matches.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qzConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qzConfig.cmake ${PROJECT_BINARY_DIR}/qzConfigVersion.cmake
  DESTINATION ${QZ_CMAKE_DIR} COMPONENT Development)

# pkg-config: paths relative to the prefix the .pc file is found under, so a moved or staged
# installation still answers.
file(RELATIVE_PATH QZ_PC_LIBDIR "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qz.pc.in ${PROJECT_BINARY_DIR}/qz.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qz.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

# The Debian package: library, headers, CMake package, pkg-config file and the tool.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qz)
set(CPACK_PACKAGE_VENDOR "QZ Project")
set(CPACK_PACKAGE_CONTACT "QZ Project <qz@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "C++20 cryptography components and the qz tool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
include(${PROJECT_SOURCE_DIR}/cmake/QZDocs.cmake)
