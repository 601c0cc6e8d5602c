# Fails when a source of the core library includes a header of the gui library or of Qt Gui /
# Qt Widgets: the core must build and run without a display. Nor may it include libcoap, which
# belongs to the updater and the simulator alone.
#
#   cmake -DSOURCE_DIR=<src> -DCORE_SOURCES=<list> -DGUI_SOURCES=<list> -P check-core-includes.cmake
#
# CORE_SOURCES and GUI_SOURCES are the targets' source lists, relative to SOURCE_DIR or absolute,
# separated by "|".

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" core_sources "${CORE_SOURCES}")
string(REPLACE "|" ";" gui_sources "${GUI_SOURCES}")

# The include spelling of each gui header, as "folder/Name.h" relative to the source folder.
set(gui_headers "")
foreach(source IN LISTS gui_sources)
    if(source MATCHES "\\.h$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE absolute)
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
        list(APPEND gui_headers "${relative}")
    endif()
endforeach()

set(qt_gui_modules "QtGui|QtWidgets|QtOpenGL|QtPrintSupport")
set(qt_gui_classes
    "QWidget|QDialog|QMainWindow|QApplication|QGuiApplication|QLabel|QPushButton|QLineEdit|QComboBox|QCheckBox|QMessageBox|QIcon|QPixmap|QImage|QPainter|QColor|QFont|QLayout|QVBoxLayout|QHBoxLayout|QGridLayout|QScrollArea|QTableView|QHeaderView|QAbstractButton|QKeyEvent|QMouseEvent|QShowEvent|QWheelEvent|QDesktopServices|QScreen|QPalette|QValidator")

set(violations "")
foreach(source IN LISTS core_sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE path)
    if(NOT EXISTS "${path}")
        continue()
    endif()
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
        set(bad "")
        if(header IN_LIST gui_headers)
            set(bad "a header of the gui library")
        elseif(header MATCHES "^(${qt_gui_modules})(/|$)")
            set(bad "a Qt Gui or Qt Widgets header")
        elseif(header MATCHES "^(${qt_gui_classes})$")
            set(bad "a Qt Gui or Qt Widgets header")
        elseif(header MATCHES "^coap3?/")
            set(bad "a libcoap header, which only the updater and the simulator use")
        endif()
        if(bad)
            list(APPEND violations "${path}: includes ${header}, ${bad}")
        endif()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n" report)
    message(FATAL_ERROR "The core library must not include window code or libcoap:\n${report}")
endif()
list(LENGTH core_sources count)
message(STATUS "${count} core sources include no window code")
