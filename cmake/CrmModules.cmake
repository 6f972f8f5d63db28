# Every subsystem is two static libraries: crm_<name> (its core, no QtWidgets) and crm_<name>_ui (its windows).
# crm_core and crm_ui are the umbrellas that the executables link. Sources are globbed per folder so that a
# new file needs no CMake edit.

set(CRM_PCH_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
    <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QDebug>)

function(crm_core_module name)
    cmake_parse_arguments(M "" "" "DEPENDS;LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(NOT srcs)
        return() # a subsystem whose first file is not written yet
    endif()
    add_library(crm_${name} STATIC ${srcs})
    target_include_directories(crm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(crm_${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Sql Qt6::Network Qt6::SerialPort ${M_DEPENDS} ${M_LIBS})
    target_precompile_headers(crm_${name} PRIVATE ${CRM_PCH_HEADERS} <QtSql/QSqlQuery>)
    set_property(GLOBAL APPEND PROPERTY CRM_CORE_MODULES crm_${name})
    # A core library must not see QtWidgets.
    get_target_property(libs crm_${name} LINK_LIBRARIES)
    if("Qt6::Widgets" IN_LIST libs)
        message(FATAL_ERROR "crm_${name} is a core library and must not link QtWidgets")
    endif()
endfunction()

function(crm_ui_module name)
    cmake_parse_arguments(M "" "" "DEPENDS;LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(NOT srcs)
        return()
    endif()
    add_library(crm_${name}_ui STATIC ${srcs})
    target_include_directories(crm_${name}_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(crm_${name}_ui PUBLIC crm_${name} Qt6::Widgets Qt6::PrintSupport ${M_DEPENDS} ${M_LIBS})
    target_precompile_headers(crm_${name}_ui PRIVATE ${CRM_PCH_HEADERS} <QtWidgets/QWidget> <QtWidgets/QDialog>
                              <QtWidgets/QPushButton> <QtWidgets/QLabel> <QtWidgets/QLineEdit>)
    set_property(GLOBAL APPEND PROPERTY CRM_UI_MODULES crm_${name}_ui)
endfunction()
