# The Debian package: `bash scripts/dev.sh package` (cpack -G DEB in a Release build with the
# prefix /usr). The libraries the programs link are found by dpkg-shlibdeps; what they load at
# run time (Qt's SQL drivers and platform plugins, the translations, the fonts) is listed here.
include(GNUInstallDirs)

set(_doc ${CMAKE_INSTALL_DATADIR}/doc/shutter-calc)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${_doc})
# Debian keeps a package's change log compressed, without a time stamp in the gzip header.
execute_process(COMMAND date -u -R -d "${SHUTTER_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE SHUTTER_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${_doc})

# Manual pages for both programs, made from their own --help and --version.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
    set(_man ${CMAKE_BINARY_DIR}/man)
    set(_pages)
    foreach(_p "shutter-calc;$<TARGET_FILE:shutter-calc>;roller-shutter price calculator and order register"
                "shutter-dbtool;$<TARGET_FILE:dbtool>;database tool of the roller-shutter calculator")
        list(GET _p 0 _name)
        list(GET _p 1 _exe)
        list(GET _p 2 _what)
        # Run under the installed name (a link), so that the page names the command the user has.
        add_custom_command(OUTPUT ${_man}/${_name}.1.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}/bin
            COMMAND ${CMAKE_COMMAND} -E create_symlink ${_exe} ${_man}/bin/${_name}
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
                    ${HELP2MAN_PROGRAM} --no-info --locale=C.UTF-8 --name=${_what} --output=${_man}/${_name}.1
                    ${_man}/bin/${_name}
            COMMAND ${GZIP_PROGRAM} -9nf ${_man}/${_name}.1
            DEPENDS ${_exe}
            VERBATIM)
        list(APPEND _pages ${_man}/${_name}.1.gz)
    endforeach()
    add_custom_target(man_pages ALL DEPENDS ${_pages})
    install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "help2man not found: no manual pages (scripts/dev.sh installs it)")
endif()

# A daily backup for each user who enables it (systemctl --user enable --now shutter-backup.timer);
# installed disabled.
configure_file(${CMAKE_SOURCE_DIR}/packaging/shutter-backup.service.in
               ${CMAKE_BINARY_DIR}/packaging/shutter-backup.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/shutter-backup.service ${CMAKE_SOURCE_DIR}/packaging/shutter-backup.timer
        DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shutter-calc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Davirid <info@davirid.ru>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Davirid <info@davirid.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "roller-shutter price calculator and order register")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A salesperson types the width and height of an opening, picks a profile, a
lifting mechanism, a lock and accessories from the firm's catalogs; the
program prices the shutter, lists the order with its total, keeps every
printed order in a register and prints an A4 order form. The interface is
Russian. The catalogs live in a folder of SQLite files or on a PostgreSQL
server shared by several seats; shutter-dbtool creates, imports, copies,
backs up and restores them.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://davirid.ru/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
