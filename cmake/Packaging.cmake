# The Debian package, made by CPack from what `cmake --install` installs:
#   cpack -G DEB     (in the build folder; scripts/package builds one configured for /usr)
# dpkg-shlibdeps works out Depends from the libraries the programs link. It cannot see what Qt
# loads at run time, so the plugins are named by hand: the SQLite driver, without which the
# partner table cannot be opened, and the platform plugins (xcb), without which the window
# cannot open; libqt6gui6 only recommends the latter. The windows are laid out for the metrics of
# Liberation Sans (Arial's), which the program asks for by name, so its font package is named too.
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps link partners and checks that their pages link back")
# The prefix of the package's files, whatever the build was configured with. CPack installs with
# it as CMAKE_INSTALL_PREFIX (the staging folder goes into DESTDIR), so the check service names
# /usr/bin/quorvane-cli. CPACK_SET_DESTDIR must stay off: it would install with the build's
# prefix instead.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-liberation | fonts-liberation2")
# The daily check's notifications need a session bus for the user manager's services, and
# remind opens the mail program through xdg-email; both work without, saying what is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, xdg-utils")
# The tool's completion is read by bash-completion, which a desktop has but a minimal system may not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# The extended description; CPack puts the summary before it, indents it and turns the empty
# line into the paragraph mark " .".
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane keeps the list of web sites you trade links with and checks
whether each partner's page still carries the text and the HTML code
you agreed on. One window holds the partner table, a record editor and
the check run, which shows the verdict per partner as two lights, with
a report on the link itself (followed, nofollow, noindex).

quorvane-cli does the same without a display: it creates, lists,
imports and exports the table and runs the check. A systemd user timer
runs the check daily and names the partners whose link was lost in a
desktop notification.")

if(NOT CMAKE_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(STATUS "A package made here installs into ${CPACK_PACKAGING_INSTALL_PREFIX} while this "
                 "build is configured for ${CMAKE_INSTALL_PREFIX}; scripts/package makes one "
                 "configured for ${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()

include(CPack)
