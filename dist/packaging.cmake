# The Debian package: `cpack -G DEB` in a configured and built build folder
# (scripts/package.sh does everything from a fresh clone). It holds what the
# install rules install, under /usr; its dependencies are computed from the
# program by dpkg-shlibdeps (Debian's dpkg-dev). The names, summary and
# homepage are those of the AppStream metainfo.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vextrel)
set(CPACK_PACKAGE_VENDOR "The Vextrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vextrel.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Define and program the keys of a programmable keyboard")
# Lines of at most 80 columns, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vextrel programs a programmable keyboard with 78 assignable key positions,"
  "laid out as 6 rows of 13, and a 6-position key lock. Every position can send"
  "a single key under a modifier state of your choice, or a string of up to 16"
  "codes. Definitions are kept in settings files, written out as a readable"
  "report, printed as a sheet of key cap legends, and programmed into the"
  "keyboard through the PC keyboard controller, from the window or the command"
  "line. An emulated keyboard rehearses everything before real hardware is"
  "touched.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's debugging information stays out of the package.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vextrel developers <developers@vextrel.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: a font for the window and the legend sheet, which
# nothing links against.
# adduser makes the group vextrel when the package is installed (postinst).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, adduser")
# Wanted on most systems, not needed by all: the Wayland platform of Qt
# (without it QT_QPA_PLATFORM=wayland aborts; X11 and XWayland work without),
# and xdg-open, through which PrintToFile shows the report.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
