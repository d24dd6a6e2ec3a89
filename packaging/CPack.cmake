# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: vellora_<version>_<architecture>.deb, its library dependencies worked out
# from the installed program, Ghostscript and Qt's display plug-ins declared beside them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VENDOR "The VELLORA developers")
set(CPACK_PACKAGE_CONTACT "The VELLORA developers <vellora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EPS to PDF converter that crops each figure to its bounding box")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "VELLORA turns EPS figures into PDF files cropped exactly to each figure's"
  "bounding box, one PDF beside each EPS, by running Ghostscript on every file."
  "Figures are gathered into a list from a file dialog, a file manager or a"
  "search of a folder tree, and the whole list is converted at once.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package's bin folder is an install's too, whatever prefix the build it is made from has:
# the packaged program writes no configuration there.
include(GNUInstallDirs)
target_compile_definitions(vellora_config PRIVATE
  VELLORA_PACKAGE_BINDIR="${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries the program links: Ghostscript is run, the display plug-ins are loaded by Qt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ghostscript, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
