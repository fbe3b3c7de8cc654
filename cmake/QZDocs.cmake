# The API reference: Doxygen over the installed public headers, as the target qz_docs (not part
# of the default build). Undocumented public classes are reported as warnings after the run; the
# full Doxygen log, member warnings included, is kept in the build tree.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no qz_docs target")
  return()
endif()

set(QZ_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
list(TRANSFORM QZ_PUBLIC_HEADERS PREPEND "${PROJECT_SOURCE_DIR}/src/" OUTPUT_VARIABLE QZ_DOCS_INPUT)
list(JOIN QZ_DOCS_INPUT " " QZ_DOCS_INPUT)
configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${QZ_DOCS_DIR}/Doxyfile @ONLY)
add_custom_target(qz_docs
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QZ_DOCS_DIR}/doxygen.log
  COMMAND ${DOXYGEN_EXECUTABLE} ${QZ_DOCS_DIR}/Doxyfile
  COMMAND ${CMAKE_COMMAND} -DLOG=${QZ_DOCS_DIR}/doxygen.log -P ${PROJECT_SOURCE_DIR}/cmake/QZDocsReport.cmake
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "API reference in ${QZ_DOCS_DIR}/html/index.html"
  VERBATIM)
