# The Debian package, built with `cpack --preset package` from the `package` build: the files
# `cmake --install` puts under /usr, library dependencies read from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brantle)
set(CPACK_PACKAGE_VENDOR "The Brantle developers")
set(CPACK_PACKAGE_CONTACT "The Brantle developers <packages@brantle.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "private journal of what you type on the desktop")
# Lines of the long description, wrapped as Debian control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Brantle follows the text field you are typing in through the accessibility"
  "interface (AT-SPI) and keeps what you newly typed or pasted in one readable"
  "Markdown file per day. Password fields, terminals and excluded applications"
  "are skipped, keys and tokens are masked before anything is written, and"
  "nothing leaves the computer."
  ""
  "The package holds the desktop program brantle and the command-line tool"
  "brantle-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brantle.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Needed at run time without being linked: the accessibility bus and registry, Qt's X11
# platform plugin, and a font with Chinese glyphs for the interface.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "at-spi2-core, qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
