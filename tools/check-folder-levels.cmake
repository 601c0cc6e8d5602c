cmake_minimum_required(VERSION 3.25)

# Fails when a source folder includes from a folder at its own level or above it: the folders
# of src/ form layers, and no two folders include each other.
#
#   cmake -DSOURCE_DIR=<src> -P check-folder-levels.cmake

# Lowest first; a folder may include only from the levels before its own. The programs share
# the last level: none of them includes another's code.
set(levels common device platform widgets grid texts about options projects parameters rules image
    update transfer fleet "app|cli|updater|devsim")

# The level of each folder.
set(level_number 0)
foreach(level IN LISTS levels)
    string(REPLACE "|" ";" folders "${level}")
    foreach(folder IN LISTS folders)
        set(level_of_${folder} ${level_number})
    endforeach()
    math(EXPR level_number "${level_number} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    if(NOT DEFINED level_of_${folder})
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
        if(NOT DEFINED level_of_${included} OR
           NOT level_of_${included} LESS level_of_${folder})
            list(APPEND violations "${source}: includes ${header} from its own level or above")
        endif()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n" report)
    message(FATAL_ERROR "Folders include only from the levels below them:\n${report}")
endif()
