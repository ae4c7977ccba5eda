# The licence and the changelog in the form a Debian package carries them, installed beside the
# README (share/doc/zorva) by cmake --install and so in the package:
# - copyright: the machine-readable Debian form, made from packaging/copyright.in and the
#   LICENSE file at the root, whose copyright line and licence text it repeats;
# - changelog.Debian.gz: packaging/changelog, the list of releases, compressed as Debian keeps it.
# Beside them, packaging/lintian-overrides: the lintian complaints that do not apply, with why.
set(ZORVA_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORVA_LICENSE})
file(READ ${ZORVA_LICENSE} zorva_license)
if(NOT zorva_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission [^\n].*[^\n])\n*$")
  message(FATAL_ERROR "${ZORVA_LICENSE}: expected a line \"Copyright (c) YEAR HOLDER\", a blank "
                      "line and the licence text starting with \"Permission\"")
endif()
set(ZORVA_COPYRIGHT ${CMAKE_MATCH_1})
# A field's continuation lines start with a space; an empty line is a lone " .".
string(REPLACE "\n" "\n " zorva_text " ${CMAKE_MATCH_2}")
string(REPLACE "\n \n" "\n .\n" ZORVA_LICENSE_TEXT "${zorva_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright
               @ONLY)

find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${GZIP} -9 -n -c ${ZORVA_CHANGELOG} > changelog.Debian.gz
  DEPENDS ${ZORVA_CHANGELOG}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/packaging
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zorva)
