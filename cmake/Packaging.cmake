# `cpack -G DEB` in the build folder: one Debian package with the three programs and their data.
set(CPACK_PACKAGE_NAME zrv2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the zrv2 authors")
set(CPACK_PACKAGE_CONTACT "${ZRV2_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "heat-meter reader: reads heat-energy calculators, keeps their archives")
set(CPACK_PACKAGE_DESCRIPTION
  "Reads heat-energy calculators over M-Bus on serial lines, modems and TCP,
and the memory dumps of a hand-held data collector, into an embedded
Firebird database; shows the readings as tables and charts and writes the
heat-consumption statement. zrv2reader is the desktop program, zrv2cli the
headless one for scheduled reads, zrv2sim the device simulators.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link are found by dpkg-shlibdeps; named here is what they load at run
# time, which no scan of the binaries finds: the database driver plugin, the embedded engine, the
# window platform plugins and Qt's translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-ibase (>= 6.4)" "qt6-qpa-plugins" "qt6-translations-l10n" "firebird3.0-server-core (>= 3.0)")
include(CPack)
