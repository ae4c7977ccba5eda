# The Debian package (cpack -G DEB in the build folder): what cmake --install puts in place,
# under /usr. Its dependencies are worked out by dpkg-shlibdeps from the shared libraries the
# programs load, so they follow the way the programs are linked (ZORVA_STATIC_RUNTIME).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZORVA")
set(CPACK_PACKAGE_CONTACT "${ZORVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point-of-sale suite for 80x25 text terminals")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install rules strip the programs (CMakeLists.txt), so the package needs no strip of its own.
set(CPACK_STRIP_FILES OFF)
# A package of the current build only: no source package, no component packages.
set(CPACK_SOURCE_GENERATOR "")

# The package's version is the release's and its Debian revision (1.0.0-1), as the top entry of
# packaging/changelog, which the package carries as its changelog, gives them.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZORVA_DEBIAN_REVISION})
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
