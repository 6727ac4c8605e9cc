# The import of tables in the older Paradox format (dbtool import), as a library of its own so
# that tests and benchmarks link it. Reads the files with Debian's pxlib.
# The Windows build has no pxlib: there the command tells to import on Linux.
if(WIN32)
    add_library(shutter_import STATIC ${CMAKE_CURRENT_LIST_DIR}/ParadoxImportWindows.cpp
                ${CMAKE_CURRENT_LIST_DIR}/ParadoxImport.h)
    target_include_directories(shutter_import PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(shutter_import PUBLIC shutter_data Qt6::Core Qt6::Sql)
    return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(PXLIB REQUIRED IMPORTED_TARGET GLOBAL pxlib)

add_library(shutter_import STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImport.h
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImportCommand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImportFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImportInternal.h
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImportReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxImportTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxTable.h
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxTableHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxTableInternal.h
    ${CMAKE_CURRENT_LIST_DIR}/ParadoxTablePx.cpp)
target_include_directories(shutter_import PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(shutter_import PUBLIC shutter_data Qt6::Core Qt6::Sql PkgConfig::PXLIB)
target_compile_options(shutter_import PRIVATE -Wall -Wextra)
