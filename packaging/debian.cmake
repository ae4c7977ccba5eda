# The Debian package (cpack -G DEB in the build folder): what cmake --install puts in place,
# under /usr. Its dependencies are worked out by dpkg-shlibdeps from the shared libraries the
# programs load, so they follow the way the programs are linked (ZORVA_STATIC_RUNTIME).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZORVA")
set(CPACK_PACKAGE_CONTACT "ZORVA developers <zorva@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point-of-sale suite for 80x25 text terminals")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A package of the current build only: no source package, no component packages.
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The core of a point-of-sale suite for a retail store: stmenu, the main
menu that starts the suite's programs from the store's folder;
stupdt.exe, which changes single records of the store's nine data files
(parameters, vendors, inventory items, staff, inventory analysis); and
stdata, which exports, imports and checks those files and makes a sample
store.")

include(CPack)
