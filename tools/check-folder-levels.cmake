cmake_minimum_required(VERSION 3.25)

# Fails when a source folder includes from a folder at its own level or below it: the folders
# of src/ form layers, and no two folders include each other.
#
#   cmake -DSOURCE_DIR=<src> -P check-folder-levels.cmake

# Lowest first; a folder may include only from folders before it.
set(levels common platform widgets grid texts about options projects parameters rules image update
    app cli updater devsim)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    list(FIND levels "${folder}" folder_level)
    if(folder_level EQUAL -1)
        list(APPEND violations "${source}: the folder ${folder} has no level")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
        if(NOT header MATCHES "/")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" included "${header}")
        if(included STREQUAL folder)
            continue()
        endif()
        list(FIND levels "${included}" included_level)
        if(included_level EQUAL -1 OR included_level GREATER folder_level)
            list(APPEND violations "${source}: includes ${header} from a higher level")
        endif()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n" report)
    message(FATAL_ERROR "Folders include only from the levels below them:\n${report}")
endif()
