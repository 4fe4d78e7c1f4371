# The layer check of the test suite (test `layer_check`), run as `cmake -P` with
#   -DFXL_SOURCE_ROOT=<the project's source folder>
#   -DFXL_LAYER_SOURCES=<a file that sets FXL_SOURCES_<layer>, FXL_TEST_SOURCES, FXL_QT_INCLUDE_DIRS>
#
# 1. Dependencies only point down, app -> services -> core, and cli -> services -> core: a file
#    of a layer includes project headers of the layers below it and its own only, and no header
#    by a path with "..". core, services and cli include no Qt header but those of Qt Core, so
#    no widget and no Qt Gui header reaches them.
# 2. Every source file of a layer is in its target's source list, and every tst_*.cpp below
#    tests/ is registered as a test: the lists are written out, and a file left out of them
#    would be neither built nor checked.
# Every file is read from disk, so a file no target builds is checked as well.

cmake_minimum_required(VERSION 3.25)
include(${FXL_LAYER_SOURCES})

set(layers core services app cli)
set(allowed_core core)
set(allowed_services core services)
set(allowed_app core services app)
set(allowed_cli core services cli)
# The layers that may include any Qt module; the others Qt Core only.
set(widget_layers app)

# The folder that holds Qt's module folders (QtCore, QtGui, QtWidgets, …).
set(qt_root "")
foreach(dir IN LISTS FXL_QT_INCLUDE_DIRS)
    get_filename_component(name ${dir} NAME)
    if(name STREQUAL "QtCore")
        get_filename_component(qt_root ${dir} DIRECTORY)
        break()
    endif()
endforeach()
if(NOT qt_root)
    message(FATAL_ERROR "layer check: no QtCore folder among ${FXL_QT_INCLUDE_DIRS}")
endif()
file(GLOB qt_modules LIST_DIRECTORIES true RELATIVE ${qt_root} ${qt_root}/Qt*)
list(REMOVE_ITEM qt_modules QtCore)

set(failures "")

# The Qt module outside Qt Core that a header included as <header> belongs to, or "".
function(foreign_qt_module header out)
    set(module "")
    if(header MATCHES "^(Qt[A-Za-z0-9]+)/")
        if(NOT CMAKE_MATCH_1 STREQUAL "QtCore")
            set(module ${CMAKE_MATCH_1})
        endif()
    elseif(NOT EXISTS ${qt_root}/QtCore/${header})
        foreach(candidate IN LISTS qt_modules)
            if(EXISTS ${qt_root}/${candidate}/${header})
                set(module ${candidate})
                break()
            endif()
        endforeach()
    endif()
    set(${out} "${module}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS layers)
    set(folder ${FXL_SOURCE_ROOT}/fxl_modern/${layer})
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${folder}/*.h ${folder}/*.cpp)
    list(SORT files)
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown ${FXL_SOURCE_ROOT} ${file})
        if(NOT file IN_LIST FXL_SOURCES_${layer})
            list(APPEND failures "${shown}: not in the source list of its target")
        endif()
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
                set(path ${CMAKE_MATCH_1})
                if(path MATCHES "\\.\\.")
                    list(APPEND failures "${shown}: includes \"${path}\" by a path with \"..\"")
                elseif(path MATCHES "^fxl_modern/([^/]+)/")
                    if(NOT CMAKE_MATCH_1 IN_LIST allowed_${layer})
                        list(APPEND failures
                            "${shown}: ${layer} includes \"${path}\" of ${CMAKE_MATCH_1}")
                    endif()
                endif()
            elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
                set(header ${CMAKE_MATCH_1})
                if(NOT layer IN_LIST widget_layers)
                    foreign_qt_module(${header} module)
                    if(module)
                        list(APPEND failures
                            "${shown}: ${layer} includes <${header}> of ${module}, not of QtCore")
                    endif()
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

file(GLOB_RECURSE tests LIST_DIRECTORIES false ${FXL_SOURCE_ROOT}/tests/tst_*.cpp)
list(SORT tests)
foreach(test IN LISTS tests)
    if(NOT test IN_LIST FXL_TEST_SOURCES)
        file(RELATIVE_PATH shown ${FXL_SOURCE_ROOT} ${test})
        list(APPEND failures "${shown}: not registered in tests/CMakeLists.txt")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n" report)
    message(FATAL_ERROR "layer check failed:\n${report}")
endif()
message(STATUS "layer check: the layers include only what lies below them; every source is built")
