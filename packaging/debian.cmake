# The Debian package, built by CPack: `cpack -G DEB` in a build folder, or
# scripts/package.sh, which also checks it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorbex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zorbex developers")
set(CPACK_PACKAGE_CONTACT "The Zorbex developers <developers@zorbex.github.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade shooter against waves of saucers, for one or two players")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorbex is a small arcade shooter. A ship at the bottom of the window
shoots at waves of eight saucers that march sideways and step down; ten
waves make a game, and falling badges arm the ship with special weapons
for a few shots.
.
Two players on two machines can play one game together over the network,
after meeting in a small chat lobby.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage field until the project has a home page (see the README).
# The libraries from what the program links; the font that draws the saucers besides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL 2 reads the game pads (its game controller interface only, no SDL window).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcap2-bin, libsdl2-2.0-0")
# Qt's Wayland platform, for a desktop without an X server (as Debian's Qt programs have it);
# Avahi, for finding each other on the local network (the game plays without either).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, avahi-daemon")
# The installed program may bind the game's ports below 1024 (setcap in postinst).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
